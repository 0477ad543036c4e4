#include "finder/firstpass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/port/cpu.h"
#include "finder/testing/fixtures.h"

namespace finder {
namespace {

TEST(FirstPass, VectorCountsAreThePlainOnes) {
  if (!port::hasAvx2()) GTEST_SKIP() << "no AVX2 here";
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    std::vector<uint8_t> bytes = testing::noiseBytes(256, seed);
    if (seed % 2 == 0) bytes = testing::drawnPicture(static_cast<int>(seed), 30);
    bytes.resize(256);
    std::vector<int> plain(config::kMaxWidth + 2), vector(config::kMaxWidth + 2);
    differingBitsPlain(bytes.data(), plain.data());
    differingBitsAvx2(bytes.data(), vector.data());
    EXPECT_EQ(plain, vector) << seed;
  }
}

TEST(FirstPass, ATileOfAPictureNominatesItsWidthAndFillNothing) {
  // (At width 3 this drawing's tile nominates 6 only: its rows agree better
  // two apart. A known miss of the first pass; see docs/picture-finder.md.)
  for (int width : {5, 7, 9, 11}) {
    std::vector<uint8_t> image = testing::drawnPicture(width, 60);
    const Nomination n = nominateWidths(image, static_cast<size_t>(width) * 20);
    EXPECT_NE(std::find(n.begin(), n.end(), width), n.end()) << width;
  }
  const std::vector<uint8_t> fill(512, 0xFF);
  EXPECT_EQ(nominateWidths(fill, 64), Nomination{});
  // Too near the end for a row further on at the widest width.
  const std::vector<uint8_t> picture = testing::drawnPicture(5, 60);
  EXPECT_EQ(nominateWidths(picture, picture.size() - 100), Nomination{});
}

TEST(FirstPass, NoiseNominatesLittle) {
  const std::vector<uint8_t> noise = testing::noiseBytes(size_t{1} << 16, 11);
  size_t nominated = 0;
  for (size_t at = 0; at + 200 < noise.size(); at += config::kTileBytes)
    nominated += nominateWidths(noise, at)[0] != 0 ? 1 : 0;
  EXPECT_LT(nominated, noise.size() / config::kTileBytes / 50);
}

// A picture in noise: one stretch at its width that holds its rows (with
// the rows above that the model needs) up to the last tile that agrees
// with the rows below it; the scan grows it on from there.
TEST(FirstPass, StretchesCoverThePictureWithinTheBounds) {
  std::vector<uint8_t> image = testing::noiseBytes(8192, 5);
  const std::vector<uint8_t> picture = testing::drawnPicture(6, 50);
  std::copy(picture.begin(), picture.end(), image.begin() + 3001);
  const std::vector<Stretch> all = candidateStretches(image, 0, image.size(), 0, image.size());
  const auto it = std::find_if(all.begin(), all.end(), [](const Stretch& s) {
    return s.width == 6 && s.begin <= 3001 + 2 * 6 && s.end >= 3001 + 300 - config::kTileBytes;
  });
  ASSERT_NE(it, all.end());
  // Its votes: at most kWidthsPerTile for each tile that starts in it, and more than
  // any stretch the noise gives.
  EXPECT_LE(it->votes, static_cast<int>((it->end - it->begin) / config::kTileStep + 1) *
                           config::kWidthsPerTile);
  for (const Stretch& s : all)
    if (s.end <= 3001 || s.begin >= 3301) {
      EXPECT_LT(s.votes, it->votes) << s.begin;
    }
  for (const Stretch& s : candidateStretches(image, 3000, 3300, 2990, 3400)) {
    EXPECT_GE(s.begin, 2990u);
    EXPECT_LE(s.end, 3400u);
  }
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const Stretch& a, const Stretch& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.width < b.width;
  }));
}

}  // namespace
}  // namespace finder
