// The visual search's rules without widgets: its three input boxes, the
// position texts and the scroll bar's scale, where each new row of the strip
// goes, the stepping of one search (VisualSearchRun) and the strip that
// quendal-cli draws. The window paints the rows a run gives and pumps its
// events between them.
// Typed texts and messages follow numberinput.h.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "imaging/surface.h"
#include "search/numberinput.h"
#include "search/rowreader.h"

namespace quendal {

// Colour of the 0 bits in the strip (the 1 bits are black).
inline constexpr core::ColorRef kStripBackground = core::kPaleYellow;
// Visible height H of the strip in pixel rows, and its width in pixels.
inline constexpr int kStripHeight = 572;
inline constexpr int kStripWidth = 185;

// txtZeilenumbruch: the whole text must be a whole number from 1 to 32767
// (blanks around it allowed). "7" ok; "7.5", "0", "", "abc", "40000" refused.
core::Result<int16_t> parseRowWidth(const QString& text);
// txtOffset: a leading "0x" is dropped, the rest converted with HexToLong
// (non-hex characters count as zero digits); at most 7FFFFFFE. "0x10" and
// "10" both give 16; "" gives 0. The value is the 0-based offset.
core::Result<int32_t> parseOffset(const QString& text);
// txtPausetime: its leading number (0 when none), rounded half to even, in
// tenths of a second; refused outside 0 to 32767.
core::Result<int16_t> parsePauseTenths(const QString& text);

// txtkBytes: P / 1024 rounded half to even, in decimal digits.
std::string kBytesText(int64_t position);
// txtPosOffset: "0x" + (P - 1) in upper-case hex without leading zeros.
std::string posOffsetText(int64_t position);

// The scale of VScroll1. A file of up to 32,767,499 bytes is scrolled in
// units of 1000 bytes, as the visual search always did; a larger file in
// the smallest multiple of 1000 bytes that keeps the maximum within 32767.
// Values are P / unit rounded half to even, clamped to 0..maximum().
class ScrollScale {
 public:
  static constexpr int kMaxValue = 32767;
  explicit ScrollScale(uint64_t fileLength = 0);

  int64_t unit() const { return unit_; }
  // VScroll1's maximum: L / unit rounded half to even.
  int maximum() const { return maximum_; }
  // The value that shows the 1-based position P (clamped to 0..maximum()).
  // The row loop compares the scroll bar's value with valueFor(P) to notice
  // that the user moved it.
  int valueFor(int64_t position) const;
  // The position to continue from after the user moved the bar to value:
  // value * unit, at least 1.
  int64_t positionFor(int value) const;

 private:
  int64_t unit_ = 1000;
  int maximum_ = 0;
};

// Where the next row of the strip goes (the table "Drawing a row"): the
// window first pauses if asked, then applies the move (one block copy of the
// whole strip onto itself by one pixel row, then a refresh), then draws the
// row at y (and, when nothing moved, refreshes).
struct RowStep {
  enum class Move { None, Up, Down };
  Move move = Move::None;
  bool pause = false;  // H rows were drawn since the last pause
  int16_t y = 0;       // the pixel row to draw the new row at
};

// The drawing row y and the row counter C of one search; a new Start makes
// a new cursor (y = 0, C = 0).
class StripCursor {
 public:
  explicit StripCursor(int visibleHeight = kStripHeight) : height_(visibleHeight) {}
  // The step for the next row in the given direction; updates y and C.
  RowStep next(bool forward);
  int16_t y() const { return y_; }
  int rowsSincePause() const { return count_; }
  int height() const { return height_; }

 private:
  int height_;
  int16_t y_ = 0;
  int count_ = 0;
};

// One visual search from Start to its end, without widgets: the position P
// it reads next, the row width N, the length L taken at Start, where each row
// goes in the strip and when a pause comes. The window asks for one row at a
// time, paints it and pumps its events; what the user does meanwhile reaches
// the run at its next step (the direction as an argument, the scroll bar
// through followScrollBar, Stop through the window's own flag).
class VisualSearchRun {
 public:
  // Whether a row's step left the file: the search ends after that row.
  enum class End { None, EndOfFile, StartOfFile };
  struct Row {
    int64_t offset = 0;  // the 0-based file offset the row was read at
    std::string bytes;   // its N bytes, 0 where the file holds none
    End end = End::None;
  };

