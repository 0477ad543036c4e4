#include "imaging/raster.h"

#include <gtest/gtest.h>

#include <random>

#include "core/mathconv.h"
#include "testing/bitstrings.h"

namespace core {
namespace {

// The row drawn the slow way, one pixel per bit of IntToBin's digits.
void putLineByPixels(std::string_view row, int y, Surface& s, ColorRef background) {
  for (size_t i = 0; i < row.size(); ++i) {
    const std::string bits = IntToBin(static_cast<uint8_t>(row[i]), 8);
    for (int j = 0; j < 8; ++j)
      s.setPixelV(static_cast<int>(8 * i) + j, y, bits[j] == '1' ? kBlack : background);
  }
}

bool sameContent(const Surface& a, const Surface& b) { return a.image() == b.image(); }

// "1" black, "0" white, "." anything else: one text per surface row.
std::vector<std::string> rows(const Surface& s) {
  std::vector<std::string> out;
  for (int y = 0; y < s.height(); ++y) {
    std::string row;
    for (int x = 0; x < s.width(); ++x) {
      const int64_t v = s.pixel(x, y);
      row += v == kBlack ? '1' : v == kWhite ? '0' : '.';
    }
    out.push_back(row);
  }
  return out;
}

std::string randomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

TEST(PutLineTest, MostSignificantBitIsLeftmost) {
  Surface s(16, 1, kWhite);
  PutLine(std::string("\x80\x01", 2), 0, s, kPaleYellow);
  for (int x = 0; x < 16; ++x) {
    const bool black = x == 0 || x == 15;
    EXPECT_EQ(s.pixel(x, 0), int64_t{black ? kBlack : kPaleYellow}) << x;
  }
}

TEST(PutLineTest, MatchesPixelByPixelForEveryByteAndWidth) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Widths that cut the row inside a byte, at a byte boundary and past its end.
  for (int width : {1, 13, 64, 2047, 2048, 2100}) {
    Surface fast(width, 3, rgb(1, 2, 3)), slow(width, 3, rgb(1, 2, 3));
    PutLine(all, 1, fast, kPaleYellow);
    putLineByPixels(all, 1, slow, kPaleYellow);
    EXPECT_TRUE(sameContent(fast, slow)) << "width " << width;
  }
}

TEST(PutLineTest, EachCallUsesItsOwnBackground) {
  // The byte table is kept between calls; a change of colour must rebuild it.
  Surface s(8, 3, kBlack);
  PutLine("\x0F", 0, s, kWhite);
  PutLine("\x0F", 1, s, kPaleYellow);
  PutLine("\x0F", 2, s, kWhite);
  EXPECT_EQ(s.pixel(0, 0), int64_t{kWhite});
  EXPECT_EQ(s.pixel(0, 1), int64_t{kPaleYellow});
  EXPECT_EQ(s.pixel(0, 2), int64_t{kWhite});
  EXPECT_EQ(s.pixel(7, 1), int64_t{kBlack});
}

TEST(PutLineTest, DrawsNothingForAnEmptyRowOrARowOutside) {
  Surface s(16, 2, kPaleYellow);
  const Surface before = s;
  PutLine("", 0, s, kWhite);
  PutLine("\xFF\xFF", -1, s, kWhite);
  PutLine("\xFF\xFF", 2, s, kWhite);
  PutLine("\xFF\xFF", INT16_MAX, s, kWhite);
  EXPECT_TRUE(sameContent(s, before));
}

TEST(DrawPatternFastTest, DrawsRowsAtTheTopLeftAndLeavesTheRestAlone) {
  Surface s(26, 3, rgb(200, 0, 0));
  std::string hex = "FF0000FFFFFF";
  ASSERT_TRUE(DrawPatternFast(hex, 3, s).ok());
  EXPECT_EQ(rows(s),
            (std::vector<std::string>{"111111110000000000000000..", "111111111111111111111111..",
                                      ".........................."}));
  EXPECT_EQ(hex, "FF0000FFFFFF");
  EXPECT_EQ(s.width(), 26);  // never resized
}

TEST(DrawPatternFastTest, TrimsTheCallersStringToWholeRows) {
  Surface s(8, 2, rgb(200, 0, 0));
  std::string hex = "ABC";
  ASSERT_TRUE(DrawPatternFast(hex, 1, s).ok());
  EXPECT_EQ(hex, "AB");
  EXPECT_EQ(rows(s), (std::vector<std::string>{"10101011", "........"}));

  std::string partialRow = "0102030";  // three bytes and a digit, two per row
  ASSERT_TRUE(DrawPatternFast(partialRow, 2, s).ok());
  EXPECT_EQ(partialRow, "0102");
}

TEST(DrawPatternFastTest, NothingToDrawIsNoError) {
  Surface s(8, 1, kPaleYellow);
  const Surface before = s;
  for (const int16_t width : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    std::string hex = "FFF";
    EXPECT_TRUE(DrawPatternFast(hex, width, s).ok()) << width;
    EXPECT_EQ(hex, "FFF") << width;
  }
  std::string empty;
  EXPECT_TRUE(DrawPatternFast(empty, 4, s).ok());
  std::string lessThanARow = "FFFF";
  EXPECT_TRUE(DrawPatternFast(lessThanARow, 4, s).ok());
  EXPECT_EQ(lessThanARow, "");
  EXPECT_TRUE(sameContent(s, before));
}

// Rows of every padding (the stride is the row rounded up to 4 bytes) come
// out exactly as PutLine draws them one by one.
TEST(DrawPatternFastTest, MatchesPutLineForEveryPadding) {
  for (const int bytesPerRow : {1, 2, 3, 4, 5, 9, 13, 25, 300}) {
    const int rowCount = 7;
    const std::string bytes = randomBytes(static_cast<size_t>(bytesPerRow) * rowCount, bytesPerRow);
    std::string hex = bytesToHex(bytes);
    const int width = bytesPerRow * 8 + 5;
    Surface fast(width, rowCount + 1, kPaleYellow), slow(width, rowCount + 1, kPaleYellow);
    ASSERT_TRUE(DrawPatternFast(hex, static_cast<int16_t>(bytesPerRow), fast).ok());
    for (int16_t r = 0; r < rowCount; ++r)
      PutLine(std::string_view(bytes).substr(static_cast<size_t>(r * bytesPerRow),
                                             static_cast<size_t>(bytesPerRow)),
              r, slow, kWhite);
    EXPECT_TRUE(sameContent(fast, slow)) << "bytes per row " << bytesPerRow;
  }
}

TEST(DrawPatternFastTest, RefusesARasterAbove64MiB) {
  // One byte a row takes a 4-byte stride: 16 Mi rows fill the limit exactly.
  const size_t fitting = kMaxFastRasterBytes / 4;
  Surface s(8, 2, kPaleYellow);
  std::string hex(2 * fitting, '0');
  hex[0] = 'F';
  hex[1] = 'F';
  ASSERT_TRUE(DrawPatternFast(hex, 1, s).ok());
  EXPECT_EQ(s.pixel(0, 0), int64_t{kBlack});
  EXPECT_EQ(s.pixel(0, 1), int64_t{kWhite});

  Surface untouched(8, 2, kPaleYellow);
  hex.append("00");
  const Status status = DrawPatternFast(hex, 1, untouched);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(),
            "picture too large: " + std::to_string(kMaxFastRasterBytes + 4) + " bytes");
  EXPECT_EQ(untouched.pixel(0, 0), int64_t{kPaleYellow});
}

