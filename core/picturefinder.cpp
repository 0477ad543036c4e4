#include "core/picturefinder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/picturefinder_avx2.h"
#include "core/picturefinder_internal.h"
#include "core/port/cpu.h"

namespace core {

namespace {

// The first pass looks at the image in cells of eight bytes, one width w
// after the other: it counts the bits in which each cell differs from the
// eight bytes w further on (the "row below" at that width) and from those
// one byte to either side of it (diagonally below), and keeps the windows
// of a few cells that match the row below far better. Code, text, tables
// and noise match both about equally; fill matches neither test (it has
// no bits to judge by). The second pass takes each window byte by byte at
// its width: the run of bytes that keep matching, its exact first and last
// rows, breaks at headers between pictures, and the judgement of the
// region as a whole (below all, that every byte column of it is predicted
// by its own pixel statistics, which a table's random low byte never is).
constexpr size_t kCell = 8;
constexpr size_t kMaxWidth = static_cast<size_t>(kMaxPictureWidth);
// Bytes a cell's comparisons read.
constexpr size_t kCellReach = kCell + kMaxWidth + 1;

uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// costs[k]: the bits in which cell k differs from the eight bytes lag
// further on.
[[gnu::always_inline]] inline void costsOf(const uint8_t* b, size_t cells, size_t lag,
                                           uint8_t* costs) {
  for (size_t k = 0; k < cells; ++k) {
    const uint8_t* here = b + k * kCell;
    costs[k] = static_cast<uint8_t>(std::popcount(load64(here) ^ load64(here + lag)));
  }
}

PORT_POPCNT void costsPopcnt(const uint8_t* b, size_t cells, size_t lag, uint8_t* costs) {
  costsOf(b, cells, lag, costs);
}

void computeCosts(const uint8_t* b, size_t cells, size_t lag, uint8_t* costs) {
  if (port::hasPopcnt()) {
    costsPopcnt(b, cells, lag, costs);
    return;
  }
  costsOf(b, cells, lag, costs);
}

using picturefinder::costsVector;
using picturefinder::FirstPassWay;
using picturefinder::LaneCounts;
using picturefinder::laneCountsVector;
using picturefinder::lesserVector;
using picturefinder::markWindowsVector;
using picturefinder::SpanAt;
static_assert(kCell == picturefinder::kVectorCell);

// Windows of cells (at least two rows, at least three cells) whose costs
// at w are at most 0.6 of those at the diagonal neighbours,
// with enough differing bits there to judge by; overlapping windows join.
constexpr uint32_t kWindowRatioNum = 3;  // 0.6
constexpr uint32_t kWindowRatioDen = 5;
constexpr uint32_t kMinWindowReference = 8;  // bits a cell

size_t windowAt(size_t w) { return std::max<size_t>(3, (2 * w + kCell - 1) / kCell); }

// Room after each row of costs: the vector loops read (and ignore) up to
// 63 cells past the last window's last cell, and write up to 31 past the
// last cell.
constexpr size_t kCostPadding = 64;

// Bit f % 64 of marks[f / 64], for each of the first `starts` cells f: the
// window of cells [f, f + window) passes, by its costs at w (near) and
// those at the diagonal neighbours (ref: the lesser of the two, cell by
// cell). The window's sums slide along the cells.
void markWindowsPlain(const uint8_t* near, const uint8_t* ref, size_t starts, size_t window,
                      uint64_t* marks) {
  const uint32_t minRef = kMinWindowReference * static_cast<uint32_t>(window);
  uint32_t nearSum = 0;
  uint32_t refSum = 0;
  for (size_t k = 0; k < window; ++k) {
    nearSum += near[k];
    refSum += ref[k];
  }
  for (size_t first = 0; first < starts; first += 64) {
    uint64_t bits = 0;
    for (size_t f = first; f < std::min(starts, first + 64); ++f) {
      const bool pass = refSum >= minRef && nearSum * kWindowRatioDen <= refSum * kWindowRatioNum;
      bits |= uint64_t{pass} << (f - first);
      // The cell after the last window is padding: the sums are not used again.
      nearSum += near[f + window];
      nearSum -= near[f];
      refSum += ref[f + window];
      refSum -= ref[f];
    }
    marks[first / 64] = bits;
  }
}

// ref[k]: the lesser of left[k] and right[k].
void lesserPlain(const uint8_t* left, const uint8_t* right, size_t cells, uint8_t* ref) {
  for (size_t k = 0; k < cells; ++k) ref[k] = std::min(left[k], right[k]);
}

// The windows' spans, in the order of their cells: windows that overlap or
// touch join, and none holds a barred cell (barredTotal[k]: barred cells
// before cell k; empty when none is).
void spansOfMarks(const uint64_t* marks, size_t starts, size_t window, size_t w,
                  const std::vector<uint32_t>& barredTotal, std::vector<SpanAt>& spans) {
  const bool anyBarred = !barredTotal.empty();
  size_t openBegin = 0;
  size_t openEnd = 0;
  bool open = false;
  for (size_t word = 0; word < (starts + 63) / 64; ++word) {
    for (uint64_t bits = marks[word]; bits != 0; bits &= bits - 1) {
      const size_t first = word * 64 + static_cast<size_t>(std::countr_zero(bits));
      const size_t last = first + window;
      if (anyBarred && barredTotal[last] != barredTotal[first]) continue;
      if (open && first <= openEnd) {
        openEnd = last;
      } else {
        if (open) spans.push_back({openBegin * kCell, openEnd * kCell, w});
        open = true;
        openBegin = first;
        openEnd = last;
      }
    }
  }
  if (open) spans.push_back({openBegin * kCell, openEnd * kCell, w});
}

constexpr std::array<uint8_t, 256> kBits = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i)
    t[static_cast<size_t>(i)] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(i)));
  return t;
}();

constexpr uint32_t kLaneMinSideBits = 1;
constexpr uint32_t kLaneMinBytes = 24;
constexpr double kLaneMaxRatio = 0.8;

// Bits and bytes of each lane, byte by byte.
LaneCounts laneCountsPlain(const uint8_t* b, size_t begin, size_t end, size_t w, size_t lanes) {
  LaneCounts c;
  for (size_t i = begin; i < end; ++i) {
    const size_t lane = i % lanes;
    c.near[lane] += kBits[static_cast<uint8_t>(b[i] ^ b[i + w])];
    c.side[lane] += std::min(kBits[static_cast<uint8_t>(b[i] ^ b[i + w - 1])],
                             kBits[static_cast<uint8_t>(b[i] ^ b[i + w + 1])]);
    ++c.count[lane];
  }
  return c;
}

LaneCounts laneCountsOf(const uint8_t* b, size_t begin, size_t end, size_t w, size_t lanes,
                        FirstPassWay way) {
#ifdef PORT_X86
  if (way != FirstPassWay::kPlain && port::hasAvx2())
    return laneCountsVector(b, begin, end, w, lanes);
#endif
  return laneCountsPlain(b, begin, end, w, lanes);
}

// True unless the window [begin, end) matches its rows at width w in some
// byte lanes only: ARM code and pointer tables repeat every 4 bytes (Thumb
// code and UTF-16 text every 2), so at a multiple of that width the bytes
// of one lane (an instruction's condition and opcode, a pointer's high
// byte) match the row below while those of the other lanes match it no
// better than the bytes diagonally below. In a picture every lane that
// changes at all matches the row below far better.
bool agreesInEveryLane(const uint8_t* b, size_t n, size_t begin, size_t end, size_t w) {
  const size_t lanes = w % 4 == 0 ? 4 : w % 2 == 0 ? 2 : 1;
  if (lanes == 1) return true;
  end = std::min(end, n - w - 1);
  if (end <= begin) return true;
  const LaneCounts c = laneCountsOf(b, begin, end, w, lanes, FirstPassWay::kFastest);
  if (c.count[0] < kLaneMinBytes) return true;
  for (size_t lane = 0; lane < lanes; ++lane) {
    if (c.side[lane] >= kLaneMinSideBits * c.count[lane] &&
        static_cast<double>(c.near[lane]) > kLaneMaxRatio * c.side[lane])
      return false;
  }
  return true;
}

bool isFill(uint8_t v) { return v == 0x00 || v == 0xFF; }

