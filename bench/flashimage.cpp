#include "bench/flashimage.h"

#include <string.h>  // memmem
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

namespace bench {
namespace {

using Rng = std::mt19937_64;

size_t uniform(Rng& rng, size_t low, size_t high) {
  return std::uniform_int_distribution<size_t>(low, high)(rng);
}

// Firmware code: 16-bit instructions whose high bytes come from a small set
// of common opcodes, with literal pools of little-endian addresses between.
void fillCode(Rng& rng, uint8_t* out, size_t length) {
  static constexpr std::array<uint8_t, 16> kOpcodes = {0x46, 0x68, 0x60, 0xF0, 0xBD, 0xB5,
                                                       0x20, 0x1C, 0xD0, 0xE7, 0x48, 0x49,
                                                       0x30, 0x78, 0x70, 0x2A};
  size_t i = 0;
  while (i < length) {
    const size_t kind = uniform(rng, 0, 9);
    if (kind < 7 && i + 2 <= length) {
      out[i] = static_cast<uint8_t>(rng());
      out[i + 1] = kOpcodes[uniform(rng, 0, kOpcodes.size() - 1)];
      i += 2;
    } else if (kind < 9 && i + 4 <= length) {
      const uint32_t address = 0xA0000000u | static_cast<uint32_t>(uniform(rng, 0, 0x00FFFFFF));
      for (int k = 0; k < 4; ++k) out[i + k] = static_cast<uint8_t>(address >> (8 * k));
      i += 4;
    } else {
      out[i++] = static_cast<uint8_t>(rng());
    }
  }
}

// Small tables of numbers: mostly zero high bytes.
void fillTable(Rng& rng, uint8_t* out, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    out[i] = (i % 4 == 0) ? static_cast<uint8_t>(uniform(rng, 0, 40)) : 0;
  }
}

void setPixel(std::string& picture, size_t bytesPerRow, size_t x, size_t y, bool black) {
  const size_t at = y * bytesPerRow + x / 8;
  const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
  auto& byte = reinterpret_cast<uint8_t&>(picture[at]);
  byte = black ? (byte | bit) : (byte & ~bit);
}

// A monochrome picture as the phone stores it: bytesPerRow bytes per row, a
// 1 bit black. Most are a shape on a white ground with white rows above and
// below; some are inverted (black ground); some are glyph rows.
std::string makePicture(Rng& rng, size_t bytesPerRow, size_t rows) {
  const size_t width = bytesPerRow * 8;
  const size_t kind = uniform(rng, 0, 9);
  const bool blackGround = kind >= 8;
  std::string picture(bytesPerRow * rows, blackGround ? '\xFF' : '\0');
  const bool ink = !blackGround;
  const size_t top = uniform(rng, 0, rows / 3);
  const size_t bottom = rows - uniform(rng, 0, rows / 3);
  const size_t left = uniform(rng, 0, width / 4);
  const size_t right = width - uniform(rng, 0, width / 4);
  if (kind < 5) {
    // An outlined box with a random filling.
    for (size_t y = top; y < bottom; ++y) {
      for (size_t x = left; x < right; ++x) {
        const bool edge = y == top || y + 1 == bottom || x == left || x + 1 == right;
        if (edge || uniform(rng, 0, 5) == 0) setPixel(picture, bytesPerRow, x, y, ink);
      }
    }
  } else {
    // Glyph-like strokes: short random runs of pixels on some rows.
    for (size_t y = top; y < bottom; ++y) {
      if (uniform(rng, 0, 3) == 0) continue;
      for (size_t x = left; x < right; ++x) {
        if (uniform(rng, 0, 2) == 0) setPixel(picture, bytesPerRow, x, y, ink);
      }
    }
  }
  return picture;
}

}  // namespace

