#include "search/textsearch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/mathconv.h"
#include "testing/searchlogictest.h"

namespace quendal {
namespace {

using testing::writeFile;

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

std::span<const uint8_t> span(const std::vector<uint8_t>& v) { return {v.data(), v.size()}; }

// ---------------------------------------------------------------------------
// Candidates

TEST(Candidates, ShiftsAndGroups) {
  const std::vector<Candidate> ab = makeCandidates(QStringLiteral("ab"));
  ASSERT_EQ(ab.size(), 231u);
  struct Case {
    size_t entry;  // 1-based, as in the list
    const char* hex;
    bool inRange;
  } cases[] = {{1, "0001", true},
               {98, "6162", true},
               {231, "E6E7", true},
               {2, "0102", true},
               {97, "6061", true}};
  for (const Case& c : cases) {
    const Candidate& cand = ab[c.entry - 1];
    EXPECT_EQ(cand.hex, c.hex) << c.entry;
    EXPECT_EQ(cand.shift, static_cast<int>(c.entry) - 98);
    EXPECT_EQ(cand.codesInRange, c.inRange) << c.entry;
  }
  const std::vector<Candidate> a = makeCandidates(QStringLiteral("A"));
  EXPECT_EQ(a[0].hex, "FFE0");  // 65 - 97 = -32
  EXPECT_FALSE(a[0].codesInRange);
  EXPECT_EQ(a[32].hex, "00");  // shift -65
  EXPECT_TRUE(a[32].codesInRange);
  // Above 255: three digits. 0xFF (Latin-1 y with diaeresis) + 1.
  const std::vector<Candidate> y = makeCandidates(QStringLiteral("\u00ff"));
  EXPECT_EQ(y[98].hex, "100");
  EXPECT_FALSE(y[98].codesInRange);
  EXPECT_EQ(y[97].hex, "FF");
  // Mixed groups in one candidate; an empty text gives 231 empty entries.
  const std::vector<Candidate> mixed = makeCandidates(std::string_view("\x05\xfa", 2));
  EXPECT_EQ(mixed[0].hex, "FFA499");
  EXPECT_EQ(mixed[230].hex, "8A17F");
  const std::vector<Candidate> empty = makeCandidates(QString());
  ASSERT_EQ(empty.size(), 231u);
  for (const Candidate& c : empty) EXPECT_EQ(c.hex, "");
}

// ---------------------------------------------------------------------------
// One candidate, as the form searched it

TEST(FastSearchString, BlocksCarryAndResults) {
  std::vector<uint8_t> image(10000, 0x00);
  const uint8_t pattern[] = {0x12, 0x34, 0x56};
  auto plant = [&](size_t at) {
    std::copy(std::begin(pattern), std::end(pattern), image.begin() + at);
  };

  struct Case {
    size_t at;
  } cases[] = {{0}, {1998}, {1999}, {2000}, {3999}, {9997}};
  for (const Case& c : cases) {
    std::fill(image.begin(), image.end(), 0);
    plant(c.at);
    std::string hex = "123456";
    EXPECT_EQ(FastSearchString(hex, span(image)), foundText(c.at)) << c.at;
    EXPECT_EQ(hex, "\x12\x34\x56");  // the caller's variable holds the pattern
  }
  std::fill(image.begin(), image.end(), 0);
  std::string hex = "123456";
  EXPECT_EQ(FastSearchString(hex, span(image)), "nein");
  plant(5000);
  plant(7000);
  hex = "1234567";  // odd: the last digit goes
  EXPECT_EQ(FastSearchString(hex, span(image)), "ja, Offset 0x1388");
  for (const char* empty : {"", "1"}) {
    std::string e = empty;
    EXPECT_EQ(FastSearchString(e, span(image)), "nein") << empty;
  }
  hex = "zz";  // non-hex digits: the byte 00
  EXPECT_EQ(FastSearchString(hex, span(image)), "ja, Offset 0x0");
}

TEST(FastSearchString, LongPatternsOnlyWithinTwoConsecutiveBlocks) {
  std::vector<uint8_t> image = randomBytes(12000, 7);
  // 2500 bytes from offset 1000 lie in blocks 1 and 2: found.
  std::string inTwo =
      core::bytesToHex(std::string_view(reinterpret_cast<const char*>(image.data()) + 1000, 2500));
  EXPECT_EQ(FastSearchString(inTwo, span(image)), foundText(1000));
  // 3000 bytes from 1500 span blocks 1 to 3: the blocks never show them together.
  std::string inThree =
      core::bytesToHex(std::string_view(reinterpret_cast<const char*>(image.data()) + 1500, 3000));
  EXPECT_EQ(FastSearchString(inThree, span(image)), "nein");
}

// ---------------------------------------------------------------------------
// All candidates at once

TEST(SearchCandidates, MatchesTheOneByOneSearchOnRandomData) {
  std::mt19937 random(20240611);
  const std::string texts[] = {"ab", "Hallo", "x", "Display", "zz9", std::string("\x00\x01", 2)};
  for (const std::string& text : texts) {
    std::vector<uint8_t> image = randomBytes(40000, static_cast<uint32_t>(random()));
    const std::vector<Candidate> candidates = makeCandidates(text);
    // Plant several shifted copies, some across 2000-byte borders, one at 0
    // and one at the very end.
    std::vector<size_t> places = {0, 1999, 4000 - text.size() / 2, 21999,
                                  image.size() - text.size()};
    for (size_t n = 0; n < places.size(); ++n) {
      const Candidate& c = candidates[random() % candidates.size()];
      if (!c.codesInRange) continue;
      const std::string bytes = core::hexToBytes(c.hex);
      std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<ptrdiff_t>(places[n]));
    }
    int progressCalls = 0;
    const std::vector<std::string> fast =
        searchCandidates(candidates, span(image), [&](uint64_t done, uint64_t total) {
          EXPECT_LE(done, total);
          ++progressCalls;
          return true;
        });
    ASSERT_EQ(fast.size(), candidates.size());
    int found = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
      EXPECT_EQ(fast[i], searchCandidate(candidates[i], span(image)))
          << "text " << text.size() << " shift " << candidates[i].shift;
      if (fast[i] != "nein") ++found;
    }
    EXPECT_GT(found, 0) << text;
    EXPECT_GT(progressCalls, 0);
  }
}

