// The one way both programs ask the user something: file dialogs and message
// boxes. Windows call a Prompter; the real one shows Qt dialogs. The scripted
// one that tests use lives beside it in the test library
// (ui/scriptedprompter.h).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;
class QWidget;

namespace ui {

enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Buttons { Ok, YesNo, YesNoCancel, ApplyDiscardCancel };
enum class Answer { Ok, Yes, No, Apply, Discard, Cancel };

// What the user chose in the new-element dialog: the element's label and the
// group it goes into (one of the offered groups, or a new name).
struct NewElementChoice {
  QString label;
  QString group;
  bool operator==(const NewElementChoice&) const = default;
};

struct FileRequest {
  bool save = false;
  QString filter;  // "description|pattern|description|pattern", as the programs give it
  QString title;   // empty: the toolkit's default title
  // Preset name: a full path, or a bare name placed in the folder of the last
  // dialog. Empty: no name, in the last dialog's folder (a dialog never
  // proposes a file of another kind that was chosen before).
  QString fileName;
  // An open dialog that accepts a name that does not exist, for the dialogs
  // where only the folder counts ("wird ignoriert").
  bool anyName = false;
};

// An element's picture as the detect file editor's "edit..." dialog shows and
// returns it: the hex string (line ends CR LF, as the window's boxes hand
// them over) and the row width as typed.
struct ElementFields {
  QString hex;
  QString width;
  bool operator==(const ElementFields&) const = default;
};

struct ElementRequest {
  QString title;         // empty: the program's title
  ElementFields fields;  // preset
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  // The chosen full path, or nothing when the user cancelled.
  virtual std::optional<QString> askFile(const FileRequest& request) = 0;
  // A modal message box; an empty title means the program's title. byDefault
  // is the button that Return presses in a Yes/No box (No for questions that
  // overwrite or patch a file) or an Apply/Discard/Cancel box. Closing a
  // box without a button answers No or Cancel; in a Yes/No/Cancel box (a
  // question that can drop work) Escape and closing answer Cancel.
  virtual Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons,
                         Answer byDefault = Answer::Yes) = 0;
  // A modal dialog with the element's hex string and row width; what the
  // user confirmed, or nothing when the dialog was cancelled.
  virtual std::optional<ElementFields> askElement(const ElementRequest& request) = 0;
  // Asks for the label and the group of a new element: groups are the
  // existing ones to choose from, a new name may be typed instead. The
  // proposals are filled in, so that Return alone accepts them. Nothing when
  // the user cancelled.
  virtual std::optional<NewElementChoice> askNewElement(const QStringList& groups,
                                                        const QString& proposedLabel,
                                                        const QString& proposedGroup) = 0;
};

// "Binary (*.bin)|*.bin|all (*.*)|*.*" -> "Binary (*.bin);;all (*)": the programs'
// "*.*" means every file, so it becomes "*", which matches names without a dot too.
QString toQtFilter(const QString& filter);

// Every dialog is a child of the program's window that is active when it is
// asked (parent, or one of parent's own windows such as the finder), so that
// it comes up over the window the user acted in and hands the focus back to
// it when it closes; of parent when none of them is active.
class QtPrompter : public Prompter {
 public:
  explicit QtPrompter(QWidget* parent, QString programTitle);
  std::optional<QString> askFile(const FileRequest& request) override;
  Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons,
                 Answer byDefault = Answer::Yes) override;
  std::optional<ElementFields> askElement(const ElementRequest& request) override;
  std::optional<NewElementChoice> askNewElement(const QStringList& groups,
                                                const QString& proposedLabel,
                                                const QString& proposedGroup) override;

 private:
  QWidget* dialogParent() const;

  QWidget* parent_;
  QString programTitle_;
  QString lastFolder_;  // kept from one dialog to the next
};

// Sets up a file dialog for a request: Qt's own dialog (so that the guards
// below hold on every desktop), the filter, the preset name in startFolder,
// and no way to rename, delete or create files from inside it: a stray F2 or
// context menu must never touch the user's files.
void configureFileDialog(QFileDialog& dialog, const FileRequest& request,
                         const QString& startFolder);

// The new-element dialog's title and the object names of its two boxes.
inline constexpr char kNewElementTitle[] = "add as element";
inline constexpr char kNewElementLabelBox[] = "newElementLabel";
inline constexpr char kNewElementGroupBox[] = "newElementGroup";

// Hands every call on to a target that is set later: a window needs its
// prompter when it is built, and the real dialogs want the window as their
// parent. Without a target a dialog counts as cancelled and a question as No.
class ForwardingPrompter : public Prompter {
 public:
  void setTarget(Prompter* target) { target_ = target; }
  std::optional<QString> askFile(const FileRequest& request) override;
  Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons,
                 Answer byDefault = Answer::Yes) override;
  std::optional<ElementFields> askElement(const ElementRequest& request) override;
  std::optional<NewElementChoice> askNewElement(const QStringList& groups,
                                                const QString& proposedLabel,
                                                const QString& proposedGroup) override;

 private:
  Prompter* target_ = nullptr;
};

}  // namespace ui
