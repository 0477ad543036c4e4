#include "ui/translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTranslator>
#include <QTreeWidget>
#include <array>
#include <vector>

namespace ui {
namespace {

// The one context of every text in the translations.
constexpr char kContext[] = "texts";

// The texts made of a fixed text and a name or numbers: %1 to %9 are the
// name or a number, kept as they are; %R is the rest of a message that goes
// on, translated on its own.
constexpr std::array<const char*, 17> kTemplates = {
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
    "saved to %1",
    "\"%1\" added to the group \"%2\"",
    "The picture %1 could not be read: %R",
    "The band is the known element %1 already. Add it as an element all the same?",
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
      out.replace(place, place == QStringLiteral("%R") ? translatedText(value) : value);
    }
    return out;
  }
  return text;
}

}  // namespace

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
  if (const QString whole = lookUp(text); whole != text) return whole;
  qsizetype first = 0, last = text.size() - 1;
  while (first <= last && text[first].isSpace()) ++first;
  while (last >= first && text[last].isSpace()) --last;
  if (first > last) return text;
  const QString core = text.mid(first, last - first + 1);
  if (core.size() != text.size()) {
    if (const QString inner = lookUp(core); inner != core)
      return text.left(first) + inner + text.mid(last + 1);
  }
  return fromTemplate(text);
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
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    apply(edit->placeholderText(), [&](const QString& t) { edit->setPlaceholderText(t); });
  } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
    for (int i = 0; i < tabs->count(); ++i)
      apply(tabs->tabText(i), [&](const QString& t) { tabs->setTabText(i, t); });
  } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
    if (QTreeWidgetItem* header = tree->headerItem()) {
      for (int i = 0; i < header->columnCount(); ++i)
        apply(header->text(i), [&](const QString& t) { header->setText(i, t); });
    }
  }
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
    } else if (event->type() == QEvent::Paint &&
               (qobject_cast<QLabel*>(widget) != nullptr ||
                qobject_cast<QAbstractButton*>(widget) != nullptr)) {
      translateWidget(widget, false);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
