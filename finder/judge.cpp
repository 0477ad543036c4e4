#include "finder/judge.h"

#include <algorithm>
#include <bit>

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
    if (sum <= 0 || sum < best - endDrop) {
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

// Whether bit column c (0 = the leftmost of a row) holds ink in any row of
// [begin, end) read from phase begin.
std::vector<bool> inkColumns(std::span<const uint8_t> image, size_t begin, size_t end,
                             size_t width) {
  size_t ones = 0;
  for (size_t i = begin; i < end; ++i) ones += static_cast<size_t>(std::popcount(image[i]));
  const bool inkIsZero = ones * 2 > (end - begin) * 8;
  std::vector<uint8_t> any(width, 0);
  for (size_t i = begin; i < end; ++i) {
    any[(i - begin) % width] |= static_cast<uint8_t>(inkIsZero ? ~image[i] : image[i]);
  }
  std::vector<bool> columns(width * 8);
  for (size_t c = 0; c < columns.size(); ++c) columns[c] = ((any[c / 8] >> (7 - c % 8)) & 1) != 0;
  return columns;
}

}  // namespace

size_t rowPhase(std::span<const uint8_t> image, size_t begin, size_t end, size_t width) {
  const std::vector<bool> ink = inkColumns(image, begin, end, width);
  const size_t n = ink.size();
  // Each boundary before byte column t: the inkless columns right before it
  // and right after it, going round the row.
  size_t bestRun = 0;
  size_t bestAfter = 0;
  size_t bestT = 0;
  for (size_t t = 0; t < width; ++t) {
    size_t before = 0;
    while (before < n && !ink[(8 * t + n - 1 - before) % n]) ++before;
    if (before == n) return begin % width;  // no ink at all
    size_t after = 0;
    while (!ink[(8 * t + after) % n]) ++after;
    const size_t run = before + after;
    if (run > bestRun || (run == bestRun && run > 0 && after < bestAfter)) {
      bestRun = run;
      bestAfter = after;
      bestT = t;
    }
  }
  if (bestRun == 0) return begin % width;
  return (begin + bestT) % width;
}

namespace {

bool fillRow(std::span<const uint8_t> image, size_t at, size_t width) {
  const uint8_t v = image[at];
  if (v != 0x00 && v != 0xFF) return false;
  for (size_t i = at + 1; i < at + width; ++i)
    if (image[i] != v) return false;
  return true;
}

}  // namespace

std::optional<Placed> placeRows(std::span<const uint8_t> image, std::span<const float> savings,
                                size_t first, size_t begin, size_t end, size_t width) {
  const size_t phase = rowPhase(image, begin, end, width);
  size_t top = begin - (begin + width - phase % width) % width;
  if (top < first) top += width;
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
  auto dropped = [&](size_t at) { return fillRow(image, at, width) || rowSaving(at) <= 0; };
  while (top < bottom && dropped(top)) top += width;
  while (bottom > top && dropped(bottom - width)) bottom -= width;
  if (top >= bottom) return std::nullopt;
  double saving = 0;
  for (size_t at = top; at < bottom; at += width) saving += rowSaving(at);
  return Placed{top, static_cast<int>((bottom - top) / width), saving};
}

}  // namespace finder
