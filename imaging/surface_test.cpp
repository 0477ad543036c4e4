/*
 * Checks the drawing operations of Surface by reading pixels back and comparing them with expected
 * values. Copies start from a surface whose pixels all differ, so a pixel taken from the wrong
 * place shows up. The block copies run one table of cases twice, within one surface and between
 * two that share a buffer, against a slow pixel-by-pixel model. The stretching and bitmap tests
 * use small hand-computed pictures instead.
 */
#include "imaging/surface.h"

#include <gtest/gtest.h>

#include <vector>

namespace core {
namespace {

// A colour that tells every pixel of a surface apart.
ColorRef marker(int x, int y) { return rgb(x, y, 7); }

// The pixels differ only while both coordinates stay below 256, because rgb() keeps 8 bits of
// each. The constant blue of 7 also keeps them apart from kBlack and kWhite.
Surface markedSurface(int width, int height) {
  Surface s(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s.setPixelV(x, y, marker(x, y));
  return s;
}

// Row by row, so pixel (x, y) is element y * width + x. The size is not part of the result.
std::vector<int64_t> pixels(const Surface& s) {
  std::vector<int64_t> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) out.push_back(s.pixel(x, y));
  return out;
}

TEST(SurfaceTest, PixelsKeepTheColourLayoutAndReadMinusOneOutside) {
  Surface s(3, 2, kPaleYellow);
  // pixel() returns a signed 64-bit value so that -1 cannot be a colour; the expected colour is
  // widened to match.
  EXPECT_EQ(s.pixel(2, 1), int64_t{kPaleYellow});
  s.setPixelV(1, 0, rgb(1, 2, 3));
  EXPECT_EQ(s.pixel(1, 0), int64_t{rgb(1, 2, 3)});
  // Red is the low byte of a colour and the third byte of the image's pixel.
  EXPECT_EQ(s.image().pixel(1, 0), 0xFF010203u);
  EXPECT_EQ(s.image().format(), QImage::Format_RGB32);

  // Each position lies one step past a different edge of the 3 x 2 surface.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}}) {
    EXPECT_EQ(s.pixel(x, y), -1) << x << "," << y;
    s.setPixelV(x, y, kBlack);  // ignored, must not write anywhere
  }
  EXPECT_EQ(s.pixel(0, 0), int64_t{kPaleYellow});
  // A zero width gives a null image, whose height is 0 too, so even (0, 0) is outside.
  EXPECT_EQ(Surface(0, 5).pixel(0, 0), -1);
}

TEST(SurfaceTest, FillRectIsClipped) {
  Surface s(4, 4);
  s.fillRect(-2, -2, 5, 5, kBlack);  // covers x, y in 0..2
  // The right edge, 3 + 100 = 103, is cut to 4, and the bottom likewise, so only (3, 3) is filled.
  s.fillRect(3, 3, 100, 100, rgb(9, 9, 9));
  s.fillRect(1, 1, 0, 5, rgb(5, 5, 5));  // empty
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      ColorRef expected = (x <= 2 && y <= 2) ? kBlack : kWhite;
      if (x == 3 && y == 3) expected = rgb(9, 9, 9);
      EXPECT_EQ(s.pixel(x, y), int64_t{expected}) << x << "," << y;
    }
}

struct BlitCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  int x, y, width, height, sx, sy;
};

class BitBltTest : public ::testing::TestWithParam<BlitCase> {};

// What a copy must give: every pixel of the block that lies in both surfaces
// takes the source's value from before the copy.
Surface expectedCopy(const Surface& before, const BlitCase& c) {
  Surface out = before;
  for (int j = 0; j < c.height; ++j)
    for (int i = 0; i < c.width; ++i) {
      // pixel() gives -1 outside, which serves as the bounds test for both ends. In
      // DestinationOffTopLeft the first pair to pass is i = 2, j = 3: (3, 4) goes to (0, 0).
      int64_t v = before.pixel(c.sx + i, c.sy + j);
      if (v >= 0 && out.pixel(c.x + i, c.y + j) >= 0)
        out.setPixelV(c.x + i, c.y + j, static_cast<ColorRef>(v));
    }
  return out;
}

