#include "widthguess.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define WITH_VECTOR_COUNTING 1
#endif

namespace core {

namespace {

// Keeps a region with only a few varying bits (fill with strays) from
// scoring high on chance agreements: in bits that differ.
constexpr double kPrior = 8.0;
// The least |horizontal agreement| of a picture-like width.
constexpr double kRunAgreement = 0.1;
constexpr size_t kRunsJudgedFrom = 256;
// In a region that long, fewer bytes than this that differ from the fill
// are strays, not a picture.
constexpr size_t kLeastVaryingBytes = 16;
// The least contrast of the rows as they are for the merged rows to count.
constexpr double kMergedFrom = 0.05;
// The widths scored, and one more as the last one's neighbour.
constexpr int kWidths = kMaxGuessWidth + 1;
// A divisor of a width whose contrast is at least this share of the
// width's is taken as the picture's width.
constexpr double kDivisorShare = 0.5;
// Rows are compared with the densities of their own block of rows, of at
// least this many bytes (and fewer than twice as many), so that kinds of
// data that follow each other, each with its own bytes per column, do not
// look like rows that agree.
constexpr size_t kBlockBytes = 256;

// Byte lane k holds bit k of the index: adding these counts the 1 bits of
// each bit position of up to 255 bytes at once.
constexpr std::array<uint64_t, 256> kSpread = [] {
  std::array<uint64_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    uint64_t lanes = 0;
    for (unsigned k = 0; k < 8; ++k)
      if ((b >> k) & 1u) lanes |= uint64_t{1} << (8 * k);
    table[b] = lanes;
  }
  return table;
}();

// The 1 bits of each bit position in each byte column of width w:
// ones[c * 8 + k] for column c and bit k. The column of byte i is i % w.
void countColumns(const uint8_t* bytes, size_t n, int width, std::vector<uint32_t>& ones,
                  std::vector<uint64_t>& lanes) {
  const auto w = static_cast<size_t>(width);
  ones.assign(w * 8, 0);
  lanes.assign(w, 0);
  auto flush = [&] {
    for (size_t c = 0; c < w; ++c) {
      for (size_t k = 0; k < 8; ++k)
        ones[c * 8 + k] += static_cast<uint32_t>((lanes[c] >> (8 * k)) & 0xFFu);
      lanes[c] = 0;
    }
  };
  int rows = 0;
  for (size_t start = 0; start < n; start += w) {
    const size_t m = std::min(w, n - start);
    const uint8_t* row = bytes + start;
    for (size_t c = 0; c < m; ++c) lanes[c] += kSpread[row[c]];
    if (++rows == 255) {
      flush();
      rows = 0;
    }
  }
  flush();
}

// Bytes of column c among the first n at width w.
double columnLength(size_t n, size_t w, size_t c) {
  return static_cast<double>(n / w + (c < n % w ? 1 : 0));
}

// A region's bytes followed by zero bytes, so that a whole word can be
// loaded at any byte of it, and a vector of 32 bytes at any column of any
// row (a last, shorter row included) at width w: w + 32 of them.
size_t padFor(size_t w) { return std::max<size_t>(8, w + 32); }

std::vector<uint8_t> padded(std::span<const uint8_t> region, size_t w) {
  std::vector<uint8_t> out(region.size() + padFor(w), 0);
  std::copy(region.begin(), region.end(), out.begin());
  return out;
}

uint64_t loadWord(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The bits of the first `count` bytes (at least 1) of a loaded word.
uint64_t firstBytes(size_t count) {
  if (count >= 8) return ~uint64_t{0};
  if constexpr (std::endian::native == std::endian::little)
    return (uint64_t{1} << (8 * count)) - 1;
  else
    return ~(~uint64_t{0} >> (8 * count));
}

unsigned bitsSet(uint64_t x) { return static_cast<unsigned>(std::popcount(x)); }

// One column of a full adder for 64 bit positions at once: a + b + c =
// 2 high + low.
void addThree(uint64_t& high, uint64_t& low, uint64_t a, uint64_t b, uint64_t c) {
  const uint64_t u = a ^ b;
  high = (a & b) | (u & c);
  low = u ^ c;
}

// Up to 2047 words counted bit position by bit position: slice j holds bit j
// of each position's count.
struct SlicedCount {
  std::array<uint64_t, 11> slice{};
  // The first `bits` slices set to 0, one store each: the empty asm keeps
  // the compiler from making this a call of memset (or a rep stos), which
  // costs more than a short block's rows.
  void clear(size_t bits) {
    for (size_t i = 0; i < bits; ++i) {
      uint64_t zero = 0;
#if defined(__GNUC__)
      asm("" : "+r"(zero));
#endif
      slice[i] = zero;
    }
  }
  void add(uint64_t x) {
    for (uint64_t& s : slice) {
      const uint64_t carry = s & x;
      s ^= x;
      x = carry;
      if (x == 0) break;
    }
  }
  // Eight words at once, through a tree of full adders.
  void add(const std::array<uint64_t, 8>& x) {
    uint64_t twosA, twosB, foursA, foursB, eights;
    addThree(twosA, slice[0], slice[0], x[0], x[1]);
    addThree(twosB, slice[0], slice[0], x[2], x[3]);
    addThree(foursA, slice[1], slice[1], twosA, twosB);
    addThree(twosA, slice[0], slice[0], x[4], x[5]);
    addThree(twosB, slice[0], slice[0], x[6], x[7]);
    addThree(foursB, slice[1], slice[1], twosA, twosB);
    addThree(eights, slice[2], slice[2], foursA, foursB);
    for (size_t i = 3; i < slice.size() && eights != 0; ++i) {
      const uint64_t carry = slice[i] & eights;
      slice[i] ^= eights;
      eights = carry;
    }
  }
  // Over the bit positions in `mask`: the sum of their counts and the sum of
  // the counts' squares, all counts below 2^bits.
  void moments(uint64_t mask, size_t bits, uint64_t& sum, uint64_t& squares) const {
    sum = 0;
    squares = 0;
    for (size_t i = 0; i < bits; ++i) {
      const uint64_t si = slice[i] & mask;
      if (si == 0) continue;
      sum += uint64_t{bitsSet(si)} << i;
      squares += uint64_t{bitsSet(si)} << (2 * i);
      for (size_t j = i + 1; j < bits; ++j)
        squares += uint64_t{bitsSet(si & slice[j])} << (i + j + 1);
    }
  }
};

// Hardware bit counting where the processor has it (chosen when the program
// loads); the rest of the build keeps to the baseline instruction set.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WITH_FAST_POPCOUNT __attribute__((target_clones("popcnt", "default")))
#else
#define WITH_FAST_POPCOUNT
#endif

// A word of row r at byte `column` of it, as compared: the row itself, or
// merged with the row below.
template <RowsCompared How>
inline uint64_t rowWord(const uint8_t* column, size_t r, size_t w) {
  uint64_t x = loadWord(column + r * w);
  if constexpr (How == RowsCompared::kMergedInkOne) x |= loadWord(column + (r + 1) * w);
  if constexpr (How == RowsCompared::kMergedInkZero) x &= loadWord(column + (r + 1) * w);
  return x;
}

// rowAgreement on a region followed by padFor(w) readable bytes. The rows compared
// are the region's (the merged ones: all but the last), a last shorter row
// included; each block is a run of whole rows of at least kBlockBytes bytes,
// the shorter row in the last block.
template <RowsCompared How>
[[gnu::always_inline]] inline RowAgreement rowAgreementIn(const uint8_t* bytes, size_t n,
                                                          size_t w) {
  RowAgreement result;
  constexpr bool kMerged = How != RowsCompared::kAdjacent;
  constexpr size_t kLag = kMerged ? 2 : 1;
  if (n < w) return result;
  const size_t span = kMerged ? n - w : n;
  const size_t tail = span % w;
  const size_t rows = span / w + (tail > 0 ? 1 : 0);
  if (rows <= kLag) return result;
  const size_t blocks = std::max<size_t>(1, span / kBlockBytes);
  for (size_t chunk = 0; chunk < w; chunk += 8) {
    const uint64_t mask = firstBytes(w - chunk);
    // The columns that the shorter last row reaches.
    const uint64_t tailMask = tail == 0 ? mask : chunk < tail ? firstBytes(tail - chunk) : 0;
    const uint8_t* column = bytes + chunk;
    SlicedCount count;
    std::array<uint64_t, 8> batch;
    for (size_t b = 0; b < blocks; ++b) {
      const size_t first = b * rows / blocks, end = (b + 1) * rows / blocks;
      const bool shortLast = tail > 0 && end == rows;
      const size_t length = end - first;
      const size_t bits = std::bit_width(length);
      count.clear(bits);
      // The rows before the last one, whole; batch[i % 8] is row first + i.
      const size_t whole = shortLast ? length - 1 : length;
      uint64_t observed = 0;
      size_t i = 0;
      for (; i < whole; ++i) {
        const uint64_t x = rowWord<How>(column, first + i, w) & mask;
        if (i >= kLag) observed += bitsSet(x ^ batch[(i - kLag) % 8]);
        batch[i % 8] = x;
        if (i % 8 == 7) count.add(batch);
      }
      for (size_t k = i - i % 8; k < i; ++k) count.add(batch[k % 8]);
      if (shortLast) {
        const uint64_t x = tailMask == 0 ? 0 : rowWord<How>(column, first + i, w) & tailMask;
        if (i >= kLag) observed += bitsSet((x ^ batch[(i - kLag) % 8]) & tailMask);
        count.add(x);
      }
      result.observed += observed;
      // Shuffled, two of the block's bytes in one column differ at a bit
      // position with m ones of L with chance 2 m (L - m) / (L (L - 1)).
      auto expect = [&](uint64_t columns, size_t l) {
        if (columns == 0 || l <= kLag) return;
        uint64_t sum = 0, squares = 0;
        count.moments(columns, bits, sum, squares);
        const auto ld = static_cast<double>(l);
        result.expected += 2.0 * static_cast<double>(l * sum - squares) *
                           static_cast<double>(l - kLag) / (ld * (ld - 1));
      };
      expect(shortLast ? tailMask : mask, length);
      if (shortLast) expect(mask & ~tailMask, length - 1);
    }
  }
  return result;
}

WITH_FAST_POPCOUNT
RowAgreement rowAgreementInWords(const uint8_t* bytes, size_t n, size_t w, RowsCompared how) {
  switch (how) {
    case RowsCompared::kAdjacent:
      return rowAgreementIn<RowsCompared::kAdjacent>(bytes, n, w);
    case RowsCompared::kMergedInkOne:
      return rowAgreementIn<RowsCompared::kMergedInkOne>(bytes, n, w);
    case RowsCompared::kMergedInkZero:
      return rowAgreementIn<RowsCompared::kMergedInkZero>(bytes, n, w);
  }
  return {};
}

#ifdef WITH_VECTOR_COUNTING
#define WITH_VECTORS __attribute__((target("avx2,popcnt")))

bool vectorsRun() {
  static const bool runs = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return runs;
}

// The 1 bits of each 64-bit lane, through the bits of each half byte.
WITH_VECTORS inline __m256i bitsSetInLanes(__m256i x) {
  const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2,
                                         1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(0x0F);
  const __m256i bytes =
      _mm256_add_epi8(_mm256_shuffle_epi8(table, _mm256_and_si256(x, low)),
                      _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(x, 4), low)));
  return _mm256_sad_epu8(bytes, _mm256_setzero_si256());
}

