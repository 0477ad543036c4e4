#include "testing/scriptedprompter.h"

#include <QApplication>
#include <QWidget>

namespace ui {

namespace {

QString activeWindowName() {
  const QWidget* active = QApplication::activeWindow();
  return active != nullptr ? active->objectName() : QString();
}

}  // namespace

ScriptedPrompter::ScriptedPrompter(QString programTitle) : programTitle_(std::move(programTitle)) {}

std::optional<QString> ScriptedPrompter::askFile(const FileRequest& request) {
  Shown shown;
  shown.kind = Shown::File;
  shown.file = request;
  shown.title = request.title;
  shown.activeWindow = activeWindowName();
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
  shown.activeWindow = activeWindowName();
  shown_.push_back(shown);
  if (buttons == Buttons::Ok) return Answer::Ok;
  if (answers_.empty()) {
    ++unscripted_;
    return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
  }
  const Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::optional<ElementFields> ScriptedPrompter::askElement(const ElementRequest& request) {
  Shown shown;
  shown.kind = Shown::Element;
  shown.element = request;
  shown.title = request.title.isEmpty() ? programTitle_ : request.title;
  shown.activeWindow = activeWindowName();
  shown_.push_back(shown);
  if (elements_.empty()) {
    ++unscripted_;
    return std::nullopt;
  }
  const bool cancelled = !elements_.front().has_value();
  ElementFields fields;
  if (!cancelled) fields = *elements_.front();
  elements_.pop_front();
  if (cancelled) return std::nullopt;
  return fields;
}

std::optional<NewElementChoice> ScriptedPrompter::askNewElement(const QStringList& groups,
                                                                const QString& proposedLabel,
                                                                const QString& proposedGroup) {
  Shown shown;
  shown.kind = Shown::NewElement;
  shown.groups = groups;
  shown.proposedLabel = proposedLabel;
  shown.proposedGroup = proposedGroup;
  shown.activeWindow = activeWindowName();
  shown_.push_back(shown);
  if (newElements_.empty()) {
    ++unscripted_;
    return std::nullopt;
  }
  const NewElementAnswer answer = newElements_.front();
  newElements_.pop_front();
  switch (answer.kind) {
    case NewElementAnswer::Choose:
      return answer.choice;
    case NewElementAnswer::AcceptProposal:
      return NewElementChoice{proposedLabel, proposedGroup};
    case NewElementAnswer::Cancel:
      break;
  }
  return std::nullopt;
}

std::vector<ScriptedPrompter::Shown> ScriptedPrompter::messages() const {
  std::vector<Shown> result;
  for (const Shown& s : shown_)
    if (s.kind == Shown::Message) result.push_back(s);
  return result;
}

}  // namespace ui
