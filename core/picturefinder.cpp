#include "picturefinder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace core {

namespace {

// The first pass looks at the image in cells of eight bytes: for each cell
// and each width w it counts the bits that differ from the eight bytes w
// further on (the "row below" at that width). A cell inside a picture
// differs little at the picture's width and much at most others; code,
// text, tables and noise differ about as much at every width (or, for
// code and tables, at a whole family of periodic widths, which the second
// pass tells apart); fill differs at none. Cells that look like pictures
// are gathered into groups, and each group is looked at byte by byte at
// the few widths its cells voted for.
#ifdef PF_DEBUG
#include <cstdio>
#include <cstdlib>
bool dbg(size_t at) {
  static const char* e = getenv("PFD");
  if (!e) return false;
  size_t c = strtoul(e, nullptr, 16);
  return at + 512 > c && at < c + 1024;
}
#endif
constexpr size_t kCell = 8;
constexpr size_t kMaxWidth = static_cast<size_t>(kMaxPictureWidth);
// Bytes a cell's comparisons read.
constexpr size_t kCellReach = kCell + kMaxWidth;
constexpr size_t kProgressStep = 64 * 1024;

enum class CellKind : uint8_t { Other, Blank, Candidate };

struct Cell {
  CellKind kind = CellKind::Other;
  uint8_t width = 0;    // the width at which the cell differs least
  uint16_t weight = 0;  // how much less than at the average width
};

uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline void classifyCells(const uint8_t* b, size_t firstCell, size_t endCell,
                                                 Cell* cells) {
  for (size_t k = firstCell; k < endCell; ++k) {
    const uint8_t* here = b + k * kCell;
    const uint64_t word = load64(here);
    if (word == 0 || word == ~uint64_t{0}) {
      cells[k].kind = CellKind::Blank;
      continue;
    }
    int best = 65;
    int bestWidth = 0;
    int sum = 0;
    for (size_t w = 1; w <= kMaxWidth; ++w) {
      const int c = std::popcount(word ^ load64(here + w));
      sum += c;
      if (c < best) {
        best = c;
        bestWidth = static_cast<int>(w);
      }
    }
    // Candidate: at least two differing bits a cell at the average width,
    // and at the best width at most 40 % of that.
    if (sum >= 2 * 64 && best * 64 * 10 <= sum * 4) {
      cells[k].kind = CellKind::Candidate;
      cells[k].width = static_cast<uint8_t>(bestWidth);
      cells[k].weight = static_cast<uint16_t>(sum / 64 - best);
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("popcnt")]] void classifyCellsPopcnt(const uint8_t* b, size_t firstCell,
                                                   size_t endCell, Cell* cells) {
  classifyCells(b, firstCell, endCell, cells);
}
bool havePopcnt() {
  static const bool yes = __builtin_cpu_supports("popcnt");
  return yes;
}
#endif

void classify(const uint8_t* b, size_t firstCell, size_t endCell, Cell* cells) {
#if defined(__x86_64__) || defined(__i386__)
  if (havePopcnt()) {
    classifyCellsPopcnt(b, firstCell, endCell, cells);
    return;
  }
#endif
  classifyCells(b, firstCell, endCell, cells);
}

constexpr std::array<uint8_t, 256> kBits = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i)
    t[static_cast<size_t>(i)] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(i)));
  return t;
}();

bool isFill(uint8_t v) { return v == 0x00 || v == 0xFF; }

