#include "editor/picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include "core/mathconv.h"
#include "editor/pictureimage.h"

namespace {

using editor::Picture;
using editor::PixelRect;

std::string hex(const Picture& p) { return core::bytesToHex(p.toBytes()); }

Picture fromHex(const std::string& digits, int bytesPerRow, int width = -1) {
  const std::optional<Picture> p = Picture::fromBytes(core::hexToBytes(digits), bytesPerRow, width);
  EXPECT_TRUE(p.has_value()) << digits;
  return p ? *p : Picture();
}

// Rows of '#' (black) and '.' (white), one string per row.
std::string rows(const Picture& p) {
  std::string text;
  for (int y = 0; y < p.height(); ++y) {
    for (int x = 0; x < p.width(); ++x) text += p.pixel(x, y) ? '#' : '.';
    text += '\n';
  }
  return text;
}

TEST(Picture, BytesMapToPixelsMostSignificantBitLeftAndBack) {
  const Picture p = fromHex("80010F", 1);
  EXPECT_EQ(p.width(), 8);
  EXPECT_EQ(p.height(), 3);
  EXPECT_EQ(rows(p), "#.......\n.......#\n....####\n");
  EXPECT_EQ(hex(p), "80010F");
  // Two bytes a row: the second byte continues the row.
  EXPECT_EQ(rows(fromHex("0180", 2)), ".......##.......\n");
}

TEST(Picture, RefusesUnusableWidths) {
  EXPECT_FALSE(Picture::fromBytes("ab", 0));
  EXPECT_FALSE(Picture::fromBytes("ab", -2));
  EXPECT_FALSE(Picture::fromBytes("ab", 1, 9));
  EXPECT_FALSE(Picture::fromBytes("ab", 1, 0));
}

TEST(Picture, KeepsBitsRightOfTheWidthAndAnIncompleteRow) {
  // 6 pixels wide in 1 byte a row: the low two bits of each byte are not
  // pixels; three bytes at 2 a row leave one byte of an incomplete row.
  Picture narrow = fromHex("03FF", 1, 6);
  narrow.invert();
  narrow.mirrorHorizontally();
  narrow.shift(1, 0);
  EXPECT_EQ(hex(narrow), "7F03");
  Picture tail = fromHex("0000AB", 2);
  EXPECT_EQ(tail.height(), 1);
  tail.fill(tail.bounds(), true);
  EXPECT_EQ(hex(tail), "FFFFAB");
}

TEST(Picture, LinesStrokesAndRectangles) {
  Picture p(1, 8);
  p.drawLine(0, 0, 7, 7, true);  // the diagonal
  EXPECT_EQ(hex(p), "8040201008040201");
  Picture stroke(2, 3);
  // A stroke through far-apart points is connected: no gaps between them.
  stroke.drawStroke({{0, 0}, {15, 0}, {15, 2}, {-5, 2}}, true);
  EXPECT_EQ(hex(stroke), "FFFF0001FFFF");
  stroke.drawStroke({{3, 0}}, false);  // one click: one pixel
  EXPECT_EQ(hex(stroke), "EFFF0001FFFF");
  Picture box(1, 4);
  box.drawRect(PixelRect::spanning(6, 3, 1, 0), true, false);
  EXPECT_EQ(hex(box), "7E42427E");
  box.drawRect(PixelRect::spanning(2, 1, 3, 2), true, true);
  EXPECT_EQ(hex(box), "7E72727E");
}

TEST(Picture, FloodFillStaysInsideA4ConnectedBoundary) {
  // Inside a ring; then a 4-connected fill does not leak through a diagonal.
  Picture p = fromHex(
      "00"
      "3C"
      "24"
      "24"
      "3C"
      "00",
      1);
  EXPECT_EQ(p.floodFill(3, 2, true), 4);
  EXPECT_EQ(hex(p), "003C3C3C3C00");
  EXPECT_EQ(p.floodFill(3, 2, true), 0);  // already black
  EXPECT_EQ(p.floodFill(9, 2, true), 0);  // outside
  Picture corner = fromHex(
      "40"
      "80",
      1);
  EXPECT_EQ(corner.floodFill(0, 0, true), 1);
  EXPECT_EQ(hex(corner), "C080");
  // Filling the outside reaches round a U shape and leaves its inside.
  Picture u = fromHex(
      "24"
      "24"
      "3C"
      "00",
      1);
  EXPECT_EQ(u.floodFill(0, 0, true), 20);
  EXPECT_EQ(hex(u), "E7E7FFFF");
}

// Pseudo-random pictures: dots and short runs, so that fills meet many
// small boundaries.
Picture noise(int bytesPerRow, int height, int width, uint32_t seed) {
  std::string bytes(size_t(bytesPerRow) * size_t(height) + 1, '\0');  // and an incomplete row
  for (char& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = char((seed >> 16) & ((seed >> 8) & 1 ? 0x11 : 0x83));
  }
  return *Picture::fromBytes(bytes, bytesPerRow, width);
}

// A plain flood fill, one pixel at a time.
int plainFill(Picture& p, int x, int y, bool black) {
  if (!p.contains(x, y) || p.pixel(x, y) == black) return 0;
  std::vector<std::pair<int, int>> stack{{x, y}};
  int changed = 0;
  while (!stack.empty()) {
    const auto [px, py] = stack.back();
    stack.pop_back();
    if (!p.contains(px, py) || p.pixel(px, py) == black) continue;
    p.setPixel(px, py, black);
    ++changed;
    stack.insert(stack.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
  }
  return changed;
}

TEST(Picture, FloodFillAgreesWithAPlainFillOnEveryRowWidth) {
  // Rows shorter than a word, exactly words, and words with a part left
  // over; widths short of the row's bits; black and white fills.
  struct Case {
    int bytesPerRow, height, width;
  };
  for (const Case& c : {Case{1, 9, 8}, Case{1, 7, 5}, Case{3, 20, 21}, Case{8, 16, 64},
                        Case{8, 12, 63}, Case{9, 30, 72}, Case{17, 25, 130}, Case{16, 40, 128}}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      const Picture start = noise(c.bytesPerRow, c.height, c.width, seed * 7919u);
      for (bool black : {true, false}) {
        const int x = int(seed * 13) % c.width, y = int(seed * 5) % c.height;
        Picture ours = start, plain = start;
        const int changed = ours.floodFill(x, y, black);
        EXPECT_EQ(changed, plainFill(plain, x, y, black))
            << c.bytesPerRow << " " << c.width << " seed " << seed << " black " << black;
        EXPECT_EQ(hex(ours), hex(plain))
            << c.bytesPerRow << " " << c.width << " seed " << seed << " black " << black;
      }
    }
  }
  // One open area that winds through every row from the right edge.
  Picture snake = *Picture::fromBytes(std::string(9 * 8, '\0'), 9, 70);
  for (int y = 1; y < 8; y += 2)
    snake.drawLine(y % 4 == 1 ? 0 : 1, y, y % 4 == 1 ? 68 : 69, y, true);
  Picture plain = snake;
  EXPECT_EQ(snake.floodFill(69, 0, true), plainFill(plain, 69, 0, true));
  EXPECT_EQ(hex(snake), hex(plain));
}

TEST(Picture, SelectionMovedFilledClearedInverted) {
  Picture p = fromHex("F0F00000", 1);
  p.move({0, 0, 4, 2}, 2, 1);
  EXPECT_EQ(hex(p), "003C3C00");
  p.move({2, 1, 4, 2}, 5, 2);  // mostly outside: cut off
  EXPECT_EQ(hex(p), "00000001");
  p.fill({0, 0, 2, 2}, true);
  EXPECT_EQ(hex(p), "C0C00001");
  p.fill({0, 0, 1, 4}, false);
  EXPECT_EQ(hex(p), "40400001");
  p.invert({6, 2, 10, 10});
  EXPECT_EQ(hex(p), "40400302");
  const Picture part = p.copy({1, 0, 2, 2});
  EXPECT_EQ(rows(part), "#.\n#.\n");
}

TEST(Picture, WholePictureInvertMirrorAndShiftWithoutWrap) {
  struct Case {
    const char* name;
    void (*apply)(Picture&);
    const char* expected;
  };
  const Case cases[] = {
      {"invert", [](Picture& p) { p.invert(); }, "7FFEEF"},
      {"mirror horizontally", [](Picture& p) { p.mirrorHorizontally(); }, "018008"},
      {"mirror vertically", [](Picture& p) { p.mirrorVertically(); }, "100180"},
      {"shift right", [](Picture& p) { p.shift(1, 0); }, "400008"},
      {"shift left", [](Picture& p) { p.shift(-1, 0); }, "000220"},
      {"shift down", [](Picture& p) { p.shift(0, 1); }, "008001"},
      {"shift up", [](Picture& p) { p.shift(0, -1); }, "011000"},
  };
  for (const Case& c : cases) {
    Picture p = fromHex("800110", 1);
    c.apply(p);
    EXPECT_EQ(hex(p), c.expected) << c.name;
  }
  Picture twice = fromHex("8001F0A5", 2);
  twice.mirrorHorizontally();
  twice.mirrorHorizontally();
  EXPECT_EQ(hex(twice), "8001F0A5");
}

TEST(PictureImage, ImagesFollowTheReplaceRuleCutAndWhiteBeyond) {
  Picture p = fromHex("FFFFFF", 1);
  QImage image(10, 2, QImage::Format_RGB32);
  image.fill(qRgb(255, 255, 255));
  image.setPixel(0, 0, qRgb(127, 127, 127));  // dark grey: black
  image.setPixel(1, 0, qRgb(128, 128, 128));  // grey: white
  image.setPixel(2, 0, qRgb(255, 255, 0));    // yellow: black (blue decides)
  image.setPixel(3, 0, qRgb(0, 0, 255));      // blue: white
  image.setPixel(9, 1, qRgb(0, 0, 0));        // beyond the width: cut off
  image.setPixel(7, 1, qRgb(0, 0, 0));
  editor::replaceFromImage(p, image);
  EXPECT_EQ(hex(p),
            "A0"
            "01"
            "00");  // row 2 lies below the image: white
  // The clipboard image gives back the same picture.
  Picture back(1, 3);
  editor::replaceFromImage(back, editor::imageFromPicture(p));
  EXPECT_EQ(back, p);
}

TEST(PictureImage, CanvasPixelsGridAndOnion) {
  const Picture p = fromHex(
      "80"
      "40",
      1);
  const Picture onion = fromHex(
      "20"
      "00",
      1);
  QImage out;
  editor::renderCanvas(p, &onion, 1, QRect(0, 0, 100, 100), out);
  ASSERT_EQ(out.size(), QSize(8, 2));
  EXPECT_EQ(out.pixelIndex(0, 0), editor::kCanvasBlack);
  EXPECT_EQ(out.pixelIndex(1, 0), editor::kCanvasWhite);
  EXPECT_EQ(out.pixelIndex(2, 0), editor::kCanvasOnion);
  EXPECT_EQ(out.pixelIndex(1, 1), editor::kCanvasBlack);
  // At 6x each pixel is 6 x 6 with its last row and column the grid; a part
  // of the canvas starts at its own corner.
  editor::renderCanvas(p, nullptr, 6, QRect(4, 4, 10, 4), out);
  ASSERT_EQ(out.size(), QSize(10, 4));
  EXPECT_EQ(out.pixelIndex(0, 0), editor::kCanvasBlack);      // canvas (4, 4)
  EXPECT_EQ(out.pixelIndex(1, 0), editor::kCanvasGridBlack);  // (5, 4)
  EXPECT_EQ(out.pixelIndex(2, 0), editor::kCanvasWhite);      // (6, 4)
  EXPECT_EQ(out.pixelIndex(2, 1), editor::kCanvasGridWhite);  // (6, 5)
  EXPECT_EQ(out.pixelIndex(3, 2), editor::kCanvasBlack);      // (7, 6)
  EXPECT_EQ(out.pixelIndex(9, 3), editor::kCanvasWhite);      // (13, 7)
  // Below 6x there is no grid.
  editor::renderCanvas(p, nullptr, 5, QRect(0, 0, 40, 10), out);
  EXPECT_EQ(out.pixelIndex(4, 4), editor::kCanvasBlack);
}

// The canvas colour of canvas pixel (cx, cy), alone.
uint8_t plainCanvasColour(const Picture& p, const Picture* onion, int zoom, int cx, int cy) {
  const int x = cx / zoom, y = cy / zoom;
  const bool black = p.pixel(x, y), faint = onion != nullptr && !black && onion->pixel(x, y);
  const bool grid = zoom >= editor::kGridZoom && (cx % zoom == zoom - 1 || cy % zoom == zoom - 1);
  if (black) return grid ? editor::kCanvasGridBlack : editor::kCanvasBlack;
  if (faint) return grid ? editor::kCanvasGridOnion : editor::kCanvasOnion;
  return grid ? editor::kCanvasGridWhite : editor::kCanvasWhite;
}

TEST(PictureImage, CanvasAgreesWithAPlainDrawingForEveryPartAndZoom) {
  const Picture p = noise(9, 11, 70, 4242), onion = noise(9, 11, 70, 99);
  QImage out;
  for (int zoom : {1, 2, 5, 6, 7, 12, 32}) {
    const int w = p.width() * zoom, h = p.height() * zoom;
    for (const QRect& area : {QRect(0, 0, w, h), QRect(zoom - 1, 1, w / 2 + 3, h / 3 + 1),
                              QRect(w - 9, h - 5, 40, 40), QRect(3 * zoom + 1, 2, 1, 1)}) {
      for (const Picture* under : {static_cast<const Picture*>(nullptr), &onion}) {
        editor::renderCanvas(p, under, zoom, area, out);
        const QRect shown = area.intersected(QRect(0, 0, w, h));
        ASSERT_EQ(out.size(), shown.size());
        bool same = true;
        for (int j = 0; j < shown.height() && same; ++j)
          for (int i = 0; i < shown.width() && same; ++i)
            same = out.pixelIndex(i, j) ==
                   plainCanvasColour(p, under, zoom, shown.left() + i, shown.top() + j);
        EXPECT_TRUE(same) << "zoom " << zoom << " area " << area.x() << "," << area.y() << " "
                          << area.width() << "x" << area.height() << " onion "
                          << (under != nullptr);
      }
    }
  }
}

}  // namespace