FlashImage makeFlashImage(size_t size, int pictures, uint32_t seed) {
  Rng rng(seed);
  FlashImage image;
  image.bytes.assign(size, 0xFF);
  uint8_t* out = image.bytes.data();

  for (size_t at = 0; at < size;) {
    const size_t kind = uniform(rng, 0, 21);
    size_t length;
    if (kind < 12) {
      length = std::min(size - at, uniform(rng, 256, 32768));
      fillCode(rng, out + at, length);
    } else if (kind < 15) {
      length = std::min(size - at, uniform(rng, 64, 65536));
      std::fill_n(out + at, length, uint8_t{0xFF});
    } else if (kind < 18) {
      length = std::min(size - at, uniform(rng, 16, 8192));
      std::fill_n(out + at, length, uint8_t{0x00});
    } else if (kind < 20 || at < 65536) {
      length = std::min(size - at, uniform(rng, 64, 4096));
      fillTable(rng, out + at, length);
    } else {
      // A copy of an earlier stretch: firmware holds the same code and
      // tables more than once.
      length = std::min(size - at, uniform(rng, 256, 16384));
      const size_t from = uniform(rng, 0, at - std::min(at, length));
      std::memmove(out + at, out + from, std::min(length, at - from));
      length = std::min(length, at - from);
    }
    at += length;
  }

  if (pictures <= 0 || size == 0) return image;
  static constexpr std::array<size_t, 16> kWidths = {1, 2,  2,  3,  4,  4,  5,  6,
                                                     8, 10, 12, 13, 16, 17, 20, 30};
  // Each picture gets its own slot of the image so that none overwrites
  // another; the list order is shuffled so that it does not follow offsets.
  const size_t slot = size / static_cast<size_t>(pictures);
  std::vector<std::string> placed;
  std::vector<size_t> absent;  // indexes into placed of the pictures left out
  for (int k = 0; k < pictures; ++k) {
    std::string picture;
    const size_t choice = uniform(rng, 0, 19);
    const bool shortOne = uniform(rng, 0, 9) == 0;
    if (shortOne) {
      // 8 to 14 bytes: a narrow glyph, or a few bytes cut from the code.
      const size_t length = uniform(rng, 8, 14);
      if (uniform(rng, 0, 1) == 0) {
        picture = makePicture(rng, 1, length);
      } else {
        const size_t from = uniform(rng, 0, size - std::min(size, length));
        picture.assign(reinterpret_cast<const char*>(out + from), std::min(length, size - from));
      }
    } else if (choice == 0 && !placed.empty()) {
      // The same picture listed twice.
      picture = placed[uniform(rng, 0, placed.size() - 1)];
    } else if (choice < 4 && !placed.empty()) {
      // An animation frame: an earlier picture with a few bytes changed.
      picture = placed[uniform(rng, 0, placed.size() - 1)];
      for (int n = 0; n < 3; ++n) picture[uniform(rng, 0, picture.size() - 1)] ^= 0x18;
    } else {
      const size_t bytesPerRow = kWidths[uniform(rng, 0, kWidths.size() - 1)];
      const size_t rows = bytesPerRow <= 2 ? uniform(rng, 8, 32) : uniform(rng, 8, 64);
      picture = makePicture(rng, bytesPerRow, rows);
    }
    if (picture.size() > slot) picture.resize(slot);
    if (uniform(rng, 0, 19) == 0 && picture.size() >= 8) {
      // One element in twenty is not in this fullflash.
      absent.push_back(placed.size());
    } else {
      const size_t at = static_cast<size_t>(k) * slot + uniform(rng, 0, slot - picture.size());
      std::copy(picture.begin(), picture.end(), out + at);
      // Now and then the picture is stored a second time further on.
      if (uniform(rng, 0, 49) == 0 && at + picture.size() * 2 < size) {
        const size_t again = uniform(rng, at + picture.size(), size - picture.size());
        std::copy(picture.begin(), picture.end(), out + again);
      }
    }
    placed.push_back(std::move(picture));
  }
  // Make sure the left-out ones really are absent: a byte changed until the
  // image no longer holds them.
  for (size_t i : absent) {
    std::string& picture = placed[i];
    while (::memmem(out, size, picture.data(), picture.size()) != nullptr) {
      picture[uniform(rng, 0, picture.size() - 1)] ^= static_cast<char>(uniform(rng, 1, 255));
    }
  }
  std::shuffle(placed.begin(), placed.end(), rng);
  image.pictures = std::move(placed);
  return image;
}

std::string writeTempImage(const FlashImage& image, const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name + "-" +
                     std::to_string(::getpid()) + ".bin";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.bytes.data()),
             static_cast<std::streamsize>(image.bytes.size()));
  file.close();
  if (!file) {
    std::remove(path.c_str());
    throw std::runtime_error("cannot write " + path);
  }
  return path;
}

}  // namespace bench

namespace bench {

std::vector<int64_t> firstOffsets(std::span<const uint8_t> bytes,
                                  const std::vector<std::string>& patterns) {
  std::vector<int64_t> found(patterns.size(), -1);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < patterns.size(); i = next++) {
      const std::string& p = patterns[i];
      if (p.empty()) continue;
      const void* hit = ::memmem(bytes.data(), bytes.size(), p.data(), p.size());
      if (hit != nullptr) found[i] = static_cast<const uint8_t*>(hit) - bytes.data();
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < cores; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  return found;
}

}  // namespace bench
