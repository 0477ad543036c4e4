#include "prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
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

std::optional<QString> QtPrompter::askFile(const FileRequest& request) {
  QString start = request.fileName.isEmpty() ? lastFileName_ : request.fileName;
  // A bare preset name ("wird ignoriert") opens where the last file was.
  if (!request.fileName.isEmpty() && QFileInfo(start).isRelative() && !lastFileName_.isEmpty())
    start = QFileInfo(lastFileName_).dir().filePath(start);
  const QString filter = toQtFilter(request.filter);
  // The programs ask their own question before they overwrite anything.
  const QString path =
      request.save ? QFileDialog::getSaveFileName(parent_, request.title, start, filter, nullptr,
                                                  QFileDialog::DontConfirmOverwrite)
                   : QFileDialog::getOpenFileName(parent_, request.title, start, filter);
  if (path.isEmpty()) return std::nullopt;
  lastFileName_ = path;
  return path;
}

Answer QtPrompter::message(const QString& text, const QString& title, Icon icon, Buttons buttons) {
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
  const bool yesNo = buttons == Buttons::YesNo;
  QMessageBox box(qtIcon, title.isEmpty() ? programTitle_ : title, text,
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent_);
  box.exec();
  if (!yesNo) return Answer::Ok;
  // Closing the box without a button counts as No.
  return box.clickedButton() == box.button(QMessageBox::Yes) ? Answer::Yes : Answer::No;
}

ScriptedPrompter::ScriptedPrompter(QString programTitle) : programTitle_(std::move(programTitle)) {}

std::optional<QString> ScriptedPrompter::askFile(const FileRequest& request) {
  Shown shown;
  shown.kind = Shown::File;
  shown.file = request;
  shown.title = request.title;
  shown_.push_back(shown);
  if (files_.empty()) {
    ++unscripted_;
    return std::nullopt;
  }
  const std::optional<QString> answer = files_.front();
  files_.pop_front();
  if (!answer) return std::nullopt;
  return *answer;
}

Answer ScriptedPrompter::message(const QString& text, const QString& title, Icon icon,
                                 Buttons buttons) {
  Shown shown;
  shown.kind = Shown::Message;
  shown.text = text;
  shown.title = title.isEmpty() ? programTitle_ : title;
  shown.icon = icon;
  shown.buttons = buttons;
  shown_.push_back(shown);
  if (buttons == Buttons::Ok) return Answer::Ok;
  if (answers_.empty()) {
    ++unscripted_;
    return Answer::No;
  }
  const Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::vector<ScriptedPrompter::Shown> ScriptedPrompter::messages() const {
  std::vector<Shown> result;
  for (const Shown& s : shown_)
    if (s.kind == Shown::Message) result.push_back(s);
  return result;
}

}  // namespace ui
