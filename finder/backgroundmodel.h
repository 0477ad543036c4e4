// The background model: what surrounds pictures in a phone's flash, as a
// model of bytes. Four models each give a probability to the next byte: the
// byte counts after the byte before it, after the byte two back (the 2-byte
// lane of Thumb code and UTF-16 text) and after the byte four back (the
// 4-byte lane of ARM code and of tables of 32-bit numbers), and the line
// model of bits (LineCoder). They are mixed with weights that follow which
// one has been coding best lately (a Bayesian mixture that keeps a share
// for each). Counts start empty and learn from the image as the scan goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
  std::vector<uint8_t> counts_;   // [lane][context byte][byte]
  std::vector<uint16_t> totals_;  // [lane][context byte]
  std::array<float, kLanes + 1> weights_{};
  LineCoder line_;
  uint32_t history_ = 0;  // the last four bytes, the latest lowest
};

}  // namespace finder
