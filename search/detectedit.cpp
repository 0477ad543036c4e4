#include "search/detectedit.h"

#include "core/labeltext.h"
#include "core/mathconv.h"

namespace quendal {

namespace {

bool isElementNode(const core::TreeNode& node) { return node.key.find("CH") != std::string::npos; }

// The nodes at these positions with everything they hold, as a removal.
std::vector<TreeEdit::Placed> placedNodes(const core::NodeTree& tree,
                                          const std::vector<int>& positions) {
  std::vector<TreeEdit::Placed> out;
  out.reserve(positions.size());
  for (const int pos : positions) out.push_back({pos, tree.node(pos)});
  return out;
}

void setRows(const TreeEdit& edit, core::ElementTable& table, bool forward) {
  for (const TreeEdit::Row& row : edit.rows) table.row(row.row) = forward ? row.after : row.before;
  if (edit.rowCountBefore != edit.rowCountAfter)
    table.intRowCount = forward ? edit.rowCountAfter : edit.rowCountBefore;
}

// Takes the nodes out last first, so that each goes after its descendants,
// then puts the others in first first, each at its own position.
void swapNodes(const std::vector<TreeEdit::Placed>& out, const std::vector<TreeEdit::Placed>& in,
               core::NodeTree& tree, const TreeEditSteps& steps) {
  for (auto it = out.rbegin(); it != out.rend(); ++it) {
    if (steps.removing) steps.removing(it->position);
    tree.removeAt(it->position);
  }
  for (const TreeEdit::Placed& placed : in) {
    tree.insertAt(placed.position, placed.node);
    if (steps.inserted) steps.inserted(placed.position);
  }
}

void setLabel(const TreeEdit& edit, core::NodeTree& tree, const TreeEditSteps& steps,
              bool forward) {
  if (!edit.relabelled) return;
  tree.node(edit.relabelled->position).text =
      forward ? edit.relabelled->after : edit.relabelled->before;
  if (steps.relabelled) steps.relabelled(edit.relabelled->position);
}

}  // namespace

core::Result<int16_t> parseElementWidth(const QString& text) {
  const double value = core::roundHalfEven(leadingNumber(text));
  if (!(value >= -32768 && value <= 32767)) {
    return core::Status::Error(
        "The row width must be a whole number from -32768 to 32767; no element was added.");
  }
  return static_cast<int16_t>(value);
}

std::string newGroupKey(const core::NodeTree& tree) {
  for (int64_t n = static_cast<int64_t>(tree.count()) + 1;; ++n) {
    std::string key = "c " + std::to_string(n);
    if (tree.findKey(key) == 0) return key;
  }
}

EditResult addGroup(core::NodeTree& tree, const std::string& label) {
  const int position = tree.addRoot(newGroupKey(tree), label, core::kPictureGroup);
  if (position == 0) return core::Status::Error("The new group could not be added to the tree.");
  return position;
}

EditResult addElement(core::ElementTable& table, core::NodeTree& tree, int selectedPosition,
                      const std::string& label, const std::string& hex, const QString& widthText) {
  const core::Result<TreeEdit> edit =
      newElementEdit(table, tree, selectedPosition, label, hex, widthText);
  if (!edit.ok()) return edit.status();
  if (edit->empty()) return 0;
  applyEdit(*edit, table, tree);
  return edit->inserted.front().position;
}

void applyEdit(const TreeEdit& edit, core::ElementTable& table, core::NodeTree& tree,
               const TreeEditSteps& steps) {
  setRows(edit, table, true);
  swapNodes(edit.removed, edit.inserted, tree, steps);
  setLabel(edit, tree, steps, true);
}

void revertEdit(const TreeEdit& edit, core::ElementTable& table, core::NodeTree& tree,
                const TreeEditSteps& steps) {
  setLabel(edit, tree, steps, false);
  swapNodes(edit.inserted, edit.removed, tree, steps);
  setRows(edit, table, false);
}

TreeEdit newGroupEdit(const core::NodeTree& tree, const std::string& label) {
  TreeEdit edit;
  edit.inserted.push_back(
      {tree.count() + 1, core::TreeNode{newGroupKey(tree), label, core::kPictureGroup, 0}});
  return edit;
}

core::Status newElementRefusal(const core::ElementTable& table, const core::NodeTree& tree,
                               const QString& widthText) {
  if (table.intRowCount >= core::kMaxRows) {
    return core::Status::Error("The detect file already holds " + std::to_string(core::kMaxRows) +
                               " rows, as many as it can; no element was added.");
  }
  const core::Result<int16_t> width = parseElementWidth(widthText);
  if (!width.ok()) return width.status();
  const std::string key = "CH " + std::to_string(table.intRowCount + 1);
  if (tree.findKey(key) != 0) {
    return core::Status::Error("The new element could not be added: the key " + key +
                               " is already in use.");
  }
  return core::Status::Ok();
}

core::Result<TreeEdit> newElementEdit(const core::ElementTable& table, const core::NodeTree& tree,
                                      int selectedPosition, const std::string& label,
                                      const std::string& hex, const QString& widthText) {
  if (selectedPosition < 1 || selectedPosition > tree.count()) return TreeEdit{};
  const core::TreeNode& group = tree.node(selectedPosition);
  if (group.picture != core::kPictureGroup) return TreeEdit{};
  if (const core::Status refused = newElementRefusal(table, tree, widthText); !refused.ok())
    return refused;
  const core::Result<int16_t> width = parseElementWidth(widthText);
  const int row = table.intRowCount + 1;
  std::string key = "CH " + std::to_string(row);
  // An element hangs under its group by the group's key.
  if (group.key.empty()) {
    return core::Status::Error("The new element could not be added: its group has no key.");
  }
  TreeEdit edit;
  edit.inserted.push_back(
      {tree.count() + 1,
       core::TreeNode{std::move(key), label, core::kPictureNotSearched, selectedPosition}});
  const core::DetectEntry entry{hex, *width, std::string(core::kNotSearchedYet), true};
  edit.rows.push_back({row, table.row(row), entry});
  edit.rowCountBefore = table.intRowCount;
  edit.rowCountAfter = static_cast<int16_t>(row);
  return edit;
}

TreeEdit deleteElementEdit(const core::NodeTree& tree, int position) {
  TreeEdit edit;
  if (position < 1 || position > tree.count() || !isElementNode(tree.node(position))) return edit;
  edit.removed = placedNodes(tree, tree.subtree(position));
  return edit;
}

TreeEdit deleteGroupEdit(const core::NodeTree& tree, int position) {
  TreeEdit edit;
  if (position < 1 || position > tree.count()) return edit;
  const core::TreeNode& node = tree.node(position);
  if (node.picture != core::kPictureGroup || isElementNode(node)) return edit;
  edit.removed = placedNodes(tree, tree.subtree(position));
  return edit;
}

TreeEdit renameEdit(const core::NodeTree& tree, int position, const std::string& text) {
  TreeEdit edit;
  if (position < 1 || position > tree.count() || text.empty()) return edit;
  const std::string& before = tree.node(position).text;
  if (core::labelText(before, core::kLabelShownChars) == text) return edit;
  std::string after = core::labelBytes(text);
  if (after == before) return edit;
  edit.relabelled = TreeEdit::Label{position, before, std::move(after)};
  return edit;
}

core::Result<TreeEdit> elementContentEdit(const core::ElementTable& table,
                                          const core::NodeTree& tree, int position,
                                          const std::string& hex, const QString& widthText) {
  if (position < 1 || position > tree.count() || !isElementNode(tree.node(position)))
    return TreeEdit{};
  const int row = core::rowOfNode(tree, position, core::DetectVariant::SearchProgram);
  if (row < 1 || row > core::kMaxRows) return TreeEdit{};
  const core::Result<int16_t> width = parseElementWidth(widthText);
  if (!width.ok()) {
    return core::Status::Error(
        "The row width must be a whole number from -32768 to 32767; the element was not "
        "changed.");
  }
  core::DetectEntry after = table.row(row);
  after.strErkennung = hex;
  after.intZeilenumbruch = *width;
  TreeEdit edit;
  if (after == table.row(row)) return edit;
  edit.rows.push_back({row, table.row(row), std::move(after)});
  edit.rowCountBefore = edit.rowCountAfter = table.intRowCount;
  return edit;
}

TreeEdit moveElementEdit(const core::NodeTree& tree, int position, int target, bool beforeTarget) {
  TreeEdit edit;
  const int count = tree.count();
  if (position < 1 || position > count || target < 1 || target > count || target == position)
    return edit;
  const core::TreeNode& node = tree.node(position);
  if (!isElementNode(node) || tree.hasChildren(position)) return edit;

  // The group it goes into, and the node it goes in right after: the last
  // child of the group before the place it takes, or the group itself.
  const core::TreeNode& onto = tree.node(target);
  const bool ontoGroup = onto.picture == core::kPictureGroup && !isElementNode(onto);
  const int group = ontoGroup ? target : onto.parent;
  if (group < 1) return edit;
  const int limit = ontoGroup ? count + 1 : (beforeTarget ? target : target + 1);
  int anchor = group;
  for (int p = group + 1; p < limit; ++p) {
    if (p != position && tree.node(p).parent == group) anchor = p;
  }
  // In the tree without the element.
  const int shiftedAnchor = anchor > position ? anchor - 1 : anchor;
  const int shiftedGroup = group > position ? group - 1 : group;
  const int to = shiftedAnchor + 1;
  if (to == position && shiftedGroup == node.parent) return edit;
  edit.removed.push_back({position, node});
  core::TreeNode moved = node;
  moved.parent = shiftedGroup;
  edit.inserted.push_back({to, std::move(moved)});
  return edit;
}

QString deleteGroupQuestion(const QString& shownLabel, int elements) {
  QString text = QStringLiteral("Delete the group \"") + shownLabel + QLatin1Char('"');
  if (elements == 1) {
    text += QStringLiteral(" and its element");
  } else if (elements > 1) {
    text += QStringLiteral(" and its ") + QString::number(elements) + QStringLiteral(" elements");
  }
  return text + QLatin1Char('?');
}

}  // namespace quendal
