// The finder's full redraw of a 1600 x 1000 view at zoom 1, 2, 8 and 16,
// with known elements tinted, a band selected and (from zoom 8) the grid,
// over a flash-like image. Before timing, one draw at each zoom is checked
// pixel by pixel against a plain reading of the rules; then the program
// prints each measured time against the goal (2 ms) and the ratio.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/flashimage.h"
#include "bench/ratiotable.h"
#include "search/finderlogic.h"
#include "search/visualsearch.h"

namespace {

constexpr int kViewWidth = 1600, kViewHeight = 1000;
constexpr double kGoalMs = 2.0;

const bench::FlashImage& image() {
  static const bench::FlashImage flash = bench::makeFlashImage(6 << 20, 40, 11);
  return flash;
}

// The row width that fills the view at a zoom (within the finder's range).
int widthFor(int zoom) { return std::min(quendal::kFinderMaxWidth, kViewWidth / (8 * zoom)); }

// Known elements every few KiB, some of them neighbours, and a band, around
// the place the view shows.
struct Scene {
  quendal::FinderGeometry geometry;
  std::vector<quendal::Stretch> known;
  quendal::Band band;
};
Scene sceneFor(int zoom) {
  Scene s;
  const int width = widthFor(zoom);
  s.geometry = {image().bytes.size(), 0x123457, width, zoom};
  std::vector<quendal::KnownRange> ranges;
  for (uint64_t at = 0x123000; at < 0x123000 + 0x40000; at += 1500)
    ranges.push_back({at, 333, QStringLiteral("element")});
  s.known = quendal::mergeRanges(ranges);
  s.band = {0x123457 + static_cast<uint64_t>(width) * 7, 20, width};
  return s;
}

// The plain reading: every pixel on its own, from the offset it shows.
uint32_t referencePixel(const Scene& s, int x, int y) {
  const quendal::FinderGeometry& g = s.geometry;
  const std::vector<uint8_t>& file = image().bytes;
  const int cell = 8 * g.zoom;
  if (x >= g.width * cell) return core::toArgb(quendal::kFinderOutside);
  const uint64_t offset = g.top +
                          static_cast<uint64_t>(y / g.zoom) * static_cast<uint64_t>(g.width) +
                          static_cast<uint64_t>(x / cell);
  if (offset >= file.size()) return core::toArgb(quendal::kFinderOutside);
  if (g.zoom >= quendal::kFinderGridZoom) {
    if (x % cell == cell - 1) return core::toArgb(quendal::kFinderGridByte);
    if (x % g.zoom == g.zoom - 1 || y % g.zoom == g.zoom - 1)
      return core::toArgb(quendal::kFinderGridBit);
  }
  const bool set = (file[offset] >> (7 - (x / g.zoom) % 8)) & 1;
  if (offset >= s.band.offset && offset < s.band.offset + s.band.length())
    return core::toArgb(set ? quendal::kFinderBandSet : quendal::kFinderBandClear);
  for (const quendal::Stretch& k : s.known)
    if (offset >= k.begin && offset < k.end)
      return core::toArgb(set ? quendal::kFinderKnownSet : quendal::kFinderKnownClear);
  return core::toArgb(set ? core::kBlack : quendal::kStripBackground);
}

void checkAgainstReference(int zoom) {
  const Scene s = sceneFor(zoom);
  QImage view(kViewWidth, kViewHeight, QImage::Format_RGB32);
  view.fill(0xFF00FF00u);
  quendal::renderFinder(view, s.geometry, image().bytes, s.known, s.band);
  long wrong = 0;
  for (int y = 0; y < kViewHeight; ++y)
    for (int x = 0; x < kViewWidth; ++x)
      if (view.pixel(x, y) != referencePixel(s, x, y)) ++wrong;
  if (wrong != 0) {
    std::fprintf(stderr, "zoom %d: %ld pixels differ from the plain reference\n", zoom, wrong);
    std::exit(1);
  }
  std::printf("zoom %2d: every pixel as the plain reference has it\n", zoom);
}

void BM_FinderRedraw(benchmark::State& state) {
  const Scene s = sceneFor(static_cast<int>(state.range(0)));
  QImage view(kViewWidth, kViewHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    quendal::renderFinder(view, s.geometry, image().bytes, s.known, s.band);
    benchmark::DoNotOptimize(view.constBits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kViewWidth * kViewHeight);
}
BENCHMARK(BM_FinderRedraw)->Arg(1)->Arg(2)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (const int zoom : {1, 2, 8, 16}) checkAgainstReference(zoom);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nFull redraw of a %d x %d view (tint, band, grid from 8x), one core:\n", kViewWidth,
              kViewHeight);
  for (const int zoom : {1, 2, 8, 16}) {
    const std::string label =
        "zoom " + std::to_string(zoom) + ", width " + std::to_string(widthFor(zoom)) + " bytes";
    reporter.goal(label.c_str(), "BM_FinderRedraw/" + std::to_string(zoom), kGoalMs);
  }
  benchmark::Shutdown();
  return reporter.finish();
}
