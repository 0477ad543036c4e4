#include "core/elementtable.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace core {
namespace {

// Texts of all nodes with their parents' texts, in collection order.
std::vector<std::string> layout(const NodeTree& tree) {
  std::vector<std::string> out;
  for (int i = 1; i <= tree.count(); ++i) {
    const TreeNode& n = tree.node(i);
    out.push_back(n.text + "<" + (n.parent == 0 ? std::string("-") : tree.node(n.parent).text));
  }
  return out;
}

TEST(ElementTableTest, HoldsFiveThousandRowsOneBased) {
  ElementTable table;
  EXPECT_EQ(table.intRowCount, 0);
  table.row(1).strErkennung = "AB";
  table.row(kMaxRows).intZeilenumbruch = 7;
  EXPECT_EQ(table.row(1).strErkennung, "AB");
  EXPECT_EQ(table.row(kMaxRows).intZeilenumbruch, 7);
  EXPECT_THROW(table.row(kMaxRows + 1), std::out_of_range);
}

TEST(NodeTreeTest, AddsInOrderWithParentsAndUniqueKeys) {
  NodeTree tree;
  EXPECT_EQ(tree.addRoot("c 1", "G1", kPictureGroup), 1);
  EXPECT_EQ(tree.addRoot("c 2", "G2", kPictureGroup), 2);
  EXPECT_EQ(tree.addChild("c 1", "CH 3", "E1", kPictureNotSearched), 3);
  EXPECT_EQ(tree.addChild("c 2", "", "E2", kPictureNotSearched), 4);
  EXPECT_EQ(tree.addChild("c 2", "", "E3", kPictureNotSearched), 5);  // empty keys repeat
  EXPECT_EQ(tree.addChild("c 1", "c 2", "dup", kPictureNotSearched), 0);
  EXPECT_EQ(tree.addRoot("CH 3", "dup", kPictureGroup), 0);
  EXPECT_EQ(tree.addChild("c 9", "", "orphan", kPictureNotSearched), 0);
  EXPECT_EQ(tree.addChild("", "", "orphan", kPictureNotSearched), 0);
  EXPECT_EQ(layout(tree), (std::vector<std::string>{"G1<-", "G2<-", "E1<G1", "E2<G2", "E3<G2"}));
  EXPECT_EQ(tree.findKey("CH 3"), 3);
  EXPECT_EQ(tree.findKey("ch 3"), 0);
  EXPECT_EQ(tree.findKey(""), 0);
  EXPECT_EQ(tree.appendNode(2, "k", "E4", kPictureNotSearched), 6);
  EXPECT_EQ(tree.appendNode(0, "", "G3", kPictureGroup), 7);
  EXPECT_EQ(tree.appendNode(8, "", "bad", kPictureGroup), 0);
  EXPECT_EQ(tree.appendNode(-1, "", "bad", kPictureGroup), 0);
  EXPECT_EQ(tree.findKey("k"), 6);
  EXPECT_EQ(layout(tree).back(), "G3<-");
  EXPECT_EQ(layout(tree)[5], "E4<G2");
  EXPECT_TRUE(tree.hasChildren(1));
  EXPECT_FALSE(tree.hasChildren(3));
  EXPECT_FALSE(tree.hasChildren(0));
  const std::vector<bool> withChildren = tree.withChildren();
  ASSERT_EQ(withChildren.size(), static_cast<size_t>(tree.count()) + 1);
  for (int pos = 1; pos <= tree.count(); ++pos)
    EXPECT_EQ(withChildren[static_cast<size_t>(pos)], tree.hasChildren(pos)) << pos;
  tree.clear();
  EXPECT_EQ(tree.count(), 0);
  EXPECT_EQ(tree.findKey("c 1"), 0);
}

TEST(NodeTreeTest, RemovalTakesDescendantsAndRenumbers) {
  NodeTree tree;
  tree.addRoot("c 1", "G1", kPictureGroup);            // 1
  tree.addRoot("c 2", "G2", kPictureGroup);            // 2
  tree.addChild("c 1", "CH 3", "A", kPictureFound);    // 3
  tree.addChild("c 2", "CH 4", "B", kPictureFound);    // 4
  tree.addChild("CH 4", "CH 5", "B1", kPictureFound);  // 5, grandchild of G2
  tree.addChild("c 1", "CH 6", "C", kPictureFound);    // 6
  tree.addChild("c 2", "CH 7", "D", kPictureFound);    // 7

  tree.removeAt(2);
  EXPECT_EQ(layout(tree), (std::vector<std::string>{"G1<-", "A<G1", "C<G1"}));
  EXPECT_EQ(tree.findKey("CH 6"), 3);
  EXPECT_EQ(tree.findKey("CH 7"), 0);
  // The freed keys may be used again.
  EXPECT_EQ(tree.addChild("c 1", "CH 7", "E", kPictureFound), 4);

  tree.removeAt(2);
  EXPECT_EQ(layout(tree), (std::vector<std::string>{"G1<-", "C<G1", "E<G1"}));
  tree.removeAt(0);
  tree.removeAt(4);
  EXPECT_EQ(tree.count(), 3);
}

// The nodes of a tree, for comparing whole trees.
std::vector<TreeNode> nodesOf(const NodeTree& tree) {
  std::vector<TreeNode> out;
  for (int i = 1; i <= tree.count(); ++i) out.push_back(tree.node(i));
  return out;
}

TEST(NodeTreeTest, InsertAtRenumbersAndRemovalUndoesIt) {
  NodeTree tree;
  tree.addRoot("c 1", "G1", kPictureGroup);            // 1
  tree.addChild("c 1", "CH 2", "A", kPictureFound);    // 2
  tree.addRoot("c 3", "G2", kPictureGroup);            // 3
  tree.addChild("c 3", "CH 4", "B", kPictureFound);    // 4
  tree.addChild("CH 4", "CH 5", "B1", kPictureFound);  // 5
  const std::vector<TreeNode> before = nodesOf(tree);

  // A child of G1 in front of A: G2's children keep their parents.
  EXPECT_EQ(tree.insertAt(2, TreeNode{"CH 9", "Z", kPictureNotSearched, 1}), 2);
  EXPECT_EQ(layout(tree),
            (std::vector<std::string>{"G1<-", "Z<G1", "A<G1", "G2<-", "B<G2", "B1<B"}));
  EXPECT_EQ(tree.node(6).parent, 5);
  tree.removeAt(2);
  EXPECT_EQ(nodesOf(tree), before);

  // At the end, and a root in the middle.
  EXPECT_EQ(tree.insertAt(6, TreeNode{"CH 8", "Y", kPictureFound, 3}), 6);
  EXPECT_EQ(layout(tree).back(), "Y<G2");
  tree.removeAt(6);
  EXPECT_EQ(tree.insertAt(3, TreeNode{"c 7", "G0", kPictureGroup, 0}), 3);
  EXPECT_EQ(layout(tree),
            (std::vector<std::string>{"G1<-", "A<G1", "G0<-", "G2<-", "B<G2", "B1<B"}));
  tree.removeAt(3);
  EXPECT_EQ(nodesOf(tree), before);

  // Refused: outside 1..count()+1, a parent not before pos, a key in use.
  for (const auto& [pos, parent, key] : std::vector<std::tuple<int, int, std::string>>{
           {0, 0, "n"}, {7, 0, "n"}, {3, 3, "n"}, {3, 4, "n"}, {3, -1, "n"}, {3, 1, "CH 4"}}) {
    EXPECT_EQ(tree.insertAt(pos, TreeNode{key, "x", kPictureFound, parent}), 0) << pos;
    EXPECT_EQ(nodesOf(tree), before);
  }
  EXPECT_EQ(tree.insertAt(3, TreeNode{"", "no key", kPictureFound, 1}), 3);
  EXPECT_EQ(tree.insertAt(3, TreeNode{"", "no key", kPictureFound, 1}), 3);  // empty keys repeat
}

TEST(NodeTreeTest, SubtreeListsTheNodeAndItsDescendants) {
  NodeTree tree;
  tree.addRoot("c 1", "G1", kPictureGroup);            // 1
  tree.addRoot("c 2", "G2", kPictureGroup);            // 2
  tree.addChild("c 1", "CH 3", "A", kPictureFound);    // 3
  tree.addChild("c 2", "CH 4", "B", kPictureFound);    // 4
  tree.addChild("CH 4", "CH 5", "B1", kPictureFound);  // 5
  tree.addChild("c 1", "CH 6", "C", kPictureFound);    // 6
  EXPECT_EQ(tree.subtree(1), (std::vector<int>{1, 3, 6}));
  EXPECT_EQ(tree.subtree(2), (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(tree.subtree(4), (std::vector<int>{4, 5}));
  EXPECT_EQ(tree.subtree(6), (std::vector<int>{6}));
  EXPECT_TRUE(tree.subtree(0).empty());
  EXPECT_TRUE(tree.subtree(7).empty());
}

TEST(RowOfNodeTest, EditorByPositionSearchProgramByKey) {
  NodeTree tree;
  tree.addRoot("c 1", "G", kPictureGroup);
  const char* keys[] = {"CH 12",  "CH12",           "CH  7x", "CH",   "",
                        "CH abc", "CH 99999999999", "XY5",    "CH -3"};
  const int rows[] = {12, 12, 7, 0, 0, 0, 0, 5, -3};
  for (const char* key : keys) tree.addChild("c 1", key, "e", kPictureNotSearched);
  for (int i = 0; i < static_cast<int>(std::size(keys)); ++i) {
    EXPECT_EQ(rowOfNode(tree, i + 2, DetectVariant::SearchProgram), rows[i]) << keys[i];
    EXPECT_EQ(rowOfNode(tree, i + 2, DetectVariant::Editor), i + 2);
  }
  EXPECT_EQ(rowOfNode(tree, 99, DetectVariant::SearchProgram), 0);
}

}  // namespace
}  // namespace core
