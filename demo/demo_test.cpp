// Generates the demo fullflash with sorvane-demo and checks it with
// sorvane-cli: every listed picture is found where the generator put it.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/mathconv.h"
#include "testing/subprocess.h"

namespace {

using testutil::ProcessResult;
using testutil::ScratchDir;

// Splits text into lines and those into tab-separated fields, leaving out empty lines and lines
// that start with '#'. Empty fields are kept, so a line has one field more than it has tabs: "a",
// two tabs and "b" give three.
std::vector<std::vector<std::string>> tsvLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
      const size_t tab = line.find('\t', start);
      // With no tab left, npos as the length takes the rest of the line.
      fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    lines.push_back(std::move(fields));
  }
  return lines;
}

struct ManifestEntry {
  bool listed = false;
  // 0 for a hidden picture; the generator numbers detect rows from 1.
  int row = 0;
  std::string label;
  std::string offset;  // "0x..."
  size_t bytesPerRow = 0;
  size_t rows = 0;
};

std::vector<ManifestEntry> readManifest(const std::string& text) {
  std::vector<ManifestEntry> entries;
  for (const auto& f : tsvLines(text)) {
    // Checked before the fields are indexed; the exception makes SetUp(), and so the test, fail.
    if (f.size() != 6) throw std::runtime_error("bad manifest line");
    ManifestEntry e;
    e.listed = f[0] == "listed";
    // A hidden picture has "-" in this column, on which std::stoi would throw.
    e.row = e.listed ? std::stoi(f[1]) : 0;
    e.label = f[2];
    e.offset = f[3];
    e.bytesPerRow = std::stoul(f[4]);
    e.rows = std::stoul(f[5]);
    entries.push_back(e);
  }
  return entries;
}

// Each test gets a new fixture object, so the generator runs again for each and no test sees files
// changed by another.
class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ProcessResult r = testutil::run(SORVANE_DEMO, {scratch_.path()}, scratch_);
    // A fatal failure in SetUp() keeps the test body from running on files that are not there.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    flash_ = scratch_.file("demo-fullflash.bin");
    detect_ = scratch_.file("demo-detect.txt");
    manifest_ = readManifest(testutil::readWhole(scratch_.file("demo-manifest.txt")));
  }
  std::string bytesAt(const std::string& image, const ManifestEntry& e) const {
    return image.substr(static_cast<size_t>(core::HexToLong(e.offset)), e.bytesPerRow * e.rows);
  }

  ScratchDir scratch_;
  std::string flash_;
  std::string detect_;
  std::vector<ManifestEntry> manifest_;
};

TEST_F(DemoTest, GeneratorWritesTheSameFilesEveryRun) {
  ScratchDir again;
  const std::string nested = again.file("new/folder");
  const ProcessResult r = testutil::run(SORVANE_DEMO, {nested}, again);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* name : {"demo-fullflash.bin", "demo-detect.txt", "demo-manifest.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testutil::readWhole(nested + "/" + name), testutil::readWhole(scratch_.file(name)));
  }
  // Equality alone would also hold for two files that are empty or cut short alike; this pins the
  // size to 4 MiB.
  EXPECT_EQ(testutil::readWhole(flash_).size(), 4194304u);
}

TEST_F(DemoTest, ScanFindsEveryListedPictureWhereItWasPut) {
  // Points into manifest_, which must not change while the map is in use.
  std::map<int, const ManifestEntry*> byRow;
  for (const ManifestEntry& e : manifest_) {
    if (e.listed) byRow[e.row] = &e;
  }
  ASSERT_GE(byRow.size(), 10u);
  ASSERT_GE(manifest_.size() - byRow.size(), 2u) << "pictures for the visual search";

  for (const char* mode : {"", "--single"}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> args = {"scan"};
    // The empty mode stands for no option; passing it on would give the program an empty argument.
    if (*mode) args.emplace_back(mode);
    args.insert(args.end(), {flash_, detect_});
    const ProcessResult r = testutil::run(SORVANE_CLI, args, scratch_);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = tsvLines(r.out);
    // One line for each listed picture and the closing summary, which is compared and then removed
    // so that the loop meets result lines only.
    ASSERT_EQ(lines.size(), byRow.size() + 1) << r.out;
    EXPECT_EQ(lines.back(),
              std::vector<std::string>{"searching elements...ok (" + std::to_string(byRow.size()) +
                                       "/" + std::to_string(byRow.size()) + ")"});
    lines.pop_back();
    for (const auto& f : lines) {
      ASSERT_EQ(f.size(), 3u);
      // Results are looked up by detect row, so their order does not matter.
      const auto it = byRow.find(std::stoi(f[0]));
      ASSERT_NE(it, byRow.end()) << f[0];
      EXPECT_EQ(f[1], it->second->label);
      EXPECT_EQ(f[2], it->second->offset) << f[1];
    }
  }
}

TEST_F(DemoTest, DetectFileListsThePicturesAsStoredAndNotTheHiddenOnes) {
  const ProcessResult r = testutil::run(SORVANE_CLI, {"list", detect_}, scratch_);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string image = testutil::readWhole(flash_);
  std::map<int, std::vector<std::string>> elements;
  size_t groups = 0;
  for (const auto& f : tsvLines(r.out)) {
    if (f[0] == "G") ++groups;
    if (f[0] == "E") elements[std::stoi(f[1])] = f;
  }
  EXPECT_GE(groups, 3u);
  for (const ManifestEntry& e : manifest_) {
    SCOPED_TRACE(e.label);
    const std::string hex = core::bytesToHex(bytesAt(image, e));
    if (e.listed) {
      // Needed before the lookups below, since operator[] would insert an empty field list for a
      // missing row and indexing that is undefined.
      ASSERT_EQ(elements.count(e.row), 1u);
      EXPECT_EQ(elements[e.row][2], e.label);
      EXPECT_EQ(elements[e.row][3], std::to_string(e.bytesPerRow));
      EXPECT_EQ(elements[e.row][4], hex);
    } else {
      // A hidden picture must not be in any entry under any label, so its bytes are compared with
      // all of them.
      for (const auto& [row, f] : elements) EXPECT_NE(f[4], hex) << "listed in row " << row;
      // Zero bytes around it: the picture stands on white in the visual search.
      const size_t at = static_cast<size_t>(core::HexToLong(e.offset));
      EXPECT_EQ(image.substr(at - e.bytesPerRow, e.bytesPerRow), std::string(e.bytesPerRow, '\0'));
      // Two hex digits stand for one byte, so half the hex length leads to the first byte after
      // the picture.
      EXPECT_EQ(image.substr(at + hex.size() / 2, e.bytesPerRow), std::string(e.bytesPerRow, '\0'));
    }
  }
}

// Needs no generated image, so it does without the fixture. Wrong usage and a failed write are
// told apart by exit codes 2 and 1.
TEST(DemoGenerator, BadUsageAndUnwritableFolderFail) {
  ScratchDir scratch;
  ProcessResult r = testutil::run(SORVANE_DEMO, {}, scratch);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("Usage: sorvane-demo OUTDIR"), std::string::npos);

  // A plain file where a folder is needed makes the path impossible to create, whatever rights the
  // user running the test has.
  testutil::writeWhole(scratch.file("plain"), "x");
  r = testutil::run(SORVANE_DEMO, {scratch.file("plain") + "/sub"}, scratch);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Not a directory"), std::string::npos) << r.err;
}

}  // namespace
