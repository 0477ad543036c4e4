// The background model: what surrounds pictures in a phone's flash, as a
// model of bytes. Three models each give a probability to the next byte: the
// byte counts after the byte before it, after the byte two back (the 2-byte
// lane of Thumb code and UTF-16 text) and after the byte four back (the
// 4-byte lane of ARM code and of tables of 32-bit numbers), beside a fourth
// that gives every byte 1/256 (compressed data). They are mixed with weights that follow which
// one has been coding best lately (a Bayesian mixture that keeps a share
// for each). Counts start empty and learn from the image as the scan goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "finder/bitcost.h"
#include "finder/picturemodel.h"

namespace finder {

class BackgroundCoder {
 public:
  BackgroundCoder();
  // The bits to code byte b after the bytes coded so far; the models learn it.
  float code(uint8_t b);
  // The same for each byte of bytes, into out[0 .. bytes.size()).
  void code(std::span<const uint8_t> bytes, float* out);

 private:
  static constexpr int kLanes = 3;
  std::vector<uint8_t> counts_;              // [lane][context byte][byte]
  std::vector<uint16_t> totals_;             // [lane][context byte]
  std::array<float, kLanes + 1> weights_{};  // the lanes, then no structure
  uint32_t history_ = 0;                     // the last four bytes, the latest lowest
};

// The background at one width: each byte is the byte one row above it
// (a field of a table of records that does not change), with an adaptive
// probability, or else what the lanes make of it. A picture must code
// shorter than this, so that records of a fixed size, whose columns hold
// the same bytes row after row, are no pictures for that alone.
class CopyCoder {
 public:
  // The bits for a byte that is (same) or is not the byte above, given its
  // bits under the lanes.
  float code(bool same, float laneBits);

 private:
  int32_t p_ = kProbabilityOne / 2;  // P(same) in 1/4096
};

}  // namespace finder