// How different two vertically adjacent bytes are, in bits; a patterned
// byte over its exact complement (the rows of a checkerboard dither) counts
// as alike.
int differ(uint8_t a, uint8_t b) {
  const int p = kBits[static_cast<uint8_t>(a ^ b)];
  return p == 8 && !isFill(a) ? 0 : p;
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
  size_t fitEnd;  // after the last byte that matched the row below well
};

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
    const int right = i + w + 1 < n_ ? differ(a, b_[i + w + 1]) : 8;
    const int left = differ(a, b_[w > 1 ? i + w - 1 : i + w + 2]);
    return 0.5 * (left + right) - nearDiff - kGainBias;
  }
  static constexpr double kGainBias = 1.0;

  std::optional<PictureRegion> region(const Segment& s, size_t w) const {
    if (s.fitEnd <= s.begin) return std::nullopt;
    size_t start = s.begin;
    size_t rows = (s.fitEnd - 1 - start) / w + 2;
    if (start + rows * w > n_) rows = (n_ - start) / w;
    if (rows < 2) return std::nullopt;
    const bool inverted = mostlyInk(start, rows * w);
    // A first row that is a line over the row below it (the top of a
    // frame, the tip of a shape) differs from it too much to have matched,
    // and so does a last row; both are taken on when their ink touches the
    // ink next to them.
    for (int step = 0; step < 3 && start >= w; ++step) {
      const size_t above = start - w;
      if (!continues(above, start, w, inverted)) break;
      if (exclusions_.overlaps(above, start)) break;
      start = above;
      const uint8_t blank = inverted ? 0xFF : 0x00;
      while (b_[start] == blank) ++start;
      rows = rows + 1;
    }
    for (int step = 0; step < 3; ++step) {
      const size_t below = start + rows * w;
      if (below + w > n_ || !continues(below, below - w, w, inverted)) break;
      if (exclusions_.overlaps(below, below + w)) break;
      ++rows;
    }
    if (exclusions_.overlaps(start, start + rows * w)) return std::nullopt;
    const double score = scoreOf(start, w, rows);
    if (score <= 0) return std::nullopt;
    return PictureRegion{start, static_cast<int>(w), static_cast<int>(rows), score};
  }

 private:
  bool mostlyInk(size_t at, size_t length) const {
    size_t ones = 0;
    for (size_t i = at; i < at + length; ++i) ones += kBits[b_[i]];
    return ones * 2 > length * 8;
  }

  bool bit(size_t row, size_t x, bool inverted) const {
    const bool set = (b_[row + x / 8] >> (7 - x % 8)) & 1;
    return set != inverted;
  }

  // True when the row at `row` continues the row at `next` (the row below
  // or above it): it has ink, every run of its ink touches (or lies
  // diagonally next to) ink of the other row, and it has at most one run
  // more than the other row. A row of foreign data has far more runs; a row
  // of fill goes on before the row, which a picture's line does not.
  bool continues(size_t row, size_t next, size_t w, bool inverted) const {
    const size_t bits = w * 8;
    const uint8_t allInk = inverted ? 0x00 : 0xFF;
    if (row < next && row > 0 && b_[row - 1] == allInk) return false;
    if (row > next && row + w < n_ && b_[row + w] == allInk) return false;
    int runs = 0;
    int nextRuns = 0;
    bool prevNext = false;
    for (size_t x = 0; x < bits; ++x) {
      const bool v = bit(next, x, inverted);
      if (v && !prevNext) ++nextRuns;
      prevNext = v;
    }
    size_t x = 0;
    while (x < bits) {
      if (!bit(row, x, inverted)) {
        ++x;
        continue;
      }
      const size_t x0 = x;
      while (x < bits && bit(row, x, inverted)) ++x;
      ++runs;
      bool touches = false;
      for (size_t t = x0 == 0 ? 0 : x0 - 1; t < std::min(bits, x + 1) && !touches; ++t) {
        touches = bit(next, t, inverted);
      }
      if (!touches) return false;
    }
    return runs > 0 && runs <= nextRuns + 1;
  }

  // Judged pixel by pixel over the bit columns that change at all within
  // the region (a table of small numbers changes only in a few): how often
  // a pixel equals the one above it and the one left of it, or (a dither)
  // the ones two rows above and two to the left. 0 when the region is no
  // picture, else the higher the better, and more for more ink.
  double scoreOf(size_t start, size_t w, size_t rows) const {
    if (rows < kMinRows) return 0;
    const size_t end = start + rows * w;
    size_t ink = 0;
    for (size_t i = start; i < end; ++i) ink += isFill(b_[i]) ? 0 : 1;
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
    // Rows against the row below, and (a dither) against the row after it,
    // each relative to the bytes diagonally below.
    const double near1 = meanDiffer(start, end, w);
    const double side1 =
        std::min(meanDiffer(start, end, w + 1), meanDiffer(start, end, w > 1 ? w - 1 : w + 2));
    const double near2 = meanDiffer(start, end, 2 * w);
    const double side2 =
        std::min(meanDiffer(start, end, 2 * w + 1), meanDiffer(start, end, 2 * w - 1));
    const double ratio =
        std::min(side1 > 0.2 ? near1 / side1 : 1.0, side2 > 0.2 ? near2 / side2 : 1.0);
#ifdef PF_DEBUG
    fprintf(stderr, "FEAT 0x%zx w %zu rows %zu r1 %.2f r2 %.2f active %.2f ink %zu\n", start, w,
            rows, near1 / side1, near2 / side2, active, ink);
#endif
    if (active < kMinActive || ratio > kMaxRatio) return 0;
    return (1.0 - ratio) * active * std::log2(1.0 + static_cast<double>(ink));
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
  // strings that happen to repeat at one length.
  bool looksLikeText(size_t start, size_t end) const {
    size_t printable = 0;
    for (size_t i = start; i < end; ++i) {
      if (b_[i] >= 0x80) return false;
      if (b_[i] >= 0x20) ++printable;
    }
    return printable * 10 >= (end - start) * 6;
  }

 public:
  static constexpr double kMaxRatio = 0.62;
  static constexpr double kMinActive = 0.45;
  static constexpr size_t kMinRows = 6;
  static constexpr size_t kMinInk = 12;

 private:
  const uint8_t* b_;
  size_t n_;
  const Exclusions& exclusions_;
};

