#include "finder/fillbound.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <tuple>

#include "finder/backgroundmodel.h"
#include "finder/bitcost.h"
#include "finder/config.h"
#include "finder/judge.h"
#include "finder/picturemodel.h"

namespace finder {
namespace {

// A run of one fill value: [begin, end).
struct FillRun {
  size_t begin;
  size_t end;
  uint8_t value;
};

std::vector<FillRun> fillRuns(std::span<const uint8_t> image, size_t low, size_t high) {
  std::vector<FillRun> runs;
  for (size_t i = low; i < high;) {
    const uint8_t b = image[i];
    size_t j = i + 1;
    if (b == 0x00 || b == 0xFF) {
      while (j < high && image[j] == b) ++j;
      if (j - i >= config::kFillBoundBytes) runs.push_back({i, j, b});
    }
    i = j;
  }
  return runs;
}

}  // namespace

namespace {

// Whether run k is a picture's blank rows rather than fill: shorter than
// kFillRunBytes, of the other value than the fill right beside it (a
// picture with blank rows of 0x00 on 0xFF fill).
bool blankRows(const std::vector<FillRun>& runs, size_t k, bool before) {
  const FillRun& r = runs[k];
  if (r.end - r.begin >= config::kFillRunBytes) return false;
  if (before) return k > 0 && runs[k - 1].end == r.begin && runs[k - 1].value != r.value;
  return k + 1 < runs.size() && runs[k + 1].begin == r.end && runs[k + 1].value != r.value;
}

}  // namespace

std::vector<FillStretch> fillStretches(std::span<const uint8_t> image, size_t low, size_t high,
                                       size_t from, size_t to, size_t maxBytes) {
  const std::vector<FillRun> runs = fillRuns(image, low, high);
  std::vector<FillStretch> out;
  for (size_t k = 0; k + 1 < runs.size(); ++k) {
    FillStretch s{runs[k].end, runs[k + 1].begin, runs[k].value};
    if (blankRows(runs, k, true)) s = {runs[k].begin, s.last, runs[k - 1].value};
    if (blankRows(runs, k + 1, false)) s.last = runs[k + 1].end;
    if (s.first >= s.last || s.first < from || s.first >= to || s.last - s.first > maxBytes)
      continue;
    out.push_back(s);
    // The stretches after it that short fill (blank rows) keeps apart from
    // it, taken with it as one.
    size_t m = k + 1;
    while (m + 1 < runs.size() && runs[m].end - runs[m].begin < config::kFillJoinBytes &&
           runs[m + 1].begin - s.first <= maxBytes)
      ++m;
    if (m > k + 1) out.push_back({s.first, runs[m].begin, s.fill});
  }
  return out;
}

size_t fillRowStart(std::span<const uint8_t> image, const FillStretch& s, size_t width) {
  const size_t n = s.last - s.first;
  // Ink is the rarer bit value of the stretch (a framed picture on 0xFF
  // shows its inside, not the fill); which bit columns, counted from first,
  // hold ink in any row.
  size_t ones = 0;
  for (size_t i = s.first; i < s.last; ++i) ones += static_cast<size_t>(bitsSet(image[i]));
  const uint8_t flip = ones * 2 <= n * 8 ? 0x00 : 0xFF;
  std::vector<uint8_t> ink(width, 0);
  for (size_t i = s.first; i < s.last; ++i)
    ink[(i - s.first) % width] |= static_cast<uint8_t>(image[i] ^ flip);
  const size_t bits = 8 * width;
  auto inkAt = [&](size_t c) { return ((ink[c / 8] >> (7 - c % 8)) & 1) != 0; };
  // For each start t bytes before first: the inkless bit columns right of
  // the row boundary (its left margin) and left of it (its right margin
  // and pad bits). The start gives the fewest rows, then the widest right
  // margin (the boundary right before the ink). On the 1,532 tuning
  // pictures alone on fill without a frame, 1,472 start right so (the
  // widest gap first, then the least left margin: 1,306).
  auto margins = [&](size_t t) {                 // {left, right}
    const size_t b = 8 * ((width - t) % width);  // the bit column that starts a row
    size_t left = 0;
    while (left < bits && !inkAt((b + left) % bits)) ++left;
    size_t right = 0;
    while (left < bits && !inkAt((b + bits - 1 - right) % bits)) ++right;
    return std::pair{left, right};
  };
  using Score = std::tuple<size_t, long, size_t>;  // smaller is better
  Score best{SIZE_MAX, 0, 0};
  size_t bestT = 0;
  const size_t most = std::min(width - 1, s.first);
  for (size_t t = 0; t <= most; ++t) {
    const auto [left, right] = margins(t);
    if (left == bits) return s.first;  // no ink
    const size_t rows = (n + t + width - 1) / width;
    const Score score{rows, static_cast<long>(left) - static_cast<long>(left + right), t};
    if (score < best) {
      best = score;
      bestT = t;
    }
  }
  // A right margin wider than the left by kMarginShiftBits is mostly a
  // centred picture's margins, the left one a byte or more.
  const auto [left, right] = margins(bestT);
  if (right >= left + config::kMarginShiftBits && bestT < most) ++bestT;
  return s.first - bestT;
}

namespace {

// The widths at which the stretch's rows agree most with the row above,
// those the models then judge: a picture's rows agree at its width and its
// multiples, not at others. Two measures, the kFillWidths best of each:
// the bits a byte that differ from the row above (dense pictures and
// frames), and those bits against the fewest at the widths one and two
// beside (a sparse picture's rows differ in few bits at every width, but
// its ink lines up at its own width only).
std::vector<size_t> agreeingWidths(std::span<const uint8_t> image, const FillStretch& s) {
  const size_t n = s.last - s.first;
  std::vector<double> perByte;  // [w - kMinWidth]
  for (size_t w = config::kMinWidth; w <= static_cast<size_t>(config::kMaxWidth); ++w) {
    if (n < w * (config::kMinRows - 1) + 1) break;
    size_t bits = 0;
    for (size_t i = s.first + w; i < s.last; ++i)
      bits += static_cast<size_t>(bitsSet(static_cast<uint8_t>(image[i] ^ image[i - w])));
    perByte.push_back(static_cast<double>(bits) / static_cast<double>(n - w));
  }
  std::vector<std::pair<double, size_t>> byBits;
  std::vector<std::pair<double, size_t>> byContrast;
  for (size_t k = 0; k < perByte.size(); ++k) {
    double beside = 1e9;
    for (const size_t j : {k - 2, k - 1, k + 1, k + 2})  // wraps below 0: skipped
      if (j < perByte.size()) beside = std::min(beside, perByte[j]);
    byBits.emplace_back(perByte[k], k + config::kMinWidth);
    byContrast.emplace_back((perByte[k] + 0.01) / (beside + 0.01), k + config::kMinWidth);
  }
  std::vector<size_t> widths;
  for (auto* measure : {&byBits, &byContrast}) {
    const size_t keep = std::min(measure->size(), config::kFillWidths);
    std::partial_sort(measure->begin(), measure->begin() + static_cast<ptrdiff_t>(keep),
                      measure->end());
    for (size_t k = 0; k < keep; ++k) widths.push_back((*measure)[k].second);
  }
  std::sort(widths.begin(), widths.end());
  widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
  return widths;
}

// The picture bits of rows (blank rows first) at width w into bits, each
// run of rows between two or more blank rows coded afresh: the blank rows
// between the lines of a banner would teach the model that ink never comes
// (a two-line banner coded 50 bits longer than its two lines apart).
// Returns the first row (counted from the region's) of each run.
std::vector<size_t> codeBetweenBlankRows(PictureCoder& coder, const std::vector<uint8_t>& rows,
                                         size_t w, std::vector<float>& bits) {
  std::vector<size_t> starts;
  const size_t count = rows.size() / w;
  auto blank = [&](size_t r) {
    return std::all_of(rows.begin() + static_cast<ptrdiff_t>(r * w),
                       rows.begin() + static_cast<ptrdiff_t>((r + 1) * w),
                       [](uint8_t b) { return b == 0; });
  };
  size_t r = 2;
  while (r < count) {
    size_t end = r;
    size_t blanks = 0;
    while (end < count && blanks < 2) {
      blanks = blank(end) ? blanks + 1 : 0;
      ++end;
    }
    // [r, end) holds the run and the blank rows after it.
    coder.reset();
    coder.code(rows, r * w, end * w, w, bits.data() + (r - 2) * w);
    starts.push_back(r - 2);
    while (end < count && blank(end)) ++end;
    r = end;
  }
  return starts;
}

}  // namespace

std::optional<FillPicture> fillPictureAt(std::span<const uint8_t> image, const FillStretch& s,
                                         size_t w, std::span<const float> laneBits, size_t low) {
  // The picture model's priors are those of ink (1) on blank (0): an
  // inverted picture is coded as its complement, with blank rows above it
  // in place of the fill.
  size_t ones = 0;
  for (size_t i = s.first; i < s.last; ++i) ones += static_cast<size_t>(bitsSet(image[i]));
  const uint8_t flip = ones * 2 <= (s.last - s.first) * 8 ? 0x00 : 0xFF;
  const size_t top = fillRowStart(image, s, w);
  const size_t count = (s.last - top + w - 1) / w;
  const size_t bottom = top + count * w;
  if (top < low || bottom - low > laneBits.size() || count < config::kMinRows) return std::nullopt;
  thread_local PictureCoder coder;
  thread_local RowLagCoder byRows(false);
  thread_local RowLagCoder byRowsAndChanges(true);
  thread_local std::vector<float> bits;
  thread_local std::vector<uint8_t> rows;
  rows.assign(2 * w, 0);
  for (size_t i = top; i < bottom; ++i) rows.push_back(static_cast<uint8_t>(image[i] ^ flip));
  bits.assign(bottom - top, 0.0f);
  const std::vector<size_t> starts = codeBetweenBlankRows(coder, rows, w, bits);
  // Against the lanes and the bytes a row above (tables of records
  // between zeros): both learn nothing of pictures; and with the changes
  // from the row above too.
  FillPicture p{top, static_cast<int>(w), static_cast<int>(count), 0, 0};
  size_t next = 0;  // of starts
  for (size_t i = top; i < bottom; ++i) {
    if (next < starts.size() && i == top + starts[next] * w) {
      byRows.reset();  // afresh with the picture model
      byRowsAndChanges.reset();
      ++next;
    }
    if (inFillRun(image, i)) continue;  // neither learns the blank rows
    // A stretch in the image's first row has the fill above it.
    const uint8_t above = i >= w ? image[i - w] : flip;
    p.saving += byRows.code(image[i], above, laneBits[i - low]) - bits[i - top];
    p.againstChanges += byRowsAndChanges.code(image[i], above, laneBits[i - low]) - bits[i - top];
  }
  return p;
}

std::optional<FillPicture> judgeFillStretch(std::span<const uint8_t> image, const FillStretch& s,
                                            std::span<const float> laneBits, size_t low) {
  std::optional<FillPicture> best;
  for (const size_t w : agreeingWidths(image, s)) {
    const auto p = fillPictureAt(image, s, w, laneBits, low);
    if (p && (!best || p->saving > best->saving)) best = p;
  }
  if (!best) return std::nullopt;
  // A picture codes nearly as short at a multiple of its width (two of its
  // rows side by side): a divisor that saves nearly as much is the width.
  const auto widest = static_cast<size_t>(best->width);
  for (size_t d = 1; d < widest; ++d) {
    if (widest % d != 0) continue;
    const auto p = fillPictureAt(image, s, d, laneBits, low);
    if (p && p->saving >= config::kFillDivisorShare * best->saving) {
      best = p;
      break;
    }
  }
  if (best->saving < config::kFillMinSavingBits ||
      best->againstChanges < config::kFillMinChangeSavingBits ||
      best->saving < config::kFillMinSavingPerByte * best->rows * best->width)
    return std::nullopt;
  return best;
}

}  // namespace finder
