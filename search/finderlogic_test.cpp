/*
 * Checks the finder's rules on small files with offsets worked out by hand, without opening a
 * widget. Several cases start the view at a top that is no multiple of the row width, because the
 * row grid hangs on the top and not on offset 0. The drawing is compared pixel by pixel with
 * expectedPixel, a second and slower statement of the same rules, so a change to the colours'
 * precedence or to the grid has to be made in both. The tests share no state, only the two helpers
 * that make bytes and expected colours.
 */
#include "search/finderlogic.h"

#include <gtest/gtest.h>

#include <vector>

#include "search/visualsearch.h"

namespace quendal {
namespace {

// Neighbouring bytes differ by 7 modulo 256, so reading one byte too early or too late gives
// another value. Byte 37 is 37 * 7 + 3 = 262, which wraps to 6.
std::vector<uint8_t> counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

TEST(FinderPointAt, NamesOffsetRowColumnBitAndValue) {
  const std::vector<uint8_t> file = counting(1000);
  // Top at 5 (not a multiple of the width), width 10, zoom 2: a byte is 16
  // pixels wide, a row 2 pixels high.
  const FinderGeometry g{1000, 5, 10, 2};
  // x 37: byte column 2, pixel 18 -> bit number 7 - (18 % 8) = 5; y 7: screen row 3.
  const std::optional<PointedBit> p = pointAt(g, file, 37, 7);
  // Stops the test here when there is no point, since the lines below dereference p.
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->screenRow, 3);
  EXPECT_EQ(p->column, 2);
  EXPECT_EQ(p->bit, 5);
  // The row's start counts from the top: 5 + 3 * 10 = 35, and column 2 then gives offset 37.
  EXPECT_EQ(p->rowStart, 35u);
  EXPECT_EQ(p->offset, 37u);
  EXPECT_EQ(p->row, 3u);  // 5 / 10 + 3
  EXPECT_EQ(p->value, file[37]);
  EXPECT_EQ(pointedText(*p), QStringLiteral("offset 0x25  row 3  byte 2  bit 5  value 0x06 (6)"));

