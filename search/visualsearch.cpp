#include "search/visualsearch.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <climits>
#include <limits>

#include "core/mathconv.h"
#include "imaging/raster.h"
#include "search/numbercodes.h"

namespace quendal {

// ---------------------------------------------------------------------------
// Inputs

core::Result<int16_t> parseRowWidth(const QString& text) {
  const double value = strictNumber(text);
  if (!isWhole(value) || value < 1 || value > 32767) {
    return core::Status::Error("The row width must be a whole number of bytes from 1 to 32767.");
  }
  return static_cast<int16_t>(value);
}

core::Result<int32_t> parseOffset(const QString& text) {
  // One byte per character, so that HexToLong counts the positions of the
  // characters the user sees.
  const QByteArray latin = text.toLatin1();
  return parseOffsetCodes(std::string_view(latin.constData(), static_cast<size_t>(latin.size())));
}

core::Result<int16_t> parsePauseTenths(const QString& text) {
  const double value = core::roundHalfEven(leadingNumber(text));
  if (!(value >= 0 && value <= 32767)) {
    return core::Status::Error(
        "The pause time must be a number of tenths of a second from 0 to 32767.");
  }
  return static_cast<int16_t>(value);
}

// ---------------------------------------------------------------------------
// Position display and scroll bar

std::string kBytesText(int64_t position) {
  return std::to_string(core::divideRoundHalfEven(position, 1024));
}

std::string posOffsetText(int64_t position) {
  const int64_t offset = position - 1;
  if (offset < 0) return "-0x" + core::upperHex(static_cast<uint64_t>(-offset));
  return "0x" + core::upperHex(static_cast<uint64_t>(offset));
}

ScrollScale::ScrollScale(uint64_t fileLength) {
  // round(L / 1000) stays within 32767 up to this length.
  constexpr uint64_t kThousandsLimit = 32'767'499;
  if (fileLength > kThousandsLimit) {
    constexpr uint64_t kStep = 1000ull * kMaxValue;
    const uint64_t thousands = fileLength / kStep + (fileLength % kStep != 0 ? 1 : 0);
    unit_ = static_cast<int64_t>(std::min<uint64_t>(
        thousands * 1000, static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 2)));
  }
  const uint64_t maxLength = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  const int64_t length = static_cast<int64_t>(std::min(fileLength, maxLength));
  maximum_ =
      static_cast<int>(std::min<int64_t>(core::divideRoundHalfEven(length, unit_), kMaxValue));
}

int ScrollScale::valueFor(int64_t position) const {
  const int64_t value = core::divideRoundHalfEven(position, unit_);
  return static_cast<int>(std::clamp<int64_t>(value, 0, maximum_));
}

int64_t ScrollScale::positionFor(int value) const {
  const int64_t position = static_cast<int64_t>(value) * unit_;
  return position <= 0 ? 1 : position;
}

// ---------------------------------------------------------------------------
// The strip's drawing rows

RowStep StripCursor::next(bool forward) {
  RowStep step;
  const bool moving = forward ? y_ >= height_ : y_ <= 1;
  if (moving) {
    if (count_ >= height_) {
      count_ = 0;
      step.pause = true;
    }
    ++count_;
    step.move = forward ? RowStep::Move::Up : RowStep::Move::Down;
    y_ = static_cast<int16_t>(forward ? height_ : 1);
  } else {
    ++count_;
    y_ = static_cast<int16_t>(forward ? y_ + 1 : y_ - 1);
  }
  step.y = y_;
  return step;
}

// ---------------------------------------------------------------------------
// One search

VisualSearchRun::VisualSearchRun(const core::FlashRowReader& reader, int16_t rowWidth,
                                 int32_t startOffset, int visibleHeight, int16_t pauseTenths)
    : reader_(reader),
      rowWidth_(rowWidth),
      length_(static_cast<int64_t>(reader.length())),
      position_(static_cast<int64_t>(startOffset) + 1),
      cursor_(visibleHeight),
      scroll_(static_cast<uint64_t>(length_)),
      progressEnd_(length_ + 100),
      progressUnit_(std::max<int64_t>(1, progressEnd_ / INT_MAX + 1)),
      pauseTenths_(pauseTenths) {}

void VisualSearchRun::followScrollBar(int value) {
  if (value != scroll_.valueFor(position_)) position_ = scroll_.positionFor(value);
}

VisualSearchRun::Row VisualSearchRun::readRow(bool forward) {
  Row row;
  row.offset = position_ - 1;
  row.bytes = reader_.readRowText(position_, rowWidth_);
  position_ += forward ? rowWidth_ : -rowWidth_;
  if (position_ > length_) {
    row.end = End::EndOfFile;
  } else if (position_ < 1) {
    row.end = End::StartOfFile;
    position_ = 1;
  }
  return row;
}

int64_t VisualSearchRun::shownPosition() const {
  return std::min(position_, std::max<int64_t>(length_, 1));
}

int VisualSearchRun::progressMaximum() const {
  return static_cast<int>(progressEnd_ / progressUnit_);
}

