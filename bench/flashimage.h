// A flash-like test image for benchmarks: code-like bytes, long runs of 0xFF
// and 0x00, small tables of numbers, copies of earlier stretches, and
// pictures (with many white or black rows) that the benchmarks then search
// for. About one in ten of the searched patterns has 8 to 14 bytes, and one
// in twenty is in no place of the image.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bench {

struct FlashImage {
  std::vector<uint8_t> bytes;
  std::vector<std::string> pictures;  // byte strings, most placed somewhere in bytes
};

// size bytes of filler with `pictures` pictures of varied size and row width
// written into it (deterministic for a seed).
FlashImage makeFlashImage(size_t size, int pictures, uint32_t seed = 1);

// Writes the image to a file; returns its path.
std::string writeTempImage(const FlashImage& image, const std::string& name);

// The plain answer: memmem of each pattern over the bytes, the offset of its
// first occurrence or -1 (an empty pattern: -1). The patterns are shared out
// over the processor's cores.
std::vector<int64_t> firstOffsets(std::span<const uint8_t> bytes,
                                  const std::vector<std::string>& patterns);

}  // namespace bench
