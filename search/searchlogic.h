// Quendal's logic without widgets: what the window's pages compute and what
// quendal-cli prints. The window owns the controls, the flags and the event
// pump; everything here is a plain function or a small value type, so that
// the window and the command line share one implementation of every rule.
//
// Texts that the user typed arrive as QString (one QChar is one character of
// the text box, which matters where characters are counted or paired). Hex
// strings, result texts and error messages are std::string: hex strings and
// result texts are ASCII, error messages are UTF-8 sentences of ours meant to
// be shown as they are.
#pragma once

#include <QImage>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "elementtable.h"
#include "posixfile.h"
#include "status.h"
#include "surface.h"

namespace quendal {

// ===================================================================
// Numbers typed by the user
// ===================================================================

// Nearest whole number, a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);
// numerator / denominator rounded half to even, exactly, for any int64 values.
// REQUIRES: denominator > 0.
int64_t divideRoundHalfEven(int64_t numerator, int64_t denominator);

// The number at the start of a text: blanks, tabs and line feeds anywhere in
// it are ignored; an optional sign, digits, one decimal point (always ".")
// and an exponent ("e" or "d" followed by digits) are read, and reading stops
// at the first character that cannot continue the number. No number gives 0.
// "12abc" -> 12, " 7.5" -> 7.5, "1 2" -> 12, "" -> 0, "abc" -> 0.
double leadingNumber(const QString& text);

// A value read from a text box, or why it was refused (error non-empty; the
// value is then 0 and must not be used).
template <typename T>
struct Parsed {
  T value{};
  std::string error;
  bool ok() const { return error.empty(); }
};

// ===================================================================
// Visual search
// ===================================================================

// Colour of the 0 bits in the strip (the 1 bits are black).
inline constexpr core::ColorRef kStripBackground = core::kPaleYellow;
// Visible height H of the strip in pixel rows, and its width in pixels.
inline constexpr int kStripHeight = 572;
inline constexpr int kStripWidth = 185;

// txtZeilenumbruch: the whole text must be a whole number from 1 to 32767
// (blanks around it allowed). "7" ok; "7.5", "0", "", "abc", "40000" refused.
Parsed<int16_t> parseRowWidth(const QString& text);
// txtOffset: a leading "0x" is dropped, the rest converted with HexToLong
// (non-hex characters count as zero digits); at most 7FFFFFFE. "0x10" and
// "10" both give 16; "" gives 0. The value is the 0-based offset.
Parsed<int32_t> parseOffset(const QString& text);
// txtPausetime: its leading number (0 when none), rounded half to even, in
// tenths of a second; refused outside 0 to 32767.
Parsed<int16_t> parsePauseTenths(const QString& text);

// The fullflash as the visual search reads it: opened once at Start, one
// read of N bytes per row at a 1-based position. The length is taken when
// the file is opened. Not copyable.
class FlashRowReader {
 public:
  FlashRowReader() = default;
  ~FlashRowReader();
  FlashRowReader(const FlashRowReader&) = delete;
  FlashRowReader& operator=(const FlashRowReader&) = delete;
  FlashRowReader(FlashRowReader&& other) noexcept;
  FlashRowReader& operator=(FlashRowReader&& other) noexcept;

  // Opens for reading; the error names the file's problem ("No such file or
  // directory", "Is a directory").
  core::Status open(const std::string& path);
  void close();
  bool isOpen() const { return fd_.valid(); }
  // L: the length in bytes at open().
  uint64_t length() const { return length_; }

  // Reads out.size() bytes at the 1-based position. Bytes that lie past the
  // end of the file (or before position 1, or that a failed read did not
  // deliver) are 0, so they show as background pixels. Returns how many
  // bytes came from the file.
  size_t readRow(int64_t position, std::span<uint8_t> out) const;
  // The same as a row text for PutLine: one character per byte.
  std::string readRowText(int64_t position, int16_t rowWidth) const;

