// The "search" button of the text search: 231 shifted candidates over a
// 6 MiB fullflash. Measured three ways: the one-pass search of shared byte
// differences that the program uses, core::MultiPatternSearcher over the
// candidates' bytes, and the old way (2000-byte blocks with a carry, one
// pass per candidate) as the reference, whose answers the faster ways are
// checked against first. After the benchmarks the program prints how much
// faster they are than the reference.
// Also: a screenful of the visual search's strip (572 rows of 7 bytes).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/flashimage.h"
#include "bench/ratiotable.h"
#include "core/mathconv.h"
#include "core/patternsearch.h"
#include "search/textsearch.h"
#include "search/visualsearch.h"

namespace {

constexpr size_t kImageSize = 6u << 20;

const bench::FlashImage& image() {
  static const bench::FlashImage flash = [] {
    bench::FlashImage f = bench::makeFlashImage(kImageSize, 40, 11);
    // One shifted copy of the text near the end, so that one candidate is
    // found late and the rest are searched through the whole image.
    const std::vector<quendal::Candidate> c = quendal::makeCandidates(QStringLiteral("Display"));
    const std::string bytes = core::hexToBytes(c[97 + 20].hex);
    std::copy(bytes.begin(), bytes.end(), f.bytes.end() - 5000);
    return f;
  }();
  return flash;
}

std::span<const uint8_t> imageBytes() { return {image().bytes.data(), image().bytes.size()}; }

const std::vector<quendal::Candidate>& candidates() {
  static const std::vector<quendal::Candidate> c =
      quendal::makeCandidates(QStringLiteral("Display"));
  return c;
}

std::vector<std::string> searchReference() {
  std::vector<std::string> results;
  results.reserve(candidates().size());
  for (const quendal::Candidate& c : candidates()) {
    results.push_back(quendal::searchCandidate(c, imageBytes()));
  }
  return results;
}

std::vector<std::string> searchMultiPattern() {
  std::vector<std::string> patterns;
  std::vector<size_t> index;
  for (size_t i = 0; i < candidates().size(); ++i) {
    if (!candidates()[i].codesInRange) continue;
    patterns.push_back(core::hexToBytes(candidates()[i].hex));
    index.push_back(i);
  }
  core::MultiPatternSearcher searcher(patterns);
  searcher.scan(imageBytes(), 0, imageBytes().size());
  std::vector<std::string> results(candidates().size(), std::string(quendal::kResultNotFound));
  for (size_t k = 0; k < index.size(); ++k) {
    const int64_t at = searcher.offsetOf(k);
    if (at >= 0) results[index[k]] = quendal::foundText(static_cast<uint64_t>(at));
  }
  return results;
}

// The blocks of old give the answer that each faster way is checked against
// before it is timed.
bool sameAsReference(benchmark::State& state, const std::vector<std::string>& results) {
  static const std::vector<std::string> reference = searchReference();
  if (results == reference) return true;
  state.SkipWithError("the results differ from the 2000-byte blocks'");
  return false;
}

void BM_TextSearchOnePass(benchmark::State& state) {
  if (!sameAsReference(state, quendal::searchCandidates(candidates(), imageBytes()))) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quendal::searchCandidates(candidates(), imageBytes()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_TextSearchOnePass)->Unit(benchmark::kMillisecond);

void BM_TextSearchMultiPattern(benchmark::State& state) {
  if (!sameAsReference(state, searchMultiPattern())) return;
  for (auto _ : state) benchmark::DoNotOptimize(searchMultiPattern());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_TextSearchMultiPattern)->Unit(benchmark::kMillisecond);

void BM_TextSearchBlocksReference(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(searchReference());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_TextSearchBlocksReference)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(3))
    ->Apply(bench::onceInSmoke);

void BM_StripScreenful(benchmark::State& state) {
  static const std::string path = bench::writeTempImage(image(), "bench_textsearch.bin");
  core::FlashRowReader reader;
  if (!reader.open(path).ok()) {
    state.SkipWithError("cannot open the image");
    return;
  }
  int64_t offset = 0;
  for (auto _ : state) {
    quendal::StripResult strip = quendal::renderStrip(reader, offset, 7, quendal::kStripHeight);
    benchmark::DoNotOptimize(strip->image.constBits());
    offset = (offset + 7 * quendal::kStripHeight) % static_cast<int64_t>(kImageSize);
  }
}
BENCHMARK(BM_StripScreenful)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\n231 candidates over %zu bytes (reference: 2000-byte blocks, one pass a candidate):\n",
      kImageSize);
  reporter.time("one pass", "BM_TextSearchOnePass");
  reporter.time("MultiPatternSearcher", "BM_TextSearchMultiPattern");
  reporter.ratio("reference / one pass", "BM_TextSearchBlocksReference", "BM_TextSearchOnePass");
  reporter.ratio("reference / MultiPatternSearcher", "BM_TextSearchBlocksReference",
                 "BM_TextSearchMultiPattern");
  reporter.time("a screenful of the visual search's strip", "BM_StripScreenful");
  benchmark::Shutdown();
  return reporter.finish();
}
