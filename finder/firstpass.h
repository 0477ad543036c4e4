// The first pass: cheap, it only picks where and at which widths the models
// look. The image is cut into tiles of 64 bytes; each tile's eight 64-bit
// words are compared with the words one row further on at every width
// (the bits that differ), and the tile nominates the widths at which its
// rows agree much better than at the widths beside them. Tiles of one byte
// value (fill) nominate nothing. The nominations at one width, run
// together, give the stretches that the models then judge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "finder/config.h"

namespace finder {

// The widths a tile nominates, best first; 0 where it nominates fewer.
using Nomination = std::array<int, config::kWidthsPerTile>;

// For the tile at image[at .. at + kTileBytes). A tile that lacks the bytes
// one widest row further on nominates nothing.
Nomination nominateWidths(std::span<const uint8_t> image, size_t at);

// differing[w] for w = 1 .. kMaxWidth + 1: the bits in which the tile's
// eight words at p differ from the words w bytes further on. The vector
// version (AVX2 and its population count) gives the same counts.
// REQUIRES: p[0 .. kTileBytes + kMaxWidth + 8) readable; for the vector
// version, port::hasAvx2().
void differingBitsPlain(const uint8_t* p, int* differing);
void differingBitsAvx2(const uint8_t* p, int* differing);

// Bytes [begin, end) to be judged at one width.
struct Stretch {
  size_t begin = 0;
  size_t end = 0;
  int width = 0;
  // The nominations behind it: each tile that nominated its width counts
  // kWidthsPerTile for its best width down to 1 for its last.
  int votes = 0;
  bool operator==(const Stretch&) const = default;
};

// The stretches of the tiles that start in [begin, end) (tiles at begin,
// begin + kTileBytes, ...): the nominations at each width joined where they
// are at most one tile apart, each widened by a tile and two rows on either
// side (the rows that the picture model needs above the first), kept within
// [lowest, highest); a stretch of tiles that each repeat the row after
// them exactly, longer than kMaxRegionBytes, is left out (a repeating
// pattern). Sorted by begin, then width.
std::vector<Stretch> candidateStretches(std::span<const uint8_t> image, size_t begin, size_t end,
                                        size_t lowest, size_t highest);

}  // namespace finder