WITH_VECTORS inline void addThree(__m256i& high, __m256i& low, __m256i a, __m256i b, __m256i c) {
  const __m256i u = _mm256_xor_si256(a, b);
  high = _mm256_or_si256(_mm256_and_si256(a, b), _mm256_and_si256(u, c));
  low = _mm256_xor_si256(u, c);
}

// SlicedCount for the four words of a vector side by side, each lane its own
// count.
struct SlicedVectorCount {
  static constexpr size_t kSlices = 11;
  __m256i slice[kSlices];
  WITH_VECTORS SlicedVectorCount() { clear(kSlices); }
  // One store a slice: the empty asm keeps the compiler from making this a
  // call of memset (or a rep stos), which costs more than a block's rows.
  WITH_VECTORS void clear(size_t bits) {
    for (size_t i = 0; i < bits; ++i) {
      __m256i zero = _mm256_setzero_si256();
      asm("" : "+x"(zero));
      slice[i] = zero;
    }
  }
  WITH_VECTORS void carry(size_t from, __m256i x) {
    for (size_t i = from; i < kSlices && !_mm256_testz_si256(x, x); ++i) {
      const __m256i c = _mm256_and_si256(slice[i], x);
      slice[i] = _mm256_xor_si256(slice[i], x);
      x = c;
    }
  }
  WITH_VECTORS void add(const __m256i* x) {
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
  WITH_VECTORS void moments(__m256i mask, size_t bits, __m256i& sum, __m256i& squares) const {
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
WITH_VECTORS inline __m256i rowVector(const uint8_t* column, size_t r, size_t w) {
  __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + r * w));
  if constexpr (How == RowsCompared::kMergedInkOne)
    x = _mm256_or_si256(x,
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + (r + 1) * w)));
  if constexpr (How == RowsCompared::kMergedInkZero)
    x = _mm256_and_si256(
        x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + (r + 1) * w)));
  return x;
}

