// The pieces that the near search cuts a pattern into, and their sizes.
// A near match of a pattern with at most maxDiff differing bytes holds at
// least one of maxDiff + 1 disjoint pieces exactly; the search looks for the
// pieces with the exact multi-pattern search and checks each place found.
#pragma once

#include <cstddef>

namespace core::nearpieces {

// A piece of 7 to 14 bytes goes by the search's index of 4-byte words
// (wordindex.h), which reads one word every four bytes. So that the index
// never has to rest the piece on a run of equal bytes (offered at every
// white or black run of the image: over half of the time of the pieces'
// search when they were cut by their bytes' variety alone), a fast piece
// holds a "clean" stretch of 7 bytes without 4 equal bytes in a row.
constexpr size_t kFastPiece = 7;
constexpr size_t kFastPieceMax = 14;
constexpr size_t kRunWindow = 4;
// Where a pattern has too few clean stretches for all its pieces, some are
// short: 3 to 6 bytes, not all of one value, tried at every byte of the
// image. Those of up to three searchers of 32 go by fingerprints (a third of
// the time of the index of short patterns, which serves more of them).
constexpr size_t kShortPiece = 3;
constexpr size_t kShortPieceMax = 6;
// How far on from the end of the last piece a short piece is looked for.
constexpr size_t kShortLook = 16;

}  // namespace core::nearpieces
