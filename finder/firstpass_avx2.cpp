// The first pass's counts with the instructions of AVX2 processors: the
// same counts as differingBitsPlain, eight words against eight at once (two
// vectors), the bits counted by nibble lookups and summed per byte lane.
#include "core/port/cpu.h"
#include "finder/firstpass.h"

#ifdef PORT_X86
#include <immintrin.h>
#endif

namespace finder {

#ifdef PORT_X86

namespace {

// The one bits of each byte of v, as bytes.
PORT_AVX2 inline __m256i bitsPerByte(__m256i v) {
  const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2,
                                         1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(0x0F);
  const __m256i lo = _mm256_shuffle_epi8(table, _mm256_and_si256(v, low));
  const __m256i hi = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(v, 4), low));
  return _mm256_add_epi8(lo, hi);
}

}  // namespace

PORT_AVX2 void differingBitsAvx2(const uint8_t* p, int* differing) {
  static_assert(config::kTileBytes == 64, "two vectors a tile");
  const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  for (int w = 1; w <= config::kMaxWidth + 1; ++w) {
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + w));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 + w));
    const __m256i bytes = _mm256_add_epi8(bitsPerByte(_mm256_xor_si256(a0, b0)),
                                          bitsPerByte(_mm256_xor_si256(a1, b1)));
    const __m256i sums = _mm256_sad_epu8(bytes, _mm256_setzero_si256());  // four 64-bit sums
    const __m128i pair =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    differing[w] = static_cast<int>(_mm_cvtsi128_si64(pair) + _mm_extract_epi64(pair, 1));
  }
}

#else

void differingBitsAvx2(const uint8_t* p, int* differing) { differingBitsPlain(p, differing); }

#endif

}  // namespace finder
