// The detect file editor's rules: the keys of new groups and elements, the
// row width typed for a new element, and what is refused (no group chosen,
// a full table, a key in use) with the reason to show. Every change of the
// tree and the table is a TreeEdit that can be applied and taken back, so
// that the window can undo each one exactly.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/elementtable.h"
#include "core/result.h"
#include "search/numberinput.h"

namespace quendal {

// txtNewZeilenumbruch: its leading number rounded half to even (7.5 -> 8,
// 6.5 -> 6, "12abc" -> 12, "" -> 0); refused outside -32768..32767.
core::Result<int16_t> parseElementWidth(const QString& text);

// The key of a new group: "c n" for the first n from count() + 1 upwards
// that no node uses.
std::string newGroupKey(const core::NodeTree& tree);

// The new node's position, 0 when nothing was added; or a refusal to show in
// a message box, with nothing added.
using EditResult = core::Result<int>;

// cmdNewMainGroup: a root node with newGroupKey, the label, picture 2.
EditResult addGroup(core::NodeTree& tree, const std::string& label);

// cmdNewElement under the selected node (its 1-based position, 0 for none):
// nothing when no node or no group is selected; a message when the table is
// full or the width is refused; else row intRowCount + 1 gets the hex string
// as typed and the width, and a child "CH r" with the label, picture 4.
EditResult addElement(core::ElementTable& table, core::NodeTree& tree, int selectedPosition,
                      const std::string& label, const std::string& hex, const QString& widthText);

// One change of the tree and the table, as what it takes out and what it
// puts in: applying it and taking it back leave both exactly as they were
// before (rows above intRowCount included).
struct TreeEdit {
  struct Placed {
    int position = 0;  // 1-based, in the tree that holds the node
    core::TreeNode node;
  };
  struct Label {
    int position = 0;
    std::string before, after;
  };
  struct Row {
    int row = 0;
    core::DetectEntry before, after;
  };

  std::vector<Placed> removed;   // positions before the edit, ascending
  std::vector<Placed> inserted;  // positions after the edit, ascending
  std::optional<Label> relabelled;
  std::vector<Row> rows;
  int16_t rowCountBefore = 0, rowCountAfter = 0;

  // Nothing to apply: the action did not apply, or would change nothing.
  bool empty() const {
    return removed.empty() && inserted.empty() && !relabelled && rows.empty() &&
           rowCountBefore == rowCountAfter;
  }
};

// What a window mirrors while an edit is applied or taken back, step by
// step: a node about to go (its descendants have gone before it), a node
// just put in, a node whose label changed. Each may be empty.
struct TreeEditSteps {
  std::function<void(int position)> removing;
  std::function<void(int position)> inserted;
  std::function<void(int position)> relabelled;
};

// REQUIRES: the edit was made for this tree and table as they are now
// (applyEdit), or as the edit left them (revertEdit).
void applyEdit(const TreeEdit& edit, core::ElementTable& table, core::NodeTree& tree,
               const TreeEditSteps& steps = {});
void revertEdit(const TreeEdit& edit, core::ElementTable& table, core::NodeTree& tree,
                const TreeEditSteps& steps = {});

// The edits of the window's actions, made from the tree and table as they
// are; none changes them. An empty edit does nothing.

// "new Groups ": as addGroup.
TreeEdit newGroupEdit(const core::NodeTree& tree, const std::string& label);
// Why no new element can be added with this row width, whatever the group
// (a full table, the width, the next row's key in use); Ok when it can.
core::Status newElementRefusal(const core::ElementTable& table, const core::NodeTree& tree,
                               const QString& widthText);
// "new Element  ": as addElement, the same refusals.
core::Result<TreeEdit> newElementEdit(const core::ElementTable& table, const core::NodeTree& tree,
                                      int selectedPosition, const std::string& label,
                                      const std::string& hex, const QString& widthText);
// Delete: the node when it is an element (its key holds "CH"); its row stays
// in the table, unreached.
TreeEdit deleteElementEdit(const core::NodeTree& tree, int position);
// "delete group...": a group node and everything under it; the rows stay.
TreeEdit deleteGroupEdit(const core::NodeTree& tree, int position);
// Rename in place to a typed label (UTF-8 text). Empty when the text is
// empty (a label is never renamed to nothing) or is what the tree shows for
// the node (labelText, cut as shown), so that a loaded label keeps its bytes
// when its editor is left unchanged; else the label becomes labelBytes(text).
TreeEdit renameEdit(const core::NodeTree& tree, int position, const std::string& text);
// "edit...": the element's hex string as typed and its row width by
// parseElementWidth's rule; refused (with the reason) when the width is;
// empty when the node is no element with a row or nothing changes.
core::Result<TreeEdit> elementContentEdit(const core::ElementTable& table,
                                          const core::NodeTree& tree, int position,
                                          const std::string& hex, const QString& widthText);
// A drag of an element onto a group (it becomes the group's last child) or
// onto an element (it goes in before or after that one, in its group). Empty
// when the node is no element, the target is no node or the element itself,
// or the element would stay where it is.
TreeEdit moveElementEdit(const core::NodeTree& tree, int position, int target, bool beforeTarget);

// The question "delete group..." asks before an edit of deleteGroupEdit.
QString deleteGroupQuestion(const QString& shownLabel, int elements);

}  // namespace quendal
