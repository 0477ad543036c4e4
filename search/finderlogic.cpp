/*
 * Does the arithmetic and drawing for a view that shows a file as rows of bits, each byte 8 * zoom
 * pixels wide, starting at file offset top. Most functions take a FinderGeometry and return a new
 * top, a band or a text, which the caller has to store. Top need not be a multiple of the width:
 * its remainder, the phase, says where rows begin, and row scrolling and snapping keep it except
 * where they stop at offset 0. Known ranges go through mergeRanges before renderFinder, whose
 * lookup needs them sorted and disjoint.
 */
#include "search/finderlogic.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/mathconv.h"
#include "search/visualsearch.h"

namespace quendal {

namespace {

// A width below 1 counts as 1, so the divisions and remainders taken with the result never divide
// by zero.
uint64_t widthOf(int width) { return static_cast<uint64_t>(std::max(width, 1)); }

// value * numerator / denominator without overflow. REQUIRES: denominator > 0.
uint64_t scaled(uint64_t value, uint64_t numerator, uint64_t denominator) {
  // The product of two 64-bit values can need 128 bits. Both callers pass a value no larger than
  // the denominator, so the quotient is at most the numerator and fits in 64 bits again.
  __extension__ using Wide = unsigned __int128;
  return static_cast<uint64_t>(static_cast<Wide>(value) * numerator / denominator);
}

}  // namespace

// A row cut off at the bottom does not count: 100 pixels at zoom 3 hold 33 rows. The result is
// never 0.
int fullRowsIn(int pixelHeight, int zoom) { return std::max(1, pixelHeight / std::max(zoom, 1)); }

// Bit 7 is the leftmost of a byte. At zoom 2 and width 4, x = 21 lies in column 21 / 16 = 1, and
// its bit is 7 - 10 % 8 = 5.
std::optional<PointedBit> pointAt(const FinderGeometry& g, std::span<const uint8_t> file, int x,
                                  int y) {
  // Negative coordinates are refused before the division, which rounds towards zero and would put
  // x = -1 into column 0.
  if (x < 0 || y < 0 || g.zoom < 1 || g.width < 1) return std::nullopt;
  const int column = x / (8 * g.zoom);
  if (column >= g.width) return std::nullopt;
  PointedBit p;
  p.screenRow = y / g.zoom;
  p.column = column;
  p.bit = 7 - (x / g.zoom) % 8;
  p.rowStart = g.top + static_cast<uint64_t>(p.screenRow) * widthOf(g.width);
  p.offset = p.rowStart + static_cast<uint64_t>(column);
  // The smaller of the two sizes bounds the offset, so file[p.offset] stays inside the span even
  // when the geometry names a larger file.
  const uint64_t size = std::min<uint64_t>(g.fileSize, file.size());
  if (p.offset >= size) return std::nullopt;
  // Counts whole widths from the start of the file and drops the phase: top 35 at width 16 is row
  // 2.
  p.row = g.top / widthOf(g.width) + static_cast<uint64_t>(p.screenRow);
  p.value = file[p.offset];
  return p;
}

QString pointedText(const PointedBit& p) {
  return QStringLiteral("offset 0x%1  row %2  byte %3  bit %4  value 0x%5 (%6)")
      .arg(QString::number(p.offset, 16).toUpper())
      .arg(p.row)
      .arg(p.column)
      .arg(p.bit)
      .arg(QString::number(p.value, 16).toUpper().rightJustified(2, QLatin1Char('0')))
      .arg(p.value);
}

// Start of the last row that still holds a byte, with rows beginning at top's phase. For 100
// bytes, top 5 and width 16 that is 5 + 94 / 16 * 16 = 85.
uint64_t lastRowStart(uint64_t fileSize, uint64_t top, int width) {
  const uint64_t w = widthOf(width);
  const uint64_t phase = top % w;
  // The file ends before the first row of this phase; the subtraction below would wrap around.
  if (fileSize <= phase) return 0;
  return phase + (fileSize - 1 - phase) / w * w;
}

uint64_t scrollRows(const FinderGeometry& g, int64_t rows) {
  const uint64_t w = widthOf(g.width);
  if (rows < 0) {
    // Going back further than the file reaches stops at 0, which can change the phase: from top 5
    // at width 16, one row up gives 0, and rows then begin at multiples of 16.
    const uint64_t back = static_cast<uint64_t>(-rows) * w;
    return g.top >= back ? g.top - back : 0;
  }
  const uint64_t last = lastRowStart(g.fileSize, g.top, g.width);
  const uint64_t forward = static_cast<uint64_t>(rows) * w;
  // The inner min stops at the last row. The outer max leaves a top that is already beyond it in
  // place, so that scrolling down never moves up.
  return std::max(g.top, std::min(g.top + forward, last));
}

uint64_t moveTop(const FinderGeometry& g, FinderMove move, int visibleRows) {
  const int64_t page = std::max(visibleRows, 1);
  switch (move) {
    case FinderMove::RowUp:
      return scrollRows(g, -1);
    case FinderMove::RowDown:
      return scrollRows(g, 1);
    case FinderMove::PageUp:
      return scrollRows(g, -page);
    case FinderMove::PageDown:
      return scrollRows(g, page);
    case FinderMove::Home:
      return 0;
    case FinderMove::End: {
      // Puts the last row at the bottom of the page: with last 85, width 16 and 4 visible rows,
      // top becomes 85 - 48 = 37. A file shorter than the page starts at its first row of the same
      // phase, 85 % 16 = 5.
      const uint64_t last = lastRowStart(g.fileSize, g.top, g.width);
      const uint64_t above = static_cast<uint64_t>(page - 1) * widthOf(g.width);
      return last >= above ? last - above : last % widthOf(g.width);
    }
    // A step of one byte changes the phase, so the bytes move to other columns; this is how a
    // picture is lined up with the rows.
    case FinderMove::ByteLeft:
      return g.top > 0 ? g.top - 1 : 0;
    case FinderMove::ByteRight:
      return g.top + 1 < g.fileSize ? g.top + 1 : g.top;
  }
  return g.top;
}

// Moves the row that holds offset to the top of the view without changing the phase, unless the
// offset lies before the first full row, which gives 0. An offset past the end counts as the last
// byte.
uint64_t topShowing(const FinderGeometry& g, uint64_t offset) {
  return snapToRows(std::min(offset, g.fileSize == 0 ? 0 : g.fileSize - 1), g.top, g.width);
}

// Finds the top that leaves the byte at its screen row and column after a change of width. Offset
// 1000 at row 2, column 5 and new width 16 gives 1000 - 37 = 963. A column beyond the new width
// becomes the last one, and when too few bytes lie before the offset, top is 0 and the byte moves
// on screen.
uint64_t topKeepingByte(uint64_t offset, int screenRow, int column, int newWidth) {
  const uint64_t w = widthOf(newWidth);
  const uint64_t c = static_cast<uint64_t>(std::clamp(column, 0, static_cast<int>(w) - 1));
  const uint64_t back = static_cast<uint64_t>(std::max(screenRow, 0)) * w + c;
  return offset >= back ? offset - back : 0;
}

// Fits 64-bit tops into an int range. Up to kMaxValue a value equals its top; for a larger lastTop
// the values are spread in proportion and several tops share one.
FinderScroll::FinderScroll(uint64_t lastTop)
    : lastTop_(lastTop),
      maximum_(static_cast<int>(std::min<uint64_t>(lastTop, static_cast<uint64_t>(kMaxValue)))) {}

int FinderScroll::valueFor(uint64_t top) const {
  // Also keeps the denominator of scaled() above 0.
  if (lastTop_ == 0) return 0;
  const uint64_t clamped = std::min(top, lastTop_);
  return static_cast<int>(scaled(clamped, static_cast<uint64_t>(maximum_), lastTop_));
}

// Both directions round down, so with a large file topFor(valueFor(top)) can lie a little before
// top. The result is not aligned to rows.
uint64_t FinderScroll::topFor(int value) const {
  if (maximum_ == 0 || value <= 0) return 0;
  if (value >= maximum_) return lastTop_;
  return scaled(static_cast<uint64_t>(value), lastTop_, static_cast<uint64_t>(maximum_));
}

// Rounds wanted down to the start of its row: 50 with top 5 and width 16 gives 5 + 45 / 16 * 16 =
// 37. Offsets before the first row of the phase give 0.
uint64_t snapToRows(uint64_t wanted, uint64_t top, int width) {
  const uint64_t w = widthOf(width);
  const uint64_t phase = top % w;
  if (wanted < phase) return 0;
  return phase + (wanted - phase) / w * w;
}

// The two rows may come in either order, and both belong to the band.
Band bandBetween(uint64_t rowA, uint64_t rowB, int width, uint64_t fileSize) {
  Band band;
  band.width = static_cast<int>(widthOf(width));
  const uint64_t w = widthOf(width);
  band.offset = std::min(rowA, rowB);
  const uint64_t lastRow = std::max(rowA, rowB);
  // Not even one whole row fits, so rows is left as Band sets it. Past this check the subtraction
  // for lastWhole cannot wrap.
  if (band.offset + w > fileSize) return band;
  // Whole rows only: the last one ends at the file's end at the latest.
  const uint64_t lastWhole = band.offset + (fileSize - band.offset) / w * w - w;
  // Rows at 32 and 80, width 16, in a file of 90 bytes: lastWhole is 32 + 48 - 16 = 64, so the
  // band has (64 - 32) / 16 + 1 = 3 rows.
  band.rows = (std::min(lastRow, lastWhole) - band.offset) / w + 1;
  return band;
}

// Drops rows of zero bytes at both ends and keeps those in between. The band must lie inside the
// file, because blank() reads without a bounds check.
Band trimBlankRows(const Band& band, std::span<const uint8_t> file) {
  const size_t w = static_cast<size_t>(band.width);
  const auto blank = [&](uint64_t row) {
    const uint8_t* begin = file.data() + band.offset + row * w;
    return std::all_of(begin, begin + w, [](uint8_t b) { return b == 0; });
  };
  // Kept rows are [first, end). In a band that is blank throughout, the first loop runs up to end,
  // the second does nothing, and the result has 0 rows.
  uint64_t first = 0, end = band.rows;
  while (first < end && blank(first)) ++first;
  while (end > first && blank(end - 1)) --end;
  Band trimmed = band;
  trimmed.offset = band.offset + first * w;
  trimmed.rows = end - first;
  return trimmed;
}

// The rows follow one another without a separator, so the width has to be kept beside the string.
// The band must lie inside the file.
std::string bandHex(const Band& band, std::span<const uint8_t> file) {
  const auto* begin = reinterpret_cast<const char*>(file.data() + band.offset);
  return core::bytesToHex(std::string_view(begin, band.length()));
}

// Hex is the default: "10" and "0x10" both mean 16, while "#10" means 10.
core::Result<uint64_t> parseGoTo(const QString& text, uint64_t fileSize) {
  const QString typed = text.trimmed();
  QString digits = typed;
  int base = 16;
  if (digits.startsWith(QLatin1Char('#'))) {
    digits = digits.mid(1);
    base = 10;
  } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    digits = digits.mid(2);
  }
  const auto refuse = [&] {
    return core::Status::Error(
        QStringLiteral("\"%1\" is no offset: type it in hex (1A2B or 0x1A2B), or in decimal "
                       "after a # (#6699).")
            .arg(typed)
            .toStdString());
  };
  if (digits.isEmpty()) return refuse();
  // Checking each character refuses a sign, an inner space or a second 0x with the hint on how to
  // type, before toULongLong sees it.
  for (const QChar c : digits) {
    const bool ok = base == 10 ? (c >= '0' && c <= '9')
                               : (c.isDigit() || (c.toLower() >= 'a' && c.toLower() <= 'f'));
    // isDigit() also accepts the digits of other scripts; the limit of 0x7F refuses those.
    if (!ok || c.unicode() > 0x7F) return refuse();
  }
  bool fits = false;
  const qulonglong value = digits.toULongLong(&fits, base);
  // A number too large for 64 bits counts as past the end as well. In an empty file no offset is
  // accepted.
  if (!fits || value >= fileSize) {
    return core::Status::Error(
        QStringLiteral("The offset %1 lies past the end of the file (0x%2 bytes).")
            .arg(typed, QString::number(fileSize, 16).toUpper())
            .toStdString());
  }
  return static_cast<uint64_t>(value);
}

