#include "finder/scan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "finder/backgroundmodel.h"
#include "finder/fillbound.h"
#include "finder/firstpass.h"
#include "finder/judge.h"
#include "finder/picturemodel.h"
#include "finder/saving.h"

namespace finder {
namespace {

using config::kChunkBytes;
using config::kMaxRegionBytes;

// A region the models found, before the regions are chosen among.
struct Candidate {
  size_t offset;
  size_t bytes;
  int width;
  double saving;
};

// The exclude ranges sorted and joined where they overlap or touch.
std::vector<ByteRange> joined(std::span<const ByteRange> exclude) {
  std::vector<ByteRange> sorted;
  for (const ByteRange& r : exclude)
    if (r.begin < r.end) sorted.push_back(r);
  std::sort(sorted.begin(), sorted.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  std::vector<ByteRange> out;
  for (const ByteRange& r : sorted) {
    if (!out.empty() && r.begin <= out.back().end) {
      out.back().end = std::max(out.back().end, r.end);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// A saving no run of picture bytes can make up for: the bytes of a known
// picture.
constexpr float kExcluded = -1e9f;

void markExcluded(std::span<float> saving, size_t first, const std::vector<ByteRange>& excluded) {
  const uint64_t last = first + saving.size();
  auto it = std::upper_bound(excluded.begin(), excluded.end(), uint64_t{first},
                             [](uint64_t at, const ByteRange& r) { return at < r.end; });
  for (; it != excluded.end() && it->begin < last; ++it) {
    const size_t from = static_cast<size_t>(std::max<uint64_t>(it->begin, first)) - first;
    const size_t to = static_cast<size_t>(std::min<uint64_t>(it->end, last)) - first;
    std::fill(saving.begin() + static_cast<ptrdiff_t>(from),
              saving.begin() + static_cast<ptrdiff_t>(to), kExcluded);
  }
}

// One chunk's view: the bytes [low, high) with their background bits, of
// which the regions that start in [chunkBegin, chunkEnd) are this chunk's.
struct Window {
  size_t low;
  size_t high;
  size_t chunkBegin;
  size_t chunkEnd;
  std::vector<float> background;  // background[i - low]
};

// One row model for the scan's thread, its counts kept between stretches
// (reset() forgets them cheaply).
// The picture bits of the stretch against the background's, as savings.
std::vector<Segment> segmentsOf(std::span<const uint8_t> image, const Stretch& s, const Window& win,
                                const std::vector<ByteRange>& excluded, Saver& saver,
                                std::vector<float>& saving) {
  saving.resize(s.end - s.begin);
  saver.savings(image, s.begin, s.end, static_cast<size_t>(s.width),
                std::span(win.background).subspan(s.begin - win.low, s.end - s.begin), saving);
  markExcluded(saving, s.begin, excluded);
  return savingSegments(saving, config::kEndDropBits, config::kGrowMinSavingBits);
}

// The stretch grown where a run of saving reaches one of its ends: the first
// pass nominates the tiles where rows agree most, and a picture's other
// rows lie beside them. Each step takes on as much again (at least
// kGrowRows rows), up to the window and the tallest region.
bool grown(Stretch& s, const std::vector<Segment>& segments, const Window& win) {
  if (segments.empty()) return false;
  const auto w = static_cast<size_t>(s.width);
  const size_t reach = config::kGrowRows / 2 * w;
  const size_t step = std::max(s.end - s.begin, config::kGrowRows * w);
  bool grew = false;
  if (segments.front().begin < reach && s.begin > win.low) {
    s.begin = s.begin > win.low + step ? s.begin - step : win.low;
    grew = true;
  }
  if (s.end - s.begin - segments.back().end < reach && s.end < win.high) {
    s.end = std::min(win.high, s.end + step);
    grew = true;
  }
  return grew && s.end - s.begin <= kMaxRegionBytes;
}

// The candidates of one stretch: its runs of saving, each placed as rows.
// Returns the bytes it coded.
size_t judgeStretch(std::span<const uint8_t> image, Stretch s, const Window& win,
                    const std::vector<ByteRange>& excluded, Saver& coder,
                    std::vector<float>& saving, std::vector<Candidate>& out) {
  const auto w = static_cast<size_t>(s.width);
  std::vector<Segment> segments = segmentsOf(image, s, win, excluded, coder, saving);
  size_t coded = s.end - s.begin;
  for (int step = 0; step < config::kGrowSteps && grown(s, segments, win); ++step) {
    segments = segmentsOf(image, s, win, excluded, coder, saving);
    coded += s.end - s.begin;
  }
  for (const Segment& seg : segments) {
    if (seg.end - seg.begin > kMaxRegionBytes) continue;
    const auto placed =
        placeRows(image, saving, s.begin, s.begin + seg.begin, s.begin + seg.end, w);
    if (!placed || placed->offset < win.chunkBegin || placed->offset >= win.chunkEnd) continue;
    const size_t bytes = static_cast<size_t>(placed->rows) * w;
    if (placed->rows < config::kMinRows || bytes > kMaxRegionBytes) continue;
    if (placed->saving < config::kMinSavingBits ||
        placed->saving < config::kMinSavingPerByte * static_cast<double>(bytes))
      continue;
    out.push_back({placed->offset, bytes, s.width, placed->saving});
  }
  return coded;
}

// The candidates of the stretches the first pass nominated in the window,
// those with the most votes first, until the stretches coded hold
// kJudgeShare of the chunk: a content whose every tile nominates a width
// (tables of records) costs no more than that.
void judgeNominated(std::span<const uint8_t> image, const Window& win,
                    const std::vector<ByteRange>& excluded, Saver& coder,
                    std::vector<float>& saving, std::vector<Candidate>& out) {
  std::vector<Stretch> stretches =
      candidateStretches(image, win.chunkBegin, win.high, win.low, win.high);
  std::stable_sort(stretches.begin(), stretches.end(),
                   [](const Stretch& a, const Stretch& b) { return a.votes > b.votes; });
  const auto budget =
      static_cast<size_t>(config::kJudgeShare * static_cast<double>(win.chunkEnd - win.chunkBegin));
  size_t coded = 0;
  for (const Stretch& s : stretches) {
    if (coded >= budget) break;
    coded += judgeStretch(image, s, win, excluded, coder, saving, out);
  }
}

// Whether [begin, end) reaches into one of the excluded ranges.
bool reachesExcluded(const std::vector<ByteRange>& excluded, size_t begin, size_t end) {
  auto it = std::upper_bound(excluded.begin(), excluded.end(), uint64_t{begin},
                             [](uint64_t at, const ByteRange& r) { return at < r.end; });
  return it != excluded.end() && it->begin < end;
}

// The candidates of the stretches that fill bounds in the chunk
// (fillbound.h), at most kFillBudgetBytes of them a chunk: a content of
// short stretches between fill costs no more than that.
void judgeFillStretches(std::span<const uint8_t> image, const Window& win,
                        const std::vector<ByteRange>& excluded, std::vector<Candidate>& out) {
  size_t budget = config::kFillBudgetBytes;
  for (const FillStretch& s :
       fillStretches(image, win.low, win.high, win.chunkBegin, win.chunkEnd, kMaxRegionBytes)) {
    const size_t bytes = s.last - s.first;
    if (bytes > budget) continue;
    budget -= bytes;
    const auto p = judgeFillStretch(image, s, win.background, win.low);
    if (!p) continue;
    const size_t region = static_cast<size_t>(p->rows) * static_cast<size_t>(p->width);
    if (p->offset < win.chunkBegin || reachesExcluded(excluded, p->offset, p->offset + region))
      continue;
    out.push_back({p->offset, region, p->width, p->saving});
  }
}

// The regions chosen: the candidates that save most first, each kept when
// it overlaps none kept before (taken keeps [begin -> end) of those).
void choose(std::vector<Candidate>& candidates, std::map<size_t, size_t>& taken,
            std::vector<Region>& out) {
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.saving > b.saving; });
  for (const Candidate& c : candidates) {
    const size_t end = c.offset + c.bytes;
    auto next = taken.lower_bound(c.offset);
    if (next != taken.end() && next->first < end) continue;
    if (next != taken.begin() && std::prev(next)->second > c.offset) continue;
    taken.emplace(c.offset, end);
    out.push_back({c.offset, c.width, static_cast<int>(c.bytes / static_cast<size_t>(c.width)),
                   c.saving / static_cast<double>(c.bytes)});
  }
}

// The background bits of [win.low, win.high): the bytes up to the next
// chunk's low with the scan's own model, the rest with a copy, so that the
// next chunk goes on from there.
void codeBackground(std::span<const uint8_t> image, Window& win, size_t nextLow,
                    BackgroundCoder& coder) {
  win.background.resize(win.high - win.low);
  const size_t split = std::clamp(nextLow, win.low, win.high);
  coder.code(image.subspan(win.low, split - win.low), win.background.data());
  if (split < win.high) {
    auto ahead = std::make_unique<BackgroundCoder>(coder);
    ahead->code(image.subspan(split, win.high - split), win.background.data() + (split - win.low));
  }
}

}  // namespace

core::Result<std::vector<Region>> findPictures(std::span<const uint8_t> image,
                                               std::span<const ByteRange> exclude,
                                               const core::Progress& progress) {
  const core::Status cancelled = core::Status::Error("cancelled", core::StatusCode::Refused);
  const size_t n = image.size();
  if (!core::keepGoing(progress, 0, n)) return cancelled;
  const std::vector<ByteRange> excluded = joined(exclude);
  // Rows above a chunk's first tiles that its stretches may reach back to.
  constexpr size_t kBack = 2 * config::kTileBytes + 3 * size_t{config::kMaxWidth};
  auto background = std::make_unique<BackgroundCoder>();
  Saver coder;
  std::vector<float> saving;
  std::map<size_t, size_t> taken;
  std::vector<Region> regions;
  for (size_t begin = 0; begin < n; begin += kChunkBytes) {
    Window win;
    win.chunkBegin = begin;
    win.chunkEnd = std::min(n, begin + kChunkBytes);
    win.low = begin >= kBack ? begin - kBack : 0;
    win.high = std::min(n, win.chunkEnd + kMaxRegionBytes + kBack);
    codeBackground(image, win, win.chunkEnd >= kBack ? win.chunkEnd - kBack : 0, *background);
    std::vector<Candidate> candidates;
    judgeNominated(image, win, excluded, coder, saving, candidates);
    judgeFillStretches(image, win, excluded, candidates);
    // Regions of earlier chunks that end before this one can no longer
    // overlap a new one.
    while (!taken.empty() && taken.begin()->second <= win.low) taken.erase(taken.begin());
    choose(candidates, taken, regions);
    if (!core::keepGoing(progress, win.chunkEnd, n)) return cancelled;
  }
  regions = joinedAcrossBlankRows(image, std::move(regions));
  std::stable_sort(regions.begin(), regions.end(),
                   [](const Region& a, const Region& b) { return a.score > b.score; });
  return regions;
}

// Whether bytes [begin, end) of image are all 0x00 or all 0xFF.
namespace {

bool blankBetween(std::span<const uint8_t> image, uint64_t begin, uint64_t end) {
  const uint8_t v = image[begin];
  if (v != 0x00 && v != 0xFF) return false;
  return std::all_of(image.begin() + static_cast<ptrdiff_t>(begin),
                     image.begin() + static_cast<ptrdiff_t>(end),
                     [v](uint8_t b) { return b == v; });
}

}  // namespace

namespace {

// The two regions a and b (a before b, one width, blank bytes between them)
// as one, its rows at the phase of the one that saves more; nothing when
// that takes in bytes that are not blank, or more than kJoinBlankRows rows
// lie between them, or the whole is taller than any picture.
std::optional<Region> joined(std::span<const uint8_t> image, const Region& a, const Region& b) {
  const auto w = static_cast<uint64_t>(a.width);
  const uint64_t aEnd = a.offset + w * static_cast<uint64_t>(a.rows);
  const uint64_t bEnd = b.offset + w * static_cast<uint64_t>(b.rows);
  if (b.offset <= aEnd || b.offset - aEnd > config::kJoinBlankRows * w ||
      !blankBetween(image, aEnd, b.offset))
    return std::nullopt;
  const double aSaving = a.score * static_cast<double>(w * static_cast<uint64_t>(a.rows));
  const double bSaving = b.score * static_cast<double>(w * static_cast<uint64_t>(b.rows));
  const uint64_t phase = (aSaving >= bSaving ? a.offset : b.offset) % w;
  const uint64_t begin = a.offset - (a.offset + w - phase) % w;
  const uint64_t end = bEnd + (phase + w - bEnd % w) % w;
  if (end > image.size() || end - begin > kMaxRegionBytes) return std::nullopt;
  // Bytes taken in beside the two: the blank of the rows between them.
  const uint8_t blank = image[aEnd];
  auto blankIn = [&](uint64_t from, uint64_t to) {
    return std::all_of(image.begin() + static_cast<ptrdiff_t>(from),
                       image.begin() + static_cast<ptrdiff_t>(to),
                       [blank](uint8_t v) { return v == blank; });
  };
  if (!blankIn(begin, a.offset) || !blankIn(bEnd, end)) return std::nullopt;
  return Region{begin, a.width, static_cast<int>((end - begin) / w),
                (aSaving + bSaving) / static_cast<double>(end - begin)};
}

}  // namespace

std::vector<Region> joinedAcrossBlankRows(std::span<const uint8_t> image,
                                          std::vector<Region> regions) {
  std::sort(regions.begin(), regions.end(),
            [](const Region& a, const Region& b) { return a.offset < b.offset; });
  std::vector<Region> out;
  for (const Region& r : regions) {
    if (!out.empty() && out.back().width == r.width) {
      if (const auto both = joined(image, out.back(), r)) {
        out.back() = *both;
        continue;
      }
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace finder
