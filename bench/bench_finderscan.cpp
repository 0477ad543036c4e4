// The model-based picture scan (finder/) on one core: the whole 6 MiB
// firmware-like test image against the goal of 300 ms, and the table of
// milliseconds per MiB for each kind of content (2 MiB of each, made by
// code so that no download is needed) against the goal of 50 ms per MiB.
// Before timing, the program prints the scan's regions on the test image
// as found and false. The test image is made by the project's own
// generator, which the rule-based scan of old was fitted to (it found 27 of
// the 30); what the scan finds is measured on real data (tools/corpus/).
//
//   bench_finderscan [benchmark flags]
//   bench_finderscan --table        the per-content table only

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "finder/scan.h"
#include "testing/firmwareimage.h"
#include "testing/picturezoo.h"

namespace {

constexpr double kGoalMs = 300.0;
constexpr double kGoalMsPerMiB = 50.0;
constexpr size_t kContentBytes = size_t{2} << 20;

struct Content {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> repeated(std::initializer_list<uint8_t> pattern, size_t n) {
  std::vector<uint8_t> out(n);
  const std::vector<uint8_t> p(pattern);
  for (size_t i = 0; i < n; ++i) out[i] = p[i % p.size()];
  return out;
}

std::vector<uint8_t> twoValues(size_t period, uint8_t a, uint8_t b, size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = (i % period) * 7 % 5 < 2 ? a : b;
  return out;
}

const std::vector<Content>& contents() {
  static const std::vector<Content> all = {
      {"UTF-16 text", testing_support::menuText(kContentBytes, 1, true)},
      {"ASCII text", testing_support::menuText(kContentBytes, 1, false)},
      {"ARM code", testing_support::armCode(kContentBytes, 1)},
      {"Thumb code", testing_support::thumbCode(kContentBytes, 1)},
      {"sorted pointers", testing_support::pointerTable(kContentBytes, 1, true)},
      {"scattered pointers", testing_support::pointerTable(kContentBytes, 1, false)},
      {"compressed", testing_support::noise(kContentBytes, 1)},
      {"0x00 fill", std::vector<uint8_t>(kContentBytes, 0x00)},
      {"0xFF fill", std::vector<uint8_t>(kContentBytes, 0xFF)},
      {"one byte repeated", std::vector<uint8_t>(kContentBytes, 0x5A)},
      {"3-byte pattern", repeated({0xFF, 0x18, 0x18}, kContentBytes)},
      {"35-byte pattern of two values", twoValues(35, 0x00, 0x11, kContentBytes)},
  };
  return all;
}

const testing_support::FirmwareImage& image() {
  static const testing_support::FirmwareImage f = testing_support::buildFirmwareImage();
  return f;
}

void BM_FinderScan(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(finder::findPictures(image().image, {}));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(image().image.size()));
}
BENCHMARK(BM_FinderScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Milliseconds per MiB: the best of three scans.
void printContentTable() {
  std::printf("%-32s %10s %8s %s\n", "content", "ms/MiB", "regions", "(goal 50 ms/MiB)");
  for (const Content& c : contents()) {
    double best = 1e30;
    size_t regions = 0;
    for (int run = 0; run < 3; ++run) {
      const auto t = std::chrono::steady_clock::now();
      const auto found = finder::findPictures(c.bytes, {});
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
      best = std::min(best, ms);
      regions = found.ok() ? found->size() : 0;
    }
    const double perMiB = best / (static_cast<double>(c.bytes.size()) / (1 << 20));
    std::printf("%-32s %10.1f %8zu %s\n", c.name, perMiB, regions,
                perMiB <= kGoalMsPerMiB ? "" : "over the goal");
  }
}

void printFound() {
  const auto regions = finder::findPictures(image().image, {});
  if (!regions.ok()) return;
  size_t hits = 0;
  for (const auto& p : image().pictures)
    hits += testing_support::found(image(), *regions, p) ? 1 : 0;
  std::printf(
      "test image: found %zu of %zu pictures, %zu false regions (at most %zu: one for three "
      "found)\n",
      hits, image().pictures.size(), testing_support::falseRegions(image(), *regions), hits / 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--table") == 0) {
    printContentTable();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  printFound();
  printContentTable();
  benchmark::RunSpecifiedBenchmarks();
  std::printf("goal: %.0f ms for the 6 MiB image on one core\n", kGoalMs);
  benchmark::Shutdown();
  return 0;
}
