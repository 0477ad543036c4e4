// A 1-bit drawing canvas for the demo pictures, laid out as the phone stores
// them: rows of whole bytes, top row first, the most significant bit the
// leftmost pixel, a 1 bit black. Drawing outside the canvas is clipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

class Canvas {
 public:
  // width in pixels; every row is rounded up to whole bytes.
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerRow() const { return bytesPerRow_; }

  void set(int x, int y, bool black = true);
  void line(int x0, int y0, int x1, int y1, bool black = true);
  void rect(int x, int y, int w, int h, bool black = true);
  void fillRect(int x, int y, int w, int h, bool black = true);
  void circle(int cx, int cy, int r, bool black = true);
  void fillCircle(int cx, int cy, int r, bool black = true);

  // Text in the built-in 5x7 font, one blank column between characters,
  // every font pixel drawn as scale x scale pixels. Returns the width drawn.
  int text(int x, int y, std::string_view s, int scale = 1);
  static int textWidth(std::string_view s, int scale = 1);

  // The raster as bytes: bytesPerRow() * height() of them.
  std::string bytes() const;

 private:
  int width_;
  int height_;
  int bytesPerRow_;
  std::vector<uint8_t> bits_;
};

}  // namespace demo