WITH_VECTORS inline __m256i lanesOf(const std::array<uint64_t, 4>& v) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v.data()));
}

WITH_VECTORS inline std::array<uint64_t, 4> wordsOf(__m256i v) {
  std::array<uint64_t, 4> out;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.data()), v);
  return out;
}

// The 1 bits of x, byte by byte, added to `differ`; every 31 rows (each
// byte at most 8) moved into the lanes of `observed`.
[[gnu::always_inline]] WITH_VECTORS inline void countDiffering(__m256i x, __m256i& differ,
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
[[gnu::always_inline]] WITH_VECTORS inline __m256d sharesOf(const SlicedVectorCount& count,
                                                            __m256i columns, size_t bits,
                                                            size_t l) {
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
WITH_VECTORS RowAgreement rowAgreementInVectorsOf(const uint8_t* bytes, size_t n, size_t w) {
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

WITH_VECTORS
RowAgreement rowAgreementInVectors(const uint8_t* bytes, size_t n, size_t w, RowsCompared how) {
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
#endif

// Rows of 8 bytes or more are counted in vectors where the processor has
// them, narrower ones a word a row.
RowAgreement rowAgreementOf(const uint8_t* bytes, size_t n, size_t w, RowsCompared how) {
#ifdef WITH_VECTOR_COUNTING
  if (w >= 8 && vectorsRun()) return rowAgreementInVectors(bytes, n, w, how);
#endif
  return rowAgreementInWords(bytes, n, w, how);
}

// What bitsSetIn counts: each byte's 1 bits, or the bits of each byte that
// differ from their neighbour on the right (bit k + 1 against bit k).
enum BitsCounted { kAsIs, kSideBySide };

// The bits counted over n bytes, eight at a time.
WITH_FAST_POPCOUNT
uint64_t bitsSetIn(const uint8_t* bytes, size_t n, BitsCounted counted) {
  // Within every byte of a word (the bit that a shift moves in across the
  // bytes is masked off, whichever the byte order).
  auto of = [counted](uint64_t x) {
    return counted == kAsIs ? x : (x ^ (x >> 1)) & 0x7F7F7F7F7F7F7F7Full;
  };
  uint64_t count = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) count += bitsSet(of(loadWord(bytes + i)));
  for (; i < n; ++i) count += bitsSet(of(bytes[i]));
  return count;
}

double agreementOf(const RowAgreement& a) {
  return (a.expected - static_cast<double>(a.observed)) / (a.expected + kPrior);
}

// The same for neighbouring bits within each byte (pixels side by side).
double horizontalAgreement(std::span<const uint8_t> region, int width,
                           const std::vector<uint32_t>& ones) {
  const auto w = static_cast<size_t>(width);
  const size_t n = region.size();
  double expected = 0;
  for (size_t c = 0; c < w; ++c) {
    const double length = columnLength(n, w, c);
    if (length < 1) continue;
    for (size_t k = 0; k + 1 < 8; ++k) {
      const double p = ones[c * 8 + k] / length, q = ones[c * 8 + k + 1] / length;
      expected += length * (p * (1 - q) + q * (1 - p));
    }
  }
  const uint64_t observed = bitsSetIn(region.data(), region.size(), kSideBySide);
  return (expected - static_cast<double>(observed)) / (expected + kPrior);
}

// Bytes that differ from the region's most common byte (its fill).
size_t varyingBytes(std::span<const uint8_t> region) {
  std::array<size_t, 256> counts{};
  for (uint8_t b : region) ++counts[b];
  return region.size() - *std::max_element(counts.begin(), counts.end());
}

struct Profile {
  std::array<double, kWidths + 2> exact{};    // A(w) of the rows as they are; index 0 unused
  std::array<double, kWidths + 2> merged{};   // A(w) of the rows merged in pairs
  std::array<double, kWidths + 2> widened{};  // A(w) with each ink pixel three wide
  std::array<bool, kWidths + 2> known{};      // the region holds two rows
  std::array<double, kWidths + 1> score{};
};

// A(w) less the larger of its neighbours' (and 0), never below 0. Width 1
// has one neighbour only; as the rows of every wider picture continue
// sideways at width 1, it is held against widths 2 and 3.
double contrastOf(const std::array<double, kWidths + 2>& a, const Profile& profile, size_t w) {
  double neighbours = w > 1 ? a[w - 1] : 0.0;
  if (profile.known[w + 1]) neighbours = std::max(neighbours, a[w + 1]);
  if (w == 1 && profile.known[3]) neighbours = std::max(neighbours, a[3]);
  return std::max(0.0, a[w] - std::max(neighbours, 0.0));
}

Profile profileOf(std::span<const uint8_t> region) {
  Profile profile;
  const size_t n = region.size();
  // Two rows merged into one: ink (the rarer bit value) in either. Dithered
  // rows that differ bit by bit agree in such pairs.
  const uint64_t inkOnes = bitsSetIn(region.data(), region.size(), kAsIs);
  const bool inkIsOne = 2 * inkOnes <= 8 * n;
  const RowsCompared merged = inkIsOne ? RowsCompared::kMergedInkOne : RowsCompared::kMergedInkZero;
  const std::vector<uint8_t> asIs = padded(region, kWidths);
  // Thin slanted lines move by a pixel from row to row: widened, their rows
  // overlap (within each byte; the rest of the row is not looked at).
  std::vector<uint8_t> widened = asIs;
  for (size_t i = 0; i < n; ++i) {
    const unsigned v = widened[i];
    widened[i] = inkIsOne ? static_cast<uint8_t>(v | (v << 1) | (v >> 1))
                          : static_cast<uint8_t>(v & ((v << 1) | 1u) & ((v >> 1) | 0x80u));
  }
  for (size_t w = 1; w <= static_cast<size_t>(kWidths); ++w) {
    if (n < 2 * w) break;
    profile.known[w] = true;
    profile.exact[w] = agreementOf(rowAgreementOf(asIs.data(), n, w, RowsCompared::kAdjacent));
    profile.widened[w] = agreementOf(rowAgreementOf(widened.data(), n, w, RowsCompared::kAdjacent));
  }
  // Merged rows r, r + 1 against rows r + 2, r + 3, worked out only for the
  // widths whose contrast reads them (0 where the region holds no 4 rows).
  std::array<bool, kWidths + 2> mergedDone{};
  auto mergedAt = [&](size_t w) {
    if (mergedDone[w]) return;
    mergedDone[w] = true;
    if (n >= 4 * w) profile.merged[w] = agreementOf(rowAgreementOf(asIs.data(), n, w, merged));
  };
  // Merging also lines up the two halves of a row at half its width, so the
  // merged rows count only where the rows as they are agree at all.
  std::array<double, kWidths + 1> contrast{};
  for (size_t w = 1; w <= static_cast<size_t>(kMaxGuessWidth); ++w) {
    if (!profile.known[w]) break;
    const double exact = contrastOf(profile.exact, profile, w);
    contrast[w] = std::max(exact, contrastOf(profile.widened, profile, w));
    if (exact >= kMergedFrom) {
      mergedAt(w);
      if (w > 1) mergedAt(w - 1);
      if (profile.known[w + 1]) mergedAt(w + 1);
      if (w == 1 && profile.known[3]) mergedAt(3);
      contrast[w] = std::max(contrast[w], contrastOf(profile.merged, profile, w));
    }
  }
  // A width takes credit from its multiples up to its own contrast, and
  // gives way to a divisor (other than 1) that agrees about as well.
  for (size_t w = 1; w <= static_cast<size_t>(kMaxGuessWidth); ++w) {
    double s = contrast[w];
    for (size_t k = 2; k * w <= static_cast<size_t>(kMaxGuessWidth); ++k)
      s += std::min(contrast[k * w], contrast[w]) / static_cast<double>(k);
    profile.score[w] = s;
  }
  for (size_t w = 4; w <= static_cast<size_t>(kMaxGuessWidth); ++w) {
    for (size_t v = 2; 2 * v <= w; ++v) {
      if (w % v != 0 || contrast[v] < kDivisorShare * contrast[w]) continue;
      profile.score[w] = std::min(profile.score[w], profile.score[v] * 0.99);
    }
  }
  return profile;
}

}  // namespace

bool rowCountingRuns(RowCounting counting) {
#ifdef WITH_VECTOR_COUNTING
  if (counting == RowCounting::kVectors) return vectorsRun();
#else
  if (counting == RowCounting::kVectors) return false;
#endif
  return true;
}

RowAgreement rowAgreement(std::span<const uint8_t> region, int width, RowsCompared rows,
                          RowCounting counting) {
  const auto w = static_cast<size_t>(width);
  const std::vector<uint8_t> bytes = padded(region, w);
  switch (counting) {
    case RowCounting::kFastest:
      break;
    case RowCounting::kWords:
      return rowAgreementInWords(bytes.data(), region.size(), w, rows);
    case RowCounting::kVectors:
#ifdef WITH_VECTOR_COUNTING
      if (vectorsRun()) return rowAgreementInVectors(bytes.data(), region.size(), w, rows);
#endif
      return {};
  }
  return rowAgreementOf(bytes.data(), region.size(), w, rows);
}

std::vector<WidthScore> scoreWidths(std::span<const uint8_t> region) {
  const Profile profile = profileOf(region);
  std::vector<WidthScore> ranked;
  for (int w = 1; w <= kMaxGuessWidth; ++w) {
    if (!profile.known[static_cast<size_t>(w)]) break;
    ranked.push_back({w, profile.score[static_cast<size_t>(w)]});
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const WidthScore& a, const WidthScore& b) { return a.score > b.score; });
  return ranked;
}

std::vector<WidthScore> guessWidth(std::span<const uint8_t> region, int best) {
  std::vector<WidthScore> ranked = scoreWidths(region);
  std::vector<WidthScore> picked;
  if (ranked.empty() || ranked.front().score < kPictureScore) return picked;
  if (region.size() >= kRunsJudgedFrom && varyingBytes(region) < kLeastVaryingBytes) return picked;
  // Runs side by side are judged at the best width's columns, in a region
  // long enough for code or a table to show its fields.
  std::vector<uint32_t> ones;
  std::vector<uint64_t> lanes;
  // Code and tables repeat every 2 or 4 bytes; their columns at a multiple
  // of 4 hold one field each, when the region is long enough to tell.
  int columns = std::lcm(ranked.front().width, 4);
  if (region.size() < 64 * static_cast<size_t>(columns)) columns = ranked.front().width;
  if (region.size() >= kRunsJudgedFrom) {
    countColumns(region.data(), region.size(), columns, ones, lanes);
    if (std::abs(horizontalAgreement(region, columns, ones)) < kRunAgreement) return picked;
  }
  for (const WidthScore& s : ranked) {
    if (static_cast<int>(picked.size()) >= best || s.score < kPictureScore) break;
    picked.push_back(s);
  }
  return picked;
}

}  // namespace core
