// The picture finder's first pass in AVX2 vectors (picturefinder_avx2.h):
// the same results as the plain loops of picturefinder.cpp.
#include "core/picturefinder_avx2.h"

#include "core/port/cpu.h"

#ifdef PORT_X86
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace core::picturefinder {

namespace {

constexpr size_t kCell = kVectorCell;

uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The 1 bits of each byte, through the bits of each half byte.
PORT_AVX2 inline __m256i bitsInBytes(__m256i x) {
  const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2,
                                         1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(0x0F);
  return _mm256_add_epi8(
      _mm256_shuffle_epi8(table, _mm256_and_si256(x, low)),
      _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(x, 4), low)));
}

// The 1 bits of each 64-bit lane.
PORT_AVX2 inline __m256i bitsInLanes(__m256i x) {
  return _mm256_sad_epu8(bitsInBytes(x), _mm256_setzero_si256());
}

PORT_AVX2 inline __m256i load256(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The costs of cells k, k + 1 and k + 2 added, for 32 cells k from p on.
PORT_AVX2 inline __m256i threeCells(const uint8_t* p) {
  return _mm256_add_epi8(_mm256_add_epi8(load256(p), load256(p + 1)), load256(p + 2));
}

// The windows at cells [k, k + 32) as bits. Up to three cells' costs are
// added as bytes (at most 3 * 64 bits) before they are widened.
PORT_AVX2 inline uint32_t windowMarks(const uint8_t* near, const uint8_t* ref, size_t window,
                                      __m256i minRef) {
  const __m256i zero = _mm256_setzero_si256();
  // Words of the cells 0-7 and 16-23 (low), 8-15 and 24-31 (high): packing
  // them back gives the cells' order.
  __m256i nearLow = zero, nearHigh = zero, refLow = zero, refHigh = zero;
  auto add = [&](__m256i n, __m256i r) PORT_AVX2 {
    nearLow = _mm256_add_epi16(nearLow, _mm256_unpacklo_epi8(n, zero));
    nearHigh = _mm256_add_epi16(nearHigh, _mm256_unpackhi_epi8(n, zero));
    refLow = _mm256_add_epi16(refLow, _mm256_unpacklo_epi8(r, zero));
    refHigh = _mm256_add_epi16(refHigh, _mm256_unpackhi_epi8(r, zero));
  };
  size_t j = 0;
  for (; j + 3 <= window; j += 3) add(threeCells(near + j), threeCells(ref + j));
  for (; j < window; ++j) add(load256(near + j), load256(ref + j));
  // Fails: ref < minRef, or near * 5 > ref * 3 (the sums stay below 2^15).
  auto fails = [&](__m256i n, __m256i r) PORT_AVX2 {
    const __m256i n5 = _mm256_add_epi16(_mm256_slli_epi16(n, 2), n);
    const __m256i r3 = _mm256_add_epi16(_mm256_slli_epi16(r, 1), r);
    return _mm256_or_si256(_mm256_cmpgt_epi16(minRef, r), _mm256_cmpgt_epi16(n5, r3));
  };
  const __m256i failed = _mm256_packs_epi16(fails(nearLow, refLow), fails(nearHigh, refHigh));
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(failed));
}

}  // namespace

PORT_AVX2 void costsVector(const uint8_t* b, size_t cells, size_t lag, uint8_t* costs) {
  // Four vectors of four cells each give cell 4 v + q in byte v of the
  // 64-bit lane q; the low dwords of the lanes, side by side, then hold the
  // sixteen costs transposed.
  const __m256i lowDwords = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m128i transpose = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  size_t k = 0;
  for (; k + 16 <= cells; k += 16) {
    const uint8_t* here = b + k * kCell;
    auto four = [&](size_t v) PORT_AVX2 {
      const auto* at = reinterpret_cast<const __m256i*>(here + 32 * v);
      const auto* below = reinterpret_cast<const __m256i*>(here + 32 * v + lag);
      return bitsInLanes(_mm256_xor_si256(_mm256_loadu_si256(at), _mm256_loadu_si256(below)));
    };
    const __m256i all = _mm256_or_si256(
        _mm256_or_si256(four(0), _mm256_slli_epi64(four(1), 8)),
        _mm256_or_si256(_mm256_slli_epi64(four(2), 16), _mm256_slli_epi64(four(3), 24)));
    const __m128i packed = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(all, lowDwords));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(costs + k), _mm_shuffle_epi8(packed, transpose));
  }
  for (; k < cells; ++k) {
    const uint8_t* here = b + k * kCell;
    costs[k] = static_cast<uint8_t>(std::popcount(load64(here) ^ load64(here + lag)));
  }
}