namespace {
QString hex(uint64_t value) { return QStringLiteral("0x") + QString::number(value, 16).toUpper(); }
}  // namespace

QString finderTopText(uint64_t top, uint64_t fileSize) {
  return QStringLiteral("top row %1 of %2 bytes").arg(hex(top), hex(fileSize));
}

QString finderBandText(const Band& band) {
  // Has to come first: the end shown below is the last byte of the band, and an empty band has
  // none.
  if (band.empty()) return QStringLiteral("no band");
  // The end is inclusive: 3 rows of 16 bytes at 0x10 read 0x10..0x3F.
  return QStringLiteral("band %1..%2: %3 rows of %4 bytes")
      .arg(hex(band.offset), hex(band.offset + band.length() - 1))
      .arg(band.rows)
      .arg(band.width);
}

QString savingInWords(double bitsPerByte, int width) {
  // Two significant digits: 0.4567 is shown as 0.46.
  return QCoreApplication::translate("texts",
                                     "codes %1 bits a byte shorter as a picture at width %2")
      .arg(bitsPerByte, 0, 'g', 2)
      .arg(width);
}

QString proposedElementLabel(uint64_t offset) {
  return QStringLiteral("Picture at ") + hex(offset);
}

// Ranges of length 0 are dropped, and the rest come out sorted, disjoint and with touching ones
// joined, as markPairs() needs them. Offset 10 length 5, offset 12 length 1 and offset 15 length 5
// become the one stretch [10, 20).
std::vector<Stretch> mergeRanges(const std::vector<KnownRange>& ranges) {
  std::vector<Stretch> stretches;
  for (const KnownRange& r : ranges)
    if (r.length > 0) stretches.push_back({r.offset, r.offset + r.length});
  std::sort(stretches.begin(), stretches.end(),
            [](const Stretch& a, const Stretch& b) { return a.begin < b.begin; });
  std::vector<Stretch> merged;
  for (const Stretch& s : stretches) {
    if (!merged.empty() && s.begin <= merged.back().end)
      merged.back().end = std::max(merged.back().end, s.end);
    else
      merged.push_back(s);
  }
  return merged;
}