// How different two vertically adjacent bytes are, in bits; a patterned
// byte over its exact complement (the rows of a checkerboard dither) counts
// as alike.
int differ(uint8_t a, uint8_t b) {
  const int p = kBits[static_cast<uint8_t>(a ^ b)];
  return p == 8 && kBits[static_cast<uint8_t>((a ^ (a >> 1)) & 0x7F)] >= 5 ? 0 : p;
}

// The excluded ranges, merged and sorted, asked about in O(log n).
class Exclusions {
 public:
  Exclusions(std::span<const ByteRange> ranges, uint64_t size) {
    for (const ByteRange& r : ranges) {
      const uint64_t lo = std::min(r.begin, size);
      const uint64_t hi = std::min(r.end, size);
      if (lo < hi) ranges_.push_back({lo, hi});
    }
    std::sort(ranges_.begin(), ranges_.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    std::vector<ByteRange> merged;
    for (const ByteRange& r : ranges_) {
      if (!merged.empty() && r.begin <= merged.back().end) {
        merged.back().end = std::max(merged.back().end, r.end);
      } else {
        merged.push_back(r);
      }
    }
    ranges_ = std::move(merged);
  }
  bool empty() const { return ranges_.empty(); }
  // True when [lo, hi) holds an excluded byte.
  bool overlaps(uint64_t lo, uint64_t hi) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), lo,
                               [](uint64_t v, const ByteRange& r) { return v < r.end; });
    return it != ranges_.end() && it->begin < hi;
  }

 private:
  std::vector<ByteRange> ranges_;
};

struct Segment {
  size_t begin;
  size_t fitEnd;     // after the last byte that matched the row below well
  size_t floor = 0;  // no region of it starts before this byte
};

// True when the ink of one byte is all in the other's: one row of a
// one-byte-wide shape going on from the other (a stroke, its end widening
// into a bar, its tip).
bool nested(uint8_t a, uint8_t c) {
  const auto both = static_cast<uint8_t>(a & c);
  return both == a || both == c;
}

// Stretches of one-byte-wide rows that repeat: a narrow picture (a scroll
// bar, a slider, a small arrow) is mostly a few byte values, each held for
// several rows, and each row shares ink with the one below it. Its rows
// match those two and three rows on as well as the next one, so that the
// comparison with the bytes diagonally below, which finds wider pictures,
// gives it no credit. A stretch is seeded by three equal bytes other than
// fill (which code, text and tables rarely hold) and reaches, both ways,
// as far as the rows go on from each other; the judgement is the region's.
std::vector<Segment> narrowStretches(const uint8_t* b, size_t n, const Exclusions& exclusions) {
  std::vector<Segment> out;
  constexpr size_t kMaxRows = 256;
  constexpr size_t kMinRows = 8;
  // A row goes on from the one next to it when they are nested. A blank or
  // full row says little of where it belongs: one is passed over only
  // between two rows nested with it.
  // The rows from `from` on (one step at a time) that go on from it.
  auto reach = [&](size_t from, long step) {
    size_t taken = 0;
    auto pos = [&](size_t k) { return static_cast<long>(from) + step * static_cast<long>(k); };
    auto inside = [&](size_t k) { return pos(k) >= 1 && static_cast<size_t>(pos(k)) < n; };
    auto at = [&](size_t k) { return b[static_cast<size_t>(pos(k))]; };
    while (taken < kMaxRows && inside(taken + 1)) {
      const uint8_t last = at(taken);
      const uint8_t v = at(taken + 1);
      if (!isFill(v) && nested(last, v)) {
        ++taken;
      } else if (isFill(v) && inside(taken + 2) && !isFill(at(taken + 2)) && nested(last, v) &&
                 nested(v, at(taken + 2))) {
        taken += 2;
      } else {
        break;
      }
    }
    return taken;
  };
  size_t i = 1;
  while (i + 3 < n) {
    // Eight bytes at a time while no three of them in a row are equal.
    if (i + 16 < n) {
      const uint64_t same = load64(b + i) ^ load64(b + i + 1);
      const uint64_t run = same | same >> 8;  // byte k zero: bytes k..k+2 equal
      constexpr uint64_t kLow = 0x0101010101010101ull;
      constexpr uint64_t kHigh = 0x8080808080808080ull;
      if (((run - kLow) & ~run & kHigh & 0x00FFFFFFFFFFFFFFull) == 0) {
        i += 7;
        continue;
      }
    }
    if (b[i] != b[i + 1] || b[i + 1] != b[i + 2]) {
      ++i;
      continue;
    }
    if (isFill(b[i])) {
      while (i + 3 < n && b[i + 1] == b[i]) ++i;
      continue;
    }
    const size_t up = reach(i, -1);
    const size_t down = reach(i + 2, 1);
    const size_t lo = i - up;
    size_t hi = i + 2 + down + 1;
    if (up == kMaxRows || down == kMaxRows) {
      // Taller than any narrow picture: a pattern, passed over whole.
      while (hi + 1 < n && nested(b[hi - 1], b[hi]) && !isFill(b[hi])) ++hi;
    } else if (hi - lo >= kMinRows && !exclusions.overlaps(lo, hi)) {
      out.push_back({lo, hi - 1, lo});
    }
    i = hi;
  }
  return out;
}

class Scanner {
 public:
  Scanner(std::span<const uint8_t> image, const Exclusions& exclusions)
      : b_(image.data()), n_(image.size()), exclusions_(exclusions) {}

  // Runs of bytes in [lo, hi) whose comparisons with the byte w further on
  // add up well: the rows (of width w) that continue each other. An
  // excluded byte ends a run.
  std::vector<Segment> segments(size_t lo, size_t hi, size_t w) const {
    std::vector<Segment> out;
    if (n_ <= w) return out;
    hi = std::min(hi, n_ - w);
    if (lo >= hi) return out;
    std::vector<uint8_t> barred(hi - lo, 0);
    if (!exclusions_.empty()) {
      for (size_t i = lo; i < hi; ++i) barred[i - lo] = exclusions_.overlaps(i, i + w + 1);
    }
    // Edges inside a picture cost a little; a header or foreign data
    // between two pictures costs more than a picture ever gains back.
    constexpr double kDrop = 40.0;
    constexpr double kMinSum = 6.0;
    double sum = 0;
    double best = 0;
    size_t start = lo;
    size_t bestEnd = lo;
    for (size_t i = lo; i < hi; ++i) {
      const double g = barred[i - lo] ? -1e9 : gainAt(i, w);
      sum += g;
      if (sum > best) {
        best = sum;
        bestEnd = i + 1;
      }
      if (sum <= 0 || sum < best - kDrop) {
        if (best >= kMinSum) out.push_back({start, bestEnd});
        if (sum > 0) i = bestEnd - 1;
        sum = 0;
        best = 0;
        start = i + 1;
        bestEnd = i + 1;
      }
    }
    if (best >= kMinSum) out.push_back({start, bestEnd});
    return out;
  }

  // How much better byte i matches the byte below it at width w than the
  // bytes diagonally below (at w - 1 and w + 1), less a little: positive
  // inside pictures, negative on average in everything else. Equal fill
  // bytes say nothing.
  double gainAt(size_t i, size_t w) const {
    const uint8_t a = b_[i];
    const uint8_t below = b_[i + w];
    if (a == below && isFill(a)) return -0.01;
    const int nearDiff = differ(a, below);
    if (w == 1) {
      const int side = std::min(differ(a, static_cast<uint8_t>(below >> 1)),
                                differ(a, static_cast<uint8_t>(below << 1)));
      return side - nearDiff - kGainBias;
    }
    const int right = i + w + 1 < n_ ? differ(a, b_[i + w + 1]) : 8;
    const int left = differ(a, b_[i + w - 1]);
    return 0.5 * (left + right) - nearDiff - kGainBias;
  }
  static constexpr double kGainBias = 0.5;

  // The regions of a segment: usually one; pictures packed one after the
  // other at one width, each behind a header, are split at the headers.
  // A framed picture seen at a multiple of its width only may fail as a
  // region there, as one of its rows there holds a frame line and foreign
  // bytes beside it: it is then taken at its own width, up to its lines.
  // A segment taller than any picture (a repeating pattern, or a block of
  // pictures packed at one width) is taken a part of kMaxRegionRows rows at
  // a time, so that the work on each region stays bounded; a part whose
  // rows nearly all repeat the row above is a pattern, passed over.
  void regions(const Segment& s, size_t w, std::vector<PictureRegion>& out) const {
    const size_t part = kMaxRegionRows * w;
    if (s.fitEnd <= s.begin + part) {
      splitRegions(s, w, out, 0);
      return;
    }
    for (size_t from = s.begin; from < s.fitEnd; from += part) {
      const size_t to = std::min(s.fitEnd, from + part);
      if (to - from == part && repeats(from, to, w)) continue;
      splitRegions({from, to, from == s.begin ? s.floor : from}, w, out, 0);
    }
  }
  static constexpr size_t kMaxRegionRows = 1024;

