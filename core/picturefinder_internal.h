// The picture finder's first pass on its own, for its tests: the windows of
// a few cells (eight bytes each) that match the row below at some width far
// better than the bytes diagonally below, joined into spans. The vector
// version (AVX2) gives the same spans as the plain one, in the same order.
// The same holds for the counts by byte lane of the test against code and
// tables. Internal to the picture finder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/picturefinder.h"

namespace core::picturefinder {

// Bytes [begin, end) that looked like rows of this width.
struct SpanAt {
  size_t begin;
  size_t end;
  size_t width;
  bool operator==(const SpanAt&) const = default;
};

enum class FirstPassWay {
  kFastest,  // the vectors where the processor has them, else the plain loops
  kPlain,
  kVectors,
};

// Whether this processor runs that way (kPlain and kFastest always).
bool firstPassRuns(FirstPassWay way);

// The spans of the image at each width 1..kMaxPictureWidth in turn, each
// width's in the order of their bytes; no span holds a cell (eight bytes)
// that overlaps an exclude range. progress is told (done, image size) after
// each width; when it answers false the result is nullopt.
// REQUIRES: firstPassRuns(way).
std::optional<std::vector<SpanAt>> firstPassSpans(std::span<const uint8_t> image,
                                                  std::span<const ByteRange> exclude,
                                                  const Progress& progress,
                                                  FirstPassWay way = FirstPassWay::kFastest);

// For the bytes i of [begin, end), by lane i % lanes: the bits in which
// each differs from the byte w further on (near), the lesser of those for
// the bytes w - 1 and w + 1 further on (side), and how many there are.
struct LaneCounts {
  std::array<uint32_t, 4> near{};
  std::array<uint32_t, 4> side{};
  std::array<uint32_t, 4> count{};
};
// REQUIRES: 2 <= w, end + w + 1 <= image.size(), lanes 1, 2 or 4;
// firstPassRuns(way).
LaneCounts laneCounts(std::span<const uint8_t> image, size_t begin, size_t end, size_t w,
                      size_t lanes, FirstPassWay way = FirstPassWay::kFastest);

}  // namespace core::picturefinder
