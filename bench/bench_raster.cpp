// PutLine against drawing the same row pixel by pixel (a bit string per byte
// and one pixel call per bit), one row and a screenful of the visual search
// (572 rows of 7 bytes into its 185 x 577 picture), plus the whole-picture
// path. Each way is first checked against drawing pixel by pixel. Prints
// how many times faster the row table is.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/flashimage.h"
#include "bench/ratiotable.h"
#include "core/mathconv.h"
#include "imaging/raster.h"
#include "testing/bitstrings.h"

namespace {

constexpr int kRowBytes = 7;
constexpr int kScreenRows = 572;
constexpr int kScreenWidth = 185, kScreenHeight = 577;

// Rows cut from a flash-like image, so the bytes are as varied as a real
// visual search sees them.
const std::vector<std::string>& flashRows() {
  static const std::vector<std::string> rows = [] {
    const bench::FlashImage image = bench::makeFlashImage(1 << 20, 40, 7);
    std::vector<std::string> out;
    for (size_t at = 0; at + kRowBytes <= image.bytes.size() && out.size() < 4096; at += 251)
      out.emplace_back(reinterpret_cast<const char*>(image.bytes.data() + at), kRowBytes);
    return out;
  }();
  return rows;
}

void putLineByPixels(std::string_view row, int16_t y, core::Surface& s, core::ColorRef background) {
  for (size_t i = 0; i < row.size(); ++i) {
    const std::string bits = core::IntToBin(static_cast<uint8_t>(row[i]), 8);
    for (int j = 0; j < 8; ++j)
      s.setPixelV(static_cast<int>(8 * i) + j, y, bits[j] == '1' ? core::kBlack : background);
  }
}

template <typename Draw>
void drawRows(benchmark::State& state, int rowsPerIteration, Draw draw) {
  const auto& rows = flashRows();
  core::Surface surface(kScreenWidth, kScreenHeight, core::kPaleYellow);
  size_t next = 0;
  for (auto _ : state) {
    for (int y = 0; y < rowsPerIteration; ++y) {
      draw(rows[next], static_cast<int16_t>(y), surface);
      next = (next + 1) % rows.size();
    }
    benchmark::DoNotOptimize(surface.image().constBits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * rowsPerIteration);
}

void putLine(const std::string& row, int16_t y, core::Surface& s) {
  core::PutLine(row, y, s, core::kPaleYellow);
}
void byPixels(const std::string& row, int16_t y, core::Surface& s) {
  putLineByPixels(row, y, s, core::kPaleYellow);
}

void BM_PutLineRow(benchmark::State& state) { drawRows(state, 1, putLine); }
void BM_PixelByPixelRow(benchmark::State& state) { drawRows(state, 1, byPixels); }
void BM_PutLineScreenful(benchmark::State& state) { drawRows(state, kScreenRows, putLine); }
void BM_PixelByPixelScreenful(benchmark::State& state) { drawRows(state, kScreenRows, byPixels); }

// A large element picture, 16 bytes by 176 rows, drawn in one go.
void BM_DrawPatternFast(benchmark::State& state) {
  std::string picture;
  for (const std::string& row : flashRows()) {
    picture += row;
    if (picture.size() >= 16 * 176) break;
  }
  picture.resize(16 * 176);
  const std::string hex = core::bytesToHex(picture);
  core::Surface surface(128, 176);
  for (auto _ : state) {
    std::string copy = hex;
    benchmark::DoNotOptimize(core::DrawPatternFast(copy, 16, surface).ok());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_PutLineRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixelByPixelRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PutLineScreenful)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixelByPixelScreenful)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPatternFast)->Unit(benchmark::kMicrosecond);

// PutLine and the whole-picture path draw what the pixel-by-pixel way draws.
bool sameAsByPixels() {
  const auto& rows = flashRows();
  core::Surface lines(kScreenWidth, kScreenHeight, core::kPaleYellow);
  core::Surface pixels(kScreenWidth, kScreenHeight, core::kPaleYellow);
  for (int y = 0; y < kScreenRows; ++y) {
    putLine(rows[static_cast<size_t>(y)], static_cast<int16_t>(y), lines);
    byPixels(rows[static_cast<size_t>(y)], static_cast<int16_t>(y), pixels);
  }
  if (lines.image() != pixels.image()) return false;
  std::string picture;
  for (size_t y = 0; y < 176; ++y) picture += rows[y].substr(0, 2) + rows[y + 176].substr(0, 2);
  std::string hex = core::bytesToHex(picture);
  core::Surface whole(32, 176);
  core::Surface byRows(32, 176, core::kWhite);
  if (!core::DrawPatternFast(hex, 4, whole).ok()) return false;
  for (int y = 0; y < 176; ++y) {
    putLineByPixels(std::string_view(picture).substr(4 * static_cast<size_t>(y), 4),
                    static_cast<int16_t>(y), byRows, core::kWhite);
  }
  return whole.image().convertToFormat(byRows.image().format()) == byRows.image();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!sameAsByPixels()) {
    std::fprintf(stderr, "the rows or the picture differ from the pixel-by-pixel drawing\n");
    return 1;
  }
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (pixel by pixel / row table: how many times faster):\n");
  reporter.ratio("one row", "BM_PixelByPixelRow", "BM_PutLineRow");
  reporter.ratio("a screenful", "BM_PixelByPixelScreenful", "BM_PutLineScreenful");
  reporter.time("a picture of 16 x 176 bytes in one go", "BM_DrawPatternFast");
  benchmark::Shutdown();
  return reporter.finish();
}
