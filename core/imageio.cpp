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

// Bitmaps get a look of our own before Qt's decoder sees them. Its header
// check refuses some sizes without saying why, so the size is judged here
// with a clear message; and it stops quietly at the end of the data, handing
// back the missing rows as they were allocated, so a cut-off file would load
// as a picture with garbage in it. For the uncompressed kinds the length the
// file needs follows from its headers.
std::optional<std::string> bitmapProblem(QIODevice& device) {
  // The reader may have moved through the headers already; look afresh.
  const qint64 position = device.pos();
  QByteArray head;
  if (device.seek(0)) head = device.read(34);
  device.seek(position);
  if (head.size() < 26 || !head.startsWith("BM")) return std::nullopt;
  const uint64_t dataOffset = readLe(head, 10, 4);
  const uint32_t infoSize = readLe(head, 14, 4);
  int64_t width, height;
  unsigned bitCount, compression = 0;
  if (infoSize == 12) {
    width = readLe(head, 18, 2);
    height = readLe(head, 20, 2);
    bitCount = readLe(head, 24, 2);
  } else {
    if (head.size() < 34) return std::nullopt;
    width = static_cast<int32_t>(readLe(head, 18, 4));
    height = std::abs(int64_t{static_cast<int32_t>(readLe(head, 22, 4))});  // < 0: top-down
    bitCount = readLe(head, 28, 2);
    compression = readLe(head, 30, 4);
  }
  if (width <= 0 || height == 0 || bitCount == 0) return std::nullopt;  // Qt reports these
  if (!withinLimits(width, height)) return tooLarge(width, height);
  // Run-length encoded data has no fixed length; 3 and 6 are bit-field masks
  // over plain pixel rows.
  if (compression != 0 && compression != 3 && compression != 6) return std::nullopt;
  const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
  const uint64_t needed = dataOffset + stride * static_cast<uint64_t>(height);
  const uint64_t present = static_cast<uint64_t>(device.size());
  if (present >= needed) return std::nullopt;
  return "cannot read picture: the file is cut off (" + std::to_string(present) + " of " +
         std::to_string(needed) + " bytes)";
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
  if (auto problem = bitmapProblem(device)) return failure(*problem);
  // Qt's bitmap reader gives a top-down bitmap a negative height; an
  // unknown size has a width of -1.
  const QSize size = reader.size();
  const int64_t width = size.width(), height = std::abs(int64_t{size.height()});
  if (width <= 0 || height == 0)
    return failure("cannot read picture: its header gives no valid size");
  if (!withinLimits(width, height)) return failure(tooLarge(width, height));
  QImage image = reader.read();
  if (image.isNull()) return failure("cannot read picture: " + reader.errorString().toStdString());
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