// Works on the unmerged ranges, since merging loses the labels. Overlapping ranges each add
// theirs, in list order; the difference is compared with the length so that no sum can overflow.
QString labelsAt(const std::vector<KnownRange>& ranges, uint64_t offset) {
  QStringList labels;
  for (const KnownRange& r : ranges)
    if (offset >= r.offset && offset - r.offset < r.length) labels << r.label;
  return labels.join(QStringLiteral(", "));
}

namespace {

// The pixels of one byte at zoom 1 for each colour pair: 0 the strip's,
// 1 a known element's, 2 the band's.
struct ByteTable {
  std::array<std::array<uint32_t, 2>, 3> colours{};  // [pair][bit]
  // Below the grid's zoom: the 8 * zoom pixels of each byte, for each pair,
  // at pixels[zoom][(pair * 256 + value) * 8 * zoom].
  std::array<std::vector<uint32_t>, kFinderGridZoom> pixels;
  // The loops nest in the order of the index formula (pair, value, bit from the left, repeat), so
  // a running index fills the table. Zoom 0 keeps an empty one.
  ByteTable() {
    const core::ColorRef pairs[3][2] = {{kStripBackground, core::kBlack},
                                        {kFinderKnownClear, kFinderKnownSet},
                                        {kFinderBandClear, kFinderBandSet}};
    for (size_t p = 0; p < 3; ++p)
      colours[p] = {core::toArgb(pairs[p][0]), core::toArgb(pairs[p][1])};
    for (size_t zoom = 1; zoom < pixels.size(); ++zoom) {
      std::vector<uint32_t>& table = pixels[zoom];
      table.resize(size_t{3} * 256 * 8 * zoom);
      size_t at = 0;
      for (size_t p = 0; p < 3; ++p)
        for (size_t v = 0; v < 256; ++v)
          for (size_t b = 0; b < 8; ++b)
            for (size_t i = 0; i < zoom; ++i) table[at++] = colours[p][(v >> (7 - b)) & 1];
    }
  }
  // REQUIRES: 1 <= zoom < kFinderGridZoom. At zoom 1, pair 1 and value 2 start at (256 + 2) * 8 =
  // 2064.
  const uint32_t* byte(int zoom, uint8_t pair, uint8_t value) const {
    const size_t z = static_cast<size_t>(zoom);
    return pixels[z].data() + (static_cast<size_t>(pair) * 256 + value) * 8 * z;
  }
};

// Marks pair in pairs[0..count) where [begin, end) overlaps the row's bytes
// [rowStart, rowStart + count).
void mark(std::array<uint8_t, kFinderMaxWidth>& pairs, uint64_t rowStart, size_t count,
          uint64_t begin, uint64_t end, uint8_t pair) {
  // Without an overlap from is not below to, and the loop does not run.
  const uint64_t from = std::max(begin, rowStart);
  const uint64_t to = std::min(end, rowStart + count);
  for (uint64_t o = from; o < to; ++o) pairs[o - rowStart] = pair;
}

// Built at the first call and shared by later ones.
const ByteTable& byteTable() {
  static const ByteTable table;
  return table;
}

// The colour pair of each of the row's bytes [rowStart, rowStart + valid):
// 0 the strip's, 1 in a known element, 2 in the band.
void markPairs(std::array<uint8_t, kFinderMaxWidth>& pairs, uint64_t rowStart, size_t valid,
               const std::vector<Stretch>& known, const Band& band) {
  // Entries from valid on keep what an earlier row left there; the drawing functions stop at
  // valid.
  std::fill(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(valid), uint8_t{0});
  if (valid == 0) return;
  // The first stretch that ends after the row begins, and the ones after it.
  auto it = std::upper_bound(known.begin(), known.end(), rowStart,
                             [](uint64_t at, const Stretch& s) { return at < s.end; });
  for (; it != known.end() && it->begin < rowStart + valid; ++it)
    mark(pairs, rowStart, valid, it->begin, it->end, 1);
  // Marked last, so that the band shows over known elements.
  if (!band.empty()) mark(pairs, rowStart, valid, band.offset, band.offset + band.length(), 2);
}

// The three ways to draw a row's bytes into out[0, rowPixels): each returns
// the pixels it drew.

// At zoom 1, the common case: full bytes as copies of fixed size.
int drawAtOne(uint32_t* out, const uint8_t* bytes, const uint8_t* pairs, size_t valid,
              int rowPixels) {
  const ByteTable& table = byteTable();
  int x = 0;
  // A row of 20 pixels has 2 whole bytes; a third one is cut and gives its first 4 pixels below.
  // The fixed copy size would write past rowPixels there.
  const size_t whole = std::min(valid, static_cast<size_t>(rowPixels / 8));
  for (size_t c = 0; c < whole; ++c, x += 8)
    std::memcpy(out + x, table.byte(1, pairs[c], bytes[c]), 8 * sizeof(uint32_t));
  if (whole < valid) {
    std::memcpy(out + x, table.byte(1, pairs[whole], bytes[whole]),
                static_cast<size_t>(rowPixels - x) * sizeof(uint32_t));
    x = rowPixels;
  }
  return x;
}

// Below the grid's zoom: each byte's pixels from the table.
int drawZoomed(uint32_t* out, const uint8_t* bytes, const uint8_t* pairs, size_t valid, int zoom,
               int rowPixels) {
  const ByteTable& table = byteTable();
  const int cell = 8 * zoom;
  int x = 0;
  for (size_t c = 0; c < valid; ++c) {
    // Shorter than a cell just for a byte cut by the right edge of the view.
    const int n = std::min(cell, rowPixels - x);
    std::memcpy(out + x, table.byte(zoom, pairs[c], bytes[c]),
                static_cast<size_t>(n) * sizeof(uint32_t));
    x += n;
  }
  return x;
}

// From the grid's zoom on: each bit's square ends in a grid line, darker
// at the end of a byte.
int drawWithGrid(uint32_t* out, const uint8_t* bytes, const uint8_t* pairs, size_t valid, int zoom,
                 int rowPixels) {
  const ByteTable& table = byteTable();
  const uint32_t gridBit = core::toArgb(kFinderGridBit);
  const uint32_t gridByte = core::toArgb(kFinderGridByte);
  int x = 0;
  for (size_t c = 0; c < valid; ++c) {
    const std::array<uint32_t, 2>& colours = table.colours[pairs[c]];
    for (int b = 0; b < 8 && x < rowPixels; ++b) {
      const int n = std::min(zoom, rowPixels - x);
      std::fill(out + x, out + x + n, colours[(bytes[c] >> (7 - b)) & 1]);
      // A square cut by the right edge gets no line, because its last pixel is out of view.
      if (n == zoom) out[x + zoom - 1] = b == 7 ? gridByte : gridBit;
      x += n;
    }
  }
  return x;
}

// The row drawn at line y0 stands again in the zoom - 1 lines below it (the
// image's end permitting); with the grid, its last line is a grid line over
// the drawn pixels.
void repeatRow(QImage& image, int y0, int zoom, int drawn, bool grid) {
  // The caller has already taken scanLine(y0), which detached the image, so the scanLine() calls
  // below do not move the pixels that out points to.
  const auto* out = reinterpret_cast<const uint32_t*>(image.constScanLine(y0));
  const size_t lineBytes = static_cast<size_t>(image.width()) * sizeof(uint32_t);
  const int cell = 8 * zoom;
  const uint32_t gridBit = core::toArgb(kFinderGridBit);
  const uint32_t gridByte = core::toArgb(kFinderGridByte);
  // A row cut by the bottom of the image never reaches its last line, so it gets no horizontal
  // grid line.
  const int end = std::min(image.height(), y0 + zoom);
  for (int y = y0 + 1; y < end; ++y) {
    auto* copy = reinterpret_cast<uint32_t*>(image.scanLine(y));
    std::memcpy(copy, out, lineBytes);
    if (grid && y == y0 + zoom - 1)
      for (int gx = 0; gx < drawn; ++gx) copy[gx] = gx % cell == cell - 1 ? gridByte : gridBit;
  }
}

}  // namespace

