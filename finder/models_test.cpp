// The two models on small fixtures: what each codes short and what long.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "finder/backgroundmodel.h"
#include "finder/bitcost.h"
#include "finder/picturemodel.h"
#include "finder/testing/fixtures.h"

namespace finder {
namespace {

double sum(const std::vector<float>& bits, size_t from = 0) {
  return std::accumulate(bits.begin() + static_cast<long>(from), bits.end(), 0.0);
}

TEST(FastLog2, WithinAHundredthOfABit) {
  for (float x : {1.0f, 0.999f, 0.5f, 0.3f, 1e-3f, 1.7e-6f}) {
    EXPECT_NEAR(fastLog2(x), std::log2(x), 0.01) << x;
  }
}

// The pixels that make each group of the context, at width 2: the byte
// above is 0xA5, the one two above 0x3C, the byte to the left 0x81.
TEST(PictureContext, RowTwoAboveRowAboveAndLeft) {
  const std::vector<uint8_t> image = {0x00, 0x3C, 0x00, 0xA5, 0x81, 0x00};
  // Byte 5, its first pixel (k = 0): two above is byte 1 with bytes 0 and 2
  // beside it, so pixels x-1, x, x+1 are 0, 0, 0 (bit 0 of byte 0, bits 7
  // and 6 of byte 1); above: bits 1, 0 of byte 2 and 7, 6, 5 of byte 3 are
  // 0, 0, 1, 0, 1; left: bits 1 and 0 of byte 4 are 0, 1.
  EXPECT_EQ(pictureContext(image, 5, 0, 2), (0u << 7) | (0b00101u << 2) | 0b01u);
  // Its third pixel (k = 2): two above bits 6, 5, 4 of byte 1 = 0, 1, 1;
  // above bits 7..3 of byte 3 = 1, 0, 1, 0, 0; left: its own bits 7, 6 = 0.
  EXPECT_EQ(pictureContext(image, 5, 2, 2), (0b011u << 7) | (0b10100u << 2) | 0b00u);
  // Before the image everything reads as blank.
  EXPECT_EQ(pictureContext(image, 0, 0, 2), 0u);
}

// The coder against the model written out pixel by pixel (context, cost,
// update), bit for bit, on a picture with blank rows and bytes (which the
// coder takes a byte at a time) beside ink; both coders of codeTwo alike.
TEST(PictureCoder, IsThePixelModelWrittenOut) {
  std::vector<uint8_t> image(16 * 4, 0);
  const std::vector<uint8_t> picture = testing::drawnPicture(4, 30);
  image.insert(image.end(), picture.begin(), picture.end());
  image.insert(image.end(), 16 * 4, 0);
  const PicturePriors& priors = learnedPicturePriors();
  std::vector<int32_t> p(priors.begin(), priors.end());
  std::vector<float> expected;
  for (size_t i = 8; i < image.size(); ++i) {
    float bits = 0;
    for (int k = 0; k < 8; ++k) {
      int32_t& q = p[pictureContext(image, i, k, 4)];
      const bool one = ((image[i] >> (7 - k)) & 1) != 0;
      bits += costTable()[static_cast<size_t>(one ? q : kProbabilityOne - q)];
      q += ((one ? kProbabilityOne : 0) - q) >> config::kPictureAdaptShift;
    }
    expected.push_back(bits);
  }
  PictureCoder coder;
  PictureCoder other;
  std::vector<float> got(expected.size()), two(expected.size()), otherTwo(expected.size());
  coder.code(image, 8, image.size(), 4, got.data());
  EXPECT_EQ(got, expected);
  coder.reset();
  coder.codeTwo(image, 8, image.size(), 4, other, two.data(), otherTwo.data());
  EXPECT_EQ(two, expected);
  EXPECT_EQ(otherTwo, expected);
}

TEST(PictureCoder, CodesAPictureShortestAtItsWidth) {
  for (int width : {1, 3, 6, 12}) {
    const std::vector<uint8_t> picture = testing::drawnPicture(width, 40);
    PictureCoder coder;
    auto bits = [&](size_t w) {
      coder.reset();
      return coder.total(picture, 0, picture.size(), w);
    };
    const double own = bits(static_cast<size_t>(width));
    for (int other : {width - 1, width + 1, 2 * width}) {
      if (other < 1) continue;
      EXPECT_LT(own, bits(static_cast<size_t>(other))) << width << " against " << other;
    }
    // Well below a bit a pixel; and the same again after reset().
    EXPECT_LT(own, 0.35 * 8 * static_cast<double>(picture.size())) << width;
    EXPECT_EQ(bits(static_cast<size_t>(width)), own);
  }
}

// Noise costs more than a bit a pixel: the priors expect blank after blank,
// and the model leaves them slowly.
TEST(PictureCoder, NoiseCostsABitAPixelOrALittleMore) {
  const std::vector<uint8_t> noise = testing::noiseBytes(4096, 7);
  PictureCoder coder;
  const double bits = coder.total(noise, 0, noise.size(), 8);
  EXPECT_GT(bits, 0.97 * 8 * 4096);
  EXPECT_LT(bits, 1.35 * 8 * 4096);
}

TEST(BackgroundCoder, LearnsFillLanesAndLeavesNoiseAtEightBits) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    double atMost;  // bits a byte over the second half
    double atLeast;
  };
  std::vector<uint8_t> utf16;
  const char* text = "Messages Contacts Settings Please wait Alarm ";
  for (int i = 0; i < 4000; ++i) {
    utf16.push_back(static_cast<uint8_t>(text[i % 45]));
    utf16.push_back(0);
  }
  std::vector<uint8_t> table;
  for (uint32_t i = 0; i < 2000; ++i) {
    const uint32_t v = 0x08012000u + 4 * i;
    for (int k = 0; k < 4; ++k) table.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  // A staircase: each value of a counting table a few times, then the
  // next; each value is new to the lanes' contexts, its step from the one
  // before is 0 or 1 again and again.
  std::vector<uint8_t> staircase;
  for (uint32_t i = 0; staircase.size() < 8000; ++i)
    staircase.insert(staircase.end(), 1 + (i * 7) % 3, static_cast<uint8_t>(i));
  const Case cases[] = {
      {"zero fill", std::vector<uint8_t>(8000, 0x00), 0.1, 0.0},
      {"a staircase", staircase, 1.25, 0.2},
      {"UTF-16 text", utf16, 2.6, 0.5},
      {"a table of 32-bit offsets", table, 3.2, 0.3},
      {"noise", testing::noiseBytes(8000, 3), 8.6, 7.8},
  };
  for (const Case& c : cases) {
    std::vector<float> bits(c.bytes.size());
    BackgroundCoder().code(c.bytes, bits.data());
    const double perByte = sum(bits, bits.size() / 2) / static_cast<double>(bits.size() / 2);
    EXPECT_LE(perByte, c.atMost) << c.name;
    EXPECT_GE(perByte, c.atLeast) << c.name;
  }
}

TEST(FastExp2Neg, WithinAFifthOfAPercent) {
  for (float bits : {0.0f, 0.01f, 0.5f, 1.0f, 3.7f, 8.0f, 20.25f}) {
    EXPECT_NEAR(fastExp2Neg(bits) / std::exp2(-bits), 1.0, 0.002) << bits;
  }
}

// Rows that repeat a table's fields: the row model learns them within the
// stretch, and forgets them with reset().
TEST(RowLagCoder, LearnsTheBytesBelowEachByteAndForgets) {
  RowLagCoder rows;
  float last = 0;
  for (int i = 0; i < 300; ++i) last = rows.code(static_cast<uint8_t>(i % 3 + 7), 0x42, 8.0f);
  EXPECT_LT(last, 2.0f);
  rows.reset();
  EXPECT_GT(rows.code(7, 0x42, 8.0f), 7.9f);  // no better than the lanes
}

// An unrolled loop's instructions, or records: each byte differs from the
// one above in the same few bits, or (a sorted table) by the same step, the
// bytes themselves new each time. The row model sees new contexts; the
// changes see the same change again.
TEST(RowLagCoder, LearnsTheChangesFromTheRowAbove) {
  const std::vector<uint8_t> above = testing::noiseBytes(400, 9);
  auto bits = [&](bool withChanges, bool steps) {
    RowLagCoder rows(withChanges);
    double total = 0;
    for (size_t i = 0; i < above.size(); ++i) {
      const auto change = static_cast<uint8_t>(i % 4 == 0 ? 0x04 : 0x00);
      const auto b = static_cast<uint8_t>(steps ? above[i] + change : above[i] ^ change);
      const float got = rows.code(b, above[i], 8.0f);
      if (i >= above.size() / 2) total += got;
    }
    return total / static_cast<double>(above.size() / 2);
  };
  for (const bool steps : {false, true}) {
    EXPECT_LT(bits(true, steps), 1.5) << steps;
    EXPECT_GT(bits(false, steps), 5.0) << steps;
  }
}

}  // namespace
}  // namespace finder
