#include "core/fingerprintindex.h"

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>

namespace core::patternindex {

void FingerprintIndex::add(uint32_t p) {
  Unique& u = unique_[p];
  const auto* b = reinterpret_cast<const uint8_t*>(u.bytes.data());
  // The most varied three bytes: few 0x00/0xFF, neighbours that differ.
  size_t best = 0;
  int bestScore = 1 << 20;
  for (size_t k = 0; k + kPrint <= u.bytes.size(); ++k) {
    if (allEqual(b + k)) continue;  // the scan skips these
    int score = 0;
    for (size_t i = 0; i < kPrint; ++i) score += isFlat(b[k + i]) ? 2 : 0;
    for (size_t i = 1; i < kPrint; ++i) score += b[k + i] == b[k + i - 1] ? 1 : 0;
    if (score < bestScore) {
      bestScore = score;
      best = k;
    }
  }
  u.anchor = static_cast<uint32_t>(best);
  anchorMax_ = std::max<uint64_t>(anchorMax_, best);
  members_.push_back(p);
  ++remaining_;
}

void FingerprintIndex::finish() {
  // Neighbouring fingerprints share a bucket, so that its tables stay narrow.
  auto print = [this](uint32_t p) {
    const Unique& u = unique_[p];
    return std::string_view(u.bytes).substr(u.anchor, kPrint);
  };
  std::sort(members_.begin(), members_.end(),
            [&](uint32_t x, uint32_t y) { return print(x) < print(y); });
  for (size_t i = 0; i < members_.size(); ++i) {
    buckets_[i * buckets_.size() / members_.size()].push_back(members_[i]);
  }
  rebuild();
}

void FingerprintIndex::rebuild() {
  for (size_t i = 0; i < kPrint; ++i) {
    low_[i].fill(0);
    high_[i].fill(0);
  }
  for (size_t bucket = 0; bucket < buckets_.size(); ++bucket) {
    const auto bit = static_cast<uint8_t>(1u << bucket);
    for (uint32_t p : buckets_[bucket]) {
      const Unique& u = unique_[p];
      if (u.found >= 0) continue;
      for (size_t i = 0; i < kPrint; ++i) {
        const auto byte = static_cast<uint8_t>(u.bytes[u.anchor + i]);
        // Both 128-bit halves of a register look up the same table.
        low_[i][byte & 15] |= bit;
        low_[i][16 + (byte & 15)] |= bit;
        high_[i][byte >> 4] |= bit;
        high_[i][16 + (byte >> 4)] |= bit;
      }
    }
  }
  changed_ = true;
}

void FingerprintIndex::candidates(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end,
                                  uint64_t q, uint8_t buckets) {
  for (; buckets != 0; buckets &= static_cast<uint8_t>(buckets - 1)) {
    for (uint32_t p : buckets_[static_cast<size_t>(std::countr_zero(buckets))]) {
      Unique& u = unique_[p];
      if (u.found >= 0 || q < u.anchor) continue;
      // One fingerprint a pattern: its first verified candidate is the first.
      if (!verifies(u, q - u.anchor, h, n, begin, end)) continue;
      if (every_ != nullptr) {
        (*every_)(p, q - u.anchor);
        continue;
      }
      u.found = static_cast<int64_t>(q - u.anchor);
      --remaining_;
      rebuild();
    }
  }
}

void FingerprintIndex::scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end) {
  if (remaining_ == 0 || n < kPrint) return;
  // Fingerprints of occurrences that start in [begin, end) begin in [q, last].
  uint64_t q = begin;
  const uint64_t last = std::min(end - 1 + anchorMax_, n - kPrint);
  scanWide(h, n, begin, end, q, last);
  for (; q <= last && remaining_ != 0; ++q) {
    if (const uint8_t buckets = accepts(h + q); buckets != 0) {
      candidates(h, n, begin, end, q, buckets);
    }
  }
}

}  // namespace core::patternindex
