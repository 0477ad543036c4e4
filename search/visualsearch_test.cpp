#include "search/visualsearch.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "search/numbercodes.h"
#include "search/rowreader.h"
#include "testing/searchlogictest.h"

namespace quendal {
namespace {

using testing::kBlackArgb;
using testing::kPaleArgb;
using testing::writeFile;

// ---------------------------------------------------------------------------
// Inputs

TEST(VisualInputs, RowWidth) {
  struct Case {
    const char* text;
    int value;  // -1: refused
  } cases[] = {{"7", 7},      {" 7 ", 7},    {"1", 1},    {"32767", 32767}, {"7.0", 7},
               {"7.5", -1},   {"0", -1},     {"-3", -1},  {"", -1},         {"abc", -1},
               {"12abc", -1}, {"32768", -1}, {"1e10", -1}};
  for (const Case& c : cases) {
    const core::Result<int16_t> p = parseRowWidth(QString::fromUtf8(c.text));
    if (c.value < 0) {
      EXPECT_FALSE(p.ok()) << c.text;
      EXPECT_FALSE(p.status().message().empty());
    } else {
      EXPECT_TRUE(p.ok()) << c.text << ": " << p.status().message();
      EXPECT_EQ(*p, c.value) << c.text;
    }
  }
}

TEST(VisualInputs, Offset) {
  struct Case {
    const char* text;
    int64_t value;  // -1: refused
  } cases[] = {{"0", 0},
               {"", 0},
               {"0x10", 16},
               {"10", 16},
               {"ff", 255},
               {"0x0x10", 16},
               {"1G", 16},
               {"7FFFFFFE", 0x7FFFFFFE},
               {"0x7FFFFFFE", 0x7FFFFFFE},
               {"7FFFFFFF", -1},
               {"80000000", -1},
               {"123456789", -1}};
  for (const Case& c : cases) {
    const core::Result<int32_t> p = parseOffset(QString::fromUtf8(c.text));
    if (c.value < 0) {
      EXPECT_FALSE(p.ok()) << c.text;
    } else {
      EXPECT_TRUE(p.ok()) << c.text << ": " << p.status().message();
      EXPECT_EQ(*p, c.value) << c.text;
    }
  }
  // Each character takes one position, whatever its encoding.
  EXPECT_EQ(*parseOffset(QStringLiteral("1\u00e4")), 16);
}

TEST(VisualInputs, PauseTime) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"1", 1},   {"10", 10}, {"0", 0},         {"", 0},    {"abc", 0},    {"2.5", 2},
               {"3.5", 4}, {"5s", 5},  {"32767", 32767}, {"-1", -1}, {"32768", -1}, {"1e9", -1}};
  for (const Case& c : cases) {
    const core::Result<int16_t> p = parsePauseTenths(QString::fromUtf8(c.text));
    if (c.value < 0) {
      EXPECT_FALSE(p.ok()) << c.text;
    } else {
      EXPECT_TRUE(p.ok()) << c.text;
      EXPECT_EQ(*p, c.value) << c.text;
    }
  }
}

// ---------------------------------------------------------------------------
// Position texts, scroll bar

TEST(PositionTexts, KBytesAndOffset) {
  // The first row of 7 bytes read: P = 8.
  EXPECT_EQ(kBytesText(8), "0");
  EXPECT_EQ(posOffsetText(8), "0x7");
  EXPECT_EQ(posOffsetText(1), "0x0");
  EXPECT_EQ(kBytesText(512), "0");   // half: to the even 0
  EXPECT_EQ(kBytesText(1536), "2");  // half: to the even 2
  EXPECT_EQ(kBytesText(2560), "2");
  EXPECT_EQ(kBytesText(6291457), "6144");
  EXPECT_EQ(posOffsetText(250000), "0x3D08F");
  EXPECT_EQ(posOffsetText(6291457), "0x600000");
}

