// The bit string routines that the programs once drew and read pictures
// with, one '0' or '1' character per pixel. The programs now use the byte
// helpers of mathconv.h; tests, benchmarks and fuzzers keep these as the slow
// model that the fast code is checked and measured against.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/mathconv.h"

namespace core {

// Sum of 2^position over the characters equal to '1', the last at position 0.
// Throws MathError(Overflow) above 32767.
inline int16_t BinToInt(std::string_view bits) {
  uint32_t sum = 0;
  const size_t n = bits.size();
  for (size_t i = 0; i < n; ++i) {
    if (bits[i] != '1') continue;
    const size_t position = n - 1 - i;
    // Bit 15 alone is 32768, already out of range; fifteen lower bits are
    // at most 32767, so no further check is needed.
    if (position >= 15) throw MathError(MathError::Kind::Overflow);
    sum |= 1u << position;
  }
  return static_cast<int16_t>(sum);
}

// Binary digits of value, most significant first, padded with '0' to
// minWidth; never cut. A value of 0 or below gives minWidth zeros.
inline std::string IntToBin(int16_t value, double minWidth) {
  std::string digits;
  for (int v = value; v > 0; v /= 2) digits.push_back(v % 2 != 0 ? '1' : '0');
  // A padding width that no string could hold is a numeric fault of the
  // caller, not a request to exhaust memory.
  if (minWidth > 2147483647.0) throw MathError(MathError::Kind::Overflow);
  if (minWidth > static_cast<double>(digits.size())) {
    const size_t width = static_cast<size_t>(std::ceil(minWidth));
    digits.append(width - digits.size(), '0');
  }
  return std::string(digits.rbegin(), digits.rend());
}

}  // namespace core
