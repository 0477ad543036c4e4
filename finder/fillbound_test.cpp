#include "finder/fillbound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "finder/backgroundmodel.h"
#include "finder/testing/fixtures.h"

namespace finder {
namespace {

// bytes between `before` and `after` bytes of fill.
std::vector<uint8_t> onFill(const std::vector<uint8_t>& bytes, uint8_t fill, size_t before = 256,
                            size_t after = 256) {
  std::vector<uint8_t> image(before + bytes.size() + after, fill);
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<ptrdiff_t>(before));
  return image;
}

TEST(FillStretches, BetweenRunsOfFillAndJoinedOverShortOnes) {
  constexpr size_t kBound = config::kFillBoundBytes;
  static_assert(kBound + 20 < config::kFillJoinBytes);
  std::vector<uint8_t> image(kBound, 0x00);
  const auto put = [&](size_t n, uint8_t v) { image.insert(image.end(), n, v); };
  put(10, 0x5A);           // [B, B + 10)
  put(kBound + 20, 0x00);  // fill shorter than a join: blank rows inside a picture
  put(6, 0x3C);            // [2B + 30, 2B + 36)
  put(config::kFillJoinBytes + 16, 0xFF);
  const size_t after = image.size();
  put(5, 0x11);  // [after, after + 5)
  put(8, 0x00);  // shorter than a bound: inside the stretch
  put(5, 0x11);  // to after + 18
  put(2 * kBound, 0x00);
  put(3, 0x42);  // no fill after it: the image ends
  const size_t most = 2 * kBound + 64;
  const std::vector<FillStretch> got = fillStretches(image, 0, image.size(), 0, image.size(), most);
  const std::vector<FillStretch> expected = {{kBound, kBound + 10, 0x00},
                                             {kBound, 2 * kBound + 36, 0x00},
                                             {2 * kBound + 30, 2 * kBound + 36, 0x00},
                                             {after, after + 18, 0xFF}};
  EXPECT_EQ(got, expected);
  // Only those that start in [from, to), none longer than the most.
  EXPECT_EQ(fillStretches(image, 0, image.size(), 2 * kBound + 20, after + 20, most),
            (std::vector<FillStretch>{{2 * kBound + 30, 2 * kBound + 36, 0x00},
                                      {after, after + 18, 0xFF}}));
  EXPECT_EQ(fillStretches(image, 0, image.size(), 0, image.size(), 12),
            (std::vector<FillStretch>{{kBound, kBound + 10, 0x00},
                                      {2 * kBound + 30, 2 * kBound + 36, 0x00}}));
}

// Where the rows start: bare pictures on fill of their own blank value
// start right before their ink, the fewest rows; framed or inverted ones
// at their own first byte; a centred picture whose margins are a byte or
// more on both sides a byte before its ink.
TEST(FillRowStart, FromTheFillsBoundsAndTheMargins) {
  struct Case {
    const char* what;
    std::vector<uint8_t> picture;
    uint8_t fill;
    size_t width;
  };
  std::vector<uint8_t> centred(4 * 10, 0);  // 32 pixels, ink in columns 9 .. 22
  for (size_t y = 1; y < 9; ++y) {
    centred[y * 4 + 1] = 0x7F;
    centred[y * 4 + 2] = 0xFE;
  }
  const Case cases[] = {
      {"bare on zeros", testing::drawnPicture(6, 30), 0x00, 6},
      {"inverted on zeros", testing::drawnPicture(6, 30, 3, true), 0x00, 6},
      // (Pad bits of an inverted picture left blank would be a line of ink
      // down its right side, and the rows would start after them.)
      {"inverted on 0xFF", testing::drawnPicture(5, 24, 0, true), 0xFF, 5},
      {"plain on 0xFF", testing::drawnPicture(5, 24), 0xFF, 5},
      {"centred", centred, 0x00, 4},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> image = onFill(c.picture, c.fill);
    size_t first = 256, last = 256 + c.picture.size();
    while (image[first] == c.fill) ++first;
    while (image[last - 1] == c.fill) --last;
    const FillStretch s{first, last, c.fill};
    // The start of the picture's row that holds the first byte with ink.
    EXPECT_EQ(fillRowStart(image, s, c.width), 256 + (first - 256) / c.width * c.width) << c.what;
  }
}

TEST(JudgeFillStretch, APictureAtItsWidthAndNoiseNot) {
  for (const bool inverted : {false, true}) {
    const std::vector<uint8_t> picture = testing::drawnPicture(7, 40, inverted ? 0 : 3, inverted);
    for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
      const std::vector<uint8_t> image = onFill(picture, fill);
      std::vector<float> lanes(image.size());
      BackgroundCoder().code(image, lanes.data());
      size_t first = 256, last = 256 + picture.size();
      while (image[first] == fill) ++first;
      while (image[last - 1] == fill) --last;
      const auto got = judgeFillStretch(image, {first, last, fill}, lanes, 0);
      ASSERT_TRUE(got.has_value()) << inverted << " " << int{fill};
      EXPECT_EQ(got->width, 7);
      EXPECT_EQ((got->offset - 256) % 7, 0u) << inverted << " " << int{fill};
      EXPECT_GE(got->rows, 36);
      EXPECT_GT(got->saving, 100);
    }
  }
  // A picture in the image's first rows: the row above its first row is
  // the fill, never a byte before the image.
  for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
    std::vector<uint8_t> atStart = testing::drawnPicture(7, 40, 3, fill == 0xFF);
    atStart.resize(atStart.size() + 256, fill);
    std::vector<float> lanes(atStart.size());
    BackgroundCoder().code(atStart, lanes.data());
    size_t first = 0, last = atStart.size() - 256;
    while (atStart[first] == fill) ++first;
    while (atStart[last - 1] == fill) --last;
    const auto got = judgeFillStretch(atStart, {first, last, fill}, lanes, 0);
    ASSERT_TRUE(got.has_value()) << int{fill};
    EXPECT_EQ(got->width, 7);
    EXPECT_GE(got->rows, 36) << int{fill};
  }
  const std::vector<uint8_t> image = onFill(testing::noiseBytes(600, 3), 0x00);
  std::vector<float> lanes(image.size());
  BackgroundCoder().code(image, lanes.data());
  EXPECT_FALSE(judgeFillStretch(image, {256, 856, 0x00}, lanes, 0).has_value());
}

}  // namespace
}  // namespace finder