TEST(SurfaceToHexTest, ThresholdOnTheWholeColourValue) {
  struct Case {
    ColorRef colour;
    bool black;
  };
  const Case cases[] = {
      {rgb(128, 128, 128), false},
      {rgb(127, 127, 127), true},
      {rgb(255, 255, 0), true},
      {rgb(0, 0, 255), false},
      {kPaleYellow, false},
      {rgb(255, 255, 126), true},
      {rgb(0, 0, 128), false},
      {kBlack, true},
      {kWhite, false},
  };
  for (const Case& c : cases) {
    Surface s(8, 1, c.colour);
    EXPECT_EQ(surfaceToHex(s, 8, 1), c.black ? "FF" : "00") << std::hex << c.colour;
    EXPECT_EQ(s.pixel(3, 0), int64_t{c.black ? kBlack : kWhite}) << std::hex << c.colour;
  }
}

TEST(SurfaceToHexTest, BitsRunAcrossRowEndsAndAShortTailIsDropped) {
  // 3 x 3 pixels give nine bits: one byte, the ninth bit is lost.
  Surface s(3, 3, kWhite);
  s.setPixelV(0, 0, kBlack);
  s.setPixelV(2, 1, kBlack);
  s.setPixelV(1, 2, kBlack);
  s.setPixelV(2, 2, kBlack);
  EXPECT_EQ(surfaceToHex(s, 3, 3), "85");  // 100 001 01|1
  EXPECT_EQ(surfaceToHex(s, 0, 3), "");
}

TEST(SurfaceToHexTest, GivesBackWhatDrawPatternFastDrew) {
  std::string hex = bytesToHex(randomBytes(5 * 11, 3));
  const std::string original = hex;
  Surface s(40, 11, kPaleYellow);
  ASSERT_TRUE(DrawPatternFast(hex, 5, s).ok());
  EXPECT_EQ(surfaceToHex(s, 40, 11), original);
  EXPECT_EQ(surfaceToHex(s, 40, 11), original);  // the repaint changed nothing
}

}  // namespace
}  // namespace core
