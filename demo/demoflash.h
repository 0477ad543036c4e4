// The demo fullflash: 4,194,304 bytes of flash-like filler with pictures
// drawn by code written into it, the detect file that lists most of them and
// a manifest of where every picture went. The same bytes on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"

namespace demo {

inline constexpr uint64_t kDemoFlashSize = 4194304;

struct PlacedPicture {
  std::string group;  // empty: not in the detect file, for the visual search to find
  std::string label;
  int bytesPerRow = 0;
  int rows = 0;
  std::string bytes;
  uint64_t offset = 0;
  int detectRow = 0;  // row in the detect file's table, 0 when not listed
};

struct DemoFlash {
  std::vector<uint8_t> image;
  std::vector<PlacedPicture> pictures;
  std::string detectFile;  // as the editor writes it
  std::string manifest;    // one tab-separated line per picture
};

// Builds the demo. Fails when a listed picture is not unique in the image
// (its first occurrence must be where it was put).
core::Status buildDemoFlash(DemoFlash& out);

}  // namespace demo
