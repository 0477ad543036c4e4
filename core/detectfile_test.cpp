#include "core/detectfile.h"
#include "testing/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace core {
namespace {

using V = DetectVariant;

// One line per node: "G label" for a group, "E label|hex|width|key<parent"
// for an element, with the row taken through rowOfNode.
std::vector<std::string> describe(const ElementTable& table, const NodeTree& tree, V variant) {
  std::vector<std::string> out;
  for (int pos = 1; pos <= tree.count(); ++pos) {
    const TreeNode& n = tree.node(pos);
    if (n.picture == kPictureGroup) {
      out.push_back("G " + n.text);
      continue;
    }
    const DetectEntry& e = table.row(rowOfNode(tree, pos, variant));
    out.push_back("E " + n.text + "|" + e.strErkennung + "|" + std::to_string(e.intZeilenumbruch) +
                  "|" + n.key + "<" + (n.parent ? tree.node(n.parent).text : std::string("-")));
  }
  return out;
}

struct Loaded {
  Status result;
  ElementTable table;
  NodeTree tree;
  std::vector<std::string> nodes;
};

Loaded load(std::string_view bytes, V variant) {
  Loaded l;
  l.result = parseDetectFile(bytes, variant, l.table, l.tree);
  l.nodes = describe(l.table, l.tree, variant);
  EXPECT_EQ(l.tree.count(), l.table.intRowCount) << "every complete record is one row and node";
  return l;
}

using Lines = std::vector<std::string>;

class DetectFileOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/detectfile_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { (void)std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const std::string& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string dir_;
};

TEST(DetectFileTest, WriterOutputIsExactAndReadsBack) {
  ElementTable table;
  NodeTree tree;
  tree.addRoot("c 1", "Logos", kPictureGroup);
  table.row(1).boolElement = false;
  tree.addChild("c 1", "", "Start, \"big\"", kPictureFound);
  table.row(2) = {"00FF\"A", -7, "0x10", true};
  tree.addRoot("c 2", " spaced ", kPictureGroup);
  tree.addChild("c 2", "", "", kPictureNotFound);
  table.row(4) = {"", 32767, "no", false};
  tree.addChild("c 2", "", "\xE4\xF6\xFC", kPictureNotSearched);
  table.row(5) = {"A1B2", 1, "not searched yet", true};
  table.intRowCount = 5;

  const std::string bytes = formatDetectFile(table, tree, V::Editor);
  EXPECT_EQ(bytes,
            "\"[Logos]\"\r\n"
            "\"{Start, 'big'}\"\r\n\"00FF'A\"\r\n\"-7\"\r\n"
            "\"[ spaced ]\"\r\n"
            "\"{}\"\r\n\"\"\r\n\"32767\"\r\n"
            "\"{\xE4\xF6\xFC}\"\r\n\"A1B2\"\r\n\"1\"\r\n");

  for (V variant : {V::Editor, V::SearchProgram}) {
    const Loaded l = load(bytes, variant);
    ASSERT_TRUE(l.result.ok()) << l.result.message();
    const std::string k = variant == V::Editor ? "" : "CH ";
    // The editor trims 00FF'A (3 bytes) to whole rows of 7 bytes: nothing left.
    EXPECT_EQ(l.nodes,
              (Lines{"G Logos",
                     "E Start, 'big'|" + std::string(variant == V::Editor ? "" : "00FF'A") +
                         "|-7|" + (k.empty() ? "" : k + "2") + "<Logos",
                     "G  spaced ", "E ||32767|" + (k.empty() ? "" : k + "4") + "< spaced ",
                     "E \xE4\xF6\xFC|A1B2|1|" + (k.empty() ? "" : k + "5") + "< spaced "}));
    EXPECT_EQ(l.tree.node(1).key, "c 1");
    EXPECT_EQ(l.tree.node(3).key, "c 2");
    EXPECT_EQ(l.tree.node(2).picture, kPictureNotSearched);
    EXPECT_EQ(l.table.row(2).strGefunden, kNotSearchedYet);
    EXPECT_TRUE(l.table.row(4).boolElement);
    EXPECT_FALSE(l.table.row(3).boolElement);
  }
}

TEST(DetectFileTest, SearchProgramWritesByKeyInTreeOrder) {
  const std::string file = "[A]\r\n{a1}\r\n11\r\n1\r\n[B]\r\n{b1}\r\n22\r\n1\r\n";
  Loaded l = load(file, V::SearchProgram);
  ASSERT_TRUE(l.result.ok());
  // The detect file editor's way: a new element under the older group, its own
  // row and key, and a removed one. The new element is written under its group.
  l.table.row(5) = {"33", 1, "", true};
  ASSERT_NE(l.tree.addChild("c 1", "CH 5", "a2", kPictureNotSearched), 0);
  l.tree.removeAt(4);
  EXPECT_EQ(formatDetectFile(l.table, l.tree, V::SearchProgram),
            "\"[A]\"\r\n\"{a1}\"\r\n\"11\"\r\n\"1\"\r\n"
            "\"{a2}\"\r\n\"33\"\r\n\"1\"\r\n\"[B]\"\r\n");
  // A node whose key leads to no row keeps its label with an empty picture.
  ASSERT_NE(l.tree.addChild("c 2", "X", "lost", kPictureNotSearched), 0);
  EXPECT_TRUE(formatDetectFile(l.table, l.tree, V::SearchProgram)
                  .ends_with("\"[B]\"\r\n\"{lost}\"\r\n\"\"\r\n\"0\"\r\n"));
}

TEST(DetectFileTest, WrittenAsTheTreeShowsItAndReadBackTheSame) {
  // Three groups; elements added later under the first and the second, a
  // group added at the end with an element, and one under the first again.
  const std::string file =
      "[A]\r\n{a1}\r\n11\r\n1\r\n{a2}\r\n12\r\n1\r\n[B]\r\n{b1}\r\n21\r\n1\r\n"
      "[C]\r\n{c1}\r\n31\r\n1\r\n";
  Loaded l = load(file, V::SearchProgram);
  ASSERT_TRUE(l.result.ok());
  const auto add = [&](const char* group, int row, const char* label, const char* hex) {
    l.table.row(row) = {hex, 2, "", true};
    ASSERT_NE(l.tree.addChild(group, "CH " + std::to_string(row), label, kPictureNotSearched), 0);
  };
  add("c 1", 8, "a3", "13");
  add("c 2", 9, "b2", "22");
  ASSERT_NE(l.tree.addRoot("c 10", "D", kPictureGroup), 0);
  add("c 10", 10, "d1", "41");
  add("c 1", 11, "a4", "14");
  const Lines shown = {"G A",
                       "E a1|11|1|CH 2<A",
                       "E a2|12|1|CH 3<A",
                       "E a3|13|2|CH 8<A",
                       "E a4|14|2|CH 11<A",
                       "G B",
                       "E b1|21|1|CH 5<B",
                       "E b2|22|2|CH 9<B",
                       "G C",
                       "E c1|31|1|CH 7<C",
                       "G D",
                       "E d1|41|2|CH 10<D"};

  Loaded back = load(formatDetectFile(l.table, l.tree, V::SearchProgram), V::SearchProgram);
  ASSERT_TRUE(back.result.ok());
  // Read back, the nodes stand in the order the tree showed them, each under
  // the group it was added to; the keys are the rows of the new file.
  const auto withoutKeys = [](Lines lines) {
    for (std::string& line : lines) {
      const size_t key = line.find("|CH ");
      if (key != std::string::npos) line.erase(key, line.find('<') - key);
    }
    return lines;
  };
  EXPECT_EQ(withoutKeys(back.nodes), withoutKeys(shown));

  // An untouched file is written in its own order: every field quoted.
  std::string quoted;
  for (size_t at = 0; at < file.size();) {
    const size_t end = file.find("\r\n", at);
    quoted += "\"" + file.substr(at, end - at) + "\"\r\n";
    at = end + 2;
  }
  Loaded plain = load(file, V::SearchProgram);
  EXPECT_EQ(formatDetectFile(plain.table, plain.tree, V::SearchProgram), quoted);
}

TEST(DetectFileTest, FieldRules) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines search;  // expected nodes, search program variant
  };
  const Case cases[] = {
      {"unquoted lines read like quoted ones",
       "[Logos]\r\n{Start}\r\n0A0B\r\n2\r\n",
       {"G Logos", "E Start|0A0B|2|CH 2<Logos"}},
      {"LF and lone CR end lines too, trailing blanks dropped",
       "  [G]  \n{E}\rAB  \n 1 \r\n",
       {"G G", "E E|AB|1|CH 2<G"}},
      {"blank, empty and comment lines between records are skipped",
       "; comment\r\n[G]\r\n   \r\n\r\nnote\r\n{E}\r\nAB\r\n1\r\n\r\n",
       {"G G", "E E|AB|1|CH 2<G"}},
      {"a blank line right after the label is the hex string",
       "[G]\r\n{E}\r\n   \r\n4\r\n",
       {"G G", "E E||4|CH 2<G"}},
      {"commas split unquoted lines", "[G],{E},12,3\r\n", {"G G", "E E|12|3|CH 2<G"}},
      {"a comma before a line end leaves an empty field",
       "[G]\r\n{E},\r\n5\r\n",
       {"G G", "E E||5|CH 2<G"}},
      {"a comma inside quotes belongs to the value, the rest of the line is skipped",
       "\"[a,b]\" junk, \"{c}\"\r\n\"1,2\"x\r\n\"5\"\r\n",
       {"G a,b", "E c|1,2|5|CH 2<a,b"}},
      {"the quoted hex string is kept as read",
       "[G]\r\n{E}\r\n\" ab cd \"\r\n1\r\n",
       {"G G", "E E| ab cd |1|CH 2<G"}},
      {"the last character is cut whatever it is",
       "[Logos\r\n[]\r\n{x\r\n00\r\n1",
       {"G Logo", "G ", "E |00|1|CH 3<"}},
      {"a quote that is never closed runs to the end", "[G]\r\n{E}\r\nAB\r\n\"7\r\n[H]", {"G G"}},
  };
  for (const Case& c : cases) {
    const Loaded l = load(c.bytes, V::SearchProgram);
    EXPECT_EQ(l.nodes, c.search) << c.name;
  }
  // The unclosed quote leaves "7\r\n[H]" as the width: not a number.
  EXPECT_FALSE(load(cases[9].bytes, V::SearchProgram).result.ok());
}

