// The whole `sorvane-cli scan` as a user runs it, process start to exit,
// side by side with scan_baseline (the plain program: read, parse, one 8-byte
// hash pass, print) on the same flash-like image and detect file: 6 MiB with
// 1000 elements and 64 MiB with 4999. Also the start-up alone
// (`sorvane-cli --help`) against /bin/true. Before timing, the outputs of
// both programs are compared line for line, and their offsets against
// memmem. The table after the benchmarks gives the medians and their ratios.
//
//   bench_scan [benchmark flags]     e.g. taskset -c 0,1 bench_scan
//   bench_scan --keep-files          writes the two jobs' files, prints their
//                                    names and leaves them for other tools

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/flashimage.h"
#include "bench/processrun.h"
#include "bench/ratiotable.h"
#include "core/mathconv.h"

extern char** environ;

namespace {

bool keepFiles = false;

struct Job {
  std::string image;
  std::string detect;
  std::string expected;  // what both programs must print
  ~Job() {
    if (keepFiles) return;
    std::remove(image.c_str());
    std::remove(detect.c_str());
  }
};

Job makeJob(size_t mib, int elements, uint32_t seed) {
  const bench::FlashImage flash = bench::makeFlashImage(mib << 20, elements, seed);
  Job job;
  job.image = bench::writeTempImage(flash, "bench-scan-" + std::to_string(mib));
  job.detect = job.image + ".detect.txt";
  const std::vector<int64_t> offsets = bench::firstOffsets(flash.bytes, flash.pictures);
  std::ofstream out(job.detect, std::ios::binary);
  out << "\"[Pictures]\"\r\n";
  size_t found = 0;
  for (size_t i = 0; i < flash.pictures.size(); ++i) {
    const std::string label = "P" + std::to_string(i + 1);
    out << "\"{" << label << "}\"\r\n\"" << core::bytesToHex(flash.pictures[i])
        << "\"\r\n\"1\"\r\n";
    job.expected +=
        std::to_string(i + 2) + "\t" + label + "\t" +
        (offsets[i] < 0 ? std::string("no") : core::hexOffset(static_cast<uint64_t>(offsets[i]))) +
        "\n";
    found += offsets[i] >= 0 ? 1 : 0;
  }
  job.expected += "searching elements...ok (" + std::to_string(found) + "/" +
                  std::to_string(flash.pictures.size()) + ")\n";
  return job;
}

const Job& job(int which) {
  static const Job small = makeJob(6, 1000, 1);
  static const Job large =
      makeJob(bench::smokeScaled(64), static_cast<int>(bench::smokeScaled(4999)), 2);
  return which == 0 ? small : large;
}

std::string outputOf(const std::vector<std::string>& args) {
  const std::string path = job(0).image + ".out";
  const bool ok = bench::runProcess(args, path.c_str());
  const std::string text = bench::readWhole(path);
  std::remove(path.c_str());
  return ok ? text : "(failed) " + text;
}

void timeProcess(benchmark::State& state, const std::vector<std::string>& args,
                 const std::string& expected) {
  if (!expected.empty() && outputOf(args) != expected) {
    return state.SkipWithError((args[0] + " prints what memmem does not find").c_str());
  }
  bench::timeRuns(state, args);
}

void BM_ScanProcess(benchmark::State& state) {
  const Job& j = job(static_cast<int>(state.range(0)));
  timeProcess(state, {SORVANE_CLI, "scan", j.image, j.detect}, j.expected);
}
void BM_BaselineProcess(benchmark::State& state) {
  const Job& j = job(static_cast<int>(state.range(0)));
  timeProcess(state, {SCAN_BASELINE, j.image, j.detect}, j.expected);
}
void BM_HelpProcess(benchmark::State& state) { timeProcess(state, {SORVANE_CLI, "--help"}, ""); }
void BM_TrueProcess(benchmark::State& state) { timeProcess(state, {"/bin/true"}, ""); }

BENCHMARK(BM_ScanProcess)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(bench::repeats(15))
    ->Iterations(bench::iterations(3))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineProcess)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(bench::repeats(15))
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
  if (argc == 2 && std::string_view(argv[1]) == "--keep-files") {
    keepFiles = true;
    for (int which : {0, 1}) {
      std::printf("%s %s\n", job(which).image.c_str(), job(which).detect.c_str());
      std::ofstream(job(which).image + ".expected", std::ios::binary) << job(which).expected;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  std::printf("\nWhole processes (median of the repetitions; ours / the other, goal):\n");
  r.ratio("scan 6 MiB / 1000 against the baseline",
          "BM_ScanProcess/0/iterations:3/repeats:15/real_time",
          "BM_BaselineProcess/0/iterations:3/repeats:15/real_time", 0.6);
  r.ratio("scan 64 MiB / 4999 against the baseline",
          "BM_ScanProcess/1/iterations:3/repeats:15/real_time",
          "BM_BaselineProcess/1/iterations:3/repeats:15/real_time", 0.5);
  r.ratio("--help against /bin/true", "BM_HelpProcess/iterations:20/repeats:15/real_time",
          "BM_TrueProcess/iterations:20/repeats:15/real_time", 2);
  benchmark::Shutdown();
  return r.finish();
}
