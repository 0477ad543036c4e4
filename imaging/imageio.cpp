#include "imaging/imageio.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/atomicfile.h"
#include "core/posixfile.h"
#include "imaging/imagecheck.h"
#include "imaging/imagekind.h"

namespace core {

namespace {

using namespace imagefile;

// The decoder refuses any image buffer larger than this, whatever its header
// claimed: the largest picture we accept at four bytes a pixel.
constexpr int kAllocationLimitMiB = static_cast<int>(kMaxPicturePixels * 4 / (qint64{1024} * 1024));

Result<QImage> failure(std::string why) { return Status::Error(std::move(why)); }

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

// The check of the file's format before it is decoded (the bitmap's also
// fills check); XBM's needs the size that Qt reads, and comes later.
std::optional<std::string> checkBeforeDecoding(Kind kind, QIODevice& device, PreCheck& check) {
  switch (kind) {
    case Kind::Bmp:
      check = bitmapCheck(device);
      return check.problem;
    case Kind::Png:
      return pngProblem(device);
    case Kind::Gif:
      return gifProblem(device);
    case Kind::Jpeg:
      return jpegProblem(device);
    case Kind::Ico:
    case Kind::Cur:
      return iconProblem(device);
    case Kind::Pbm:
    case Kind::Pgm:
    case Kind::Ppm:
      return pnmProblem(device);
    case Kind::Xpm:
      return xpmProblem(device);
    case Kind::Xbm:
      break;
  }
  return std::nullopt;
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
  if (std::optional<std::string> problem = checkBeforeDecoding(*kind, device, check))
    return failure(*problem);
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
  // What the reader decoded need not have the size it reported before (Qt's
  // GIF reader reports the first frame's and decodes the whole screen).
  if (!withinLimits(image.width(), image.height()))
    return failure(tooLarge(image.width(), image.height()));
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