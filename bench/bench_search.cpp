// The element searches over flash-like images: the search of all elements
// (FindPatternSet, and MultiSearchElements over a detect table), the single
// search (FindPattern per element) beside memmem per element, the reference
// (the 5,000-byte chunked reading of old with std::string::find per element
// and chunk), one plain pass over the mapped image as the limit, and small
// jobs in which building the searcher weighs most. After the benchmarks the
// program prints the ratios, then runs one search of all elements in a fresh
// process and prints that process's peak memory.
//
//   bench_search [benchmark flags]   e.g. --benchmark_filter=Multi

#include <benchmark/benchmark.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "elementsearch.h"
#include "elementtable.h"
#include "flashfile.h"
#include "flashimage.h"
#include "mathconv.h"
#include "patternsearch.h"

namespace {

constexpr size_t kSmallImage = 6u << 20;
constexpr size_t kLargeImage = 64u << 20;

struct Fixture {
  std::string path;
  std::vector<std::string> hex;    // one element's pattern each
  std::vector<std::string> bytes;  // the same as bytes
  ~Fixture() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

Fixture makeFixture(size_t size, int pictures, uint32_t seed, const std::string& name) {
  const bench::FlashImage image = bench::makeFlashImage(size, pictures, seed);
  Fixture f;
  f.path = bench::writeTempImage(image, name);
  f.bytes = image.pictures;
  for (const std::string& p : f.bytes) f.hex.push_back(core::bytesToHex(p));
  return f;
}

const Fixture& small() {
  static const Fixture f = makeFixture(kSmallImage, 1000, 1, "bench-search-6m");
  return f;
}

const Fixture& large() {
  static const Fixture f = makeFixture(kLargeImage, 5000, 2, "bench-search-64m");
  return f;
}

std::vector<std::string> firstHex(const Fixture& f, size_t n) {
  return {f.hex.begin(), f.hex.begin() + static_cast<ptrdiff_t>(std::min(n, f.hex.size()))};
}

// --- The reference: the chunked reading of old. ---

constexpr size_t kChunk = 5000;

// FindPatternSet of old: every chunk is compared with every pattern not yet
// found; the whole previous chunk is carried so that a pattern crossing the
// border is found.
std::vector<int64_t> referenceMulti(const std::vector<std::string>& patterns,
                                    const std::string& path) {
  std::vector<int64_t> found(patterns.size(), -1);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return found;
  std::string tail;
  std::string chunk(kChunk, '\0');
  uint64_t pos = 0;
  for (;;) {
    const size_t got = std::fread(chunk.data(), 1, kChunk, file);
    if (got == 0) break;
    const std::string window = tail + chunk.substr(0, got);
    for (size_t i = 0; i < patterns.size(); ++i) {
      if (found[i] >= 0 || patterns[i].empty()) continue;
      const size_t k = window.find(patterns[i]);
      if (k != std::string::npos) found[i] = static_cast<int64_t>(pos - tail.size() + k);
    }
    tail = chunk.substr(0, got);
    pos += got;
  }
  std::fclose(file);
  return found;
}

// FindPattern of old: one pattern, carrying the last L - 1 bytes.
int64_t referenceSingle(const std::string& pattern, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr || pattern.empty()) {
    if (file != nullptr) std::fclose(file);
    return -1;
  }
  std::string tail;
  std::string chunk(kChunk, '\0');
  uint64_t pos = 0;
  int64_t found = -1;
  for (;;) {
    const size_t got = std::fread(chunk.data(), 1, kChunk, file);
    if (got == 0) break;
    const std::string window = tail + chunk.substr(0, got);
    const size_t k = window.find(pattern);
    if (k != std::string::npos) {
      found = static_cast<int64_t>(pos - tail.size() + k);
      break;
    }
    const size_t keep = std::min(got, pattern.size() - 1);
    tail = chunk.substr(got - keep, keep);
    pos += got;
  }
  std::fclose(file);
  return found;
}

// --- Benchmarks. ---

void BM_PlainPass(benchmark::State& state) {
  core::MappedFile file;
  if (!file.open(small().path).ok()) return state.SkipWithError("cannot map the image");
  for (auto _ : state) {
    uint64_t sum = 0;
    const uint8_t* p = file.data();
    for (uint64_t a = 0; a + 8 <= file.size(); a += 8) {
      uint64_t w;
      std::memcpy(&w, p + a, 8);
      sum += w;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);

void runFindPatternSet(benchmark::State& state, const Fixture& f) {
  const std::vector<std::string> hex = firstHex(f, static_cast<size_t>(state.range(0)));
  core::PatternSet set;
  set.strPattern = hex;
  size_t found = 0;
  for (auto _ : state) {
    const core::Result<core::FoundOffsets> result =
        core::FindPatternSet(set, static_cast<int>(hex.size()) - 1, f.path);
    if (!result) continue;
    found = static_cast<size_t>(std::count_if(result->begin(), result->end(),
                                              [](const auto& at) { return at.has_value(); }));
  }
  state.counters["found"] = static_cast<double>(found);
}

void BM_MultiSearch(benchmark::State& state) { runFindPatternSet(state, small()); }
BENCHMARK(BM_MultiSearch)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MultiSearch64MiB(benchmark::State& state) { runFindPatternSet(state, large()); }
BENCHMARK(BM_MultiSearch64MiB)->Arg(5000)->Unit(benchmark::kMillisecond);

// The searcher alone over the mapped image: the table's build and one pass.
void BM_MultiSearcherMapped(benchmark::State& state) {
  core::MappedFile file;
  if (!file.open(small().path).ok()) return state.SkipWithError("cannot map the image");
  const size_t n = std::min(small().bytes.size(), static_cast<size_t>(state.range(0)));
  const std::vector<std::string> patterns(small().bytes.begin(), small().bytes.begin() + n);
  for (auto _ : state) {
    core::MultiPatternSearcher searcher(patterns);
    searcher.scan(file.bytes(), 0, file.size());
    benchmark::DoNotOptimize(searcher.offsetOf(0));
  }
}
BENCHMARK(BM_MultiSearcherMapped)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

// A small job, where building the searcher is most of the cost: 4 KiB of the
// image about its first picture, and five patterns cut from its last quarter,
// one for each way of searching (one byte, a pair, a fingerprint, the half
// word and the word).
void BM_SmallJob(benchmark::State& state) {
  core::MappedFile file;
  if (!file.open(small().path).ok()) return state.SkipWithError("cannot map the image");
  const int64_t at = core::findFirst(file.bytes(), small().bytes.front());
  if (at < 0) return state.SkipWithError("the first picture is not in the image");
  const size_t from = std::min<size_t>(static_cast<size_t>(at), file.size() - 4096);
  const std::span<const uint8_t> piece = file.bytes().subspan(from, 4096);
  const std::string_view text(reinterpret_cast<const char*>(piece.data()), piece.size());
  std::vector<std::string> patterns;
  size_t cut = 3072;
  for (size_t length : {1, 2, 6, 12, 40}) {
    patterns.emplace_back(text.substr(cut, length));
    cut += 200;
  }
  size_t found = 0;
  for (auto _ : state) {
    core::MultiPatternSearcher searcher(patterns);
    searcher.scan(piece, 0, piece.size());
    found = 0;
    for (size_t i = 0; i < patterns.size(); ++i) found += searcher.offsetOf(i) >= 0 ? 1 : 0;
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_SmallJob)->Unit(benchmark::kMicrosecond);

// The editor's search of all elements over a detect table of 1000 elements.
void BM_MultiSearchElements(benchmark::State& state) {
  const std::vector<std::string> hex = firstHex(small(), static_cast<size_t>(state.range(0)));
  core::ElementTable table;
  core::NodeTree tree;
  for (size_t i = 0; i < hex.size(); ++i) {
    core::DetectEntry& row = table.row(static_cast<int>(i) + 1);
    row.strErkennung = hex[i];
    row.boolElement = true;
    tree.appendNode(0, "", "element", core::kPictureNotSearched);
  }
  std::string status;
  for (auto _ : state) {
    core::TextStatusLine line;
    if (!core::MultiSearchElements(table, tree, small().path, line).ok()) {
      state.SkipWithError("the image changed while it was searched");
      break;
    }
    status = line.text();
  }
  state.SetLabel(status);
}
BENCHMARK(BM_MultiSearchElements)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SingleSearch(benchmark::State& state) {
  const std::vector<std::string> hex = firstHex(small(), static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& h : hex) benchmark::DoNotOptimize(core::FindPattern(h, small().path));
  }
}
BENCHMARK(BM_SingleSearch)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// memmem per element over the mapped image, patterns already in bytes.
void BM_MemmemPerElement(benchmark::State& state) {
  core::MappedFile file;
  if (!file.open(small().path).ok()) return state.SkipWithError("cannot map the image");
  const size_t n = std::min(small().bytes.size(), static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      const std::string& p = small().bytes[i];
      benchmark::DoNotOptimize(::memmem(file.data(), file.size(), p.data(), p.size()));
    }
  }
}
BENCHMARK(BM_MemmemPerElement)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReferenceMulti(benchmark::State& state) {
  const size_t n = std::min(small().bytes.size(), static_cast<size_t>(state.range(0)));
  const std::vector<std::string> patterns(small().bytes.begin(), small().bytes.begin() + n);
  for (auto _ : state) benchmark::DoNotOptimize(referenceMulti(patterns, small().path));
}
BENCHMARK(BM_ReferenceMulti)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMulti)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReferenceSingle(benchmark::State& state) {
  const size_t n = std::min(small().bytes.size(), static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(referenceSingle(small().bytes[i], small().path));
    }
  }
}
BENCHMARK(BM_ReferenceSingle)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceSingle)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Reporting. ---