TEST(DetectFileTest, UnquotedCommaInElementLineShiftsFields) {
  // The part before the comma loses its last character as the label; the real
  // hex string is read as the width.
  const Loaded bad = load("[G]\r\n{Logo,1}\r\nAB\r\n8\r\n", V::Editor);
  EXPECT_FALSE(bad.result.ok());
  EXPECT_NE(bad.result.message().find("'AB'"), std::string::npos) << bad.result.message();
  EXPECT_EQ(bad.nodes, Lines{"G G"});
  const Loaded lucky = load("[G]\r\n{Logo,1}\r\n12\r\n8\r\n", V::SearchProgram);
  EXPECT_TRUE(lucky.result.ok());
  EXPECT_EQ(lucky.nodes, (Lines{"G G", "E Log|1}|12|CH 2<G"}));
}

TEST(DetectFileTest, EditorTrimsToRowsSearchProgramKeeps) {
  const std::string file = "[A]\r\n[B]\r\n{e}\r\nABCDE\r\n1\r\n{f}\r\nabcdef\r\n-4\r\n";
  const Loaded editor = load(file, V::Editor);
  const Loaded search = load(file, V::SearchProgram);
  ASSERT_TRUE(editor.result.ok() && search.result.ok());
  EXPECT_EQ(editor.nodes, (Lines{"G A", "G B", "E e|ABCD|1|<B", "E f||-4|<B"}));
  EXPECT_EQ(search.nodes, (Lines{"G A", "G B", "E e|ABCDE|1|CH 3<B", "E f|abcdef|-4|CH 4<B"}));
  EXPECT_EQ(editor.tree.node(2).key, "c 2");
}