int VisualSearchRun::progressValue() const {
  return static_cast<int>(std::clamp<int64_t>(position_, 0, progressEnd_) / progressUnit_);
}

void VisualSearchRun::offerPauseTime(const core::Result<int16_t>& typed) {
  if (typed.ok()) pauseTenths_ = *typed;
}

// ---------------------------------------------------------------------------
// Strip of quendal-cli

core::Result<StripBytes> readStripBytes(const core::FlashRowReader& reader, int64_t offset,
                                        int16_t rowWidth, int maxRows) {
  if (!reader.isOpen()) return core::Status::Error("The fullflash is not open.");
  if (rowWidth < 1)
    return core::Status::Error("The row width must be a whole number of bytes from 1 to 32767.");
  if (maxRows < 1 || maxRows > 32767)
    return core::Status::Error("The number of rows must be a whole number from 1 to 32767.");
  if (offset < 0) offset = 0;
  const int64_t length = static_cast<int64_t>(
      std::min<uint64_t>(reader.length(), std::numeric_limits<int64_t>::max() / 2));
  // The visual search draws the row it read before it notices the end, so
  // the first row is always drawn and the last holds the file's last byte.
  int64_t rows = 1;
  if (offset < length) rows = (length - offset + rowWidth - 1) / rowWidth;
  rows = std::min<int64_t>(rows, maxRows);
  const int64_t width = 8ll * rowWidth;
  if (width * rows > kMaxStripPixels) {
    return core::Status::Error("The strip would be " + std::to_string(width) + " x " +
                               std::to_string(rows) + " pixels; at most " +
                               std::to_string(kMaxStripPixels) +
                               " pixels are drawn. Ask for fewer rows.");
  }
  StripBytes strip;
  strip.rowWidth = rowWidth;
  strip.rows = static_cast<int>(rows);
  strip.bytes.resize(static_cast<size_t>(rows * rowWidth));
  // All rows in one read; what the file does not hold stays 0.
  (void)reader.readRow(offset + 1, strip.bytes);
  return strip;
}

StripResult renderStrip(const core::FlashRowReader& reader, int64_t offset, int16_t rowWidth,
                        int maxRows) {
  core::Result<StripBytes> bytes = readStripBytes(reader, offset, rowWidth, maxRows);
  if (!bytes.ok()) return bytes.status();
  core::Surface strip(8 * rowWidth, bytes->rows, kStripBackground);
  const auto width = static_cast<size_t>(rowWidth);
  for (int k = 0; k < bytes->rows; ++k) {
    const std::string row(
        reinterpret_cast<const char*>(bytes->bytes.data()) + static_cast<size_t>(k) * width, width);
    core::PutLine(row, static_cast<int16_t>(k), strip, kStripBackground);
  }
  return Strip{strip.image(), bytes->rows};
}

QImage monoStrip(const StripBytes& strip) {
  const int width = 8 * strip.rowWidth;
  QImage mono(width, strip.rows, QImage::Format_Mono);
  if (mono.isNull()) return mono;
  mono.setColorTable({core::toArgb(kStripBackground), qRgb(0, 0, 0)});
  const auto rowBytes = static_cast<size_t>(strip.rowWidth);
  for (int y = 0; y < strip.rows; ++y) {
    std::copy_n(strip.bytes.data() + static_cast<size_t>(y) * rowBytes, rowBytes, mono.scanLine(y));
  }
  return mono;
}

QByteArray encodeStripPng(const QImage& image) {
  // Index 1 for black and 0 for the background, bit by bit from the 32-bit
  // pixels; a third colour keeps the picture as it is.
  // A picture already in 1 bit (monoStrip) goes as it is.
  const bool rgb = !image.isNull() && image.format() == QImage::Format_RGB32;
  QImage mono = rgb ? QImage(image.size(), QImage::Format_Mono) : QImage();
  const QRgb black = qRgb(0, 0, 0);
  const QRgb ground = core::toArgb(kStripBackground);
  bool twoColours = rgb && !mono.isNull();
  for (int y = 0; twoColours && y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* out = mono.scanLine(y);
    const int width = image.width();
    bool other = false;
    for (int x0 = 0; x0 < width; x0 += 8) {
      unsigned bits = 0;
      const int n = std::min(8, width - x0);
      for (int k = 0; k < n; ++k) {
        const QRgb pixel = in[x0 + k] | 0xFF000000u;
        bits = (bits << 1) | (pixel == black ? 1u : 0u);
        other |= pixel != black && pixel != ground;
      }
      out[x0 / 8] = static_cast<uchar>(bits << (8 - n));
    }
    twoColours = !other;
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "PNG");
  // Qt's PNG writer maps quality 85 to zlib level 1, its fastest that
  // still compresses.
  writer.setQuality(85);
  if (twoColours) {
    mono.setColorTable({ground, black});
    if (!writer.write(mono)) return {};
  } else if (!writer.write(image)) {
    return {};
  }
  return png;
}

}  // namespace quendal