TEST(ScrollScale, ThousandsUpToTheSixteenBitLimitLargerUnitsBeyond) {
  const ScrollScale six(6291456);
  EXPECT_EQ(six.unit(), 1000);
  EXPECT_EQ(six.maximum(), 6291);
  EXPECT_EQ(six.valueFor(1), 0);
  EXPECT_EQ(six.valueFor(1500), 2);  // half to even
  EXPECT_EQ(six.valueFor(2500), 2);
  EXPECT_EQ(six.valueFor(250000), 250);
  EXPECT_EQ(six.valueFor(9000000), 6291);  // clamped: past the end
  EXPECT_EQ(six.positionFor(0), 1);
  EXPECT_EQ(six.positionFor(250), 250000);

  EXPECT_EQ(ScrollScale(32767499).unit(), 1000);
  EXPECT_EQ(ScrollScale(32767499).maximum(), 32767);
  for (uint64_t length : {32767500ull, 64ull << 20, 1ull << 33, 1ull << 62}) {
    const ScrollScale big(length);
    EXPECT_GT(big.unit(), 1000) << length;
    EXPECT_EQ(big.unit() % 1000, 0) << length;
    EXPECT_LE(big.maximum(), 32767) << length;
    EXPECT_GE(big.maximum(), 16383) << length;  // the range stays well used
    // A jump lands where the bar shows it.
    const int64_t middle = big.positionFor(big.maximum() / 2);
    EXPECT_EQ(big.valueFor(middle), big.maximum() / 2) << length;
  }
  EXPECT_EQ(ScrollScale(0).maximum(), 0);
}

// ---------------------------------------------------------------------------
// The strip's drawing rows

TEST(StripCursor, FillsDownwardsThenMovesUpAndPausesEveryHRows) {
  StripCursor cursor(4);
  std::vector<int> ys;
  for (int i = 0; i < 4; ++i) {
    RowStep s = cursor.next(true);
    EXPECT_EQ(s.move, RowStep::Move::None);
    EXPECT_FALSE(s.pause);
    ys.push_back(s.y);
  }
  EXPECT_EQ(ys, (std::vector<int>{1, 2, 3, 4}));
  // Full: every row moves the picture up and is drawn at H; a pause comes
  // after the first H rows and then after every further H rows.
  std::vector<bool> pauses;
  for (int i = 0; i < 9; ++i) {
    RowStep s = cursor.next(true);
    EXPECT_EQ(s.move, RowStep::Move::Up);
    EXPECT_EQ(s.y, 4);
    pauses.push_back(s.pause);
  }
  EXPECT_EQ(pauses,
            (std::vector<bool>{true, false, false, false, true, false, false, false, true}));
}

TEST(StripCursor, ReverseWhileFillingGoesUpThenMovesDown) {
  StripCursor cursor(572);
  for (int i = 0; i < 3; ++i) cursor.next(true);
  EXPECT_EQ(cursor.y(), 3);
  EXPECT_EQ(cursor.next(false).y, 2);
  EXPECT_EQ(cursor.next(false).y, 1);
  RowStep s = cursor.next(false);
  EXPECT_EQ(s.move, RowStep::Move::Down);
  EXPECT_EQ(s.y, 1);
  EXPECT_FALSE(s.pause);
  EXPECT_EQ(cursor.rowsSincePause(), 6);
  // Forward again from the top row fills downwards.
  EXPECT_EQ(cursor.next(true).y, 2);
}

// ---------------------------------------------------------------------------
// One search's stepping

// The rows a run gives until one of them leaves the file, in one direction.
std::vector<VisualSearchRun::Row> rowsUntilTheEnd(VisualSearchRun& run, bool forward) {
  std::vector<VisualSearchRun::Row> rows;
  do {
    rows.push_back(run.readRow(forward));
  } while (rows.back().end == VisualSearchRun::End::None && rows.size() < 100);
  return rows;
}

