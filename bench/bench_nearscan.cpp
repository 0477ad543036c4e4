// `sorvane-cli scan --near` against the plain `sorvane-cli scan`, whole
// processes, on a 6 MiB flash-like image with 1000 elements of which one in
// eight has a few of its bytes changed in the detect file (at most a tenth of
// them, 1 to 3 bits each), as when a detect file made for one firmware meets
// another. Before timing, the near output is checked: every changed picture
// is reported near where the image holds it with the bits changed (or where
// the image holds one as near, at a lower offset, or nearer), and every
// near report holds at most a tenth of the element's bytes differing, with
// the bits it says. The goal: the near scan costs at most 2.5 times the plain
// one.
//
//   bench_nearscan [benchmark flags]   e.g. taskset -c 0,1 bench_nearscan
//   bench_nearscan --keep-files        writes the image and the detect file,
//                                      prints their names and leaves them for
//                                      other tools

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/flashimage.h"
#include "bench/processrun.h"
#include "bench/ratiotable.h"
#include "core/mathconv.h"
#include "core/nearsearch.h"

extern char** environ;

namespace {

bool keepFiles = false;

struct Job {
  bench::FlashImage flash;
  std::string image;
  std::string detect;
  std::vector<std::string> listed;    // the bytes as the detect file lists them
  std::vector<int64_t> changedAt;     // where a changed picture lies, else -1
  std::vector<uint32_t> changedBits;  // the bits changed
  ~Job() {
    if (keepFiles) return;
    std::remove(image.c_str());
    std::remove(detect.c_str());
  }
};

const Job& job() {
  static const Job j = [] {
    Job job;
    job.flash = bench::makeFlashImage(6 << 20, 1000, 3);
    job.image = bench::writeTempImage(job.flash, "bench-nearscan");
    job.detect = job.image + ".detect.txt";
    const std::vector<int64_t> offsets = bench::firstOffsets(job.flash.bytes, job.flash.pictures);
    std::mt19937 rng(7);
    std::ofstream out(job.detect, std::ios::binary);
    out << "\"[Pictures]\"\r\n";
    for (size_t i = 0; i < job.flash.pictures.size(); ++i) {
      std::string bytes = job.flash.pictures[i];
      int64_t at = -1;
      uint32_t bits = 0;
      const uint32_t maxDiff = core::maxDiffBytes(bytes.size(), core::kNearShareDefault);
      if (i % 8 == 3 && offsets[i] >= 0 && maxDiff > 0) {
        at = offsets[i];
        // Up to maxDiff bytes, each at its own place, 1 to 3 bits each.
        const uint32_t changes = 1 + static_cast<uint32_t>(rng() % maxDiff);
        for (uint32_t c = 0; c < changes; ++c) {
          const size_t place = bytes.size() * c / changes + rng() % (bytes.size() / changes);
          const uint8_t flip = static_cast<uint8_t>((1u << (rng() % 8)) | (1u << (rng() % 8)));
          bytes[place] = static_cast<char>(static_cast<uint8_t>(bytes[place]) ^ flip);
          bits += static_cast<uint32_t>(std::popcount(flip));
        }
      }
      job.listed.push_back(bytes);
      job.changedAt.push_back(at);
      job.changedBits.push_back(bits);
      out << "\"{P" << i + 1 << "}\"\r\n\"" << core::bytesToHex(bytes) << "\"\r\n\"1\"\r\n";
    }
    return job;
  }();
  return j;
}

std::string outputOf(const std::vector<std::string>& args) {
  const std::string path = job().image + ".out";
  const bool ok = bench::runProcess(args, path.c_str());
  const std::string text = bench::readWhole(path);
  std::remove(path.c_str());
  return ok ? text : "";
}

// What is wrong with the near scan's lines, or nothing.
std::string checkNear(const std::string& out) {
  const Job& j = job();
  std::istringstream lines(out);
  std::string line;
  size_t changedSeen = 0;
  size_t nearSeen = 0;
  size_t atPlace = 0;
  size_t changedCount = 0;
  for (int64_t at : j.changedAt) changedCount += at >= 0 ? 1 : 0;
  while (std::getline(lines, line)) {
    const size_t tab1 = line.find('\t');
    const size_t tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
    const size_t e = std::stoul(line.substr(0, tab1)) - 2;
    const std::string found = line.substr(tab2 + 1);
    const int64_t changedAt = j.changedAt[e];
    if (found.rfind("near 0x", 0) != 0) {
      if (changedAt >= 0) return "changed picture P" + std::to_string(e + 1) + " reads " + found;
      continue;
    }
    ++nearSeen;
    const size_t space = found.find(' ', 5);
    const uint64_t offset = std::stoull(found.substr(7, space - 7), nullptr, 16);
    const uint32_t bits = static_cast<uint32_t>(std::stoul(found.substr(space + 1)));
    const std::string& p = j.listed[e];
    const std::optional<core::NearMatch> match =
        core::compareAt({j.flash.bytes.data(), j.flash.bytes.size()},
                        {reinterpret_cast<const uint8_t*>(p.data()), p.size()}, offset,
                        core::maxDiffBytes(p.size(), core::kNearShareDefault));
    if (!match || match->bits != bits) return "near report of P" + std::to_string(e + 1) + " fails";
    if (changedAt >= 0) {
      // Its place, or one at least as near (the image may hold a closer one).
      const bool atItsPlace = static_cast<uint64_t>(changedAt) == offset;
      if (atItsPlace ? bits != j.changedBits[e]
                     : bits > j.changedBits[e] ||
                           (bits == j.changedBits[e] && offset > uint64_t(changedAt))) {
        return "changed picture P" + std::to_string(e + 1) + " reported at " + found;
      }
      ++changedSeen;
      atPlace += atItsPlace ? 1 : 0;
    }
  }
  if (changedSeen != changedCount) return "not every changed picture reported";
  std::printf(
      "near check: %zu changed pictures, %zu of them near at their place, %zu near reports\n",
      changedSeen, atPlace, nearSeen);
  return {};
}

void BM_ScanProcess(benchmark::State& state) {
  bench::timeRuns(state, {SORVANE_CLI, "scan", job().image, job().detect});
}

void BM_NearScanProcess(benchmark::State& state) {
  const std::vector<std::string> args = {SORVANE_CLI, "scan", "--near", job().image, job().detect};
  if (const std::string wrong = checkNear(outputOf(args)); !wrong.empty()) {
    return state.SkipWithError(wrong.c_str());
  }
  bench::timeRuns(state, args);
}

BENCHMARK(BM_ScanProcess)
    ->Repetitions(bench::repeats(15))
    ->Iterations(bench::iterations(3))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearScanProcess)
    ->Repetitions(bench::repeats(15))
    ->Iterations(bench::iterations(3))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--keep-files") {
    keepFiles = true;
    std::printf("%s %s\n", job().image.c_str(), job().detect.c_str());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  std::printf("\nWhole processes (median of the repetitions; ours / the other, goal):\n");
  r.ratio("scan --near 6 MiB / 1000 against scan",
          "BM_NearScanProcess/iterations:3/repeats:15/real_time",
          "BM_ScanProcess/iterations:3/repeats:15/real_time", 2.5);
  benchmark::Shutdown();
  return r.finish();
}