  // REQUIRES: reader is open and outlives the run; rowWidth >= 1.
  VisualSearchRun(const core::FlashRowReader& reader, int16_t rowWidth, int32_t startOffset,
                  int visibleHeight = kStripHeight, int16_t pauseTenths = 0);

  // The scroll bar's value before a row: when the user moved it away from
  // the value that shows P, the search continues where it points.
  void followScrollBar(int value);
  // Reads the row at P and moves P by N in the direction. Past the end P
  // stays there (the row holding the last byte was the last one); before the
  // start it becomes 1 again.
  Row readRow(bool forward);
  // Where the row just read goes in the strip, in the direction at the time
  // it is drawn.
  RowStep placeRow(bool forward) { return cursor_.next(forward); }

  int64_t position() const { return position_; }
  int64_t length() const { return length_; }
  // The position that the boxes show: at most the file's last byte (the
  // first one of an empty file).
  int64_t shownPosition() const;
  const ScrollScale& scroll() const { return scroll_; }
  // VScroll1's value for P.
  int scrollValue() const { return scroll_.valueFor(position_); }
  // SearchBar holds an int: a file beyond 2 GiB is shown in coarser steps.
  int progressMaximum() const;
  int progressValue() const;

  // The pause time in tenths of a second. At each pause the window offers
  // what is typed then; a refused value keeps the last good one.
  int16_t pauseTenths() const { return pauseTenths_; }
  void offerPauseTime(const core::Result<int16_t>& typed);

 private:
  const core::FlashRowReader& reader_;
  int16_t rowWidth_;
  int64_t length_;
  int64_t position_;
  StripCursor cursor_;
  ScrollScale scroll_;
  int64_t progressEnd_;
  int64_t progressUnit_;
  int16_t pauseTenths_;
};

// Largest strip that renderStrip draws, in pixels (a row width of 32767 is
// 262,136 pixels wide).
inline constexpr int64_t kMaxStripPixels = 64ll * 1024 * 1024;

struct Strip {
  QImage image;  // Format_RGB32
  int rows = 0;  // rows drawn (the image's height)
};
// A strip, or why it cannot be drawn.
using StripResult = core::Result<Strip>;
// The strip of quendal-cli: row k (from pixel row 0) holds the N bytes at the
// 0-based offset + k * N, drawn with core::PutLine (1 bits black, 0 bits
// kStripBackground), 8 * N pixels wide. As in the visual search the row
// holding the file's last byte is the last one drawn (bytes past the end
// show as 0 bits), and the first row is drawn even when the offset lies at
// or past the end. At most maxRows rows.
StripResult renderStrip(const core::FlashRowReader& reader, int64_t offset, int16_t rowWidth,
                        int maxRows = kStripHeight);

// The strip's bytes without drawing them: row k is bytes[k * rowWidth ..],
// the N bytes at offset + k * N, read from the file in one go (0 where it
// holds none). The rows and refusals are renderStrip's.
struct StripBytes {
  std::vector<uint8_t> bytes;
  int16_t rowWidth = 0;
  int rows = 0;
};
core::Result<StripBytes> readStripBytes(const core::FlashRowReader& reader, int64_t offset,
                                        int16_t rowWidth, int maxRows = kStripHeight);
// The same strip as renderStrip draws from those bytes, in 1 bit
// (Format_Mono, colour 0 kStripBackground, colour 1 black): the bytes are
// its rows as they are.
QImage monoStrip(const StripBytes& strip);

// The strip as a PNG file's bytes, quickly: a picture of black and
// kStripBackground only (or monoStrip's) goes as a 1-bit palette PNG at
// zlib's fastest level, any other as it is; encodeStripPng(monoStrip(b))
// equals encodeStripPng of renderStrip's image of the same bytes. Empty when
// it cannot be encoded.
QByteArray encodeStripPng(const QImage& image);

}  // namespace quendal
