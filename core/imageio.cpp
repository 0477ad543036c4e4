#include "imageio.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "atomicfile.h"

namespace core {

namespace {

// The decoder refuses any image buffer larger than this, whatever its header
// claimed: the largest picture we accept at four bytes a pixel.
constexpr int kAllocationLimitMiB = static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024));

LoadedPicture failure(std::string why) { return {QImage(), std::move(why)}; }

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

// Bytes of a device one at a time, read in pieces.
class ByteStream {
 public:
  explicit ByteStream(QIODevice& device) : device_(device) {}
  bool next(uint8_t& byte) {
    if (at_ == buffer_.size() && !refill()) return false;
    byte = static_cast<uint8_t>(buffer_[at_++]);
    return true;
  }
  bool skip(qint64 count) {
    while (count > 0) {
      if (at_ == buffer_.size() && !refill()) return false;
      const qint64 step = std::min(count, buffer_.size() - at_);
      at_ += step;
      count -= step;
    }
    return true;
  }

 private:
  bool refill() {
    buffer_ = device_.read(64 * 1024);
    at_ = 0;
    return !buffer_.isEmpty();
  }
  QIODevice& device_;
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

// Qt's PNG reader gives no size until it has read every chunk before the
// pixel data, so a huge header without them would be refused with no reason
// given. The size is the first thing in the header chunk.
std::optional<std::string> pngProblem(QIODevice& device) {
  const QByteArray head = peekHead(device, 24);
  if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1A\n") || head.mid(12, 4) != "IHDR")
    return std::nullopt;
  auto readBe = [&head](int offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(head[offset + i]);
    return value;
  };
  const uint32_t width = readBe(16), height = readBe(20);
  // Zero or more than 2^31 - 1 is no size at all; the decoder says so.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
  if (!withinLimits(width, height)) return tooLarge(width, height);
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

LoadedPicture decode(QIODevice& device) {
  QImageReader::setAllocationLimit(kAllocationLimitMiB);
  QImageReader reader(&device);
  if (!reader.canRead())
    return failure("cannot read picture: " + reader.errorString().toStdString());
  const PreCheck check = bitmapCheck(device);
  if (check.problem) return failure(*check.problem);
  if (auto problem = pngProblem(device)) return failure(*problem);
  // Qt's bitmap reader gives a top-down bitmap a negative height; an
  // unknown size has a width of -1.
  const QSize size = reader.size();
  const int64_t width = size.width(), height = std::abs(int64_t{size.height()});
  if (width <= 0 || height == 0)
    return failure("cannot read picture: its header gives no valid size");
  if (!withinLimits(width, height)) return failure(tooLarge(width, height));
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
  return {flattenOnWhite(image), std::string()};
}

}  // namespace

LoadedPicture loadPicture(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return failure("cannot open " + path.toStdString() + ": " + file.errorString().toStdString());
  return decode(file);
}

LoadedPicture loadPictureData(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return decode(buffer);
}

Status saveBitmap(const Surface& surface, int width, int height, const QString& path) {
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
  return writeFileAtomically(QFile::encodeName(path).toStdString(),
                             std::string_view(encoded.constData(), encoded.size()));
}

}  // namespace core
