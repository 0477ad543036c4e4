#include "imaging/surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace core {

namespace {

// A rectangle copy of width x height pixels from (sx, sy) to (dx, dy), cut
// down so that it lies inside both surfaces. False when nothing is left.
bool clipCopy(int& dx, int& dy, int& width, int& height, int& sx, int& sy, const Surface& dst,
              const Surface& src) {
  auto clipAxis = [](int& d, int& s, int& length, int dstLimit, int srcLimit) {
    // Work in 64 bits: callers may pass coordinates near the int range.
    int64_t dd = d, ss = s, len = length;
    if (dd < 0) {
      len += dd;
      ss -= dd;
      dd = 0;
    }
    if (ss < 0) {
      len += ss;
      dd -= ss;
      ss = 0;
    }
    len = std::min({len, int64_t{dstLimit} - dd, int64_t{srcLimit} - ss});
    if (len <= 0) return false;
    d = static_cast<int>(dd);
    s = static_cast<int>(ss);
    length = static_cast<int>(len);
    return true;
  };
  return clipAxis(dx, sx, width, dst.width(), src.width()) &&
         clipAxis(dy, sy, height, dst.height(), src.height());
}

}  // namespace

Surface::Surface(int width, int height, ColorRef fill) { resize(width, height, fill); }

void Surface::resize(int width, int height, ColorRef fill) {
  if (width <= 0 || height <= 0) {
    image_ = QImage();
    return;
  }
  // A size the allocator refuses gives a null image, i.e. an empty surface.
  image_ = QImage(width, height, QImage::Format_RGB32);
  clear(fill);
}

void Surface::clear(ColorRef fill) {
  if (!image_.isNull()) image_.fill(toArgb(fill));
}

void Surface::setPixelV(int x, int y, ColorRef colour) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  scanLine(y)[x] = toArgb(colour);
}

int64_t Surface::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return -1;
  const auto* row = reinterpret_cast<const uint32_t*>(image_.constScanLine(y));
  return fromArgb(row[x]);
}

void Surface::fillRect(int x, int y, int width, int height, ColorRef colour) {
  int64_t left = std::max(x, 0), top = std::max(y, 0);
  int64_t right = std::min(int64_t{x} + width, int64_t{this->width()});
  int64_t bottom = std::min(int64_t{y} + height, int64_t{this->height()});
  if (left >= right || top >= bottom) return;
  const uint32_t argb = toArgb(colour);
  for (int64_t row = top; row < bottom; ++row) {
    uint32_t* line = scanLine(static_cast<int>(row));
    std::fill(line + left, line + right, argb);
  }
}

void Surface::setImage(const QImage& image) {
  image_ = image.convertToFormat(QImage::Format_RGB32);
}

void bitBlt(Surface& dst, int x, int y, int width, int height, const Surface& src, int sx, int sy) {
  if (!clipCopy(x, y, width, height, sx, sy, dst, src)) return;
  const size_t bytes = static_cast<size_t>(width) * sizeof(uint32_t);
  if (&dst == &src) {
    // Rows are copied with memmove, so a horizontal overlap is safe; for a
    // vertical one the rows go in the order that reads each source row before
    // it is overwritten.
    if (y > sy) {
      for (int row = height - 1; row >= 0; --row)
        std::memmove(dst.scanLine(y + row) + x, dst.scanLine(sy + row) + sx, bytes);
    } else {
      for (int row = 0; row < height; ++row)
        std::memmove(dst.scanLine(y + row) + x, dst.scanLine(sy + row) + sx, bytes);
    }
    return;
  }
  // Distinct surfaces may still share one image buffer (QImage is implicitly
  // shared); dst.scanLine() detaches dst first, so src's rows stay intact.
  for (int row = 0; row < height; ++row) {
    uint32_t* to = dst.scanLine(y + row) + x;
    const auto* from = reinterpret_cast<const uint32_t*>(src.image().constScanLine(sy + row)) + sx;
    std::memcpy(to, from, bytes);
  }
}

