#include "ui/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace ui {

namespace {

// The programs' "*.*" means every file; to Qt it would only match names with
// a dot, hiding a fullflash saved without an extension. Qt also wants blanks,
// not semicolons, between patterns.
QString qtPatterns(const QString& patterns) {
  QStringList out;
  for (const QString& p : patterns.split(QRegularExpression("[; ]"), Qt::SkipEmptyParts))
    out << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
  return out.join(QLatin1Char(' '));
}

}  // namespace

QString toQtFilter(const QString& filter) {
  // The programs write "description (pattern)|pattern" pairs. Qt takes the
  // patterns from the parentheses at the end of the description, so that is
  // the part to keep; a description without them gets its pattern appended.
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList entries;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    const QString pattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    if (description.endsWith(QLatin1Char(')')) && open >= 0) {
      const QString inner = description.mid(open + 1, description.size() - open - 2);
      description = description.left(open) + '(' + qtPatterns(inner) + ')';
    } else if (!pattern.isEmpty()) {
      const QString patterns = qtPatterns(pattern);
      description = description.isEmpty() ? patterns : description + " (" + patterns + ')';
    }
    if (!description.isEmpty()) entries << description;
  }
  return entries.join(QStringLiteral(";;"));
}

QtPrompter::QtPrompter(QWidget* parent, QString programTitle)
    : parent_(parent), programTitle_(std::move(programTitle)) {}

void configureFileDialog(QFileDialog& dialog, const FileRequest& request,
                         const QString& startFolder) {
  // Native dialogs bring their own rename and delete; Qt's own dialog is the
  // one whose file operations can be switched off.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Read-only: no rename (F2, a slow second click), no delete (the key or the
  // context menu), no new folder. A save dialog is read-only too: the only
  // file a dialog may lead to writing is the one the program then asks about.
  dialog.setOption(QFileDialog::ReadOnly);
  dialog.setWindowTitle(request.title);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save || request.anyName ? QFileDialog::AnyFile
                                                     : QFileDialog::ExistingFile);
  // The programs ask their own question before they overwrite anything.
  if (request.save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const QString filter = toQtFilter(request.filter);
  if (!filter.isEmpty()) dialog.setNameFilters(filter.split(QStringLiteral(";;")));
  QString preset = request.fileName;
  if (!preset.isEmpty() && QFileInfo(preset).isRelative() && !startFolder.isEmpty())
    preset = QDir(startFolder).filePath(preset);
  if (!preset.isEmpty()) {
    dialog.setDirectory(QFileInfo(preset).absolutePath());
    dialog.selectFile(preset);
  } else if (!startFolder.isEmpty()) {
    dialog.setDirectory(startFolder);
  }
}

QWidget* QtPrompter::dialogParent() const {
  QWidget* active = QApplication::activeWindow();
  for (QWidget* w = active; w != nullptr; w = w->parentWidget())
    if (w == parent_) return active;
  return parent_;
}

std::optional<QString> QtPrompter::askFile(const FileRequest& request) {
  QFileDialog dialog(dialogParent());
  configureFileDialog(dialog, request, lastFolder_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QString path = dialog.selectedFiles().value(0);
  if (path.isEmpty()) return std::nullopt;
  lastFolder_ = QFileInfo(path).absolutePath();
  return path;
}

Answer QtPrompter::message(const QString& text, const QString& title, Icon icon, Buttons buttons,
                           Answer byDefault) {
  QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
  switch (icon) {
    case Icon::None:
      qtIcon = QMessageBox::NoIcon;
      break;
    case Icon::Critical:
      qtIcon = QMessageBox::Critical;
      break;
    case Icon::Question:
      qtIcon = QMessageBox::Question;
      break;
    case Icon::Exclamation:
      qtIcon = QMessageBox::Warning;
      break;
    case Icon::Information:
      qtIcon = QMessageBox::Information;
      break;
  }
  if (buttons == Buttons::ApplyDiscardCancel) {
    QMessageBox box(qtIcon, title.isEmpty() ? programTitle_ : title, text,
                    QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel,
                    dialogParent());
    box.setDefaultButton(byDefault == Answer::Discard  ? QMessageBox::Discard
                         : byDefault == Answer::Cancel ? QMessageBox::Cancel
                                                       : QMessageBox::Apply);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Apply)) return Answer::Apply;
    if (box.clickedButton() == box.button(QMessageBox::Discard)) return Answer::Discard;
    return Answer::Cancel;
  }
  if (buttons == Buttons::YesNoCancel) {
    QMessageBox box(qtIcon, title.isEmpty() ? programTitle_ : title, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, dialogParent());
    box.setDefaultButton(byDefault == Answer::No       ? QMessageBox::No
                         : byDefault == Answer::Cancel ? QMessageBox::Cancel
                                                       : QMessageBox::Yes);
    // Escape and the title bar's close button change nothing.
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Yes)) return Answer::Yes;
    if (box.clickedButton() == box.button(QMessageBox::No)) return Answer::No;
    return Answer::Cancel;
  }
  const bool yesNo = buttons == Buttons::YesNo;
  QMessageBox box(qtIcon, title.isEmpty() ? programTitle_ : title, text,
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, dialogParent());
  if (yesNo) box.setDefaultButton(byDefault == Answer::No ? QMessageBox::No : QMessageBox::Yes);
  box.exec();
  if (!yesNo) return Answer::Ok;
  // Closing the box without a button counts as No.
  return box.clickedButton() == box.button(QMessageBox::Yes) ? Answer::Yes : Answer::No;
}

