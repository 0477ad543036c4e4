#include "finder/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "demo/demoflash.h"
#include "finder/testing/fixtures.h"

namespace finder {
namespace {

uint64_t endOf(const Region& r) {
  return r.offset + static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.rows);
}

// Pictures drawn into noise at offsets that start no tile, each with its
// width and where it starts.
struct Placed {
  size_t offset;
  int width;
  int rows;
};

std::vector<uint8_t> imageWith(const std::vector<Placed>& pictures, size_t size) {
  std::vector<uint8_t> image = testing::noiseBytes(size, 9);
  for (const Placed& p : pictures) {
    const std::vector<uint8_t> bytes = testing::drawnPicture(p.width, p.rows);
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(p.offset));
  }
  return image;
}

// Their rings leave less than a byte of margin on the left: the row phase is
// put right before the ink begins, so a picture whose margin is a byte or
// more starts a byte off its rows (a known miss, see docs/picture-finder.md).
const std::vector<Placed> kPictures = {{10'007, 6, 48}, {70'001, 10, 80}, {600'013, 8, 64}};

bool foundAt(const std::vector<Region>& regions, const Placed& p) {
  const uint64_t end = p.offset + static_cast<uint64_t>(p.width * p.rows);
  return std::any_of(regions.begin(), regions.end(), [&](const Region& r) {
    return r.width == p.width && r.offset >= p.offset && r.offset < end &&
           (r.offset - p.offset) % static_cast<uint64_t>(p.width) == 0 &&
           std::min(endOf(r), end) - r.offset >= (end - p.offset) * 8 / 10;
  });
}

TEST(FindPictures, FindsPicturesInNoiseAtTheirWidthFromARowStart) {
  const std::vector<uint8_t> image = imageWith(kPictures, size_t{1} << 20);
  const auto regions = findPictures(image, {});
  ASSERT_TRUE(regions.ok());
  for (const Placed& p : kPictures) EXPECT_TRUE(foundAt(*regions, p)) << p.offset;
  for (size_t i = 0; i < regions->size(); ++i) {
    const Region& r = (*regions)[i];
    EXPECT_GT(r.score, 0);
    if (i > 0) {
      EXPECT_GE((*regions)[i - 1].score, r.score);
    }
    for (size_t j = 0; j < i; ++j) {
      const Region& q = (*regions)[j];
      EXPECT_FALSE(q.offset < endOf(r) && r.offset < endOf(q)) << i << " overlaps " << j;
    }
  }
  // The picture that starts in the second chunk is found as whole as the
  // others: the chunks' margins see it whole.
  EXPECT_LE(regions->size(), kPictures.size() + 1);
}

TEST(FindPictures, LeavesOutWhatIsExcluded) {
  const std::vector<uint8_t> image = imageWith(kPictures, size_t{1} << 20);
  const Placed& known = kPictures[1];
  const ByteRange exclude[] = {{known.offset, known.offset + known.width * known.rows}};
  const auto regions = findPictures(image, exclude);
  ASSERT_TRUE(regions.ok());
  for (const Region& r : *regions) {
    EXPECT_FALSE(r.offset < exclude[0].end && exclude[0].begin < endOf(r)) << r.offset;
  }
  EXPECT_TRUE(foundAt(*regions, kPictures[0]));
  EXPECT_TRUE(foundAt(*regions, kPictures[2]));
}

TEST(FindPictures, ReportsProgressAndStopsWhenCancelled) {
  const std::vector<uint8_t> image = imageWith(kPictures, size_t{3} << 20);
  std::vector<uint64_t> dones;
  const auto done = findPictures(image, {}, [&](uint64_t d, uint64_t total) {
    EXPECT_EQ(total, image.size());
    dones.push_back(d);
    return true;
  });
  ASSERT_TRUE(done.ok());
  ASSERT_GE(dones.size(), 7u);
  EXPECT_EQ(dones.front(), 0u);
  EXPECT_EQ(dones.back(), image.size());
  EXPECT_TRUE(std::is_sorted(dones.begin(), dones.end()));
  for (size_t stopAt : {size_t{1}, size_t{3}, dones.size()}) {
    size_t calls = 0;
    const auto cancelled =
        findPictures(image, {}, [&](uint64_t, uint64_t) { return ++calls < stopAt; });
    ASSERT_FALSE(cancelled.ok()) << stopAt;
    EXPECT_EQ(cancelled.status().code(), core::StatusCode::Refused);
    EXPECT_EQ(cancelled.status().message(), "cancelled");
    EXPECT_EQ(calls, stopAt);
  }
}

TEST(FindPictures, NothingInTinyImagesFillAndRepeatedPatterns) {
  constexpr size_t kSize = size_t{2} << 20;
  std::vector<uint8_t> period3(kSize), period35(kSize);
  for (size_t i = 0; i < kSize; ++i) {
    period3[i] = i % 3 == 0 ? 0xFF : 0x18;
    period35[i] = (i % 35) * 7 % 5 < 2 ? 0x00 : 0x11;
  }
  const std::vector<std::vector<uint8_t>> images = {
      {},
      {0x3C},
      {0x18, 0x3C, 0x7E, 0xFF, 0x7E, 0x3C, 0x18},
      std::vector<uint8_t>(200, 0xFF),
      std::vector<uint8_t>(kSize, 0x00),
      std::vector<uint8_t>(kSize, 0x42),
      period3,
      period35,
      testing::noiseBytes(kSize, 4),
  };
  for (size_t i = 0; i < images.size(); ++i) {
    const auto regions = findPictures(images[i], {});
    ASSERT_TRUE(regions.ok()) << i;
    EXPECT_TRUE(regions->empty()) << "image " << i << ": " << regions->size() << " regions";
  }
}

bool overlaps(const Region& r, uint64_t begin, uint64_t end) {
  return r.offset < end && begin < endOf(r);
}

// A picture alone on fill, plain or inverted, on either fill: found at its
// width from the row that holds its first byte unlike the fill.
TEST(FindPictures, APictureAloneOnFillEitherWay) {
  for (const bool inverted : {false, true}) {
    for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
      const std::vector<uint8_t> picture = testing::drawnPicture(9, 36, inverted ? 0 : 5, inverted);
      std::vector<uint8_t> image(3 * 4096 + picture.size(), fill);
      std::copy(picture.begin(), picture.end(), image.begin() + 4096);
      const auto regions = findPictures(image, {});
      ASSERT_TRUE(regions.ok());
      ASSERT_EQ(regions->size(), 1u) << inverted << " " << int{fill};
      const Region& r = regions->front();
      EXPECT_EQ(r.width, 9);
      size_t first = 4096;
      while (image[first] == fill) ++first;
      EXPECT_EQ(r.offset, 4096 + (first - 4096) / 9 * 9) << inverted << " " << int{fill};
      EXPECT_GE(r.rows, 32);
    }
  }
}

// Two lines of a banner on fill, blank rows between them: one region over
// both (the blank rows do not teach the picture model that ink never comes).
TEST(FindPictures, TheLinesOfABannerOnFillAreOneRegion) {
  const std::vector<uint8_t> line = testing::drawnPicture(6, 14);
  std::vector<uint8_t> image(4096 + 2 * line.size() + 8 * 6 + 4096, 0x00);
  std::copy(line.begin(), line.end(), image.begin() + 4096);
  std::copy(line.begin(), line.end(),
            image.begin() + static_cast<ptrdiff_t>(4096 + line.size() + 8 * 6));
  const auto regions = findPictures(image, {});
  ASSERT_TRUE(regions.ok());
  ASSERT_EQ(regions->size(), 1u);
  const Region& r = regions->front();
  EXPECT_EQ(r.width, 6);
  EXPECT_EQ((r.offset - 4096) % 6, 0u);
  EXPECT_GE(endOf(r), 4096 + 2 * line.size());
}

// Regions of one width on either side of blank rows are one, their rows
// going on across; not when the band is not blank or too wide, or the
// widths differ; at the phase of the one that saves more when their phases
// differ, if the bytes that takes in are blank too.
TEST(JoinedAcrossBlankRows, TheRegionsOnEitherSideOfABlankBand) {
  std::vector<uint8_t> image = testing::noiseBytes(4096, 4);
  std::fill_n(image.begin() + 1000 + 6 * 10, 6 * 5, uint8_t{0});   // rows 10 .. 14
  std::fill_n(image.begin() + 2000 + 6 * 10, 6 * 30, uint8_t{0});  // too wide
  const Region top{1000, 6, 10, 2.0};
  const Region bottom{1000 + 6 * 15, 6, 8, 1.0};
  const auto joined = joinedAcrossBlankRows(image, {bottom, top});
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].offset, 1000u);
  EXPECT_EQ(joined[0].rows, 23);
  EXPECT_NEAR(joined[0].score, (2.0 * 60 + 1.0 * 48) / (6 * 23), 1e-9);
  const Region offPhase{1000 + 6 * 15 + 1, 6, 8, 1.0};
  const Region otherWidth{1000 + 6 * 15, 5, 8, 1.0};
  const Region noBand{1000 + 6 * 16, 6, 8, 1.0};  // row 15 is noise
  const Region farTop{2000, 6, 10, 1.0};
  const Region farBottom{2000 + 6 * 40, 6, 8, 1.0};
  const Region inNoise{3000, 6, 10, 1.0};
  const Region belowNoise{3000 + 6 * 12, 6, 8, 1.0};
  for (const auto& pair :
       {std::pair{top, offPhase}, std::pair{top, otherWidth}, std::pair{top, noBand},
        std::pair{farTop, farBottom}, std::pair{inNoise, belowNoise}})
    EXPECT_EQ(joinedAcrossBlankRows(image, {pair.first, pair.second}).size(), 2u)
        << pair.second.offset << " " << pair.second.width;
  // Two lines of a banner on fill, each placed at its own phase.
  std::vector<uint8_t> onFill(4096, 0x00);
  const std::vector<uint8_t> ink = testing::noiseBytes(60, 5);
  std::copy(ink.begin(), ink.end(), onFill.begin() + 1000);
  std::copy(ink.begin(), ink.begin() + 48, onFill.begin() + 1092);
  const auto lines =
      joinedAcrossBlankRows(onFill, {Region{1000, 6, 10, 2.0}, Region{1092, 6, 8, 1.0}});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].offset, 1000u);
  EXPECT_EQ(lines[0].rows, 24);  // to 1144, the first line's phase
}