TEST(DetectFileTest, WidthNumbers) {
  struct Case {
    const char* field;
    int expected;  // or kBad
  };
  constexpr int kBad = 99999;
  const Case cases[] = {
      {"7", 7},
      {"  12  ", 12},
      {"+7", 7},
      {"-3", -3},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"2.50001", 3},
      {"2.4999", 2},
      {".5", 0},
      {"5.", 5},
      {"0007", 7},
      {"32767", 32767},
      {"-32768", -32768},
      {"-32768.5", -32768},
      {"32767.4", 32767},
      {"32767.5", kBad},
      {"40000", kBad},
      {"-32769", kBad},
      {"99999999999999999999", kBad},
      {"", kBad},
      {"   ", kBad},
      {"abc", kBad},
      {".", kBad},
      {"-", kBad},
      {"1e3", kBad},
      {"0x10", kBad},
      {"1 2", kBad},
      {"1.2.3", kBad},
      {"--1", kBad},
  };
  for (const Case& c : cases) {
    const std::string file = std::string("[G]\r\n{E}\r\n\"\"\r\n\"") + c.field + "\"\r\n";
    const Loaded l = load(file, V::SearchProgram);
    if (c.expected == kBad) {
      EXPECT_FALSE(l.result.ok()) << '"' << c.field << '"';
      EXPECT_EQ(l.nodes, Lines{"G G"}) << c.field;
    } else {
      ASSERT_TRUE(l.result.ok()) << '"' << c.field << "\": " << l.result.message();
      EXPECT_EQ(l.table.row(2).intZeilenumbruch, c.expected) << '"' << c.field << '"';
    }
  }
}

