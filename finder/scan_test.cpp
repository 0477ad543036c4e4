#include "finder/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

}  // namespace
}  // namespace finder
