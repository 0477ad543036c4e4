#include "imageio.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "atomicfile.h"
#include "posixfile.h"

namespace core {

namespace {

// The decoder refuses any image buffer larger than this, whatever its header
// claimed: the largest picture we accept at four bytes a pixel.
constexpr int kAllocationLimitMiB = static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024));

Result<QImage> failure(std::string why) { return Status::Error(std::move(why)); }

uint32_t readLe(const QByteArray& bytes, int offset, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

std::string tooLarge(int64_t width, int64_t height) {
  return "picture too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

bool withinLimits(int64_t width, int64_t height) {
  return width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// The first bytes of the device, which stays where it was: the reader may
// have moved through the headers already.
QByteArray peekHead(QIODevice& device, qint64 count) {
  const qint64 position = device.pos();
  QByteArray head;
  if (device.seek(0)) head = device.read(count);
  device.seek(position);
  return head;
}

// Puts the device back where it was when the scope ends.
class KeepPosition {
 public:
  explicit KeepPosition(QIODevice& device) : device_(device), position_(device.pos()) {}
  ~KeepPosition() { device_.seek(position_); }
  KeepPosition(const KeepPosition&) = delete;
  KeepPosition& operator=(const KeepPosition&) = delete;

 private:
  QIODevice& device_;
  qint64 position_;
};

// Bytes of a device one at a time, read in pieces; long skips seek.
class ByteStream {
 public:
  explicit ByteStream(QIODevice& device) : device_(device), start_(device.pos()) {}
  bool next(uint8_t& byte) {
    if (at_ == buffer_.size() && !refill()) return false;
    byte = static_cast<uint8_t>(buffer_[at_++]);
    ++consumed_;
    return true;
  }
  bool skip(qint64 count) {
    if (count <= 0) return count == 0;
    const qint64 buffered = std::min(count, buffer_.size() - at_);
    at_ += buffered;
    consumed_ += buffered;
    count -= buffered;
    if (count == 0) return true;
    const qint64 target = device_.pos() + count;
    if (target > device_.size() || !device_.seek(target)) return false;
    consumed_ += count;
    return true;
  }
  // Where the next byte lies in the device.
  qint64 offset() const { return start_ + consumed_; }

 private:
  bool refill() {
    buffer_ = device_.read(64 * 1024);
    at_ = 0;
    return !buffer_.isEmpty();
  }
  QIODevice& device_;
  qint64 start_;
  qint64 consumed_ = 0;
  QByteArray buffer_;
  qint64 at_ = 0;
};

struct RunWalk {
  bool complete = false;     // ended by its marker or after the last row
  int64_t rowsEnded = 0;     // rows the runs went past
  bool skipsPixels = false;  // a delta or an early end leaves pixels unwritten
};

// Follows the runs of RLE8 (fourBit false) or RLE4 data without decoding them.
// The decoder stops quietly where the data ends, so only this walk tells a
// cut-off file from a whole one.
RunWalk walkRuns(ByteStream& in, bool fourBit, int64_t width, int64_t height) {
  RunWalk walk;
  int64_t x = 0, y = 0;
  while (y < height) {
    walk.rowsEnded = y;
    uint8_t count, code;
    if (!in.next(count) || !in.next(code)) return walk;
    if (count != 0) {  // a run of count pixels
      x += count;
      continue;
    }
    switch (code) {
      case 0:  // end of line
        if (x < width) walk.skipsPixels = true;
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        if (y < height - 1 || x < width) walk.skipsPixels = true;
        walk.complete = true;
        return walk;
      case 2: {  // delta: move right and up
        uint8_t dx, dy;
        if (!in.next(dx) || !in.next(dy)) return walk;
        if (dx != 0 || dy != 0) walk.skipsPixels = true;
        x += dx;
        y += dy;
        break;
      }
      default: {  // code literal pixels, their bytes padded to 16 bits
        const qint64 bytes = fourBit ? (code + 1) / 2 : code;
        if (!in.skip(bytes + (bytes & 1))) return walk;
        x += code;
        break;
      }
    }
  }
  walk.rowsEnded = height;
  walk.complete = true;
  return walk;
}

// What the look before decoding found.
struct PreCheck {
  std::optional<std::string> problem;  // refuse the file with this message
  bool runLength = false;              // a run-length bitmap of width x height
  bool skipsPixels = false;
  int width = 0, height = 0;
};

// Bitmaps get a look of our own before Qt's decoder sees them. Its header
// check refuses some sizes without saying why, so the size is judged here
// with a clear message; and it stops quietly at the end of the data, handing
// back the missing rows as they were allocated, so a cut-off file would load
// as a picture with garbage in it. For the uncompressed kinds the length the
// file needs follows from its headers; run-length data is walked.
PreCheck bitmapCheck(QIODevice& device) {
  PreCheck check;
  const QByteArray head = peekHead(device, 50);
  if (head.size() < 26 || !head.startsWith("BM")) return check;
  const uint64_t dataOffset = readLe(head, 10, 4);
  const uint32_t infoSize = readLe(head, 14, 4);
  int64_t width, height;
  unsigned bitCount, compression = 0;
  uint64_t colours = 0;
  if (infoSize == 12) {
    width = readLe(head, 18, 2);
    height = readLe(head, 20, 2);
    bitCount = readLe(head, 24, 2);
  } else {
    if (head.size() < 34) return check;
    width = static_cast<int32_t>(readLe(head, 18, 4));
    height = std::abs(int64_t{static_cast<int32_t>(readLe(head, 22, 4))});  // < 0: top-down
    bitCount = readLe(head, 28, 2);
    compression = readLe(head, 30, 4);
    if (head.size() >= 50) colours = readLe(head, 46, 4);
  }
  if (width <= 0 || height == 0 || bitCount == 0) return check;  // Qt reports these
  if (!withinLimits(width, height)) {
    check.problem = tooLarge(width, height);
    return check;
  }
  const uint64_t present = static_cast<uint64_t>(device.size());
  if ((compression == 1 && bitCount == 8) || (compression == 2 && bitCount == 4)) {
    // The runs start at the data offset, or after the colour table when the
    // offset points into the headers.
    if (colours == 0) colours = uint64_t{1} << bitCount;
    const uint64_t afterTable = 14 + uint64_t{infoSize} + 4 * colours;
    const uint64_t start = std::max(dataOffset, afterTable);
    const qint64 position = device.pos();
    RunWalk walk;
    if (start <= present && device.seek(static_cast<qint64>(start))) {
      ByteStream in(device);
      walk = walkRuns(in, bitCount == 4, width, height);
    }
    device.seek(position);
    if (!walk.complete) {
      check.problem = "cannot read picture: the file is cut off (its runs end after " +
                      std::to_string(walk.rowsEnded) + " of " + std::to_string(height) + " rows)";
      return check;
    }
    check.runLength = true;
    check.skipsPixels = walk.skipsPixels;
    check.width = static_cast<int>(width);
    check.height = static_cast<int>(height);
    return check;
  }
  // Other compressions Qt refuses itself; 3 and 6 are bit-field masks over
  // plain pixel rows.
  if (compression != 0 && compression != 3 && compression != 6) return check;
  const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
  const uint64_t needed = dataOffset + stride * static_cast<uint64_t>(height);
  if (present >= needed) return check;
  check.problem = "cannot read picture: the file is cut off (" + std::to_string(present) + " of " +
                  std::to_string(needed) + " bytes)";
  return check;
}

uint32_t readBe(const QByteArray& bytes, int offset, int width) {
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

std::string cutOff(const std::string& how) {
  return "cannot read picture: the file is cut off (" + how + ")";
}

std::string bytesOf(uint64_t present, uint64_t needed) {
  return std::to_string(present) + " of " + std::to_string(needed) + " bytes";
}

// Qt's PNG reader gives no size until it has read every chunk before the
// pixel data, so a huge header without them would be refused with no reason
// given. The size is the first thing in the header chunk. The chunks are then
// walked to the end chunk: the decoder does not miss it.
std::optional<std::string> pngProblem(QIODevice& device) {
  const QByteArray head = peekHead(device, 24);
  if (!head.startsWith("\x89PNG\r\n\x1A\n")) return std::nullopt;
  if (head.size() < 24) return cutOff("its PNG chunks end before the end chunk");
  if (head.mid(12, 4) != "IHDR") return std::nullopt;
  const uint32_t width = readBe(head, 16, 4), height = readBe(head, 20, 4);
  // Zero or more than 2^31 - 1 is no size at all; the decoder says so.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
  if (!withinLimits(width, height)) return tooLarge(width, height);

  KeepPosition keep(device);
  if (!device.seek(8)) return std::nullopt;
  ByteStream in(device);
  for (;;) {
    uint8_t field[8];
    for (uint8_t& byte : field)
      if (!in.next(byte)) return cutOff("its PNG chunks end before the end chunk");
    const uint32_t length = uint32_t{field[0]} << 24 | field[1] << 16 | field[2] << 8 | field[3];
    // A length beyond 2^31 - 1 is the decoder's to refuse.
    if (length > 0x7FFFFFFFu) return std::nullopt;
    if (!in.skip(qint64{length} + 4)) return cutOff("its PNG chunks end before the end chunk");
    if (std::memcmp(field + 4, "IEND", 4) == 0) return std::nullopt;
  }
}

// GIF: blocks after the screen descriptor and its colour table, each image
// and extension a chain of sub-blocks, the whole ended by a trailer byte.
// Qt's decoder stops quietly where the data ends and hands back the rows it
// did not reach in the background colour.
std::optional<std::string> gifProblem(QIODevice& device) {
  const std::string cut = cutOff("its GIF blocks end before the trailer");
  KeepPosition keep(device);
  if (!device.seek(0)) return cut;
  ByteStream in(device);
  auto skipColourTable = [&in](uint8_t packed) {
    return (packed & 0x80) == 0 || in.skip(3 << ((packed & 7) + 1));
  };
  auto skipSubBlocks = [&in] {
    for (;;) {
      uint8_t size;
      if (!in.next(size)) return false;
      if (size == 0) return true;
      if (!in.skip(size)) return false;
    }
  };
  uint8_t packed;
  if (!in.skip(10) || !in.next(packed) || !in.skip(2) || !skipColourTable(packed)) return cut;
  for (;;) {
    const qint64 at = in.offset();
    uint8_t introducer;
    if (!in.next(introducer)) return cut;
    switch (introducer) {
      case 0x3B:  // trailer
        return std::nullopt;
      case 0x21:  // extension: its label, then sub-blocks
        if (!in.skip(1) || !skipSubBlocks()) return cut;
        break;
      case 0x2C:  // image: descriptor, colour table, code size, sub-blocks
        if (!in.skip(8) || !in.next(packed) || !skipColourTable(packed) || !in.skip(1) ||
            !skipSubBlocks())
          return cut;
        break;
      default:
        return "cannot read picture: its GIF blocks are damaged (a block of unknown kind at byte " +
               std::to_string(at) + ")";
    }
  }
}

// JPEG: segments of a length each, a scan's coded data after its header
// running to the next marker, the whole ended by the end-of-image marker.
// Qt's decoder fills what a cut-off scan lacks with grey.
std::optional<std::string> jpegProblem(QIODevice& device) {
  const std::string cut = cutOff("its JPEG data ends before the end-of-image marker");
  KeepPosition keep(device);
  if (!device.seek(2)) return cut;  // after the start-of-image marker
  ByteStream in(device);
  uint8_t byte, marker = 0;
  bool markerRead = false;  // a scan's data ended at this marker
  for (;;) {
    if (!markerRead) {
      // Decoders pass over stray bytes before a marker, and 0xFF may repeat as fill.
      do {
        if (!in.next(byte)) return cut;
      } while (byte != 0xFF);
      do {
        if (!in.next(marker)) return cut;
      } while (marker == 0xFF);
    }
    markerRead = false;
    if (marker == 0xD9) return std::nullopt;  // end of image
    // Markers without a length: restarts, start of image, and 0xFF 0x00 out of place.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    const qint64 at = in.offset();
    uint8_t high, low;
    if (!in.next(high) || !in.next(low)) return cut;
    const int length = high << 8 | low;
    if (length < 2)
      return "cannot read picture: its JPEG data is damaged (a segment length of " +
             std::to_string(length) + " at byte " + std::to_string(at) + ")";
    if (!in.skip(length - 2)) return cut;
    if (marker != 0xDA) continue;
    // The scan's coded data: 0xFF 0x00 is a data byte 0xFF; restart markers
    // lie inside it; any other marker ends it.
    for (;;) {
      if (!in.next(byte)) return cut;
      if (byte != 0xFF) continue;
      do {
        if (!in.next(marker)) return cut;
      } while (marker == 0xFF);
      if (marker != 0x00 && (marker < 0xD0 || marker > 0xD7)) break;
    }
    markerRead = true;
  }
}

bool isPnmSpace(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// PBM, PGM and PPM: a header of numbers, then the raster. Its binary forms
// have a length that follows from the header; its text forms a count of
// values. Qt refuses both when they end early, but gives no reason.
std::optional<std::string> pnmProblem(QIODevice& device) {
  const std::string headerCut = cutOff("it ends inside its header");
  KeepPosition keep(device);
  if (!device.seek(1)) return headerCut;
  ByteStream in(device);
  uint8_t type;
  if (!in.next(type)) return headerCut;
  type -= '0';
  // Skips blanks and comments; false at the end of the file.
  auto skipBlanks = [&in](uint8_t& c) {
    for (;;) {
      if (!in.next(c)) return false;
      if (c == '#') {
        do {
          if (!in.next(c)) return false;
        } while (c != '\n' && c != '\r');
      } else if (!isPnmSpace(c)) {
        return true;
      }
    }
  };
  enum class Field { Read, Cut, Malformed };
  // A header number and the one blank after it, which ends the header
  // after the last number.
  auto number = [&](uint64_t& value) {
    uint8_t c;
    if (!skipBlanks(c)) return Field::Cut;
    value = 0;
    while (c >= '0' && c <= '9') {
      value = std::min<uint64_t>(value * 10 + (c - '0'), uint64_t{1} << 40);
      if (!in.next(c)) return Field::Cut;
    }
    return value > 0 && isPnmSpace(c) ? Field::Read : Field::Malformed;
  };
  uint64_t width, height, maxValue = 1;
  for (uint64_t* field : {&width, &height, &maxValue}) {
    if (field == &maxValue && (type == 1 || type == 4)) break;
    switch (number(*field)) {
      case Field::Read:
        break;
      case Field::Cut:
        return headerCut;
      case Field::Malformed:
        return std::nullopt;  // the decoder says what is wrong
    }
  }
  if (!withinLimits(static_cast<int64_t>(width), static_cast<int64_t>(height)))
    return tooLarge(static_cast<int64_t>(width), static_cast<int64_t>(height));
  const uint64_t channels = (type == 3 || type == 6) ? 3 : 1;
  if (type >= 4) {
    const uint64_t sampleBytes = maxValue > 255 ? 2 : 1;
    const uint64_t raster =
        type == 4 ? (width + 7) / 8 * height : width * height * channels * sampleBytes;
    const uint64_t needed = static_cast<uint64_t>(in.offset()) + raster;
    const uint64_t present = static_cast<uint64_t>(device.size());
    if (present < needed) return cutOff(bytesOf(present, needed));
    return std::nullopt;
  }
  // Text forms: values separated by blanks.
  const uint64_t needed = width * height * channels;
  uint64_t values = 0;
  bool packed = false;  // bits written one after the other, which Qt reads as one number
  uint8_t c;
  while (values < needed && skipBlanks(c)) {
    int length = 1;
    bool ended = false;
    for (;;) {
      if (!in.next(c)) {
        ended = true;
        break;
      }
      if (isPnmSpace(c) || c == '#') break;
      ++length;
    }
    if (c == '#') {
      while (c != '\n' && c != '\r' && in.next(c)) {
      }
    }
    ++values;
    if (type == 1 && length > 1) packed = true;
    // A number that the file ends in may have lost digits; a bit cannot.
    if (ended && type != 1 && values == needed)
      return cutOff("it ends without a blank after its last pixel value");
  }
  if (values >= needed) return std::nullopt;
  if (packed) return "cannot read picture: its pixels are written without blanks between them";
  return cutOff("its pixel values end after " + std::to_string(values) + " of " +
                std::to_string(needed));
}

// XBM: C source, a list of bytes written 0x00 between braces. Qt's reader
// leaves the rows that the list does not reach blank, takes only the first
// two digits of a wider value, and reads a line in pieces of 299 characters,
// losing a value that straddles two pieces.
std::optional<std::string> xbmProblem(QIODevice& device, QSize size) {
  if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
  const uint64_t needed = uint64_t((size.width() + 7) / 8) * static_cast<uint64_t>(size.height());
  KeepPosition keep(device);
  if (!device.seek(0)) return std::nullopt;
  ByteStream in(device);
  int lineLength = 0;
  bool tooLong = false;
  auto next = [&](uint8_t& c) {
    if (!in.next(c)) return false;
    if (c == '\n') {
      lineLength = 0;
    } else if (++lineLength > 298) {
      tooLong = true;
    }
    return true;
  };
  uint8_t c;
  do {
    if (!next(c)) return cutOff("it ends before its pixel bytes");
  } while (c != '{');
  uint64_t values = 0;
  auto isHex = [](uint8_t d) { return std::isxdigit(d) != 0; };
  for (;;) {
    if (!next(c)) {
      if (values < needed)
        return cutOff("its pixel bytes end after " + std::to_string(values) + " of " +
                      std::to_string(needed));
      return cutOff("its XBM data ends before the closing brace");
    }
    if (tooLong) return "cannot read picture: a line of its XBM data is longer than 298 characters";
    if (c == '}') break;
    if (c == ',' || isPnmSpace(c)) continue;
    const qint64 at = in.offset() - 1;
    uint8_t x = 0, high = 0, low = 0;
    const bool whole = next(x) && next(high) && next(low);
    if (c != '0' || x != 'x' || !isHex(high) || !isHex(low)) {
      if (!whole)
        return cutOff("its pixel bytes end after " + std::to_string(values) + " of " +
                      std::to_string(needed));
      return "cannot read picture: its XBM data holds a value that is not a byte written 0x00 "
             "(at byte " +
             std::to_string(at) + ")";
    }
    ++values;
  }
  if (values < needed)
    return "cannot read picture: its XBM data holds " + std::to_string(values) + " of the " +
           std::to_string(needed) + " pixel bytes";
  return std::nullopt;
}

// XPM: C source, the picture as quoted strings between braces. Qt refuses
// missing rows itself; the closing brace tells that the file is whole.
std::optional<std::string> xpmProblem(QIODevice& device) {
  KeepPosition keep(device);
  if (!device.seek(0)) return std::nullopt;
  ByteStream in(device);
  enum class State { Code, Text, Comment } state = State::Code;
  uint8_t c, previous = 0;
  while (in.next(c)) {
    switch (state) {
      case State::Code:
        if (c == '}') return std::nullopt;
        if (c == '"') state = State::Text;
        if (c == '*' && previous == '/') {
          state = State::Comment;
          c = 0;  // "/*/" opens a comment and does not close it
        }
        break;
      case State::Text:
        if (c == '"') state = State::Code;
        break;
      case State::Comment:
        if (c == '/' && previous == '*') state = State::Code;
        break;
    }
    previous = c;
  }
  return cutOff("its XPM data ends before the closing brace");
}

// ICO and CUR: a directory of pictures, each a PNG or a bitmap without its
// file header whose rows are followed by a 1-bit mask. Qt reads the first.
// The directory has one byte for each side, 0 meaning 256; Qt takes the
// size from there, so a bitmap of 300 rows is read as 44 rows and one of
// another size than the directory says is misread too. It also reads every
// bitmap as uncompressed with a 40-byte header, and a 1-bit one as having
// two colours.
std::optional<std::string> iconProblem(QIODevice& device) {
  const QByteArray head = peekHead(device, 22);
  if (head.size() < 22) return cutOff("it ends inside its directory");
  const int directoryWidth = head[6] != 0 ? static_cast<uint8_t>(head[6]) : 256;
  const int directoryHeight = head[7] != 0 ? static_cast<uint8_t>(head[7]) : 256;
  const uint32_t entryBitCount = readLe(head, 12, 2);
  const uint64_t entryBytes = readLe(head, 14, 4), entryOffset = readLe(head, 18, 4);
  const uint64_t present = static_cast<uint64_t>(device.size());

  KeepPosition keep(device);
  QByteArray header;
  if (entryOffset < present && device.seek(static_cast<qint64>(entryOffset)))
    header = device.read(40);
  if (header.startsWith("\x89PNG\r\n\x1A\n")) {
    // Qt hands the PNG's bytes to its PNG reader, which reads it at its own size.
    if (entryOffset + entryBytes > present)
      return cutOff(bytesOf(present, entryOffset + entryBytes));
    device.seek(static_cast<qint64>(entryOffset));
    QBuffer png;
    png.setData(device.read(static_cast<qint64>(entryBytes)));
    png.open(QIODevice::ReadOnly);
    return pngProblem(png);
  }
  if (header.size() < 40) return cutOff(bytesOf(present, entryOffset + 40));
  const uint32_t headerSize = readLe(header, 0, 4);
  const int64_t width = static_cast<int32_t>(readLe(header, 4, 4));
  const int64_t height = static_cast<int32_t>(readLe(header, 8, 4)) / 2;  // picture and mask
  const uint32_t headerBitCount = readLe(header, 14, 2);
  const uint32_t compression = readLe(header, 16, 4);
  const uint64_t coloursUsed = readLe(header, 32, 4);
  if (headerSize != 40)
    return "cannot read picture: the icon's bitmap has a header of " + std::to_string(headerSize) +
           " bytes, which is not read";
  if (compression != 0)
    return "cannot read picture: the icon's bitmap is compressed, which is not read";
  if (width <= 0 || height <= 0) return std::nullopt;  // the decoder says so
  if (width > 256 || height > 256)
    return "cannot read picture: the icon is " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels, more than the 256 x 256 an icon can have";
  // Qt turns a side of 0 into the bitmap's own, not into 256.
  const int readWidth = head[6] != 0 ? directoryWidth : static_cast<int>(width);
  const int readHeight = head[7] != 0 ? directoryHeight : static_cast<int>(height);
  if (readWidth != width || readHeight != height)
    return "cannot read picture: the icon's directory gives " + std::to_string(directoryWidth) +
           " x " + std::to_string(directoryHeight) + " pixels, its bitmap " +
           std::to_string(width) + " x " + std::to_string(height);
  const uint32_t bitCount = headerBitCount != 0 ? headerBitCount : entryBitCount;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    return std::nullopt;  // the decoder refuses these
  const uint64_t colours = bitCount > 8 ? 0 : (coloursUsed != 0 ? coloursUsed : 1u << bitCount);
  // Qt reads a 1-bit bitmap of more or fewer colours a byte to a pixel.
  if (bitCount == 1 && colours != 2)
    return "cannot read picture: the icon's 1-bit bitmap has " + std::to_string(colours) +
           " colours, which is not read";
  const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
  const uint64_t maskStride = (static_cast<uint64_t>(width) + 31) / 32 * 4;
  const uint64_t needed =
      entryOffset + 40 + 4 * colours + (stride + maskStride) * static_cast<uint64_t>(height);
  if (present < needed) return cutOff(bytesOf(present, needed));
  return std::nullopt;
}

// The formats read here, told apart by their first bytes whatever the file
// is called. Each has a check above that the file is whole and is read as
// it is meant: several of Qt's readers stop quietly where the data ends and
// hand back a picture with the rest blank, grey or as memory held it. A
// format without such a check is not read, even where a Qt plugin could.
enum class Kind { Bmp, Png, Gif, Jpeg, Ico, Cur, Pbm, Pgm, Ppm, Xbm, Xpm };

constexpr const char* kFormatsRead = "BMP, PNG, GIF, JPEG, ICO, CUR, PBM, PGM, PPM, XBM and XPM";

const char* qtFormat(Kind kind) {
  switch (kind) {
    case Kind::Bmp:
      return "bmp";
    case Kind::Png:
      return "png";
    case Kind::Gif:
      return "gif";
    case Kind::Jpeg:
      return "jpeg";
    case Kind::Ico:
      return "ico";
    case Kind::Cur:
      return "cur";
    case Kind::Pbm:
      return "pbm";
    case Kind::Pgm:
      return "pgm";
    case Kind::Ppm:
      return "ppm";
    case Kind::Xbm:
      return "xbm";
    case Kind::Xpm:
      return "xpm";
  }
  return "";
}

std::optional<Kind> kindOf(const QByteArray& head) {
  auto starts = [&head](const char* magic, qsizetype size) {
    return head.size() >= size &&
           std::memcmp(head.constData(), magic, static_cast<size_t>(size)) == 0;
  };
  if (starts("BM", 2)) return Kind::Bmp;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return Kind::Png;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Kind::Gif;
  if (starts("\xFF\xD8\xFF", 3)) return Kind::Jpeg;
  // An icon directory holds at least one picture; a Targa file can begin
  // like one of cursors, with a count of 0.
  if (head.size() >= 6 && readLe(head, 4, 2) != 0) {
    if (starts("\0\0\1\0", 4)) return Kind::Ico;
    if (starts("\0\0\2\0", 4)) return Kind::Cur;
  }
  if (starts("/* XPM", 6)) return Kind::Xpm;
  if (head.size() >= 3 && head[0] == 'P' &&
      (isPnmSpace(static_cast<uint8_t>(head[2])) || head[2] == '#')) {
    switch (head[1]) {
      case '1':
      case '4':
        return Kind::Pbm;
      case '2':
      case '5':
        return Kind::Pgm;
      case '3':
      case '6':
        return Kind::Ppm;
      default:
        break;
    }
  }
  // Qt's XBM reader takes the first line that starts with '#' for the width.
  for (qsizetype at = 0; at < head.size();) {
    if (head[at] == '#') {
      if (head.mid(at, 7) == "#define") return Kind::Xbm;
      break;
    }
    at = head.indexOf('\n', at);
    if (at < 0) break;
    ++at;
  }
  return std::nullopt;
}

// Transparent parts are shown over white, the background of every picture.
QImage flattenOnWhite(const QImage& image) {
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  QImage out(argb.size(), QImage::Format_RGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const int alpha = qAlpha(in[x]);
      auto blend = [alpha](int c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
      to[x] = qRgb(blend(qRed(in[x])), blend(qGreen(in[x])), blend(qBlue(in[x])));
    }
  }
  return out;
}

Result<QImage> decode(QIODevice& device) {
  QImageReader::setAllocationLimit(kAllocationLimitMiB);
  const QByteArray head = peekHead(device, 4096);
  if (head.isEmpty()) return failure("cannot read picture: the file is empty");
  const std::optional<Kind> kind = kindOf(head);
  if (!kind)
    return failure(std::string("cannot read picture: its format is not one of those read here (") +
                   kFormatsRead + ")");
  PreCheck check;
  std::optional<std::string> problem;
  switch (*kind) {
    case Kind::Bmp:
      check = bitmapCheck(device);
      problem = check.problem;
      break;
    case Kind::Png:
      problem = pngProblem(device);
      break;
    case Kind::Gif:
      problem = gifProblem(device);
      break;
    case Kind::Jpeg:
      problem = jpegProblem(device);
      break;
    case Kind::Ico:
    case Kind::Cur:
      problem = iconProblem(device);
      break;
    case Kind::Pbm:
    case Kind::Pgm:
    case Kind::Ppm:
      problem = pnmProblem(device);
      break;
    case Kind::Xpm:
      problem = xpmProblem(device);
      break;
    case Kind::Xbm:
      break;  // needs the size that Qt reads, below
  }
  if (problem) return failure(*problem);
  // Only the reader of the format found: another could take the bytes for
  // something that was not checked.
  QImageReader reader(&device, qtFormat(*kind));
  reader.setAutoDetectImageFormat(false);
  if (!reader.canRead())
    return failure("cannot read picture: " + reader.errorString().toStdString());
  // Qt's bitmap reader gives a top-down bitmap a negative height; an
  // unknown size has a width of -1.
  const QSize size = reader.size();
  const int64_t width = size.width(), height = std::abs(int64_t{size.height()});
  if (width <= 0 || height == 0)
    return failure("cannot read picture: its header gives no valid size");
  if (!withinLimits(width, height)) return failure(tooLarge(width, height));
  if (*kind == Kind::Xbm) {
    if (auto xbm = xbmProblem(device, size)) return failure(*xbm);
  }
  // Qt decodes runs into the image it is given when the size and format fit,
  // and leaves the pixels that the runs skip as they were: cleared here, they
  // come out in colour 0 and not as whatever the memory held before.
  QImage image;
  if (check.runLength) {
    image = QImage(check.width, check.height, QImage::Format_Indexed8);
    if (image.isNull()) return failure("not enough memory for the picture");
    image.fill(0u);
  }
  const uchar* const cleared = image.constBits();
  if (!reader.read(&image))
    return failure("cannot read picture: " + reader.errorString().toStdString());
  if (check.skipsPixels && image.constBits() != cleared)
    return failure("cannot read picture: its runs leave pixels unwritten");
  QImage flat = flattenOnWhite(image);
  // A conversion without the memory for it gives a null image, and no words.
  if (flat.isNull()) return failure(std::string());
  return flat;
}

}  // namespace

Result<QImage> loadPicture(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return failure("cannot open " + path.toStdString() + ": " + file.errorString().toStdString());
  return decode(file);
}

Result<QImage> loadPictureFile(const std::string& path) {
  FileDescriptor fd = openForReading(path);
  if (!fd.valid()) return failure("cannot open " + path + ": " + errnoText(errno));
  QFile file;
  if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    return failure("cannot open " + path + ": " + file.errorString().toStdString());
  fd.release();
  return decode(file);
}

Result<QImage> loadPictureData(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return decode(buffer);
}

Status saveBitmap(const Surface& surface, int width, int height, const QString& path) {
  return saveBitmap(surface, width, height, QFile::encodeName(path).toStdString());
}

Status saveBitmap(const Surface& surface, int width, int height, const std::string& path) {
  if (width <= 0 || height <= 0)
    return Status::Error("cannot save an empty picture (" + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels)");
  // Parts beyond the surface are white, like a fresh picture box.
  QImage picture(width, height, QImage::Format_RGB32);
  if (picture.isNull()) return Status::Error("not enough memory for the picture");
  picture.fill(toArgb(kWhite));
  const int copyWidth = std::min(width, surface.width());
  for (int y = 0; y < std::min(height, surface.height()); ++y)
    std::memcpy(picture.scanLine(y), surface.image().constScanLine(y),
                static_cast<size_t>(copyWidth) * sizeof(uint32_t));

  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "BMP");
  if (!writer.write(picture))
    return Status::Error("cannot encode the bitmap: " + writer.errorString().toStdString());
  buffer.close();
  return writeFileAtomically(
      path, std::string_view(encoded.constData(), static_cast<size_t>(encoded.size())));
}

}  // namespace core
