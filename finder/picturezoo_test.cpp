// The width guess on the project's own picture set (testing/picturezoo.h:
// icons, banners, logos, dithered and inverted pictures drawn by code) and
// on its generated code, tables and text. Like the firmware image, these
// are the generator's pictures, not real ones: what the tests measure is
// how the guess does on them, with floors at what it reaches today, to be
// raised as it does; the guess is tuned and judged on the real-data corpus
// (docs/picture-corpus.md).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "finder/widthguess.h"
#include "testing/picturezoo.h"

namespace finder {
namespace {

using testing_support::pictureZoo;
using testing_support::ZooPicture;

const ZooPicture& zooPicture(const std::string& name) {
  static const std::vector<ZooPicture> zoo = pictureZoo();
  for (const ZooPicture& p : zoo)
    if (p.name == name) return p;
  static const ZooPicture none;
  ADD_FAILURE() << "no picture " << name;
  return none;
}

std::string shown(const std::vector<WidthScore>& guess) {
  if (guess.empty()) return "nothing picture-like";
  std::string out;
  for (const WidthScore& s : guess)
    out += std::to_string(s.width) + " (" + std::to_string(s.score) + ") ";
  return out;
}

// Each picture of the set given exactly: the true width first for at least
// kTrueWidthFirst of them. Today 35 of the 40; the misses are dithered
// pictures guessed at twice their width and the 24-pixel bell at 9 bytes.
TEST(WidthGuessOnTheZoo, TrueWidthFirstForMostPictures) {
  constexpr size_t kTrueWidthFirst = 35;
  const std::vector<ZooPicture> zoo = pictureZoo();
  ASSERT_GE(zoo.size(), 30u);
  size_t hits = 0;
  std::string missed;
  for (const ZooPicture& picture : zoo) {
    const std::vector<WidthScore> guess = guessWidth(picture.bytes);
    if (!guess.empty() && guess.front().width == picture.bytesPerRow) {
      ++hits;
      continue;
    }
    missed += " [" + picture.name + ": " + std::to_string(picture.bytesPerRow) + ", guessed " +
              shown(guess) + "]";
  }
  EXPECT_GE(hits, kTrueWidthFirst) << hits << " of " << zoo.size() << "; missed" << missed;
}

// A picture inside a screenful of code, not starting on a row of the
// region: its width first.
TEST(WidthGuessOnTheZoo, APictureAmongCode) {
  for (const char* name : {"logo NOVA 128x48", "bell 40", "banner HELLO WORLD x3",
                           "logo KESTREL 120x40", "logo ORBIT 96x32"}) {
    SCOPED_TRACE(name);
    const ZooPicture& picture = zooPicture(name);
    std::vector<uint8_t> region = testing_support::armCode(301, 7);
    region.insert(region.end(), picture.bytes.begin(), picture.bytes.end());
    const std::vector<uint8_t> after = testing_support::thumbCode(200, 8);
    region.insert(region.end(), after.begin(), after.end());
    const std::vector<WidthScore> guess = guessWidth(region);
    ASSERT_FALSE(guess.empty());
    EXPECT_EQ(guess.front().width, picture.bytesPerRow) << shown(guess);
  }
}

// Fill, erased or zeroed, is never picture-like. Of the generated code,
// tables, text and noise (1 and 8 KiB, three seeds each), at least
// kNothingFound give no width at all. Today 33 of the 42: the sorted
// pointers are taken for pictures at multiples of 4 (under half a bit a
// byte), and one seed's text at its words' length.
TEST(WidthGuessOnTheZoo, NothingPictureLikeInFillAndInCodeTablesAndText) {
  constexpr int kNothingFound = 33;
  int nothing = 0;
  int cases = 0;
  std::string guessed;
  for (size_t size : {size_t{1024}, size_t{8192}}) {
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      const std::string at = ", " + std::to_string(size) + " bytes, seed " + std::to_string(seed);
      for (const std::vector<uint8_t>& fill :
           {testing_support::fill(size, 0xFF, 6, seed), testing_support::fill(size, 0x00, 0, seed)})
        EXPECT_TRUE(guessWidth(fill).empty()) << "fill" << at << ": " << shown(guessWidth(fill));
      const std::pair<const char*, std::vector<uint8_t>> others[] = {
          {"ARM code", testing_support::armCode(size, seed)},
          {"Thumb code", testing_support::thumbCode(size, seed)},
          {"sorted pointers", testing_support::pointerTable(size, seed, true)},
          {"scattered pointers", testing_support::pointerTable(size, seed, false)},
          {"UTF-16 text", testing_support::menuText(size, seed, true)},
          {"ASCII text", testing_support::menuText(size, seed, false)},
          {"noise", testing_support::noise(size, seed)},
      };
      for (const auto& [name, bytes] : others) {
        ++cases;
        const std::vector<WidthScore> guess = guessWidth(bytes);
        if (guess.empty()) {
          ++nothing;
        } else {
          guessed += " [" + std::string(name) + at + ": " + shown(guess) + "]";
        }
      }
    }
  }
  EXPECT_GE(nothing, kNothingFound) << nothing << " of " << cases << "; guessed" << guessed;
}

}  // namespace
}  // namespace finder
