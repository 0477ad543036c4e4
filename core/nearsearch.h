// Near matches: where a picture that is not in the fullflash byte for byte
// lies with a few bytes changed (a version number in a logo, a moved clock
// hand, a typo in a detect file). A pattern of L bytes has a near match at an
// offset where at most maxDiffBytes(L, share) of its bytes differ from the
// image; the nearest is the one with the fewest differing bits, the lowest
// offset among equals. Patterns shorter than kNearMinBytes have none: too many
// chance matches.
//
// How the candidates are found: a pattern with at most d differing bytes is
// cut into d + 1 byte-aligned pieces, so every near match holds at least one
// piece exactly. One pass of the search for many patterns (patternsearch.h)
// over all pieces of all patterns yields every place where a piece occurs;
// each such place is then compared with the whole pattern. White and black
// rows (0x00, 0xFF) occur all over a flash image, so the pieces are cut
// where the pattern's bytes are varied: of 7 to 14 bytes, each holding 7
// without 4 equal bytes in a row (the search then reads them a word at a
// time and never has to wait for a run of equal bytes), wherever the rest
// of the pattern still has room for the pieces still wanted; else of 3 to 6
// bytes, not all of one value, with as many bytes other than white and black
// as may be. Only a pattern too blank even for that has pieces of one byte
// value, which are looked for as runs of that value.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/progress.h"

namespace core {

// The setting NearShare: the share of a pattern's bytes that may differ, in
// percent. 0 turns near matches off.
inline constexpr int kNearShareDefault = 10;
inline constexpr int kNearShareMax = 50;
inline constexpr size_t kNearMinBytes = 8;

struct NearMatch {
  uint64_t offset = 0;
  uint32_t bits = 0;   // differing bits
  uint32_t bytes = 0;  // differing bytes

  bool operator==(const NearMatch&) const = default;
};

// How many bytes of a pattern of length bytes may differ: sharePercent of
// them rounded down, at least one; 0 when the pattern is shorter than
// kNearMinBytes or sharePercent is 0. sharePercent is clamped to 0..50.
uint32_t maxDiffBytes(size_t length, int sharePercent);

// The byte-aligned pieces [begin, end) of a pattern with at most maxDiff
// differing bytes: maxDiff + 1 of them, one after the other without
// overlapping (so that a near match holds one of them exactly), each as
// varied as the pattern allows. REQUIRES: maxDiff < pattern.size().
struct Piece {
  uint32_t begin = 0;
  uint32_t end = 0;
};
std::vector<Piece> nearPieces(std::span<const uint8_t> pattern, uint32_t maxDiff);

// The nearest match of each pattern (byte strings) in image, or nothing. An
// exact occurrence counts too (0 bits); callers that want near matches only
// pass the patterns that were not found. progress hears bytes done of the
// image's size; answering false ends the search with the matches seen so far.
// Without a progress (a command line) the search of the pieces may share the
// image out over that many threads; with one it runs on the caller's thread.
std::vector<std::optional<NearMatch>> findNearMatches(std::span<const uint8_t> image,
                                                      const std::vector<std::string>& patterns,
                                                      int sharePercent,
                                                      const Progress& progress = {},
                                                      unsigned threads = 1);

// Every offset where the pattern lies with at most the share differing (an
// exact occurrence too), fewest differing bits first, then by offset; at most
// limit of them.
std::vector<NearMatch> findSimilar(std::span<const uint8_t> image, const std::string& pattern,
                                   int sharePercent, size_t limit, const Progress& progress = {});

// The differing bytes and bits of pattern against image at offset, giving up
// (nothing) once more than maxDiff bytes or maxBits bits differ, or when the
// pattern runs past the image.
std::optional<NearMatch> compareAt(std::span<const uint8_t> image, std::span<const uint8_t> pattern,
                                   uint64_t offset, uint32_t maxDiff,
                                   uint32_t maxBits = std::numeric_limits<uint32_t>::max());

}  // namespace core
