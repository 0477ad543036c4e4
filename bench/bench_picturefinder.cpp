// The picture finder over the 6 MiB firmware-like test image: the whole scan
// on one core, against the goal of 300 ms. Before timing, the program checks
// the scan's regions against where the pictures were drawn (the right width,
// a start in the first row) and refuses to time a scan that finds too few.
//
//   bench_picturefinder [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "picturefinder.h"
#include "testing/firmwareimage.h"

namespace {

constexpr double kGoalMs = 300.0;

const testing_support::FirmwareImage& image() {
  static const testing_support::FirmwareImage f = testing_support::buildFirmwareImage();
  return f;
}

// Pictures found with their width and a start in their first row.
size_t pictureHits(const std::vector<core::PictureRegion>& regions) {
  size_t hits = 0;
  for (const testing_support::DrawnPicture& p : image().pictures) {
    for (const core::PictureRegion& r : regions) {
      if (r.width == p.width && r.offset >= p.offset &&
          r.offset < p.offset + static_cast<uint64_t>(p.width)) {
        ++hits;
        break;
      }
    }
  }
  return hits;
}

void BM_FindPictures(benchmark::State& state) {
  for (auto _ : state) {
    auto regions = core::findPictures(image().image, {});
    benchmark::DoNotOptimize(regions);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(image().image.size()));
}
BENCHMARK(BM_FindPictures)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds_[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  void printGoal(const char* name, double goalMs) const {
    auto it = seconds_.find(name);
    if (it == seconds_.end()) return;
    const double ms = it->second * 1e3;
    std::printf("%s: %.1f ms measured / %.1f ms goal, %.2f of the goal\n", name, ms, goalMs,
                ms / goalMs);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto regions = core::findPictures(image().image, {});
  const size_t hits = regions.ok() ? pictureHits(*regions) : 0;
  std::printf("found %zu of %zu pictures in %zu regions\n", hits, image().pictures.size(),
              regions.ok() ? regions->size() : size_t{0});
  if (hits * 10 < image().pictures.size() * 9) {
    std::fprintf(stderr, "the scan finds too few pictures to be worth timing\n");
    return 1;
  }
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printGoal("BM_FindPictures", kGoalMs);
  benchmark::Shutdown();
  return 0;
}
