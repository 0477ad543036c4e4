#include "core/patternsearch.h"
#include "testing/tempdir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/mathconv.h"

namespace core {
namespace {

namespace fs = std::filesystem;

using TempDir = testing_support::TempDir;
using Offsets = std::vector<std::optional<uint64_t>>;

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

std::string bytesOf(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::span<const uint8_t> spanOf(const std::vector<uint8_t>& v) { return {v.data(), v.size()}; }

// Firmware-like bytes: random code, long runs of 0x00 and 0xFF, runs of every
// length near the 8-byte word size next to each other, and pictures of white
// and black rows.
std::vector<uint8_t> flashLike(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&rng](size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(rng);
  };
  std::vector<uint8_t> out;
  out.reserve(size + 70000);
  while (out.size() < size) {
    switch (pick(0, 5)) {
      case 0:
      case 1:
        for (size_t n = pick(16, 3000); n > 0; --n) out.push_back(static_cast<uint8_t>(rng()));
        break;
      case 2:
        out.insert(out.end(), pick(1, 5000), pick(0, 1) ? 0xFF : 0x00);
        break;
      case 3:
        // Runs of 1..40 bytes of few values, each bounded by its neighbours.
        for (size_t n = pick(4, 60); n > 0; --n) {
          const uint8_t values[] = {0x00, 0xFF, 0x00, 0xFF, 0x81, 0x7E};
          out.insert(out.end(), pick(1, 40), values[pick(0, 5)]);
        }
        break;
      case 4: {
        const size_t width = pick(1, 12);
        for (size_t row = pick(4, 40); row > 0; --row) {
          const size_t kind = pick(0, 3);
          for (size_t x = 0; x < width; ++x) {
            out.push_back(kind == 0 ? 0x00 : kind == 1 ? 0xFF : static_cast<uint8_t>(rng() & 0x3C));
          }
        }
        break;
      }
      default:
        for (size_t n = pick(8, 200); n > 0; --n)
          out.push_back(static_cast<uint8_t>(pick(0, 3) ? 0 : pick(1, 20)));
        break;
    }
  }
  out.resize(size);
  return out;
}

TEST(FindFirst, FindsTheFirstOccurrenceOrNothing) {
  const std::vector<uint8_t> hay = {1, 2, 3, 1, 2, 3, 4};
  EXPECT_EQ(findFirst(spanOf(hay), bytesOf({1, 2, 3})), 0);
  EXPECT_EQ(findFirst(spanOf(hay), bytesOf({3, 4})), 5);
  EXPECT_EQ(findFirst(spanOf(hay), bytesOf({4})), 6);
  EXPECT_EQ(findFirst(spanOf(hay), bytesOf({4, 5})), -1);
  EXPECT_EQ(findFirst(spanOf(hay), ""), -1);
  EXPECT_EQ(findFirst(spanOf(hay), bytesOf({1, 2, 3, 1, 2, 3, 4, 5})), -1);
  EXPECT_EQ(findFirst({}, bytesOf({1})), -1);
}

// One 4 MiB fullflash with pictures planted where the chunked reading of old
// had its borders, searched by both searches.
class FlashSearch : public ::testing::Test {
 protected:
  static constexpr size_t kSize = 4194304;

  void SetUp() override {
    // Background bytes stay below 0x80; every planted byte is 0x80 or above,
    // so each planted pattern occurs nowhere else.
    std::vector<uint8_t> flash(kSize);
    std::mt19937 rng(7);
    for (auto& b : flash) b = static_cast<uint8_t>(rng() & 0x7F);
    auto plant = [&flash](size_t at, const std::string& bytes) {
      std::copy(bytes.begin(), bytes.end(), flash.begin() + static_cast<ptrdiff_t>(at));
    };
    plant(0, bytesOf({0x90, 0x91, 0x92}));
    plant(kSize - 1, bytesOf({0xEE}));
    plant(4998, bytesOf({0xA1, 0xA2, 0xA3}));
    picture_.resize(7000);
    for (size_t i = 0; i < picture_.size(); ++i)
      picture_[i] = static_cast<char>(0x80 | (i * 7 % 97));
    plant(9000, picture_);
    plant(100000, bytesOf({0xB1, 0xB2, 0xB3, 0xB4}));
    plant(200000, bytesOf({0xB1, 0xB2, 0xB3, 0xB4}));
    plant(300000, bytesOf({0xC1, 0xC2}));
    plant(400000, bytesOf({0xB1, 0xB2, 0xB3, 0xB4, 0x80}));
    path_ = dir_.file("flash.bin");
    writeBytes(path_, flash);
  }

