#include "core/elementtable.h"

#include <charconv>
#include <limits>

namespace core {

int NodeTree::addRoot(std::string key, std::string text, int picture) {
  if (!key.empty() && findKey(key) != 0) return 0;
  nodes_.push_back(TreeNode{std::move(key), std::move(text), picture, 0});
  return count();
}

int NodeTree::addChild(std::string_view parentKey, std::string key, std::string text, int picture) {
  const int parent = findKey(parentKey);
  if (parent == 0) return 0;
  if (!key.empty() && findKey(key) != 0) return 0;
  nodes_.push_back(TreeNode{std::move(key), std::move(text), picture, parent});
  return count();
}

int NodeTree::appendNode(int parentPos, std::string key, std::string text, int picture) {
  if (parentPos < 0 || parentPos > count()) return 0;
  nodes_.push_back(TreeNode{std::move(key), std::move(text), picture, parentPos});
  return count();
}

int NodeTree::findKey(std::string_view key) const {
  // An empty key names no node, even though many nodes carry none.
  if (key.empty()) return 0;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].key == key) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool NodeTree::hasChildren(int pos) const {
  if (pos < 1) return false;
  for (const TreeNode& n : nodes_) {
    if (n.parent == pos) return true;
  }
  return false;
}

std::vector<bool> NodeTree::withChildren() const {
  std::vector<bool> result(nodes_.size() + 1, false);
  for (const TreeNode& n : nodes_) {
    if (n.parent >= 1 && static_cast<size_t>(n.parent) <= nodes_.size())
      result[static_cast<size_t>(n.parent)] = true;
  }
  return result;
}

void NodeTree::removeAt(int pos) {
  if (pos < 1 || pos > count()) return;
  // A parent always stands before its children (it must exist when a child is
  // added), so one forward pass finds every descendant and the new numbers.
  std::vector<int> newPos(nodes_.size() + 1, 0);
  std::vector<TreeNode> kept;
  kept.reserve(nodes_.size());
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const int p = static_cast<int>(i) + 1;
    // A parent number that cannot be right (only reachable by editing a node
    // by hand) makes the node a root rather than reading out of bounds.
    const int parent = nodes_[i].parent > 0 && nodes_[i].parent < p ? nodes_[i].parent : 0;
    const bool removed = p == pos || (parent != 0 && newPos[static_cast<size_t>(parent)] == 0);
    if (removed) continue;
    kept.push_back(std::move(nodes_[i]));
    kept.back().parent = parent == 0 ? 0 : newPos[static_cast<size_t>(parent)];
    newPos[static_cast<size_t>(p)] = static_cast<int>(kept.size());
  }
  nodes_ = std::move(kept);
}

int NodeTree::insertAt(int pos, TreeNode node) {
  if (pos < 1 || pos > count() + 1) return 0;
  if (node.parent < 0 || node.parent >= pos) return 0;
  if (!node.key.empty() && findKey(node.key) != 0) return 0;
  // Only nodes after pos can have a parent at pos or later.
  for (size_t i = static_cast<size_t>(pos - 1); i < nodes_.size(); ++i) {
    if (nodes_[i].parent >= pos) ++nodes_[i].parent;
  }
  nodes_.insert(nodes_.begin() + (pos - 1), std::move(node));
  return pos;
}

std::vector<int> NodeTree::subtree(int pos) const {
  std::vector<int> out;
  if (pos < 1 || pos > count()) return out;
  // Parents stand before their children, so one forward pass marks them all.
  std::vector<bool> inside(nodes_.size() + 1, false);
  inside[static_cast<size_t>(pos)] = true;
  out.push_back(pos);
  for (int p = pos + 1; p <= count(); ++p) {
    const int parent = nodes_[static_cast<size_t>(p - 1)].parent;
    if (parent >= pos && parent < p && inside[static_cast<size_t>(parent)]) {
      inside[static_cast<size_t>(p)] = true;
      out.push_back(p);
    }
  }
  return out;
}

int rowOfNode(const NodeTree& tree, int pos, DetectVariant variant) {
  if (variant == DetectVariant::Editor) return pos;
  if (pos < 1 || pos > tree.count()) return 0;
  const std::string& key = tree.node(pos).key;
  if (key.size() < 3) return 0;
  // The number is read the forgiving way: blanks before it, an optional sign,
  // then digits up to the first other character; nothing readable gives 0.
  std::string_view rest = std::string_view(key).substr(2);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  (void)end;
  return ec == std::errc() ? value : 0;
}

}  // namespace core
