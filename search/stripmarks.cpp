#include "search/stripmarks.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "search/visualsearch.h"

namespace quendal {

core::Result<int> parseZoom(const QString& text) {
  bool ok = false;
  const int zoom = text.trimmed().toInt(&ok);
  if (!ok || zoom < kMinZoom || zoom > kMaxZoom)
    return core::Status::Error("the zoom must be a whole number from 1 to 16");
  return zoom;
}

void markKnownBytes(QImage& strip, int64_t offset, int16_t rowWidth,
                    const std::vector<core::KnownRange>& ranges) {
  if (rowWidth < 1 || ranges.empty()) return;
  // The ranges as disjoint spans [begin, end) in order, overlaps joined.
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (const core::KnownRange& r : ranges) {
    if (r.length == 0) continue;
    spans.emplace_back(r.offset, r.offset + r.length);
  }
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<uint64_t, uint64_t>> joined;
  for (const auto& s : spans) {
    if (!joined.empty() && s.first <= joined.back().second) {
      joined.back().second = std::max(joined.back().second, s.second);
    } else {
      joined.push_back(s);
    }
  }
  const QRgb set = core::toArgb(kKnownSetColor);
  const QRgb clear = core::toArgb(kKnownClearColor);
  const QRgb black = core::toArgb(core::kBlack);
  const uint64_t start = static_cast<uint64_t>(std::max<int64_t>(offset, 0));
  const uint64_t width = static_cast<uint64_t>(rowWidth);
  const int pixels = std::min(strip.width(), 8 * rowWidth);
  for (int y = 0; y < strip.height(); ++y) {
    const uint64_t rowBegin = start + static_cast<uint64_t>(y) * width;
    const uint64_t rowEnd = rowBegin + width;
    auto it = std::upper_bound(joined.begin(), joined.end(), rowBegin,
                               [](uint64_t at, const auto& s) { return at < s.second; });
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (; it != joined.end() && it->first < rowEnd; ++it) {
      const uint64_t from = std::max(it->first, rowBegin) - rowBegin;
      const uint64_t to = std::min(it->second, rowEnd) - rowBegin;
      const int xEnd = std::min<int>(pixels, static_cast<int>(to * 8));
      for (int x = static_cast<int>(from * 8); x < xEnd; ++x)
        line[x] = (line[x] | 0xFF000000u) == black ? set : clear;
    }
  }
}

core::Result<QImage> zoomStrip(const QImage& strip, int zoom) {
  if (zoom <= 1) return strip;
  const int64_t width = int64_t{strip.width()} * zoom;
  const int64_t height = int64_t{strip.height()} * zoom;
  if (width * height > kMaxStripPixels) {
    return core::Status::Error("The zoomed strip would be " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels; at most " +
                               std::to_string(kMaxStripPixels) +
                               " pixels are drawn. Ask for fewer rows or a smaller zoom.");
  }
  const QImage source = strip.convertToFormat(QImage::Format_RGB32);
  QImage zoomed(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* first = reinterpret_cast<QRgb*>(zoomed.scanLine(y * zoom));
    for (int x = 0; x < source.width(); ++x)
      std::fill_n(first + std::ptrdiff_t{x} * zoom, zoom, from[x]);
    for (int k = 1; k < zoom; ++k)
      std::memcpy(zoomed.scanLine(y * zoom + k), first, static_cast<size_t>(width) * sizeof(QRgb));
  }
  return zoomed;
}

}  // namespace quendal
