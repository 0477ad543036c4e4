// What the text searches compare first. A text shifted by a constant (every
// code plus the same number) keeps the differences between its neighbouring
// bytes, so one pass that compares those finds all 231 shifts of a text at
// once (textsearch.h for the first hit of each, textshifts.h for every hit).
// The first and the last difference rule out nearly every offset; the few
// left are checked in full by the caller, which also names the shift.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quendal {

// Byte j + 1 minus byte j, modulo 256, for every j below bytes.size() - 1.
inline std::vector<uint8_t> neighbourDifferences(std::string_view bytes) {
  std::vector<uint8_t> diffs(bytes.empty() ? 0 : bytes.size() - 1);
  for (size_t j = 0; j < diffs.size(); ++j) {
    diffs[j] =
        static_cast<uint8_t>(static_cast<uint8_t>(bytes[j + 1]) - static_cast<uint8_t>(bytes[j]));
  }
  return diffs;
}

// Byte j minus the first byte, for every j.
inline std::vector<int> differencesFromFirst(std::string_view bytes) {
  std::vector<int> rel(bytes.size());
  for (size_t j = 0; j < bytes.size(); ++j) {
    rel[j] = static_cast<uint8_t>(bytes[j]) - static_cast<uint8_t>(bytes[0]);
  }
  return rel;
}

// The first and the last of a pattern's neighbour differences, compared at
// one offset or, with SSE2, at sixteen at once.
// REQUIRES: pattern.size() >= 2
class EdgeDifferences {
 public:
  explicit EdgeDifferences(std::string_view pattern)
      : m_(pattern.size() - 1),
        first_(static_cast<uint8_t>(pattern[1] - pattern[0])),
        last_(static_cast<uint8_t>(pattern[m_] - pattern[m_ - 1])) {}

  // Whether the pattern's first and last difference stand at offset p.
  // REQUIRES: data[p .. p + m] readable, m = pattern.size() - 1
  bool at(const uint8_t* data, uint64_t p) const {
    return static_cast<uint8_t>(data[p + 1] - data[p]) == first_ &&
           static_cast<uint8_t>(data[p + m_] - data[p + m_ - 1]) == last_;
  }

#if defined(__SSE2__)
  // Bit k: the offset at + k passes both differences; mask 0: none does.
  struct Block {
    uint64_t at;
    unsigned mask;
  };

  // The first block of sixteen offsets from p on, in steps of 16 below end,
  // with an offset that passes both differences; {end, 0} when there is none.
  // A tight loop with no calls in it, so that it keeps all in registers.
  // REQUIRES: (end - p) % 16 == 0, data[p .. end + m + 14] readable
  Block next(const uint8_t* data, uint64_t p, uint64_t end) const {
    const __m128i first = _mm_set1_epi8(static_cast<char>(first_));
    const __m128i last = _mm_set1_epi8(static_cast<char>(last_));
    for (; p < end; p += 16) {
      const __m128i head = _mm_cmpeq_epi8(_mm_sub_epi8(load(data + p + 1), load(data + p)), first);
      const __m128i tail =
          _mm_cmpeq_epi8(_mm_sub_epi8(load(data + p + m_), load(data + p + m_ - 1)), last);
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(head, tail)));
      if (mask != 0) return {p, mask};
    }
    return {end, 0};
  }

 private:
  static __m128i load(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
#else
 private:
#endif
  size_t m_;
  uint8_t first_;
  uint8_t last_;
};

}  // namespace quendal
