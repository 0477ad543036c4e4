// The first step of the word scan (wordindex.h): which words of a block pass
// the filters of the two word sizes, a bit a word. The vector version (AVX2,
// filtermarks_avx2.cpp) tests eight words at a time and gives the same bits
// as the plain one. Internal to the core's search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/patternindex.h"
#include "core/port/cpu.h"

namespace core::patternindex {

// The filters as the word indexes hold them: bit b of a filter is bit b % 64
// of its word b / 64, and a hash picks bit hash >> shift.
struct FilterView {
  const uint64_t* wide;
  unsigned wideShift;
  const uint64_t* narrow;
  unsigned narrowShift;
};

inline constexpr size_t kMarkBlock = 32;  // words a block

// A key sets two bits of one 32-bit filter word: the top bits of its hash
// give the first (and so the word), the five below them the second. Two bits
// let through far fewer words that are no key than one bit in the same room.
template <typename F>
void forEachFilterBit(uint32_t hash, unsigned shift, F f) {
  const uint32_t first = hash >> shift;
  const uint32_t second = (first & ~31u) | ((hash >> (shift - 5)) & 31);
  f(first);
  if (second != first) f(second);
}

// Bit 0: whether both bits of the hash are set.
inline uint64_t filterPasses(const uint64_t* filter, unsigned shift, uint32_t hash) {
  const uint32_t first = hash >> shift;
  const uint64_t word = filter[first >> 6];
  return (word >> (first & 63)) & (word >> ((first & 32) | ((hash >> (shift - 5)) & 31)));
}

// Bit j: the 8-byte word at p + 8 j passes the wide filter (kWide) or, by one
// of its halves, the narrow one (kNarrow). words <= kMarkBlock.
template <bool kWide, bool kNarrow>
uint32_t filterMarksScalar(const uint8_t* p, size_t words, const FilterView& f) {
  uint32_t marks = 0;
  for (size_t j = 0; j < words; ++j) {
    uint64_t w;
    std::memcpy(&w, p + 8 * j, 8);
    const auto low = static_cast<uint32_t>(w);
    const auto high = static_cast<uint32_t>(w >> 32);
    const uint32_t lowHash = low * kFilterMulLow;
    uint64_t look = 0;
    if constexpr (kWide) {
      look |= filterPasses(f.wide, f.wideShift, lowHash ^ high * kFilterMulHigh);
    }
    if constexpr (kNarrow) {
      look |= filterPasses(f.narrow, f.narrowShift, lowHash) |
              filterPasses(f.narrow, f.narrowShift, high * kFilterMulLow);
    }
    marks |= static_cast<uint32_t>(look & 1) << j;
  }
  return marks;
}

// kMarkBlock words. REQUIRES: port::hasAvx2().
template <bool kWide, bool kNarrow>
uint32_t filterMarksVector(const uint8_t* p, const FilterView& f);
template <>
uint32_t filterMarksVector<true, true>(const uint8_t* p, const FilterView& f);
template <>
uint32_t filterMarksVector<true, false>(const uint8_t* p, const FilterView& f);
template <>
uint32_t filterMarksVector<false, true>(const uint8_t* p, const FilterView& f);

template <bool kWide, bool kNarrow>
uint32_t filterMarks(const uint8_t* p, const FilterView& f) {
  if (port::hasAvx2()) return filterMarksVector<kWide, kNarrow>(p, f);
  return filterMarksScalar<kWide, kNarrow>(p, kMarkBlock, f);
}

}  // namespace core::patternindex
