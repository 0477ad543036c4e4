/*
 * Makes test bytes by calculation alone, keeping no state between calls: one function tests each
 * pixel against a few shapes, the other steps a seeded xorshift generator.
 */
#include "finder/testing/fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace finder::testing {

std::vector<uint8_t> drawnPicture(int width, int rows, int pad, bool inverted) {
  // Pad bits lie past this limit, so they stay 0 even when inverted.
  const int pixels = 8 * width - pad;
  std::vector<uint8_t> out(static_cast<size_t>(width * rows), 0);
  const double cx = pixels / 2.0, cy = rows / 2.0;
  const double r = std::min(cx, cy) * 0.8;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < pixels; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      const bool ring = std::abs(d - r) < 1.2;
      const bool bar = y > rows / 6 && y < rows / 6 + 3 && x > pixels / 8 && x < pixels / 3;
      const bool stroke = std::abs((x - pixels / 4) - (y - rows / 4) * 0.7) < 1.0 && y > rows / 4;
      bool ink = ring || bar || stroke;
      if (inverted) ink = !ink;
      // The leftmost pixel is the top bit: x = 10 sets 0x20 in the row's second byte.
      if (ink) out[static_cast<size_t>(y * width + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return out;
}

std::vector<uint8_t> noiseBytes(size_t n, uint64_t seed) {
  std::vector<uint8_t> out(n);
  // The + 1 gives seed 0 a nonzero state; from state 0 the steps below would yield only zero
  // bytes.
  uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
  for (uint8_t& b : out) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    b = static_cast<uint8_t>(s >> 24);
  }
  return out;
}

}  // namespace finder::testing
