#include "search/bitmaphex.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QString>
#include <string>
#include <vector>

#include "imaging/surface.h"
#include "testing/searchlogictest.h"

namespace quendal {
namespace {

using testing::picture;

TEST(BitmapToHex, EightByTwoGivesFF00AndIsRecoloured) {
  std::vector<int> topRow = {0, 1, 2, 3, 4, 5, 6, 7};
  QImage image = picture(8, 2, topRow);
  std::vector<int> rowsDone;
  const std::string hex = bitmapToHex(image, [&](uint64_t done, uint64_t total) {
    EXPECT_EQ(total, 2u);
    rowsDone.push_back(static_cast<int>(done) - 1);
    return true;
  });
  EXPECT_EQ(hex, "FF00");
  EXPECT_EQ(rowsDone, (std::vector<int>{0, 1}));
  const QString trimmed = trimToPictureRows(QString::fromStdString(hex), 8);
  EXPECT_EQ(trimmed, "FF00");
  EXPECT_EQ(lengthText(trimmed.size(), QLocale::c()), "2 Bytes");
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(image.pixel(x, 0), core::toArgb(kBitSetColour));
    EXPECT_EQ(image.pixel(x, 1), core::toArgb(kBitClearColour));
  }
}

TEST(BitmapToHex, WidthsAndTheTrim) {
  struct Case {
    int width, height;
    std::vector<int> black;
    const char* untrimmed;
    const char* trimmed;
  } cases[] = {
      // 16 wide: rows of 2 bytes; the odd bits of a row carry into the next.
      {16, 2, {0, 15, 16}, "80018000", "80018000"},
      // 12 wide: byte 2 holds the last 4 pixels of row 0 and the first 4 of
      // row 1; N = 2, so the 3 bytes are cut to 2.
      {12, 2, {0, 11, 12}, "801800", "8018"},
      // 20 wide, 1 row: 2 bytes and 4 bits dropped; N = round(2.5) = 2.
      {20, 1, {19}, "0000", "0000"},
      // 1 to 4 wide: N = 0, no trim.
      {1, 24, {0, 7, 8}, "818000", "818000"},
      {2, 12, {0, 1}, "C00000", "C00000"},
      {3, 3, {0, 4, 8}, "88", "88"},
      {4, 6, {0, 5, 10, 15}, "842100", "842100"},
      // 5 wide: N = round(0.625) = 1, the three bytes stay.
      {5, 5, {0}, "800000", "800000"},
  };
  for (const Case& c : cases) {
    QImage image = picture(c.width, c.height, c.black);
    const std::string hex = bitmapToHex(image);
    EXPECT_EQ(hex, c.untrimmed) << c.width << "x" << c.height;
    EXPECT_EQ(trimToPictureRows(QString::fromStdString(hex), c.width), c.trimmed)
        << c.width << "x" << c.height;
  }
  EXPECT_EQ(pictureRowWidth(12), 2);
  EXPECT_EQ(pictureRowWidth(20), 2);
  EXPECT_EQ(pictureRowWidth(101), 13);
  EXPECT_EQ(pictureRowWidth(4), 0);
}

TEST(BitmapToHex, OnlyExactBlackSetsABitWhateverTheFormat) {
  QImage image(8, 1, QImage::Format_RGB888);
  image.fill(Qt::white);
  image.setPixel(0, 0, qRgb(0, 0, 0));
  image.setPixel(1, 0, qRgb(1, 0, 0));
  image.setPixel(2, 0, qRgb(64, 64, 64));  // dark grey
  image.setPixel(3, 0, qRgb(0, 0, 0));
  EXPECT_EQ(bitmapToHex(image), "90");
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(image.pixel(2, 0), core::toArgb(kBitClearColour));

  core::Surface surface(8, 1, core::kWhite);
  surface.setPixelV(7, 0, core::kBlack);
  EXPECT_EQ(bitmapToHex(surface), "01");
  EXPECT_EQ(surface.pixel(7, 0), static_cast<int64_t>(kBitSetColour));
}

TEST(BitmapToHex, LengthTextFollowsTheLocale) {
  EXPECT_EQ(lengthText(0, QLocale::c()), "0 Bytes");
  EXPECT_EQ(lengthText(15, QLocale::c()), "7.5 Bytes");
  EXPECT_EQ(lengthText(15, QLocale(QLocale::German)), "7,5 Bytes");
  EXPECT_EQ(lengthText(2468024, QLocale(QLocale::German)), "1234012 Bytes");
  EXPECT_EQ(lengthText(2468025, QLocale(QLocale::English)), "1234012.5 Bytes");
}

// A conversion ends when its row callback says so.
TEST(StoppedJobs, ABitmapConversionEndsAndGivesNothing) {
  QImage image = picture(8, 3, {0, 1, 2, 3, 4, 5, 6, 7});
  std::vector<int> rows;
  const std::string hex = bitmapToHex(image, [&](uint64_t done, uint64_t) {
    const int y = static_cast<int>(done) - 1;
    rows.push_back(y);
    return y < 1;
  });
  EXPECT_EQ(hex, "");
  EXPECT_EQ(rows, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace quendal
