#include "core/widthguess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "testing/picturezoo.h"

namespace core {
namespace {

using testing_support::pictureZoo;
using testing_support::ZooPicture;

// The set's pictures, each given exactly: the true width comes first for at
// least 9 of 10 of them. The ones that miss are printed.
TEST(WidthGuess, TrueWidthFirstForNineOfTenPictures) {
  const std::vector<ZooPicture> zoo = pictureZoo();
  ASSERT_GE(zoo.size(), 30u);
  size_t hits = 0;
  for (const ZooPicture& picture : zoo) {
    const std::vector<WidthScore> guess = guessWidth(picture.bytes);
    if (!guess.empty() && guess.front().width == picture.bytesPerRow) {
      ++hits;
      continue;
    }
    std::string got = guess.empty() ? "nothing picture-like" : "";
    for (const WidthScore& s : guess)
      got += std::to_string(s.width) + " (" + std::to_string(s.score) + ") ";
    std::printf("missed: %s, %d bytes per row, guessed %s\n", picture.name.c_str(),
                picture.bytesPerRow, got.c_str());
  }
  std::printf("true width first for %zu of %zu pictures\n", hits, zoo.size());
  EXPECT_GE(hits * 10, zoo.size() * 9);
}

// A picture inside a screenful of code, not starting on a row of the region.
TEST(WidthGuess, FindsThePictureAmongCode) {
  const std::vector<ZooPicture> zoo = pictureZoo();
  for (const char* name : {"logo NOVA 128x48", "bell 40", "banner HELLO WORLD x3"}) {
    SCOPED_TRACE(name);
    const ZooPicture* picture = nullptr;
    for (const ZooPicture& p : zoo)
      if (p.name == name) picture = &p;
    ASSERT_NE(picture, nullptr);
    std::vector<uint8_t> region = testing_support::armCode(301, 7);
    region.insert(region.end(), picture->bytes.begin(), picture->bytes.end());
    const std::vector<uint8_t> after = testing_support::thumbCode(200, 8);
    region.insert(region.end(), after.begin(), after.end());
    const std::vector<WidthScore> guess = guessWidth(region);
    ASSERT_FALSE(guess.empty());
    EXPECT_EQ(guess.front().width, picture->bytesPerRow);
  }
}

// The rule for what is not a picture: in 1 KiB or more of code, text,
// tables, fill or noise no width is picture-like, so nothing is returned
// (never a confident wrong width), while every width still has a score.
TEST(WidthGuess, NothingPictureLikeInCodeTablesTextAndFill) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  for (size_t size : {size_t{1024}, size_t{8192}}) {
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      const Case cases[] = {
          {"ARM code", testing_support::armCode(size, seed)},
          {"Thumb code", testing_support::thumbCode(size, seed)},
          {"sorted pointers", testing_support::pointerTable(size, seed, true)},
          {"scattered pointers", testing_support::pointerTable(size, seed, false)},
          {"UTF-16 text", testing_support::menuText(size, seed, true)},
          {"ASCII text", testing_support::menuText(size, seed, false)},
          {"erased", testing_support::fill(size, 0xFF, 6, seed)},
          {"zeros", testing_support::fill(size, 0x00, 0, seed)},
          {"noise", testing_support::noise(size, seed)},
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size) + " bytes, seed " +
                     std::to_string(seed));
        const std::vector<WidthScore> guess = guessWidth(c.bytes);
        EXPECT_TRUE(guess.empty())
            << "guessed " << guess.front().width << " scoring " << guess.front().score;
        EXPECT_EQ(scoreWidths(c.bytes).size(), static_cast<size_t>(kMaxGuessWidth));
      }
    }
  }
}

// Code of two kinds, or ARM code whose words lose their alignment, agrees
// with itself at multiples of 4 only against a baseline taken over both
// parts: with the baseline of each block of rows, nothing is picture-like.
TEST(WidthGuess, NothingPictureLikeWhereCodeKindsMeet) {
  auto joined = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  for (uint64_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (const std::vector<uint8_t>& region :
         {joined(testing_support::armCode(3001, seed), testing_support::armCode(5191, seed + 9)),
          joined(testing_support::armCode(4096, seed), testing_support::thumbCode(4096, seed + 9)),
          joined(testing_support::thumbCode(513, seed), testing_support::armCode(3000, seed))}) {
      const std::vector<WidthScore> guess = guessWidth(region);
      EXPECT_TRUE(guess.empty()) << "guessed " << guess.front().width << " scoring "
                                 << guess.front().score;
    }
  }
}

// Pictures between ARM code that ends out of step and Thumb code: the
// picture's width, not the code's 4 or a multiple of the picture's.
TEST(WidthGuess, PictureBetweenCodeKinds) {
  const std::vector<ZooPicture> zoo = pictureZoo();
  for (const char* name : {"logo KESTREL 120x40", "logo ORBIT 96x32", "banner HELLO WORLD x3"}) {
    SCOPED_TRACE(name);
    const ZooPicture* picture = nullptr;
    for (const ZooPicture& p : zoo)
      if (p.name == name) picture = &p;
    ASSERT_NE(picture, nullptr);
    std::vector<uint8_t> region = testing_support::armCode(401, 4);
    region.insert(region.end(), picture->bytes.begin(), picture->bytes.end());
    const std::vector<uint8_t> after = testing_support::thumbCode(400, 9);
    region.insert(region.end(), after.begin(), after.end());
    const std::vector<WidthScore> guess = guessWidth(region);
    ASSERT_FALSE(guess.empty());
    EXPECT_EQ(guess.front().width, picture->bytesPerRow);
  }
}

