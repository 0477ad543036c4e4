// What the makers of flash-like test images share: a random number source
// that gives the same numbers everywhere, and a writer of little-endian
// bytes and words into a stretch of an image.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace demo {

// splitmix64: small, fast and the same everywhere (the standard library's
// distributions are not).
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  // Lengths spread over orders of magnitude, as runs in a real image are.
  uint32_t logUniform(uint32_t lo, uint32_t hi) {
    const double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
    const double v = std::exp(std::log(lo) + u * (std::log(hi) - std::log(lo)));
    return std::clamp(static_cast<uint32_t>(v), lo, hi);
  }

 private:
  uint64_t state_;
};

// Writes from pos up to end (at most the image's end); what does not fit
// is dropped.
class Writer {
 public:
  Writer(std::vector<uint8_t>& image, size_t pos, size_t end)
      : image_(image), pos_(pos), end_(std::min(end, image.size())) {}
  bool full() const { return pos_ >= end_; }
  size_t pos() const { return pos_; }
  // The low byte of b.
  void byte(uint32_t b) {
    if (pos_ < end_) image_[pos_++] = static_cast<uint8_t>(b);
  }
  // The low 16 bits of w, little-endian.
  void word16(uint32_t w) {
    byte(w & 0xFF);
    byte((w >> 8) & 0xFF);
  }
  void word32(uint32_t w) {
    word16(w & 0xFFFF);
    word16(w >> 16);
  }
  void align(size_t n, uint8_t fill) {
    while (pos_ % n != 0 && pos_ < end_) byte(fill);
  }

 private:
  std::vector<uint8_t>& image_;
  size_t pos_;
  size_t end_;
};

}  // namespace demo
