// The prompter that tests give a window: it answers from queues and records
// everything it was shown, so tests can assert exact texts, titles, icons,
// buttons, filters and default buttons. Part of the test library only.
#pragma once

#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "ui/prompter.h"

namespace ui {

class ScriptedPrompter : public Prompter {
 public:
  struct Shown {
    enum Kind { File, Message, Element, NewElement } kind = Message;
    FileRequest file;        // kind == File
    ElementRequest element;  // kind == Element
    QString text, title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    Answer byDefault = Answer::Yes;  // a Yes/No box's default button
    // kind == NewElement: the groups offered and the two proposals.
    QStringList groups;
    QString proposedLabel, proposedGroup;
    // The objectName of the window that was active when it was asked, which
    // the real prompter makes the dialog's parent (empty: none was).
    QString activeWindow;
  };

  explicit ScriptedPrompter(QString programTitle = QString());

  // Queues the answer to the next file dialog (nothing = cancel).
  void pushFile(std::optional<QString> path) { files_.push_back(std::move(path)); }
  // Queues the answer to the next Yes/No, Yes/No/Cancel or Apply/Discard/
  // Cancel box (one without an answer queued counts as No in a Yes/No box,
  // as Cancel in the others).
  void pushAnswer(Answer answer) { answers_.push_back(answer); }
  // Queues what the next element dialog returns (nothing = cancel).
  void pushElement(std::optional<ElementFields> fields) { elements_.push_back(std::move(fields)); }
  // Queue the answer to the next new-element dialog: a choice, a cancel, or
  // the acceptance of what it proposes (as one Return does).
  void pushNewElement(const NewElementChoice& choice) {
    newElements_.push_back({NewElementAnswer::Choose, choice});
  }
  void pushCancelNewElement() { newElements_.push_back({NewElementAnswer::Cancel, {}}); }
  void pushAcceptProposal() { newElements_.push_back({NewElementAnswer::AcceptProposal, {}}); }

  std::optional<QString> askFile(const FileRequest& request) override;
  Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons,
                 Answer byDefault = Answer::Yes) override;
  std::optional<ElementFields> askElement(const ElementRequest& request) override;
  std::optional<NewElementChoice> askNewElement(const QStringList& groups,
                                                const QString& proposedLabel,
                                                const QString& proposedGroup) override;

  const std::vector<Shown>& shown() const { return shown_; }
  std::vector<Shown> messages() const;  // only the message boxes
  void clearShown() { shown_.clear(); }
  // Dialogs or questions that came without a queued answer (cancelled / No).
  int unscripted() const { return unscripted_; }
  bool allAnswersUsed() const {
    return files_.empty() && answers_.empty() && elements_.empty() && newElements_.empty();
  }

 private:
  QString programTitle_;
  std::deque<std::optional<QString>> files_;
  std::deque<Answer> answers_;
  std::deque<std::optional<ElementFields>> elements_;
  struct NewElementAnswer {
    enum Kind { Choose, Cancel, AcceptProposal } kind = Cancel;
    NewElementChoice choice;
  };
  std::deque<NewElementAnswer> newElements_;
  std::vector<Shown> shown_;
  int unscripted_ = 0;
};

}  // namespace ui