// Each way of counting (words, and vectors where the processor has them)
// against a byte-by-byte count of the same rule: a baseline per block of
// whole rows of at least 256 bytes, a last shorter row in the last block,
// rows compared within their block only. The ways agree to the bit, so that
// the scores do not depend on the processor.
TEST(WidthGuess, RowAgreementAsCountedByteByByte) {
  auto plain = [](std::span<const uint8_t> region, size_t w, RowsCompared how) {
    const bool merged = how != RowsCompared::kAdjacent;
    const size_t lag = merged ? 2 : 1;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + (merged ? w : 0) < region.size(); ++i) {
      const uint8_t b = region[i], below = merged ? region[i + w] : 0;
      bytes.push_back(how == RowsCompared::kMergedInkOne    ? static_cast<uint8_t>(b | below)
                      : how == RowsCompared::kMergedInkZero ? static_cast<uint8_t>(b & below)
                                                            : b);
    }
    RowAgreement out;
    const size_t rows = (bytes.size() + w - 1) / w;
    if (rows <= lag) return out;
    const size_t blocks = std::max<size_t>(1, bytes.size() / 256);
    for (size_t b = 0; b < blocks; ++b) {
      const size_t first = b * rows / blocks, end = (b + 1) * rows / blocks;
      for (size_t c = 0; c < w; ++c) {
        std::vector<uint8_t> column;
        for (size_t r = first; r < end && r * w + c < bytes.size(); ++r)
          column.push_back(bytes[r * w + c]);
        const size_t l = column.size();
        if (l <= lag) continue;
        for (size_t k = 0; k < 8; ++k) {
          double m = 0;
          for (uint8_t v : column) m += (v >> k) & 1u;
          out.expected += 2 * m * (static_cast<double>(l) - m) * static_cast<double>(l - lag) /
                          (static_cast<double>(l) * static_cast<double>(l - 1));
        }
        for (size_t i = lag; i < l; ++i)
          out.observed += static_cast<uint64_t>(
              std::popcount(static_cast<unsigned>(column[i] ^ column[i - lag])));
      }
    }
    return out;
  };
  std::vector<uint8_t> region = testing_support::armCode(1500, 3);
  const std::vector<uint8_t> logo = pictureZoo()[24].bytes;
  region.insert(region.end(), logo.begin(), logo.end());
  std::vector<RowCounting> ways = {RowCounting::kFastest, RowCounting::kWords};
  if (rowCountingRuns(RowCounting::kVectors))
    ways.push_back(RowCounting::kVectors);
  else
    std::printf("no vector counting on this processor: words only\n");
  for (size_t size : {size_t{2}, size_t{37}, size_t{300}, size_t{1031}, region.size()}) {
    const std::span<const uint8_t> part(region.data(), size);
    for (int w : {1, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40, 57, 64, 65, 100}) {
      for (RowsCompared how :
           {RowsCompared::kAdjacent, RowsCompared::kMergedInkOne, RowsCompared::kMergedInkZero}) {
        const RowAgreement slow = plain(part, static_cast<size_t>(w), how);
        const RowAgreement words = rowAgreement(part, w, how, RowCounting::kWords);
        for (RowCounting way : ways) {
          SCOPED_TRACE(std::to_string(size) + " bytes, width " + std::to_string(w) + ", mode " +
                       std::to_string(static_cast<int>(how)) + ", counting " +
                       std::to_string(static_cast<int>(way)));
          const RowAgreement fast = rowAgreement(part, w, how, way);
          EXPECT_EQ(fast.observed, slow.observed);
          EXPECT_NEAR(fast.expected, slow.expected, 1e-9 * (1 + slow.expected));
          EXPECT_EQ(fast.expected, words.expected);
        }
      }
    }
  }
}

TEST(WidthGuess, ShortRegionsAndTheCount) {
  EXPECT_TRUE(scoreWidths({}).empty());
  const std::vector<uint8_t> one = {0x18};
  EXPECT_TRUE(scoreWidths(one).empty());
  EXPECT_TRUE(guessWidth(one).empty());
  // 10 bytes hold two rows of up to 5 bytes.
  const std::vector<uint8_t> ten(10, 0x3C);
  const std::vector<WidthScore> all = scoreWidths(ten);
  ASSERT_EQ(all.size(), 5u);
  for (const WidthScore& s : all) EXPECT_LE(s.width, 5);

  const ZooPicture bell = pictureZoo()[7];  // an icon, ranked clearly
  ASSERT_EQ(bell.name, "bell 16");
  EXPECT_LE(guessWidth(bell.bytes, 2).size(), 2u);
  EXPECT_TRUE(guessWidth(bell.bytes, 0).empty());
  const std::vector<WidthScore> guess = guessWidth(bell.bytes);
  for (size_t i = 1; i < guess.size(); ++i) {
    EXPECT_GE(guess[i - 1].score, guess[i].score);
    EXPECT_GE(guess[i].score, kPictureScore);
  }
}

}  // namespace
}  // namespace core
