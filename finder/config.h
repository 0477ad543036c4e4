// Every tuning value of the picture finder, each named once with the reason
// for it and the figure behind it. docs/picture-finder.md tells where each
// one acts in the scan.
#pragma once

#include <cstddef>

namespace finder::config {

// Widths tried, in bytes per row: phone pictures run from one byte (narrow
// bars) to 64 bytes (a 512-pixel banner); wider ones are taken at a
// divisor and not found.
inline constexpr int kMinWidth = 1;
inline constexpr int kMaxWidth = 64;

// The picture model's adaptation: each context's probability moves 1/16 of
// the way to each pixel it sees. Slower rates keep the corpus priors too
// long on small pictures; faster ones pay for every stray pixel.
inline constexpr int kPictureAdaptShift = 4;

// The background model's byte counts: the pseudo-count of a byte not yet
// seen in a context, and the total at which a context's counts are halved
// (so that it follows the content it is in, code, table or text).
inline constexpr float kLanePseudoCount = 0.03f;
inline constexpr int kLaneCountLimit = 255;
// The share of weight every model of the background mixture keeps, so that
// a model can take over again within a few bytes when the content changes.
inline constexpr float kLaneShare = 0.02f;

// The first pass judges tiles of 64 bytes: eight 64-bit words against the
// words one row further on, at every width. Each tile nominates at most two
// widths, those where the rows agree much better than at the widths next to
// them (by at least kMinContrastBits of 512 bits).
inline constexpr size_t kTileBytes = 64;
inline constexpr int kWidthsPerTile = 2;
inline constexpr int kMinContrastBits = 6;

// The judgement: a region must save at least kMinSavingBits in all and
// kMinSavingPerByte on average as a picture; its rows end once the saving
// has fallen kEndDropBits below its best.
inline constexpr double kMinSavingBits = 96;
inline constexpr double kMinSavingPerByte = 0.75;
inline constexpr double kEndDropBits = 40;
// No picture in a phone's flash is taller than this many bytes (a 240 x 320
// screen at one bit a pixel holds 9,600); a longer region is a repeating
// pattern, which is no picture.
inline constexpr size_t kMaxRegionBytes = 16384;
// The least rows of a region: two rows show no shape.
inline constexpr int kMinRows = 3;

// The scan goes through the image a chunk at a time, each chunk read with a
// margin of kMaxRegionBytes so that a region that starts in it is seen whole.
inline constexpr size_t kChunkBytes = size_t{512} * 1024;

}  // namespace finder::config