TEST(VisualSearchRun, EndOfFileAfterTheRowThatHoldsTheLastByte) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  writeFile(path, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  core::FlashRowReader reader;
  ASSERT_TRUE(reader.open(path.toStdString()).ok());

  VisualSearchRun run(reader, 4, 0);
  EXPECT_EQ(run.position(), 1);
  EXPECT_EQ(run.length(), 10);
  const std::vector<VisualSearchRun::Row> rows = rowsUntilTheEnd(run, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].offset, 0);
  EXPECT_EQ(rows[0].bytes, std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(rows[1].end, VisualSearchRun::End::None);
  EXPECT_EQ(rows[2].offset, 8);
  EXPECT_EQ(rows[2].bytes, std::string("\x09\x0A\x00\x00", 4));
  EXPECT_EQ(rows[2].end, VisualSearchRun::End::EndOfFile);
  // P lies past the end; the boxes show the last byte.
  EXPECT_EQ(run.position(), 13);
  EXPECT_EQ(run.shownPosition(), 10);
  EXPECT_EQ(posOffsetText(run.shownPosition()), "0x9");
  EXPECT_EQ(run.progressValue(), 13);
  EXPECT_EQ(run.progressMaximum(), 110);

  // A length that is a multiple of N: no row past the end.
  VisualSearchRun whole(reader, 5, 0);
  EXPECT_EQ(rowsUntilTheEnd(whole, true).size(), 2u);
  // P on the last byte: that byte still gets its row.
  VisualSearchRun thirds(reader, 3, 0);
  const std::vector<VisualSearchRun::Row> last = rowsUntilTheEnd(thirds, true);
  ASSERT_EQ(last.size(), 4u);
  EXPECT_EQ(last[3].offset, 9);
  EXPECT_EQ(last[3].bytes, std::string("\x0A\x00\x00", 3));
  // A start at or past the end still reads one row, of zeros.
  VisualSearchRun past(reader, 3, 10);
  const std::vector<VisualSearchRun::Row> one = rowsUntilTheEnd(past, true);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].bytes, std::string(3, '\0'));
  EXPECT_EQ(one[0].end, VisualSearchRun::End::EndOfFile);
}

TEST(VisualSearchRun, ReverseEndsAtTheStartAndStaysOnTheFirstByte) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  writeFile(path, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  core::FlashRowReader reader;
  ASSERT_TRUE(reader.open(path.toStdString()).ok());

  // Two rows forward, then back: the rows read are 0, 3, then 6, 3, 0.
  VisualSearchRun run(reader, 3, 0, 572);
  std::vector<int64_t> offsets;
  std::vector<int> ys;
  for (bool forward : {true, true, false, false, false}) {
    const VisualSearchRun::Row row = run.readRow(forward);
    offsets.push_back(row.offset);
    ys.push_back(run.placeRow(forward).y);
    if (row.end != VisualSearchRun::End::None) {
      EXPECT_EQ(row.end, VisualSearchRun::End::StartOfFile);
      EXPECT_FALSE(forward);
    }
  }
  EXPECT_EQ(offsets, (std::vector<int64_t>{0, 3, 6, 3, 0}));
  EXPECT_EQ(ys, (std::vector<int>{1, 2, 1, 1, 1}));
  EXPECT_EQ(run.position(), 1);
  EXPECT_EQ(run.shownPosition(), 1);
  EXPECT_EQ(posOffsetText(run.shownPosition()), "0x0");

  // Reverse from the very first row: one row, then the start.
  VisualSearchRun first(reader, 3, 0);
  const std::vector<VisualSearchRun::Row> rows = rowsUntilTheEnd(first, false);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].offset, 0);
  EXPECT_EQ(rows[0].end, VisualSearchRun::End::StartOfFile);
  EXPECT_EQ(first.position(), 1);
}

