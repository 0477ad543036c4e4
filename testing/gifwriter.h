// GIF files for tests, written here because Qt reads the format but cannot
// write it. A picture is a row-major list of indexes into a two-colour table
// (0 black, 1 white), stored as one image with a graphic control extension
// and a comment before it, its pixels LZW-coded in sub-blocks of up to 255
// bytes, then the trailer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The LZW code stream of a GIF image: a clear code, the codes, the end code,
// packed least significant bit first.
inline std::string gifLzw(const std::vector<uint8_t>& pixels, int minCodeSize) {
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::string out;
  uint32_t pending = 0;
  int pendingBits = 0;
  int width = minCodeSize + 1;
  auto put = [&](int code) {
    pending |= static_cast<uint32_t>(code) << pendingBits;
    pendingBits += width;
    while (pendingBits >= 8) {
      out += static_cast<char>(pending & 0xFF);
      pending >>= 8;
      pendingBits -= 8;
    }
  };
  std::map<std::pair<int, int>, int> table;
  int next = end + 1;
  put(clear);
  int prefix = pixels.at(0);
  for (size_t i = 1; i < pixels.size(); ++i) {
    const int pixel = pixels[i];
    if (auto found = table.find({prefix, pixel}); found != table.end()) {
      prefix = found->second;
      continue;
    }
    put(prefix);
    if (next < 4096) {
      table[{prefix, pixel}] = next;
      // The decoder widens its codes once it has this entry too.
      if (next >= (1 << width) && width < 12) ++width;
      ++next;
    } else {
      put(clear);
      table.clear();
      next = end + 1;
      width = minCodeSize + 1;
    }
    prefix = pixel;
  }
  put(prefix);
  put(end);
  if (pendingBits > 0) out += static_cast<char>(pending & 0xFF);
  return out;
}

inline void putGifWord(std::string& bytes, int value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

inline std::string gifFile(int width, int height, const std::vector<uint8_t>& pixels) {
  std::string gif = "GIF89a";
  putGifWord(gif, width);
  putGifWord(gif, height);
  gif += '\x80';  // a global table of two colours
  gif += '\0';    // background colour
  gif += '\0';    // aspect ratio
  gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  gif += std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);  // graphic control
  gif += std::string("\x21\xFE\x03hi!\x00", 7);               // comment
  gif += '\x2C';
  putGifWord(gif, 0);
  putGifWord(gif, 0);
  putGifWord(gif, width);
  putGifWord(gif, height);
  gif += '\0';  // no local table, not interlaced
  gif += '\2';  // minimum code size
  const std::string codes = gifLzw(pixels, 2);
  for (size_t at = 0; at < codes.size(); at += 255) {
    const std::string block = codes.substr(at, 255);
    gif += static_cast<char>(block.size());
    gif += block;
  }
  gif += '\0';
  gif += '\x3B';
  return gif;
}

}  // namespace testing_support
