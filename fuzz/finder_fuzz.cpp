// The picture scan and the width guess on arbitrary bytes, checked against
// what their headers promise: regions inside the image, of a width the scan
// tries, best first, none overlapping another or reaching into a range left
// out, the same on a second run; the progress told from 0 to the image's
// size, and a scan that is cancelled fails with "cancelled" and nothing
// else; each candidate width scored once, with at least its least rows in
// the region and placed inside it, and the guess the picture-like head
// of those scores.
//
// Input:
//   byte 0  bits 0-2: ranges left out (0 to 7); bit 3: cancel the scan at
//           the progress report that byte 1 & 3 counts (0: the first); bit 4:
//           the image is the bytes repeated to (byte 1 + 1) * 4 KiB (so that
//           an image spans the scan's chunks of 512 KiB); bits 5-7: how many
//           widths to guess
//   byte 1  as above
//   then per range left out: its start and length (2 bytes each, little
//           endian; times 16 when the image is repeated)
//   then the region to guess: its start and length (2 bytes each)
//   then the image's bytes (at most 64 KiB are used).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "finder/scan.h"
#include "finder/widthguess.h"
#include "fuzz/fuzzcheck.h"

namespace {

constexpr size_t kMaxImageBytes = size_t{64} << 10;

uint64_t endOf(const finder::Region& r) {
  return r.offset + static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.rows);
}

std::string shownRegion(const finder::Region& r) {
  return std::to_string(r.offset) + " width " + std::to_string(r.width) + " rows " +
         std::to_string(r.rows) + " score " + std::to_string(r.score);
}

void checkRegions(const std::vector<finder::Region>& regions, size_t size,
                  const std::vector<finder::ByteRange>& exclude) {
  for (size_t i = 0; i < regions.size(); ++i) {
    const finder::Region& r = regions[i];
    FUZZ_CHECK(r.width >= finder::config::kMinWidth && r.width <= finder::config::kMaxWidth,
               shownRegion(r));
    FUZZ_CHECK(r.rows >= 1 && endOf(r) <= size, shownRegion(r) + " in " + std::to_string(size));
    FUZZ_CHECK(std::isfinite(r.score) && r.score > 0, shownRegion(r));
    if (i > 0) FUZZ_CHECK(regions[i - 1].score >= r.score, "not best first at " + shownRegion(r));
    for (size_t j = 0; j < i; ++j) {
      FUZZ_CHECK(r.offset >= endOf(regions[j]) || regions[j].offset >= endOf(r),
                 shownRegion(r) + " overlaps " + shownRegion(regions[j]));
    }
    for (const finder::ByteRange& e : exclude) {
      FUZZ_CHECK(e.begin >= e.end || r.offset >= e.end || e.begin >= endOf(r),
                 shownRegion(r) + " reaches into " + std::to_string(e.begin) + ".." +
                     std::to_string(e.end));
    }
  }
}

void checkScan(const std::vector<uint8_t>& image, const std::vector<finder::ByteRange>& exclude,
               bool cancel, int cancelAt) {
  int reports = 0;
  uint64_t last = 0;
  bool refused = false;
  const auto scanned = finder::findPictures(image, exclude, [&](uint64_t done, uint64_t total) {
    FUZZ_CHECK(total == image.size(), std::to_string(total));
    FUZZ_CHECK(done <= total && done >= last,
               std::to_string(done) + " after " + std::to_string(last));
    FUZZ_CHECK(reports > 0 || done == 0, "the first report is " + std::to_string(done));
    last = done;
    refused = cancel && reports == cancelAt;
    ++reports;
    return !refused;
  });
  if (refused) {
    FUZZ_CHECK(!scanned.ok(), "a cancelled scan gave regions");
    FUZZ_CHECK(scanned.status().code() == core::StatusCode::Refused &&
                   scanned.status().message() == "cancelled",
               scanned.status().message());
    return;
  }
  FUZZ_CHECK(scanned.ok(), scanned.status().message());
  FUZZ_CHECK(reports == 0 || last == image.size(),
             "the last report is " + std::to_string(last) + " of " + std::to_string(image.size()));
  checkRegions(*scanned, image.size(), exclude);
  const auto again = finder::findPictures(image, exclude);
  FUZZ_CHECK(again.ok() && *again == *scanned, "a second scan differs");
}

void checkGuess(std::span<const uint8_t> region, int best) {
  const std::vector<finder::WidthScore> scores = finder::scoreWidths(region);
  const auto rows = static_cast<size_t>(finder::config::kMinRows);
  FUZZ_CHECK(region.size() >= rows || scores.empty(), std::to_string(scores.size()) + " scores");
  std::vector<bool> seen(finder::kMaxGuessWidth + 1, false);
  for (size_t i = 0; i < scores.size(); ++i) {
    const finder::WidthScore& s = scores[i];
    FUZZ_CHECK(s.width >= 1 && s.width <= finder::kMaxGuessWidth && !seen[s.width] &&
                   static_cast<size_t>(s.width) * rows <= region.size(),
               "width " + std::to_string(s.width) + " in " + std::to_string(region.size()));
    seen[static_cast<size_t>(s.width)] = true;
    FUZZ_CHECK(std::isfinite(s.saving) && std::isfinite(s.score),
               "width " + std::to_string(s.width));
    // The order (the cover's pieces first, then by evidence) is the width
    // guess's own test's; here: each width's place lies inside the region.
    FUZZ_CHECK(s.offset <= region.size() && s.length <= region.size() - s.offset,
               "width " + std::to_string(s.width) + " placed outside the region");
  }
  std::vector<finder::WidthScore> likely;
  for (const finder::WidthScore& s : scores) {
    if (static_cast<int>(likely.size()) >= best) break;
    if (s.saving > finder::config::kGuessMinEvidenceBits) likely.push_back(s);
  }
  FUZZ_CHECK(finder::guessWidth(region, best) == likely,
             "the guess is not the picture-like head of the scores");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t flags = in.byte();
  const uint8_t count = in.byte();
  const bool repeated = (flags & 0x10) != 0;
  const uint64_t scale = repeated ? 16 : 1;
  std::vector<finder::ByteRange> exclude;
  for (int k = 0; k < (flags & 7); ++k) {
    const uint64_t begin = in.u16() * scale;
    exclude.push_back({begin, begin + in.u16() * scale});
  }
  const size_t guessFrom = in.u16();
  const size_t guessLength = in.u16();
  const std::string_view rest = in.take(kMaxImageBytes);
  std::vector<uint8_t> image(rest.begin(), rest.end());
  if (repeated && !image.empty()) {
    const size_t n = (size_t{count} + 1) * 4096;
    image.reserve(n);
    for (size_t i = image.size(); i < n; ++i) image.push_back(image[i % rest.size()]);
  }
  checkScan(image, exclude, (flags & 8) != 0, count & 3);
  const size_t from = std::min(guessFrom, image.size());
  checkGuess(
      std::span<const uint8_t>(image).subspan(from, std::min(guessLength, image.size() - from)),
      flags >> 5);
  return 0;
}