TEST_P(BitBltTest, OverlappingCopyWithinOneSurface) {
  const BlitCase& c = GetParam();
  Surface s = markedSurface(9, 7);
  // Must be computed before the copy, which overwrites its own source.
  const Surface expected = expectedCopy(s, c);
  bitBlt(s, c.x, c.y, c.width, c.height, s, c.sx, c.sy);
  EXPECT_EQ(pixels(s), pixels(expected));
}

TEST_P(BitBltTest, CopyBetweenSurfacesLeavesTheSourceAlone) {
  const BlitCase& c = GetParam();
  const Surface src = markedSurface(9, 7);
  Surface dst = src;  // shares the image buffer until written
  const Surface expected = expectedCopy(src, c);
  bitBlt(dst, c.x, c.y, c.width, c.height, src, c.sx, c.sy);
  EXPECT_EQ(pixels(dst), pixels(expected));
  // Compared with a freshly built surface, because a write into the shared buffer would change src
  // and dst alike.
  EXPECT_EQ(pixels(src), pixels(markedSurface(9, 7)));
}

// ScrollDownOneRow has y > sy and needs the rows copied from the bottom up; ScrollUpOneRow needs
// them from the top down. The two WithinRows cases overlap inside each row and rely on memmove.
// PastBothEdges shrinks from 50 x 50 to 3 x 3.
INSTANTIATE_TEST_SUITE_P(Cases, BitBltTest,
                         ::testing::Values(BlitCase{"ScrollUpOneRow", 0, 0, 9, 6, 0, 1},
                                           BlitCase{"ScrollDownOneRow", 0, 1, 9, 6, 0, 0},
                                           BlitCase{"RightWithinRows", 3, 0, 6, 7, 0, 0},
                                           BlitCase{"LeftWithinRows", 0, 0, 6, 7, 3, 0},
                                           BlitCase{"Diagonal", 2, 2, 5, 4, 1, 1},
                                           BlitCase{"DestinationOffTopLeft", -2, -3, 6, 6, 1, 1},
                                           BlitCase{"SourceOffTopLeft", 1, 1, 6, 6, -2, -1},
                                           BlitCase{"PastBothEdges", 5, 4, 50, 50, 6, 3},
                                           BlitCase{"NothingInside", 20, 0, 3, 3, 0, 0},
                                           BlitCase{"EmptyBlock", 0, 0, 0, 3, 1, 1},
                                           BlitCase{"NegativeSize", 2, 2, -3, -3, 0, 0}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(StretchBltTest, EnlargesByWholePixelsExactly) {
  Surface src(2, 2);
  src.setPixelV(0, 0, kBlack);
  src.setPixelV(1, 1, kBlack);
  Surface dst(7, 7, kPaleYellow);
  stretchBlt(dst, 1, 1, 6, 6, src, 0, 0, 2, 2);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      ColorRef expected = kPaleYellow;
      // Each source pixel becomes a 3 x 3 block, so (x - 1) / 3 is its source column; the black
      // ones lie where column and row are equal.
      if (x >= 1 && y >= 1) expected = ((x - 1) / 3 == (y - 1) / 3) ? kBlack : kWhite;
      EXPECT_EQ(dst.pixel(x, y), int64_t{expected}) << x << "," << y;
    }
}

TEST(StretchBltTest, ShrinksAndClipsAtEveryEdge) {
  const Surface src = markedSurface(8, 8);
  Surface dst(3, 3, kBlack);
  // Half size, placed so that only its bottom-right 3 x 3 lands on dst.
  stretchBlt(dst, -1, -1, 4, 4, src, 0, 0, 8, 8);
  // Column x is the (x + 1)th of the scaled picture, hence source column (x + 1) * 8 / 4: 2, 4 and
  // 6.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(dst.pixel(x, y), int64_t{marker(2 * (x + 1), 2 * (y + 1))}) << x << "," << y;

  // A source rectangle reaching past src leaves those destination pixels alone.
  const Surface small = markedSurface(2, 2);
  Surface wide(4, 1, kBlack);
  // The source columns are 1 + dx * 2 / 4, that is 1, 1, 2, 2; column 2 is outside the
  // 2-pixel-wide source.
  stretchBlt(wide, 0, 0, 4, 1, small, 1, 0, 2, 1);
  EXPECT_EQ(pixels(wide), (std::vector<int64_t>{marker(1, 0), marker(1, 0), kBlack, kBlack}));

  Surface same = markedSurface(4, 4);
  stretchBlt(same, 0, 0, 4, 4, same, 0, 0, 2, 2);  // reads what it overwrites
  // Without the copy that stretchBlt takes first, both of these would read marker(0, 0), already
  // written over their source pixels.
  EXPECT_EQ(same.pixel(3, 3), int64_t{marker(1, 1)});
  EXPECT_EQ(same.pixel(2, 0), int64_t{marker(1, 0)});
}

TEST(SetDIBitsToDeviceTest, DrawsTopDownAndBottomUpRowsWithTheColourTable) {
  // 13 pixels wide: 2 bytes a row, padded to a stride of 4.
  const std::vector<uint8_t> bits = {0x80, 0x08, 0xAA, 0xAA,   // scan line 0
                                     0x00, 0x07, 0xBB, 0xBB};  // scan line 1
  DibHeader header;
  header.width = 13;
  const DibColor colors[2] = {{255, 0, 0, 0}, {0, 0, 9, 0}};  // blue first in each entry
  const ColorRef c0 = rgb(0, 0, 255), c1 = rgb(9, 0, 0);
  // One character for each pixel: the colour table's index, or a dot for a pixel that was not
  // drawn.
  auto row = [&](const Surface& s, int y) {
    std::string out;
    for (int x = 0; x < s.width(); ++x) {
      int64_t v = s.pixel(x, y);
      out += v == c0 ? '0' : v == c1 ? '1' : '.';
    }
    return out;
  };

  Surface topDown(15, 3, kWhite);
  header.height = -2;
  setDIBitsToDevice(topDown, 0, 0, 13, 2, 2, bits, header, colors);
  // Bits count from the high end of each byte: 0x80 sets pixel 0 and 0x08 in the second byte sets
  // pixel 12.
  EXPECT_EQ(row(topDown, 0), "1000000000001..");
  EXPECT_EQ(row(topDown, 1), "0000000000000..");  // bits past the width are not drawn
  EXPECT_EQ(row(topDown, 2), "...............");

  Surface bottomUp(15, 3, kWhite);
  header.height = 2;
  setDIBitsToDevice(bottomUp, 1, 1, 13, 2, 2, bits, header, colors);
  EXPECT_EQ(row(bottomUp, 0), "...............");
  EXPECT_EQ(row(bottomUp, 1), ".0000000000000.");
  EXPECT_EQ(row(bottomUp, 2), ".1000000000001.");
}

TEST(SetDIBitsToDeviceTest, ClipsAndDrawsOnlyTheScanLinesItHas) {
  const std::vector<uint8_t> bits = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
  DibHeader header;
  header.width = 8;
  header.height = -3;  // claims three rows, two are handed over
  const DibColor colors[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  Surface s(6, 4, kPaleYellow);
  // Starting at x = -3, bitmap columns 3 to 7 land on surface columns 0 to 4. Eight bytes at a
  // stride of 4 hold two scan lines, so the third row, y = 3, stays as it was.
  setDIBitsToDevice(s, -3, 1, 8, 3, 3, bits, header, colors);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(s.pixel(x, 0), int64_t{kPaleYellow});
    EXPECT_EQ(s.pixel(x, 1), int64_t{x < 5 ? kBlack : kPaleYellow}) << x;
    EXPECT_EQ(s.pixel(x, 2), int64_t{x < 5 ? kBlack : kPaleYellow}) << x;
    EXPECT_EQ(s.pixel(x, 3), int64_t{kPaleYellow});
  }
  // A buffer shorter than one scan line draws nothing.
  Surface untouched(8, 1, kPaleYellow);
  setDIBitsToDevice(untouched, 0, 0, 8, 1, 1, std::span(bits).first(3), header, colors);
  EXPECT_EQ(untouched.pixel(0, 0), int64_t{kPaleYellow});
}

}  // namespace
}  // namespace core
