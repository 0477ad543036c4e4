// The judgement: from the bits each byte saves when coded as a picture (the
// background model's bits less the picture model's, at one width) to the
// regions that are pictures.
//
// 1. savingSegments: the runs of bytes whose saving adds up; a run begins
//    where the running sum last stood at zero and ends at its best, once
//    the sum has fallen kEndDropBits below that best (or at the end).
// 2. rowPhase: where the rows start, from the bit columns that hold no ink
//    in any row (margins and pad bits lie at the ends of a row).
// 3. placeRows: the run as whole rows from that phase, less the rows at
//    either end that save nothing or are the fill the picture lies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace finder {

// Whether byte i of image is 0x00 or 0xFF with the same byte on either side:
// fill, whose few bits neither model can code much shorter, and whose
// saving counts as none, so that a run of saving stops where fill begins.
inline bool inFillRun(std::span<const uint8_t> image, size_t i) {
  const uint8_t b = image[i];
  return (b == 0x00 || b == 0xFF) && i > 0 && i + 1 < image.size() && image[i - 1] == b &&
         image[i + 1] == b;
}

// Bytes [begin, end) of the savings given and what they save in all.
struct Segment {
  size_t begin = 0;
  size_t end = 0;
  double saving = 0;
  bool operator==(const Segment&) const = default;
};

// The runs of saving, in order, each saving at least minSaving bits.
std::vector<Segment> savingSegments(std::span<const float> saving, double endDrop,
                                    double minSaving);

// The fill that a picture at [begin, end) of image lies on: 0x00 or 0xFF
// when kFillRunBytes (and two rows) of that value come right before or
// after [begin, end), or begin or end it; -1 for none.
int fillAround(std::span<const uint8_t> image, size_t begin, size_t end, size_t width);

// The offset modulo width at which rows start for the bytes [begin, end) of
// image read at that width: a byte boundary inside the widest run of bit
// columns without ink (ink being the bit value that is rarer in the
// bytes), the one right before the ink begins again; begin % width when no
// column is free of ink. REQUIRES: width >= 1, begin < end <= image.size().
size_t rowPhase(std::span<const uint8_t> image, size_t begin, size_t end, size_t width);

// A region in the image's own offsets.
struct Placed {
  size_t offset = 0;
  int rows = 0;
  double saving = 0;  // of its bytes
};

// The segment [begin, end) of image (savings[i - first] is byte i's) as
// whole rows of width bytes: rows start at rowPhase, the first row being the
// one that holds begin if all its bytes lie at or after first (else the
// next), and rows at either end whose bytes save nothing in sum or are fill
// are dropped. Nothing when no row is left.
std::optional<Placed> placeRows(std::span<const uint8_t> image, std::span<const float> savings,
                                size_t first, size_t begin, size_t end, size_t width);

}  // namespace finder
