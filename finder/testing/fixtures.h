// Small fixtures for the finder's tests: a picture drawn by code (rings
// and strokes, as icons and words have), code-like noise, and an image that
// holds pictures among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace finder::testing {

// A picture of width bytes per row and rows rows: a ring, a bar and a
// diagonal stroke, its last (8 - pad) % 8 bits of each row left blank as
// pad bits; inverted when asked.
std::vector<uint8_t> drawnPicture(int width, int rows, int pad = 3, bool inverted = false);

// Bytes of no structure (as compressed data has), the same for a seed.
std::vector<uint8_t> noiseBytes(size_t n, uint64_t seed);

}  // namespace finder::testing
