#include "finder/judge.h"

#include <gtest/gtest.h>

#include <vector>

#include "finder/testing/fixtures.h"

namespace finder {
namespace {

struct SegmentCase {
  const char* name;
  std::vector<float> saving;
  std::vector<Segment> expected;
};

TEST(SavingSegments, RunsEndAtTheirBestOnceTheSumFalls) {
  const std::vector<SegmentCase> cases = {
      {"none", {-1, -2, 0, -3}, {}},
      {"one run", {-1, 30, 40, -5, 50, -1}, {{1, 5, 115}}},
      {"too little", {-1, 10, 5, -1}, {}},
      // A fall of more than the drop ends the run at its best; the next
      // run starts after the fall.
      {"two runs", {60, 50, -60, -45, 70, 40}, {{0, 2, 110}, {4, 6, 110}}},
      {"to the end, after a byte that saves nothing", {0, 200}, {{1, 2, 200}}},
      // Three quarters of a large best may be lost before the run ends.
      {"a dip in a large run", {400, -150, 200}, {{0, 3, 450}}},
      {"a dip too deep", {400, -350, 300}, {{0, 1, 400}, {2, 3, 300}}},
  };
  for (const SegmentCase& c : cases) {
    EXPECT_EQ(savingSegments(c.saving, 40, 100), c.expected) << c.name;
  }
}

// Pictures with pad bits on fill, wherever they start; inverted ones at two
// and three bytes. (Known misses of this drawing: inverted at four bytes
// and more, whose pad bits are the rarer value and so count as ink, and
// plain at nine bytes, whose ring leaves no inkless column next to the pad
// bits; see docs/picture-finder.md.)
TEST(RowPhase, ThePadBitsAndMarginsEndTheRows) {
  for (int width : {2, 3, 4, 6}) {
    for (bool inverted : {false, true}) {
      if (inverted && width > 3) continue;
      const std::vector<uint8_t> picture = testing::drawnPicture(width, 24, 3, inverted);
      for (size_t at : {size_t{100}, size_t{101}, size_t{103}}) {
        std::vector<uint8_t> image(400, 0x00);
        std::copy(picture.begin(), picture.end(), image.begin() + static_cast<long>(at));
        // Taken from somewhere inside the first row to somewhere in the last.
        const size_t phase = rowPhase(image, at + 1, at + picture.size() - 1, width);
        EXPECT_EQ(phase, at % static_cast<size_t>(width)) << width << " at " << at << inverted;
      }
    }
  }
}

TEST(PlaceRows, WholeRowsWithoutTheFillAtEitherEnd) {
  const std::vector<uint8_t> picture = testing::drawnPicture(4, 20);
  std::vector<uint8_t> image(600, 0x00);
  std::copy(picture.begin(), picture.end(), image.begin() + 203);
  // Each byte saves a bit: only the fill rows and the rows' phase bound it.
  const std::vector<float> savings(image.size(), 1.0f);
  const auto placed = placeRows(image, savings, 0, 150, 330, 4);
  ASSERT_TRUE(placed.has_value());
  size_t firstInk = 203;
  while (image[firstInk] == 0) ++firstInk;
  size_t lastInk = 203 + picture.size();
  while (image[lastInk - 1] == 0) --lastInk;
  EXPECT_EQ(placed->offset % 4, 203u % 4);
  EXPECT_LE(placed->offset, firstInk);
  EXPECT_GT(placed->offset + 4, firstInk);
  EXPECT_GE(placed->offset + 4 * static_cast<size_t>(placed->rows), lastInk);
  EXPECT_LT(placed->offset + 4 * static_cast<size_t>(placed->rows) - 4, lastInk);
  EXPECT_EQ(placed->saving, 4.0 * placed->rows);
  // Rows that save nothing are no picture.
  const std::vector<float> none(image.size(), -1.0f);
  EXPECT_FALSE(placeRows(image, none, 0, 150, 330, 4).has_value());
}

TEST(FillAround, TheRunBesideTheBytes) {
  std::vector<uint8_t> image(400, 0xFF);
  for (size_t i = 150; i < 250; ++i) image[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(fillAround(image, 150, 250, 4), 0xFF);
  const std::vector<uint8_t> noise = testing::noiseBytes(400, 2);
  EXPECT_EQ(fillAround(noise, 150, 250, 4), -1);
  EXPECT_TRUE(inFillRun(image, 10));
  EXPECT_FALSE(inFillRun(image, 150));
}

}  // namespace
}  // namespace finder