void stretchBlt(Surface& dst, int x, int y, int width, int height, const Surface& src, int sx,
                int sy, int sourceWidth, int sourceHeight) {
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  if (&dst == &src) {
    // The scaled copy reads pixels that it may already have written. (The
    // copy is needed, though src is const: src is dst, which changes.)
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const Surface copy = src;
    stretchBlt(dst, x, y, width, height, copy, sx, sy, sourceWidth, sourceHeight);
    return;
  }
  // Only destination pixels inside dst are visited; each takes the source
  // pixel under its position (nearest, by whole pixels) if that lies in src.
  const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
  const int64_t right = std::min<int64_t>(int64_t{x} + width, dst.width());
  const int64_t bottom = std::min<int64_t>(int64_t{y} + height, dst.height());
  if (left >= right || top >= bottom) return;

  std::vector<int64_t> sourceColumn(static_cast<size_t>(right - left));
  for (int64_t dx = left; dx < right; ++dx)
    sourceColumn[static_cast<size_t>(dx - left)] = sx + (dx - x) * sourceWidth / width;

  for (int64_t dy = top; dy < bottom; ++dy) {
    const int64_t sourceRow = sy + (dy - y) * sourceHeight / height;
    if (sourceRow < 0 || sourceRow >= src.height()) continue;
    const auto* from =
        reinterpret_cast<const uint32_t*>(src.image().constScanLine(static_cast<int>(sourceRow)));
    uint32_t* to = dst.scanLine(static_cast<int>(dy));
    for (int64_t dx = left; dx < right; ++dx) {
      const int64_t column = sourceColumn[static_cast<size_t>(dx - left)];
      if (column >= 0 && column < src.width()) to[dx] = from[column];
    }
  }
}

void setDIBitsToDevice(Surface& dst, int x, int y, int width, int height, int rows,
                       std::span<const uint8_t> bits, const DibHeader& header,
                       const DibColor (&colors)[2]) {
  if (header.bitCount != 1 || header.compression != 0 || header.width <= 0 || header.height == 0 ||
      rows <= 0)
    return;
  const bool topDown = header.height < 0;
  const int64_t dibHeight = topDown ? -int64_t{header.height} : header.height;
  const size_t stride = (static_cast<size_t>(header.width) + 31) / 32 * 4;
  // Scan lines that are both handed over and present in the buffer.
  const int64_t lines = std::min<int64_t>({rows, dibHeight, int64_t(bits.size() / stride)});

  const uint32_t palette[2] = {
      toArgb(rgb(colors[0].red, colors[0].green, colors[0].blue)),
      toArgb(rgb(colors[1].red, colors[1].green, colors[1].blue)),
  };
  const int64_t drawWidth = std::min<int64_t>(width, header.width);
  const int64_t drawHeight = std::min<int64_t>(height, dibHeight);
  const int64_t left = std::max<int64_t>(0, -int64_t{x});
  const int64_t right = std::min<int64_t>(drawWidth, int64_t{dst.width()} - x);
  if (left >= right) return;

  for (int64_t pictureRow = 0; pictureRow < drawHeight; ++pictureRow) {
    const int64_t targetRow = int64_t{y} + pictureRow;
    if (targetRow < 0) continue;
    if (targetRow >= dst.height()) break;
    // A bottom-up bitmap keeps its last picture row first.
    const int64_t scan = topDown ? pictureRow : dibHeight - 1 - pictureRow;
    if (scan >= lines) continue;
    const uint8_t* in = bits.data() + static_cast<size_t>(scan) * stride;
    uint32_t* out = dst.scanLine(static_cast<int>(targetRow));
    for (int64_t px = left; px < right; ++px)
      out[x + px] = palette[(in[px >> 3] >> (7 - (px & 7))) & 1];
  }
}

}  // namespace core
