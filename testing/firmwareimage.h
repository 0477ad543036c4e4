// A firmware-like fullflash made by code, for the picture finder's tests and
// benchmark: 6 MiB of ARM and Thumb code, pointer and small-number tables,
// ASCII and UTF-16 strings, erased (0xFF) and zeroed blocks and
// compressed-looking noise, with 30 pictures of varied kinds drawn into it
// (text banners, icons, logos, dithered, inverted and one-byte-wide ones):
// loose among code, behind small headers, packed in resource blocks and on
// fill. The same bytes on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "finder/scan.h"

namespace testing_support {

inline constexpr uint64_t kFirmwareImageSize = 6291456;

struct DrawnPicture {
  std::string name;
  uint64_t offset = 0;  // first byte of the first row
  int width = 0;        // bytes per row
  int rows = 0;
};

struct FirmwareImage {
  std::vector<uint8_t> image;
  std::vector<DrawnPicture> pictures;  // in the order of their offsets
};

inline constexpr uint64_t kFirmwareImageSeed = 0xF12E5A17C0DE0001ull;

// Another seed gives other surroundings and other places for the same
// pictures in the same settings.
FirmwareImage buildFirmwareImage(uint64_t seed = kFirmwareImageSeed);

// The first row of a picture that a scan can tell: its first row that holds
// ink when the rows above it are blank and the bytes before them the same
// fill (a blank row on fill is fill), else its first row.
uint64_t firstTellableRow(const FirmwareImage& f, const DrawnPicture& p);

// Whether the scan found the picture: a region of its width that starts
// within its first row that a scan can tell.
bool found(const FirmwareImage& f, const std::vector<finder::Region>& regions,
           const DrawnPicture& p);

// The regions that overlap no drawn picture.
size_t falseRegions(const FirmwareImage& f, const std::vector<finder::Region>& regions);

}  // namespace testing_support