PORT_AVX2 void markWindowsVector(const uint8_t* near, const uint8_t* ref, size_t starts,
                                 size_t window, uint32_t minReference, uint64_t* marks) {
  const __m256i minRef = _mm256_set1_epi16(static_cast<short>(minReference));
  for (size_t f = 0; f < starts; f += 64) {
    // Fill matches its diagonal neighbours as well as the row below: where
    // none of the windows' cells has a bit to judge by, none passes.
    const __m256i any = _mm256_or_si256(_mm256_or_si256(load256(ref + f), load256(ref + f + 32)),
                                        load256(ref + f + 31 + window));
    if (_mm256_testz_si256(any, any)) {
      marks[f / 64] = 0;
      continue;
    }
    uint64_t bits = windowMarks(near + f, ref + f, window, minRef);
    bits |= uint64_t{windowMarks(near + f + 32, ref + f + 32, window, minRef)} << 32;
    if (starts - f < 64) bits &= (uint64_t{1} << (starts - f)) - 1;
    marks[f / 64] = bits;
  }
}

PORT_AVX2 void lesserVector(const uint8_t* left, const uint8_t* right, size_t cells, uint8_t* ref) {
  for (size_t k = 0; k < cells; k += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ref + k),
                        _mm256_min_epu8(load256(left + k), load256(right + k)));
  }
}

// Each byte's bits are added up as bytes for 31 rounds (at most 8 a round),
// then by lane into words.
PORT_AVX2 LaneCounts laneCountsVector(const uint8_t* b, size_t begin, size_t end, size_t w,
                                      size_t lanes) {
  LaneCounts c;
  size_t i = begin;
  if (end >= begin + 32) {
    // laneBytes[lane]: the bytes of that lane, in every vector (which
    // starts at begin + 32 k).
    __m256i laneBytes[4];
    for (size_t lane = 0; lane < lanes; ++lane) {
      alignas(32) std::array<uint8_t, 32> mask;
      for (size_t j = 0; j < 32; ++j) mask[j] = (begin + j) % lanes == lane ? 0xFF : 0x00;
      laneBytes[lane] = _mm256_load_si256(reinterpret_cast<const __m256i*>(mask.data()));
    }
    const __m256i zero = _mm256_setzero_si256();
    __m256i nearSums[4] = {zero, zero, zero, zero};
    __m256i sideSums[4] = {zero, zero, zero, zero};
    while (i + 32 <= end) {
      __m256i nearBytes = zero;
      __m256i sideBytes = zero;
      for (int round = 0; round < 31 && i + 32 <= end; ++round, i += 32) {
        const __m256i here = load256(b + i);
        auto differ = [&](size_t lag) PORT_AVX2 {
          return bitsInBytes(_mm256_xor_si256(here, load256(b + i + lag)));
        };
        nearBytes = _mm256_add_epi8(nearBytes, differ(w));
        sideBytes = _mm256_add_epi8(sideBytes, _mm256_min_epu8(differ(w - 1), differ(w + 1)));
      }
      for (size_t lane = 0; lane < lanes; ++lane) {
        nearSums[lane] = _mm256_add_epi64(
            nearSums[lane], _mm256_sad_epu8(_mm256_and_si256(nearBytes, laneBytes[lane]), zero));
        sideSums[lane] = _mm256_add_epi64(
            sideSums[lane], _mm256_sad_epu8(_mm256_and_si256(sideBytes, laneBytes[lane]), zero));
      }
    }
    auto total = [](__m256i v) PORT_AVX2 {
      alignas(32) std::array<uint64_t, 4> q;
      _mm256_store_si256(reinterpret_cast<__m256i*>(q.data()), v);
      return static_cast<uint32_t>(q[0] + q[1] + q[2] + q[3]);
    };
    for (size_t lane = 0; lane < lanes; ++lane) {
      c.near[lane] = total(nearSums[lane]);
      c.side[lane] = total(sideSums[lane]);
      c.count[lane] = static_cast<uint32_t>((i - begin) / lanes);
    }
  }
  for (; i < end; ++i) {
    auto differ = [&](size_t lag) {
      return static_cast<uint32_t>(std::popcount(static_cast<unsigned>(b[i] ^ b[i + lag])));
    };
    c.near[i % lanes] += differ(w);
    c.side[i % lanes] += std::min(differ(w - 1), differ(w + 1));
    ++c.count[i % lanes];
  }
  return c;
}

}  // namespace core::picturefinder
#endif
