/*
 * Converts between packed one-bit rows, their hex text and 32-bit surface pixels. PutLine draws a
 * single row through a colour table kept per thread, DrawPatternFast decodes a whole hex pattern
 * into a bitmap and draws it in one call, and surfaceToHex turns pixels back into hex. Throughout,
 * the high bit of a byte is its leftmost pixel and a set bit means black.
 */
#include "imaging/raster.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/mathconv.h"

namespace core {

namespace {

// The eight pixels of every byte value in one background colour. The visual
// search draws hundreds of rows in the same colour, so the table of the last
// colour is kept; a new colour costs 2048 stores.
struct ByteToPixels {
  bool valid = false;
  ColorRef background = 0;
  std::array<std::array<uint32_t, 8>, 256> pixels;
};

const ByteToPixels& byteToPixels(ColorRef background) {
  // Being per thread, the table needs no lock. The reference returned stays valid, but the next
  // call on this thread with another colour overwrites what it refers to.
  thread_local ByteToPixels table;
  if (!table.valid || table.background != background) {
    const uint32_t black = toArgb(kBlack), other = toArgb(background);
    // Value 0xA0, for instance, makes pixels 0 and 2 black and the other six the background
    // colour.
    for (size_t value = 0; value < 256; ++value)
      for (size_t bit = 0; bit < 8; ++bit)
        table.pixels[value][bit] = (value & (0x80U >> bit)) ? black : other;
    table.background = background;
    table.valid = true;
  }
  return table;
}

}  // namespace

void PutLine(std::string_view strLine, int16_t offset, Surface& picture, ColorRef lngFarbe) {
  if (strLine.empty() || offset < 0 || offset >= picture.height()) return;
  const int width = picture.width();
  const auto& table = byteToPixels(lngFarbe).pixels;
  uint32_t* row = picture.scanLine(offset);
  // Whole bytes that fit, then the visible part of a byte cut at the edge.
  const size_t whole = std::min(strLine.size(), static_cast<size_t>(width / 8));
  for (size_t i = 0; i < whole; ++i)
    std::memcpy(row + 8 * i, table[static_cast<uint8_t>(strLine[i])].data(), 8 * sizeof(uint32_t));
  // At width 20 two bytes are copied whole and the third gives its first four pixels. A line
  // shorter than the surface leaves the pixels to its right untouched.
  if (whole < strLine.size() && width % 8 != 0) {
    const auto& last = table[static_cast<uint8_t>(strLine[whole])];
    std::copy_n(last.begin(), width % 8, row + 8 * whole);
  }
}

Status DrawPatternFast(std::string& hex, int16_t bytesPerRow, Surface& picture) {
  if (hex.empty() || bytesPerRow <= 0) return Status::Ok();
  hex = TrimToRows(std::move(hex), bytesPerRow);

  const uint64_t rowBytes = static_cast<uint64_t>(bytesPerRow);
  const uint64_t rows = hex.size() / 2 / rowBytes;
  if (rows == 0) return Status::Ok();
  // Bitmap rows start on four-byte boundaries: 5 bytes per row take a stride of 8, and the three
  // spare bytes stay zero.
  const uint64_t stride = (rowBytes + 3) / 4 * 4;
  const uint64_t rasterBytes = rows * stride;
  if (rasterBytes > kMaxFastRasterBytes)
    return Status::Error("picture too large: " + std::to_string(rasterBytes) + " bytes");

  std::vector<uint8_t> raster(rasterBytes, 0);
  const char* digits = hex.data();
  for (uint64_t r = 0; r < rows; ++r) {
    uint8_t* out = raster.data() + r * stride;
    for (uint64_t b = 0; b < rowBytes; ++b, digits += 2)
      out[b] = hexPairToByte(digits[0], digits[1]);
  }

  DibHeader header;
  header.width = static_cast<int32_t>(rowBytes * 8);
  // A negative height marks the rows as running from the top down, so the first hex row is drawn
  // topmost.
  header.height = -static_cast<int32_t>(rows);
  const DibColor colors[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  setDIBitsToDevice(picture, 0, 0, header.width, static_cast<int>(rows), static_cast<int>(rows),
                    raster, header, colors);
  return Status::Ok();
}

std::string surfaceToHex(Surface& surface, int width, int height) {
  std::string bytes;
  if (width <= 0 || height <= 0) return bytes;
  bytes.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) / 8);
  const uint32_t white = toArgb(kWhite), black = toArgb(kBlack);
  unsigned byte = 0;
  int bitCount = 0;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = y < surface.height() ? surface.scanLine(y) : nullptr;
    for (int x = 0; x < width; ++x) {
      bool set;
      if (row != nullptr && x < surface.width()) {
        // The surface is changed as it is read: each visited pixel is written back as pure black
        // or white, matching the bit emitted.
        set = isSetPixel(fromArgb(row[x]));
        row[x] = set ? black : white;
      } else {
        // Outside the surface a pixel reads as -1, which is no light colour.
        set = true;
      }
      byte = (byte << 1) | (set ? 1u : 0u);
      // Bits run on across row ends without padding: 12 by 2 pixels make 3 bytes, the middle one
      // shared by both rows. A remainder of fewer than eight bits is not emitted.
      if (++bitCount == 8) {
        bytes.push_back(static_cast<char>(byte));
        byte = 0;
        bitCount = 0;
      }
    }
  }
  return bytesToHex(bytes);
}

}  // namespace core
