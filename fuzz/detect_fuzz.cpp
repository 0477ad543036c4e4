// The detect file reader on arbitrary bytes, in both variants, then the
// writer and a second read. Checked:
// - the shape every load leaves: one row per node, groups keyed "c n" in
//   order, each element under the last group before it, search program keys
//   "CH row", every element "not searched yet";
// - the editor's records are the search program's, trimmed to whole rows, up
//   to the one place where only the editor fails (width 0 with a picture);
// - the written file reads back without error to the same records (a double
//   quote in a value comes back as an apostrophe, which is how it is written),
//   and writing those again gives the same bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "core/mathconv.h"
#include "fuzz/fuzzcheck.h"

namespace {

using core::DetectVariant;

struct Record {
  bool group = false;
  std::string label;
  std::string hex;
  int16_t width = 0;
  bool operator==(const Record&) const = default;
};

std::string describe(const Record& r) {
  if (r.group) return "group " + fuzz::shown(r.label);
  return "element " + fuzz::shown(r.label) + " hex " + fuzz::shown(r.hex) + " width " +
         std::to_string(r.width);
}

// The records of a load, with the invariants of the reader's output checked.
std::vector<Record> records(const core::ElementTable& table, const core::NodeTree& tree,
                            DetectVariant variant) {
  FUZZ_CHECK(table.intRowCount == tree.count(), std::to_string(table.intRowCount) + " rows, " +
                                                    std::to_string(tree.count()) + " nodes");
  FUZZ_CHECK(tree.count() <= core::kMaxRows, std::to_string(tree.count()));
  std::vector<Record> out;
  int groups = 0;
  int lastGroup = 0;
  for (int pos = 1; pos <= tree.count(); ++pos) {
    const core::TreeNode& node = tree.node(pos);
    const core::DetectEntry& entry = table.row(pos);
    Record r;
    r.label = node.text;
    if (node.picture == core::kPictureGroup) {
      ++groups;
      lastGroup = pos;
      FUZZ_CHECK(node.key == "c " + std::to_string(groups), node.key);
      FUZZ_CHECK(node.parent == 0, std::to_string(node.parent));
      FUZZ_CHECK(!entry.boolElement, "group row marked as element");
      r.group = true;
    } else {
      FUZZ_CHECK(node.picture == core::kPictureNotSearched, std::to_string(node.picture));
      FUZZ_CHECK(lastGroup != 0, "element before the first group was loaded");
      FUZZ_CHECK(node.parent == lastGroup, std::to_string(node.parent));
      const std::string key =
          variant == DetectVariant::SearchProgram ? "CH " + std::to_string(pos) : "";
      FUZZ_CHECK(node.key == key, node.key);
      FUZZ_CHECK(core::rowOfNode(tree, pos, variant) == pos, node.key);
      FUZZ_CHECK(entry.boolElement, "element row not marked");
      FUZZ_CHECK(entry.strGefunden == core::kNotSearchedYet, entry.strGefunden);
      r.hex = entry.strErkennung;
      r.width = entry.intZeilenumbruch;
    }
    out.push_back(std::move(r));
  }
  return out;
}

void checkResult(const core::Status& result) {
  FUZZ_CHECK(!core::notOpened(result), "parse reported an unopened file");
  FUZZ_CHECK(result.ok() == result.message().empty(), result.message());
}

std::string apostrophes(std::string s) {
  for (char& c : s) {
    if (c == '"') c = '\'';
  }
  return s;
}

// Writes the load, reads it back and compares.
void roundTrip(const std::vector<Record>& loaded, const core::ElementTable& table,
               const core::NodeTree& tree, DetectVariant variant, core::ElementTable& again,
               core::NodeTree& againTree) {
  const std::string written = core::formatDetectFile(table, tree, variant);
  const core::Status reread = core::parseDetectFile(written, variant, again, againTree);
  checkResult(reread);
  // Nothing loaded writes nothing, and an empty file is an error to read.
  FUZZ_CHECK(reread.ok() == !loaded.empty(), reread.message() + " on " + fuzz::shown(written));
  const std::vector<Record> back = records(again, againTree, variant);
  FUZZ_CHECK(back.size() == loaded.size(), std::to_string(back.size()) + " of " +
                                               std::to_string(loaded.size()) +
                                               " records read back: " + reread.message());
  for (size_t i = 0; i < loaded.size(); ++i) {
    Record expected = loaded[i];
    expected.label = apostrophes(expected.label);
    expected.hex = apostrophes(expected.hex);
    FUZZ_CHECK(back[i] == expected, "record " + std::to_string(i + 1) + ": wrote " +
                                        describe(expected) + ", read " + describe(back[i]));
  }
  const std::string rewritten = core::formatDetectFile(again, againTree, variant);
  FUZZ_CHECK(rewritten == written, fuzz::shown(written) + " became " + fuzz::shown(rewritten));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // 5001 rows each; kept between runs as the windows keep theirs (stale rows
  // above intRowCount must never show).
  static core::ElementTable editorTable, searchTable, againTable;
  static core::NodeTree editorTree, searchTree, againTree;

  const core::Status editor =
      core::parseDetectFile(bytes, DetectVariant::Editor, editorTable, editorTree);
  const core::Status search =
      core::parseDetectFile(bytes, DetectVariant::SearchProgram, searchTable, searchTree);
  checkResult(editor);
  checkResult(search);
  const std::vector<Record> editorRecords = records(editorTable, editorTree, DetectVariant::Editor);
  const std::vector<Record> searchRecords =
      records(searchTable, searchTree, DetectVariant::SearchProgram);

  // The variants differ only in the trim and in what the trim refuses.
  FUZZ_CHECK(editorRecords.size() <= searchRecords.size(),
             std::to_string(editorRecords.size()) + " > " + std::to_string(searchRecords.size()));
  for (size_t i = 0; i < editorRecords.size(); ++i) {
    Record expected = searchRecords[i];
    if (!expected.group) expected.hex = core::TrimToRows(expected.hex, expected.width);
    FUZZ_CHECK(editorRecords[i] == expected, "record " + std::to_string(i + 1) + ": editor " +
                                                 describe(editorRecords[i]) + ", search " +
                                                 describe(expected));
  }
  if (editorRecords.size() < searchRecords.size()) {
    FUZZ_CHECK(!editor.ok(), "the editor read fewer records without an error");
    const Record& refused = searchRecords[editorRecords.size()];
    FUZZ_CHECK(!refused.group && refused.width == 0 && !refused.hex.empty(),
               editor.message() + " at " + describe(refused));
  } else {
    FUZZ_CHECK(editor.ok() == search.ok() && editor.message() == search.message(),
               "editor: " + editor.message() + "; search: " + search.message());
  }

  roundTrip(editorRecords, editorTable, editorTree, DetectVariant::Editor, againTable, againTree);
  roundTrip(searchRecords, searchTable, searchTree, DetectVariant::SearchProgram, againTable,
            againTree);
  return 0;
}
