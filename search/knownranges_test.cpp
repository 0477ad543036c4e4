#include "search/knownranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/detectfile.h"
#include "core/mathconv.h"

namespace core {

bool operator==(const KnownRange& a, const KnownRange& b) {
  return std::tie(a.offset, a.length, a.label) == std::tie(b.offset, b.length, b.label);
}
void PrintTo(const KnownRange& r, std::ostream* os) {
  *os << "{" << r.offset << ", " << r.length << ", \"" << r.label << "\"}";
}

namespace {

using V = DetectVariant;

// The same ranges the slow way: each element's pattern compared at every
// offset from the start, then sorted as the function promises.
std::vector<KnownRange> plainRanges(const ElementTable& table, const NodeTree& tree, V variant,
                                    const std::vector<uint8_t>& image) {
  std::vector<KnownRange> out;
  for (int pos = 1; pos <= tree.count(); ++pos) {
    if (tree.node(pos).picture == kPictureGroup) continue;
    const int row = rowOfNode(tree, pos, variant);
    if (row < 1 || row > kMaxRows || !table.row(row).boolElement) continue;
    const std::string p = hexToBytes(table.row(row).strErkennung);
    if (p.empty() || p.size() > image.size()) continue;
    for (size_t at = 0; at + p.size() <= image.size(); ++at) {
      if (std::memcmp(image.data() + at, p.data(), p.size()) == 0) {
        out.push_back({at, p.size(), tree.node(pos).text});
        break;
      }
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const KnownRange& a, const KnownRange& b) { return a.offset < b.offset; });
  return out;
}

// Bytes that look like code, from a fixed seed.
std::vector<uint8_t> noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

void plant(std::vector<uint8_t>& image, size_t at, const std::string& hex) {
  const std::string bytes = hexToBytes(hex);
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<ptrdiff_t>(at));
}

std::string element(const std::string& label, const std::string& hex, int width) {
  return "{" + label + "}\r\n" + hex + "\r\n" + std::to_string(width) + "\r\n";
}

TEST(KnownRanges, ElementsOfADetectFileInBothVariants) {
  std::vector<uint8_t> image = noise(8192, 7);
  plant(image, 100, "0011223344556677");                  // "long", 8 bytes
  plant(image, 104, "44556677889900AABBCCDDEEFF010203");  // "over" overlaps it
  plant(image, 3000, "C0FFEE");                           // "odd" (width 2: trimmed by the editor)
  plant(image, 5000, "F00D");                             // "dup A" and "dup B"
  plant(image, 6000, "F00D");                             // a later copy: never reported
  plant(image, 8190, "BEEF");                             // at the very end
  const std::string file = "[Group one]\r\n" + element("long", "0011223344556677", 4) +
                           element("absent", "DEADBEEFDEADBEEF0102", 2) +
                           element("over", "44556677889900AABBCCDDEEFF010203", 8) +
                           element("empty", "", 1) + "[Group two]\r\n" +
                           element("dup A", "F00D", 1) + element("odd", "C0FFEE", 2) +
                           element("dup B", "F00D", 2) + element("end", "BEEF", 1);

  struct Case {
    V variant;
    std::vector<KnownRange> expected;
  };
  const Case cases[] = {
      {V::SearchProgram,
       {{100, 8, "long"},
        {104, 16, "over"},
        {3000, 3, "odd"},
        {5000, 2, "dup A"},
        {5000, 2, "dup B"},
        {8190, 2, "end"}}},
      // The editor keeps only whole rows: "odd" is C0FF.
      {V::Editor,
       {{100, 8, "long"},
        {104, 16, "over"},
        {3000, 2, "odd"},
        {5000, 2, "dup A"},
        {5000, 2, "dup B"},
        {8190, 2, "end"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant == V::Editor ? "editor" : "search program");
    ElementTable table;
    NodeTree tree;
    ASSERT_TRUE(parseDetectFile(file, c.variant, table, tree).ok());
    const std::vector<KnownRange> ranges = knownElementRanges(table, tree, c.variant, image);
    EXPECT_EQ(ranges, c.expected);
    EXPECT_EQ(ranges, plainRanges(table, tree, c.variant, image));
  }
}

// Many elements of every length, some taken from the image (so that some
// occur earlier than where they were taken), some absent, some repeated,
// against the plain loop; keyed rows out of order in the search program's
// tree as well.
TEST(KnownRanges, ManyElementsAgreeWithThePlainLoop) {
  const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> b = noise(1 << 16, 3);
    std::fill(b.begin() + 20000, b.begin() + 24000, uint8_t{0});  // white rows
    std::fill(b.begin() + 30000, b.begin() + 31000, uint8_t{0xFF});
    return b;
  }();
  for (const V variant : {V::Editor, V::SearchProgram}) {
    SCOPED_TRACE(variant == V::Editor ? "editor" : "search program");
    ElementTable table;
    NodeTree tree;
    uint32_t seed = 99;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) % n;
    };
    const int count = 600;
    for (int i = 1; i <= count; ++i) {
      const int row = variant == V::Editor ? i : count + 1 - i;
      const std::string key = variant == V::Editor ? "" : "CH " + std::to_string(row);
      tree.appendNode(0, key, "e" + std::to_string(i), kPictureNotSearched);
      DetectEntry& entry = table.row(row);
      entry.boolElement = true;
      const size_t length = 1 + next(40);
      const size_t at = next(static_cast<uint32_t>(image.size() - length));
      std::string bytes(reinterpret_cast<const char*>(image.data()) + at, length);
      if (next(4) == 0) bytes[length / 2] = static_cast<char>(bytes[length / 2] ^ 0x5A);
      if (next(10) == 0) bytes.clear();
      entry.strErkennung = bytesToHex(bytes);
      if (next(10) == 0 && i > 1)
        entry.strErkennung = table.row(variant == V::Editor ? i - 1 : row + 1).strErkennung;
    }
    const std::vector<KnownRange> ranges = knownElementRanges(table, tree, variant, image);
    EXPECT_EQ(ranges, plainRanges(table, tree, variant, image));
    EXPECT_GT(ranges.size(), 300u);
    EXPECT_LT(ranges.size(), static_cast<size_t>(count));
  }
}

TEST(KnownRanges, NodesWithoutAnElementRowAndEmptyImages) {
  ElementTable table;
  NodeTree tree;
  const std::vector<uint8_t> image = {0x01, 0x02, 0x03};
  tree.addRoot("c 1", "group", kPictureGroup);
  table.row(1) = {"0102", 1, "", false};  // a group row that holds a pattern
  tree.appendNode(1, "CH 9", "row not an element", kPictureNotSearched);
  table.row(9) = {"0203", 1, "", false};
  tree.appendNode(1, "CH x", "no row", kPictureNotSearched);
  tree.appendNode(1, "CH 2", "kept", kPictureNotSearched);
  table.row(2) = {"0203", 1, "", true};
  const std::vector<KnownRange> expected = {{1, 2, "kept"}};
  EXPECT_EQ(knownElementRanges(table, tree, V::SearchProgram, image), expected);
  EXPECT_TRUE(knownElementRanges(table, tree, V::SearchProgram, {}).empty());
  EXPECT_TRUE(knownElementRanges(table, NodeTree{}, V::SearchProgram, image).empty());
}

}  // namespace
}  // namespace core
