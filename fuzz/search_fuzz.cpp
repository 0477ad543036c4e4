// The search of many patterns against a small image, checked against a plain
// search: MultiPatternSearcher scanning the image in pieces of a chosen size
// or in one piece, or FindPatternSet on the same image as a file.
//
// Input:
//   byte 0  pattern count (1 + b % 8), and (b >> 3) * 2 more patterns cut
//           from the image at places of its own choosing, 1 to 20 bytes long
//           (beyond 32 short ones the searcher takes other paths)
//   byte 1  piece size (0: the whole image in one scan; else b * b / 4 + 1,
//           at least a 256th of the image)
//   byte 2  flags: bit 0 fill with 0xFF rather than 0x00; bit 1 insert a run
//           of (byte 5 % 64 + 1) * 8 fill bytes in the middle of the image;
//           bit 2 search as a file instead; bit 3 lower-case hex, bit 4 an odd
//           digit after it (for the file search); bits 5-7 its highest index
//           (7: all)
//   byte 3-4 image length (little endian, at most 16 KiB): bytes the input
//           does not supply are fill bytes
//   byte 5  run length, as above
//   then one description per pattern:
//     0x80 | f: cut from the image: offset (2 bytes), length byte n (n * 2
//               when f & 0x40), and when f & 0x20 one byte of it changed (at
//               (f & 0x1F) modulo the length)
//     n < 0x80: n literal bytes
//   then the image bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/mathconv.h"
#include "core/patternsearch.h"
#include "fuzz/fuzzcheck.h"

