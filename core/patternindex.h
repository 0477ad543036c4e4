// What the indexes of the search of many patterns share (wordindex.h,
// shortindex.h, fingerprintindex.h): the table of distinct patterns that
// they fill in, the test of a candidate, and the bytes that flash images
// are full of. Internal to the core's search; patternsearch.h is its face.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace core::patternindex {

inline constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
// The factors of the word filters' hashes (wordindex.h).
inline constexpr uint32_t kFilterMulLow = 0x9E3779B1u;
inline constexpr uint32_t kFilterMulHigh = 0x85EBCA77u;
inline constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

// Erased flash and the white and black rows of pictures.
inline bool isFlat(uint8_t b) { return b == 0x00 || b == 0xFF; }
// Each of the eight bytes 0x00 or 0xFF: all bits of a byte alike.
inline bool allFlat(uint64_t w) { return ((w ^ (w << 1)) & 0xFEFEFEFEFEFEFEFEULL) == 0; }

// One distinct pattern; the caller's duplicates share it. Each index owns
// the patterns added to it and sets found when it finds one.
struct Unique {
  std::string bytes;
  int64_t found = -1;
  uint32_t anchor = 0;  // the group start, or where the anchor or fingerprint lies
};

// The search for every occurrence (the near search's pieces): told each
// occurrence of a unique pattern, at least once (a run and a word may both
// meet one), and no pattern ever counts as found, so none leaves an index.
using EveryOccurrence = std::function<void(uint32_t unique, uint64_t offset)>;

// A candidate is worth comparing when it starts in the range being scanned,
// fits the image, and would improve on what is known.
inline bool verifies(const Unique& u, uint64_t o, const uint8_t* h, uint64_t n, uint64_t begin,
                     uint64_t end) {
  if (o < begin || o >= end) return false;
  if (u.found >= 0 && static_cast<uint64_t>(u.found) <= o) return false;
  const size_t length = u.bytes.size();
  if (length > n || o > n - length) return false;
  return std::memcmp(h + o, u.bytes.data(), length) == 0;
}

}  // namespace core::patternindex
