// The picture scan: finds the regions of a whole fullflash that look like
// 1-bit pictures, so that the user need not spot them by eye. A region is
// where the bytes code clearly shorter as a picture (picturemodel.h) at some
// width than as what surrounds pictures in firmware (backgroundmodel.h):
// code, tables, text, fill. Its width is the one that saves most, its rows
// end where the saving ends, and its score is the saving in bits a byte.
// docs/picture-finder.md tells the stages in order.
//
// The work is linear in the image's size and bounded on every content, and
// the scan's own memory is bounded whatever the size: it goes a chunk at a
// time. The image is the caller's (a mapped file, say): a caller whose file
// can be cut short meanwhile checks it afterwards and discards the regions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/progress.h"
#include "core/result.h"
#include "finder/config.h"

namespace finder {

struct Region {
  uint64_t offset = 0;  // first byte
  int width = 0;        // bytes per row
  int rows = 0;
  double score = 0;  // > 0: the bits a byte it codes shorter as a picture
  bool operator==(const Region&) const = default;
};

// Bytes [begin, end) of the image.
struct ByteRange {
  uint64_t begin = 0;
  uint64_t end = 0;
};

// The regions of image that look like pictures, best (highest score) first,
// none overlapping another; no region reaches into any of the exclude ranges
// (the pictures already known). progress is told (bytes scanned, image size)
// at the start and after each chunk; when it answers false the scan stops and
// the result is an error with the code Refused and the message "cancelled",
// with no regions at all. An image too small to hold a picture gives none.
core::Result<std::vector<Region>> findPictures(std::span<const uint8_t> image,
                                               std::span<const ByteRange> exclude,
                                               const core::Progress& progress = {});

// A stage of the scan: the regions, in order of offset, with each two of
// one width whose rows go on across at most kJoinBlankRows blank rows (all
// 0x00 or all 0xFF) between them joined into one, its score their saving
// over all its bytes: the lines of a banner, the parts of an icon that a
// blank band parts, at each of which a run of saving ends.
std::vector<Region> joinedAcrossBlankRows(std::span<const uint8_t> image,
                                          std::vector<Region> regions);

}  // namespace finder
