// The width guess on small drawn pictures of the kinds that are easy to get
// wrong, given exactly and among code.
#include "finder/widthguess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "finder/testing/fixtures.h"
#include "testing/picturezoo.h"

namespace finder {
namespace {

// A 1-bit drawing, rows of width bytes, most significant bit leftmost.
class Drawing {
 public:
  Drawing(int width, int rows) : width_(width), bytes_(static_cast<size_t>(width * rows), 0) {}

  void set(int x, int y) {
    if (x < 0 || y < 0 || x >= 8 * width_ || y * width_ >= static_cast<int>(bytes_.size())) return;
    bytes_[static_cast<size_t>(y * width_ + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  void box(int x0, int y0, int x1, int y1) {  // the outline of [x0, x1] x [y0, y1]
    for (int x = x0; x <= x1; ++x) {
      set(x, y0);
      set(x, y1);
    }
    for (int y = y0; y <= y1; ++y) {
      set(x0, y);
      set(x1, y);
    }
  }
  void fill(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y);
  }
  void disc(double cx, double cy, double r) {
    for (int y = 0; y * width_ < static_cast<int>(bytes_.size()); ++y)
      for (int x = 0; x < 8 * width_; ++x)
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) set(x, y);
  }
  // Text in a 5 x 7 font of the letters below, 6 pixels a letter.
  void text(int x, int y, const std::string& s) {
    for (const char c : s) {
      const char* const* glyph = glyphOf(c);
      for (int row = 0; glyph && row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (glyph[row][col] == '#') set(x + col, y + row);
      x += 6;
    }
  }
  std::vector<uint8_t> bytes(bool inverted = false) const {
    std::vector<uint8_t> out = bytes_;
    if (inverted)
      for (uint8_t& b : out) b = static_cast<uint8_t>(~b);
    return out;
  }

 private:
  static const char* const* glyphOf(char c) {
    static const char* const kA[] = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    static const char* const kL[] = {"#....", "#....", "#....", "#....", "#....", "#....", "#####"};
    static const char* const kR[] = {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"};
    static const char* const kM[] = {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"};
    static const char* const kE[] = {"#####", "#....", "#....", "####.", "#....", "#....", "#####"};
    static const char* const kS[] = {".####", "#....", "#....", ".###.", "....#", "....#", "####."};
    static const char* const k0[] = {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."};
    static const char* const k3[] = {"####.", "....#", "....#", ".###.", "....#", "....#", "####."};
    static const char* const k7[] = {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."};
    static const char* const kColon[] = {".....", "..#..", "..#..", ".....",
                                         "..#..", "..#..", "....."};
    switch (c) {
      case 'A':
        return kA;
      case 'L':
        return kL;
      case 'R':
        return kR;
      case 'M':
        return kM;
      case 'E':
        return kE;
      case 'S':
        return kS;
      case '0':
        return k0;
      case '3':
        return k3;
      case '7':
        return k7;
      case ':':
        return kColon;
      default:
        return nullptr;
    }
  }

  int width_;
  std::vector<uint8_t> bytes_;
};

// The outline of a diamond, the same mirrored left to right (each row's
// halves too: at twice the width the rows pair up).
std::vector<uint8_t> mirroredIcon() {
  Drawing d(3, 12);
  for (int y = 0; y < 12; ++y) {
    const int half = (y < 6 ? y : 11 - y) * 2;
    d.set(11 - half, y);
    d.set(12 + half, y);
  }
  return d.bytes();
}

// A word in a one-pixel frame, white on black.
std::vector<uint8_t> invertedFramedBanner() {
  Drawing d(6, 11);
  d.box(0, 0, 47, 10);
  d.text(3, 2, "MESSAGES");
  return d.bytes(true);
}

// A clock's text, white on black: "ALARM 07:30", 12 bytes a row.
std::vector<uint8_t> alarmBanner() {
  Drawing d(12, 9);
  d.text(1, 1, "ALARM 07:30");
  return d.bytes(true);
}

// A 48 x 48 flag: two black bands and a white one with a disc in it.
std::vector<uint8_t> flag() {
  Drawing d(6, 48);
  d.fill(0, 0, 47, 11);
  d.fill(0, 36, 47, 47);
  d.disc(24, 24, 9);
  d.box(0, 0, 47, 47);
  return d.bytes();
}

int firstWidth(const std::vector<uint8_t>& region) {
  const std::vector<WidthScore> widths = guessWidth(region);
  return widths.empty() ? 0 : widths.front().width;
}

TEST(GuessWidth, TheTrueWidthFirstForPicturesGivenExactly) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int width;
  };
  const std::vector<Case> cases = {
      {"a mirror-symmetric icon", mirroredIcon(), 3},
      {"an inverted framed banner", invertedFramedBanner(), 6},
      {"an inverted clock banner", alarmBanner(), 12},
      {"a large flag", flag(), 6},
      {"a drawn picture", testing::drawnPicture(5, 30), 5},
      {"the same inverted", testing::drawnPicture(5, 30, 3, true), 5},
  };
  for (const Case& c : cases) EXPECT_EQ(firstWidth(c.bytes), c.width) << c.name;
}

// Among code and fill, the picture's width still comes first; code alone,
// noise, fill and too few bytes have no picture-like width.
TEST(GuessWidth, APictureAmongCodeAndNoneInCode) {
  const std::vector<uint8_t> picture = invertedFramedBanner();
  std::vector<uint8_t> screen = testing_support::armCode(2048, 3);
  screen.insert(screen.end(), picture.begin(), picture.end());
  const std::vector<uint8_t> thumb = testing_support::thumbCode(1024, 4);
  screen.insert(screen.end(), thumb.begin(), thumb.end());
  screen.resize(screen.size() + 512, 0xFF);
  EXPECT_EQ(firstWidth(screen), 6);

  EXPECT_TRUE(guessWidth(testing_support::armCode(4096, 5)).empty());
  EXPECT_TRUE(guessWidth(testing_support::thumbCode(4096, 6)).empty());
  EXPECT_TRUE(guessWidth(testing::noiseBytes(4096, 7)).empty());
  EXPECT_TRUE(guessWidth(std::vector<uint8_t>(4096, 0x00)).empty());
  EXPECT_TRUE(guessWidth(std::vector<uint8_t>{0x18, 0x3C}).empty());
  EXPECT_TRUE(scoreWidths({}).empty());
}

// A region that is not whole rows at a width, yet all of it would be the
// picture, is no picture of that width: three rows of two bars repeat
// every 6 bytes, but 20 bytes are ten rows of 2.
TEST(GuessWidth, APictureGivenExactlyIsWholeRows) {
  std::vector<uint8_t> bars;
  for (int row = 0; row < 10; ++row) {
    const bool blank = row % 3 == 0;
    bars.push_back(blank ? 0x00 : 0xFF);
    bars.push_back(blank ? 0x00 : 0xC0);
  }
  EXPECT_EQ(firstWidth(bars), 2);
}

// A screenful of code around three pictures packed back to back, a flag
// between two drawings of another width: the flag's width comes first,
// placed on the flag (the drawings' width agrees over all three, and its
// best run saves as much). A small picture amid much code has its width
// first too.
TEST(GuessWidth, OnAScreenfulThePictureItShowsMostOf) {
  for (const int seed : {1, 2, 3, 4}) {
    std::vector<uint8_t> screen = testing_support::armCode(1024, static_cast<uint64_t>(2 + seed));
    const std::vector<std::vector<uint8_t>> block = {testing::drawnPicture(5, 30, seed), flag(),
                                                     testing::drawnPicture(5, 30, 6 + seed)};
    for (const std::vector<uint8_t>& picture : block)
      screen.insert(screen.end(), picture.begin(), picture.end());
    const std::vector<uint8_t> thumb = testing_support::thumbCode(1024, 4);
    screen.insert(screen.end(), thumb.begin(), thumb.end());
    const std::vector<WidthScore> widths = guessWidth(screen);
    ASSERT_FALSE(widths.empty()) << seed;
    EXPECT_EQ(widths.front().width, 6) << seed;
    const size_t flagAt = 1024 + 150;
    EXPECT_LE(widths.front().offset, flagAt + 6) << seed;
    EXPECT_GE(widths.front().offset + 6, flagAt) << seed;
    EXPECT_NEAR(static_cast<double>(widths.front().length), 288, 12) << seed;
  }

  std::vector<uint8_t> code = testing_support::armCode(2048, 8);
  const std::vector<uint8_t> alarm = alarmBanner();
  code.insert(code.end(), alarm.begin(), alarm.end());
  const std::vector<uint8_t> more = testing_support::armCode(2048, 9);
  code.insert(code.end(), more.begin(), more.end());
  EXPECT_EQ(firstWidth(code), 12);
}

// At most `best`, each width once, every one picture-like; the score is the
// evidence a byte; the widths after the cover's in order of evidence; a
// picture given exactly is placed over its rows with ink (all but its blank
// top rows), from a row start.
TEST(GuessWidth, ListsTheBestWidthsInOrder) {
  const std::vector<uint8_t> picture = testing::drawnPicture(4, 40);
  const std::vector<WidthScore> all = scoreWidths(picture);
  ASSERT_GE(all.size(), 3u);
  std::set<int> widths;
  for (const WidthScore& s : all) {
    EXPECT_TRUE(widths.insert(s.width).second) << s.width;
    EXPECT_GE(s.width, 1);
    EXPECT_LE(s.width * config::kMinRows, static_cast<int>(picture.size()));
    EXPECT_LE(s.offset + s.length, picture.size());
  }
  const std::vector<WidthScore> three = guessWidth(picture, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].width, 4);
  EXPECT_EQ(three[0].offset % 4, 0u);  // at a row start
  EXPECT_EQ(three[0].offset + three[0].length, picture.size());
  EXPECT_GE(three[0].length * 5, picture.size() * 4);
  for (size_t i = 0; i < three.size(); ++i) {
    EXPECT_EQ(three[i], all[i]);
    EXPECT_GT(three[i].saving, config::kGuessMinEvidenceBits);
    EXPECT_GT(three[i].score, 0);
    EXPECT_LE(three[i].score * 8, three[i].saving);
    if (i > 1) {
      EXPECT_LE(three[i].saving, three[i - 1].saving);
    }
  }
  EXPECT_TRUE(guessWidth(picture, 0).empty());
}

}  // namespace
}  // namespace finder
