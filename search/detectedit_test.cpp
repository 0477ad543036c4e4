#include "detectedit.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <string>

#include "detectfile.h"
#include "elementtable.h"

namespace quendal {
namespace {

TEST(DetectEditor, ElementWidth) {
  struct Case {
    const char* text;
    int value;
    bool ok;
  } cases[] = {
      {"7.5", 8, true},    {"6.5", 6, true},       {"12abc", 12, true},      {"", 0, true},
      {"-3", -3, true},    {"32767", 32767, true}, {"-32768", -32768, true}, {"32767.5", 0, false},
      {"40000", 0, false}, {"-32769", 0, false}};
  for (const Case& c : cases) {
    const core::Result<int16_t> p = parseElementWidth(QString::fromUtf8(c.text));
    EXPECT_EQ(p.ok(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*p, c.value) << c.text;
    }
  }
}

// The position of what was added; 0 for nothing or a refusal.
int added(const EditResult& r) { return r.ok() ? *r : 0; }

// 3 groups with 10 elements, keyed as the search program loads them.
void loadThirteen(core::ElementTable& table, core::NodeTree& tree) {
  const int perGroup[] = {3, 4, 3};
  int row = 0;
  for (int g = 0; g < 3; ++g) {
    ++row;
    const std::string groupKey = "c " + std::to_string(g + 1);
    tree.addRoot(groupKey, "group" + std::to_string(g + 1), core::kPictureGroup);
    table.row(row).boolElement = false;
    for (int e = 0; e < perGroup[g]; ++e) {
      ++row;
      tree.addChild(groupKey, "CH " + std::to_string(row), "el" + std::to_string(row),
                    core::kPictureNotSearched);
      table.row(row) = {"FF00", 1, std::string(core::kNotSearchedYet), true};
    }
  }
  table.intRowCount = static_cast<int16_t>(row);
}

TEST(DetectEditor, NewGroupAndElementAfterALoad) {
  core::ElementTable table;
  core::NodeTree tree;
  loadThirteen(table, tree);
  ASSERT_EQ(tree.count(), 13);

  const EditResult group = addGroup(tree, "new");
  ASSERT_TRUE(group.ok());
  EXPECT_EQ(tree.node(*group).key, "c 14");
  const EditResult element = addElement(table, tree, *group, "pic", "0F0F", QStringLiteral("2"));
  ASSERT_TRUE(element.ok());
  EXPECT_EQ(tree.node(*element).key, "CH 14");
  EXPECT_EQ(tree.node(*element).parent, *group);
  EXPECT_EQ(table.intRowCount, 14);
  EXPECT_EQ(table.row(14).strErkennung, "0F0F");
  EXPECT_EQ(table.row(14).intZeilenumbruch, 2);

  // Saved and read back: the 13 records, then the group, then the element.
  core::ElementTable readTable;
  core::NodeTree readTree;
  const std::string bytes = core::formatDetectFile(table, tree, core::DetectVariant::SearchProgram);
  ASSERT_TRUE(
      core::parseDetectFile(bytes, core::DetectVariant::SearchProgram, readTable, readTree).ok());
  ASSERT_EQ(readTree.count(), 15);
  EXPECT_EQ(readTree.node(14).text, "new");
  EXPECT_EQ(readTree.node(15).text, "pic");
  EXPECT_EQ(readTable.row(15).strErkennung, "0F0F");
  EXPECT_EQ(readTable.row(15).intZeilenumbruch, 2);
}

TEST(DetectEditor, KeysStayUniqueAfterDeletions) {
  core::ElementTable table;
  core::NodeTree tree;
  loadThirteen(table, tree);
  tree.removeAt(tree.findKey("CH 3"));
  tree.removeAt(tree.findKey("CH 4"));  // 11 nodes
  EXPECT_EQ(newGroupKey(tree), "c 12");
  ASSERT_GT(added(addGroup(tree, "a")), 0);  // c 12, 12 nodes
  EXPECT_EQ(newGroupKey(tree), "c 13");
  ASSERT_GT(added(addGroup(tree, "b")), 0);  // c 13
  tree.removeAt(tree.findKey("CH 2"));       // 12 nodes: c 13 is taken
  EXPECT_EQ(newGroupKey(tree), "c 14");
  // Rows of deleted elements are not reused.
  const EditResult e = addElement(table, tree, tree.findKey("c 1"), "x", "", QString());
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(tree.node(*e).key, "CH 14");
  EXPECT_EQ(table.row(14).intZeilenumbruch, 0);
}

TEST(DetectEditor, WhatIsNotAddedAndWhy) {
  core::ElementTable table;
  core::NodeTree tree;
  loadThirteen(table, tree);
  // No selection or an element selected: nothing, no message.
  for (int selected : {0, 2, 99}) {
    const EditResult r = addElement(table, tree, selected, "x", "FF", QStringLiteral("1"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, 0);
  }
  // A width outside 16 bits: a message, nothing added.
  EditResult wide = addElement(table, tree, 1, "x", "FF", QStringLiteral("40000"));
  EXPECT_FALSE(wide.ok());
  EXPECT_FALSE(wide.status().message().empty());
  EXPECT_EQ(tree.count(), 13);
  EXPECT_EQ(table.intRowCount, 13);
  // A full table: a message, nothing added.
  table.intRowCount = core::kMaxRows;
  EditResult full = addElement(table, tree, 1, "x", "FF", QStringLiteral("1"));
  EXPECT_FALSE(full.ok());
  EXPECT_NE(full.status().message().find("5000"), std::string::npos);
  EXPECT_EQ(tree.count(), 13);
  EXPECT_EQ(table.intRowCount, core::kMaxRows);
  table.intRowCount = core::kMaxRows - 1;
  EXPECT_GT(added(addElement(table, tree, 1, "x", "FF", QStringLiteral("1"))), 0);
  EXPECT_EQ(table.intRowCount, core::kMaxRows);
}

}  // namespace
}  // namespace quendal
