// quendal-cli as a user runs it, process start to exit: `strip` of 512 x
// 32767 pixels (64 bytes a row, 32767 rows, 2 MiB of flash-like bytes) into
// a PNG, and the start-up alone (`quendal-cli --help`) against /bin/true.
// Before timing, the strip's file is compared with the PNG of the strip
// drawn in process (renderStrip, encodeStripPng) and --help's text with its
// expected start. The table after the benchmarks gives the medians against
// the goals.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/flashimage.h"
#include "bench/processrun.h"
#include "bench/ratiotable.h"
#include "search/rowreader.h"
#include "search/visualsearch.h"

namespace {

constexpr int kStripRowBytes = 64;  // 512 pixels
constexpr int kStripRows = 32767;

struct Files {
  std::string folder, flash, png;
};

const Files& files() {
  static const Files f = [] {
    Files made;
    char folder[] = "/tmp/bench_quendalcli.XXXXXX";
    if (::mkdtemp(folder) == nullptr) return made;
    made.folder = folder;
    made.flash = made.folder + "/flash.bin";
    made.png = made.folder + "/strip.png";
    const std::vector<uint8_t> image = bench::makeFlashImage(2u << 20, 200, 11).bytes;
    std::ofstream(made.flash, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    return made;
  }();
  return f;
}

// The strip's PNG as drawn in process, the plain way.
std::string expectedStrip() {
  core::FlashRowReader reader;
  if (!reader.open(files().flash).ok()) return {};
  const quendal::StripResult strip = quendal::renderStrip(reader, 0, kStripRowBytes, kStripRows);
  if (!strip.ok()) return {};
  const QByteArray png = quendal::encodeStripPng(strip->image);
  return png.toStdString();
}

std::vector<std::string> stripArgs() {
  return {QUENDAL_CLI,
          "strip",
          files().flash,
          "--width",
          std::to_string(kStripRowBytes),
          "--rows",
          std::to_string(kStripRows),
          "--out",
          files().png};
}

void BM_StripProcess(benchmark::State& state) {
  const std::string expected = expectedStrip();
  if (expected.empty()) return state.SkipWithError("the strip could not be drawn in process");
  if (!bench::runProcess(stripArgs()) || bench::readWhole(files().png) != expected) {
    return state.SkipWithError("quendal-cli strip wrote another picture than renderStrip draws");
  }
  for (auto _ : state) {
    if (!bench::runProcess(stripArgs())) return state.SkipWithError("quendal-cli strip failed");
  }
}

void BM_HelpProcess(benchmark::State& state) {
  const std::string out = files().folder + "/help.txt";
  if (!bench::runProcess({QUENDAL_CLI, "--help"}, out.c_str()) ||
      bench::readWhole(out).rfind("Usage: quendal-cli COMMAND", 0) != 0) {
    return state.SkipWithError("quendal-cli --help printed something else");
  }
  bench::timeRuns(state, {QUENDAL_CLI, "--help"});
}
void BM_TrueProcess(benchmark::State& state) { bench::timeRuns(state, {"/bin/true"}); }

BENCHMARK(BM_StripProcess)
    ->Repetitions(bench::repeats(9))
    ->Iterations(bench::iterations(3))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelpProcess)
    ->Repetitions(bench::repeats(15))
    ->Iterations(bench::iterations(20))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrueProcess)
    ->Repetitions(bench::repeats(15))
    ->Iterations(bench::iterations(20))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  std::printf("\nWhole processes (median of the repetitions; measured / goal):\n");
  r.goal("strip 512 x 32767 pixels into a PNG", "BM_StripProcess/iterations:3/repeats:9/real_time",
         150);
  r.ratio("--help against /bin/true", "BM_HelpProcess/iterations:20/repeats:15/real_time",
          "BM_TrueProcess/iterations:20/repeats:15/real_time", 2);
  for (const char* name : {"/flash.bin", "/strip.png", "/help.txt"}) {
    std::remove((files().folder + name).c_str());
  }
  ::rmdir(files().folder.c_str());
  benchmark::Shutdown();
  return r.finish();
}