namespace {

constexpr size_t kMaxImage = 16 * 1024;

// The reference: every offset in turn, compared byte by byte (no memcmp:
// the fuzzer would look into every call).
int64_t plainSearch(const std::vector<uint8_t>& image, const std::string& pattern) {
  if (pattern.empty() || pattern.size() > image.size()) return -1;
  const auto* p = reinterpret_cast<const uint8_t*>(pattern.data());
  for (size_t o = 0; o + pattern.size() <= image.size(); ++o) {
    size_t k = 0;
    while (k < pattern.size() && image[o + k] == p[k]) ++k;
    if (k == pattern.size()) return static_cast<int64_t>(o);
  }
  return -1;
}

// One memory file for the whole run, rewritten for every input.
const std::string& imageFile(const std::vector<uint8_t>& image) {
  static const int fd = ::memfd_create("search_fuzz", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  FUZZ_CHECK(fd >= 0, "memfd_create failed");
  FUZZ_CHECK(::ftruncate(fd, 0) == 0, "ftruncate failed");
  const ssize_t written = ::pwrite(fd, image.data(), image.size(), 0);
  FUZZ_CHECK(written == static_cast<ssize_t>(image.size()), "pwrite failed");
  return path;
}

std::string lowerCase(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t countByte = in.byte();
  const size_t count = 1 + countByte % 8;
  const size_t extra = (countByte >> 3) * 2u;
  const uint8_t pieceByte = in.byte();
  const uint8_t flags = in.byte();
  const size_t imageLength = std::min<size_t>(in.u16(), kMaxImage);
  const uint8_t runByte = in.byte();
  const size_t runLength = (runByte % 64 + 1) * 8u;
  const uint8_t fill = (flags & 1) != 0 ? 0xFF : 0x00;

  struct Cut {
    bool fromImage = false;
    size_t offset = 0, length = 0;
    bool changed = false;
    size_t changeAt = 0;
    std::string literal;
  };
  std::vector<Cut> plans(count);
  for (Cut& plan : plans) {
    const uint8_t f = in.byte();
    if ((f & 0x80) != 0) {
      plan.fromImage = true;
      plan.offset = in.u16();
      plan.length = in.byte() * ((f & 0x40) != 0 ? 2u : 1u);
      plan.changed = (f & 0x20) != 0;
      plan.changeAt = f & 0x1F;
    } else {
      plan.literal = std::string(in.take(f));
    }
  }

  const std::string_view supplied = in.take(imageLength);
  std::vector<uint8_t> image(supplied.begin(), supplied.end());
  image.resize(imageLength, fill);
  if ((flags & 2) != 0) image.insert(image.begin() + image.size() / 2, runLength, fill);

  std::vector<std::string> patterns;
  for (const Cut& plan : plans) {
    if (!plan.fromImage) {
      patterns.push_back(plan.literal);
      continue;
    }
    const size_t offset = image.empty() ? 0 : plan.offset % image.size();
    const size_t length = std::min(plan.length, image.size() - offset);
    std::string cut(reinterpret_cast<const char*>(image.data()) + offset, length);
    if (plan.changed && !cut.empty()) cut[plan.changeAt % cut.size()] ^= 0x01;
    patterns.push_back(std::move(cut));
  }
  uint32_t state = 0x9E3779B9u ^ runByte ^ static_cast<uint32_t>(image.size() << 8);
  for (size_t k = 0; k < extra && !image.empty(); ++k) {
    state = state * 1664525u + 1013904223u;
    const size_t offset = (state >> 8) % image.size();
    const size_t length = std::min<size_t>(1 + (state >> 3) % 20, image.size() - offset);
    std::string cut(reinterpret_cast<const char*>(image.data()) + offset, length);
    if ((state & 7) == 0) cut[cut.size() / 2] ^= 0x40;  // most likely nowhere
    patterns.push_back(std::move(cut));
  }

  std::vector<int64_t> expected;
  // The plain loop is quadratic; it vouches for findFirst within a budget.
  size_t budget = size_t{1} << 18;
  for (const std::string& p : patterns) {
    const int64_t at = core::findFirst(image, p);
    expected.push_back(at);
    const size_t cost = image.size() * std::max<size_t>(p.size(), 1);
    if (cost <= budget) {
      budget -= cost;
      FUZZ_CHECK(plainSearch(image, p) == at,
                 "findFirst of " + fuzz::shown(p) + " gave " + std::to_string(at));
    }
  }
  bool allFound = true;
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (!patterns[i].empty() && expected[i] < 0) allFound = false;
  }

  const std::span<const uint8_t> haystack(image);
  auto check = [&](const core::MultiPatternSearcher& searcher, const char* how) {
    for (size_t i = 0; i < patterns.size(); ++i) {
      FUZZ_CHECK(searcher.offsetOf(i) == expected[i],
                 std::string(how) + ": pattern " + std::to_string(i) + " " +
                     fuzz::shown(patterns[i]) + " at " + std::to_string(searcher.offsetOf(i)) +
                     ", expected " + std::to_string(expected[i]) + " (image of " +
                     std::to_string(image.size()) + " bytes)");
    }
    FUZZ_CHECK(searcher.offsetOf(patterns.size()) == -1, how);
    FUZZ_CHECK(searcher.allFound() == allFound, how);
  };

  // One searcher a run, as building one costs more than the scan: either
  // FindPatternSet on the image as a file, or the searcher itself, in one
  // piece or in at most 256 pieces (each scan call has a cost of its own).
  if ((flags & 4) == 0) {
    const size_t piece = pieceByte == 0
                             ? image.size() + 1
                             : std::max<size_t>(pieceByte * pieceByte / 4u + 1, image.size() / 256);
    core::MultiPatternSearcher searcher(patterns);
    for (size_t begin = 0; begin < image.size(); begin += piece) {
      searcher.scan(haystack, begin, begin + piece);
    }
    check(searcher, pieceByte == 0 ? "one scan" : "pieces");
    return 0;
  }

  {
    const size_t total = patterns.size();
    const int highest = (flags >> 5) == 7 ? static_cast<int>(total) : (flags >> 5) - 1;
    core::PatternSet set;
    set.resize(total);
    for (size_t i = 0; i < total; ++i) {
      std::string hex = core::bytesToHex(patterns[i]);
      if ((flags & 8) != 0) hex = lowerCase(hex);
      if ((flags & 16) != 0) hex += 'F';  // an odd last digit is dropped
      set.strPattern[i] = hex;
    }
    const core::Result<core::FoundOffsets> result =
        core::FindPatternSet(set, highest, imageFile(image));
    FUZZ_CHECK(result.ok(), result.status().message());
    const core::FoundOffsets& offsets = *result;
    FUZZ_CHECK(offsets.size() == total, std::to_string(offsets.size()));
    for (size_t i = 0; i < total; ++i) {
      const bool searched = static_cast<int>(i) <= highest;
      const int64_t at = searched ? expected[i] : -1;
      const std::string wantText = at < 0 ? "no" : core::hexOffset(static_cast<uint64_t>(at));
      const std::string text = core::foundText(offsets[i]);
      FUZZ_CHECK(text == wantText,
                 "entry " + std::to_string(i) + " gave " + text + ", expected " + wantText);
      const int64_t got = offsets[i] ? static_cast<int64_t>(*offsets[i]) : -1;
      FUZZ_CHECK(got == at, std::to_string(i));
    }
  }
  return 0;
}