  // True when nearly all the bytes of [from, to) other than fill equal the
  // byte w further on, or there are hardly any.
  bool repeats(size_t from, size_t to, size_t w) const {
    size_t inked = 0;
    size_t same = 0;
    for (size_t i = from; i < to && i + w < n_; ++i) {
      if (isFill(b_[i])) continue;
      ++inked;
      same += b_[i] == b_[i + w] ? 1 : 0;
    }
    return inked < kMinInk || same * 100 >= inked * 97;
  }

  void splitRegions(const Segment& s, size_t w, std::vector<PictureRegion>& out, int depth) const {
    size_t next = 0;
    PictureRegion bounds;
    if (std::optional<PictureRegion> r = region(s, w, next, bounds)) {
      out.push_back(*r);
    } else if (bounds.rows > 0) {
      if (std::optional<PictureRegion> h = dividedToLines(bounds)) out.push_back(*h);
    }
    if (next != 0 && depth < kMaxSplits) splitRegions({next, s.fitEnd, next}, w, out, depth + 1);
  }

  // The region at a divisor of r's width (as divided() finds it) from its
  // frame's top line to its bottom line; none when r has no frame whose
  // sides meet evenly spaced or the result is no picture.
  std::optional<PictureRegion> dividedToLines(const PictureRegion& r) const {
    std::optional<PictureRegion> h = divided(r);
    if (!h) return std::nullopt;
    const auto w = static_cast<size_t>(h->width);
    const size_t k = static_cast<size_t>(r.width) / w;
    size_t start = h->offset;
    auto rows = static_cast<size_t>(h->rows);
    const bool inverted = mostlyInk(start, rows * w);
    auto line = [&](size_t at) {
      return fullLine(at, w, false) || (inverted && fullLine(at, w, true));
    };
    for (size_t t = 1; t <= 2 * k && rows > kMinRows + t; ++t) {
      if (line(start + t * w)) {
        start += t * w;
        rows -= t;
        break;
      }
    }
    for (size_t t = 1; t <= 2 * k && rows > kMinRows + t; ++t) {
      if (line(start + (rows - t - 1) * w)) {
        rows -= t;
        break;
      }
    }
    // Judged at the multiple, where its rows match (a dither's every second
    // row), over its own bytes; a frame closed by its lines at both ends is
    // evidence enough that no table's column is among them, and its columns
    // need be predicted less well.
    const bool closed = line(start) && line(start + (rows - 1) * w);
    const double score =
        scoreOf(start, k * w, rows / k, closed ? kMinFramedColumnFit : kMinColumnFit);
    if (score <= 0) return std::nullopt;
    return PictureRegion{start, static_cast<int>(w), static_cast<int>(rows), score};
  }

  // For each bit column of the rows [first, last) of the region at start
  // (w bytes a row), the rows whose pixel there is set (after flip).
  using ColumnCounts = std::array<uint16_t, kMaxWidth * 8>;
  ColumnCounts columnCounts(size_t start, size_t w, size_t first, size_t last,
                            uint8_t flip = 0) const {
    ColumnCounts counts{};
    for (size_t r = first; r < last; ++r) {
      for (size_t c = 0; c < w; ++c) {
        const auto v = static_cast<uint8_t>(b_[start + r * w + c] ^ flip);
        for (size_t k = 0; k < 8; ++k)
          counts[c * 8 + k] = static_cast<uint16_t>(counts[c * 8 + k] + ((v >> (7 - k)) & 1));
      }
    }
    return counts;
  }

  // The byte columns c of the region at which a frame's two sides meet
  // (bit columns 8c - 1 and 8c inked in nearly every row, their outer
  // neighbours not), at most three; loose: whether or not their outer
  // neighbours are (a dither may touch a side), all of them.
  std::vector<size_t> frameSides(size_t start, size_t w, size_t rows, bool loose = false) const {
    std::vector<size_t> sides;
    if (w < 2 || rows < kMinRows) return sides;
    const size_t bits = w * 8;
    const ColumnCounts counts = columnCounts(start, w, 0, rows);
    // A frame of ink on a mostly inked picture is one too: the sides are
    // looked for as ink and, failing that, as the clear bits of an
    // inverted picture.
    for (const bool clear : {false, true}) {
      auto solid = [&](size_t x) {
        const size_t k = clear ? rows - counts[x % bits] : counts[x % bits];
        return k * 10 >= rows * 8;
      };
      for (size_t c = 0; c < w && (loose || sides.size() <= 2); ++c) {
        const size_t x = c * 8 + bits;
        if (solid(x - 1) && solid(x) && (loose || (!solid(x - 2) && !solid(x + 1))))
          sides.push_back(c);
      }
      if (!sides.empty()) break;
    }
    return sides;
  }

  // True when the rows [start, start + rows * w) hold a frame whose sides
  // are their first pixel and, a few pad bits before their end, another:
  // each inked in nearly every row, the pad bits clear in nearly all.
  bool framedFromItsEdge(size_t start, size_t w, size_t rows) const {
    if (w < 2 || rows < kMinRows) return false;
    const size_t bits = w * 8;
    const ColumnCounts counts = columnCounts(start, w, 0, rows);
    auto solid = [&](size_t x) { return counts[x] * 10 >= rows * 9; };
    auto clear = [&](size_t x) { return counts[x] * 10 <= rows; };
    if (!solid(0)) return false;
    size_t right = bits - 1;
    while (right > bits - 8 && clear(right)) --right;
    return solid(right) && !solid(right - 1);
  }

  // True when the region is framed at its width: one frame's sides meet
  // at its row boundary.
  bool framed(const PictureRegion& r) const {
    return frameSides(r.offset, static_cast<size_t>(r.width), static_cast<size_t>(r.rows)).size() ==
           1;
  }

  // The region at a k-th of r's width over r's bytes, when r's rows each
  // hold k of the picture's: a dithered picture's rows repeat every second
  // row, so that they match best at twice its width; a picture with few
  // rows that differ, at a multiple of its width. Its frame's sides then
  // meet k times, evenly spaced; at half its width, one of two sides may
  // be touched by a dither.
  std::optional<PictureRegion> divided(const PictureRegion& r) const {
    const auto wide = static_cast<size_t>(r.width);
    const auto wideRows = static_cast<size_t>(r.rows);
    const std::vector<size_t> sides = frameSides(r.offset, wide, wideRows);
    if (sides.empty()) return std::nullopt;
    size_t w = 0;
    if (sides.size() >= 2 && wide % sides.size() == 0) {
      w = wide / sides.size();
      for (size_t i = 1; i < sides.size() && w != 0; ++i)
        if (sides[i] != sides[0] + i * w) w = 0;
    }
    size_t base = sides[0];
    if (w == 0 && sides.size() <= 2 && wide % 2 == 0) {
      w = wide / 2;
      const std::vector<size_t> touched = frameSides(r.offset, wide, wideRows, true);
      if (std::find(touched.begin(), touched.end(), (sides[0] + w) % wide) == touched.end()) w = 0;
    }
    // A dither's edge may look like a side too: evenly spaced sides among
    // the others, as many as there are.
    for (size_t k = sides.size() - 1; w == 0 && k >= 2; --k) {
      if (wide % k != 0) continue;
      const size_t step = wide / k;
      for (const size_t s0 : sides) {
        bool even = true;
        for (size_t i = 1; i < k && even; ++i)
          even = std::find(sides.begin(), sides.end(), (s0 + i * step) % wide) != sides.end();
        if (even) {
          w = step;
          base = s0;
          break;
        }
      }
    }
    if (w == 0) return std::nullopt;
    const size_t shift = base % w;
    size_t start = r.offset + shift;
    size_t rows = (wideRows * wide - shift) / w;
    // A frame's line on fill of its own value is fill.
    while (rows > kMinRows && uniformFill(start, w)) {
      start += w;
      --rows;
    }
    while (rows > kMinRows && uniformFill(start + (rows - 1) * w, w)) --rows;
    if (start + rows * w > n_) return std::nullopt;
    return PictureRegion{start, static_cast<int>(w), static_cast<int>(rows), r.score};
  }

