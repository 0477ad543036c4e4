// The picture finder's first pass in AVX2 vectors: each function gives what
// the plain loop of picturefinder.cpp that it names gives, to the bit, and
// reads or writes a little further (said below), which the callers' buffers
// leave room for. Internal to the picture finder.
// REQUIRES (all): port::hasAvx2().
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/picturefinder_internal.h"

namespace core::picturefinder {

// The vectors take the first pass's cells eight bytes each (four a vector).
inline constexpr size_t kVectorCell = 8;

// costsOf, sixteen cells at a time.
void costsVector(const uint8_t* b, size_t cells, size_t lag, uint8_t* costs);

// markWindowsPlain, 64 windows at a time, with minReference the least sum of
// the window's reference costs; reads up to 63 + window - 1 cells past the
// last start.
void markWindowsVector(const uint8_t* near, const uint8_t* ref, size_t starts, size_t window,
                       uint32_t minReference, uint64_t* marks);

// lesserPlain, 32 cells at a time; writes up to 31 cells past the last.
void lesserVector(const uint8_t* left, const uint8_t* right, size_t cells, uint8_t* ref);

// laneCountsPlain, 32 bytes at a time.
LaneCounts laneCountsVector(const uint8_t* b, size_t begin, size_t end, size_t w, size_t lanes);

}  // namespace core::picturefinder
