// The workbench's canvas and flood fill: redrawing the whole canvas of a
// 128 x 128 picture at 32x and of a 1024 x 512 picture at 1x (goal 2 ms
// each, well under a frame), and a flood fill of 1024 x 512 (goal 5 ms).
// Each result is first checked against a plain pixel-by-pixel reference.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratiotable.h"
#include "editor/picture.h"
#include "editor/pictureimage.h"

namespace {

// A picture of noise-like rows with a few closed boxes in it.
editor::Picture makePicture(int bytesPerRow, int height) {
  std::string bytes(size_t(bytesPerRow) * size_t(height), '\0');
  uint32_t state = 12345;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = char((state >> 16) & 0x11);  // sparse dots
  }
  return *editor::Picture::fromBytes(bytes, bytesPerRow);
}

// The canvas colour of canvas pixel (cx, cy), computed alone.
uint8_t referenceColour(const editor::Picture& p, int zoom, int cx, int cy) {
  const bool black = p.pixel(cx / zoom, cy / zoom);
  const bool grid = zoom >= editor::kGridZoom && (cx % zoom == zoom - 1 || cy % zoom == zoom - 1);
  if (grid) return black ? editor::kCanvasGridBlack : editor::kCanvasGridWhite;
  return black ? editor::kCanvasBlack : editor::kCanvasWhite;
}

bool canvasMatches(const editor::Picture& p, int zoom) {
  QImage out;
  editor::renderCanvas(p, nullptr, zoom, QRect(0, 0, p.width() * zoom, p.height() * zoom), out);
  if (out.width() != p.width() * zoom || out.height() != p.height() * zoom) return false;
  for (int y = 0; y < out.height(); ++y) {
    const uchar* line = out.constScanLine(y);
    for (int x = 0; x < out.width(); ++x)
      if (line[x] != referenceColour(p, zoom, x, y)) return false;
  }
  return true;
}

// A plain flood fill: a stack of single pixels.
int referenceFill(editor::Picture& p, int x, int y, bool black) {
  if (p.pixel(x, y) == black) return 0;
  std::vector<std::pair<int, int>> stack{{x, y}};
  int changed = 0;
  while (!stack.empty()) {
    auto [px, py] = stack.back();
    stack.pop_back();
    if (!p.contains(px, py) || p.pixel(px, py) == black) continue;
    p.setPixel(px, py, black);
    ++changed;
    stack.push_back({px + 1, py});
    stack.push_back({px - 1, py});
    stack.push_back({px, py + 1});
    stack.push_back({px, py - 1});
  }
  return changed;
}

void BM_Canvas(benchmark::State& state) {
  const int zoom = int(state.range(0));
  const editor::Picture p = zoom == 32 ? makePicture(128 / 8, 128) : makePicture(1024 / 8, 512);
  if (!canvasMatches(p, zoom)) {
    state.SkipWithError("the canvas differs from the reference");
    return;
  }
  QImage out;
  const QRect all(0, 0, p.width() * zoom, p.height() * zoom);
  for (auto _ : state) {
    editor::renderCanvas(p, nullptr, zoom, all, out);
    benchmark::DoNotOptimize(out.constBits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Canvas)->Arg(32)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FloodFill(benchmark::State& state) {
  const editor::Picture start = makePicture(1024 / 8, 512);
  {
    editor::Picture ours = start, plain = start;
    const int a = ours.floodFill(1, 1, true), b = referenceFill(plain, 1, 1, true);
    if (a != b || !(ours == plain) || a < 1024 * 512 / 2) {
      state.SkipWithError("the fill differs from the reference");
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    editor::Picture p = start;
    state.ResumeTiming();
    benchmark::DoNotOptimize(p.floodFill(1, 1, true));
  }
}
BENCHMARK(BM_FloodFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nMeasured / goal (wall time per iteration, one core):\n");
  reporter.goal("whole canvas, 128 x 128 at 32x", "BM_Canvas/32", 2);
  reporter.goal("whole canvas, 1024 x 512 at 1x", "BM_Canvas/1", 2);
  reporter.goal("flood fill, 1024 x 512", "BM_FloodFill", 5);
  benchmark::Shutdown();
  return reporter.finish();
}
