// A phone picture as the workbench edits it: a width x height raster of
// black and white pixels held in the element's own bytes (rows of
// bytesPerRow bytes, top row first, the most significant bit the leftmost
// pixel, a 1 bit black). Made from an element's bytes and turned back into
// exactly those bytes: bits right of the width and the bytes of an
// incomplete last row are kept as they were, whatever is drawn. Every
// drawing operation clips to the picture, so coordinates outside it are
// allowed and draw nothing there. No Qt; the conversion from and to images
// lives in pictureimage.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// A rectangle of pixels; empty when width or height is 0 or less.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  // The rectangle whose opposite corners are the two pixels (both inside it).
  static PixelRect spanning(int x0, int y0, int x1, int y1);
  bool operator==(const PixelRect&) const = default;
};

struct PixelPoint {
  int x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

class Picture {
 public:
  Picture() = default;
  // An all-white picture of bytesPerRow * 8 x height pixels.
  // REQUIRES: bytesPerRow >= 0, height >= 0
  Picture(int bytesPerRow, int height);

  // The picture of an element: bytesPerRow * 8 pixels wide (or width, when
  // narrower), bytes.size() / bytesPerRow rows high. Nothing when
  // bytesPerRow is not positive or width is out of 1..bytesPerRow * 8.
  static std::optional<Picture> fromBytes(std::string_view bytes, int bytesPerRow, int width = -1);
  // Exactly as many bytes as it was made from.
  std::string toBytes() const;

  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerRow() const { return bytesPerRow_; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  PixelRect bounds() const { return {0, 0, width_, height_}; }

  // True for a black pixel; false outside the picture.
  bool pixel(int x, int y) const;
  // Outside the picture: nothing.
  void setPixel(int x, int y, bool black);
  // The packed rows (height * bytesPerRow bytes), for fast drawing.
  const uint8_t* row(int y) const { return bits_.data() + size_t(y) * size_t(bytesPerRow_); }

  // A straight line between two pixels, both ends included (Bresenham).
  void drawLine(int x0, int y0, int x1, int y1, bool black);
  // A pen stroke: the connected line through the points in order.
  void drawStroke(const std::vector<PixelPoint>& points, bool black);
  // The outline, or the whole area, of the rectangle.
  void drawRect(const PixelRect& rect, bool black, bool filled);
  // Turns the 4-connected area of the pixel's colour that holds (x, y) into
  // black or white (a scanline fill over 64-pixel words). The number of pixels changed; 0 when
  // (x, y) is outside or already has that colour.
  int floodFill(int x, int y, bool black);

  // The part of the picture inside rect, as a picture of its own (white
  // where rect leaves the picture).
  Picture copy(const PixelRect& rect) const;
  // Lays picture at (x, y), clipped to this picture.
  void paste(const Picture& picture, int x, int y);
  void fill(const PixelRect& rect, bool black);
  void invert(const PixelRect& rect);
  // The pixels of rect move by (dx, dy); where they were becomes white, and
  // what moves outside the picture is lost.
  void move(const PixelRect& rect, int dx, int dy);

  void invert();
  // Left and right exchanged.
  void mirrorHorizontally();
  // Top and bottom exchanged.
  void mirrorVertically();
  // Every pixel moves one step (dx, dy each -1, 0 or 1); the pixels that
  // leave are lost and the row or column that comes in is white.
  void shift(int dx, int dy);

  bool operator==(const Picture& other) const;

 private:
  uint8_t& byteAt(int x, int y) { return bits_[size_t(y) * size_t(bytesPerRow_) + size_t(x >> 3)]; }
  // Black or white over x0..x1 of row y (clipped by the caller).
  void fillSpan(int y, int x0, int x1, bool black);

  int width_ = 0, height_ = 0, bytesPerRow_ = 0;
  std::vector<uint8_t> bits_;  // height * bytesPerRow
  std::string tail_;           // the bytes of an incomplete last row
};

}  // namespace editor