std::vector<ByteRange> listedIn(const demo::DemoFlash& d) {
  std::vector<ByteRange> listed;
  for (const demo::PlacedPicture& p : d.pictures)
    if (p.detectRow != 0) listed.push_back({p.offset, p.offset + p.bytes.size()});
  return listed;
}

// The demo's unlisted pictures lie on zero bytes with a blank first row:
// each region has the picture's exact width and covers exactly its rows
// from the first to the last that holds ink, to the byte; no region
// touches a listed picture.
TEST(FindPictures, TheDemosUnlistedPicturesExactlyTheirRowsWithInk) {
  demo::DemoFlash d;
  ASSERT_TRUE(demo::buildDemoFlash(d).ok());
  const std::vector<ByteRange> listed = listedIn(d);
  const auto regions = findPictures(d.image, listed);
  ASSERT_TRUE(regions.ok());
  for (const Region& r : *regions) {
    for (const ByteRange& e : listed) EXPECT_FALSE(overlaps(r, e.begin, e.end)) << r.offset;
  }
  struct Expected {
    const char* label;
    uint64_t offset;
    int width;
    int rows;
  };
  // Worked out from the drawings: their first rows are blank; their last
  // rows with ink.
  const Expected expected[] = {
      {"Alarm clock", 0x1E7A47, 7, 38},
      {"Smiley", 0x33C104, 4, 29},
      {"Padlock", 0x3D2209, 2, 15},
  };
  int hidden = 0;
  for (const demo::PlacedPicture& p : d.pictures) hidden += p.detectRow == 0 ? 1 : 0;
  EXPECT_EQ(hidden, 3);
  for (const Expected& e : expected) {
    const demo::PlacedPicture* placed = nullptr;
    for (const demo::PlacedPicture& p : d.pictures)
      if (p.label == e.label) placed = &p;
    ASSERT_NE(placed, nullptr) << e.label;
    ASSERT_EQ(placed->detectRow, 0) << e.label;
    // The expectation matches the drawing: rows with ink exactly there.
    const auto w = static_cast<size_t>(placed->bytesPerRow);
    ASSERT_EQ(placed->bytesPerRow, e.width) << e.label;
    auto blankRow = [&](size_t row) {
      return placed->bytes.find_first_not_of('\0', row * w) >= (row + 1) * w;
    };
    const size_t top = (e.offset - placed->offset) / w;
    ASSERT_EQ((e.offset - placed->offset) % w, 0u) << e.label;
    for (size_t row = 0; row < top; ++row) EXPECT_TRUE(blankRow(row)) << e.label;
    EXPECT_FALSE(blankRow(top)) << e.label;
    EXPECT_FALSE(blankRow(top + static_cast<size_t>(e.rows) - 1)) << e.label;
    for (size_t row = top + static_cast<size_t>(e.rows); row < placed->bytes.size() / w; ++row)
      EXPECT_TRUE(blankRow(row)) << e.label;
    const Region* got = nullptr;
    for (const Region& r : *regions)
      if (overlaps(r, placed->offset, placed->offset + placed->bytes.size())) got = &r;
    ASSERT_NE(got, nullptr) << e.label;
    EXPECT_EQ(got->offset, e.offset) << e.label;
    EXPECT_EQ(got->width, e.width) << e.label;
    EXPECT_EQ(got->rows, e.rows) << e.label;
  }
}

}  // namespace
}  // namespace finder
