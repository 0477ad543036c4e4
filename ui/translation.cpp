#include "ui/translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolTip>
#include <QTranslator>
#include <QTreeWidget>
#include <array>
#include <vector>

namespace ui {
namespace {

// The one context of every text in the translations.
constexpr char kContext[] = "texts";

// The texts made of a fixed text and a name or numbers: %1 to %9 are the
// name or a number, kept as they are (or a text of the translations that
// stands there, a reason or a fate, translated); %R is the rest of a message
// that goes on, translated on its own. The first that matches counts.
constexpr std::array kTemplates = {
    "Wollen Sie die Datei %1 wirklich überschreiben? Evtl. ruinieren Sie gerade Ihr letztes "
    "funktionierentes Full Backup!!!%R",
    "Änderungen in %1 speichen?%R",
    "Wollen Sie die Datei %1 wirklich überschreiben?",
    "finder - %1",
    "top row %1 of %2 bytes",
    "%1 bytes copied as hex",
    "offset 0x%1 put into the visual search's Offset box",
    "zoom %1x",
    "band %1..%2: %3 rows of %4 bytes",
    "offset 0x%1  row %2  byte %3  bit %4  value 0x%5 (%6)",
    "frame %1 of %2",
    "%1 x %2 pixels, %3 bytes",
    "x %1, y %2   offset %3, bit %4   ",
    "preview [%1%]",
    "searching elements...ok (%1/%2)",
    "%1 was not saved from the opened fullflash %2: it has %3 bytes, the fullflash %4.%R",
    "%1 was not saved from the opened fullflash %2: the two differ at %3, outside the "
    "pictures.%R",
    "The workbench of %1 has edits that are not applied, so the save would leave them "
    "out.\n\nYes: apply them, then save.\nNo: save without them (they stay in the "
    "workbench).\nCancel: do not save.",
    "The edits of \"%1\" could not be applied; nothing was saved.",
    "not applied: \"%1\" has no offset in the fullflash (search it again)",
    "After the search, %1 is no longer found in the fullflash, so the workbench cannot apply "
    "edits to it: %2.%R",
    "Copy the edited picture of %1 to the clipboard first, to paste it elsewhere?",
    "%1 is not a detect file: it holds binary data (a NUL byte in its first 4 KiB). Detect "
    "files are text.",
    "Error saving %1: %R",
    "%1: %2: the picture is left as it was.",
    "Changes in %1 saved. Don't forget to run Grevlin's CRC Calculator.\r\ndetect File for this "
    "File is %2",
    "ja, Offset 0x%1",
    "undo %1",
    "redo %1",
    "Saved %1",
    "saved to %1",
    "\"%1\" added to the group \"%2\"",
    "more than %1 hits",
    "%1 hits",
    "%1 bytes  %2",
    "%1 region(s)",
    "The band is the known element %1 already. Add it as an element all the same?",
    "The fullflash %1 could not be read: %R",
    "edit %1",
    "Delete the group \"%1\" and its element?",
    "Delete the group \"%1\" and its %2 elements?",
    "Delete the group \"%1\"?",
    "%1 holds binary data (a NUL byte within its first 4 KiB), so it is no detect file; it was "
    "not read.",
    "The detect file %1 could not be written: %R",
    "The picture %1 could not be read: %R",
    "near %1, %2 bits differ",
    "near %1, 1 bit differs",
    "a band of %1 bytes or more",
    "%1 places",
    "0x%1  %2 bits",
    "0x%1  1 bit",
    "saving %1...%R",
    "loading %1...%R",
    "error, %R",
    "Load All: %1 of %2 pictures loaded, %3 missing, %4 refused%R",
    "Load All: %1 of %2 pictures loaded, %3 missing%R",
    "Load All: %1 of %2 pictures loaded, %3 refused%R",
    "Load All: %1 of %2 pictures loaded%R",
    "Load All: %1 of %2 picture loaded, %3 missing%R",
    "Load All: %1 of %2 picture loaded, %3 refused%R",
    "Load All: %1 of %2 picture loaded%R",
    ".\n\nNot loaded from %1:%R",
    "cannot read picture: %R",
    "the file is cut off (%1 of %2 bytes)",
    "Error saving %1",
    "Error: %1 doesn't exist.",
    "%1: the fullflash %2 has changed since it was searched; open it again",
    "the pictures %1 and %2 were changed differently where they overlap; nothing was written",
    "invalid row width %1",
    "picture too large (%1 x %2 pixels)",
    "detect file %1 saved.",
    "%1 saved.",
    "The detect file already holds %1 rows, as many as it can; no element was added.",
    "The new element could not be added: the key %1 is already in use.",
    "The strip would be %1 pixels; at most %2 pixels are drawn. Ask for fewer rows.",
    "The zoomed strip would be %1 pixels; at most %2 pixels are drawn. Ask for fewer rows or a "
    "smaller zoom.",
    "The split text would be %1 characters long; at most %2 are made. Choose fewer parts.",
    "\"%1\" is no offset: type it in hex (1A2B or 0x1A2B), or in decimal after a # (#6699).",
    "The offset %1 lies past the end of the file (0x%2 bytes).",
    "Overflow: more than %1 rows to draw line by line",
    "wrong size: the bitmap is %1 x %2 pixels, the picture %3 x %4",
    "... and %1 more",
    "cannot read '%1': %R",
    "no; %1",
    // Last: texts that end so may be another template's.
    "%1 loaded",
    "%1 (%2): %3\n%R",
    "%1 (%2): %3",
};

QString lookUp(const QString& text) {
  const QByteArray source = text.toUtf8();
  return QCoreApplication::translate(kContext, source.constData());
}

// Each template as an expression, made once.
struct Template {
  QString source;
  QRegularExpression expression;
};
const std::vector<Template>& templates() {
  static const std::vector<Template> made = [] {
    std::vector<Template> out;
    for (const char* pattern : kTemplates) {
      const QString source = QString::fromUtf8(pattern);
      // The text between the places is taken literally.
      QString expression;
      QString piece;
      for (qsizetype i = 0; i < source.size(); ++i) {
        const bool place = source[i] == '%' && i + 1 < source.size() &&
                           (source[i + 1].isDigit() || source[i + 1] == 'R');
        if (!place) {
          piece += source[i];
          continue;
        }
        expression += QRegularExpression::escape(piece) +
                      (source[i + 1] == 'R' ? QStringLiteral("(.*)") : QStringLiteral("(.+?)"));
        piece.clear();
        ++i;
      }
      expression += QRegularExpression::escape(piece);
      out.push_back(
          {source, QRegularExpression(QStringLiteral("^") + expression + QStringLiteral("$"),
                                      QRegularExpression::DotMatchesEverythingOption)});
    }
    return out;
  }();
  return made;
}

QString fromTemplate(const QString& text) {
  for (const auto& [source, expression] : templates()) {
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch()) continue;
    // A template without a translation is in the language shown already;
    // the rest of its message may still be another's. The places are
    // filled in the order they stand in the source.
    QString out = lookUp(source);
    static const QRegularExpression places(QStringLiteral("%([1-9R])"));
    QRegularExpressionMatchIterator it = places.globalMatch(source);
    for (int n = 1; it.hasNext(); ++n) {
      const QString place = it.next().captured(0);
      const QString value = match.captured(n);
      // A name or number stays as it is; a place that holds a text of
      // its own ("the workbench closes", a reason) takes that text's
      // translation.
      out.replace(place, translatedText(value));
    }
    return out;
  }
  return text;
}

// Shows the items of a list, a tree or a table translated; what the model
// holds stays the source.
class TranslatingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale& locale) const override {
    return value.typeId() == QMetaType::QString ? translatedText(value.toString())
                                                : QStyledItemDelegate::displayText(value, locale);
  }
};