  struct Case {
    std::string hex;
    std::string expected;
  };
  std::vector<Case> cases() const {
    return {
        {"909192", "0x0"},
        {"EE", "0x3FFFFF"},
        {"A1A2A3", "0x1386"},
        {bytesToHex(picture_), "0x2328"},
        {"B1B2B3B4", "0x186A0"},  // twice: the first
        {"C1C2C", "0x493E0"},     // odd digit dropped
        {"c1c2", "0x493E0"},
        {"b1B2b3B48G", "0x61A80"},  // a non-digit counts as 0
        {"C1C3", "no"},
        {"", "no"},
        {"E", "no"},  // nothing left once the odd digit is gone
        {bytesToHex(picture_) + "FF", "no"},
    };
  }

  TempDir dir_;
  std::string path_;
  std::string picture_;
};

TEST_F(FlashSearch, FindPatternGivesTheFoundText) {
  for (const Case& c : cases()) {
    const Result<std::string> found = FindPattern(c.hex, path_);
    ASSERT_TRUE(found.ok()) << found.status().message();
    EXPECT_EQ(*found, c.expected) << c.hex.substr(0, 40);
  }
  const Result<std::string> missing = FindPattern("909192", dir_.file("missing.bin"));
  ASSERT_TRUE(missing.ok()) << missing.status().message();
  EXPECT_EQ(*missing, "not searched yet");
}

TEST_F(FlashSearch, FindPatternSetAgrees) {
  const std::vector<Case> all = cases();
  PatternSet set;
  set.resize(all.size() + 2);
  for (size_t i = 0; i < all.size(); ++i) set.strPattern[i] = all[i].hex;
  set.strPattern[all.size() + 1] = "909192";  // beyond the highest index: not searched
  int calls = 0;
  uint64_t lastDone = 0;
  const Result<FoundOffsets> result =
      FindPatternSet(set, static_cast<int>(all.size()), path_, [&](uint64_t done, uint64_t total) {
        EXPECT_EQ(total, kSize);
        EXPECT_GE(done, lastDone);
        lastDone = done;
        ++calls;
        return true;
      });
  ASSERT_TRUE(result.ok()) << result.status().message();
  const FoundOffsets& offsets = *result;
  ASSERT_EQ(offsets.size(), set.size());
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(foundText(offsets[i]), all[i].expected) << i;
    EXPECT_EQ(offsets[i].has_value(), all[i].expected != "no") << i;
  }
  EXPECT_EQ(offsets[all.size() + 1], std::nullopt);
  // Progress in pieces of about 1 MiB, the last at the end of the file.
  EXPECT_GE(calls, 4);
  EXPECT_EQ(lastDone, kSize);
}

TEST_F(FlashSearch, FindPatternSetStopsWhenProgressSaysSo) {
  PatternSet set;
  set.resize(2);
  set.strPattern[0] = "EE";      // the last byte: needs the whole file
  set.strPattern[1] = "909192";  // at 0: found in the first piece
  int calls = 0;
  const Result<FoundOffsets> result =
      FindPatternSet(set, 1, path_, [&](uint64_t, uint64_t) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
  ASSERT_TRUE(result.ok()) << result.status().message();
  EXPECT_EQ((*result)[0], std::nullopt);
  EXPECT_EQ((*result)[1], 0u);
}

TEST_F(FlashSearch, FileCutShortDuringTheSearchGivesNoResults) {
  PatternSet set;
  set.resize(3);
  set.strPattern = {"909192", "EE", "B1B2B3B4"};  // before the cut, after it, before it
  uint64_t cutAt = 0;
  const Result<FoundOffsets> result = FindPatternSet(set, 2, path_, [&](uint64_t done, uint64_t) {
    if (done > 0 && cutAt == 0) {
      cutAt = done;
      // Another program cuts the file, while this search waits at a known point.
      std::thread([&] { EXPECT_EQ(::truncate(path_.c_str(), 3 << 19), 0); }).join();
    }
    return true;
  });
  EXPECT_EQ(cutAt, uint64_t{1} << 20);
  // Nothing from a half file passes for a result, not even what was found:
  // the failure carries no offsets.
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.status().message(),
            "the file " + path_ + " has changed (cut short) while it was read");

  // The shorter file, searched afresh, is searched as any other.
  const Result<FoundOffsets> again = FindPatternSet(set, 2, path_);
  ASSERT_TRUE(again.ok()) << again.status().message();
  EXPECT_EQ(*again, (Offsets{0x0, std::nullopt, 0x186A0}));
}

TEST(FindPatternSet, UnreadableFileLeavesEveryEntryNo) {
  TempDir dir;
  PatternSet set;
  set.resize(3);
  set.strPattern = {"00", "ABCD", ""};
  bool called = false;
  const Result<FoundOffsets> result = FindPatternSet(
      set, 2, dir.file("missing.bin"), [&](uint64_t, uint64_t) { return called = true; });
  EXPECT_FALSE(called);
  ASSERT_TRUE(result.ok()) << result.status().message();
  EXPECT_EQ(*result, Offsets(3));
  // A folder is no fullflash either.
  const Result<FoundOffsets> folder = FindPatternSet(set, 2, fs::temp_directory_path().string());
  ASSERT_TRUE(folder.ok()) << folder.status().message();
  EXPECT_EQ(*folder, Offsets(3));
}

// Searches the patterns with the searcher (whole, and in uneven pieces) and
// with findFirst, and demands the same offsets.
void expectSameAsFindFirst(const std::vector<uint8_t>& hay,
                           const std::vector<std::string>& patterns, uint32_t seed) {
  MultiPatternSearcher whole(patterns);
  whole.scan(spanOf(hay), 0, hay.size());
  MultiPatternSearcher pieces(patterns);
  std::mt19937 rng(seed);
  for (uint64_t begin = 0; begin < hay.size();) {
    const uint64_t end = std::min<uint64_t>(hay.size(), begin + 1 + rng() % 70000);
    pieces.scan(spanOf(hay), begin, end);
    begin = end;
  }
  size_t mismatches = 0;
  bool allFound = true;
  for (size_t i = 0; i < patterns.size(); ++i) {
    const int64_t expected = findFirst(spanOf(hay), patterns[i]);
    allFound = allFound && (expected >= 0 || patterns[i].empty());
    if (whole.offsetOf(i) != expected || pieces.offsetOf(i) != expected) {
      if (++mismatches <= 10) {
        ADD_FAILURE() << "pattern " << i << " (" << patterns[i].size() << " bytes "
                      << bytesToHex(patterns[i].substr(0, 24)) << "): expected " << expected
                      << ", whole " << whole.offsetOf(i) << ", pieces " << pieces.offsetOf(i);
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
  if (allFound && !patterns.empty()) {
    EXPECT_TRUE(whole.allFound());
  }
}

TEST(MultiPatternSearcher, AgreesWithFindFirstOnRandomPatterns) {
  const std::vector<uint8_t> hay = flashLike(1 << 20, 3);
  std::mt19937 rng(11);
  auto pick = [&rng](size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(rng);
  };
  std::vector<std::string> patterns;
  for (int k = 0; k < 6000; ++k) {
    const size_t kind = pick(0, 9);
    size_t length = kind < 3 ? pick(1, 14) : kind < 8 ? pick(15, 300) : pick(300, 6000);
    std::string p;
    if (kind == 9 && pick(0, 1) == 0) {
      // Runs: one value throughout, or runs with a byte between.
      const char v = pick(0, 1) ? '\xFF' : '\0';
      p.assign(length / 8 + 1, v);
      if (pick(0, 1)) p += std::string(1, '\x5A') + std::string(pick(1, 40), v == 0 ? '\xFF' : 0);
    } else {
      const size_t at = pick(0, hay.size() - 1);
      length = std::min(length, hay.size() - at);
      p.assign(reinterpret_cast<const char*>(hay.data()) + at, length);
      if (pick(0, 4) == 0) p[pick(0, p.size() - 1)] ^= static_cast<char>(pick(1, 255));
    }
    patterns.push_back(std::move(p));
  }
  // Duplicates, prefixes of others, and empty entries.
  for (int k = 0; k < 300; ++k) {
    const std::string& other = patterns[pick(0, patterns.size() - 1)];
    patterns.push_back(pick(0, 1) ? other : other.substr(0, pick(0, other.size())));
  }
  patterns.push_back("");
  expectSameAsFindFirst(hay, patterns, 5);
}

// Many small images made of runs and of two-byte repetitions, in which
// occurrences overlap and patterns end on the last word: the word and run
// logic meets every alignment here. Rounds of 20 patterns leave the short
// ones few enough to go by fingerprint, rounds of 80 send them the scalar way.
TEST(MultiPatternSearcher, AgreesWithFindFirstOnSmallRunHeavyImages) {
  std::mt19937_64 rng(17);
  auto pick = [&rng](size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(rng);
  };
  constexpr uint8_t kValues[] = {0x00, 0xFF, 0x41, 0x42};
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> hay;
    const size_t n = pick(1, 400);
    const size_t alphabet = pick(2, 4);
    while (hay.size() < n) {
      const size_t v = pick(0, alphabet - 1);
      const size_t length = pick(0, 3) ? pick(1, 30) : pick(1, 3);
      if (v == 2 && pick(0, 1)) {
        for (size_t k = 0; k < length; ++k) hay.push_back(k % 2 ? 0x41 : 0x42);
      } else {
        hay.insert(hay.end(), length, kValues[v]);
      }
    }
    hay.resize(n);
    std::vector<std::string> patterns;
    const int count = round % 2 ? 80 : 20;
    for (int k = 0; k < count; ++k) {
      const size_t at = pick(0, n - 1);
      std::string p(reinterpret_cast<const char*>(hay.data()) + at,
                    pick(1, std::min<size_t>(60, n - at)));
      if (pick(0, 5) == 0) p[pick(0, p.size() - 1)] ^= 1;
      patterns.push_back(std::move(p));
    }
    expectSameAsFindFirst(hay, patterns, static_cast<uint32_t>(round));
    if (::testing::Test::HasFailure()) break;
  }
}

// The search for every occurrence, on the small run-heavy images and on a
// flash-like one: the occurrences told are exactly those there are (repeats
// allowed), whatever index a pattern goes to, runs of one value included,
// and over scans of consecutive ranges.
TEST(MultiPatternSearcher, TellsEveryOccurrence) {
  std::mt19937_64 rng(23);
  auto pick = [&rng](size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(rng);
  };
  constexpr uint8_t kValues[] = {0x00, 0xFF, 0x41, 0x42};
  for (int round = 0; round < 1200; ++round) {
    std::vector<uint8_t> hay;
    if (round == 0) {
      hay = flashLike(1 << 18, 9);
    } else {
      const size_t n = pick(1, 400);
      while (hay.size() < n) {
        const size_t v = pick(0, 3);
        const size_t length = pick(0, 3) ? pick(1, 30) : pick(1, 3);
        if (v == 2 && pick(0, 1)) {
          for (size_t k = 0; k < length; ++k) hay.push_back(k % 2 ? 0x41 : 0x42);
        } else {
          hay.insert(hay.end(), length, kValues[v]);
        }
      }
      hay.resize(n);
    }
    const size_t n = hay.size();
    std::vector<std::string> patterns;
    const int count = round == 0 ? 400 : round % 2 ? 80 : 20;
    for (int k = 0; k < count; ++k) {
      const size_t at = pick(0, n - 1);
      std::string p(reinterpret_cast<const char*>(hay.data()) + at,
                    pick(1, std::min<size_t>(60, n - at)));
      if (pick(0, 5) == 0) p[pick(0, p.size() - 1)] ^= 1;
      if (std::find(patterns.begin(), patterns.end(), p) == patterns.end()) {
        patterns.push_back(std::move(p));
      }
    }
    std::vector<std::vector<uint64_t>> told(patterns.size());
    MultiPatternSearcher searcher(
        patterns, [&](size_t pattern, uint64_t offset) { told[pattern].push_back(offset); });
    const uint64_t step = round % 3 == 0 ? n : pick(1, n);
    for (uint64_t begin = 0; begin < n; begin += step) {
      searcher.scan(spanOf(hay), begin, std::min<uint64_t>(n, begin + step));
    }
    for (size_t p = 0; p < patterns.size(); ++p) {
      std::vector<uint64_t> expected;
      for (uint64_t o = 0; o + patterns[p].size() <= n; ++o) {
        if (std::memcmp(hay.data() + o, patterns[p].data(), patterns[p].size()) == 0) {
          expected.push_back(o);
        }
      }
      std::sort(told[p].begin(), told[p].end());
      told[p].erase(std::unique(told[p].begin(), told[p].end()), told[p].end());
      ASSERT_EQ(told[p], expected)
          << "round " << round << ", pattern " << p << " of " << patterns[p].size() << " bytes";
      EXPECT_EQ(searcher.offsetOf(p), -1);
    }
  }
}

// More short patterns than go by fingerprint, so that they are anchored on
// pairs: thousands of different pairs (their buckets collide in the table
// that finds them), and 256 patterns on one pair, found one by one, some
// nowhere, while others of that pair are still looked for.
TEST(MultiPatternSearcher, ShortPatternsOnManyPairsAndOnOnePair) {
  std::vector<uint8_t> hay(1 << 16);
  std::mt19937 rng(23);
  for (auto& b : hay) b = static_cast<uint8_t>(rng());
  for (uint8_t& b : hay) {
    if (b == 0x12) b = 0x13;  // the shared pair 12 34 stands only where planted
  }
  std::vector<std::string> patterns;
  for (int k = 0; k < 3000; ++k) {
    const size_t at = rng() % (hay.size() - 6);
    patterns.emplace_back(reinterpret_cast<const char*>(hay.data()) + at, 2 + rng() % 5);
  }
  for (int t = 0; t < 256; ++t) {
    patterns.push_back(bytesOf({0x12, 0x34, t}));
    if (t % 3 != 0) {
      const size_t at = 100 + static_cast<size_t>(t) * 200;
      hay[at] = 0x12;
      hay[at + 1] = 0x34;
      hay[at + 2] = static_cast<uint8_t>(t);
    }
  }
  expectSameAsFindFirst(hay, patterns, 6);
  MultiPatternSearcher searcher(patterns);
  searcher.scan(spanOf(hay), 0, hay.size());
  EXPECT_EQ(searcher.offsetOf(3000 + 1), 100 + 200);
  EXPECT_EQ(searcher.offsetOf(3000 + 254), 100 + 254 * 200);
  EXPECT_EQ(searcher.offsetOf(3000 + 3), -1);
}

TEST(MultiPatternSearcher, RunsOfOneValueAndTheirEdges) {
  // Runs of every length from 1 to 60 of 0x00 and 0xFF, bounded by 0x11.
  std::vector<uint8_t> hay;
  for (size_t length = 1; length <= 60; ++length) {
    hay.insert(hay.end(), length, length % 2 ? 0x00 : 0xFF);
    hay.push_back(0x11);
    hay.insert(hay.end(), length, 0x00);
    hay.push_back(0x22);
  }
  hay.insert(hay.end(), 100, 0xFF);  // a run up to the very end
  std::vector<std::string> patterns;
  for (size_t length = 1; length <= 64; ++length) {
    for (char v : {'\0', '\xFF'}) {
      const std::string run(length, v);
      const std::string left(1, '\x11');
      const std::string right(1, '\x22');
      patterns.push_back(run);                 // the run alone
      patterns.push_back(left + run);          // bounded on the left
      patterns.push_back(run + right);         // bounded on the right
      patterns.push_back(left + run + right);  // of exactly this length
      patterns.push_back(right + run);         // open to the end
    }
  }
  expectSameAsFindFirst(hay, patterns, 9);
}

TEST(MultiPatternSearcher, OccurrencesAtTheEdgesAndOverlapping) {
  std::vector<uint8_t> hay(4096);
  std::mt19937 rng(2);
  for (auto& b : hay) b = static_cast<uint8_t>(rng());
  const std::string head(reinterpret_cast<const char*>(hay.data()), 40);
  const std::string tail(reinterpret_cast<const char*>(hay.data()) + hay.size() - 23, 23);
  std::fill(hay.begin() + 1000, hay.begin() + 1100, 0xAB);  // overlapping occurrences
  const std::vector<std::string> patterns = {
      head,
      head.substr(0, 3),
      tail,
      tail.substr(20),
      std::string(30, '\xAB'),
      std::string(5, '\xAB'),
      std::string(101, '\xAB'),
      std::string(reinterpret_cast<const char*>(hay.data()), hay.size()),  // the whole image
      std::string(reinterpret_cast<const char*>(hay.data()), hay.size()) + "x",
  };
  expectSameAsFindFirst(hay, patterns, 4);
  MultiPatternSearcher searcher(patterns);
  searcher.scan(spanOf(hay), 0, hay.size());
  EXPECT_EQ(searcher.offsetOf(0), 0);
  EXPECT_EQ(searcher.offsetOf(2), 4096 - 23);
  EXPECT_EQ(searcher.offsetOf(4), 1000);
  EXPECT_EQ(searcher.offsetOf(6), -1);
  EXPECT_EQ(searcher.offsetOf(7), 0);
  EXPECT_EQ(searcher.offsetOf(8), -1);
  EXPECT_EQ(searcher.offsetOf(99), -1);
}

TEST(MultiPatternSearcher, TinyAndEmptyImages) {
  const std::vector<std::string> patterns = {"a", "ab", "abcdefg", std::string(16, 'a')};
  for (const std::string& text :
       std::vector<std::string>{"", "a", "xab", "abcdefg", std::string(20, 'a')}) {
    const std::vector<uint8_t> hay(text.begin(), text.end());
    expectSameAsFindFirst(hay, patterns, 1);
  }
}

// Images of every length about the blocks of 32 words that the word scan
// tests at once (and the shorter last block), cut from flash-like bytes or
// ending in a run; patterns of 1 to 14 bytes and longer ones cut from
// anywhere, the very end included, some changed so that they are nowhere,
// listed twice, overlapping in runs and repetitions; in some rounds only
// patterns of one byte value, whose every window is uniform.
TEST(MultiPatternSearcher, AgreesWithFindFirstAboutTheWordBlocks) {
  std::mt19937_64 rng(29);
  auto pick = [&rng](size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(rng);
  };
  const std::vector<uint8_t> source = flashLike(1 << 18, 31);
  for (int round = 0; round < 1500; ++round) {
    const size_t n = round % 3 == 0 ? pick(1, 700) : 256 * pick(1, 12) + pick(0, 16) - 8;
    const size_t from = pick(0, source.size() - n);
    std::vector<uint8_t> hay(source.begin() + static_cast<ptrdiff_t>(from),
                             source.begin() + static_cast<ptrdiff_t>(from + n));
    if (round % 5 == 1) std::fill(hay.end() - static_cast<ptrdiff_t>(pick(1, n)), hay.end(), 0xFF);
    if (round % 7 == 2) {
      for (size_t k = 0; k < n; ++k) hay[k] = k % 3 == 0 ? 0x12 : 0x34;  // overlapping repetitions
    }
    const std::string text(hay.begin(), hay.end());
    std::vector<std::string> patterns;
    const bool uniformOnly = round % 11 == 3;
    const int count = static_cast<int>(pick(1, 120));
    for (int k = 0; k < count; ++k) {
      if (uniformOnly) {
        patterns.emplace_back(pick(1, 40), pick(0, 1) ? '\xFF' : '\0');
        continue;
      }
      const size_t length = std::min(n, pick(0, 2) ? pick(1, 14) : pick(15, 80));
      const size_t at = pick(0, 3) == 0 ? n - length : pick(0, n - length);  // often the end
      std::string p = text.substr(at, length);
      if (pick(0, 6) == 0) p[pick(0, p.size() - 1)] ^= static_cast<char>(pick(1, 255));
      patterns.push_back(std::move(p));
      if (pick(0, 9) == 0) patterns.push_back(patterns.back());  // listed twice
    }
    expectSameAsFindFirst(hay, patterns, static_cast<uint32_t>(round));
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round << ", " << n << " bytes";
      break;
    }
  }
}

// A piece reports exactly the occurrences that start inside it.
TEST(MultiPatternSearcher, ScanConsidersOnlyStartsInItsRange) {
  std::vector<uint8_t> hay(2000, 0x42);
  const std::string p = "The quick brown fox";
  std::copy(p.begin(), p.end(), hay.begin() + 995);
  MultiPatternSearcher searcher({p, p.substr(0, 3)});
  searcher.scan(spanOf(hay), 0, 995);
  EXPECT_EQ(searcher.offsetOf(0), -1);
  EXPECT_FALSE(searcher.allFound());
  searcher.scan(spanOf(hay), 995, 996);
  EXPECT_EQ(searcher.offsetOf(0), 995);
  EXPECT_EQ(searcher.offsetOf(1), 995);
  EXPECT_TRUE(searcher.allFound());
}

}  // namespace
}  // namespace core