// The image must have 32 bits a pixel, as its lines are written as uint32_t. Each pixel gets a
// colour, so the image needs no clearing before.
void renderFinder(QImage& image, const FinderGeometry& g, std::span<const uint8_t> file,
                  const std::vector<Stretch>& known, const Band& band) {
  const int viewWidth = image.width(), viewHeight = image.height();
  if (viewWidth <= 0 || viewHeight <= 0) return;
  const int zoom = std::clamp(g.zoom, kFinderMinZoom, kFinderMaxZoom);
  // The upper limit also keeps the byte index of a row inside pairs.
  const uint64_t w = static_cast<uint64_t>(std::clamp(g.width, kFinderMinWidth, kFinderMaxWidth));
  const uint64_t size = std::min<uint64_t>(g.fileSize, file.size());
  const int cell = 8 * zoom;  // pixels of one byte
  const int rowPixels = static_cast<int>(
      std::min<uint64_t>(w * static_cast<uint64_t>(cell), static_cast<uint64_t>(viewWidth)));
  // Rounded up to count a byte cut by the right edge: 40 pixels at zoom 2 show (40 + 15) / 16 = 3
  // bytes.
  const size_t bytesShown = static_cast<size_t>((rowPixels + cell - 1) / cell);
  const bool grid = zoom >= kFinderGridZoom;
  const uint32_t outside = core::toArgb(kFinderOutside);
  std::array<uint8_t, kFinderMaxWidth> pairs{};

  uint64_t rowStart = g.top;
  for (int y0 = 0; y0 < viewHeight; y0 += zoom, rowStart += w) {
    auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y0));
    // A row that starts past the end has 0 bytes; testing this first keeps size - rowStart from
    // wrapping.
    const size_t valid =
        rowStart >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(bytesShown, size - rowStart));
    markPairs(pairs, rowStart, valid, known, band);
    // With no valid bytes the pointer stays at the start of the file instead of being moved past
    // its end.
    const uint8_t* bytes = file.data() + (valid > 0 ? rowStart : 0);
    int drawn = 0;
    if (zoom == 1) {
      drawn = drawAtOne(out, bytes, pairs.data(), valid, rowPixels);
    } else if (!grid) {
      drawn = drawZoomed(out, bytes, pairs.data(), valid, zoom, rowPixels);
    } else {
      drawn = drawWithGrid(out, bytes, pairs.data(), valid, zoom, rowPixels);
    }
    // Fills what the bytes did not cover, the whole line once the file has ended. It has to
    // precede repeatRow(), which copies the full line downwards.
    std::fill(out + drawn, out + viewWidth, outside);
    repeatRow(image, y0, zoom, drawn, grid);
  }
}

}  // namespace quendal
