#include "search/detectedit.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "core/labeltext.h"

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

// The whole state of a table and a tree, rows above intRowCount included.
struct Snapshot {
  std::vector<core::TreeNode> nodes;
  std::vector<core::DetectEntry> rows;
  int16_t rowCount = 0;
  bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(const core::ElementTable& table, const core::NodeTree& tree) {
  Snapshot s;
  for (int i = 1; i <= tree.count(); ++i) s.nodes.push_back(tree.node(i));
  for (int r = 1; r <= core::kMaxRows; ++r) s.rows.push_back(table.row(r));
  s.rowCount = table.intRowCount;
  return s;
}

// The records as a save writes them and the reader reads them back:
// "[group]", "{label} hex width".
std::vector<std::string> savedRecords(const core::ElementTable& table, const core::NodeTree& tree) {
  core::ElementTable readTable;
  core::NodeTree readTree;
  const std::string bytes = core::formatDetectFile(table, tree, core::DetectVariant::SearchProgram);
  EXPECT_TRUE(
      core::parseDetectFile(bytes, core::DetectVariant::SearchProgram, readTable, readTree).ok());
  std::vector<std::string> out;
  for (int i = 1; i <= readTree.count(); ++i) {
    const core::TreeNode& n = readTree.node(i);
    if (n.picture == core::kPictureGroup) {
      out.push_back("[" + n.text + "]");
    } else {
      const int row = core::rowOfNode(readTree, i, core::DetectVariant::SearchProgram);
      out.push_back("{" + n.text + "} " + readTable.row(row).strErkennung + " " +
                    std::to_string(readTable.row(row).intZeilenumbruch));
    }
  }
  return out;
}

int at(const core::NodeTree& tree, const char* key) { return tree.findKey(key); }

// Every edit applied and taken back leaves table and tree exactly as they
// were; applied again it gives the same result as the first time.
TEST(DetectEditor, EveryEditTakenBackExactly) {
  core::ElementTable table;
  core::NodeTree tree;
  loadThirteen(table, tree);             // group1: el2..el4, group2: el6..el9, group3: el11..el13
  table.row(14).strErkennung = "stale";  // a row above intRowCount stays as it was
  using Make = std::function<TreeEdit(const core::ElementTable&, const core::NodeTree&)>;
  const struct Case {
    const char* name;
    Make make;
    std::vector<std::string> saved;  // what a save writes after the edit ("" = not checked)
  } cases[] = {
      {"new group", [](auto&, auto& t) { return newGroupEdit(t, "new"); }, {}},
      {"new element",
       [](auto& tb, auto& t) {
         return *newElementEdit(tb, t, at(t, "c 2"), "pic", "0F\r\n0F", QStringLiteral("2"));
       },
       {}},
      {"delete element", [](auto&, auto& t) { return deleteElementEdit(t, at(t, "CH 7")); }, {}},
      {"delete group", [](auto&, auto& t) { return deleteGroupEdit(t, at(t, "c 2")); }, {}},
      {"rename group",
       [](auto&, auto& t) {
         return renameEdit(t, at(t, "c 1"),
                           "Gr\xC3\xBC\xC3\x9F"
                           "e");
       },
       {}},
      {"rename element", [](auto&, auto& t) { return renameEdit(t, at(t, "CH 3"), "x"); }, {}},
      {"edit element",
       [](auto& tb, auto& t) {
         return *elementContentEdit(tb, t, at(t, "CH 3"), "ABCD", QStringLiteral("7.5"));
       },
       {}},
      {"move onto a group",
       [](auto&, auto& t) { return moveElementEdit(t, at(t, "CH 3"), at(t, "c 3"), false); },
       {}},
      {"move before an element",
       [](auto&, auto& t) { return moveElementEdit(t, at(t, "CH 12"), at(t, "CH 2"), true); },
       {}},
      {"move after an element",
       [](auto&, auto& t) { return moveElementEdit(t, at(t, "CH 2"), at(t, "CH 8"), false); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Snapshot before = snapshot(table, tree);
    const TreeEdit edit = c.make(table, tree);
    ASSERT_FALSE(edit.empty());
    EXPECT_EQ(snapshot(table, tree), before);  // making it changes nothing
    applyEdit(edit, table, tree);
    const Snapshot after = snapshot(table, tree);
    EXPECT_NE(after, before);
    revertEdit(edit, table, tree);
    EXPECT_EQ(snapshot(table, tree), before);
    applyEdit(edit, table, tree);
    EXPECT_EQ(snapshot(table, tree), after);
    revertEdit(edit, table, tree);
  }
}

TEST(DetectEditor, EditsDoWhatTheirActionsSay) {
  core::ElementTable table;
  core::NodeTree tree;
  loadThirteen(table, tree);

  // Rename: typed text is stored as UTF-8; the group keeps its elements.
  applyEdit(renameEdit(tree, at(tree, "c 1"), "\xC3\x96l"), table, tree);
  EXPECT_EQ(tree.node(1).text, "\xC3\x96l");
  // Edit: the hex string as typed, the width by the new element's rule.
  applyEdit(*elementContentEdit(table, tree, at(tree, "CH 3"), "AB\r\nCD", QStringLiteral("6.5")),
            table, tree);
  EXPECT_EQ(table.row(3).strErkennung, "AB\r\nCD");
  EXPECT_EQ(table.row(3).intZeilenumbruch, 6);
  // Moves: onto a group at its end, before and after an element.
  applyEdit(moveElementEdit(tree, at(tree, "CH 2"), at(tree, "c 3"), false), table, tree);
  applyEdit(moveElementEdit(tree, at(tree, "CH 13"), at(tree, "CH 6"), true), table, tree);
  applyEdit(moveElementEdit(tree, at(tree, "CH 11"), at(tree, "CH 4"), false), table, tree);
  // Delete group: the group and its elements, written no more.
  applyEdit(deleteGroupEdit(tree, at(tree, "c 2")), table, tree);
  EXPECT_EQ(tree.count(), 7);
  EXPECT_EQ(table.intRowCount, 13);  // rows are never reused
  EXPECT_EQ(
      savedRecords(table, tree),
      (std::vector<std::string>{"[\xC3\x96l]", "{el3} AB\r\nCD 6", "{el4} FF00 1", "{el11} FF00 1",
                                "[group3]", "{el12} FF00 1", "{el2} FF00 1"}));
  // el13 went into group2 before el6, and went with it.
  EXPECT_EQ(at(tree, "CH 13"), 0);
}

TEST(DetectEditor, EditsThatDoNotApply) {
  core::ElementTable table;
  core::NodeTree tree;
  loadThirteen(table, tree);
  const int g1 = at(tree, "c 1"), e2 = at(tree, "CH 2"), e3 = at(tree, "CH 3"),
            e4 = at(tree, "CH 4");
  // Rename to nothing, or to what the tree already shows.
  EXPECT_TRUE(renameEdit(tree, e2, "").empty());
  EXPECT_TRUE(renameEdit(tree, e2, "el2").empty());
  EXPECT_TRUE(renameEdit(tree, 0, "x").empty());
  EXPECT_FALSE(renameEdit(tree, e2, " ").empty());  // blanks are a label
  // Deleting: an element is no group, a group no element.
  EXPECT_TRUE(deleteElementEdit(tree, g1).empty());
  EXPECT_TRUE(deleteGroupEdit(tree, e2).empty());
  EXPECT_TRUE(deleteElementEdit(tree, 99).empty());
  // Edit: a group, nothing changed, a width out of range.
  EXPECT_TRUE(elementContentEdit(table, tree, g1, "FF", QStringLiteral("1"))->empty());
  EXPECT_TRUE(elementContentEdit(table, tree, e2, "FF00", QStringLiteral("1"))->empty());
  const core::Result<TreeEdit> wide =
      elementContentEdit(table, tree, e2, "FF00", QStringLiteral("40000"));
  ASSERT_FALSE(wide.ok());
  EXPECT_NE(wide.status().message().find("not changed"), std::string::npos);
  // Moves: a group, onto itself, to where it is already.
  EXPECT_TRUE(moveElementEdit(tree, g1, at(tree, "c 2"), false).empty());
  EXPECT_TRUE(moveElementEdit(tree, e2, e2, false).empty());
  EXPECT_TRUE(moveElementEdit(tree, e4, g1, false).empty());  // already the last
  EXPECT_TRUE(moveElementEdit(tree, e2, e3, true).empty());   // already before el3
  EXPECT_TRUE(moveElementEdit(tree, e3, e2, false).empty());  // already after el2
  EXPECT_TRUE(moveElementEdit(tree, e2, 0, false).empty());
  EXPECT_FALSE(moveElementEdit(tree, e2, g1, false).empty());  // to the end of its group
}

// A loaded label that is not UTF-8 keeps its bytes unless it is renamed.
TEST(DetectEditor, RenameKeepsLoadedBytesWhenLeftAsShown) {
  core::ElementTable table;
  core::NodeTree tree;
  tree.addRoot("c 1", "B\xE4r", core::kPictureGroup);
  EXPECT_TRUE(renameEdit(tree, 1, "B\xC3\xA4r").empty());
  const TreeEdit edit = renameEdit(tree, 1, "B\xC3\xA4rs");
  ASSERT_TRUE(edit.relabelled);
  EXPECT_EQ(edit.relabelled->after, "B\xC3\xA4rs");
  // Cut to what a tree shows: left as shown, nothing changes.
  tree.addRoot("c 2", std::string(2000, 'a'), core::kPictureGroup);
  EXPECT_TRUE(
      renameEdit(tree, 2, core::labelText(tree.node(2).text, core::kLabelShownChars)).empty());
}

TEST(DetectEditor, NewElementRefusalWithoutAGroup) {
  core::ElementTable table;
  core::NodeTree tree;
  loadThirteen(table, tree);
  EXPECT_TRUE(newElementRefusal(table, tree, QStringLiteral("3")).ok());
  EXPECT_FALSE(newElementRefusal(table, tree, QStringLiteral("40000")).ok());
  tree.addRoot("CH 14", "in the way", core::kPictureGroup);
  EXPECT_NE(newElementRefusal(table, tree, QStringLiteral("3")).message().find("CH 14"),
            std::string::npos);
  table.intRowCount = core::kMaxRows;
  EXPECT_NE(newElementRefusal(table, tree, QStringLiteral("3")).message().find("5000"),
            std::string::npos);
}

TEST(DetectEditor, DeleteGroupQuestion) {
  EXPECT_EQ(deleteGroupQuestion(QStringLiteral("Logos"), 0),
            QStringLiteral("Delete the group \"Logos\"?"));
  EXPECT_EQ(deleteGroupQuestion(QStringLiteral("Logos"), 1),
            QStringLiteral("Delete the group \"Logos\" and its element?"));
  EXPECT_EQ(deleteGroupQuestion(QStringLiteral("Logos"), 3),
            QStringLiteral("Delete the group \"Logos\" and its 3 elements?"));
}

}  // namespace
}  // namespace quendal
