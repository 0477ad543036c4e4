// The width guess (finder/) over a screenful of the finder: 8 KiB of zeroed
// flash, ARM code, a logo of 15 bytes a row, Thumb code and zeroed flash;
// and 8 KiB of ARM code alone, which has no picture-like width. Goal: under
// 2 ms on either region. Each guess is checked before anything is timed: it
// must also place the logo (where its rows with ink lie).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <span>
#include <vector>

#include "bench/ratiotable.h"
#include "finder/widthguess.h"
#include "testing/picturezoo.h"

namespace {

constexpr size_t kRegionSize = 8192;
constexpr int kTrueWidth = 15;
constexpr double kGoalMs = 2.0;

constexpr size_t kLogoAt = 3000 + 301;
constexpr size_t kLogoBytes = 15 * 40;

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

// Times guess(bytes), counting the bytes.
template <typename Guess>
void timeGuesses(benchmark::State& state, const std::vector<uint8_t>& bytes, Guess guess) {
  for (auto _ : state) benchmark::DoNotOptimize(guess(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}

const std::vector<uint8_t>& armCode() {
  static const std::vector<uint8_t> bytes = testing_support::armCode(kRegionSize, 4);
  return bytes;
}

std::vector<finder::WidthScore> guess(std::span<const uint8_t> bytes) {
  return finder::guessWidth(bytes);
}

void BM_GuessWidth8KiB(benchmark::State& state) { timeGuesses(state, region(), guess); }
BENCHMARK(BM_GuessWidth8KiB)->Unit(benchmark::kMicrosecond);

void BM_GuessWidthArm8KiB(benchmark::State& state) { timeGuesses(state, armCode(), guess); }
BENCHMARK(BM_GuessWidthArm8KiB)->Unit(benchmark::kMicrosecond);

// Whether the guess puts the logo's width first, placed on the logo, and
// finds no picture in the code.
bool guessRight() {
  const std::vector<finder::WidthScore> logo = finder::guessWidth(region());
  if (logo.empty() || logo.front().width != kTrueWidth) {
    std::fprintf(stderr, "the guess is wrong: %s%d instead of %d\n",
                 logo.empty() ? "nothing picture-like, " : "",
                 logo.empty() ? 0 : logo.front().width, kTrueWidth);
    return false;
  }
  const finder::WidthScore& first = logo.front();
  // Give or take a row at either end.
  constexpr auto kRow = static_cast<size_t>(kTrueWidth);
  if (first.offset + kRow < kLogoAt || first.offset + first.length > kLogoAt + kLogoBytes + kRow ||
      first.length * 2 < kLogoBytes) {
    std::fprintf(stderr, "the guess places the logo at %zu, %zu bytes (it is at %zu)\n",
                 first.offset, first.length, kLogoAt);
    return false;
  }
  if (!finder::guessWidth(armCode()).empty()) {
    std::fprintf(stderr, "the guess takes ARM code for a picture\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (region().size() != kRegionSize || !guessRight()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nMeasured / goal (wall time per guess, one core):\n");
  reporter.goal("width guess over 8 KiB", "BM_GuessWidth8KiB", kGoalMs);
  reporter.goal("width guess over 8 KiB of ARM code", "BM_GuessWidthArm8KiB", kGoalMs);
  benchmark::Shutdown();
  return reporter.finish();
}
