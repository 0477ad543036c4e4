#include "search/bitmaphex.h"
#include "core/mathconv.h"

#include <algorithm>

#include "search/numberinput.h"

namespace quendal {

int16_t pictureRowWidth(int pixelWidth) {
  if (pixelWidth <= 0) return 0;
  return static_cast<int16_t>(std::min<int64_t>(core::divideRoundHalfEven(pixelWidth, 8), 32767));
}

namespace {

template <typename ScanLine>
std::string convertPixels(int width, int height, ScanLine scanLine,
                          const core::Progress& progress) {
  const uint32_t setArgb = core::toArgb(kBitSetColour);
  const uint32_t clearArgb = core::toArgb(kBitClearColour);
  std::string hex;
  hex.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) / 4 + 2);
  unsigned bits = 0, pending = 0;
  for (int y = 0; y < height; ++y) {
    uint32_t* line = scanLine(y);
    for (int x = 0; x < width; ++x) {
      const bool set = (line[x] & 0x00FFFFFFu) == 0;
      line[x] = set ? setArgb : clearArgb;
      bits = (bits << 1) | (set ? 1u : 0u);
      if (++pending == 8) {
        hex.push_back(core::kUpperHexDigits[bits >> 4]);
        hex.push_back(core::kUpperHexDigits[bits & 0xF]);
        bits = 0;
        pending = 0;
      }
    }
    if (!core::keepGoing(progress, static_cast<uint64_t>(y) + 1, static_cast<uint64_t>(height)))
      return {};
  }
  return hex;
}

}  // namespace

std::string bitmapToHex(core::Surface& picture, const core::Progress& progress) {
  return convertPixels(
      picture.width(), picture.height(), [&](int y) { return picture.scanLine(y); }, progress);
}

std::string bitmapToHex(QImage& picture, const core::Progress& progress) {
  if (picture.format() != QImage::Format_RGB32) picture.convertTo(QImage::Format_RGB32);
  return convertPixels(
      picture.width(), picture.height(),
      [&](int y) { return reinterpret_cast<uint32_t*>(picture.scanLine(y)); }, progress);
}

QString trimToPictureRows(const QString& text, int pixelWidth) {
  const int16_t rowWidth = pictureRowWidth(pixelWidth);
  if (rowWidth == 0) return text;
  return text.left(trimmedLength(text.size(), rowWidth));
}

QString lengthText(qsizetype textLength, const QLocale& locale) {
  QLocale plain = locale;
  plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
  const QString number = textLength % 2 == 0
                             ? plain.toString(textLength / 2)
                             : plain.toString(static_cast<double>(textLength) / 2.0, 'f', 1);
  return number + QStringLiteral(" Bytes");
}

}  // namespace quendal