TEST(DetectFileTest, ErrorsKeepOnlyCompleteRecords) {
  struct Case {
    std::string bytes;
    V variant;
    const char* errorPart;
    Lines nodes;
  };
  const std::string ok = "[G]\r\n{A}\r\nAB\r\n1\r\n";
  const Case cases[] = {
      {"", V::Editor, "unexpected end of file", {}},
      {"{E}\r\nAB\r\n1\r\n[G]\r\n", V::Editor, "before the first group", {}},
      {ok + "{B}\r\n", V::Editor, "after the label of element 'B'", {"G G", "E A|AB|1|<G"}},
      {ok + "{B}\r\nCD\r\n",
       V::SearchProgram,
       "after the hex string of element 'B'",
       {"G G", "E A|AB|1|CH 2<G"}},
      {ok + "{B}\r\nCD\r\nxx\r\n",
       V::Editor,
       "row width 'xx' of element 'B' is not a number",
       {"G G", "E A|AB|1|<G"}},
      {ok + "{B}\r\nCD\r\n\r\n", V::Editor, "is empty", {"G G", "E A|AB|1|<G"}},
      {ok + "{B}\r\nCD\r\n40000\r\n",
       V::Editor,
       "row width 40000 of element 'B' is out of range",
       {"G G", "E A|AB|1|<G"}},
      {ok + "[\r\n", V::Editor, "of one character", {"G G", "E A|AB|1|<G"}},
      {ok + " \"{\" \r\n", V::Editor, "of one character", {"G G", "E A|AB|1|<G"}},
      {ok + "{B}\r\nCD\r\n0\r\n",
       V::Editor,
       "row width 0 with a non-empty picture",
       {"G G", "E A|AB|1|<G"}},
  };
  for (const Case& c : cases) {
    const Loaded l = load(c.bytes, c.variant);
    EXPECT_FALSE(notOpened(l.result));
    EXPECT_FALSE(l.result.ok()) << c.bytes;
    EXPECT_NE(l.result.message().find(c.errorPart), std::string::npos)
        << c.bytes << " -> " << l.result.message();
    EXPECT_EQ(l.nodes, c.nodes) << c.bytes;
  }
  // Width 0 is harmless for an empty picture, and the search program never divides.
  EXPECT_TRUE(load(ok + "{B}\r\n\r\n0\r\n", V::Editor).result.ok());
  EXPECT_EQ(load(ok + "{B}\r\nCD\r\n0\r\n", V::SearchProgram).nodes.back(), "E B|CD|0|CH 3<G");
}

TEST(DetectFileTest, ALoadReplacesTheEarlierOne) {
  ElementTable table;
  NodeTree tree;
  ASSERT_TRUE(parseDetectFile("[a]\r\n[b]\r\n[c]\r\n", V::Editor, table, tree).ok());
  const Status r = parseDetectFile("[x]\r\n{y}\r\n", V::Editor, table, tree);
  EXPECT_TRUE(!r.ok() && !notOpened(r));
  EXPECT_EQ(describe(table, tree, V::Editor), Lines{"G x"});
  EXPECT_EQ(table.intRowCount, 1);
}

// Files as text editors save them: with a byte-order mark, as UTF-16
// ("Unicode"), indented with tabs, or holding no record at all.
constexpr auto utf16 = testing_support::utf16Bytes;