// Keeps each benchmark's mean wall time per iteration, in milliseconds.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      ms[run.benchmark_name()] =
          run.real_accumulated_time * 1000.0 / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
};

void printRatio(const RecordingReporter& r, const char* label, const std::string& top,
                const std::string& bottom) {
  const auto a = r.ms.find(top);
  const auto b = r.ms.find(bottom);
  if (a == r.ms.end() || b == r.ms.end() || b->second <= 0) return;
  std::printf("  %-44s %10.1fx   (%.3f ms / %.3f ms)\n", label, a->second / b->second, a->second,
              b->second);
}

void printMicroseconds(const RecordingReporter& r, const char* label, const std::string& name) {
  const auto it = r.ms.find(name);
  if (it == r.ms.end()) return;
  std::printf("  %-44s %10.2f us\n", label, it->second * 1000.0);
}

void printGoal(const RecordingReporter& r, const char* label, const std::string& name,
               double limitMs) {
  const auto it = r.ms.find(name);
  if (it == r.ms.end()) return;
  std::printf("  %-44s %10.3f ms  (goal <= %.0f ms: %s)\n", label, it->second, limitMs,
              it->second <= limitMs ? "met" : "MISSED");
}

// --- Peak memory of one search of all elements, in a process of its own. ---

// Child: reads the patterns (one hex string a line) into a detect table and
// runs the editor's search of all elements over the image.
int peakChild(const std::string& image, const std::string& patternFile) {
  core::ElementTable table;
  core::NodeTree tree;
  std::ifstream in(patternFile);
  std::string line;
  int row = 0;
  while (std::getline(in, line) && row < core::kMaxRows) {
    core::DetectEntry& entry = table.row(++row);
    entry.strErkennung = line;
    entry.boolElement = true;
    entry.strGefunden = std::string(core::kNotSearchedYet);
    tree.appendNode(0, "", "element", core::kPictureNotSearched);
  }
  core::TextStatusLine status;
  if (!core::MultiSearchElements(table, tree, image, status).ok()) return 1;
  std::printf("  child: %d elements: %s\n", row, status.text().c_str());
  return 0;
}

