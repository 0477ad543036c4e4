// The element searches over flash-like images: the search of all elements
// (FindPatternSet, and MultiSearchElements over a detect table), the single
// search (FindPattern per element) beside memmem per element, the reference
// (the 5,000-byte chunked reading of old with std::string::find per element
// and chunk), one plain pass over the mapped image as the limit, and small
// jobs in which building the searcher weighs most. Every benchmark first
// checks the offsets it is about to time against memmem per pattern (the
// plain answer) and stops with an error where one differs. After the
// benchmarks the program prints the goals and ratios (measured / goal), then
// runs one search of all elements in a fresh process and prints that
// process's peak memory.
//
//   bench_search [benchmark flags]   e.g. --benchmark_filter=Multi
//   taskset -c 14 bench_search ...    on one core; taskset -c 0,1 on two

#include <benchmark/benchmark.h>
#include <sched.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/flashimage.h"
#include "bench/ratiotable.h"
#include "core/elementsearch.h"
#include "core/elementtable.h"
#include "core/flashfile.h"
#include "core/mathconv.h"
#include "core/patternsearch.h"

namespace {

constexpr size_t kSmallImage = 6u << 20;
constexpr size_t kLargeImage = 64u << 20;

struct Fixture {
  std::string path;
  std::vector<std::string> hex;    // one element's pattern each
  std::vector<std::string> bytes;  // the same as bytes
  std::vector<int64_t> expected;   // memmem's first offset of each, or -1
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
  f.expected = bench::firstOffsets(image.bytes, f.bytes);
  return f;
}

const Fixture& small() {
  static const Fixture f = makeFixture(kSmallImage, 1000, 1, "bench-search-6m");
  return f;
}

const Fixture& large() {
  static const Fixture f =
      makeFixture(bench::smokeScaled(kLargeImage), static_cast<int>(bench::smokeScaled(5000)), 2,
                  "bench-search-64m");
  return f;
}

std::vector<std::string> firstHex(const Fixture& f, size_t n) {
  return {f.hex.begin(), f.hex.begin() + static_cast<ptrdiff_t>(std::min(n, f.hex.size()))};
}

// Patterns of 8 to 14 bytes and of 15 to 30, cut from the same pictures at
// the same place (where their bytes begin to vary), for the comparison of
// short and long patterns; with their plain answers.
struct CutSet {
  std::vector<std::string> hex;
  std::vector<int64_t> expected;
};

const CutSet& cutSet(bool shortOnes) {
  static const auto make = [](bool cutShort) {
    const Fixture& f = small();
    std::vector<std::string> bytes;
    size_t k = 0;
    for (const std::string& p : f.bytes) {
      if (p.size() < 30) continue;
      size_t from = std::min(p.find_first_not_of(std::string("\0\xFF", 2)), p.size() - 30);
      if (from == std::string::npos) from = 0;
      const size_t length = cutShort ? 8 + k % 7 : 15 + k % 16;
      bytes.push_back(p.substr(from, length));
      ++k;
    }
    std::vector<uint8_t> image;
    core::MappedFile file;
    if (file.open(f.path).ok()) image.assign(file.data(), file.data() + file.size());
    CutSet set;
    for (const std::string& b : bytes) set.hex.push_back(core::bytesToHex(b));
    set.expected = bench::firstOffsets(image, bytes);
    return set;
  };
  static const CutSet shortSet = make(true);
  static const CutSet longSet = make(false);
  return shortOnes ? shortSet : longSet;
}

// Whether offsets[i] is the plain answer for each i; otherwise says which
// one is not and stops the benchmark.
bool sameOffsets(benchmark::State& state, const std::vector<int64_t>& offsets,
                 const std::vector<int64_t>& expected) {
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (i < expected.size() && offsets[i] == expected[i]) continue;
    const std::string why = "pattern " + std::to_string(i) + ": " + std::to_string(offsets[i]) +
                            " where memmem gives " +
                            (i < expected.size() ? std::to_string(expected[i]) : "nothing");
    state.SkipWithError(why.c_str());
    return false;
  }
  return true;
}

std::vector<int64_t> asOffsets(const core::FoundOffsets& found) {
  std::vector<int64_t> offsets;
  for (const auto& at : found) offsets.push_back(at ? static_cast<int64_t>(*at) : -1);
  return offsets;
}

