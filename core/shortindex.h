// The index of patterns of one to six bytes, tried at every offset of the
// image. One-byte patterns go by memchr. The others are anchored on their
// most varied two bytes, and an exact filter of one bit a pair lets through
// only the offsets whose pair is some live pattern's anchor. It takes the
// short patterns that the fingerprint index (fingerprintindex.h) does not:
// those of one or two bytes, of one byte value throughout, and all of them
// when there are too many or the processor lacks AVX2. Internal to the
// core's search.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/patternindex.h"

namespace core::patternindex {

class ShortIndex {
 public:
  explicit ShortIndex(std::vector<Unique>& unique) : unique_(unique) {}

  // Before add(): report every occurrence to every (it outlives the index).
  void reportEvery(const EveryOccurrence* every) { every_ = every; }
  void add(uint32_t p);
  void finish();
  bool done() const { return remaining_ == 0; }
  void scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end);

 private:
  // The patterns anchored on one pair: pairEntries_[begin, end).
  struct Bucket {
    uint32_t begin = 0;
    uint32_t end = 0;
    uint32_t live = 0;  // those not found yet
  };
  struct PairSlot {
    uint32_t key = 0;  // the pair + 1; 0: an empty slot
    uint32_t bucket = 0;
  };

  static uint32_t pairAt(const uint8_t* at) { return at[0] | (static_cast<uint32_t>(at[1]) << 8); }
  uint32_t slotOf(uint32_t pair) const { return (pair * 0x9E3779B1u) >> slotShift_; }
  // REQUIRES: pair is the anchor of some pattern (its filter bit was set).
  uint32_t bucketOf(uint32_t pair) const {
    const size_t mask = pairSlots_.size() - 1;
    size_t slot = slotOf(pair);
    while (pairSlots_[slot].key != pair + 1) slot = (slot + 1) & mask;
    return pairSlots_[slot].bucket;
  }
  // A second filter, where every pattern has three bytes or more: the three
  // bytes of the anchor and the one after it (or before it, at a pattern's
  // end), hashed to one bit. Most offsets whose pair is some anchor (a white
  // byte beside a dot of a sparse picture) fail it.
  static constexpr size_t kTripleWords = 65536 / 64;
  static uint32_t tripleOf(const uint8_t* at) {
    const uint32_t t =
        at[0] | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16);
    return (t * 0x9E3779B1u) >> 16;
  }
  static bool has(const std::vector<uint64_t>& filter, uint32_t t) {
    return ((filter[t >> 6] >> (t & 63)) & 1) != 0;
  }
  // REQUIRES: the pair at i passed the pair filter.
  bool mayHoldTriple(const uint8_t* h, uint64_t n, uint64_t i) const {
    return (i + 2 < n && has(tripleAfter_, tripleOf(h + i))) ||
           (i >= 1 && has(tripleBefore_, tripleOf(h + i - 1)));
  }
  void buildTriples();
  void offerPair(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t i,
                 uint32_t pair);
  void recordSingle(uint32_t p, uint64_t o);
  void recordAnchored(uint32_t p, uint64_t o, uint32_t bucket, uint32_t pair);

  std::vector<Unique>& unique_;
  const EveryOccurrence* every_ = nullptr;
  size_t remaining_ = 0;
  std::vector<uint32_t> singles_;                        // one-byte patterns
  std::vector<std::pair<uint16_t, uint32_t>> anchored_;  // until finish()
  // Exact, one bit a pair (8 KiB), and only there once a pattern has a pair:
  // erased areas test the pairs 0x0000 and 0xFFFF at every offset, and a
  // hashed filter that let one of them through would look up every one.
  std::vector<uint64_t> pairFilter_;
  // No anchor is 0x0000 or 0xFFFF: eight bytes of one of those values are
  // passed over at once (a third of a flash image).
  bool skipBlank_ = false;
  std::vector<uint64_t> tripleAfter_;  // empty: no second filter
  std::vector<uint64_t> tripleBefore_;
  // A pattern on a pair, with where the pair lies in it and its first eight
  // bytes (or fewer) and their mask: most offsets whose pair passes are
  // given up on one word, in the bucket, before the pattern is read.
  struct Entry {
    uint32_t pattern = 0;
    uint32_t anchor = 0;
    uint64_t word = 0;
    uint64_t mask = 0;
  };
  std::vector<Entry> pairEntries_;   // patterns by anchor pair
  std::vector<Bucket> buckets_;      // one a pair in use
  std::vector<PairSlot> pairSlots_;  // pair -> bucket, open addressing
  unsigned slotShift_ = 32;
  size_t pairsRemaining_ = 0;
  uint64_t anchorMax_ = 0;
};

}  // namespace core::patternindex
