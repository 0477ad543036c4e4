// A drawing surface in memory (a 32-bit QImage) with the raster operations the
// programs draw with: set and read single pixels, filled rectangles, block
// copies (also overlapping, within one surface), stretching copies and the
// drawing of a 1-bit device-independent bitmap. Colours are ColorRef values:
// red in the low byte, then green, then blue. Everything outside a surface is
// clipped; nothing here fails.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>
#include <span>

namespace core {

using ColorRef = uint32_t;
constexpr ColorRef rgb(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr ColorRef kWhite = rgb(255, 255, 255);
constexpr ColorRef kBlack = rgb(0, 0, 0);
constexpr ColorRef kPaleYellow = rgb(255, 255, 200);

class Surface {
 public:
  explicit Surface(int width = 0, int height = 0, ColorRef fill = kWhite);

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  // New size; the content is dropped and filled with the colour.
  void resize(int width, int height, ColorRef fill = kWhite);
  void clear(ColorRef fill);

  void setPixelV(int x, int y, ColorRef colour);
  // The colour at (x, y), or -1 outside the surface.
  int64_t pixel(int x, int y) const;
  void fillRect(int x, int y, int width, int height, ColorRef colour);

  // Replaces the content by an image (converted to 32 bits); the surface
  // takes its size.
  void setImage(const QImage& image);
  const QImage& image() const { return image_; }
  // Raw row access for fast drawing. REQUIRES: 0 <= y < height().
  uint32_t* scanLine(int y) { return reinterpret_cast<uint32_t*>(image_.scanLine(y)); }

 private:
  QImage image_;  // Format_RGB32
};

// ColorRef <-> the 0xAARRGGBB value of a QImage pixel.
constexpr uint32_t toArgb(ColorRef c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr ColorRef fromArgb(uint32_t argb) {
  return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}
// The ColorRef of a Qt colour (its alpha dropped).
inline ColorRef toColorRef(const QColor& colour) { return fromArgb(colour.rgb()); }

// Copies a width x height block from (sx, sy) of src to (x, y) of dst;
// src and dst may be the same surface and overlap.
void bitBlt(Surface& dst, int x, int y, int width, int height, const Surface& src, int sx, int sy);

// Copies the source rectangle scaled to the destination rectangle (nearest
// pixel, no smoothing, so black and white stay exact).
void stretchBlt(Surface& dst, int x, int y, int width, int height, const Surface& src, int sx,
                int sy, int sourceWidth, int sourceHeight);

// The information header of a device-independent bitmap; a negative height
// means the first row in the bits is the top row.
struct DibHeader {
  uint32_t headerSize = 40;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 1;
  uint16_t bitCount = 1;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t colorsUsed = 0;
  uint32_t colorsImportant = 0;
};
// One colour table entry: blue, green, red, reserved.
struct DibColor {
  uint8_t blue = 0, green = 0, red = 0, reserved = 0;
};

// Draws rows 0..rows-1 of a 1-bit bitmap (rows padded to 4 bytes) at (x, y),
// width x height pixels, with the two-entry colour table.
void setDIBitsToDevice(Surface& dst, int x, int y, int width, int height, int rows,
                       std::span<const uint8_t> bits, const DibHeader& header,
                       const DibColor (&colors)[2]);

}  // namespace core
