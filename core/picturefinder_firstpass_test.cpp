// The picture finder's first pass, each way (the plain loops, and the vector
// ones where the processor has them), against a straightforward count of
// the same rule: running totals of the costs over all cells, every window
// tried in turn. The spans must agree to the byte and in order, so that the
// regions found do not depend on the processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/picturefinder_internal.h"
#include "demo/demoflash.h"
#include "testing/firmwareimage.h"

namespace core::picturefinder {
namespace {

// Serves as the yardstick for firstPassSpans. For each width, a cell's cost is the count of bits
// that differ from the eight bytes a lag further on, and prefix totals give any window's sum as
// one subtraction. The result is ordered by width, then by position, which the comparison in
// expectSameSpans relies on.
std::vector<SpanAt> plainSpans(std::span<const uint8_t> image, std::span<const ByteRange> exclude) {
  constexpr size_t kCell = 8;
  constexpr auto kMaxWidth = static_cast<size_t>(kMaxPictureWidth);
  const size_t n = image.size();
  const size_t reach = kCell + kMaxWidth + 1;
  // A cell counts only if kMaxWidth + 17 bytes remain from its start, so the load at the longest
  // lag, kMaxWidth + 1, still ends inside the image. The test on n comes first because the
  // unsigned subtraction would wrap for a shorter image.
  const size_t cells = n >= reach + 8 ? (n - reach - 8) / kCell + 1 : 0;
  const uint8_t* b = image.data();
  auto cost = [&](size_t k, size_t lag) {
    uint64_t here, below;
    std::memcpy(&here, b + k * kCell, 8);
    std::memcpy(&below, b + k * kCell + lag, 8);
    return static_cast<uint32_t>(std::popcount(here ^ below));
  };
  std::vector<uint32_t> barred(cells + 1, 0);  // barred cells before each
  for (size_t k = 0; k < cells; ++k) {
    bool hit = false;
    // One overlapping byte bars the whole cell. The last condition matters for an empty range
    // inside a cell: 0x1003..0x1003 passes the first two for the cell at 0x1000, yet must bar
    // nothing.
    for (const ByteRange& r : exclude)
      hit |= r.begin < k * kCell + kCell && k * kCell < r.end && r.begin < r.end;
    barred[k + 1] = barred[k] + (hit ? 1 : 0);
  }
  std::vector<SpanAt> spans;
  for (size_t w = 1; w <= kMaxWidth; ++w) {
    // Two rows of the width, rounded up to whole cells, but at least three cells: width 12 gives
    // 3, width 13 gives 4.
    const size_t window = std::max<size_t>(3, (2 * w + kCell - 1) / kCell);
    if (cells < window) continue;
    std::vector<uint32_t> nearTotal(cells + 1, 0), refTotal(cells + 1, 0);
    for (size_t k = 0; k < cells; ++k) {
      // The reference is the cheaper diagonal neighbour. At width 1 the lag w - 1 would be 0, each
      // cell compared with itself at no cost, so the mean of lags 5 and 7 stands in.
      const uint32_t ref =
          w == 1 ? (cost(k, 5) + cost(k, 7)) / 2 : std::min(cost(k, w - 1), cost(k, w + 1));
      nearTotal[k + 1] = nearTotal[k] + cost(k, w);
      refTotal[k + 1] = refTotal[k] + ref;
    }
    bool open = false;
    size_t openBegin = 0, openEnd = 0;
    for (size_t first = 0; first + window <= cells; ++first) {
      const size_t last = first + window;
      const uint32_t ref = refTotal[last] - refTotal[first];
      const uint32_t near = nearTotal[last] - nearTotal[first];
      // The reference must average at least 8 differing bits a cell, which rejects flat fill, and
      // the cost at the width may be at most three fifths of it. With 3 cells and a reference of
      // 24, a cost of 14 passes (70 against 72) and 15 fails (75). Equal barred totals at both
      // ends mean no barred cell between them.
      if (ref < 8 * window || near * 5 > ref * 3 || barred[last] != barred[first]) continue;
      // Windows that overlap or just touch are joined: with 3 cells, those starting at 0 and 3
      // make one span of cells 0 to 6, while one starting at 4 after the first opens a new span.
      if (open && first <= openEnd) {
        openEnd = last;
        continue;
      }
      if (open) spans.push_back({openBegin * kCell, openEnd * kCell, w});
      open = true;
      openBegin = first;
      openEnd = last;
    }
    // The loop pushes a span only when a later one opens, so the last one is still pending here.
    if (open) spans.push_back({openBegin * kCell, openEnd * kCell, w});
  }
  return spans;
}

std::vector<FirstPassWay> waysHere() {
  std::vector<FirstPassWay> ways = {FirstPassWay::kFastest, FirstPassWay::kPlain};
  // firstPassSpans and laneCounts require a way that the processor runs, so the vectors are listed
  // only after asking.
  if (firstPassRuns(FirstPassWay::kVectors))
    ways.push_back(FirstPassWay::kVectors);
  else
    std::printf("no vector first pass on this processor: plain loops only\n");
  return ways;
}

void expectSameSpans(std::span<const uint8_t> image, std::span<const ByteRange> exclude,
                     const std::string& what) {
  const std::vector<SpanAt> expected = plainSpans(image, exclude);
  for (FirstPassWay way : waysHere()) {
    SCOPED_TRACE(what + ", way " + std::to_string(static_cast<int>(way)));
    const auto spans = firstPassSpans(image, exclude, {}, way);
    ASSERT_TRUE(spans.has_value());
    // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only this
    // helper; the calling test goes on with its next image.
    ASSERT_EQ(spans->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ((*spans)[i], expected[i])
          << "span " << i << ": " << (*spans)[i].begin << ".." << (*spans)[i].end << " at "
          << (*spans)[i].width << ", expected " << expected[i].begin << ".." << expected[i].end
          << " at " << expected[i].width;
    }
  }
}

// Random bytes, fill, ARM-like words and rows that continue each other at
// random widths (each row the one above with a few bits flipped), in random
// runs.
std::vector<uint8_t> mixedImage(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  // A plain remainder keeps the images the same with every standard library, which the standard's
  // distributions do not promise.
  auto below = [&](unsigned bound) { return static_cast<unsigned>(random() % bound); };
  std::vector<uint8_t> image;
  while (image.size() < n) {
    const size_t run = 16 + below(1500);
    switch (below(4)) {
      case 0:
        for (size_t i = 0; i < run; ++i) image.push_back(static_cast<uint8_t>(random()));
        break;
      case 1:
        image.insert(image.end(), run, below(2) == 0 ? 0x00 : 0xFF);
        break;
      case 2:
        for (size_t i = 0; i < run / 4; ++i) {
          // The words are stored low byte first, so every fourth byte of the run is 0xE0.
          const uint32_t word = 0xE0000000u | (random() & 0x00FFFFFFu);
          for (int k = 0; k < 4; ++k) image.push_back(static_cast<uint8_t>(word >> (8 * k)));
        }
        break;
      default: {
        const size_t w = 1 + below(64);
        std::vector<uint8_t> row(w);
        // Combining two draws with AND leaves each bit set about one time in four.
        for (uint8_t& v : row) v = static_cast<uint8_t>(random() & random());
        // At least three rows even when the width exceeds the run: 16 bytes at width 64 give 0 + 3
        // rows. The flips accumulate, so a row differs from the one above by at most two bits but
        // drifts away from the first.
        for (size_t r = 0; r < run / w + 3; ++r) {
          for (int flips = 0; flips < 2; ++flips)
            row[below(static_cast<unsigned>(w))] ^= static_cast<uint8_t>(1u << below(8));
          image.insert(image.end(), row.begin(), row.end());
        }
      }
    }
  }
  // The last run usually overshoots n, so it is cut to the exact size the callers count cells by.
  image.resize(n);
  return image;
}

TEST(FirstPass, SpansOfTheFirmwareImageAsCountedPlainly) {
  const testing_support::FirmwareImage f = testing_support::buildFirmwareImage();
  // Without this, two empty lists would agree and the comparison would prove nothing.
  ASSERT_FALSE(plainSpans(f.image, {}).empty());
  expectSameSpans(f.image, {}, "firmware image");
  // The pictures and a few odd ranges left out: ends inside cells, empty
  // and reversed ranges, one past the image's end.
  std::vector<ByteRange> exclude;
  for (size_t i = 0; i < f.pictures.size(); i += 3) {
    const testing_support::DrawnPicture& p = f.pictures[i];
    exclude.push_back({p.offset, p.offset + static_cast<uint64_t>(p.width * p.rows)});
  }
  exclude.push_back({0x1003, 0x1003});
  exclude.push_back({0x2009, 0x2001});
  // A single byte, which bars the whole cell from 0x30000 to 0x30008.
  exclude.push_back({0x30001, 0x30002});
  exclude.push_back({f.image.size() - 100, f.image.size() + 4096});
  expectSameSpans(f.image, exclude, "firmware image, pictures left out");
}

TEST(FirstPass, SpansOfTheDemoAsCountedPlainly) {
  demo::DemoFlash d;
  ASSERT_TRUE(demo::buildDemoFlash(d).ok());
  std::vector<ByteRange> listed;
  for (const demo::PlacedPicture& p : d.pictures) {
    if (p.detectRow != 0) listed.push_back({p.offset, p.offset + p.bytes.size()});
  }
  ASSERT_FALSE(plainSpans(d.image, {}).empty());
  expectSameSpans(d.image, {}, "demo");
  expectSameSpans(d.image, listed, "demo, listed pictures left out");
}

// Image sizes about the smallest that hold a cell and about the vector
// loops' blocks of 16 cells and of 64 windows (a window is 3 to 16 cells).
TEST(FirstPass, SpansOfSmallAndMixedImagesAsCountedPlainly) {
  // The smallest n for which plainSpans counts one cell; reach - 1 gives none, reach + 7 still one
  // and reach + 8 two.
  const size_t reach = 8 + static_cast<size_t>(kMaxPictureWidth) + 1 + 8;  // bytes of one cell
  std::vector<size_t> sizes = {0, 1, 40, reach - 1, reach, reach + 7, reach + 8};
  for (size_t cells : {3,  4,  15, 16, 17, 18, 19,  31,  32,  33,  63,  64,  65,
                       66, 67, 78, 79, 80, 81, 127, 128, 129, 130, 143, 144, 1000}) {
    // Exactly this many cells, then the same number with five bytes left over that fill no further
    // cell.
    sizes.push_back(reach + 8 * (cells - 1));
    sizes.push_back(reach + 8 * (cells - 1) + 5);
  }
  sizes.push_back(65536 + 13);
  sizes.push_back(300000);
  size_t withSpans = 0;
  for (size_t n : sizes) {
    for (unsigned seed : {1u, 2u, 3u}) {
      const std::vector<uint8_t> image = mixedImage(n, seed * 7919 + static_cast<unsigned>(n));
      withSpans += plainSpans(image, {}).empty() ? 0 : 1;
      const std::string what = std::to_string(n) + " bytes, seed " + std::to_string(seed);
      expectSameSpans(image, {}, what);
      // Besides skipping images with little room for ranges, this keeps n = 0 away from the
      // remainder below, which would divide by zero.
      if (n < 200) continue;
      std::mt19937 random(seed);
      std::vector<ByteRange> exclude;
      for (int k = 0; k < 6; ++k) {
        const uint64_t begin = random() % n;
        exclude.push_back({begin, begin + 1 + random() % 300});
      }
      expectSameSpans(image, exclude, what + ", ranges left out");
    }
  }
  // Three images are tried for each size, so at least a third of them must hold spans, although
  // the smallest sizes cannot hold even one window.
  EXPECT_GE(withSpans, sizes.size());
}

TEST(FirstPass, ReportsEachWidthAndStopsWhenCancelled) {
  const std::vector<uint8_t> image = mixedImage(100000, 5);
  for (FirstPassWay way : waysHere()) {
    std::vector<uint64_t> dones;
    const auto all = firstPassSpans(
        image, {},
        [&](uint64_t done, uint64_t total) {
          EXPECT_EQ(total, image.size());
          dones.push_back(done);
          return true;
        },
        way);
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(dones.size(), static_cast<size_t>(kMaxPictureWidth));
    // The share is out of kMaxPictureWidth + 1, so even the report after the last width stays
    // below the image's size.
    for (size_t w = 1; w <= dones.size(); ++w)
      EXPECT_EQ(dones[w - 1], image.size() * w / (static_cast<size_t>(kMaxPictureWidth) + 1));
    size_t calls = 0;
    // The first nine reports answer true and the tenth false. A count of exactly ten shows that
    // the pass neither stopped early nor reported again after the refusal.
    const auto stopped = firstPassSpans(
        image, {}, [&](uint64_t, uint64_t) { return ++calls < 10; }, way);
    EXPECT_FALSE(stopped.has_value());
    EXPECT_EQ(calls, 10u);
  }
}

// The counts by byte lane behind the test against code and tables, on ARM
// words, pictures and noise, for ranges shorter and longer than a vector,
// starting at every lane.
TEST(FirstPass, LaneCountsAsCountedPlainly) {
  const std::vector<uint8_t> image = mixedImage(20000, 11);
  std::mt19937 random(4);
  for (int trial = 0; trial < 400; ++trial) {
    // Widths start at 2 so that the lag w - 1 is at least 1, as laneCounts requires.
    const size_t w = 2 + random() % 63;
    const size_t lanes = trial % 3 == 0 ? 1 : trial % 3 == 1 ? 2 : 4;
    const size_t begin = random() % 19000;
    const size_t length = trial % 4 == 0 ? random() % 40 : random() % 900;
    // Keeps end + w + 1 within the image, as laneCounts requires. With the present numbers it
    // never cuts: the furthest end is 18999 + 899 = 19898, and the limit at width 64 is 19935. A
    // length of 0 gives an empty range and zero counts.
    const size_t end = std::min(begin + length, image.size() - w - 1);
    LaneCounts expected;
    for (size_t i = begin; i < end; ++i) {
      auto differ = [&](size_t lag) {
        return static_cast<uint32_t>(
            std::popcount(static_cast<unsigned>(image[i] ^ image[i + lag])));
      };
      // The lane comes from the byte's place in the image, not in the range: with 4 lanes, a range
      // beginning at byte 5 starts in lane 1.
      expected.near[i % lanes] += differ(w);
      // The lesser is taken byte by byte here, whereas the first pass takes it for a cell of eight
      // bytes, so the two sums are not interchangeable.
      expected.side[i % lanes] += std::min(differ(w - 1), differ(w + 1));
      ++expected.count[i % lanes];
    }
    for (FirstPassWay way : waysHere()) {
      SCOPED_TRACE("bytes " + std::to_string(begin) + ".." + std::to_string(end) + " at " +
                   std::to_string(w) + ", lanes " + std::to_string(lanes) + ", way " +
                   std::to_string(static_cast<int>(way)));
      const LaneCounts c = laneCounts(image, begin, end, w, lanes, way);
      // All four entries are compared, so lanes beyond the number asked for must stay zero.
      EXPECT_EQ(c.near, expected.near);
      EXPECT_EQ(c.side, expected.side);
      EXPECT_EQ(c.count, expected.count);
    }
  }
}

}  // namespace
}  // namespace core::picturefinder