TEST(DetectFileTest, FilesFromTextEditors) {
  const std::u16string text =
      u"\"[Gr\u00FC\u00DFe]\"\r\n\"{\u20AC \U0001F4F1}\"\r\n\"0A0B\"\r\n\"2\"\r\n";
  const Lines records = {
      "G Gr\xC3\xBC\xC3\x9F"
      "e",
      "E \xE2\x82\xAC \xF0\x9F\x93\xB1|0A0B|2|CH 2<Gr\xC3\xBC\xC3\x9F"
      "e"};
  struct Case {
    const char* name;
    std::string bytes;
    Lines nodes;
    std::string error;  // empty: read without an error
  };
  const Case cases[] = {
      {"a UTF-8 byte-order mark is skipped",
       "\xEF\xBB\xBF[G]\r\n{E}\r\nAB\r\n1\r\n",
       {"G G", "E E|AB|1|CH 2<G"},
       ""},
      {"UTF-16 little-endian reads as UTF-8", utf16(text, false), records, ""},
      {"UTF-16 big-endian reads as UTF-8", utf16(text, true), records, ""},
      {"tabs in front of a field are skipped like blanks",
       "\t[G]\r\n\t\t{E}\r\n\t \"AB\"\r\n\t1\r\n\t\r\n",
       {"G G", "E E|AB|1|CH 2<G"},
       ""},
      {"a tab inside quotes stays",
       "[G]\r\n{E}\r\n\"\tABC\"\r\n1\r\n",
       {"G G", "E E|\tABC|1|CH 2<G"},
       ""},
      {"comment lines only",
       "; a comment\r\nnothing here\r\n",
       {},
       "no group (\"[label]\") and no element (\"{label}\") in the file"},
      {"UTF-16 of comment lines only",
       utf16(u"; comment\r\n", false),
       {},
       "no group (\"[label]\") and no element (\"{label}\") in the file"},
      {"a comma is content too",
       ",\r\n",
       {},
       "no group (\"[label]\") and no element (\"{label}\") in the file"},
      {"blank lines alone are an empty detect file", "  \r\n\t\r\n\r\n\n", {}, ""},
      {"UTF-16 blank lines alone too", utf16(u" \r\n", true), {}, ""},
      {"an empty file is what it was", "", {}, "unexpected end of file"},
      {"so is a byte-order mark alone", "\xEF\xBB\xBF", {}, "unexpected end of file"},
      {"and a UTF-16 one", "\xFF\xFE", {}, "unexpected end of file"},
      {"UTF-16 cut in half a character",
       utf16(u"[G]", false) + "x",
       {},
       "the file is UTF-16 (it begins with a byte-order mark) but ends in half a character"},
      {"UTF-16 with a lone surrogate",
       utf16(u"[G]\r\n", false) + std::string("\x00\xD8[\x00", 4),
       {},
       "the file is UTF-16 (it begins with a byte-order mark) but holds a broken character at "
       "byte offset 12"},
  };
  for (const Case& c : cases) {
    for (const V variant : {V::SearchProgram, V::Editor}) {
      ElementTable table;
      NodeTree tree;
      ASSERT_TRUE(parseDetectFile("[stale]\r\n", variant, table, tree).ok());
      const Status r = parseDetectFile(c.bytes, variant, table, tree);
      EXPECT_EQ(r.message(), c.error) << c.name;
      EXPECT_EQ(r.ok(), c.error.empty()) << c.name;
      Lines expected = c.nodes;
      if (variant == V::Editor) {
        for (std::string& n : expected) {
          if (const size_t key = n.find("|CH 2<"); key != std::string::npos) n.erase(key + 1, 4);
        }
      }
      EXPECT_EQ(describe(table, tree, variant), expected) << c.name;
    }
  }
}

TEST_F(DetectFileOnDiskTest, Utf16FileIsReadAndSavedAsUtf8) {
  const std::string file = path("unicode.txt");
  put(file, utf16(u"[Logos]\r\n{B\u00E4r}\r\nF00F\r\n1\r\n", false));
  ElementTable table;
  NodeTree tree;
  const Status r = readDetectFile(file, V::Editor, table, tree);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(describe(table, tree, V::Editor), (Lines{"G Logos", "E B\xC3\xA4r|F00F|1|<Logos"}));
  // Written back in the written form; the label's bytes are its UTF-8.
  const std::string saved = path("saved.txt");
  ASSERT_TRUE(saveErkennfile(saved, table, tree, V::Editor).ok());
  EXPECT_EQ(slurp(saved), "\"[Logos]\"\r\n\"{B\xC3\xA4r}\"\r\n\"F00F\"\r\n\"1\"\r\n");
  // A broken one leaves an empty tree and says why.
  put(file, utf16(u"[Logos]", true) + std::string("\xDC\x00", 2));
  const Status broken = readDetectFile(file, V::Editor, table, tree);
  EXPECT_TRUE(!broken.ok() && !notOpened(broken));
  EXPECT_NE(broken.message().find("broken character at byte offset 16"), std::string::npos)
      << broken.message();
  EXPECT_EQ(tree.count(), 0);
}