// The property that keeps a view's items as they are (keepItemTexts).
constexpr char kKeepItems[] = "keepItemTexts";

}  // namespace

void keepItemTexts(QAbstractItemView* view) { view->setProperty(kKeepItems, true); }

QString translationLanguage(const QLocale& locale) {
  return locale.language() == QLocale::German ? QStringLiteral("de") : QStringLiteral("en");
}

QString translationFile(const QString& program, const QString& language) {
  return QStringLiteral(":/i18n/") + program + QStringLiteral("_") + language +
         QStringLiteral(".qm");
}

bool installTranslation(QApplication& app, const QString& program, const QLocale& locale) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(translationFile(program, translationLanguage(locale)))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  // Qt's own texts (the buttons of a message box, the file dialog) in the
  // same language, where the system has them (qt6-translations-l10n).
  auto* qtTexts = new QTranslator(&app);
  if (qtTexts->load(QStringLiteral("qtbase_") + translationLanguage(locale),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qtTexts);
  } else {
    delete qtTexts;
  }
  app.installEventFilter(new TextTranslator(&app));
  return true;
}

QString translatedText(const QString& text) {
  if (text.isEmpty()) return text;
  // A number or an offset ("0x1230", "0.169"), as the lists show many of,
  // is the same in every language: no look-up, no template.
  static const QRegularExpression number(QStringLiteral("^[-+]?(0x)?[0-9A-Fa-f]*[.,]?[0-9]*$"));
  if (number.match(text).hasMatch()) return text;
  if (QString whole = lookUp(text); whole != text) return whole;
  qsizetype first = 0, last = text.size() - 1;
  while (first <= last && text[first].isSpace()) ++first;
  while (last >= first && text[last].isSpace()) --last;
  if (first > last) return text;
  const QString core = text.mid(first, last - first + 1);
  if (core.size() == text.size()) return fromTemplate(text);
  QString inner = lookUp(core);
  if (inner == core) inner = fromTemplate(core);
  return inner == core ? text : text.left(first) + inner + text.mid(last + 1);
}

