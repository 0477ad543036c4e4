// Pictures bounded by fill: a stretch of bytes with at least
// kFillBoundBytes of 0x00 or 0xFF on either side (a picture alone on erased
// flash or on a zeroed block) is a candidate of its own, whatever its size
// and whether or not the first pass nominates it. Its width is the one at
// which it codes shortest as a picture; its rows are the whole stretch, the
// fill's bounds giving where they start. It is judged against the
// background's lanes and the bytes a row above (RowLagCoder), without the
// table model: the fill says it is no part of the code around, and the
// table model (the picture template itself) would code a clean picture on
// fill nearly as short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace finder {

// The bytes [first, last) that are not fill, between two runs of fill.
struct FillStretch {
  size_t first = 0;
  size_t last = 0;
  uint8_t fill = 0;  // the fill before first
  bool operator==(const FillStretch&) const = default;
};

// The stretches of [low, high) of image that fill bounds on both sides and
// whose first byte lies in [from, to), each at most maxBytes long; beside
// them, each run of stretches apart by fill shorter than kFillJoinBytes as
// one (the blank rows inside a picture on fill), in order of first.
std::vector<FillStretch> fillStretches(std::span<const uint8_t> image, size_t low, size_t high,
                                       size_t from, size_t to, size_t maxBytes);

// Where the rows of a picture on fill at width start, as the offset of its
// first row: the stretch's own first byte when it is whole rows (the
// picture's bounds are bytes that are not fill: a frame, an inverted
// background); else among the starts that give it the fewest rows, the one
// that puts the row boundary in the middle of the byte columns without ink.
size_t fillRowStart(std::span<const uint8_t> image, const FillStretch& s, size_t width);

// A picture found on fill.
struct FillPicture {
  size_t offset = 0;
  int width = 0;
  int rows = 0;
  double saving = 0;          // bits, against the lanes and the row model
  double againstChanges = 0;  // bits, against them and the changes from the row above
};

// The stretch as a picture at width w, its rows from fillRowStart, and what
// it saves against laneBits (the lanes' bits of image[low ..]) mixed with
// the row model; nothing when its rows do not lie within the lanes' bits or
// are fewer than kMinRows.
std::optional<FillPicture> fillPictureAt(std::span<const uint8_t> image, const FillStretch& s,
                                         size_t w, std::span<const float> laneBits, size_t low);

// The stretch judged as a picture at each width 1..kMaxWidth that gives it
// kMinRows rows: the width that saves most against laneBits (the lanes'
// bits of image[low ..]) mixed with the row model, when it saves
// kFillMinSavingBits and kFillMinSavingPerByte. An inverted stretch (more
// ones than zeros) is coded as its complement.
std::optional<FillPicture> judgeFillStretch(std::span<const uint8_t> image, const FillStretch& s,
                                            std::span<const float> laneBits, size_t low);

}  // namespace finder