TEST(VisualSearchRun, RowWiderThanTheRestOfTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  writeFile(path, {0xAA, 0xBB, 0xCC});
  core::FlashRowReader reader;
  ASSERT_TRUE(reader.open(path.toStdString()).ok());

  VisualSearchRun run(reader, 32, 1);
  const std::vector<VisualSearchRun::Row> rows = rowsUntilTheEnd(run, true);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].offset, 1);
  EXPECT_EQ(rows[0].bytes, std::string("\xBB\xCC", 2) + std::string(30, '\0'));
  EXPECT_EQ(rows[0].end, VisualSearchRun::End::EndOfFile);
  EXPECT_EQ(run.shownPosition(), 3);

  // Backwards the same row reaches before the start.
  VisualSearchRun back(reader, 32, 2);
  const VisualSearchRun::Row row = back.readRow(false);
  EXPECT_EQ(row.bytes, std::string("\xCC", 1) + std::string(31, '\0'));
  EXPECT_EQ(row.end, VisualSearchRun::End::StartOfFile);
  EXPECT_EQ(back.position(), 1);
}

TEST(VisualSearchRun, FollowsTheScrollBarOnlyWhenItWasMoved) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  writeFile(path, std::vector<uint8_t>(300000, 0));
  core::FlashRowReader reader;
  ASSERT_TRUE(reader.open(path.toStdString()).ok());

  VisualSearchRun run(reader, 7, 4096);
  EXPECT_EQ(run.scroll().maximum(), 300);
  EXPECT_EQ(run.scrollValue(), 4);
  run.followScrollBar(4);  // where P is shown: P stays
  EXPECT_EQ(run.readRow(true).offset, 4096);
  run.followScrollBar(run.scrollValue());
  EXPECT_EQ(run.position(), 4104);
  run.followScrollBar(250);
  EXPECT_EQ(run.readRow(true).offset, 249999);
  run.followScrollBar(0);
  EXPECT_EQ(run.readRow(true).offset, 0);
}

TEST(VisualSearchRun, PausesEveryHRowsAndKeepsTheLastGoodPauseTime) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  writeFile(path, std::vector<uint8_t>(100, 0));
  core::FlashRowReader reader;
  ASSERT_TRUE(reader.open(path.toStdString()).ok());

  VisualSearchRun run(reader, 1, 0, 3, 5);
  std::vector<bool> pauses;
  for (int i = 0; i < 7; ++i) {
    (void)run.readRow(true);
    pauses.push_back(run.placeRow(true).pause);
  }
  EXPECT_EQ(pauses, (std::vector<bool>{false, false, false, true, false, false, true}));

  EXPECT_EQ(run.pauseTenths(), 5);
  run.offerPauseTime(parsePauseTenths(QStringLiteral("40000")));
  EXPECT_EQ(run.pauseTenths(), 5);
  run.offerPauseTime(parsePauseTenths(QStringLiteral("12")));
  EXPECT_EQ(run.pauseTenths(), 12);
}

// ---------------------------------------------------------------------------
// Strip rendering

// The rows of a strip; 0 for a refused one.
int rowsOf(const StripResult& strip) { return strip.ok() ? strip->rows : 0; }

TEST(RenderStrip, RowsOfNBytesEndingWithTheRowThatHoldsTheLastByte) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  writeFile(path, {0x80, 0x01, 0xFF, 0x00, 0xAA});  // 5 bytes, rows of 2
  core::FlashRowReader reader;
  ASSERT_TRUE(reader.open(path.toStdString()).ok());

  StripResult strip = renderStrip(reader, 0, 2, 572);
  ASSERT_TRUE(strip.ok()) << strip.status().message();
  ASSERT_EQ(strip->rows, 3);
  ASSERT_EQ(strip->image.width(), 16);
  ASSERT_EQ(strip->image.height(), 3);
  auto px = [&](int x, int y) { return strip->image.pixel(x, y); };
  EXPECT_EQ(px(0, 0), kBlackArgb);  // 0x80: the leftmost pixel
  EXPECT_EQ(px(1, 0), kPaleArgb);
  EXPECT_EQ(px(15, 0), kBlackArgb);  // 0x01: the rightmost pixel of byte 2
  EXPECT_EQ(px(14, 0), kPaleArgb);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(px(x, 1), kBlackArgb);
  for (int x = 8; x < 16; ++x) EXPECT_EQ(px(x, 1), kPaleArgb);
  EXPECT_EQ(px(0, 2), kBlackArgb);  // 0xAA, then past the end: background
  EXPECT_EQ(px(1, 2), kPaleArgb);
  for (int x = 8; x < 16; ++x) EXPECT_EQ(px(x, 2), kPaleArgb);

  // A start offset; a row limit; an offset at the end still draws one row.
  EXPECT_EQ(rowsOf(renderStrip(reader, 1, 2, 572)), 2);
  EXPECT_EQ(rowsOf(renderStrip(reader, 0, 1, 2)), 2);
  StripResult past = renderStrip(reader, 5, 3, 572);
  ASSERT_TRUE(past.ok());
  EXPECT_EQ(past->rows, 1);
  EXPECT_EQ(past->image.pixel(0, 0), kPaleArgb);
  // The distance to the end a multiple of N: no row past the end.
  EXPECT_EQ(rowsOf(renderStrip(reader, 0, 5, 572)), 1);
}

