// How picture bytes become pixels: rows of bytes-per-row bytes, top row
// first, the most significant bit leftmost, a 1 bit black. PutLine draws one
// row in a background colour of the caller's; DrawPatternFast draws a whole
// picture through a 1-bit device-independent bitmap. The reverse way, pixels
// to bits, is here too.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/status.h"
#include "imaging/surface.h"

namespace core {

// Draws one row (one character per byte) at pixel row y: 1 bits black, 0 bits
// in the background colour. Clipped at the surface's edges.
void PutLine(std::string_view strLine, int16_t offset, Surface& picture, ColorRef lngFarbe);

// Largest raster DrawPatternFast builds, in bytes.
inline constexpr uint64_t kMaxFastRasterBytes = 64ull * 1024 * 1024;

// Replaces hex by its TrimToRows form and draws it at (0, 0) black on white.
// An empty string or a bytes per row of 0 or less draws nothing. A picture
// whose padded raster would exceed kMaxFastRasterBytes is refused with an
// error and nothing is drawn.
Status DrawPatternFast(std::string& hex, int16_t bytesPerRow, Surface& picture);

// Pixel-to-bit rule of a replaced picture: a colour value (red + 256 green +
// 65536 blue) above 8355711 is a 0 bit, anything else a 1 bit.
constexpr bool isSetPixel(ColorRef colour) { return colour <= 8355711u; }

// Reads the width x height pixels of the surface row by row, left to right,
// by isSetPixel, repaints each pixel pure black or white, and packs every
// eight bits into two upper-case hex digits (bits carry over row ends; fewer
// than eight left at the end are dropped).
std::string surfaceToHex(Surface& surface, int width, int height);

}  // namespace core
