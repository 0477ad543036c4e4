#include "pictureimage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "raster.h"
#include "surface.h"

namespace editor {

void replaceFromImage(Picture& picture, const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    const auto* line =
        y < rgb.height() ? reinterpret_cast<const QRgb*>(rgb.constScanLine(y)) : nullptr;
    for (int x = 0; x < picture.width(); ++x) {
      const bool black =
          line != nullptr && x < rgb.width() && core::isSetPixel(core::fromArgb(line[x]));
      picture.setPixel(x, y, black);
    }
  }
}

QImage imageFromPicture(const Picture& picture) {
  QImage image(std::max(1, picture.width()), std::max(1, picture.height()), QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y)) line[x] = qRgb(0, 0, 0);
  }
  return image;
}

namespace {

const QList<QRgb>& canvasColours() {
  static const QList<QRgb> colours{qRgb(255, 255, 255), qRgb(0, 0, 0),    qRgb(200, 200, 230),
                                   qRgb(214, 214, 214), qRgb(70, 70, 70), qRgb(176, 176, 206)};
  return colours;
}

}  // namespace

void renderCanvas(const Picture& picture, const Picture* onion, int zoom, QRect area,
                  QImage& target) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  area = area.intersected(QRect(0, 0, picture.width() * zoom, picture.height() * zoom));
  if (target.size() != area.size() || target.format() != QImage::Format_Indexed8) {
    target = QImage(std::max(1, area.width()), std::max(1, area.height()), QImage::Format_Indexed8);
    target.setColorTable(canvasColours());
  }
  if (area.isEmpty()) {
    target.fill(kCanvasWhite);
    return;
  }
  const bool grid = zoom >= kGridZoom;
  const int width = area.width();
  // Which picture column and whether a grid line, per canvas column.
  const size_t columns = size_t(width);
  std::vector<int> column(columns);
  std::vector<uint8_t> gridColumn(columns);
  for (int i = 0; i < width; ++i) {
    const int cx = area.left() + i;
    column[size_t(i)] = cx / zoom;
    gridColumn[size_t(i)] = grid && cx % zoom == zoom - 1;
  }
  // The colours of one picture row, then the canvas rows drawn from it: the
  // rows of one picture row are copies, the grid row its own.
  std::vector<uint8_t> colours(size_t(picture.width()));
  constexpr uint8_t kGridOf[] = {kCanvasGridWhite, kCanvasGridBlack, kCanvasGridOnion};
  int lastRow = -1;
  bool lastGrid = false;
  uchar* previous = nullptr;
  for (int j = 0; j < area.height(); ++j) {
    const int cy = area.top() + j;
    const int y = cy / zoom;
    const bool gridRow = grid && cy % zoom == zoom - 1;
    uchar* out = target.scanLine(j);
    if (previous != nullptr && y == lastRow && gridRow == lastGrid) {
      std::memcpy(out, previous, size_t(width));
      previous = out;
      continue;
    }
    if (y != lastRow) {
      const int firstX = column.front(), lastX = column.back();
      const uint8_t* bits = picture.row(y);
      const uint8_t* under = onion != nullptr && onion->bytesPerRow() == picture.bytesPerRow() &&
                                     onion->height() == picture.height()
                                 ? onion->row(y)
                                 : nullptr;
      for (int x = firstX; x <= lastX; ++x) {
        const int shift = 7 - (x & 7);
        const int black = (bits[x >> 3] >> shift) & 1;
        const int faint = under != nullptr ? (under[x >> 3] >> shift) & 1 : 0;
        colours[size_t(x)] = black != 0 ? kCanvasBlack : faint != 0 ? kCanvasOnion : kCanvasWhite;
      }
    }
    if (gridRow) {
      for (int i = 0; i < width; ++i) out[i] = kGridOf[colours[size_t(column[size_t(i)])]];
    } else if (zoom == 1) {
      std::memcpy(out, colours.data() + area.left(), size_t(width));
    } else {
      int i = 0;
      while (i < width) {
        const int x = column[size_t(i)];
        int run = i;
        while (run < width && column[size_t(run)] == x) ++run;
        std::memset(out + i, colours[size_t(x)], size_t(run - i));
        if (gridColumn[size_t(run - 1)]) out[run - 1] = kGridOf[colours[size_t(x)]];
        i = run;
      }
    }
    lastRow = y;
    lastGrid = gridRow;
    previous = out;
  }
}

}  // namespace editor