  // next: set to where the rest of the segment starts when the region ends
  // at a break (bytes that the region's rows do not predict), else 0.
  // bounds: set to the region's bytes when it got as far as its judgement,
  // whatever that says; else no rows.
  std::optional<PictureRegion> region(const Segment& s, size_t w, size_t& next,
                                      PictureRegion& bounds) const {
    next = 0;
    bounds = PictureRegion{};
    if (s.fitEnd <= s.begin) return std::nullopt;
    size_t start = s.begin;
    // The last byte that matched belongs to the last row but one.
    size_t end = std::min(n_, s.fitEnd - 1 + w + (w - (s.fitEnd - 1 - start) % w));
    if (end < start + 3 * w) return std::nullopt;
    if (!plausible(start, end, w)) return std::nullopt;
    const bool inverted = mostlyInk(start, end - start);
    const uint8_t blank = inverted ? 0xFF : 0x00;
    const long lagBits = static_cast<long>(w * 8);
    // The start: from where on the bytes are, by the region's own
    // statistics (each pixel after the one left of it and the three below
    // it), predicted well; foreign bytes before a picture are not.
    const PixelModel fromBelow = train(start, end - w, lagBits);
    {
      const size_t lo = std::max(s.floor, start >= w + 1 ? start - w : size_t{1});
      const size_t hi = std::min(start + kStartSearchRows * w, end - 2 * w);
      double sum = 0;
      double best = -1e300;
      size_t bestStart = start;
      for (size_t j = hi; j-- > lo;) {
        if (exclusions_.overlaps(j, j + 1)) break;
        sum += predicted(fromBelow, j, 1, lagBits) - kMinByteFit;
        if (sum > best) {
          best = sum;
          bestStart = j;
        }
      }
      start = bestStart;
    }
    // A first row that is a line over the row below it (the top of a
    // frame, the tip of a shape) is predicted badly; it is taken on when
    // it closes the shapes below it.
    for (int step = 0; step < kMaxRowsTakenOn && start >= w + 1 && start - w >= s.floor; ++step) {
      const size_t above = start - w;
      if (exclusions_.overlaps(above, start) || uniformFill(above, w) ||
          !closesShape(above, start, w, inverted))
        break;
      start = above;
    }
    // The first byte: one whose ink goes on in the row below; a header's
    // last byte or a stray byte of code rarely does.
    {
      // Nor does a picture start inside a run of fill.
      const size_t limit = std::min(start + kStartSearchRows * w, n_ - w - 1);
      size_t first = start;
      while (first < limit && !(b_[first] != blank && supported(first, w, inverted) &&
                                !(first > 0 && isFill(b_[first]) && b_[first - 1] == b_[first])))
        ++first;
      if (first < limit) start = first;
    }
    // A break: a few bytes in a row that the rows below do not predict,
    // unless their row closes the shapes of the row below it and that row
    // has no break (a picture's new shape under a wide run of ink); a
    // header's bytes and the data after a picture do not.
    for (size_t j = start + 2 * w; j + 2 * w + kBreakBytes < end; ++j) {
      if (!hasBreak(fromBelow, j, j + 1, lagBits)) continue;
      const size_t row = start + (j - start) / w * w;
      if (!uniformFill(row, w) && !uniformFill(row + w, w) &&
          closesShape(row, row + w, w, inverted) &&
          !hasBreak(fromBelow, row + w, row + 2 * w, lagBits))
        continue;
      next = j + kBreakBytes;
      end = j;
      break;
    }
    if (end < start + 3 * w) return std::nullopt;
    size_t rows = (end - start + w - 1) / w;
    if (start + rows * w > n_) --rows;
    // The last rows likewise, while the statistics from above predict them.
    const PixelModel fromAbove = train(start + w, start + rows * w, -lagBits);
    for (int step = 0; step < kMaxRowsTakenOn; ++step) {
      const size_t below = start + rows * w;
      if (below + w + 1 > n_ || exclusions_.overlaps(below, below + w) || uniformFill(below, w))
        break;
      if (predicted(fromAbove, below, w, -lagBits) < kMinRowFit &&
          !closesShape(below, below - w, w, inverted))
        break;
      ++rows;
    }
    while (rows > 0 && uniformFill(start + (rows - 1) * w, w)) --rows;
    if (rows == 0) return std::nullopt;
    rephase(start, rows, w, inverted, s.floor, fromBelow, fromAbove);
    if (rows == 0 || start + rows * w > n_ || exclusions_.overlaps(start, start + rows * w))
      return std::nullopt;
    bounds = PictureRegion{start, static_cast<int>(w), static_cast<int>(rows), 0};
    const double score = scoreOf(start, w, rows);
    if (score <= 0) return std::nullopt;
    return PictureRegion{start, static_cast<int>(w), static_cast<int>(rows), score};
  }

  static constexpr int kMaxRowsTakenOn = 24;
  static constexpr size_t kMarginBits = 8;
  static constexpr size_t kMaxRowsPastLine = 2;
  static constexpr int kMaxMarginedRowsTakenOn = 256;
  static constexpr double kMinRowFit = 0.5;
  static constexpr double kMinByteFit = 0.5;
  static constexpr size_t kStartSearchRows = 8;
  static constexpr size_t kBreakBytes = 3;
  static constexpr double kBreakFit = 0.3;
  static constexpr int kMaxSplits = 16;

 private:
  bool ink(size_t row, size_t x, bool inverted) const {
    return (((b_[row + x / 8] >> (7 - x % 8)) & 1) != 0) != inverted;
  }

  // True when some ink of the byte at `at` has ink below it in the next
  // row, straight or diagonally.
  bool supported(size_t at, size_t w, bool inverted) const {
    if (at + w + 1 >= n_) return false;
    const auto own = static_cast<uint8_t>(inverted ? ~b_[at] : b_[at]);
    const auto below = static_cast<uint8_t>(inverted ? ~b_[at + w] : b_[at + w]);
    const auto before = static_cast<uint8_t>(inverted ? ~b_[at + w - 1] : b_[at + w - 1]);
    const auto after = static_cast<uint8_t>(inverted ? ~b_[at + w + 1] : b_[at + w + 1]);
    const auto spread =
        static_cast<uint8_t>(below | below << 1 | below >> 1 | (before & 1) << 7 | (after >> 7));
    return (own & spread) != 0;
  }

  // True when every run of the row's ink touches ink (straight or
  // diagonally) of the row next to it or of the row beyond it, the other
  // side, and it has at most two runs more than the row next to it and at
  // most one a byte: a shape's wider part (a roof's eaves over a house's
  // walls) joining the rows on either side. Foreign data and dithers have
  // far more runs.
  bool linked(size_t row, size_t next, size_t beyond, size_t w, bool inverted) const {
    const int runs = touchingRuns(row, next, beyond, w, inverted);
    return runs > 0 && runs <= inkRuns(next, w, inverted) + 2 && static_cast<size_t>(runs) <= w;
  }

  // True when the row at `row` closes the shapes of the row at `next` (the
  // row below or above it) as the line at the top or bottom of a frame
  // does: every run of its ink touches ink of the other row (or lies
  // diagonally next to it), and it has at most two runs more than that row
  // (a double line parting into its two lines), or one more when that row
  // is a single run. Foreign data has far more runs. A row across the whole
  // picture has no shapes to close: whatever lies beyond it touches it.
  bool closesShape(size_t row, size_t next, size_t w, bool inverted) const {
    if (fullLine(next, w, inverted)) return false;
    if (w == 1) {
      // One pixel column of shapes: a closing row is nested with the other.
      if (!nested(b_[row], b_[next])) return false;
    }
    const int runs = touchingRuns(row, next, std::nullopt, w, inverted);
    const int nextRuns = inkRuns(next, w, inverted);
    return runs > 0 && runs <= nextRuns + (nextRuns >= 2 ? 2 : 1);
  }

  // True when every pixel of the row is ink: a line across the whole
  // picture, which has no shapes for a row beyond it to close.
  bool fullLine(size_t row, size_t w, bool inverted) const {
    const uint8_t inkByte = inverted ? 0x00 : 0xFF;
    for (size_t c = 0; c < w; ++c) {
      if (b_[row + c] != inkByte) return false;
    }
    return true;
  }

