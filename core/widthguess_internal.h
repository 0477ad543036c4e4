// What the width guess's plain row counting (widthguess.cpp) and its vector
// version (widthguess_avx2.cpp) share: both give the same counts, and the
// same expected value to the bit. Internal to the width guess.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/widthguess.h"

namespace core::widthguess {

// Rows are compared with the densities of their own block of rows, of at
// least this many bytes (and fewer than twice as many), so that kinds of
// data that follow each other, each with its own bytes per column, do not
// look like rows that agree.
inline constexpr size_t kBlockBytes = 256;

// The bits of the first `count` bytes (at least 1) of a loaded word.
inline uint64_t firstBytes(size_t count) {
  if (count >= 8) return ~uint64_t{0};
  if constexpr (std::endian::native == std::endian::little)
    return (uint64_t{1} << (8 * count)) - 1;
  else
    return ~(~uint64_t{0} >> (8 * count));
}

// rowAgreement with the 8-byte chunks of a row four at a time in AVX2
// vectors, on a region of n bytes followed by w + 32 readable ones.
// REQUIRES: port::hasAvx2(), w >= 1.
RowAgreement rowAgreementInVectors(const uint8_t* bytes, size_t n, size_t w, RowsCompared how);

}  // namespace core::widthguess
