// The width guess over a screenful of the finder: 8 KiB of zeroed flash, ARM
// code, a logo of 15 bytes a row, Thumb code and zeroed flash. Goal: under 1 ms. The guess is
// checked against the logo's true width before anything is timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "testing/picturezoo.h"
#include "widthguess.h"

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
  for (auto _ : state) benchmark::DoNotOptimize(core::guessWidth(region()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kRegionSize));
}
BENCHMARK(BM_GuessWidth8KiB)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::vector<core::WidthScore> guess = core::guessWidth(region());
  if (region().size() != kRegionSize || guess.empty() || guess.front().width != kTrueWidth) {
    std::fprintf(stderr, "the guess is wrong: %s%d instead of %d\n",
                 guess.empty() ? "nothing picture-like, " : "",
                 guess.empty() ? 0 : guess.front().width, kTrueWidth);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  double best = 1e300;
  for (int i = 0; i < 50; ++i) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(core::guessWidth(region()));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  std::printf("\nwidth guess over %zu bytes: %.3f ms, goal %.1f ms, measured / goal = %.2f (%s)\n",
              kRegionSize, best, kGoalMs, best / kGoalMs, best < kGoalMs ? "met" : "MISSED");
  return 0;
}