  // The runs of ink in a row.
  int inkRuns(size_t row, size_t w, bool inverted) const {
    int runs = 0;
    bool previous = false;
    for (size_t x = 0; x < w * 8; ++x) {
      const bool v = ink(row, x, inverted);
      if (v && !previous) ++runs;
      previous = v;
    }
    return runs;
  }

  // The runs of ink in `row`, or -1 when one of them touches (straight or
  // diagonally) no ink of `next`, nor of `beyond` when given.
  int touchingRuns(size_t row, size_t next, std::optional<size_t> beyond, size_t w,
                   bool inverted) const {
    const size_t bits = w * 8;
    int runs = 0;
    size_t x = 0;
    while (x < bits) {
      if (!ink(row, x, inverted)) {
        ++x;
        continue;
      }
      const size_t x0 = x;
      while (x < bits && ink(row, x, inverted)) ++x;
      ++runs;
      bool touches = false;
      for (size_t t = x0 == 0 ? 0 : x0 - 1; t < std::min(bits, x + 1) && !touches; ++t) {
        touches = ink(next, t, inverted) || (beyond && ink(*beyond, t, inverted));
      }
      if (!touches) return -1;
    }
    return runs;
  }

  // How often each pixel value follows each context: the pixel to its left
  // and the three pixels nearest it in the row lag bits away.
  struct PixelModel {
    std::array<std::array<uint32_t, 2>, 16> counts{};
    // Bits saved over a fair coin by each context and value, from counts.
    std::array<std::array<double, 2>, 16> saved{};
    void finish() {
      for (size_t c = 0; c < 16; ++c) {
        for (size_t v = 0; v < 2; ++v) {
          saved[c][v] = 1.0 + std::log2((counts[c][v] + 0.5) / (counts[c][0] + counts[c][1] + 1.0));
        }
      }
    }
  };

  // A pixel of the image by its bit position; 0 outside.
  int pixel(long pos) const {
    if (pos < 0 || static_cast<size_t>(pos) >= n_ * 8) return 0;
    const auto p = static_cast<size_t>(pos);
    return (b_[p >> 3] >> (7 - (p & 7))) & 1;
  }

  unsigned context(size_t at, long lag) const {
    const auto pos = static_cast<long>(at);
    const long other = pos + lag;
    return static_cast<unsigned>(pixel(pos - 1) << 3 | pixel(other - 1) << 2 | pixel(other) << 1 |
                                 pixel(other + 1));
  }

  // True when byte i and the bytes around its context row (lag bits away,
  // a whole number of bytes) lie inside the image, so that its pixels'
  // contexts can be read a byte at a time.
  bool inside(size_t i, long lag) const {
    const long j = static_cast<long>(i) + lag / 8;
    return i >= 1 && j >= 1 && static_cast<size_t>(j) + 1 < n_;
  }

  // f(context, value) for each pixel of byte i, most significant first, as
  // context() and pixel() give them. REQUIRES: inside(i, lag).
  template <class F>
  void eachPixel(size_t i, long lag, F&& f) const {
    const auto j = static_cast<size_t>(static_cast<long>(i) + lag / 8);
    const unsigned own = b_[i];
    const unsigned left = (b_[i - 1] & 1u) << 8 | own;
    const unsigned row = (b_[j - 1] & 1u) << 9 | static_cast<unsigned>(b_[j]) << 1 | b_[j + 1] >> 7;
    for (unsigned k = 0; k < 8; ++k) {
      f((left >> (8 - k) & 1u) << 3 | (row >> (7 - k) & 7u), own >> (7 - k) & 1u);
    }
  }

  // The model of the bytes [begin, end), whose context rows lie within
  // the image. REQUIRES: begin >= 1.
  PixelModel train(size_t begin, size_t end, long lag) const {
    PixelModel m;
    for (size_t i = begin; i < end; ++i) {
      if (inside(i, lag)) {
        eachPixel(i, lag, [&](unsigned c, unsigned v) { ++m.counts[c][v]; });
        continue;
      }
      for (size_t pos = i * 8; pos < i * 8 + 8; ++pos) {
        const auto other = static_cast<long>(pos) + lag;
        if (other < 1 || static_cast<size_t>(other) + 1 >= n_ * 8) continue;
        ++m.counts[context(pos, lag)][static_cast<size_t>(pixel(static_cast<long>(pos)))];
      }
    }
    m.finish();
    return m;
  }

  // Bits that the model saves over a fair coin on the byte at `i`.
  double savedOn(const PixelModel& m, size_t i, long lag) const {
    double bits = 0;
    if (inside(i, lag)) {
      eachPixel(i, lag, [&](unsigned c, unsigned v) { bits += m.saved[c][v]; });
      return bits;
    }
    for (size_t pos = i * 8; pos < i * 8 + 8; ++pos) {
      bits += m.saved[context(pos, lag)][static_cast<size_t>(pixel(static_cast<long>(pos)))];
    }
    return bits;
  }

  // Bits per pixel that the model saves over a fair coin on the w bytes at
  // `at`: about 1 for a row like the region's own, below 0 for foreign data.
  double predicted(const PixelModel& m, size_t at, size_t w, long lag) const {
    double bits = 0;
    for (size_t i = at; i < at + w; ++i) bits += savedOn(m, i, lag);
    return bits / static_cast<double>(w * 8);
  }

  // True when kBreakBytes bytes in a row, the first of them in
  // [from, to), are all predicted badly by the model.
  bool hasBreak(const PixelModel& m, size_t from, size_t to, long lag) const {
    for (size_t j = from; j < to && j + kBreakBytes <= n_; ++j) {
      bool broken = true;
      for (size_t k = j; k < j + kBreakBytes && broken; ++k) {
        broken = predicted(m, k, 1, lag) < kBreakFit;
      }
      if (broken) return true;
    }
    return false;
  }

  // True when the w bytes at `at` are all one fill value that goes on
  // before or after them (a run of fill, not a picture's line).
  bool uniformFill(size_t at, size_t w) const {
    if (!isFill(b_[at])) return false;
    for (size_t i = at + 1; i < at + w; ++i) {
      if (b_[i] != b_[at]) return false;
    }
    return (at > 0 && b_[at - 1] == b_[at]) || (at + w < n_ && b_[at + w] == b_[at]);
  }

  bool mostlyInk(size_t at, size_t length) const {
    size_t ones = 0;
    for (size_t i = at; i < at + length; ++i) ones += kBits[b_[i]];
    return ones * 2 > length * 8;
  }