 private:
  core::FileDescriptor fd_;
  uint64_t length_ = 0;
};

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

// Largest strip that renderStrip draws, in pixels (a row width of 32767 is
// 262,136 pixels wide).
inline constexpr int64_t kMaxStripPixels = 64ll * 1024 * 1024;

struct StripResult {
  QImage image;       // Format_RGB32; null on error
  int rows = 0;       // rows drawn (the image's height)
  std::string error;  // non-empty on error
};
// The strip of quendal-cli: row k (from pixel row 0) holds the N bytes at the
// 0-based offset + k * N, drawn with core::PutLine (1 bits black, 0 bits
// kStripBackground), 8 * N pixels wide. As in the visual search the row
// holding the file's last byte is the last one drawn (bytes past the end
// show as 0 bits), and the first row is drawn even when the offset lies at
// or past the end. At most maxRows rows.
StripResult renderStrip(const FlashRowReader& reader, int64_t offset, int16_t rowWidth,
                        int maxRows = kStripHeight);

// ===================================================================
// Hex string search
// ===================================================================

inline constexpr int kFirstShift = -97;
inline constexpr int kLastShift = 133;
inline constexpr int kCandidateCount = kLastShift - kFirstShift + 1;  // 231

// The result texts of a candidate's search.
inline constexpr std::string_view kFoundPrefix = "ja, Offset 0x";
inline constexpr std::string_view kResultNotFound = "nein";
inline constexpr std::string_view kResultNotSearched = "noch nicht gesucht";

struct Candidate {
  int shift = 0;             // kFirstShift .. kLastShift
  std::string hex;           // the list entry
  bool codesInRange = true;  // every shifted code stayed within 0..255
};

// The 231 candidates of a text, for the shifts -97 .. +133 in this order
// (entry k, from 0, has shift k - 97). Each character's code plus the shift
// is written in upper-case hex, at least two digits; a negative sum as its
// 16-bit two's complement (four digits), a sum above 255 in three digits.
// The QString form takes each character's Latin-1 code ("?" for characters
// that Latin-1 lacks); the byte form takes the bytes as codes.
std::vector<Candidate> makeCandidates(const QString& text);
std::vector<Candidate> makeCandidates(std::string_view codes);

// "ja, Offset 0x" + offset in upper-case hex.
std::string foundText(uint64_t offset);

// One hex string searched as the form's FastSearchString does it: the odd
// last digit dropped, each pair converted by HexToLong's rule, the image
// read in blocks of 2000 bytes with the carry of the last (length - 1)
// bytes, the first match reported. strSearch holds the pattern bytes on
// return. An empty pattern is "nein". This is the reference the fast search
// is measured against; the window uses searchCandidates().
std::string FastSearchString(std::string& strSearch, std::span<const uint8_t> image);

// One candidate: "nein" when a code left 0..255, else FastSearchString.
std::string searchCandidate(const Candidate& candidate, std::span<const uint8_t> image);

// Called now and then with bytes done and total, so the window can move
// SearchBar and process its events; answers whether to keep going.
using Progress = std::function<bool(uint64_t done, uint64_t total)>;

// All candidates at once, with the same results as searchCandidate for each
// (except that a pattern longer than 2001 bytes is found wherever it lies).
// When progress answers false the search ends there: what was found stays,
// every other result is "noch nicht gesucht".
// Candidates made by makeCandidates are all the same text shifted, so they
// share the differences between consecutive bytes: one pass over the image
// finds them all. Other lists are searched candidate by candidate.
std::vector<std::string> searchCandidates(const std::vector<Candidate>& candidates,
                                          std::span<const uint8_t> image,
                                          const Progress& progress = {});

// The search of the "search" button on a file: every result is "noch nicht
// gesucht" when the file cannot be read or a visual search is running, and
// also when the file changed while it was read (another program cut it
// short); *changed, when given, then names that change and is empty
// otherwise.
std::vector<std::string> searchCandidatesInFile(const std::vector<Candidate>& candidates,
                                                const std::string& fullflash,
                                                bool visualSearchRunning,
                                                const Progress& progress = {},
                                                std::string* changed = nullptr);

// ===================================================================
// Bitmap to hex
// ===================================================================

inline constexpr core::ColorRef kBitSetColour = core::rgb(255, 255, 0);  // yellow
inline constexpr core::ColorRef kBitClearColour = core::rgb(0, 0, 255);  // blue

// N: the picture's width in pixels / 8, rounded half to even (12 -> 2,
// 20 -> 2, 101 -> 13).
int16_t pictureRowWidth(int pixelWidth);

// Converts the picture row by row, left to right: an exactly black pixel
// (RGB 0, 0, 0) is a 1 bit and is repainted yellow, any other a 0 bit,
// repainted blue. The bits of all rows form one stream, eight to a byte
// (two upper-case hex digits); fewer than eight left at the end are dropped.
// afterRow(y) is called after each row (the window repaints and yields) and
// answers whether to keep going; when it answers false the conversion ends
// there and gives nothing. The QImage form converts a picture of another
// format to RGB32 first.
using RowDone = std::function<bool(int y)>;
std::string bitmapToHex(core::Surface& picture, const RowDone& afterRow = {});
std::string bitmapToHex(QImage& picture, const RowDone& afterRow = {});

// The trim after the conversion: TrimToRows(text, N) for the picture's
// width; with N == 0 (up to 4 pixels wide) the text is kept as it is.
QString trimToPictureRows(const QString& text, int pixelWidth);

// lblLen: (length / 2) in the locale's number format, without group
// separators, + " Bytes" ("2 Bytes", "7.5 Bytes"; "7,5 Bytes" in German).
QString lengthText(qsizetype textLength, const QLocale& locale = QLocale::system());

// ===================================================================
// Manual input
// ===================================================================

// Largest text that Split builds, in characters.
inline constexpr qsizetype kMaxSplitChars = 64ll * 1024 * 1024;

// txtZeilenumbruchManuell: its leading number; must be a whole number from
// 1 to 32767. txtSplitParts: the same, from 1 to 2147483647.
Parsed<int16_t> parseManualRowWidth(const QString& text);
Parsed<int32_t> parseSplitParts(const QString& text);

struct ManualEdit {
  QString text;         // the new text of txtInput (the old one on error)
  int rowsRemoved = 0;  // Split: one "zeile gelöscht" message for each
  std::string error;    // non-empty: nothing changes, show this instead
};
inline constexpr std::string_view kRowRemovedMessage = "zeile gelöscht";

// cmdVerify: TrimToRows(text, m); every character counts, line ends too.
ManualEdit verifyInput(const QString& text, const QString& rowWidthText);
// cmdSplit: trim, drop rows from the end until they divide into p parts,
// then p lines of equal length, each followed by CR LF.
ManualEdit splitInput(const QString& text, const QString& rowWidthText, const QString& partsText);

struct ManualView {
  std::vector<std::string> rows;  // row texts for PutLine (one char a byte)
  int16_t firstPixelRow = 5;      // rows[i] goes to pixel row 5 + i
  std::string error;              // non-empty: draw nothing, clear nothing
};
// cmdView: each pair of characters (a single one at an odd end) is one byte
// by HexToLong's rule; every complete row of m bytes is drawn; an incomplete
// last row is not. Rows that would lie below pixel row 32767 are left out.
ManualView viewInput(const QString& text, const QString& rowWidthText);

// ===================================================================
// Detect file editor
// ===================================================================

// txtNewZeilenumbruch: its leading number rounded half to even (7.5 -> 8,
// 6.5 -> 6, "12abc" -> 12, "" -> 0); refused outside -32768..32767.
Parsed<int16_t> parseElementWidth(const QString& text);

// The key of a new group: "c n" for the first n from count() + 1 upwards
// that no node uses.
std::string newGroupKey(const core::NodeTree& tree);

struct EditResult {
  int position = 0;   // the new node's position; 0 when nothing was added
  std::string error;  // non-empty: show it in a message box; nothing added
};

// cmdNewMainGroup: a root node with newGroupKey, the label, picture 2.
EditResult addGroup(core::NodeTree& tree, const std::string& label);

// cmdNewElement under the selected node (its 1-based position, 0 for none):
// nothing when no node or no group is selected; a message when the table is
// full or the width is refused; else row intRowCount + 1 gets the hex string
// as typed and the width, and a child "CH r" with the label, picture 4.
EditResult addElement(core::ElementTable& table, core::NodeTree& tree, int selectedPosition,
                      const std::string& label, const std::string& hex, const QString& widthText);

}  // namespace quendal
