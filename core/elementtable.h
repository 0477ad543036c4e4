// The in-memory form of an opened detect file: the ElementTable (rows 1..5000
// of DetectEntry with the row count intRowCount) and the NodeTree that the
// windows' tree views mirror. Every record of a detect file adds one node, in
// file order, so after a load node i belongs to row i.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

constexpr int kMaxRows = 5000;

// Node pictures of the tree; their numbers carry meaning everywhere.
enum NodePicture : int {
  kPictureFound = 1,
  kPictureGroup = 2,
  kPictureNotFound = 3,
  kPictureNotSearched = 4,
  // An element not found byte for byte that has a near match (nearsearch.h).
  kPictureNear = 5,
};

inline constexpr std::string_view kNotSearchedYet = "not searched yet";
inline constexpr std::string_view kNotFound = "no";

struct DetectEntry {
  std::string strErkennung;      // picture bytes as a hex string
  int16_t intZeilenumbruch = 0;  // row width in bytes
  std::string strGefunden;       // "not searched yet", "no" or "0x" + offset
  bool boolElement = false;      // element row (true) or group row (false)

  bool operator==(const DetectEntry&) const = default;
};

class ElementTable {
 public:
  ElementTable() : rows_(kMaxRows + 1) {}
  // REQUIRES: 1 <= i <= kMaxRows. Rows above intRowCount may hold stale data.
  DetectEntry& row(int i) { return rows_.at(static_cast<size_t>(i)); }
  const DetectEntry& row(int i) const { return rows_.at(static_cast<size_t>(i)); }

  int16_t intRowCount = 0;

 private:
  std::vector<DetectEntry> rows_;  // index 0 unused
};

struct TreeNode {
  std::string key;   // empty when the node has none
  std::string text;  // label, bytes as read from the file
  int picture = kPictureNotSearched;
  int parent = 0;  // 1-based position of the parent node, 0 for a root

  bool operator==(const TreeNode&) const = default;
};

// Nodes in the order of addition, whatever their parents, addressed by 1-based
// position; removing a node renumbers those after it. Keys are unique.
class NodeTree {
 public:
  int count() const { return static_cast<int>(nodes_.size()); }
  // REQUIRES: 1 <= pos <= count().
  const TreeNode& node(int pos) const { return nodes_.at(static_cast<size_t>(pos - 1)); }
  TreeNode& node(int pos) { return nodes_.at(static_cast<size_t>(pos - 1)); }

  // Adds a root node at the end. Returns its position, or 0 (nothing added)
  // when a non-empty key is already in use.
  int addRoot(std::string key, std::string text, int picture);
  // Adds a node as the last child of the node with parentKey. Returns its
  // position, or 0 when there is no such parent or the key is in use.
  int addChild(std::string_view parentKey, std::string key, std::string text, int picture);
  // Adds a node at the end under the node at parentPos (0: a root) without
  // looking its key up, for a builder that makes its keys unique itself (the
  // detect file reader). Returns its position, or 0 when parentPos is no node.
  // REQUIRES: key is empty or not in use.
  int appendNode(int parentPos, std::string key, std::string text, int picture);
  // Position of the node with this key, 0 when none.
  int findKey(std::string_view key) const;
  bool hasChildren(int pos) const;
  // hasChildren for every position at once, in one pass: element pos (1 to
  // count(); element 0 unused) is true when some node has it as its parent.
  std::vector<bool> withChildren() const;
  // Removes the node and its descendants.
  void removeAt(int pos);
  // Puts a node in at position pos, moving the nodes from pos on one place
  // back (their parent numbers follow). node.parent is a position before pos,
  // 0 for a root. Returns pos, or 0 (nothing changed) when pos is not 1 to
  // count() + 1, the parent is not before pos, or a non-empty key is in use.
  // Removing the node again gives back the tree as it was.
  int insertAt(int pos, TreeNode node);
  // The positions of the node and of all its descendants, ascending; empty
  // when pos is no node.
  std::vector<int> subtree(int pos) const;
  void clear() { nodes_.clear(); }

 private:
  std::vector<TreeNode> nodes_;
};

// How the two programs link a node to its table row.
enum class DetectVariant {
  Editor,         // the row is the node's position; elements have no key
  SearchProgram,  // elements are keyed "CH n"; n is the row
};

// The row of an element node: its position (editor), or the number after "CH"
// in its key (search program; 0 when the key holds none).
int rowOfNode(const NodeTree& tree, int pos, DetectVariant variant);

}  // namespace core