  // The row phase and the rows from the region's bit columns: the ink of a
  // picture spans a contiguous range of columns, and its empty columns (the
  // margins) wrap around the row boundary, so the first byte of a row is
  // the byte boundary inside the widest run of empty columns. Then rows
  // whose ink lies within the picture's columns are taken on above and
  // below while they continue the picture, and the blank rows at either
  // end are dropped: the region starts at the first row that holds ink.
  void rephase(size_t& start, size_t& rows, size_t w, bool inverted, size_t floor,
               const PixelModel& fromBelow, const PixelModel& fromAbove) const {
    const uint8_t flip = inverted ? 0xFF : 0x00;
    const size_t bits = w * 8;
    // Ink per bit column; a column with ink in a few rows only (a foreign
    // byte caught in the first or last row) counts as empty.
    const ColumnCounts counts = columnCounts(start, w, 0, rows, flip);
    const size_t few = rows / 16;
    auto empty = [&](size_t x) { return counts[x % bits] <= few; };
    size_t shift = 0;
    bool margined = false;
    size_t inked = bits;
    for (size_t x = 0; x < bits && inked == bits; ++x) inked = empty(x) ? bits : x;
    if (inked == bits) return;
    // The widest circular run of empty columns, [gapBegin, gapEnd) unwrapped,
    // and whether it or one as wide holds the start's own row boundary
    // (unwrapped column `bits`).
    size_t gapBegin = 0;
    size_t gapEnd = 0;
    bool marginAtBoundary = false;
    for (size_t x = inked + 1; x <= inked + bits;) {
      if (!empty(x)) {
        ++x;
        continue;
      }
      const size_t x0 = x;
      while (x < inked + bits && empty(x)) ++x;
      const bool atBoundary = x0 <= bits && bits <= x;
      if (x - x0 > gapEnd - gapBegin) {
        gapBegin = x0;
        gapEnd = x;
        marginAtBoundary = atBoundary;
      } else if (x - x0 == gapEnd - gapBegin && atBoundary) {
        marginAtBoundary = true;
      }
    }
    // A frame's two sides meet at the row boundary: two columns inked in
    // nearly every row between columns that are not. Its margins, if any,
    // are inside it, so that a frame decides the phase before them. Its
    // sides are looked for in the picture's ink and, failing that, on an
    // inverted picture, in its clear bits (a frame of ink around a picture
    // that is mostly ink).
    // Pad bits are counted without the first and last two rows, where
    // foreign bytes (a header, code) may have been caught.
    const size_t edge = rows >= 10 ? 2 : 0;
    const ColumnCounts innerCounts = columnCounts(start, w, edge, rows - edge, flip);
    auto solid = [&](size_t x) { return counts[x % bits] * 10 >= rows * 8; };
    size_t frames = 0;
    size_t frameShift = 0;
    uint8_t frameFlip = flip;
    for (const bool other : {false, true}) {
      if (other && !inverted) break;
      auto side = [&](size_t x) {
        const size_t k = other ? rows - counts[x % bits] : counts[x % bits];
        return k * 10 >= rows * 8;
      };
      for (size_t c = 0; c < w && w > 1; ++c) {
        const size_t x = c * 8 + bits;
        if (side(x - 1) && side(x) && !side(x - 2) && !side(x + 1)) {
          ++frames;
          frameShift = c;
        }
      }
      if (frames != 0) {
        frameFlip = other ? static_cast<uint8_t>(~flip) : flip;
        break;
      }
    }
    // A frame narrower than the row by a few pad bits (its width not a
    // whole number of bytes) has them between its right side and the row
    // boundary, where its left side starts the next row; it is a frame like
    // any other, its lines not reaching into the pad bits.
    size_t padBits = 0;
    if (frames == 0) {
      size_t padded = 0;
      for (size_t c = 0; c < w; ++c) {
        const size_t x = c * 8 + bits;
        auto pad = [&](size_t at) { return innerCounts[at % bits] == 0; };
        if (!solid(x) || solid(x + 1) || !pad(x - 1)) continue;
        size_t k = 1;
        while (k < 8 && pad(x - k - 1)) ++k;
        if (k < 8 && solid(x - k - 1) && !solid(x - k - 2)) {
          ++padded;
          frameShift = c;
          padBits = k;
        }
      }
      if (padded == 1) {
        frames = 1;
      } else {
        padBits = 0;
      }
    }
    // Else the byte boundary nearest the middle of the margins.
    const size_t lowest = (gapBegin + 7) / 8 * 8;
    const size_t highest = gapEnd / 8 * 8;
    if (frames == 1) {
      shift = frameShift;
    } else if (frames == 0 && marginAtBoundary && start > 0 && !isFill(b_[start - 1])) {
      // The widest margins hold the start's own row boundary, and the start
      // follows foreign bytes (a header, code): the picture starts there.
      shift = 0;
    } else if (gapEnd > gapBegin && lowest <= highest) {
      const size_t middle = (gapBegin + gapEnd + 1) / 2;
      size_t boundary = lowest;
      for (size_t x = lowest; x <= highest; x += 8) {
        const size_t off = x > middle ? x - middle : middle - x;
        const size_t bestOff = boundary > middle ? boundary - middle : middle - boundary;
        if (off <= bestOff) boundary = x;
      }
      shift = boundary / 8 % w;
    }
    // Wide margins tell a row of the picture from foreign bytes by
    // themselves: those have ink in them.
    margined = frames != 1 && gapEnd - gapBegin >= kMarginBits;
    if (shift != 0 && start + shift + rows * w > n_) shift = 0;
    start += shift;
    std::array<uint8_t, kMaxWidth> cols{};
    for (size_t x = 0; x < bits; ++x) {
      // Inside a frame every column is the picture's.
      if (frames == 1 || !empty(x + shift * 8))
        cols[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    // 0: a blank row, 1: ink within the picture's columns, -1: ink outside.
    // A row taken on widens the columns by its own ink; ink within two
    // columns of the picture's counts as within (shapes widen row by row).
    auto rowKind = [&](size_t at) {
      if (uniformFill(at, w)) return 0;
      bool inky = false;
      for (size_t x = 0; x < bits; ++x) {
        if (((b_[at + x / 8] ^ flip) >> (7 - x % 8) & 1) == 0) continue;
        inky = true;
        bool near = false;
        for (size_t t = x >= 2 ? x - 2 : 0; t <= std::min(bits - 1, x + 2) && !near; ++t)
          near = (cols[t / 8] >> (7 - t % 8) & 1) != 0;
        if (!near) return -1;
      }
      return inky ? 1 : 0;
    };
    auto widen = [&](size_t at) {
      for (size_t c = 0; c < w; ++c) cols[c] |= static_cast<uint8_t>(b_[at + c] ^ flip);
    };
    const long lagBits = static_cast<long>(w * 8);
    // A frame's top or bottom line (every column inked) ends the picture.
    auto frameLine = [&](size_t at) {
      if (frames != 1) return false;
      const auto padMask = static_cast<uint8_t>((1u << padBits) - 1);
      for (size_t c = 0; c < w; ++c) {
        const auto v = static_cast<uint8_t>(b_[at + c] ^ frameFlip);
        if ((c + 1 < w ? v : (v | padMask)) != 0xFF) return false;
      }
      return true;
    };
    // A frame's sides bound its rows as margins do: rows are taken on
    // while both sides go on.
    auto sidesGoOn = [&](size_t at) {
      if (frames != 1) return true;
      const auto first = static_cast<uint8_t>(b_[at] ^ frameFlip);
      const auto last = static_cast<uint8_t>(b_[at + w - 1] ^ frameFlip);
      return (first & 0x80) != 0 && ((last >> padBits) & 1) != 0;
    };
    const int reach = margined || frames == 1 ? kMaxMarginedRowsTakenOn : kMaxRowsTakenOn;
    // Rows taken on above past a shape's wider part widen the columns for
    // those above them only.
    const std::array<uint8_t, kMaxWidth> ownCols = cols;
    bool wider = false;
    for (int step = 0; step < reach && start >= 2 * w + 1 && start - w >= floor; ++step) {
      const size_t above = start - w;
      if (frameLine(start) || exclusions_.overlaps(above, start) || !sidesGoOn(above)) break;
      const int kind = rowKind(above);
      if (kind == 0 || (kind == -1 && (!margined || frames != 0 || above < w ||
                                       exclusions_.overlaps(above - w, above) ||
                                       !linked(above, start, above - w, w, inverted))))
        break;
      if (!margined && predicted(fromBelow, above, w, lagBits) < kMinRowFit &&
          !closesShape(above, start, w, inverted))
        break;
      if (kind == 1) widen(above);
      wider = wider || kind == -1;
      start = above;
      ++rows;
    }
    if (wider) cols = ownCols;
    for (int step = 0; step < reach; ++step) {
      const size_t below = start + rows * w;
      if (below + 2 * w + 1 > n_ || frameLine(below - w) ||
          exclusions_.overlaps(below, below + w) || rowKind(below) != 1 || !sidesGoOn(below))
        break;
      if (!margined && predicted(fromAbove, below, w, -lagBits) < kMinRowFit &&
          !closesShape(below, below - w, w, inverted))
        break;
      widen(below);
      ++rows;
    }
    while (rows > 0 && rowKind(start) == 0) {
      start += w;
      --rows;
    }
    while (rows > 0 && rowKind(start + (rows - 1) * w) == 0) --rows;
    // Nor do a framed picture's rows reach past its frame's lines: a
    // header's bytes caught above the top line are dropped.
    for (size_t k = 1; k <= kMaxRowsPastLine && rows > kMinRows + k; ++k) {
      if (frameLine(start + k * w)) {
        start += k * w;
        rows -= k;
        break;
      }
    }
    for (size_t k = 1; k <= kMaxRowsPastLine && rows > kMinRows + k; ++k) {
      if (frameLine(start + (rows - k - 1) * w)) {
        rows -= k;
        break;
      }
    }
  }

  // 0 when the region is no picture, else the higher the better: rows much
  // more like the row below than like the bytes diagonally below, over bit
  // columns most of which change at all (a table of small numbers changes
  // in a few only), with every byte column predicted by the region's own
  // pixel statistics.
  double scoreOf(size_t start, size_t w, size_t rows, double minColumnFit = kMinColumnFit) const {
    if (rows < kMinRows) return 0;
    const size_t end = start + rows * w;
    size_t ink = 0;
    for (size_t i = start; i < end; ++i) ink += isFill(b_[i]) ? 0U : 1U;
    if (ink < kMinInk) return 0;
    if (looksLikeText(start, end)) return 0;
    // Bit columns that change within the region: a table of small
    // numbers changes in a few only, a picture in most.
    std::array<uint8_t, kMaxWidth> any{};
    std::array<uint8_t, kMaxWidth> all{};
    all.fill(0xFF);
    for (size_t i = start; i < end; ++i) {
      any[(i - start) % w] |= b_[i];
      all[(i - start) % w] &= b_[i];
    }
    size_t activeBits = 0;
    for (size_t c = 0; c < w; ++c) activeBits += kBits[static_cast<uint8_t>(any[c] & ~all[c])];
    const double active = static_cast<double>(activeBits) / static_cast<double>(w * 8);
    // Rows against the row below, relative to the bytes diagonally below.
    const double near1 = meanDiffer(start, end, w);
    const double side1 = sideDiffer(start, end, w);
    if (side1 < 0.2) return 0;
    const double ratio = near1 / side1;
    if (active < kMinActive || ratio > kMaxRatio) return 0;
    const double worst = worstColumn(start, w, rows);
    if (worst < minColumnFit) return 0;
    // A size term: a fragment of a picture (a few of its rows, or its
    // rows at a divisor of its width) scores below the whole picture.
    return (1.0 - ratio) * active * std::log2(static_cast<double>(end - start)) / 8.0;
  }

  // The quick part of the judgement, on the rows that matched: enough ink,
  // not text, and rows much more like the row below than like the bytes
  // diagonally below.
  bool plausible(size_t start, size_t end, size_t w) const {
    size_t ink = 0;
    for (size_t i = start; i < end; ++i) ink += isFill(b_[i]) ? 0U : 1U;
    if (ink < kMinInk || looksLikeText(start, end)) return false;
    const double side = sideDiffer(start, end, w);
    return side >= 0.2 && meanDiffer(start, end, w) <= kMaxRatio * side;
  }

  // How well the region's own pixel statistics (each pixel after the one
  // left of it and the three above it) predict its least predictable byte
  // column, in bits a pixel saved over a fair coin: the random low byte of
  // a pointer or number table saves nothing, every column of a picture
  // saves a good deal.
  double worstColumn(size_t start, size_t w, size_t rows) const {
    const long lag = -static_cast<long>(w * 8);
    const PixelModel m = train(start + w, start + rows * w, lag);
    double worst = 1.0;
    for (size_t c = 0; c < w; ++c) {
      double bits = 0;
      for (size_t r = 1; r < rows; ++r) bits += savedOn(m, start + r * w + c, lag);
      worst = std::min(worst, bits / static_cast<double>((rows - 1) * 8));
    }
    return worst;
  }

  // Mean difference between the bytes of [start, end) and those
  // diagonally below them at width w (at w - 1 or w + 1, whichever is the
  // smaller); for one-byte rows, the byte below shifted by a pixel.
  double sideDiffer(size_t start, size_t end, size_t w) const {
    if (w > 1) return std::min(meanDiffer(start, end, w + 1), meanDiffer(start, end, w - 1));
    if (end <= start + 1) return 0;
    uint64_t left = 0;
    uint64_t right = 0;
    for (size_t i = start; i + 1 < end; ++i) {
      left += static_cast<uint64_t>(differ(b_[i], static_cast<uint8_t>(b_[i + 1] << 1)));
      right += static_cast<uint64_t>(differ(b_[i], static_cast<uint8_t>(b_[i + 1] >> 1)));
    }
    return static_cast<double>(std::min(left, right)) / static_cast<double>(end - 1 - start);
  }

  // Mean difference between the bytes of [start, end) and those lag
  // further on, within the region; 0 when no pair fits.
  double meanDiffer(size_t start, size_t end, size_t lag) const {
    if (end <= start + lag) return 0;
    uint64_t sum = 0;
    for (size_t i = start; i + lag < end; ++i)
      sum += static_cast<uint64_t>(differ(b_[i], b_[i + lag]));
    return static_cast<double>(sum) / static_cast<double>(end - lag - start);
  }

  // Mostly printable characters and nothing with the top bit set: a run of
  // strings that happen to repeat at one length. Text seldom holds a
  // character twice in a row; a narrow picture's rows mostly repeat.
  bool looksLikeText(size_t start, size_t end) const {
    size_t printable = 0;
    size_t repeats = 0;
    for (size_t i = start; i < end; ++i) {
      if (b_[i] >= 0x80) return false;
      if (b_[i] >= 0x20) ++printable;
      if (i > start && b_[i] == b_[i - 1]) ++repeats;
    }
    return printable * 10 >= (end - start) * 6 && repeats * 2 < end - start;
  }

 public:
  static constexpr double kMaxRatio = 0.85;
  static constexpr double kMinActive = 0.3;
  static constexpr size_t kMinRows = 6;
  static constexpr double kMinColumnFit = 0.4;
  static constexpr double kMinFramedColumnFit = 0.25;
  static constexpr size_t kMinInk = 12;

 private:
  const uint8_t* b_;
  size_t n_;
  const Exclusions& exclusions_;
};

}  // namespace

namespace picturefinder {

bool firstPassRuns(FirstPassWay way) {
  if (way != FirstPassWay::kVectors) return true;
#ifdef PORT_X86
  return port::hasAvx2();
#else
  return false;
#endif
}

LaneCounts laneCounts(std::span<const uint8_t> image, size_t begin, size_t end, size_t w,
                      size_t lanes, FirstPassWay way) {
  return laneCountsOf(image.data(), begin, end, w, lanes, way);
}

std::optional<std::vector<SpanAt>> firstPassSpans(std::span<const uint8_t> image,
                                                  std::span<const ByteRange> exclude,
                                                  const Progress& progress, FirstPassWay way) {
  const size_t n = image.size();
  const size_t cellCount = n >= kCellReach + 8 ? (n - kCellReach - 8) / kCell + 1 : 0;
  const uint8_t* b = image.data();
  bool vectors = false;
#ifdef PORT_X86
  vectors = way != FirstPassWay::kPlain && port::hasAvx2();
#endif
  auto costsAt = [&](size_t lag, uint8_t* into) {
#ifdef PORT_X86
    if (vectors) return costsVector(b, cellCount, lag, into);
#endif
    computeCosts(b, cellCount, lag, into);
  };
  auto markWindows = [&](const uint8_t* near, const uint8_t* ref, size_t starts, size_t window,
                         uint64_t* marks) {
#ifdef PORT_X86
    if (vectors) {
      return markWindowsVector(near, ref, starts, window,
                               kMinWindowReference * static_cast<uint32_t>(window), marks);
    }
#endif
    markWindowsPlain(near, ref, starts, window, marks);
  };
  auto lesser = [&](const uint8_t* left, const uint8_t* right, uint8_t* ref) {
#ifdef PORT_X86
    if (vectors) return lesserVector(left, right, cellCount, ref);
#endif
    lesserPlain(left, right, cellCount, ref);
  };

  std::vector<uint32_t> barredTotal;  // barred cells before each cell; empty when none
  const Exclusions exclusions(exclude, n);
  if (!exclusions.empty()) {
    barredTotal.resize(cellCount + 1);
    barredTotal[0] = 0;
    for (size_t k = 0; k < cellCount; ++k) {
      barredTotal[k + 1] =
          barredTotal[k] + (exclusions.overlaps(k * kCell, k * kCell + kCell) ? 1 : 0);
    }
  }
  // Each row of costs is followed by room for the vector loops.
  const size_t row = cellCount + kCostPadding;
  std::array<std::vector<uint8_t>, 3> costs;  // at w - 1, w, w + 1
  for (std::vector<uint8_t>& c : costs) c.assign(row, 0);
  std::vector<uint8_t> farCost(row, 0);
  std::vector<uint8_t> ref(row, 0);  // the lesser of the costs at w - 1 and w + 1
  std::vector<uint64_t> marks(cellCount / 64 + 1);
  std::vector<SpanAt> spans;
  costsAt(1, costs[1].data());
  costsAt(2, costs[2].data());
  {
    std::vector<uint8_t> c5(row), c7(row);
    costsAt(5, c5.data());
    costsAt(7, c7.data());
    for (size_t k = 0; k < cellCount; ++k) farCost[k] = static_cast<uint8_t>((c5[k] + c7[k]) / 2);
  }
  for (size_t w = 1; w <= kMaxWidth; ++w) {
    if (w > 1) {
      std::swap(costs[0], costs[1]);
      std::swap(costs[1], costs[2]);
      costsAt(w + 1, costs[2].data());
      lesser(costs[0].data(), costs[2].data(), ref.data());
    }
    const size_t window = windowAt(w);
    if (cellCount >= window) {
      const size_t starts = cellCount - window + 1;
      markWindows(costs[1].data(), w == 1 ? farCost.data() : ref.data(), starts, window,
                  marks.data());
      spansOfMarks(marks.data(), starts, window, w, barredTotal, spans);
    }
    if (!keepGoing(progress, n * w / (kMaxWidth + 1), n)) return std::nullopt;
  }
  return spans;
}

}  // namespace picturefinder

Result<std::vector<PictureRegion>> findPictures(std::span<const uint8_t> image,
                                                std::span<const ByteRange> exclude,
                                                const Progress& progress) {
  constexpr size_t kLongSpan = size_t{1} << 16;
  const Status cancelled = Status::Error("cancelled", StatusCode::Refused);
  const size_t n = image.size();
  std::vector<PictureRegion> found;
  if (!keepGoing(progress, 0, n)) return cancelled;
  const Exclusions exclusions(exclude, n);

  // First pass, one width after the other: windows of a few cells that
  // match the row below much better than the bytes diagonally below.
  const std::optional<std::vector<SpanAt>> marked =
      picturefinder::firstPassSpans(image, exclude, progress);
  if (!marked) return cancelled;
  const std::vector<SpanAt>& spans = *marked;
  const uint8_t* b = image.data();

  // Second pass: each span byte by byte at its width, and at half of an
  // even one (a dither's rows repeat every second row, so that its windows
  // show at twice its width).
  const Scanner scanner(image, exclusions);
  std::vector<PictureRegion> candidates;
  for (size_t si = 0; si < spans.size(); ++si) {
    const SpanAt& span = spans[si];
    // Asked every 256 spans, and before each long one (a pattern that
    // repeats for megabytes takes a while).
    if ((si % 256 == 255 || span.end - span.begin >= kLongSpan) &&
        !keepGoing(progress, n * kMaxWidth / (kMaxWidth + 1), n))
      return cancelled;
    if (!agreesInEveryLane(b, n, span.begin, span.end, span.width)) continue;
    for (size_t w : {span.width, span.width % 2 == 0 ? span.width / 2 : size_t{0}}) {
      if (w == 0) continue;
      const size_t lo = span.begin > w + 16 ? span.begin - w - 16 : 0;
      for (const Segment& seg : scanner.segments(lo, span.end + w + 16, w)) {
        scanner.regions(seg, w, candidates);
      }
    }
  }
  for (const Segment& seg : narrowStretches(b, n, exclusions)) scanner.regions(seg, 1, candidates);
  if (!keepGoing(progress, n, n)) return cancelled;
  auto endOf = [](const PictureRegion& r) {
    return r.offset + static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.rows);
  };
  auto overlap = [&](const PictureRegion& x, const PictureRegion& y) {
    return x.offset < endOf(y) && y.offset < endOf(x);
  };