TEST(RenderStrip, RefusesWhatItCannotDraw) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  {
    // Long enough for 572 rows of 32767 bytes, without writing them.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(20'000'000));
  }
  core::FlashRowReader reader;
  EXPECT_FALSE(renderStrip(reader, 0, 7).ok());  // not open
  ASSERT_TRUE(reader.open(path.toStdString()).ok());
  EXPECT_FALSE(renderStrip(reader, 0, 0).ok());
  EXPECT_FALSE(renderStrip(reader, 0, 7, 0).ok());
  EXPECT_FALSE(renderStrip(reader, 0, 7, 40000).ok());
  // 32767 bytes a row is 262136 pixels: 572 rows of it are too many.
  StripResult huge = renderStrip(reader, 0, 32767, 572);
  EXPECT_FALSE(huge.ok());
  EXPECT_NE(huge.status().message().find("pixels"), std::string::npos);
  EXPECT_EQ(rowsOf(renderStrip(reader, 0, 32767, 3)), 3);
}

// The bit depth and colour type of the PNG's header: 1 and 3 for a 1-bit palette.
std::pair<int, int> depthAndType(const QByteArray& png) {
  if (png.size() < 26) return {0, 0};
  return {static_cast<uint8_t>(png[24]), static_cast<uint8_t>(png[25])};
}

// Every pixel of the picture read back from the PNG is the one encoded.
void expectSamePixels(const QImage& written, const QByteArray& png) {
  const QImage read = QImage::fromData(png, "PNG");
  ASSERT_FALSE(read.isNull());
  ASSERT_EQ(read.size(), written.size());
  for (int y = 0; y < written.height(); ++y)
    for (int x = 0; x < written.width(); ++x)
      ASSERT_EQ(read.pixel(x, y), written.pixel(x, y)) << x << "," << y;
}

TEST(EncodeStripPng, TwoColoursGoAsOneBitPerPixelWithTheSamePixels) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  // Rows of 3 bytes, the last row cut short by the end of the file.
  writeFile(path, {0x80, 0x01, 0xFF, 0x00, 0xAA, 0x55, 0x0F, 0xF0, 0x3C, 0xC3, 0x7E});
  core::FlashRowReader reader;
  ASSERT_TRUE(reader.open(path.toStdString()).ok());
  const StripResult strip = renderStrip(reader, 0, 3, 572);
  ASSERT_TRUE(strip.ok());
  const QByteArray png = encodeStripPng(strip->image);
  EXPECT_EQ(depthAndType(png), std::make_pair(1, 3));
  expectSamePixels(strip->image, png);

  // A width that is no multiple of 8, and a third colour: kept as it is.
  QImage odd(13, 5, QImage::Format_RGB32);
  odd.fill(kPaleArgb);
  odd.setPixel(12, 4, kBlackArgb);
  odd.setPixel(0, 0, kBlackArgb);
  const QByteArray oddPng = encodeStripPng(odd);
  EXPECT_EQ(depthAndType(oddPng), std::make_pair(1, 3));
  expectSamePixels(odd, oddPng);
  odd.setPixel(5, 2, qRgb(10, 200, 30));
  const QByteArray colourPng = encodeStripPng(odd);
  EXPECT_EQ(depthAndType(colourPng).first, 8);
  expectSamePixels(odd, colourPng);
}

