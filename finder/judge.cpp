#include "finder/judge.h"

#include <algorithm>
#include <bit>

#include <climits>
#include <cstdint>
#include "finder/bitcost.h"
#include "finder/config.h"

namespace finder {

std::vector<Segment> savingSegments(std::span<const float> saving, double endDrop,
                                    double minSaving) {
  std::vector<Segment> segments;
  double sum = 0;
  double best = 0;
  size_t start = 0;
  size_t bestEnd = 0;
  for (size_t i = 0; i < saving.size(); ++i) {
    sum += saving[i];
    if (sum > best) {
      best = sum;
      bestEnd = i + 1;
    }
    // The bytes after the best cost more than they save: the run ends at
    // its best and the next one starts after them.
    if (sum <= 0 || sum < best - std::max(endDrop, best * config::kEndDropShare)) {
      if (best >= minSaving) segments.push_back({start, bestEnd, best});
      sum = 0;
      best = 0;
      start = i + 1;
      bestEnd = i + 1;
    }
  }
  if (best >= minSaving) segments.push_back({start, bestEnd, best});
  return segments;
}

namespace {

// Whether ink is the 1 bits: they are the fewer.
bool inkIsOne(std::span<const uint8_t> image, size_t begin, size_t end) {
  size_t ones = 0;
  for (size_t i = begin; i < end; ++i) ones += static_cast<size_t>(bitsSet(image[i]));
  return ones * 2 <= (end - begin) * 8;
}

// Whether bit column c (0 = the leftmost of a row) holds ink in any row of
// [begin, end) read from phase begin.
std::vector<bool> inkColumns(std::span<const uint8_t> image, size_t begin, size_t end,
                             size_t width) {
  const bool inkIsZero = !inkIsOne(image, begin, end);
  std::vector<uint8_t> any(width, 0);
  for (size_t i = begin; i < end; ++i) {
    any[(i - begin) % width] |= static_cast<uint8_t>(inkIsZero ? ~image[i] : image[i]);
  }
  std::vector<bool> columns(width * 8);
  for (size_t c = 0; c < columns.size(); ++c) columns[c] = ((any[c / 8] >> (7 - c % 8)) & 1) != 0;
  return columns;
}

// The rows (from phase begin + t) in which the last pixel before byte column
// t and the first of it are both ink, as they are where a stroke goes on.
size_t crossings(std::span<const uint8_t> image, size_t begin, size_t end, size_t width, size_t t,
                 bool inkIsOne) {
  if (t == 0) t = width;
  size_t count = 0;
  for (size_t at = begin + t; at < end; at += width) {
    const bool left = (image[at - 1] & 1) != 0;
    const bool right = (image[at] & 0x80) != 0;
    count += (left == inkIsOne && right == inkIsOne) ? 1 : 0;
  }
  return count;
}

}  // namespace

namespace {

// Whether bytes [at, at + n) of image are all v.
bool allOf(std::span<const uint8_t> image, size_t at, size_t n, int v) {
  if (at + n > image.size()) return false;
  for (size_t i = at; i < at + n; ++i)
    if (image[i] != v) return false;
  return true;
}

// Whether the w bytes before at (or from it) are all fill: the picture's
// first (or last) row with ink is then the first (last) byte that is not.
bool fillFor(std::span<const uint8_t> image, size_t at, size_t w, bool before, int fill) {
  return before ? at >= w && allOf(image, at - w, w, fill) : allOf(image, at, w, fill);
}

}  // namespace

int fillAround(std::span<const uint8_t> image, size_t begin, size_t end, size_t width) {
  // Longer than the blank rows of an inverted picture mostly are.
  const size_t run = std::max(config::kFillRunBytes, 2 * width);
  const size_t places[] = {begin >= run ? begin - run : SIZE_MAX, begin, end,
                           end >= run ? end - run : SIZE_MAX};
  for (const size_t at : places) {
    if (at == SIZE_MAX) continue;
    for (const int v : {0x00, 0xFF})
      if (allOf(image, at, run, v)) return v;
  }
  return -1;
}

size_t rowPhase(std::span<const uint8_t> image, size_t begin, size_t end, size_t width) {
  // On fill, the bytes from the first that is not fill to the last that is
  // not span as few rows as the picture has, mostly: a phase that would make
  // a row more counts as four inkless columns less.
  size_t first = begin;
  size_t last = end;
  const int fill = fillAround(image, begin, end, width);
  while (first < end && image[first] == fill) ++first;
  while (last > first && image[last - 1] == fill) --last;
  const bool onFill = fill >= 0 && first < last && fillFor(image, first, width, true, fill) &&
                      fillFor(image, last, width, false, fill);
  auto rowsFrom = [&](size_t t) {
    const size_t top = first - (first + width - (begin + t) % width) % width;
    return (last - top + width - 1) / width;
  };
  // The columns are read from the bytes that are not fill when the picture
  // lies on fill, so that the fill's own bits tell nothing.
  const size_t from = onFill ? first : begin;
  const size_t to = onFill ? last : end;
  const std::vector<bool> ink = inkColumns(image, from, to, width);
  const size_t n = ink.size();
  const size_t shift = (from - begin) % width;  // byte column of from, counted from begin
  size_t fewestRows = SIZE_MAX;
  if (onFill)
    for (size_t t = 0; t < width; ++t) fewestRows = std::min(fewestRows, rowsFrom(t));
  // Each boundary before byte column t: the inkless columns right before it
  // and right after it going round the row, the more the better; then the
  // rows in which ink goes on across it, the fewer the better.
  long bestScore = LONG_MIN;
  size_t bestT = 0;
  for (size_t t = 0; t < width; ++t) {
    const size_t c = 8 * ((t + width - shift) % width);  // the boundary among ink's columns
    size_t before = 0;
    while (before < n && !ink[(c + n - 1 - before) % n]) ++before;
    if (before == n) return begin % width;  // no ink at all
    size_t after = 0;
    while (!ink[(c + after) % n]) ++after;
    const long score =
        64 * static_cast<long>(before + after) - static_cast<long>(after) -
        8 * static_cast<long>(crossings(image, from, to, width, (t + width - shift) % width,
                                        inkIsOne(image, from, to)));
    if (score > bestScore) {
      bestScore = score;
      bestT = t;
    }
  }
  return (begin + bestT) % width;
}

namespace {}  // namespace

std::optional<Placed> placeRows(std::span<const uint8_t> image, std::span<const float> savings,
                                size_t first, size_t begin, size_t end, size_t width) {
  const size_t phase = rowPhase(image, begin, end, width);
  const size_t back = (begin + width - phase % width) % width;
  size_t top = begin - first >= back ? begin - back : begin + (width - back) % width;
  auto rowSaving = [&](size_t at) {
    double s = 0;
    for (size_t i = at; i < at + width; ++i) s += savings[i - first];
    return s;
  };
  const size_t last = first + savings.size();
  if (top >= end || top + width > last) return std::nullopt;
  size_t rows = (end - top + width - 1) / width;
  rows = std::min(rows, (last - top) / width);
  size_t bottom = top + rows * width;
  const int fill = fillAround(image, begin, end, width);
  auto dropped = [&](size_t at) {
    return (fill >= 0 && allOf(image, at, width, fill)) || rowSaving(at) <= 0;
  };
  while (top < bottom && dropped(top)) top += width;
  while (bottom > top && dropped(bottom - width)) bottom -= width;
  if (top >= bottom) return std::nullopt;
  double saving = 0;
  for (size_t at = top; at < bottom; at += width) saving += rowSaving(at);
  return Placed{top, static_cast<int>((bottom - top) / width), saving};
}

}  // namespace finder
