/*
 * Keeps an element table and a node tree in step with an undo stack and an attached view. An edit
 * goes through push, which wraps it in a command; the stack runs that command at once, and apply
 * then changes table and tree and calls the view back. The modified flag follows the stack's clean
 * state, and open and save also set it directly. addElementToGroup bundles a new group, if needed,
 * and its element into one macro.
 */
#include "search/detectdocument.h"

#include <QFile>
#include <QUndoCommand>
#include <utility>

#include "core/detectfile.h"
#include "core/labeltext.h"

namespace quendal {

namespace {

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// One change of the tree on the undo stack. The first redo is the action
// itself, which does what its handler says; later ones and every undo also
// bring the view's selection along.
class TreeEditCommand : public QUndoCommand {
 public:
  using Apply = std::function<void(const TreeEdit&, bool forward, bool refresh)>;
  TreeEditCommand(const QString& text, TreeEdit edit, Apply apply)
      : QUndoCommand(text), edit_(std::move(edit)), apply_(std::move(apply)) {}

  void redo() override {
    // QUndoStack::push calls redo itself, so the first run happens inside push and passes refresh
    // as false; a redo after an undo passes true.
    apply_(edit_, true, !first_);
    first_ = false;
  }
  void undo() override { apply_(edit_, false, true); }

 private:
  TreeEdit edit_;
  Apply apply_;
  bool first_ = true;
};

}  // namespace

QString shownLabel(const std::string& bytes) {
  return QString::fromStdString(core::labelText(bytes, core::kLabelShownChars));
}

std::string typedLabel(const QString& text) { return core::labelBytes(text.toStdString()); }

DetectDocument::DetectDocument() {
  undo_.setObjectName(QStringLiteral("detectUndoStack"));
  // The signal comes only when the clean state flips. view_ is declared after undo_ and so is
  // destroyed before it; the destructor has to silence the stack, or its clearing would reach a
  // dead view_.
  QObject::connect(&undo_, &QUndoStack::cleanChanged, [this](bool clean) { setModified(!clean); });
}

// The undo stack tells of its clearing while it is destroyed; nobody is to
// hear that any more.
DetectDocument::~DetectDocument() { undo_.blockSignals(true); }

core::Status DetectDocument::open(const QString& path) {
  path_ = path;
  core::Status read =
      core::readDetectFile(localPath(path), core::DetectVariant::SearchProgram, table_, tree_);
  if (core::notOpened(read)) return read;
  undo_.clear();
  // Runs even if the stack was clean already and clear sent no signal, so the view is told after
  // each file that could be opened.
  setModified(false);
  return read;
}

core::Status DetectDocument::save(const QString& path) {
  core::Status saved =
      core::saveErkennfile(localPath(path), table_, tree_, core::DetectVariant::SearchProgram);
  if (!saved.ok()) return saved;
  path_ = path;
  undo_.setClean();
  setModified(false);
  return saved;
}

void DetectDocument::push(const QString& text, const TreeEdit& edit) {
  if (edit.empty()) return;
  undo_.push(new TreeEditCommand(text, edit, [this](const TreeEdit& e, bool forward, bool refresh) {
    apply(e, forward, refresh);
  }));
}

void DetectDocument::apply(const TreeEdit& edit, bool forward, bool refresh) {
  if (forward) {
    applyEdit(edit, table_, tree_, view_.steps);
  } else {
    revertEdit(edit, table_, tree_, view_.steps);
  }
  // Table and tree already hold the new state when the view is told.
  if (view_.edited) view_.edited(edit, forward, refresh);
}

void DetectDocument::setModified(bool modified) {
  modified_ = modified;
  if (view_.modifiedChanged) view_.modifiedChanged(modified);
}

QStringList DetectDocument::groupLabels() const {
  QStringList labels;
  for (int pos = 1; pos <= tree_.count(); ++pos) {
    const core::TreeNode& node = tree_.node(pos);
    if (node.parent == 0 && node.picture == core::kPictureGroup) labels << shownLabel(node.text);
  }
  return labels;
}

core::Result<int> DetectDocument::addElementToGroup(const QString& groupLabel, const QString& label,
                                                    const std::string& hex, int width) {
  const QString widthText = QString::number(width);
  // Refused before a group is made for it, so that a refusal adds nothing.
  if (const core::Status refused = newElementRefusal(table_, tree_, widthText); !refused.ok())
    return refused;
  int group = 0;
  for (int pos = 1; pos <= tree_.count() && group == 0; ++pos) {
    const core::TreeNode& node = tree_.node(pos);
    // Shown text is compared, not bytes, so a string from groupLabels finds its group; of two
    // groups that look alike, the first in tree order is taken.
    if (node.parent == 0 && node.picture == core::kPictureGroup &&
        shownLabel(node.text) == groupLabel)
      group = pos;
  }
  // The group and the element are one step.
  undo_.beginMacro(QStringLiteral("new Element"));
  if (group == 0) {
    const TreeEdit added = newGroupEdit(tree_, typedLabel(groupLabel));
    push(QStringLiteral("new Groups"), added);
    group = added.inserted.front().position;
  }
  // Built only after the group has been pushed, because the edit is made for the tree as it stands
  // and needs the group's position there.
  const core::Result<TreeEdit> edit =
      newElementEdit(table_, tree_, group, typedLabel(label), hex, widthText);
  if (edit.ok()) push(QStringLiteral("new Element"), *edit);
  // Closed before any return: while a macro is open, later pushes would join this step.
  undo_.endMacro();
  if (!edit.ok()) return edit.status();
  if (edit->empty()) return core::Status::Error("The element could not be added.");
  return edit->inserted.front().position;
}

}  // namespace quendal
