#include "core/shortindex.h"

#include <algorithm>
#include <cstring>

namespace core::patternindex {

void ShortIndex::add(uint32_t p) {
  ++remaining_;
  Unique& u = unique_[p];
  const auto* b = reinterpret_cast<const uint8_t*>(u.bytes.data());
  if (u.bytes.size() == 1) {
    singles_.push_back(p);
    return;
  }
  // The most varied pair: two different bytes, neither 0x00 nor 0xFF.
  size_t best = 0;
  int bestScore = 1 << 20;
  for (size_t k = 0; k + 1 < u.bytes.size(); ++k) {
    const int score =
        (isFlat(b[k]) ? 1 : 0) + (isFlat(b[k + 1]) ? 1 : 0) + (b[k] == b[k + 1] ? 2 : 0);
    if (score < bestScore) {
      bestScore = score;
      best = k;
    }
  }
  u.anchor = static_cast<uint32_t>(best);
  anchorMax_ = std::max<uint64_t>(anchorMax_, best);
  anchored_.emplace_back(static_cast<uint16_t>(pairAt(b + best)), p);
  ++pairsRemaining_;
}

// The buckets come from the sorted patterns and are found through a hash
// table of twice their number: building costs what the patterns need, not a
// table of all 65,536 pairs.
void ShortIndex::finish() {
  if (anchored_.empty()) return;
  std::sort(anchored_.begin(), anchored_.end());
  pairFilter_.assign(65536 / 64, 0);
  pairEntries_.reserve(anchored_.size());
  for (size_t i = 0; i < anchored_.size(); ++i) {
    const uint16_t pair = anchored_[i].first;
    if (i == 0 || pair != anchored_[i - 1].first) {
      const auto at = static_cast<uint32_t>(i);
      buckets_.push_back(Bucket{at, at, 0});
      pairFilter_[pair >> 6] |= uint64_t{1} << (pair & 63);
    }
    ++buckets_.back().end;
    ++buckets_.back().live;
    const std::string& bytes = unique_[anchored_[i].second].bytes;
    Entry entry{anchored_[i].second, unique_[anchored_[i].second].anchor, 0, 0};
    const size_t head = std::min<size_t>(bytes.size(), 8);
    std::memcpy(&entry.word, bytes.data(), head);
    std::memset(&entry.mask, 0xFF, head);
    pairEntries_.push_back(entry);
  }
  unsigned slotBits = 2;
  while ((size_t{1} << slotBits) < buckets_.size() * 2) ++slotBits;
  pairSlots_.assign(size_t{1} << slotBits, PairSlot{});
  slotShift_ = 32 - slotBits;
  const size_t mask = pairSlots_.size() - 1;
  for (uint32_t k = 0; k < buckets_.size(); ++k) {
    const uint32_t pair = anchored_[buckets_[k].begin].first;
    size_t slot = slotOf(pair);
    while (pairSlots_[slot].key != 0) slot = (slot + 1) & mask;
    pairSlots_[slot] = PairSlot{pair + 1, k};
  }
  buildTriples();
  skipBlank_ = std::none_of(anchored_.begin(), anchored_.end(), [](const auto& anchored) {
    return anchored.first == 0x0000 || anchored.first == 0xFFFF;
  });
  std::vector<std::pair<uint16_t, uint32_t>>().swap(anchored_);
}

// With every pattern of three bytes or more: the anchor and the byte after
// it, or before it where the anchor ends the pattern.
void ShortIndex::buildTriples() {
  for (const auto& [pair, p] : anchored_) {
    if (unique_[p].bytes.size() < 3) return;
  }
  tripleAfter_.assign(kTripleWords, 0);
  tripleBefore_.assign(kTripleWords, 0);
  for (const Entry& entry : pairEntries_) {
    const auto* b = reinterpret_cast<const uint8_t*>(unique_[entry.pattern].bytes.data());
    const bool after = entry.anchor + 2 < unique_[entry.pattern].bytes.size();
    const uint32_t t = tripleOf(b + entry.anchor - (after ? 0 : 1));
    (after ? tripleAfter_ : tripleBefore_)[t >> 6] |= uint64_t{1} << (t & 63);
  }
}

void ShortIndex::recordSingle(uint32_t p, uint64_t o) {
  unique_[p].found = static_cast<int64_t>(o);
  --remaining_;
}

// One anchor a pattern: its first hit is its first occurrence.
void ShortIndex::recordAnchored(uint32_t p, uint64_t o, uint32_t bucket, uint32_t pair) {
  unique_[p].found = static_cast<int64_t>(o);
  --remaining_;
  --pairsRemaining_;
  if (--buckets_[bucket].live == 0) pairFilter_[pair >> 6] &= ~(uint64_t{1} << (pair & 63));
}

void ShortIndex::scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end) {
  if (remaining_ == 0) return;
  for (uint32_t p : singles_) {
    if (every_ != nullptr) {
      const uint8_t value = static_cast<uint8_t>(unique_[p].bytes[0]);
      for (const uint8_t* at = h + begin; at < h + end; ++at) {
        at = static_cast<const uint8_t*>(std::memchr(at, value, static_cast<size_t>(h + end - at)));
        if (at == nullptr) break;
        (*every_)(p, static_cast<uint64_t>(at - h));
      }
      continue;
    }
    if (unique_[p].found >= 0) continue;
    const void* hit =
        std::memchr(h + begin, static_cast<uint8_t>(unique_[p].bytes[0]), end - begin);
    if (hit == nullptr) continue;
    recordSingle(p, static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - h));
  }
  if (pairsRemaining_ == 0 || n < 2) return;
  const uint64_t last = std::min(end - 1 + anchorMax_, n - 2);
  const uint64_t* filter = pairFilter_.data();
  uint64_t i = begin;
  while (i <= last) {
    // Eight bytes of 0x00 or of 0xFF: their seven pairs are no anchor.
    if (skipBlank_ && i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, h + i, 8);
      if (word == 0 || word == ~uint64_t{0}) {
        i += 7;
        continue;
      }
    }
    for (const uint64_t stop = std::min(last, i + 7); i <= stop; ++i) {
      const uint32_t pair = pairAt(h + i);
      if (((filter[pair >> 6] >> (pair & 63)) & 1) == 0) continue;
      if (!tripleAfter_.empty() && !mayHoldTriple(h, n, i)) continue;
      offerPair(h, n, begin, end, i, pair);
      if (pairsRemaining_ == 0) return;
    }
  }
}

// The patterns anchored on the pair at i.
void ShortIndex::offerPair(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t i,
                           uint32_t pair) {
  const uint32_t k = bucketOf(pair);
  for (uint32_t e = buckets_[k].begin; e < buckets_[k].end; ++e) {
    const Entry& entry = pairEntries_[e];
    if (i < entry.anchor) continue;
    const uint64_t o = i - entry.anchor;
    if (o + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, h + o, 8);
      if ((word & entry.mask) != entry.word) continue;
    }
    const uint32_t p = entry.pattern;
    const Unique& u = unique_[p];
    if (u.found >= 0 || !verifies(u, o, h, n, begin, end)) continue;
    if (every_ != nullptr) {
      (*every_)(p, o);
    } else {
      recordAnchored(p, o, k, pair);
    }
  }
}

}  // namespace core::patternindex
