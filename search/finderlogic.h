// The finder's rules without widgets: the fullflash drawn as rows of a
// width chosen live, from a top offset that may be any byte. Where a point
// of the view falls (offset, row, byte column, bit), how the keys and the
// scroll bar move the top row, the band of whole rows a drag selects and its
// trim and hex, the "go to" text, and the drawing of the rows into a QImage
// (1-bit rows as in the strip, known elements tinted, the band highlighted,
// each bit a zoom x zoom block, a grid from zoom 8).
#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "imaging/surface.h"

namespace quendal {

inline constexpr int kFinderMinWidth = 1;
inline constexpr int kFinderMaxWidth = 256;
inline constexpr int kFinderMinZoom = 1;
inline constexpr int kFinderMaxZoom = 16;
// From this zoom on, every bit cell is outlined.
inline constexpr int kFinderGridZoom = 8;

// Colours of the view (ColorRef, red in the low byte). 1 bits are black on
// kStripBackground, as in the strip; bytes of a known element are tinted;
// the selected band shows in its own pair; past the file's end is white.
inline constexpr core::ColorRef kFinderKnownSet = core::rgb(0, 0, 192);
inline constexpr core::ColorRef kFinderKnownClear = core::rgb(205, 220, 255);
inline constexpr core::ColorRef kFinderBandSet = core::rgb(120, 40, 0);
inline constexpr core::ColorRef kFinderBandClear = core::rgb(255, 200, 140);
inline constexpr core::ColorRef kFinderOutside = core::kWhite;
// The grid: the last pixel column and row of each bit cell, darker where a
// byte ends.
inline constexpr core::ColorRef kFinderGridBit = core::rgb(176, 176, 176);
inline constexpr core::ColorRef kFinderGridByte = core::rgb(112, 112, 112);

// A stretch of the fullflash that holds a known element, named for the
// tooltip.
struct KnownRange {
  quint64 offset = 0;
  quint64 length = 0;
  QString label;
  bool operator==(const KnownRange&) const = default;
};

// Where the view stands: the offset of its top row, the row width in bytes
// and the zoom (each bit a zoom x zoom block).
struct FinderGeometry {
  uint64_t fileSize = 0;
  uint64_t top = 0;
  int width = 16;
  int zoom = 1;
};

// Whole rows that fit into a view of this many pixels (a partly shown row
// at the bottom does not count), at least 1.
int fullRowsIn(int pixelHeight, int zoom);

// The bit under the view's pixel (x, y): its byte's offset, the row (the
// row's number in the file at the view's alignment: top / width plus the
// screen row), the screen row, the byte's column in its row, the bit's
// number (7 = the most significant bit, the leftmost pixel) and the byte's
// value. Nothing left of or above the view, right of the row, or past the
// file's end.
struct PointedBit {
  uint64_t offset = 0;
  uint64_t rowStart = 0;  // offset of the row's first byte
  uint64_t row = 0;
  int screenRow = 0;
  int column = 0;
  int bit = 0;
  uint8_t value = 0;
};
std::optional<PointedBit> pointAt(const FinderGeometry& g, std::span<const uint8_t> file, int x,
                                  int y);
// The hover text: "offset 0x1A2B  row 418  byte 3  bit 7  value 0x5A (90)".
QString pointedText(const PointedBit& p);

// The highest top offset at the view's alignment: the first byte of the
// file's last row (a partial last row counts). 0 for an empty file.
uint64_t lastRowStart(uint64_t fileSize, uint64_t top, int width);
// The top offset after a move, clamped to 0..lastRowStart.
enum class FinderMove { RowUp, RowDown, PageUp, PageDown, Home, End, ByteLeft, ByteRight };
uint64_t moveTop(const FinderGeometry& g, FinderMove move, int visibleRows);
// Moves the top by a number of rows (negative: up), clamped.
uint64_t scrollRows(const FinderGeometry& g, int64_t rows);
// The top offset that puts `offset` in the view's top row, keeping the
// view's alignment where it can (at the file's start the top is 0).
uint64_t topShowing(const FinderGeometry& g, uint64_t offset);
// The top offset at a new width that keeps the byte `offset`, shown on
// screenRow in byte column `column`, on the same screen row (and in the same
// column when the new row is wide enough). Where the file's start leaves no
// room, the top is 0.
uint64_t topKeepingByte(uint64_t offset, int screenRow, int column, int newWidth);

// The scroll bar's scale: its int range covers the top offsets 0..lastTop,
// one step per byte up to kMaxValue, scaled beyond (files of 2 GiB and
// more).
class FinderScroll {
 public:
  static constexpr int kMaxValue = 1 << 30;
  explicit FinderScroll(uint64_t lastTop = 0);
  int maximum() const { return maximum_; }
  int valueFor(uint64_t top) const;
  // The top offset a value stands for (before the view snaps it to a row).
  uint64_t topFor(int value) const;

 private:
  uint64_t lastTop_ = 0;
  int maximum_ = 0;
};
// A top offset moved down onto the view's row grid (the rows that start at
// top + k * width), at least 0.
uint64_t snapToRows(uint64_t wanted, uint64_t top, int width);

// The band of whole rows from the row that starts at rowA to the one that
// starts at rowB (either order) at this width, cut to the rows that lie
// wholly in the file. rows == 0: no whole row.
struct Band {
  uint64_t offset = 0;
  uint64_t rows = 0;
  int width = 1;
  uint64_t length() const { return rows * static_cast<uint64_t>(width); }
  bool empty() const { return rows == 0; }
  bool operator==(const Band&) const = default;
};
Band bandBetween(uint64_t rowA, uint64_t rowB, int width, uint64_t fileSize);
// The band less its all-0x00 rows at both ends (rows == 0 when every row is
// blank). REQUIRES: the band lies within file.
Band trimBlankRows(const Band& band, std::span<const uint8_t> file);
// The band's bytes as the detect editor stores them: two upper-case hex
// digits per byte.
std::string bandHex(const Band& band, std::span<const uint8_t> file);

// The "go to" text: hexadecimal (an optional "0x"), or decimal after a
// leading "#"; blanks around it allowed. Refused: no digits, other
// characters, or an offset at or past the file's end.
core::Result<uint64_t> parseGoTo(const QString& text, uint64_t fileSize);

// The known ranges as sorted, merged stretches [begin, end) for drawing.
struct Stretch {
  uint64_t begin = 0;
  uint64_t end = 0;
};
std::vector<Stretch> mergeRanges(const std::vector<KnownRange>& ranges);
// The labels of the ranges that hold offset, joined by ", " (empty: none).
QString labelsAt(const std::vector<KnownRange>& ranges, uint64_t offset);

// The top-row label: "top row 0x1A2B of 0x600000 bytes".
QString finderTopText(uint64_t top, uint64_t fileSize);
// The band label: "band 0x100..0x1FF: 16 rows of 16 bytes", "no band" when
// none.
QString finderBandText(const Band& band);
// A score of the picture finder in words, for the tips of its lists: "codes
// 3.1 bits a byte shorter as a picture at width 7" (two figures: 0.26, 1.1).
QString savingInWords(double bitsPerByte, int width);
// The label "add as element..." proposes: "Picture at 0x1A2B".
QString proposedElementLabel(uint64_t offset);

// Draws the view into image (Format_RGB32, its size being the view's):
// known is mergeRanges' result, band the highlighted band (empty: none).
void renderFinder(QImage& image, const FinderGeometry& g, std::span<const uint8_t> file,
                  const std::vector<Stretch>& known, const Band& band);

}  // namespace quendal