  // The leftmost pixel of a byte is bit 7, its rightmost bit 0.
  EXPECT_EQ(pointAt(g, file, 0, 0)->bit, 7);
  EXPECT_EQ(pointAt(g, file, 15, 0)->bit, 0);
  // Right of the row, and past the file's end: nothing.
  EXPECT_FALSE(pointAt(g, file, 160, 0).has_value());
  // The cases at the file's end: screen row 100 would start at 5 + 100 * 10 = 1005, past the 1000
  // bytes. Row 99 starts at 995 and is partial, so its columns 0 to 4 answer and column 5 does
  // not.
  EXPECT_FALSE(pointAt(g, file, 0, 2 * 100).has_value());      // row start 1005
  EXPECT_TRUE(pointAt(g, file, 16 * 4, 2 * 99).has_value());   // offset 999
  EXPECT_FALSE(pointAt(g, file, 16 * 5, 2 * 99).has_value());  // offset 1000
  EXPECT_FALSE(pointAt(g, file, -1, 0).has_value());
}

TEST(FinderMoves, KeysClampAtBothEndsAndKeepTheAlignment) {
  // 1000 bytes, width 16, top 3: rows start at 3, 19, ...; the last at 995.
  const FinderGeometry g{1000, 3 + 16 * 10, 16, 1};
  // 3 + 62 * 16 = 995. Only 5 bytes are left there, yet the partial row counts as the last one.
  EXPECT_EQ(lastRowStart(1000, g.top, 16), 995u);
  EXPECT_EQ(moveTop(g, FinderMove::RowUp, 20), g.top - 16);
  EXPECT_EQ(moveTop(g, FinderMove::RowDown, 20), g.top + 16);
  EXPECT_EQ(moveTop(g, FinderMove::PageUp, 20), 0u);  // 163 - 320 < 0
  EXPECT_EQ(moveTop(g, FinderMove::PageDown, 20), g.top + 320);
  // 163 + 60 * 16 = 1123 lies past the last row, so the move stops at 995.
  EXPECT_EQ(moveTop(g, FinderMove::PageDown, 60), 995u);
  // Home goes to byte 0 and not to 3, the first row start of this grid, so it can change the
  // alignment.
  EXPECT_EQ(moveTop(g, FinderMove::Home, 20), 0u);
  EXPECT_EQ(moveTop(g, FinderMove::End, 20), 995u - 19 * 16);  // last row at the bottom
  EXPECT_EQ(moveTop(g, FinderMove::ByteLeft, 20), g.top - 1);
  EXPECT_EQ(moveTop(g, FinderMove::ByteRight, 20), g.top + 1);
  EXPECT_EQ(moveTop({1000, 0, 16, 1}, FinderMove::ByteLeft, 20), 0u);
  // With the top on the last byte the last row starts at 999 itself, so one more byte to the right
  // is clamped.
  EXPECT_EQ(moveTop({1000, 999, 16, 1}, FinderMove::ByteRight, 20), 999u);
  EXPECT_EQ(moveTop({1000, 995, 16, 1}, FinderMove::RowDown, 20), 995u);
  // Fewer rows than a screen: the first row at the alignment.
  EXPECT_EQ(moveTop({100, 0, 16, 1}, FinderMove::End, 20), 0u);
  // The grid through 37 starts at 5 and its last row at 85. Twenty rows do not fit above that, so
  // End stops at 5 and keeps the alignment, where PageUp and Home would go to 0.
  EXPECT_EQ(moveTop({100, 37, 16, 1}, FinderMove::End, 20), 5u);
  EXPECT_EQ(scrollRows(g, -3), g.top - 48);
  // The row count may be far larger than the file; the result is still the last row on the grid.
  EXPECT_EQ(scrollRows(g, 1000), 995u);
  EXPECT_EQ(moveTop({0, 0, 16, 1}, FinderMove::End, 20), 0u);
}

TEST(FinderMoves, TopShowingAndSnapKeepTheRowGrid) {
  const FinderGeometry g{1000, 3, 16, 1};
  EXPECT_EQ(topShowing(g, 100), 99u);  // 3 + 6 * 16
  // Offset 2 lies before the grid's first row at 3, so only top 0 can show it.
  EXPECT_EQ(topShowing(g, 2), 0u);
  EXPECT_EQ(topShowing(g, 5000), 995u);
  // Row starts are 3, 19, 35 and 51; 40 moves down to 35, and a value already on the grid stays.
  EXPECT_EQ(snapToRows(40, 3, 16), 35u);
  EXPECT_EQ(snapToRows(35, 3, 16), 35u);
}

TEST(FinderWidth, TheByteUnderTheMouseStaysOnItsScreenRow) {
  struct Case {
    uint64_t offset;
    int screenRow, column, newWidth;
    uint64_t top;
  };
  // In the first case the byte keeps row 5 and column 3 at width 8: 957 + 5 * 8 + 3 = 1000. In the
  // second, column 12 does not exist in a row of 8, so column 7 is used and the top is 953.
  const Case cases[] = {
      {1000, 5, 3, 8, 1000 - 5 * 8 - 3},   // same column
      {1000, 5, 12, 8, 1000 - 5 * 8 - 7},  // column beyond the new row: its last byte
      {1000, 2, 0, 256, 1000 - 2 * 256},   // wider
      {100, 10, 3, 16, 0},                 // no room above: top 0
      {1000, 0, 0, 1, 1000},
  };
  for (const Case& c : cases) {
    const uint64_t top = topKeepingByte(c.offset, c.screenRow, c.column, c.newWidth);
    EXPECT_EQ(top, c.top) << c.offset << " " << c.newWidth;
    // A top cut to 0 cannot keep the row: offset 100 at width 16 lands on row 6, not on 10, so the
    // check is skipped there.
    if (top > 0) {  // the byte is where it was
      EXPECT_EQ((c.offset - top) / static_cast<uint64_t>(c.newWidth),
                static_cast<uint64_t>(c.screenRow));
    }
  }
}

TEST(FinderScrollBar, ExactUpToItsRangeAndScaledBeyond) {
  // A last top below kMaxValue gets one scroll step per byte, so values and offsets are the same
  // numbers.
  const FinderScroll small(6'291'440);
  EXPECT_EQ(small.maximum(), 6'291'440);
  EXPECT_EQ(small.valueFor(12345), 12345);
  EXPECT_EQ(small.topFor(12345), 12345u);

  // 5 GiB: the scale keeps the ends and never leaves the file.
  const uint64_t last = 5ull << 30;
  // Here the last top is 5 * kMaxValue, so one step stands for 5 bytes.
  const FinderScroll huge(last);
  EXPECT_EQ(huge.maximum(), FinderScroll::kMaxValue);
  EXPECT_EQ(huge.valueFor(0), 0);
  EXPECT_EQ(huge.valueFor(last), FinderScroll::kMaxValue);
  EXPECT_EQ(huge.topFor(FinderScroll::kMaxValue), last);
  EXPECT_EQ(huge.topFor(FinderScroll::kMaxValue / 2), last / 2);
  // The round trip starts from a value, as several offsets share one step: 777777 stands for
  // 3888885 and comes back as 777777.
  EXPECT_EQ(huge.valueFor(huge.topFor(777'777)), 777'777);
  // When the top can only be 0 the range has no length, and any offset maps to value 0 without a
  // division by zero.
  EXPECT_EQ(FinderScroll(0).valueFor(10), 0);
}

TEST(FinderBand, WholeRowsInEitherOrderCutAtTheFileEnd) {
  // Both end rows belong to the band: the starts 10, 20, 30 and 40 make 4 rows, whichever end is
  // given first.
  EXPECT_EQ(bandBetween(40, 10, 10, 1000), (Band{10, 4, 10}));
  EXPECT_EQ(bandBetween(10, 40, 10, 1000), (Band{10, 4, 10}));
  EXPECT_EQ(bandBetween(10, 10, 10, 1000), (Band{10, 1, 10}));
  // The file ends at 55: the row at 50 is partial and left out.
  EXPECT_EQ(bandBetween(10, 50, 10, 55), (Band{10, 4, 10}));
  // A single row that is partial leaves no band; the row at 50 would need the file to reach 60.
  EXPECT_EQ(bandBetween(50, 50, 10, 55).rows, 0u);
  EXPECT_EQ(bandBetween(10, 50, 10, 60), (Band{10, 5, 10}));
}

TEST(FinderBand, TrimDropsBlankRowsAtBothEndsOnly) {
  // Rows of 4 bytes from offset 8: blank, blank, data, blank, data, blank.
  std::vector<uint8_t> file(40, 0);
  file[16 + 1] = 0x80;
  file[24 + 3] = 0x00;
  file[32] = 0x01;
  // The band covers offsets 8 to 35. Only its rows at 16 and 32 hold a byte other than 0, so
  // trimming takes the two rows in front and stops at the last one.
  const Band band{8, 7, 4};
  const Band trimmed = trimBlankRows(band, file);
  EXPECT_EQ(trimmed, (Band{16, 5, 4}));  // 16..35: the blank row at 20..23 stays
  EXPECT_EQ(bandHex(trimmed, file), "0080000000000000000000000000000001000000");
  // Only the row count is checked for an all-blank band; its offset is left open.
  EXPECT_EQ(trimBlankRows(Band{0, 2, 4}, file).rows, 0u);
  // Trimming twice changes nothing, since both end rows now hold data.
  EXPECT_EQ(trimBlankRows(trimmed, file), trimmed);
}

TEST(FinderBand, HexIsUpperCase) {
  // 0x0C and 0x00 show that each byte gives two digits, with the leading zero kept.
  const std::vector<uint8_t> file = {0xAB, 0x0C, 0xFF, 0x00};
  EXPECT_EQ(bandHex(Band{0, 2, 2}, file), "AB0CFF00");
}

// The finder's scores in words: two figures, whatever the size.
TEST(FinderScore, InWordsWithTwoFigures) {
  EXPECT_EQ(savingInWords(3.14159, 7),
            QStringLiteral("codes 3.1 bits a byte shorter as a picture at width 7"));
  EXPECT_EQ(savingInWords(0.2649, 64),
            QStringLiteral("codes 0.26 bits a byte shorter as a picture at width 64"));
  EXPECT_EQ(savingInWords(1.08, 1),
            QStringLiteral("codes 1.1 bits a byte shorter as a picture at width 1"));
  // A whole number is written without a decimal point or padding zeros.
  EXPECT_EQ(savingInWords(5.0, 12),
            QStringLiteral("codes 5 bits a byte shorter as a picture at width 12"));
}

TEST(FinderGoTo, HexOrDecimalAfterAHash) {
  struct Case {
    const char* text;
    std::optional<uint64_t> offset;
  };
  // The limit is 0x100000 = 1048576 bytes, so "100000" and "#1048576" name the first offset past
  // the end and fail, while "FFFFE" passes. The two very long texts overflow 64 bits and have to
  // be refused, not wrapped to a small offset.
  const Case cases[] = {
      {"1A2B", 0x1A2B},
      {"0x1a2b", 0x1A2B},
      {"  ff ", 0xFF},
      {"#6699", 6699},
      {"0", 0},
      {"#0", 0},
      {"", {}},
      {"#", {}},
      {"0x", {}},
      {"12G", {}},
      {"#12a", {}},
      {"-5", {}},
      {"#-5", {}},
      {"100000", {}},
      {"#1048576", {}},
      {"FFFFFFFFFFFFFFFFF", {}},
      {"#99999999999999999999999", {}},
      {"FFFFE", 0xFFFFE},
  };
  for (const Case& c : cases) {
    const core::Result<uint64_t> parsed = parseGoTo(QString::fromUtf8(c.text), 0x100000);
    ASSERT_EQ(parsed.ok(), c.offset.has_value()) << c.text;
    if (c.offset) {
      EXPECT_EQ(*parsed, *c.offset) << c.text;
    }
  }
  EXPECT_EQ(parseGoTo("12G", 100).status().message(),
            "\"12G\" is no offset: type it in hex (1A2B or 0x1A2B), or in decimal after a # "
            "(#6699).");
  // The message repeats the text as typed, but gives the file's size in hex: 100 is 0x64.
  EXPECT_EQ(parseGoTo("#100", 100).status().message(),
            "The offset #100 lies past the end of the file (0x64 bytes).");
}

TEST(FinderKnown, MergedStretchesAndLabels) {
  // The ranges come unsorted. 100..109 and 105..114 overlap and merge into one stretch that ends
  // at 115, and the range of length 0 yields none.
  const std::vector<KnownRange> ranges = {
      {100, 10, "b"}, {0, 5, "a"}, {105, 10, "c"}, {200, 0, "empty"}};
  const std::vector<Stretch> merged = mergeRanges(ranges);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].begin, 0u);
  EXPECT_EQ(merged[0].end, 5u);
  EXPECT_EQ(merged[1].begin, 100u);
  EXPECT_EQ(merged[1].end, 115u);
  // Offset 107 lies in two ranges, and their labels are joined in the order of the list.
  EXPECT_EQ(labelsAt(ranges, 107), QStringLiteral("b, c"));
  EXPECT_EQ(labelsAt(ranges, 4), QStringLiteral("a"));
  // The end is exclusive: a range of 5 bytes from 0 holds offset 4 but not 5.
  EXPECT_EQ(labelsAt(ranges, 5), QString());
  EXPECT_EQ(labelsAt(ranges, 200), QString());
}

// The colour a plain reading of the rules gives the pixel (x, y).
uint32_t expectedPixel(const FinderGeometry& g, const std::vector<uint8_t>& file,
                       const std::vector<Stretch>& known, const Band& band, int x, int y) {
  const int cell = 8 * g.zoom;
  // Has to come before the offset is computed, as x / cell would otherwise run on into the next
  // row's bytes.
  if (x >= g.width * cell) return core::toArgb(kFinderOutside);
  const uint64_t offset = g.top +
                          static_cast<uint64_t>(y / g.zoom) * static_cast<uint64_t>(g.width) +
                          static_cast<uint64_t>(x / cell);
  if (offset >= file.size()) return core::toArgb(kFinderOutside);
  // The grid lies over the band and the tints but not over the area outside the file, which has
  // returned already. The byte line is tested first because its column is also the last column of
  // bit 0.
  if (g.zoom >= kFinderGridZoom) {
    if (x % cell == cell - 1) return core::toArgb(kFinderGridByte);
    if (x % g.zoom == g.zoom - 1 || y % g.zoom == g.zoom - 1) return core::toArgb(kFinderGridBit);
  }
  const bool set = (file[offset] >> (7 - (x / g.zoom) % 8)) & 1;
  const bool inBand =
      !band.empty() && offset >= band.offset && offset < band.offset + band.length();
  bool inKnown = false;
  for (const Stretch& s : known) inKnown = inKnown || (offset >= s.begin && offset < s.end);
  // The band wins where it overlaps a known element.
  if (inBand) return core::toArgb(set ? kFinderBandSet : kFinderBandClear);
  if (inKnown) return core::toArgb(set ? kFinderKnownSet : kFinderKnownClear);
  return core::toArgb(set ? core::kBlack : kStripBackground);
}

TEST(FinderRender, EveryPixelAsThePlainRulesSay) {
  const std::vector<uint8_t> file = counting(3000);
  const std::vector<Stretch> known = mergeRanges({{50, 30, "x"}, {400, 7, "y"}, {210, 5, "z"}});
  // The width is filled in for each run below. From top 11 the offset 203 starts a row at widths 1
  // and 16 but falls inside one at 7 and 33, so a band off the grid is drawn too.
  const Band band{203, 3, 0};
  for (const int zoom : {1, 2, 3, 8, 16}) {
    for (const int width : {1, 7, 16, 33}) {
      const FinderGeometry g{file.size(), 11, width, zoom};
      Band b = band;
      b.width = width;
      QImage image(301, 207, QImage::Format_RGB32);
      // A colour outside the view's palette, so a pixel that renderFinder leaves untouched counts
      // as wrong.
      image.fill(0xFF123456u);
      renderFinder(image, g, file, known, b);
      int wrong = 0;
      // Counting gives one failure for each zoom and width instead of up to 62307 for a single
      // image.
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if (image.pixel(x, y) != expectedPixel(g, file, known, b, x, y)) ++wrong;
      EXPECT_EQ(wrong, 0) << "zoom " << zoom << " width " << width;
    }
  }
}

TEST(FinderRender, PastTheFileEndIsWhite) {
  const std::vector<uint8_t> file(10, 0xFF);
  QImage image(64, 8, QImage::Format_RGB32);
  // The image is not filled first, so the white checked below has to come from renderFinder
  // itself.
  renderFinder(image, {10, 0, 4, 1}, file, {}, {});
  EXPECT_EQ(image.pixel(0, 0), core::toArgb(core::kBlack));
  EXPECT_EQ(image.pixel(8 * 2 - 1, 2), core::toArgb(core::kBlack));  // offset 9
  EXPECT_EQ(image.pixel(8 * 2, 2), core::toArgb(kFinderOutside));    // offset 10
  EXPECT_EQ(image.pixel(0, 3), core::toArgb(kFinderOutside));
  EXPECT_EQ(image.pixel(40, 0), core::toArgb(kFinderOutside));  // right of the row
}

}  // namespace
}  // namespace quendal
