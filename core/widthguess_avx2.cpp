// The width guess's row counting in AVX2 vectors (widthguess_internal.h).
#include "core/port/cpu.h"
#include "core/widthguess_internal.h"

#ifdef PORT_X86
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace core::widthguess {

namespace {

// The 1 bits of each 64-bit lane, through the bits of each half byte.
PORT_AVX2 inline __m256i bitsSetInLanes(__m256i x) {
  const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2,
                                         1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(0x0F);
  const __m256i bytes =
      _mm256_add_epi8(_mm256_shuffle_epi8(table, _mm256_and_si256(x, low)),
                      _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(x, 4), low)));
  return _mm256_sad_epu8(bytes, _mm256_setzero_si256());
}

PORT_AVX2 inline void addThree(__m256i& high, __m256i& low, __m256i a, __m256i b, __m256i c) {
  const __m256i u = _mm256_xor_si256(a, b);
  high = _mm256_or_si256(_mm256_and_si256(a, b), _mm256_and_si256(u, c));
  low = _mm256_xor_si256(u, c);
}

// SlicedCount for the four words of a vector side by side, each lane its own
// count.
struct SlicedVectorCount {
  static constexpr size_t kSlices = 11;
  __m256i slice[kSlices];
  PORT_AVX2 SlicedVectorCount() { clear(kSlices); }
  // One store a slice: the empty asm keeps the compiler from making this a
  // call of memset (or a rep stos), which costs more than a block's rows.
  PORT_AVX2 void clear(size_t bits) {
    for (size_t i = 0; i < bits; ++i) {
      __m256i zero = _mm256_setzero_si256();
      asm("" : "+x"(zero));
      slice[i] = zero;
    }
  }
  PORT_AVX2 void carry(size_t from, __m256i x) {
    for (size_t i = from; i < kSlices && !_mm256_testz_si256(x, x); ++i) {
      const __m256i c = _mm256_and_si256(slice[i], x);
      slice[i] = _mm256_xor_si256(slice[i], x);
      x = c;
    }
  }
  PORT_AVX2 void add(const __m256i* x) {
    __m256i twosA, twosB, foursA, foursB, eights;
    addThree(twosA, slice[0], slice[0], x[0], x[1]);
    addThree(twosB, slice[0], slice[0], x[2], x[3]);
    addThree(foursA, slice[1], slice[1], twosA, twosB);
    addThree(twosA, slice[0], slice[0], x[4], x[5]);
    addThree(twosB, slice[0], slice[0], x[6], x[7]);
    addThree(foursB, slice[1], slice[1], twosA, twosB);
    addThree(eights, slice[2], slice[2], foursA, foursB);
    carry(3, eights);
  }
  // SlicedCount::moments lane by lane.
  PORT_AVX2 void moments(__m256i mask, size_t bits, __m256i& sum, __m256i& squares) const {
    sum = _mm256_setzero_si256();
    squares = _mm256_setzero_si256();
    for (size_t i = 0; i < bits; ++i) {
      const __m256i si = _mm256_and_si256(slice[i], mask);
      if (_mm256_testz_si256(si, si)) continue;
      const __m256i ones = bitsSetInLanes(si);
      sum =
          _mm256_add_epi64(sum, _mm256_sll_epi64(ones, _mm_cvtsi64_si128(static_cast<int64_t>(i))));
      squares = _mm256_add_epi64(
          squares, _mm256_sll_epi64(ones, _mm_cvtsi64_si128(static_cast<int64_t>(2 * i))));
      for (size_t j = i + 1; j < bits; ++j)
        squares = _mm256_add_epi64(
            squares, _mm256_sll_epi64(bitsSetInLanes(_mm256_and_si256(si, slice[j])),
                                      _mm_cvtsi64_si128(static_cast<int64_t>(i + j + 1))));
    }
  }
};

