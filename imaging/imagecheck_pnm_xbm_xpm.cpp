#include <cctype>

#include "imaging/imagecheck.h"

namespace core::imagefile {

namespace {

// Skips blanks and comments of a PBM, PGM or PPM file; false at the end of
// the file, else c is the first byte after them.
bool skipPnmBlanks(ByteStream& in, uint8_t& c) {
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
}

enum class Field { Read, Cut, Malformed };

// A header number and the one blank after it, which ends the header after
// the last number.
Field readPnmNumber(ByteStream& in, uint64_t& value) {
  uint8_t c;
  if (!skipPnmBlanks(in, c)) return Field::Cut;
  value = 0;
  while (c >= '0' && c <= '9') {
    value = std::min<uint64_t>(value * 10 + (c - '0'), uint64_t{1} << 40);
    if (!in.next(c)) return Field::Cut;
  }
  return value > 0 && isPnmSpace(c) ? Field::Read : Field::Malformed;
}

struct PnmHeader {
  int type = 0;  // 1 to 6, the digit after the P
  uint64_t width = 0, height = 0, maxValue = 1;
  uint64_t channels() const { return (type == 3 || type == 6) ? 3 : 1; }
};

// Step 1: the type, the size and (but for bitmaps) the largest value.
Field readPnmHeader(ByteStream& in, PnmHeader& header) {
  uint8_t type;
  if (!in.next(type)) return Field::Cut;
  header.type = type - '0';
  for (uint64_t* field : {&header.width, &header.height, &header.maxValue}) {
    if (field == &header.maxValue && (header.type == 1 || header.type == 4)) break;
    if (const Field read = readPnmNumber(in, *field); read != Field::Read) return read;
  }
  return Field::Read;
}

// Step 2, binary forms: the raster's length follows from the header.
std::optional<std::string> pnmRasterProblem(const PnmHeader& h, const ByteStream& in,
                                            QIODevice& device) {
  const uint64_t sampleBytes = h.maxValue > 255 ? 2 : 1;
  const uint64_t raster =
      h.type == 4 ? (h.width + 7) / 8 * h.height : h.width * h.height * h.channels() * sampleBytes;
  const uint64_t needed = static_cast<uint64_t>(in.offset()) + raster;
  const uint64_t present = static_cast<uint64_t>(device.size());
  if (present < needed) return cutOff(bytesOf(present, needed));
  return std::nullopt;
}

// Step 2, text forms: values separated by blanks, as many as the header says.
std::optional<std::string> pnmValuesProblem(const PnmHeader& h, ByteStream& in) {
  const uint64_t needed = h.width * h.height * h.channels();
  uint64_t values = 0;
  bool packed = false;  // bits written one after the other, which Qt reads as one number
  uint8_t c;
  while (values < needed && skipPnmBlanks(in, c)) {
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
    if (h.type == 1 && length > 1) packed = true;
    // A number that the file ends in may have lost digits; a bit cannot.
    if (ended && h.type != 1 && values == needed)
      return cutOff("it ends without a blank after its last pixel value");
  }
  if (values >= needed) return std::nullopt;
  if (packed) return "cannot read picture: its pixels are written without blanks between them";
  return cutOff("its pixel values end after " + std::to_string(values) + " of " +
                std::to_string(needed));
}

}  // namespace

// PBM, PGM and PPM: a header of numbers, then the raster. Its binary forms
// have a length that follows from the header; its text forms a count of
// values. Qt refuses both when they end early, but gives no reason.
std::optional<std::string> pnmProblem(QIODevice& device) {
  const std::string headerCut = cutOff("it ends inside its header");
  KeepPosition keep(device);
  if (!device.seek(1)) return headerCut;
  ByteStream in(device);
  PnmHeader header;
  switch (readPnmHeader(in, header)) {
    case Field::Read:
      break;
    case Field::Cut:
      return headerCut;
    case Field::Malformed:
      return std::nullopt;  // the decoder says what is wrong
  }
  const auto width = static_cast<int64_t>(header.width);
  const auto height = static_cast<int64_t>(header.height);
  if (!withinLimits(width, height)) return tooLarge(width, height);
  if (header.type >= 4) return pnmRasterProblem(header, in, device);
  return pnmValuesProblem(header, in);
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

}  // namespace core::imagefile
