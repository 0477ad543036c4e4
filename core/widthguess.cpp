#include "widthguess.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>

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

// (expected - observed) / (expected + prior) for the bits of bytes[i] and
// bytes[i + lag] over i < n - lag, the expectation from the columns of width w
// (the lag is a multiple of w).
double agreement(const uint8_t* bytes, size_t n, int width, size_t lag,
                 const std::vector<uint32_t>& ones) {
  const auto w = static_cast<size_t>(width);
  if (n <= lag) return 0;
  // Pairs in column c: its bytes that have one lag further down.
  double expected = 0;
  for (size_t c = 0; c < w; ++c) {
    const double length = columnLength(n, w, c);
    if (length < 1) continue;
    const double pairs = columnLength(n - lag, w, c);
    double differ = 0;
    for (size_t k = 0; k < 8; ++k) {
      const double p = ones[c * 8 + k] / length;
      differ += 2 * p * (1 - p);
    }
    // Drawing two bytes of the column without putting back.
    expected += length > 1 ? differ * pairs * length / (length - 1) : 0;
  }
  uint64_t observed = 0;
  for (size_t i = 0; i + lag < n; ++i)
    observed +=
        static_cast<unsigned>(std::popcount(static_cast<unsigned>(bytes[i] ^ bytes[i + lag])));
  return (expected - static_cast<double>(observed)) / (expected + kPrior);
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
  uint64_t observed = 0;
  for (uint8_t b : region)
    observed += static_cast<unsigned>(std::popcount(static_cast<unsigned>((b ^ (b >> 1)) & 0x7Fu)));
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
  const uint8_t* bytes = region.data();
  std::vector<uint32_t> ones;
  std::vector<uint64_t> lanes;
  // Two rows merged into one: ink (the rarer bit value) in either. Dithered
  // rows that differ bit by bit agree in such pairs.
  size_t inkOnes = 0;
  for (uint8_t b : region) inkOnes += static_cast<size_t>(std::popcount(static_cast<unsigned>(b)));
  const bool inkIsOne = 2 * inkOnes <= 8 * n;
  std::vector<uint8_t> merged;
  merged.reserve(n);
  // Thin slanted lines move by a pixel from row to row: widened, their rows
  // overlap (within each byte; the rest of the row is not looked at).
  std::vector<uint8_t> widened(region.begin(), region.end());
  for (uint8_t& b : widened) {
    const unsigned v = b;
    b = inkIsOne ? static_cast<uint8_t>(v | (v << 1) | (v >> 1))
                 : static_cast<uint8_t>(v & ((v << 1) | 1u) & ((v >> 1) | 0x80u));
  }
  for (int w = 1; w <= kWidths; ++w) {
    const auto wz = static_cast<size_t>(w);
    if (n < 2 * wz) break;
    profile.known[wz] = true;
    countColumns(bytes, n, w, ones, lanes);
    profile.exact[wz] = agreement(bytes, n, w, wz, ones);
    countColumns(widened.data(), n, w, ones, lanes);
    profile.widened[wz] = agreement(widened.data(), n, w, wz, ones);
    // Merged rows r, r + 1 against rows r + 2, r + 3.
    if (n >= 4 * wz) {
      merged.resize(n - wz);
      for (size_t i = 0; i + wz < n; ++i)
        merged[i] = inkIsOne ? static_cast<uint8_t>(bytes[i] | bytes[i + wz])
                             : static_cast<uint8_t>(bytes[i] & bytes[i + wz]);
      countColumns(merged.data(), merged.size(), w, ones, lanes);
      profile.merged[wz] = agreement(merged.data(), merged.size(), w, 2 * wz, ones);
    }
  }
  // Merging also lines up the two halves of a row at half its width, so the
  // merged rows count only where the rows as they are agree at all.
  std::array<double, kWidths + 1> contrast{};
  for (size_t w = 1; w <= static_cast<size_t>(kMaxGuessWidth); ++w) {
    if (!profile.known[w]) break;
    const double exact = contrastOf(profile.exact, profile, w);
    contrast[w] = std::max(exact, contrastOf(profile.widened, profile, w));
    if (exact >= kMergedFrom)
      contrast[w] = std::max(contrast[w], contrastOf(profile.merged, profile, w));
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