TEST(SearchCandidates, OutOfRangeCodesAndEmptyPatternsAreNotFound) {
  // The bytes FF E0 are what "A" at -97 spells, yet that candidate cannot
  // stand for any text: "nein". An empty text: 231 times "nein".
  std::vector<uint8_t> image = {0xFF, 0xE0, 0x41, 0x00};
  const std::vector<Candidate> a = makeCandidates(QStringLiteral("A"));
  const std::vector<std::string> r = searchCandidates(a, span(image));
  EXPECT_EQ(r[0], "nein");
  EXPECT_EQ(searchCandidate(a[0], span(image)), "nein");
  EXPECT_EQ(r[97], "ja, Offset 0x2");  // shift 0
  EXPECT_EQ(r[32], "ja, Offset 0x3");  // shift -65
  for (const std::string& result : searchCandidates(makeCandidates(QString()), span(image))) {
    EXPECT_EQ(result, "nein");
  }
  EXPECT_EQ(searchCandidates({}, span(image)).size(), 0u);
  // A pattern longer than the image is not found.
  std::vector<uint8_t> tiny = {0x61};
  EXPECT_EQ(searchCandidates(makeCandidates(QStringLiteral("ab")), span(tiny))[97], "nein");
}

TEST(SearchCandidates, AListOfUnrelatedPatternsIsSearchedOneByOne) {
  std::vector<uint8_t> image = randomBytes(9000, 3);
  std::vector<Candidate> list = {
      {0, core::bytesToHex(std::string_view(reinterpret_cast<char*>(image.data()) + 4321, 5)),
       true},
      {1, "0102", true},
      {2, core::bytesToHex(std::string_view(reinterpret_cast<char*>(image.data()) + 1990, 20)),
       true},
  };
  const std::vector<std::string> r = searchCandidates(list, span(image));
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(r[i], searchCandidate(list[i], span(image)));
  EXPECT_EQ(r[2], foundText(1990));
}

