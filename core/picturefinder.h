// The picture finder: scans a whole fullflash for regions that look like
// 1-bit pictures of one row width, so that the user need not spot them by
// eye. A region is a run of rows that continue each other (each row much
// like the one below it, far more than like rows further away or than at
// the neighbouring widths), which is what neither fill (0x00 and 0xFF runs)
// nor ARM or Thumb code, ASCII or UTF-16 text, pointer or number tables nor
// compressed data do. Each region has its start offset (a byte of the
// picture's first row), its exact width in bytes, its rows and a score;
// the better a region looks like a picture, the higher its score.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/progress.h"
#include "core/result.h"

namespace core {

// Widths the finder tries, in bytes per row.
inline constexpr int kMinPictureWidth = 1;
inline constexpr int kMaxPictureWidth = 64;

struct PictureRegion {
  uint64_t offset = 0;  // first byte
  int width = 0;        // bytes per row
  int rows = 0;
  double score = 0;  // > 0; higher is more like a picture
  bool operator==(const PictureRegion&) const = default;
};

// Bytes [begin, end) of the image.
struct ByteRange {
  uint64_t begin = 0;
  uint64_t end = 0;
};

// The regions of image that look like pictures, best (highest score) first,
// none overlapping another; a region that would overlap any of the exclude
// ranges (the pictures already known) is left out, and no region reaches
// into one. progress is told (bytes scanned, image size) every 64 KiB or
// so; when it answers false the scan stops and the result is an error with
// the code Refused and the message "cancelled", with no regions at all.
// An image too small to hold a picture gives no regions.
Result<std::vector<PictureRegion>> findPictures(std::span<const uint8_t> image,
                                                std::span<const ByteRange> exclude,
                                                const Progress& progress = {});

}  // namespace core
