// The filter test of eight words at a time with AVX2: the halves' hashes by
// 32-bit multiplication, the filter words by gathers. Other processors get
// the plain test (port::hasAvx2() false).
#include "core/filtermarks.h"

#include "core/port/cpu.h"

#ifdef PORT_X86
#include <immintrin.h>
#endif

namespace core::patternindex {

#ifdef PORT_X86
namespace {

// Bit 0 of each lane: whether the filter holds both bits of the lane's hash.
PORT_AVX2 inline __m256i filterBit(const uint64_t* filter, __m256i hash, __m128i shift,
                                   __m128i shift5) {
  const __m256i low5 = _mm256_set1_epi32(31);
  // The top bits of the hash, those left after the shift, number the filter's first bit.
  const __m256i first = _mm256_srl_epi32(hash, shift);
  // The filter's 64-bit words are read as 32-bit ones, which little-endian order allows: bit 37 of
  // the filter is bit 5 of 32-bit word 1.
  const __m256i word =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(filter), _mm256_srli_epi32(first, 5), 4);
  // The second bit lies in the same 32-bit word, so one gather serves both. Its place comes from
  // the five hash bits just below those of first.
  const __m256i second = _mm256_and_si256(_mm256_srl_epi32(hash, shift5), low5);
  // The variable shift gives 0 for counts above 31, hence the masking with low5. Bits above bit 0
  // are leftovers that the caller must drop.
  return _mm256_and_si256(_mm256_srlv_epi32(word, _mm256_and_si256(first, low5)),
                          _mm256_srlv_epi32(word, second));
}

// Each caller passes constants for kWide and kNarrow, which the inlining folds.
PORT_AVX2 inline uint32_t marks(const uint8_t* p, const FilterView& f, bool kWide, bool kNarrow) {
  const __m256i mulLow = _mm256_set1_epi32(static_cast<int>(kFilterMulLow));
  const __m256i mulHigh = _mm256_set1_epi32(static_cast<int>(kFilterMulHigh));
  const __m128i wideShift = _mm_cvtsi32_si128(static_cast<int>(f.wideShift));
  const __m128i narrowShift = _mm_cvtsi32_si128(static_cast<int>(f.narrowShift));
  // The shifts must be at least 5, or this unsigned subtraction wraps and the huge count turns
  // every second position into 0.
  const __m128i wideShift5 = _mm_cvtsi32_si128(static_cast<int>(f.wideShift - 5));
  const __m128i narrowShift5 = _mm_cvtsi32_si128(static_cast<int>(f.narrowShift - 5));
  uint32_t all = 0;
  for (size_t g = 0; g < kMarkBlock / 8; ++g) {
    const __m256 a =
        _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * g)));
    const __m256 b =
        _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * g + 32)));
    // The low and the high halves of words 0, 1, 4, 5, 2, 3, 6, 7.
    const __m256i low = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
    // 0x88 takes the even 32-bit elements and 0xDD the odd ones, within each 128-bit half; that is
    // why words 4 and 5 come before 2 and 3.
    const __m256i high = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD));
    const __m256i lowHash = _mm256_mullo_epi32(low, mulLow);
    __m256i look = _mm256_setzero_si256();
    if (kWide) {
      const __m256i hash = _mm256_xor_si256(lowHash, _mm256_mullo_epi32(high, mulHigh));
      look = _mm256_or_si256(look, filterBit(f.wide, hash, wideShift, wideShift5));
    }
    if (kNarrow) {
      // Both halves are multiplied by mulLow, so equal halves hash alike, and either one passing
      // marks the word.
      look = _mm256_or_si256(look, filterBit(f.narrow, lowHash, narrowShift, narrowShift5));
      look = _mm256_or_si256(
          look, filterBit(f.narrow, _mm256_mullo_epi32(high, mulLow), narrowShift, narrowShift5));
    }
    // Moving bit 0 to the sign bit discards the leftovers, and movemask then takes one bit a lane.
    const auto lanes =
        static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(look, 31))));
    // Back to word order.
    const uint32_t words = (lanes & 0xC3) | ((lanes & 0x0C) << 2) | ((lanes & 0x30) >> 2);
    // Lane 2 holds word 4, so its bit moves up by two; in group 1 that word ends as bit 12.
    all |= words << (8 * g);
  }
  return all;
}

PORT_AVX2 uint32_t marksBoth(const uint8_t* p, const FilterView& f) {
  return marks(p, f, true, true);
}
PORT_AVX2 uint32_t marksWide(const uint8_t* p, const FilterView& f) {
  return marks(p, f, true, false);
}
PORT_AVX2 uint32_t marksNarrow(const uint8_t* p, const FilterView& f) {
  return marks(p, f, false, true);
}

}  // namespace

// Reads all 8 * kMarkBlock bytes from p, however few words the caller needs, and must run only
// where port::hasAvx2() is true.
template <>
uint32_t filterMarksVector<true, true>(const uint8_t* p, const FilterView& f) {
  return marksBoth(p, f);
}
template <>
uint32_t filterMarksVector<true, false>(const uint8_t* p, const FilterView& f) {
  return marksWide(p, f);
}
template <>
uint32_t filterMarksVector<false, true>(const uint8_t* p, const FilterView& f) {
  return marksNarrow(p, f);
}
#else
// Without PORT_X86 the plain test covers the same kMarkBlock words, so the marks mean the same.
template <>
uint32_t filterMarksVector<true, true>(const uint8_t* p, const FilterView& f) {
  return filterMarksScalar<true, true>(p, kMarkBlock, f);
}
template <>
uint32_t filterMarksVector<true, false>(const uint8_t* p, const FilterView& f) {
  return filterMarksScalar<true, false>(p, kMarkBlock, f);
}
template <>
uint32_t filterMarksVector<false, true>(const uint8_t* p, const FilterView& f) {
  return filterMarksScalar<false, true>(p, kMarkBlock, f);
}
#endif

}  // namespace core::patternindex
