// The vector part of the fingerprint index: the AVX2 scan of 32 offsets a
// step. Other processors get a scan that does nothing, and available()
// (port::hasAvx2()) false keeps patterns from the index there.
#include "core/fingerprintindex.h"

#include <bit>

#include "core/port/cpu.h"

#ifdef PORT_X86
#include <immintrin.h>
#endif

namespace core::patternindex {

bool FingerprintIndex::available() { return port::hasAvx2(); }

#ifdef PORT_X86
PORT_AVX2 void FingerprintIndex::scanWide(const uint8_t* h, uint64_t n, uint64_t begin,
                                          uint64_t end, uint64_t& q, uint64_t last) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  // Set on the first step (changed_), before any use.
  __m256i low[kPrint] = {};
  __m256i high[kPrint] = {};
  changed_ = true;
  alignas(32) uint8_t found[32];
  // Each step reads 32 + kPrint - 1 bytes from q.
  for (; q <= last && q + 32 + kPrint - 1 <= n; q += 32) {
    if (changed_) {
      for (size_t i = 0; i < kPrint; ++i) {
        low[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(low_[i].data()));
        high[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(high_[i].data()));
      }
      changed_ = false;
    }
    __m256i buckets = _mm256_set1_epi8(-1);
    __m256i v[kPrint];
    for (size_t i = 0; i < kPrint; ++i) {
      v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + q + i));
      const __m256i lo = _mm256_and_si256(v[i], nibble);
      const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v[i], 4), nibble);
      buckets = _mm256_and_si256(buckets, _mm256_and_si256(_mm256_shuffle_epi8(low[i], lo),
                                                           _mm256_shuffle_epi8(high[i], hi)));
    }
    // Equal bytes are no fingerprint (none is chosen so): runs would pass the
    // tables whenever two fingerprints mix to 0x00 or 0xFF.
    __m256i flat = _mm256_cmpeq_epi8(v[0], v[1]);
    for (size_t i = 2; i < kPrint; ++i) {
      flat = _mm256_and_si256(flat, _mm256_cmpeq_epi8(v[i - 1], v[i]));
    }
    auto hits = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(buckets, zero))) &
                ~static_cast<uint32_t>(_mm256_movemask_epi8(flat));
    if (hits == 0) continue;
    if (last - q < 31) hits &= (uint32_t{1} << (last - q + 1)) - 1;
    _mm256_store_si256(reinterpret_cast<__m256i*>(found), buckets);
    for (; hits != 0; hits &= hits - 1) {
      const int j = std::countr_zero(hits);
      candidates(h, n, begin, end, q + static_cast<uint64_t>(j), found[j]);
    }
    if (remaining_ == 0) return;
  }
}
#else
void FingerprintIndex::scanWide(const uint8_t*, uint64_t, uint64_t, uint64_t, uint64_t&, uint64_t) {
}
#endif

}  // namespace core::patternindex
