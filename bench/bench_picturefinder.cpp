// The picture finder over the 6 MiB firmware-like test image: the whole scan
// on one core, against the goal of 300 ms. Before timing, the program checks
// the scan's regions (inside the image, of a width the finder tries, none
// overlapping another, best first) and counts them against where the
// pictures were drawn: found (the right width, a start in the first row
// that a scan can tell: the first that holds ink when the rows above it are
// blank on fill) and false (overlapping no picture), beside the goal of 27
// of 30 found and at most one false region for three found ones.
//
//   bench_picturefinder [benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratiotable.h"
#include "core/picturefinder.h"
#include "testing/firmwareimage.h"

namespace {

constexpr double kGoalMs = 300.0;

const testing_support::FirmwareImage& image() {
  static const testing_support::FirmwareImage f = testing_support::buildFirmwareImage();
  return f;
}

uint64_t endOf(const core::PictureRegion& r) {
  return r.offset + static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.rows);
}

bool wellFormed(const std::vector<core::PictureRegion>& regions) {
  for (size_t i = 0; i < regions.size(); ++i) {
    const core::PictureRegion& r = regions[i];
    if (r.width < core::kMinPictureWidth || r.width > core::kMaxPictureWidth || r.rows < 1 ||
        endOf(r) > image().image.size() || !(r.score > 0))
      return false;
    if (i > 0 && regions[i - 1].score < r.score) return false;
    for (size_t j = 0; j < i; ++j) {
      if (regions[j].offset < endOf(r) && r.offset < endOf(regions[j])) return false;
    }
  }
  return true;
}

void BM_FindPictures(benchmark::State& state) {
  for (auto _ : state) {
    auto regions = core::findPictures(image().image, {});
    benchmark::DoNotOptimize(regions);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(image().image.size()));
}
BENCHMARK(BM_FindPictures)->Unit(benchmark::kMillisecond)->MinTime(bench::minSeconds(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto regions = core::findPictures(image().image, {});
  if (!regions.ok() || !wellFormed(*regions)) {
    std::fprintf(stderr, "the scan's regions are not well formed\n");
    return 1;
  }
  const size_t hits =
      static_cast<size_t>(std::count_if(image().pictures.begin(), image().pictures.end(),
                                        [&](const testing_support::DrawnPicture& p) {
                                          return testing_support::found(image(), *regions, p);
                                        }));
  std::printf("found %zu of %zu pictures (goal 27), %zu false regions (goal at most %zu)\n", hits,
              image().pictures.size(), testing_support::falseRegions(image(), *regions), hits / 3);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nMeasured / goal (wall time of the whole scan, one core):\n");
  reporter.goal("pictures in the 6 MiB firmware-like image", "BM_FindPictures", kGoalMs);
  benchmark::Shutdown();
  return reporter.finish();
}
