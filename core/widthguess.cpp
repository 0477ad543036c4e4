#include "core/widthguess.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>

#include "core/port/cpu.h"
#include "core/widthguess_internal.h"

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
using widthguess::firstBytes;
using widthguess::kBlockBytes;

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

[[gnu::always_inline]] inline unsigned bitsSet(uint64_t x) {
  return static_cast<unsigned>(std::popcount(x));
}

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

[[gnu::always_inline]] inline RowAgreement rowAgreementInWordsOf(const uint8_t* bytes, size_t n,
                                                                 size_t w, RowsCompared how) {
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

// The same with the processor's bit counting instruction (the same counts).
PORT_POPCNT RowAgreement rowAgreementInWordsPopcnt(const uint8_t* bytes, size_t n, size_t w,
                                                   RowsCompared how) {
  return rowAgreementInWordsOf(bytes, n, w, how);
}

RowAgreement rowAgreementInWords(const uint8_t* bytes, size_t n, size_t w, RowsCompared how) {
  if (port::hasPopcnt()) return rowAgreementInWordsPopcnt(bytes, n, w, how);
  return rowAgreementInWordsOf(bytes, n, w, how);
}

// Rows of 8 bytes or more are counted in vectors where the processor has
// them, narrower ones a word a row.
RowAgreement rowAgreementOf(const uint8_t* bytes, size_t n, size_t w, RowsCompared how) {
#ifdef PORT_X86
  if (w >= 8 && port::hasAvx2()) return widthguess::rowAgreementInVectors(bytes, n, w, how);
#endif
  return rowAgreementInWords(bytes, n, w, how);
}

// What bitsSetIn counts: each byte's 1 bits, or the bits of each byte that
// differ from their neighbour on the right (bit k + 1 against bit k).
enum BitsCounted { kAsIs, kSideBySide };

// The bits counted over n bytes, eight at a time.
[[gnu::always_inline]] inline uint64_t bitsSetInOf(const uint8_t* bytes, size_t n,
                                                   BitsCounted counted) {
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

PORT_POPCNT uint64_t bitsSetInPopcnt(const uint8_t* bytes, size_t n, BitsCounted counted) {
  return bitsSetInOf(bytes, n, counted);
}

uint64_t bitsSetIn(const uint8_t* bytes, size_t n, BitsCounted counted) {
  if (port::hasPopcnt()) return bitsSetInPopcnt(bytes, n, counted);
  return bitsSetInOf(bytes, n, counted);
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
#ifdef PORT_X86
  if (counting == RowCounting::kVectors) return port::hasAvx2();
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
#ifdef PORT_X86
      if (port::hasAvx2())
        return widthguess::rowAgreementInVectors(bytes.data(), region.size(), w, rows);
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