  // A framed picture that turned up at a multiple of its width only, its
  // frame's sides meeting there evenly spaced, is taken at its own width too.
  for (size_t k = 0, count = candidates.size(); k < count; ++k) {
    std::optional<PictureRegion> h = scanner.divided(candidates[k]);
    if (!h) continue;
    bool known = false;
    for (size_t j = 0; j < count && !known; ++j)
      known = candidates[j].width == h->width && overlap(candidates[j], *h);
    if (!known) candidates.push_back(*h);
  }

  // The best first; a region overlapping a better one is dropped, and a
  // region is passed over for one at a width it is a multiple of when that
  // one, over the same bytes, scores nearly as well.
  std::sort(candidates.begin(), candidates.end(),
            [](const PictureRegion& x, const PictureRegion& y) { return x.score > y.score; });
  // o holds most of r's bytes.
  auto covers = [&](const PictureRegion& o, const PictureRegion& r) {
    const uint64_t lo = std::max(o.offset, r.offset);
    const uint64_t hi = std::min(endOf(o), endOf(r));
    return hi > lo && (hi - lo) * 4 >= (endOf(r) - r.offset) * 3;
  };
  // Whether each candidate is framed at its width, found out when needed.
  std::vector<int8_t> framedAt(candidates.size(), -1);
  auto framed = [&](size_t k) {
    if (framedAt[k] < 0) framedAt[k] = scanner.framed(candidates[k]) ? 1 : 0;
    return framedAt[k] == 1;
  };
  // Where one region's last rows run into the next one's first rows (a
  // header between two pictures that the rows above predict well), the
  // earlier one ends where the later one starts, if it keeps most of its
  // rows: a picture's start matters more than its last rows.
  auto tailCut = [&](const PictureRegion& x, uint64_t cut) {
    const auto rows = static_cast<int>((cut - x.offset) / static_cast<uint64_t>(x.width));
    return rows >= static_cast<int>(Scanner::kMinRows) && rows * 4 >= x.rows * 3 ? rows : 0;
  };
  std::vector<std::pair<size_t, int>> cuts;  // found regions' new rows
  for (size_t ri = 0; ri < candidates.size(); ++ri) {
    PictureRegion r = candidates[ri];
    bool take = true;
    cuts.clear();
    for (size_t ki = 0; ki < found.size() && take; ++ki) {
      const PictureRegion& k = found[ki];
      if (!overlap(r, k)) continue;
      if (k.offset < r.offset && endOf(k) < endOf(r)) {
        if (const int rows = tailCut(k, r.offset)) {
          cuts.emplace_back(ki, rows);
          continue;
        }
      } else if (r.offset < k.offset && endOf(r) < endOf(k)) {
        if (const int rows = tailCut(r, k.offset)) {
          r.rows = rows;
          continue;
        }
      }
      take = false;
    }
    // Cut short, r may not reach into any other.
    for (size_t ki = 0; ki < found.size() && take; ++ki) {
      const bool cut = std::any_of(cuts.begin(), cuts.end(),
                                   [&](const std::pair<size_t, int>& c) { return c.first == ki; });
      take = cut || !overlap(r, found[ki]);
    }
    if (!take) continue;
    for (size_t oi = 0; oi < candidates.size(); ++oi) {
      const PictureRegion& o = candidates[oi];
      if (o.width < r.width && r.width % o.width == 0 && o.score >= 0.8 * r.score && covers(o, r)) {
        if (!framed(ri) || framed(oi)) {
          take = false;
          break;
        }
      }
    }
    // Nor does an unframed region stand for a framed one at a multiple of
    // its width over the same bytes: a frame's sides tell the width.
    for (size_t oi = 0; oi < candidates.size() && take && !framed(ri); ++oi) {
      const PictureRegion& o = candidates[oi];
      if (o.width > r.width && o.width % r.width == 0 && o.score >= 0.5 * r.score &&
          overlap(o, r) && framed(oi))
        take = false;
    }
    if (!take) continue;
    for (const auto& [index, rows] : cuts) found[index].rows = rows;
    found.push_back(r);
  }
  // A framed picture split at a break (a line of text under a drawing,
  // which the drawing's rows do not predict) is one picture where its
  // frame's sides go on through both parts, one right under the other.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < found.size() && !joined; ++i) {
      for (size_t j = 0; j < found.size() && !joined; ++j) {
        const PictureRegion& a = found[i];
        const PictureRegion& below = found[j];
        if (i == j || a.width != below.width || endOf(a) != below.offset ||
            !scanner.framedFromItsEdge(a.offset, static_cast<size_t>(a.width),
                                       static_cast<size_t>(a.rows + below.rows)))
          continue;
        found[i].rows += below.rows;
        found[i].score = std::max(a.score, below.score);
        found.erase(found.begin() + static_cast<long>(j));
        joined = true;
      }
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const PictureRegion& x, const PictureRegion& y) {
    return x.score > y.score;
  });
  return found;
}

}  // namespace core