void measurePeakMemory() {
  const char* self = "/proc/self/exe";
  const Fixture& f = small();
  const std::string patterns = f.path + ".patterns";
  {
    std::ofstream out(patterns);
    for (const std::string& h : f.hex) out << h << '\n';
  }
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(self, self, "--peak-child", f.path.c_str(), patterns.c_str(),
            static_cast<char*>(nullptr));
    std::perror("exec");
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
      WEXITSTATUS(status) == 0) {
    std::printf("  %-44s %10.1f MiB  (goal < 64 MiB: %s)\n",
                "peak memory, MultiSearchElements 1000 / 6 MiB",
                static_cast<double>(usage.ru_maxrss) / 1024.0,
                usage.ru_maxrss < 64 * 1024 ? "met" : "MISSED");
  } else {
    std::printf("  peak memory: the measuring process failed\n");
  }
  std::remove(patterns.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak-child") return peakChild(argv[2], argv[3]);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nRatios (mean wall time per iteration, one core):\n");
  printRatio(reporter, "reference / ours, search of all, 1", "BM_ReferenceMulti/1",
             "BM_MultiSearch/1");
  printRatio(reporter, "reference / ours, search of all, 100", "BM_ReferenceMulti/100",
             "BM_MultiSearch/100");
  printRatio(reporter, "reference / ours, search of all, 1000",
             "BM_ReferenceMulti/1000/iterations:1", "BM_MultiSearch/1000");
  printRatio(reporter, "ours / plain pass, search of all, 1000", "BM_MultiSearch/1000",
             "BM_PlainPass");
  printRatio(reporter, "searcher alone / plain pass, 1000", "BM_MultiSearcherMapped/1000",
             "BM_PlainPass");
  printRatio(reporter, "searcher alone / plain pass, 1", "BM_MultiSearcherMapped/1",
             "BM_PlainPass");
  printMicroseconds(reporter, "searcher, 5 patterns over 4 KiB (with build)", "BM_SmallJob");
  printRatio(reporter, "reference / ours, single search, 1", "BM_ReferenceSingle/1",
             "BM_SingleSearch/1");
  printRatio(reporter, "reference / ours, single search, 100", "BM_ReferenceSingle/100",
             "BM_SingleSearch/100");
  printRatio(reporter, "reference / ours, single search, 1000",
             "BM_ReferenceSingle/1000/iterations:1", "BM_SingleSearch/1000");
  printRatio(reporter, "single search / memmem, 1", "BM_SingleSearch/1", "BM_MemmemPerElement/1");
  printRatio(reporter, "single search / memmem, 100", "BM_SingleSearch/100",
             "BM_MemmemPerElement/100");
  printRatio(reporter, "single search / memmem, 1000", "BM_SingleSearch/1000",
             "BM_MemmemPerElement/1000");
  printGoal(reporter, "search of all, 1000 elements, 6 MiB", "BM_MultiSearch/1000", 5);
  printGoal(reporter, "search of all, 5000 elements, 64 MiB", "BM_MultiSearch64MiB/5000", 40);
  measurePeakMemory();
  benchmark::Shutdown();
  return 0;
}