// The numbers quendal-cli reads without Qt follow the boxes' rules.
TEST(VisualInputs, OffsetCodesAndWholeNumbers) {
  for (const char* text : {"0x10", "10", "", "0x", "7FFFFFFE", "7FFFFFFF", "80000000", "1g", "zz",
                           "0X10", " 10", "-1", "FFFFFFFFF"}) {
    SCOPED_TRACE(text);
    const core::Result<int32_t> typed = parseOffset(QString::fromLatin1(text));
    const core::Result<int32_t> codes = parseOffsetCodes(text);
    ASSERT_EQ(codes.ok(), typed.ok());
    if (typed.ok()) {
      EXPECT_EQ(*codes, *typed);
    } else {
      EXPECT_EQ(codes.status().message(), typed.status().message());
    }
  }
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"16", true, 16},      {" 16\t", true, 16},      {"+3", true, 3},  {"1048576", true, 1048576},
      {"1048577", false, 0}, {"0", false, 0},          {"-3", false, 0}, {"1.5", false, 0},
      {"ten", false, 0},     {"", false, 0},           {"+", false, 0},  {"+-3", false, 0},
      {"1 6", false, 0},     {"99999999999", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int value = -7;
    EXPECT_EQ(parseWholeNumber(c.text, 1, 1 << 20, value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : -7);
    // The window's rule for the same text.
    bool ok = false;
    const int typed = QString::fromLatin1(c.text).trimmed().toInt(&ok);
    EXPECT_EQ(ok && typed >= 1 && typed <= (1 << 20), c.ok);
  }
}

// The 1-bit strip is the drawn strip: the same PNG bytes, the rows read in
// one go, past the end of the file as 0 bits.
TEST(VisualSearchStrip, MonoStripEncodesAsTheDrawnStrip) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 37) ^ (i >> 3));
  testing::writeFile(path, bytes);
  core::FlashRowReader reader;
  ASSERT_TRUE(reader.open(path.toStdString()).ok());
  struct Case {
    int64_t offset;
    int16_t width;
    int rows;
  };
  for (const Case& c :
       {Case{0, 1, 572}, Case{3, 7, 572}, Case{990, 4, 10}, Case{2000, 3, 5}, Case{0, 64, 32767}}) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.width));
    const core::Result<StripBytes> strip = readStripBytes(reader, c.offset, c.width, c.rows);
    const StripResult drawn = renderStrip(reader, c.offset, c.width, c.rows);
    ASSERT_TRUE(strip.ok());
    ASSERT_TRUE(drawn.ok());
    ASSERT_EQ(strip->rows, drawn->rows);
    ASSERT_EQ(strip->bytes.size(), static_cast<size_t>(strip->rows) * static_cast<size_t>(c.width));
    for (size_t i = 0; i < strip->bytes.size(); ++i) {
      const uint64_t at = static_cast<uint64_t>(c.offset) + i;
      ASSERT_EQ(strip->bytes[i], at < bytes.size() ? bytes[at] : 0) << i;
    }
    const QImage mono = monoStrip(*strip);
    ASSERT_EQ(mono.size(), drawn->image.size());
    for (int y = 0; y < mono.height(); ++y) {
      for (int x = 0; x < mono.width(); ++x) {
        ASSERT_EQ(mono.pixel(x, y), drawn->image.pixel(x, y)) << x << "," << y;
      }
    }
    const QByteArray png = encodeStripPng(mono);
    ASSERT_FALSE(png.isEmpty());
    EXPECT_EQ(png, encodeStripPng(drawn->image));
  }
}

}  // namespace
}  // namespace quendal
