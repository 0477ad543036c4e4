// A flash-like test image for benchmarks: code-like random bytes, long runs of
// 0xFF and 0x00, and pictures (with many white or black rows) that the
// benchmarks then search for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct FlashImage {
  std::vector<uint8_t> bytes;
  std::vector<std::string> pictures;  // byte strings, each placed somewhere in bytes
};

// size bytes of filler with `pictures` pictures of varied size and row width
// written into it (deterministic for a seed).
FlashImage makeFlashImage(size_t size, int pictures, uint32_t seed = 1);

// Writes the image to a file; returns its path.
std::string writeTempImage(const FlashImage& image, const std::string& name);

}  // namespace bench
