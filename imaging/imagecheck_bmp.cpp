#include <cstdlib>

#include "imaging/imagecheck.h"

namespace core::imagefile {

namespace {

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

// Bitmaps get a look of our own before Qt's decoder sees them. Its header
// check refuses some sizes without saying why, so the size is judged here
// with a clear message; and it stops quietly at the end of the data, handing
// back the missing rows as they were allocated, so a cut-off file would load
// as a picture with garbage in it. For the uncompressed kinds the length the
// file needs follows from its headers; run-length data is walked.

// A run-length bitmap of width x height whose runs begin at start: walked
// to its end, as the decoder does not say where its data ran out.
PreCheck runLengthCheck(QIODevice& device, uint64_t start, bool fourBit, int64_t width,
                        int64_t height) {
  PreCheck check;
  const uint64_t present = static_cast<uint64_t>(device.size());
  const qint64 position = device.pos();
  RunWalk walk;
  if (start <= present && device.seek(static_cast<qint64>(start))) {
    ByteStream in(device);
    walk = walkRuns(in, fourBit, width, height);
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

}  // namespace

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
    return runLengthCheck(device, std::max(dataOffset, afterTable), bitCount == 4, width, height);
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

}  // namespace core::imagefile
