#include "detectedit.h"
#include "mathconv.h"

namespace quendal {

Parsed<int16_t> parseElementWidth(const QString& text) {
  const double value = core::roundHalfEven(leadingNumber(text));
  if (!(value >= -32768 && value <= 32767)) {
    return {0, "The row width must be a whole number from -32768 to 32767; no element was added."};
  }
  return {static_cast<int16_t>(value), {}};
}

std::string newGroupKey(const core::NodeTree& tree) {
  for (int64_t n = static_cast<int64_t>(tree.count()) + 1;; ++n) {
    std::string key = "c " + std::to_string(n);
    if (tree.findKey(key) == 0) return key;
  }
}

EditResult addGroup(core::NodeTree& tree, const std::string& label) {
  EditResult result;
  result.position = tree.addRoot(newGroupKey(tree), label, core::kPictureGroup);
  if (result.position == 0) result.error = "The new group could not be added to the tree.";
  return result;
}

EditResult addElement(core::ElementTable& table, core::NodeTree& tree, int selectedPosition,
                      const std::string& label, const std::string& hex, const QString& widthText) {
  EditResult result;
  if (selectedPosition < 1 || selectedPosition > tree.count()) return result;
  const core::TreeNode& group = tree.node(selectedPosition);
  if (group.picture != core::kPictureGroup) return result;
  if (table.intRowCount >= core::kMaxRows) {
    result.error = "The detect file already holds " + std::to_string(core::kMaxRows) +
                   " rows, as many as it can; no element was added.";
    return result;
  }
  const Parsed<int16_t> width = parseElementWidth(widthText);
  if (!width.ok()) {
    result.error = width.error;
    return result;
  }
  const int row = table.intRowCount + 1;
  const std::string key = "CH " + std::to_string(row);
  const std::string parentKey = group.key;
  result.position = tree.addChild(parentKey, key, label, core::kPictureNotSearched);
  if (result.position == 0) {
    result.error = "The new element could not be added: the key " + key + " is already in use.";
    return result;
  }
  table.intRowCount = static_cast<int16_t>(row);
  core::DetectEntry& entry = table.row(row);
  entry.strErkennung = hex;
  entry.intZeilenumbruch = width.value;
  entry.strGefunden = std::string(core::kNotSearchedYet);
  entry.boolElement = true;
  return result;
}

}  // namespace quendal