// The found text of a row for a plain answer.
std::string expectedText(int64_t at) {
  return at < 0 ? std::string(core::kNotFound) : core::hexOffset(static_cast<uint64_t>(at));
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

void runFindPatternSet(benchmark::State& state, const std::vector<std::string>& hex,
                       const std::vector<int64_t>& expected, const std::string& path) {
  core::PatternSet set;
  set.strPattern = hex;
  auto search = [&] { return core::FindPatternSet(set, static_cast<int>(hex.size()) - 1, path); };
  {
    const core::Result<core::FoundOffsets> result = search();
    if (!result) return state.SkipWithError("the image changed while it was searched");
    if (!sameOffsets(state, asOffsets(*result), expected)) return;
  }
  size_t found = 0;
  for (auto _ : state) {
    const core::Result<core::FoundOffsets> result = search();
    if (!result) continue;
    found = static_cast<size_t>(std::count_if(result->begin(), result->end(),
                                              [](const auto& at) { return at.has_value(); }));
  }
  state.counters["found"] = static_cast<double>(found);
}

void runFindPatternSet(benchmark::State& state, const Fixture& f) {
  const size_t n = std::min(f.hex.size(), static_cast<size_t>(state.range(0)));
  runFindPatternSet(state, firstHex(f, n), {f.expected.begin(), f.expected.begin() + ptrdiff_t(n)},
                    f.path);
}

void BM_MultiSearch(benchmark::State& state) { runFindPatternSet(state, small()); }
BENCHMARK(BM_MultiSearch)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MultiSearch64MiB(benchmark::State& state) { runFindPatternSet(state, large()); }
BENCHMARK(BM_MultiSearch64MiB)->Arg(5000)->Unit(benchmark::kMillisecond);

// Patterns of 8 to 14 bytes against patterns of 15 to 30 from the same places.
void BM_MultiSearchShortCuts(benchmark::State& state) {
  runFindPatternSet(state, cutSet(true).hex, cutSet(true).expected, small().path);
}
BENCHMARK(BM_MultiSearchShortCuts)->Unit(benchmark::kMillisecond);

void BM_MultiSearchLongCuts(benchmark::State& state) {
  runFindPatternSet(state, cutSet(false).hex, cutSet(false).expected, small().path);
}
BENCHMARK(BM_MultiSearchLongCuts)->Unit(benchmark::kMillisecond);

// The searcher alone over the mapped image: the table's build and one pass.
void BM_MultiSearcherMapped(benchmark::State& state) {
  core::MappedFile file;
  if (!file.open(small().path).ok()) return state.SkipWithError("cannot map the image");
  const size_t n = std::min(small().bytes.size(), static_cast<size_t>(state.range(0)));
  const std::vector<std::string> patterns(small().bytes.begin(), small().bytes.begin() + n);
  {
    core::MultiPatternSearcher searcher(patterns);
    searcher.scan(file.bytes(), 0, file.size());
    std::vector<int64_t> offsets;
    for (size_t i = 0; i < n; ++i) offsets.push_back(searcher.offsetOf(i));
    if (!sameOffsets(state, offsets, small().expected)) return;
  }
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
  const auto first = std::find_if(small().expected.begin(), small().expected.end(),
                                  [](int64_t at) { return at >= 0; });
  if (first == small().expected.end()) return state.SkipWithError("no picture in the image");
  const size_t from = std::min<size_t>(static_cast<size_t>(*first), file.size() - 4096);
  const std::span<const uint8_t> piece = file.bytes().subspan(from, 4096);
  const std::string_view text(reinterpret_cast<const char*>(piece.data()), piece.size());
  std::vector<std::string> patterns;
  size_t cut = 3072;
  for (size_t length : {1, 2, 6, 12, 40}) {
    patterns.emplace_back(text.substr(cut, length));
    cut += 200;
  }
  const std::vector<int64_t> expected = bench::firstOffsets(piece, patterns);
  auto search = [&] {
    core::MultiPatternSearcher searcher(patterns);
    searcher.scan(piece, 0, piece.size());
    std::vector<int64_t> offsets;
    for (size_t i = 0; i < patterns.size(); ++i) offsets.push_back(searcher.offsetOf(i));
    return offsets;
  };
  if (!sameOffsets(state, search(), expected)) return;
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
  auto search = [&](std::string& status) {
    core::TextStatusLine line;
    const bool ok = core::MultiSearchElements(table, tree, small().path, line).ok();
    status = line.text();
    return ok;
  };
  std::string status;
  if (!search(status)) return state.SkipWithError("the image changed while it was searched");
  for (size_t i = 0; i < hex.size(); ++i) {
    if (table.row(static_cast<int>(i) + 1).strGefunden == expectedText(small().expected[i]))
      continue;
    const std::string why =
        "row " + std::to_string(i + 1) + " found " + table.row(static_cast<int>(i) + 1).strGefunden;
    return state.SkipWithError(why.c_str());
  }
  for (auto _ : state) {
    if (!search(status)) {
      state.SkipWithError("the image changed while it was searched");
      break;
    }
  }
  state.SetLabel(status);
}
BENCHMARK(BM_MultiSearchElements)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SingleSearch(benchmark::State& state) {
  const std::vector<std::string> hex = firstHex(small(), static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < hex.size(); ++i) {
    const core::Result<std::string> found = core::FindPattern(hex[i], small().path);
    if (found && *found == expectedText(small().expected[i])) continue;
    const std::string why = "pattern " + std::to_string(i) + " found " + (found ? *found : "-");
    return state.SkipWithError(why.c_str());
  }
  for (auto _ : state) {
    for (const std::string& h : hex) benchmark::DoNotOptimize(core::FindPattern(h, small().path));
  }
}
BENCHMARK(BM_SingleSearch)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::onceInSmoke);