void translateWidget(QWidget* widget, bool withChildren) {
  auto apply = [](const QString& text, auto&& set) {
    const QString translated = translatedText(text);
    if (translated != text) set(translated);
  };
  apply(widget->windowTitle(), [&](const QString& t) { widget->setWindowTitle(t); });
  apply(widget->toolTip(), [&](const QString& t) { widget->setToolTip(t); });
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    apply(label->text(), [&](const QString& t) { label->setText(t); });
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    apply(button->text(), [&](const QString& t) { button->setText(t); });
  } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
    apply(box->title(), [&](const QString& t) { box->setTitle(t); });
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    apply(spin->suffix(), [&](const QString& t) { spin->setSuffix(t); });
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget); plain && plain->isReadOnly()) {
    apply(plain->toPlainText(), [&](const QString& t) { plain->setPlainText(t); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    apply(edit->placeholderText(), [&](const QString& t) { edit->setPlaceholderText(t); });
    // A box the program fills ("no file opened"); what a user types stays.
    if (edit->isReadOnly()) apply(edit->text(), [&](const QString& t) { edit->setText(t); });
  } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
    for (int i = 0; i < tabs->count(); ++i)
      apply(tabs->tabText(i), [&](const QString& t) { tabs->setTabText(i, t); });
  } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
    if (QTreeWidgetItem* header = tree->headerItem()) {
      for (int i = 0; i < header->columnCount(); ++i)
        apply(header->text(i), [&](const QString& t) { header->setText(i, t); });
    }
  }
  // A view with its own delegate draws its items itself.
  if (auto* view = qobject_cast<QAbstractItemView*>(widget);
      view && !qobject_cast<QHeaderView*>(view) && !view->property(kKeepItems).toBool() &&
      view->itemDelegate() &&
      view->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject)
    view->setItemDelegate(new TranslatingDelegate(view));
  for (QAction* action : widget->actions())
    apply(action->text(), [&](const QString& t) { action->setText(t); });
  if (!withChildren) return;
  for (QWidget* child : widget->findChildren<QWidget*>()) translateWidget(child, false);
}

bool TextTranslator::eventFilter(QObject* watched, QEvent* event) {
  if (watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show) {
      translateWidget(widget, true);
    } else if (event->type() == QEvent::ToolTip) {
      // An item's tip in a list or a tree (the mark of a change).
      auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
      if (view != nullptr && view->viewport() == widget) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view->indexAt(help->pos());
        const QString tip = index.data(Qt::ToolTipRole).toString();
        const QString translated = translatedText(tip);
        if (translated != tip) {
          QToolTip::showText(help->globalPos(), translated, widget, view->visualRect(index));
          return true;
        }
      }
    } else if (event->type() == QEvent::Paint &&
               (qobject_cast<QLabel*>(widget) != nullptr ||
                qobject_cast<QAbstractButton*>(widget) != nullptr ||
                qobject_cast<QGroupBox*>(widget) != nullptr ||
                qobject_cast<QLineEdit*>(widget) != nullptr)) {
      translateWidget(widget, false);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
