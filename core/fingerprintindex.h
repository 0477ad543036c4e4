// The index of a few short patterns (up to 32 of 3 to 14 bytes, not all one
// byte value), tested at 32 offsets a step with AVX2: each pattern has a
// three-byte fingerprint and a bucket of eight. For each fingerprint byte two
// tables of sixteen entries, by the byte's low and by its high four bits,
// give the buckets that may accept it; an offset is a candidate for the
// buckets that accept all three of its bytes. Patterns that are found leave
// the tables, so the candidates thin out as the search goes on. With more
// patterns the fingerprints would pass too often; those go by the word and
// short indexes. The vector code lives in fingerprintindex_avx2.cpp.
// Internal to the core's search.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/patternindex.h"

namespace core::patternindex {

class FingerprintIndex {
 public:
  static constexpr size_t kMaxPatterns = 32;
  static constexpr size_t kPrint = 3;

  // Whether this processor runs the vector scan (AVX2); without it the
  // patterns go to the other indexes.
  static bool available();

  explicit FingerprintIndex(std::vector<Unique>& unique) : unique_(unique) {}

  // Before add(): report every occurrence to every (it outlives the index).
  void reportEvery(const EveryOccurrence* every) { every_ = every; }
  // REQUIRES: the pattern has at least kPrint bytes, not all equal.
  void add(uint32_t p);
  void finish();
  bool done() const { return remaining_ == 0; }
  void scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end);

 private:
  using Tables = std::array<std::array<uint8_t, 32>, kPrint>;

  void rebuild();
  static bool allEqual(const uint8_t* at) {
    for (size_t i = 1; i < kPrint; ++i) {
      if (at[i] != at[0]) return false;
    }
    return true;
  }
  uint8_t accepts(const uint8_t* at) const {
    if (allEqual(at)) return 0;
    uint8_t buckets = 0xFF;
    for (size_t i = 0; i < kPrint; ++i)
      buckets = static_cast<uint8_t>(buckets & low_[i][at[i] & 15] & high_[i][at[i] >> 4]);
    return buckets;
  }
  void candidates(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t q,
                  uint8_t buckets);
  void scanWide(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t& q,
                uint64_t last);

  std::vector<Unique>& unique_;
  const EveryOccurrence* every_ = nullptr;
  std::vector<uint32_t> members_;
  std::array<std::vector<uint32_t>, 8> buckets_;
  alignas(32) Tables low_{};
  alignas(32) Tables high_{};
  uint64_t anchorMax_ = 0;
  size_t remaining_ = 0;
  bool changed_ = false;  // the tables lost a pattern since they were loaded
};

}  // namespace core::patternindex