TEST(DetectFileTest, MessagesCutLabelsBetweenCharacters) {
  // Forty bytes of two-byte characters and one more: the cut falls inside
  // the 21st character and goes back before it.
  const std::string label = std::string(39, 'a') +
                            "\xC3\xA4"
                            "bbbb";
  const Loaded l = load("{" + label + "}\r\n", V::Editor);
  EXPECT_EQ(l.result.message(), "element '" + std::string(39, 'a') + "...' before the first group");
}

TEST(DetectFileTest, FiveThousandRecordsAndNoMore) {
  std::string file = "[G]\r\n";
  for (int i = 2; i <= kMaxRows; ++i) file += "{e" + std::to_string(i) + "}\r\n0102\r\n2\r\n";
  const Loaded full = load(file, V::SearchProgram);
  ASSERT_TRUE(full.result.ok()) << full.result.message();
  EXPECT_EQ(full.table.intRowCount, kMaxRows);
  EXPECT_EQ(full.tree.node(12).key, "CH 12");
  EXPECT_EQ(full.nodes.back(), "E e5000|0102|2|CH 5000<G");

  for (const char* extra : {"[H]\r\n", "{e}\r\n00\r\n1\r\n"}) {
    const Loaded over = load(file + extra, V::Editor);
    EXPECT_TRUE(!over.result.ok() && !notOpened(over.result));
    EXPECT_NE(over.result.message().find("more than 5000 records"), std::string::npos);
    EXPECT_EQ(over.tree.count(), kMaxRows);
  }
}

TEST(DetectFileTest, LongLineReadsWhole) {
  const std::string hex(10 << 20, 'A');
  const std::string file = "[G]\r\n{big}\r\n" + hex + "\r\n3\r\n";
  const Loaded search = load(file, V::SearchProgram);
  ASSERT_TRUE(search.result.ok());
  EXPECT_EQ(search.table.row(2).strErkennung, hex);
  const Loaded editor = load(file, V::Editor);
  ASSERT_TRUE(editor.result.ok());
  EXPECT_EQ(editor.table.row(2).strErkennung.size(), hex.size() - 4);  // (5 Mi bytes) mod 3 = 2
  // A long bad width is shown shortened.
  const Loaded bad = load("[G]\r\n{E}\r\n00\r\n" + hex + "\r\n", V::Editor);
  EXPECT_LT(bad.result.message().size(), 200u);
}

TEST_F(DetectFileOnDiskTest, OpenAndSaveFiles) {
  ElementTable table;
  NodeTree tree;
  ASSERT_TRUE(parseDetectFile("[kept]\r\n", V::Editor, table, tree).ok());

  for (const std::string& p : {path("missing.txt"), dir_, std::string()}) {
    const Status r = readDetectFile(p, V::Editor, table, tree);
    EXPECT_TRUE(notOpened(r)) << p;
    EXPECT_EQ(describe(table, tree, V::Editor), Lines{"G kept"});
  }

  const std::string file = path("erkenn.txt");
  put(file, "[G]\r\n{E}\r\n0F0F\r\n1\r\n");
  Status r = readDetectFile(file, V::SearchProgram, table, tree);
  EXPECT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(describe(table, tree, V::SearchProgram), (Lines{"G G", "E E|0F0F|1|CH 2<G"}));

  const std::string copy = path("copy.txt");
  ASSERT_TRUE(saveErkennfile(copy, table, tree, V::SearchProgram).ok());
  EXPECT_EQ(slurp(copy), "\"[G]\"\r\n\"{E}\"\r\n\"0F0F\"\r\n\"1\"\r\n");
  ElementTable table2;
  NodeTree tree2;
  r = readDetectFile(copy, V::Editor, table2, tree2);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(describe(table2, tree2, V::Editor), (Lines{"G G", "E E|0F0F|1|<G"}));

  const Status bad = saveErkennfile(path("no/such/folder.txt"), table, tree, V::Editor);
  EXPECT_FALSE(bad.ok());
  EXPECT_NE(bad.message().find("No such file or directory"), std::string::npos) << bad.message();

  put(path("empty.txt"), "");
  r = readDetectFile(path("empty.txt"), V::Editor, table, tree);
  EXPECT_TRUE(!r.ok() && !notOpened(r));
  EXPECT_EQ(tree.count(), 0);
  EXPECT_EQ(table.intRowCount, 0);
}

}  // namespace
}  // namespace core
