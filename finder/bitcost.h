// Code lengths in bits: the cost of a binary event whose probability is
// held in 12 bits (1 to 4095 of 4096), and a fast base-2 logarithm for the
// byte models. Both models of the finder count in these units, so that
// their lengths compare.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace finder {

inline constexpr int kProbabilityBits = 12;
inline constexpr int kProbabilityOne = 1 << kProbabilityBits;

// costOfOne()[p]: -log2(p / 4096), the bits to code an event of probability
// p / 4096; [0] is a large finite value.
const std::array<float, kProbabilityOne + 1>& costTable();

// log2(x) for a positive, normal x, within 0.01.
inline float fastLog2(float x) {
  const auto bits = std::bit_cast<uint32_t>(x);
  const auto exponent = static_cast<float>(static_cast<int>(bits >> 23) - 128);
  const float m = std::bit_cast<float>((bits & 0x7FFFFFu) | 0x3F800000u);  // [1, 2)
  // The polynomial gives 1 + log2(m), the exponent one less.
  return exponent + (-0.34484843f * m + 2.02466578f) * m - 0.67487759f;
}

// 2^-bits for bits >= 0 (up to 126), within 0.2 % of it.
inline float fastExp2Neg(float bits) {
  const float x = -bits;
  const float whole = static_cast<float>(static_cast<int>(x) -
                                         (x < static_cast<float>(static_cast<int>(x)) ? 1 : 0));
  const float f = x - whole;  // [0, 1)
  const float m = 1.0f + f * (0.6960656f + f * (0.2244635f + f * 0.0794220f));
  return std::bit_cast<float>(std::bit_cast<uint32_t>(m) +
                              (static_cast<uint32_t>(static_cast<int>(whole)) << 23));
}

// The one bits of a byte, from a table: the scan counts ink byte by byte,
// and a processor without a population count instruction would otherwise
// call a library function for each.
inline int bitsSet(uint8_t b) {
  static constexpr auto kTable = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
      t[static_cast<size_t>(v)] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(v)));
    return t;
  }();
  return kTable[b];
}

}  // namespace finder