std::optional<ElementFields> QtPrompter::askElement(const ElementRequest& request) {
  QDialog dialog(dialogParent());
  dialog.setObjectName(QStringLiteral("frmEditElement"));
  dialog.setWindowTitle(request.title.isEmpty() ? programTitle_ : request.title);
  auto* hex = new QPlainTextEdit(&dialog);
  hex->setObjectName(QStringLiteral("txtEditElement"));
  QString shownHex = request.fields.hex;
  shownHex.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  hex->setPlainText(shownHex);
  // What the box made of the preset: unchanged, the preset comes back as it
  // was, line ends and all.
  const QString presetShown = hex->toPlainText();
  auto* width = new QLineEdit(request.fields.width, &dialog);
  width->setObjectName(QStringLiteral("txtEditZeilenumbruch"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QFormLayout(&dialog);
  layout->addRow(QStringLiteral("Element:"), hex);
  layout->addRow(QStringLiteral("Newline after:"), width);
  layout->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  ElementFields fields{request.fields.hex, width->text()};
  if (hex->toPlainText() != presetShown) {
    fields.hex = hex->toPlainText();
    fields.hex.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  }
  return fields;
}

std::optional<QString> ForwardingPrompter::askFile(const FileRequest& request) {
  return target_ != nullptr ? target_->askFile(request) : std::nullopt;
}

Answer ForwardingPrompter::message(const QString& text, const QString& title, Icon icon,
                                   Buttons buttons, Answer byDefault) {
  if (target_ != nullptr) return target_->message(text, title, icon, buttons, byDefault);
  if (buttons == Buttons::ApplyDiscardCancel || buttons == Buttons::YesNoCancel)
    return Answer::Cancel;
  return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

std::optional<ElementFields> ForwardingPrompter::askElement(const ElementRequest& request) {
  return target_ != nullptr ? target_->askElement(request) : std::nullopt;
}

std::optional<NewElementChoice> ForwardingPrompter::askNewElement(const QStringList& groups,
                                                                  const QString& proposedLabel,
                                                                  const QString& proposedGroup) {
  if (target_ == nullptr) return std::nullopt;
  return target_->askNewElement(groups, proposedLabel, proposedGroup);
}

std::optional<NewElementChoice> QtPrompter::askNewElement(const QStringList& groups,
                                                          const QString& proposedLabel,
                                                          const QString& proposedGroup) {
  QDialog dialog(dialogParent());
  dialog.setWindowTitle(QString::fromUtf8(kNewElementTitle));
  auto* label = new QLineEdit(proposedLabel, &dialog);
  label->setObjectName(QString::fromUtf8(kNewElementLabelBox));
  label->selectAll();
  // Editable: a name that is not in the list makes a new group.
  auto* group = new QComboBox(&dialog);
  group->setObjectName(QString::fromUtf8(kNewElementGroupBox));
  group->setEditable(true);
  group->setInsertPolicy(QComboBox::NoInsert);
  group->addItems(groups);
  group->setEditText(proposedGroup);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* form = new QFormLayout(&dialog);
  form->addRow(QStringLiteral("Label:"), label);
  form->addRow(QStringLiteral("Group:"), group);
  form->addRow(buttons);
  label->setFocus();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return NewElementChoice{label->text(), group->currentText()};
}

}  // namespace ui