struct Group {
  size_t firstCell = 0;
  size_t endCell = 0;  // after the last candidate cell
  std::array<double, kMaxWidth + 1> votes{};
};

}  // namespace

Result<std::vector<PictureRegion>> findPictures(std::span<const uint8_t> image,
                                                std::span<const ByteRange> exclude,
                                                const Progress& progress) {
  const Status cancelled = Status::Error("cancelled", StatusCode::Refused);
  const size_t n = image.size();
  std::vector<PictureRegion> found;
  if (!keepGoing(progress, 0, n)) return cancelled;
  const Exclusions exclusions(exclude, n);

  // First pass: every cell whose comparisons stay inside the image.
  const size_t cellCount = n >= kCellReach ? (n - kCellReach) / kCell + 1 : 0;
  std::vector<Cell> cells(cellCount);
  const size_t cellsPerStep = kProgressStep / kCell;
  for (size_t k = 0; k < cellCount; k += cellsPerStep) {
    const size_t end = std::min(cellCount, k + cellsPerStep);
    classify(image.data(), k, end, cells.data());
    if (!keepGoing(progress, end * kCell, n)) return cancelled;
  }
  if (!exclusions.empty()) {
    for (size_t k = 0; k < cellCount; ++k) {
      if (exclusions.overlaps(k * kCell, k * kCell + kCell)) cells[k].kind = CellKind::Other;
    }
  }

  // Groups: candidate cells with at most a little fill or other data
  // between them.
  constexpr size_t kMaxBlankGap = 48;
  constexpr size_t kMaxOtherGap = 2;
  std::vector<Group> groups;
  {
    Group g;
    bool open = false;
    size_t blankRun = 0;
    size_t otherRun = 0;
    for (size_t k = 0; k <= cellCount; ++k) {
      const CellKind kind = k < cellCount ? cells[k].kind : CellKind::Other;
      if (kind == CellKind::Candidate) {
        if (!open) {
          g = Group{};
          g.firstCell = k;
          open = true;
        }
        g.endCell = k + 1;
        g.votes[cells[k].width] += cells[k].weight;
        blankRun = otherRun = 0;
        continue;
      }
      if (!open) continue;
      if (kind == CellKind::Blank) {
        ++blankRun;
      } else {
        ++otherRun;
      }
      if (blankRun > kMaxBlankGap || otherRun > kMaxOtherGap || k == cellCount) {
        groups.push_back(g);
        open = false;
        blankRun = otherRun = 0;
      }
    }
  }

  // Second pass: each group byte by byte at the widths it voted for, and
  // at half of each even one (a dither's rows repeat every second row).
  const Scanner scanner(image, exclusions);
  std::vector<PictureRegion> candidates;
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    if (gi % 256 == 255 && !keepGoing(progress, n, n)) return cancelled;
    const Group& g = groups[gi];
    std::array<int, kMaxWidth + 1> order{};
    for (size_t w = 0; w <= kMaxWidth; ++w) order[w] = static_cast<int>(w);
    std::partial_sort(order.begin() + 1, order.begin() + 4, order.end(), [&](int a, int b) {
      return g.votes[static_cast<size_t>(a)] > g.votes[static_cast<size_t>(b)];
    });
    const double top = g.votes[static_cast<size_t>(order[1])];
#ifdef PF_DEBUG
    if (dbg(g.firstCell * kCell))
      fprintf(stderr, "group at 0x%zx..0x%zx top %d %.0f\n", g.firstCell * kCell, g.endCell * kCell,
              order[1], top);
#endif
    if (top < 4) continue;
    std::vector<size_t> widths;
    auto add = [&](size_t w) {
      if (w >= 1 && std::find(widths.begin(), widths.end(), w) == widths.end()) widths.push_back(w);
    };
    for (int r = 1; r <= 3; ++r) {
      const auto w = static_cast<size_t>(order[static_cast<size_t>(r)]);
      if (w == 0 || g.votes[w] < top * 0.2) break;
      add(w);
      if (w % 2 == 0) add(w / 2);
    }
    const size_t gb = g.firstCell * kCell;
    const size_t ge = g.endCell * kCell;
#ifdef PF_DEBUG
    if (dbg(gb)) {
      fprintf(stderr, "group 0x%zx..0x%zx widths", gb, ge);
      for (size_t w : widths) fprintf(stderr, " %zu(%.0f)", w, g.votes[w]);
      fprintf(stderr, "\n");
    }
#endif
    for (size_t w : widths) {
      const size_t lo = gb > w + 16 ? gb - w - 16 : 0;
      for (const Segment& s : scanner.segments(lo, ge + w + 16, w)) {
#ifdef PF_DEBUG
        if (dbg(gb)) fprintf(stderr, "  seg w %zu 0x%zx..0x%zx\n", w, s.begin, s.fitEnd);
#endif
        if (std::optional<PictureRegion> r = scanner.region(s, w)) candidates.push_back(*r);
      }
    }
  }
  if (!keepGoing(progress, n, n)) return cancelled;

  // The best first; a region overlapping a better one is dropped, and a
  // region is passed over for one at a width it is a multiple of when that
  // one, over the same bytes, scores nearly as well.
  std::sort(candidates.begin(), candidates.end(),
            [](const PictureRegion& a, const PictureRegion& b) { return a.score > b.score; });
  auto endOf = [](const PictureRegion& r) {
    return r.offset + static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.rows);
  };
  auto overlap = [&](const PictureRegion& a, const PictureRegion& b) {
    return a.offset < endOf(b) && b.offset < endOf(a);
  };
  for (const PictureRegion& r : candidates) {
    bool take = true;
    for (const PictureRegion& k : found) {
      if (overlap(r, k)) {
        take = false;
        break;
      }
    }
    if (!take) continue;
    for (const PictureRegion& o : candidates) {
      if (o.width < r.width && r.width % o.width == 0 && o.score >= 0.8 * r.score &&
          overlap(r, o)) {
        take = false;
        break;
      }
    }
    if (take) found.push_back(r);
  }
  return found;
}

}  // namespace core
