// The width guess over a screenful of the finder: 8 KiB of zeroed flash, ARM
// code, a logo of 15 bytes a row, Thumb code and zeroed flash. Goal: under 1 ms. The guess is
// checked against the logo's true width before anything is timed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/ratiotable.h"
#include "finder/widthguess.h"
#include "testing/picturezoo.h"

namespace {

constexpr size_t kRegionSize = 8192;
constexpr int kTrueWidth = 15;
constexpr double kGoalMs = 1.0;

const std::vector<uint8_t>& region() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out = testing_support::fill(3000, 0x00, 0, 11);
    const std::vector<uint8_t> arm = testing_support::armCode(301, 7);
    out.insert(out.end(), arm.begin(), arm.end());
    for (const testing_support::ZooPicture& p : testing_support::pictureZoo())
      if (p.name == "logo KESTREL 120x40") out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    const std::vector<uint8_t> thumb = testing_support::thumbCode(300, 8);
    out.insert(out.end(), thumb.begin(), thumb.end());
    const std::vector<uint8_t> after = testing_support::fill(kRegionSize - out.size(), 0x00, 0, 12);
    out.insert(out.end(), after.begin(), after.end());
    return out;
  }();
  return bytes;
}

void BM_GuessWidth8KiB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(finder::guessWidth(region()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kRegionSize));
}
BENCHMARK(BM_GuessWidth8KiB)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::vector<finder::WidthScore> guess = finder::guessWidth(region());
  if (region().size() != kRegionSize || guess.empty() || guess.front().width != kTrueWidth) {
    std::fprintf(stderr, "the guess is wrong: %s%d instead of %d\n",
                 guess.empty() ? "nothing picture-like, " : "",
                 guess.empty() ? 0 : guess.front().width, kTrueWidth);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nMeasured / goal (wall time per guess, one core):\n");
  reporter.goal("width guess over 8 KiB", "BM_GuessWidth8KiB", kGoalMs);
  benchmark::Shutdown();
  return reporter.finish();
}