// memmem per element over the mapped image, patterns already in bytes.
void BM_MemmemPerElement(benchmark::State& state) {
  core::MappedFile file;
  if (!file.open(small().path).ok()) return state.SkipWithError("cannot map the image");
  const size_t n = std::min(small().bytes.size(), static_cast<size_t>(state.range(0)));
  auto search = [&](size_t i) -> int64_t {
    const std::string& p = small().bytes[i];
    const void* hit = ::memmem(file.data(), file.size(), p.data(), p.size());
    return hit == nullptr ? -1 : static_cast<const uint8_t*>(hit) - file.data();
  };
  std::vector<int64_t> offsets;
  for (size_t i = 0; i < n; ++i) offsets.push_back(search(i));
  if (!sameOffsets(state, offsets, small().expected)) return;
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) benchmark::DoNotOptimize(search(i));
  }
}
BENCHMARK(BM_MemmemPerElement)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::onceInSmoke);

void BM_ReferenceMulti(benchmark::State& state) {
  const size_t n = std::min(small().bytes.size(), static_cast<size_t>(state.range(0)));
  const std::vector<std::string> patterns(small().bytes.begin(), small().bytes.begin() + n);
  if (!sameOffsets(state, referenceMulti(patterns, small().path), small().expected)) return;
  for (auto _ : state) benchmark::DoNotOptimize(referenceMulti(patterns, small().path));
}
BENCHMARK(BM_ReferenceMulti)
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::onceInSmoke);
BENCHMARK(BM_ReferenceMulti)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::onceInSmoke);

void BM_ReferenceSingle(benchmark::State& state) {
  const size_t n = std::min(small().bytes.size(), static_cast<size_t>(state.range(0)));
  std::vector<int64_t> offsets;
  for (size_t i = 0; i < std::min<size_t>(n, 100); ++i)
    offsets.push_back(referenceSingle(small().bytes[i], small().path));
  if (!sameOffsets(state, offsets, small().expected)) return;
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(referenceSingle(small().bytes[i], small().path));
    }
  }
}
BENCHMARK(BM_ReferenceSingle)
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::onceInSmoke);
BENCHMARK(BM_ReferenceSingle)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::onceInSmoke);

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
  bench::RatioReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);

  // The goals hold on one core and on two (taskset -c 14, taskset -c 0,1):
  // the table says on how many this run was allowed.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
  std::printf("\nGoals (time per iteration, index build included; this run: %d core%s):\n", cores,
              cores == 1 ? "" : "s");
  r.goal("search of all, 1000 elements, 6 MiB", "BM_MultiSearch/1000", 4);
  r.goal("search of all, 5000 elements, 64 MiB", "BM_MultiSearch64MiB/5000", 30);
  r.ratio("single search / memmem, 1000", "BM_SingleSearch/1000", "BM_MemmemPerElement/1000", 1);
  r.ratio("patterns of 8..14 bytes / of 15..30", "BM_MultiSearchShortCuts",
          "BM_MultiSearchLongCuts", 1.2);
  std::printf("\nRatios:\n");
  r.ratio("reference / ours, search of all, 1", "BM_ReferenceMulti/1", "BM_MultiSearch/1");
  r.ratio("reference / ours, search of all, 100", "BM_ReferenceMulti/100", "BM_MultiSearch/100");
  r.ratio("reference / ours, search of all, 1000", "BM_ReferenceMulti/1000/iterations:1",
          "BM_MultiSearch/1000");
  r.ratio("ours / plain pass, search of all, 1000", "BM_MultiSearch/1000", "BM_PlainPass");
  r.ratio("searcher alone / plain pass, 1000", "BM_MultiSearcherMapped/1000", "BM_PlainPass");
  r.ratio("searcher alone / plain pass, 1", "BM_MultiSearcherMapped/1", "BM_PlainPass");
  r.ratio("reference / ours, single search, 1", "BM_ReferenceSingle/1", "BM_SingleSearch/1");
  r.ratio("reference / ours, single search, 100", "BM_ReferenceSingle/100", "BM_SingleSearch/100");
  r.ratio("reference / ours, single search, 1000", "BM_ReferenceSingle/1000/iterations:1",
          "BM_SingleSearch/1000");
  r.ratio("single search / memmem, 1", "BM_SingleSearch/1", "BM_MemmemPerElement/1");
  r.ratio("single search / memmem, 100", "BM_SingleSearch/100", "BM_MemmemPerElement/100");
  r.time("search of all through the detect table, 1000", "BM_MultiSearchElements/1000");
  r.time("searcher, 5 patterns over 4 KiB (with build)", "BM_SmallJob");
  measurePeakMemory();
  benchmark::Shutdown();
  return r.finish();
}
