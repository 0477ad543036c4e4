// Quendal's document: the detect file editor's element table and tree, the
// path of the detect file they belong to, every change since they were read
// as one step of an undo stack, whether they differ from what was last read
// or saved, and the save. The window shows it and asks the user (the
// dialogs, the questions before a save or before changes are dropped); the
// rules of each change are those of detectedit.h. Nothing here shows or asks
// anything: a view mirrors the tree through the callbacks it sets (setView).
#pragma once

#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <functional>
#include <string>

#include "core/elementtable.h"
#include "core/result.h"
#include "core/status.h"
#include "search/detectedit.h"

namespace quendal {

// Labels follow the one rule of labeltext.h: a loaded label keeps its bytes
// and only its shown text is decoded; a typed one is stored as UTF-8.
QString shownLabel(const std::string& bytes);
std::string typedLabel(const QString& text);

class DetectDocument {
 public:
  // What a view of the tree mirrors.
  struct View {
    // While an edit is applied or taken back, step by step.
    TreeEditSteps steps;
    // After an edit was applied (forward) or taken back. refresh is false
    // when the edit is applied for the first time: the action that made it
    // looks after the selection itself.
    std::function<void(const TreeEdit& edit, bool forward, bool refresh)> edited;
    // The modified flag changed.
    std::function<void(bool modified)> modifiedChanged;
  };

  DetectDocument();
  ~DetectDocument();
  DetectDocument(const DetectDocument&) = delete;
  DetectDocument& operator=(const DetectDocument&) = delete;

  void setView(View view) { view_ = std::move(view); }

  const core::ElementTable& table() const { return table_; }
  const core::NodeTree& tree() const { return tree_; }

  // The detect file the tree belongs to (empty: none), as the window shows
  // it; the file system gets its local 8-bit encoding.
  const QString& path() const { return path_; }
  // The path alone: the tree keeps what it holds.
  void setPath(const QString& path) { path_ = path; }

  // Reads the detect file at path into the table and the tree
  // (core::readDetectFile, the search program's variant); path is the
  // document's from now on. A file that cannot be opened (NotOpened)
  // changes nothing else. Otherwise the tree holds what the file holds, up
  // to its first error if it has one (the returned error), its history
  // starts anew and it counts as unmodified.
  core::Status open(const QString& path);

  // Writes the whole tree to path atomically (core::saveErkennfile). Once
  // written, path is the document's and what was saved is the clean state
  // of the history. A failed write changes nothing: the path, the modified
  // flag and the file on disk stay as they were.
  core::Status save(const QString& path);

  // The tree differs from what was last read or saved: the undo stack is
  // away from that state.
  bool modified() const { return modified_; }

  // Every change since the tree was read, one step each; the window makes
  // its undo and redo actions from it.
  QUndoStack& undoStack() { return undo_; }
  const QUndoStack& undoStack() const { return undo_; }

  // Applies an edit made for the tree and the table as they are now, as one
  // step of the undo stack named text. Nothing for an empty edit.
  void push(const QString& text, const TreeEdit& edit);

  // The labels of the tree's groups (root nodes that are groups), in tree
  // order, as the tree shows them.
  QStringList groupLabels() const;

  // Adds an element as "new Element" does, under the first group that shows
  // groupLabel, made first as "new Groups" makes one when there is none: the
  // table gets the hex string and the row width, the tree the label, as one
  // step of the undo stack (group and element together). Returns the new
  // node's position, or the refusal (nothing added).
  core::Result<int> addElementToGroup(const QString& groupLabel, const QString& label,
                                      const std::string& hex, int width);

 private:
  void apply(const TreeEdit& edit, bool forward, bool refresh);
  void setModified(bool modified);

  core::ElementTable table_;
  core::NodeTree tree_;
  QString path_;
  QUndoStack undo_;
  bool modified_ = false;
  View view_;
};

}  // namespace quendal
