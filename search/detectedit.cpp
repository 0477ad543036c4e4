#include "detectedit.h"
#include "mathconv.h"

namespace quendal {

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
  if (selectedPosition < 1 || selectedPosition > tree.count()) return 0;
  const core::TreeNode& group = tree.node(selectedPosition);
  if (group.picture != core::kPictureGroup) return 0;
  if (table.intRowCount >= core::kMaxRows) {
    return core::Status::Error("The detect file already holds " + std::to_string(core::kMaxRows) +
                               " rows, as many as it can; no element was added.");
  }
  const core::Result<int16_t> width = parseElementWidth(widthText);
  if (!width.ok()) return width.status();
  const int row = table.intRowCount + 1;
  const std::string key = "CH " + std::to_string(row);
  const std::string parentKey = group.key;
  const int position = tree.addChild(parentKey, key, label, core::kPictureNotSearched);
  if (position == 0) {
    return core::Status::Error("The new element could not be added: the key " + key +
                               " is already in use.");
  }
  table.intRowCount = static_cast<int16_t>(row);
  core::DetectEntry& entry = table.row(row);
  entry.strErkennung = hex;
  entry.intZeilenumbruch = *width;
  entry.strGefunden = std::string(core::kNotSearchedYet);
  entry.boolElement = true;
  return position;
}

}  // namespace quendal
