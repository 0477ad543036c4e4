// The picture finder's first pass on its own, for its tests: the windows of
// a few cells (eight bytes each) that match the row below at some width far
// better than the bytes diagonally below, joined into spans. The vector
// version (AVX2) gives the same spans as the plain one, in the same order.
// Internal to the picture finder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "picturefinder.h"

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

}  // namespace core::picturefinder
