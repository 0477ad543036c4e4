#include "editor/pictureimage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/raster.h"
#include "imaging/surface.h"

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

// For each byte, its eight pixels as eight bytes of 0 or 1, the most
// significant bit first in memory.
struct BitBytes {
  std::array<uint64_t, 256> table{};
  BitBytes() {
    for (int b = 0; b < 256; ++b) {
      std::array<uint8_t, 8> bytes{};
      for (int i = 0; i < 8; ++i) bytes[size_t(i)] = uint8_t((b >> (7 - i)) & 1);
      std::memcpy(&table[size_t(b)], bytes.data(), 8);
    }
  }
};
const BitBytes kBitBytes;

// A canvas larger than this is written past the caches: it would only push
// out everything else, and the stores need no reads of the lines first.
constexpr size_t kStreamingBytes = size_t(4) << 20;

// Copies one canvas row; streaming stores when stream is true.
void copyRow(uchar* out, const uint8_t* row, size_t n, bool stream) {
#if defined(__SSE2__)
  if (stream) {
    size_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0) {
      out[i] = row[i];
      ++i;
    }
    for (; i + 64 <= n; i += 64) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 48), d);
    }
    for (; i + 16 <= n; i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)));
    if (i < n) std::memcpy(out + i, row + i, n - i);
    return;
  }
#else
  (void)stream;
#endif
  std::memcpy(out, row, n);
}

void endStreaming(bool stream) {
#if defined(__SSE2__)
  if (stream) _mm_sfence();
#else
  (void)stream;
#endif
}

// The two canvas rows drawn from one picture row, over the canvas columns
// [left, left + width): the plain row and, from kGridZoom on, the grid row
// below it (each pixel's last row).
class CanvasRows {
 public:
  CanvasRows(int zoom, int left, int width)
      : zoom_(zoom),
        left_(left),
        width_(width),
        firstX_(left / zoom),
        lastX_((left + width - 1) / zoom),
        grid_(zoom >= kGridZoom),
        colours_(size_t(lastX_ / 8 + 1) * 8),
        plain_(static_cast<size_t>(width)),
        gridRow_(grid_ ? static_cast<size_t>(width) : 0) {}

  // Draws a picture row, over the onion skin's row under (or nullptr).
  void draw(const uint8_t* row, const uint8_t* under) {
    colour(row, under);
    if (zoom_ == 1) {
      std::memcpy(plain_.data(), colours_.data() + left_, size_t(width_));
    } else {
      zoom();
    }
  }

  const uint8_t* plain() const { return plain_.data(); }
  const uint8_t* grid() const { return gridRow_.data(); }

 private:
  // The colours of the row's pixels, indexed by picture column (whole bytes
  // from the first shown on).
  // (The loops work on locals: their byte stores could, for all the
  // compiler knows, change the members.)
  void colour(const uint8_t* row, const uint8_t* under) {
    uint8_t* colours = colours_.data();
    const int lastByte = lastX_ / 8;
    for (int b = firstX_ / 8; b <= lastByte; ++b) {
      const uint8_t black = row[b];
      uint64_t eight = kBitBytes.table[black];
      if (under != nullptr) eight |= kBitBytes.table[uint8_t(under[b] & ~black)] << 1;
      std::memcpy(colours + size_t(b) * 8, &eight, 8);
    }
  }

  // Each picture pixel as zoom canvas pixels; with the grid, the last of
  // them, and the whole grid row, in the pixel's grid colour.
  void zoom() {
    constexpr uint8_t kGridOf[] = {kCanvasGridWhite, kCanvasGridBlack, kCanvasGridOnion};
    const uint8_t* colours = colours_.data();
    uint8_t* plain = plain_.data();
    uint8_t* gridRow = gridRow_.data();
    const int zoom = zoom_, left = left_, right = left_ + width_, lastX = lastX_;
    const bool grid = grid_;
    for (int x = firstX_; x <= lastX; ++x) {
      const uint8_t colour = colours[x];
      const int from = std::max(x * zoom, left) - left;
      const int to = std::min(x * zoom + zoom, right) - left;
      std::memset(plain + from, colour, size_t(to - from));
      if (grid) {
        std::memset(gridRow + from, kGridOf[colour], size_t(to - from));
        const int line = x * zoom + zoom - 1 - left;
        if (line < to) plain[line] = kGridOf[colour];
      }
    }
  }

  int zoom_, left_, width_, firstX_, lastX_;
  bool grid_;
  std::vector<uint8_t> colours_, plain_, gridRow_;
};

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
  if (onion != nullptr &&
      (onion->bytesPerRow() != picture.bytesPerRow() || onion->height() != picture.height()))
    onion = nullptr;
  const bool grid = zoom >= kGridZoom;
  uchar* const bits = target.bits();
  const size_t stride = size_t(target.bytesPerLine());
  const bool stream = stride * size_t(area.height()) > kStreamingBytes;

  CanvasRows rows(zoom, area.left(), area.width());
  int shownRow = -1;
  for (int j = 0; j < area.height(); ++j) {
    const int cy = area.top() + j;
    const int y = cy / zoom;
    if (y != shownRow) {
      shownRow = y;
      rows.draw(picture.row(y), onion != nullptr ? onion->row(y) : nullptr);
    }
    const bool onGrid = grid && cy % zoom == zoom - 1;
    copyRow(bits + size_t(j) * stride, onGrid ? rows.grid() : rows.plain(), size_t(area.width()),
            stream);
  }
  endStreaming(stream);
}

}  // namespace editor
