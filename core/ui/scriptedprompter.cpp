#include "ui/scriptedprompter.h"

namespace ui {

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
                                 Buttons buttons, Answer byDefault) {
  Shown shown;
  shown.kind = Shown::Message;
  shown.text = text;
  shown.title = title.isEmpty() ? programTitle_ : title;
  shown.icon = icon;
  shown.buttons = buttons;
  shown.byDefault = byDefault;
  shown_.push_back(shown);
  if (buttons == Buttons::Ok) return Answer::Ok;
  if (answers_.empty()) {
    ++unscripted_;
    return buttons == Buttons::ApplyDiscardCancel ? Answer::Cancel : Answer::No;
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