template <RowsCompared How>
PORT_AVX2 inline __m256i rowVector(const uint8_t* column, size_t r, size_t w) {
  __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + r * w));
  if constexpr (How == RowsCompared::kMergedInkOne)
    x = _mm256_or_si256(x,
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + (r + 1) * w)));
  if constexpr (How == RowsCompared::kMergedInkZero)
    x = _mm256_and_si256(
        x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + (r + 1) * w)));
  return x;
}

PORT_AVX2 inline __m256i lanesOf(const std::array<uint64_t, 4>& v) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v.data()));
}

PORT_AVX2 inline std::array<uint64_t, 4> wordsOf(__m256i v) {
  std::array<uint64_t, 4> out;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.data()), v);
  return out;
}

// The 1 bits of x, byte by byte, added to `differ`; every 31 rows (each
// byte at most 8) moved into the lanes of `observed`.
[[gnu::always_inline]] PORT_AVX2 inline void countDiffering(__m256i x, __m256i& differ,
                                                            size_t& pending, __m256i& observed) {
  const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2,
                                         1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(0x0F);
  differ = _mm256_add_epi8(
      differ,
      _mm256_add_epi8(_mm256_shuffle_epi8(table, _mm256_and_si256(x, low)),
                      _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(x, 4), low))));
  if (++pending == 31) {
    observed = _mm256_add_epi64(observed, _mm256_sad_epu8(differ, _mm256_setzero_si256()));
    differ = _mm256_setzero_si256();
    pending = 0;
  }
}

// Each lane's share of the bits expected to differ, over the bit positions
// in `columns` of a block of l rows, worked out as rowAgreementIn does (the
// same operations in the same order, so the same doubles).
template <size_t kLag>
[[gnu::always_inline]] PORT_AVX2 inline __m256d sharesOf(const SlicedVectorCount& count,
                                                         __m256i columns, size_t bits, size_t l) {
  __m256i sums, squares;
  count.moments(columns, bits, sums, squares);
  // l * sum - squares, below 2^32 each (a lane has 64 counts below 2^11),
  // and made a double through the mantissa of 2^52, exactly.
  const __m256i value = _mm256_sub_epi64(
      _mm256_mul_epu32(sums, _mm256_set1_epi64x(static_cast<long long>(l))), squares);
  const __m256i magic = _mm256_set1_epi64x(0x4330000000000000);
  const __m256d asDouble =
      _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(value, magic)), _mm256_castsi256_pd(magic));
  const auto ld = static_cast<double>(l);
  return _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), asDouble),
                                     _mm256_set1_pd(static_cast<double>(l - kLag))),
                       _mm256_set1_pd(ld * (ld - 1)));
}