// The results of a search of a file that did not change while it was read.
std::vector<std::string> searched(const std::vector<Candidate>& candidates,
                                  const std::string& fullflash, bool visualSearchRunning) {
  core::Result<std::vector<std::string>> results =
      searchCandidatesInFile(candidates, fullflash, visualSearchRunning);
  EXPECT_TRUE(results.ok()) << results.status().message();
  return results.ok() ? std::move(*results) : std::vector<std::string>(231);
}

TEST(SearchCandidates, InFileNotSearchedWhenUnreadableOrBusy) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  writeFile(path, {'x', 'a', 'b'});
  const std::vector<Candidate> ab = makeCandidates(QStringLiteral("ab"));
  EXPECT_EQ(searched(ab, path.toStdString(), false)[97], "ja, Offset 0x1");
  for (const std::string& r : searched(ab, path.toStdString(), true)) {
    EXPECT_EQ(r, "noch nicht gesucht");
  }
  const std::vector<std::string> missing = searched(ab, dir.filePath("none").toStdString(), false);
  ASSERT_EQ(missing.size(), 231u);
  EXPECT_EQ(missing[97], "noch nicht gesucht");
  // An empty file is read, and nothing is in it.
  const QString empty = dir.filePath("empty.bin");
  writeFile(empty, {});
  EXPECT_EQ(searched(ab, empty.toStdString(), false)[97], "nein");
}

TEST(SearchCandidates, InFileCutShortWhileSearchedIsNotSearchedAndSaysWhy) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  // 4 MiB of one byte value, the text near the end: past the cut.
  std::vector<uint8_t> bytes(4u << 20, 0x11);
  bytes[(3u << 20) + 5] = 'a';
  bytes[(3u << 20) + 6] = 'b';
  writeFile(path, bytes);
  const std::vector<Candidate> ab = makeCandidates(QStringLiteral("ab"));
  const std::string file = path.toStdString();
  bool cut = false;
  const core::Result<std::vector<std::string>> results =
      searchCandidatesInFile(ab, file, false, [&](uint64_t done, uint64_t) {
        if (cut || done == 0) return true;
        cut = true;
        // Another program cuts the file while the search waits here.
        std::thread([&] { EXPECT_TRUE(QFile::resize(path, 3 << 19)); }).join();
        return true;
      });
  ASSERT_TRUE(cut);
  ASSERT_FALSE(results.ok());
  EXPECT_EQ(results.status().message(),
            "the file " + file + " has changed (cut short) while it was read");

  // Searched whole, nothing is said.
  std::vector<uint8_t> whole(bytes.begin(), bytes.begin() + (3 << 19));
  whole[100] = 'a';
  whole[101] = 'b';
  writeFile(path, whole);
  EXPECT_EQ(searched(ab, file, false)[97], "ja, Offset 0x64");
}

// ---------------------------------------------------------------------------
// A search ends when its progress callback says so

TEST(StoppedJobs, ACandidateSearchEndsAndTheRestIsNotSearched) {
  // "ab" at 0x10 and, under the shift +1, "bc" near the end: a search that
  // is told to stop after its first report has found the first only.
  std::vector<uint8_t> image(8u << 20, 0);
  image[0x10] = 'a';
  image[0x11] = 'b';
  image[image.size() - 10] = 'b';
  image[image.size() - 9] = 'c';
  const std::vector<Candidate> ab = makeCandidates(QStringLiteral("ab"));
  ASSERT_EQ(searchCandidates(ab, span(image))[98], foundText(image.size() - 10));
  int calls = 0;
  const std::vector<std::string> stopped =
      searchCandidates(ab, span(image), [&](uint64_t, uint64_t) { return ++calls < 1; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(stopped[97], "ja, Offset 0x10");
  EXPECT_EQ(stopped[98], "noch nicht gesucht");
  EXPECT_EQ(stopped[0], "noch nicht gesucht");  // 00 01 is nowhere, but not every byte was seen

  // The same for a list of unrelated patterns, searched one by one.
  std::vector<Candidate> list = {{0, "6162", true}, {1, "6399", true}, {2, "0102", true}};
  calls = 0;
  const std::vector<std::string> first =
      searchCandidates(list, span(image), [&](uint64_t, uint64_t) { return ++calls < 1; });
  EXPECT_EQ(first, (std::vector<std::string>{"ja, Offset 0x10", "noch nicht gesucht",
                                             "noch nicht gesucht"}));
}

}  // namespace
}  // namespace quendal
