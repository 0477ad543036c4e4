#include "editor/drawing.h"

#include <algorithm>
#include <cmath>

#include "core/mathconv.h"
#include "imaging/imageio.h"
#include "imaging/raster.h"

namespace editor {

namespace {

// Designed sizes of the preview boxes, in twips.
constexpr int kOutPicWidth = 2055;
constexpr int kOutPicHeight = 3255;
constexpr int kTestPictureWidth = 1815;
constexpr int kTestPictureHeight = 3015;

// PutLine addresses rows with a 16-bit offset.
constexpr int kMaxSlowRows = 32767;

// The hex digits the preview walks: whole pairs only.
size_t pictureBytes(const std::string& hex) { return hex.size() / 2; }

bool isBlankOnly(const std::string& hex) {
  return std::all_of(hex.begin(), hex.end(), [](char c) { return c == ' '; });
}

// Rounds to the nearest whole number, halves to the even neighbour.
int roundHalfEven(double value) { return static_cast<int>(core::roundHalfEven(value)); }

}  // namespace

int pictureRows(const std::string& hex, int16_t bytesPerRow) {
  if (bytesPerRow <= 0) return 0;
  return static_cast<int>(pictureBytes(hex) / static_cast<size_t>(bytesPerRow));
}

DrawResult drawElementPicture(std::string& hex, int16_t bytesPerRow, bool fast,
                              core::Surface& picSave) {
  if (isBlankOnly(hex)) return Drawn::Nothing;
  if (bytesPerRow <= 0)
    return core::Status::Error("invalid row width " + std::to_string(bytesPerRow));
  const int width = bytesPerRow * 8;
  const int rows = pictureRows(hex, bytesPerRow);
  // The limit of the picture loader: anything larger could not come back
  // through Load All, and a hostile detect file must not exhaust memory.
  if (static_cast<int64_t>(width) * rows > core::kMaxPicturePixels) {
    return core::Status::Error("picture too large (" + std::to_string(width) + " x " +
                               std::to_string(rows) + " pixels)");
  }
  picSave.resize(width, rows, core::kWhite);

  if (fast) {
    if (core::Status s = core::DrawPatternFast(hex, bytesPerRow, picSave); !s.ok()) return s;
    return Drawn::Picture;
  }

  if (rows > kMaxSlowRows) {
    return core::Status::Error("Overflow: more than " + std::to_string(kMaxSlowRows) +
                               " rows to draw line by line");
  }
  const size_t rowBytes = static_cast<size_t>(bytesPerRow);
  std::string line;
  line.reserve(rowBytes);
  int16_t r = 0;
  const size_t pairs = pictureBytes(hex);
  for (size_t i = 0; i < pairs; ++i) {
    line.push_back(static_cast<char>(core::hexPairToByte(hex[2 * i], hex[2 * i + 1])));
    if (line.size() == rowBytes) {
      core::PutLine(line, r, picSave, core::kWhite);
      ++r;
      line.clear();
    }
  }
  return Drawn::Picture;
}

PreviewGeometry previewGeometry(int widthTwips, int heightTwips, bool zoom, double twipsX,
                                double twipsY, QSize grown) {
  PreviewGeometry g;
  if (twipsX <= 0) twipsX = 15;
  if (twipsY <= 0) twipsY = 15;
  const int growX = static_cast<int>(std::lround(std::max(0, grown.width()) * twipsX));
  const int growY = static_cast<int>(std::lround(std::max(0, grown.height()) * twipsY));
  const int outPicWidth = kOutPicWidth + growX;
  const int outPicHeight = kOutPicHeight + growY;
  const int testPictureWidth = kTestPictureWidth + growX;
  const int testPictureHeight = kTestPictureHeight + growY;
  const double w = widthTwips;
  const double h = heightTwips;
  if (zoom && (heightTwips > outPicHeight || widthTwips > outPicWidth)) {
    if (widthTwips > heightTwips) {
      g.outPicWidthTwips = outPicWidth;
      g.outPicHeightTwips = static_cast<int>(std::lround(h * outPicWidth / w));
    } else {
      g.outPicHeightTwips = outPicHeight;
      g.outPicWidthTwips = static_cast<int>(std::lround(w * outPicHeight / h));
    }
    // A picture without height is not scaled at all.
    const int percent = heightTwips > 0 ? roundHalfEven(g.outPicHeightTwips / h * 100.0) : 100;
    g.caption = QStringLiteral("preview [%1%]").arg(percent);
  } else {
    g.outPicWidthTwips = widthTwips;
    g.outPicHeightTwips = heightTwips;
    g.caption = QStringLiteral("preview [100%]");
  }
  if (!zoom) {
    if (widthTwips > testPictureWidth) {
      g.horizontalMax = roundHalfEven((widthTwips - testPictureWidth) / twipsX);
    }
    if (heightTwips > testPictureHeight) {
      g.verticalMax = roundHalfEven((heightTwips - testPictureHeight) / twipsY);
    }
  }
  return g;
}

std::string replacementHex(const QImage& picture, int16_t bytesPerRow, int rows,
                           core::Surface& picSave, core::ColorRef background) {
  if (bytesPerRow <= 0 || rows <= 0) return std::string();
  const int width = bytesPerRow * 8;
  if (!picture.isNull()) {
    core::Surface loaded;
    loaded.setImage(picture);
    picSave.resize(width, rows, background);
    core::bitBlt(picSave, 0, 0, std::min(width, loaded.width()), std::min(rows, loaded.height()),
                 loaded, 0, 0);
  } else if (picSave.width() != width || picSave.height() != rows) {
    // The box takes the element's size; what it showed stays at the top-left.
    core::Surface previous(width, rows, background);
    core::bitBlt(previous, 0, 0, std::min(width, picSave.width()), std::min(rows, picSave.height()),
                 picSave, 0, 0);
    picSave = std::move(previous);
  }
  return core::surfaceToHex(picSave, width, rows);
}

}  // namespace editor