// rowAgreementIn with the 8-byte chunks of a row four at a time, one in each
// lane of a vector, on a region followed by padFor(w) readable bytes. The
// same counts, and the same expected value to the bit: each chunk's and
// block's share of it is worked out as there and they are added in the same
// order (chunk by chunk, block by block).
template <RowsCompared How>
PORT_AVX2 RowAgreement rowAgreementInVectorsOf(const uint8_t* bytes, size_t n, size_t w) {
  RowAgreement result;
  constexpr bool kMerged = How != RowsCompared::kAdjacent;
  constexpr size_t kLag = kMerged ? 2 : 1;
  if (n < w) return result;
  const size_t span = kMerged ? n - w : n;
  const size_t tail = span % w;
  const size_t rows = span / w + (tail > 0 ? 1 : 0);
  if (rows <= kLag) return result;
  const size_t blocks = std::max<size_t>(1, span / kBlockBytes);
  const size_t chunks = (w + 7) / 8;
  // shares[chunk * (blocks + 1) + block]: the block's columns (in the last
  // block, the ones the shorter row reaches), then at [chunk * (blocks + 1) +
  // blocks] the last block's others (the share of 0 that rowAgreementIn
  // adds for those of the other blocks changes nothing).
  std::vector<double> shares(chunks * (blocks + 1), 0.0);
  __m256i observed = _mm256_setzero_si256();
  for (size_t group = 0; group < w; group += 32) {
    std::array<uint64_t, 4> maskWords{}, tailWords{}, restWords{};
    for (size_t lane = 0; lane < 4; ++lane) {
      const size_t chunk = group + 8 * lane;
      if (chunk >= w) continue;
      maskWords[lane] = firstBytes(w - chunk);
      tailWords[lane] = tail == 0 ? maskWords[lane] : chunk < tail ? firstBytes(tail - chunk) : 0;
      restWords[lane] = maskWords[lane] & ~tailWords[lane];
    }
    const __m256i mask = lanesOf(maskWords), tailMask = lanesOf(tailWords),
                  restMask = lanesOf(restWords);
    const size_t lanes = std::min<size_t>(4, chunks - group / 8);
    const uint8_t* column = bytes + group;
    SlicedVectorCount count;
    __m256i batch[8];
    for (size_t b = 0; b < blocks; ++b) {
      const size_t first = b * rows / blocks, end = (b + 1) * rows / blocks;
      const bool shortLast = tail > 0 && end == rows;
      const size_t length = end - first;
      const size_t bits = std::bit_width(length);
      count.clear(bits);
      const size_t whole = shortLast ? length - 1 : length;
      __m256i differ = _mm256_setzero_si256();
      size_t pending = 0;
      __m256i above = _mm256_setzero_si256(), twoAbove = _mm256_setzero_si256();
      size_t i = 0;
      for (; i < whole; ++i) {
        const __m256i x = _mm256_and_si256(rowVector<How>(column, first + i, w), mask);
        if (i >= kLag)
          countDiffering(_mm256_xor_si256(x, kLag == 1 ? above : twoAbove), differ, pending,
                         observed);
        twoAbove = above;
        above = x;
        batch[i % 8] = x;
        if (i % 8 == 7) count.add(batch);
      }
      for (size_t k = i - i % 8; k < i; ++k) count.carry(0, batch[k % 8]);
      if (shortLast) {
        const __m256i x = _mm256_and_si256(rowVector<How>(column, first + i, w), tailMask);
        if (i >= kLag)
          countDiffering(
              _mm256_and_si256(_mm256_xor_si256(x, kLag == 1 ? above : twoAbove), tailMask), differ,
              pending, observed);
        count.carry(0, x);
      }
      observed = _mm256_add_epi64(observed, _mm256_sad_epu8(differ, _mm256_setzero_si256()));
      // Lanes without columns get a share of 0, which adds nothing.
      alignas(32) double laneShares[2][4] = {};
      if (length > kLag)
        _mm256_store_pd(laneShares[0],
                        sharesOf<kLag>(count, shortLast ? tailMask : mask, bits, length));
      if (shortLast && length - 1 > kLag)
        _mm256_store_pd(laneShares[1], sharesOf<kLag>(count, restMask, bits, length - 1));
      for (size_t lane = 0; lane < lanes; ++lane) {
        double* chunkShares = &shares[(group / 8 + lane) * (blocks + 1)];
        chunkShares[b] = laneShares[0][lane];
        if (shortLast) chunkShares[blocks] = laneShares[1][lane];
      }
    }
  }
  for (uint64_t v : wordsOf(observed)) result.observed += v;
  for (double share : shares) result.expected += share;
  return result;
}

}  // namespace

PORT_AVX2 RowAgreement rowAgreementInVectors(const uint8_t* bytes, size_t n, size_t w,
                                             RowsCompared how) {
  switch (how) {
    case RowsCompared::kAdjacent:
      return rowAgreementInVectorsOf<RowsCompared::kAdjacent>(bytes, n, w);
    case RowsCompared::kMergedInkOne:
      return rowAgreementInVectorsOf<RowsCompared::kMergedInkOne>(bytes, n, w);
    case RowsCompared::kMergedInkZero:
      return rowAgreementInVectorsOf<RowsCompared::kMergedInkZero>(bytes, n, w);
  }
  return {};
}

}  // namespace core::widthguess
#endif
