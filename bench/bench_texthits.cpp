// The finder's searches: every hit of a typed text under every shift over a
// 64 MiB fullflash (findTextHits), against the plain way (each of the 231
// candidates looked for at every offset with memmem), and the known element
// ranges of 1000 elements over 6 MiB (core::knownElementRanges), against a
// memmem per element. Both are checked against their plain reference first;
// after the benchmarks the program prints each time beside its goal (a user
// typing into the box, or opening the finder, must not wait) and the
// ratios.

#include <benchmark/benchmark.h>
#include <string.h>  // memmem

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/flashimage.h"
#include "bench/ratiotable.h"
#include "core/elementtable.h"
#include "core/mathconv.h"
#include "search/knownranges.h"
#include "search/texthits.h"
#include "search/textsearch.h"

namespace {

const size_t kLargeImage = bench::smokeScaled(64u << 20);
constexpr size_t kSmallImage = 6u << 20;

// Texts a user types: a whole word, and a few letters on the way to it.
const char* const kWord = "Weckruf";
// The first three letters of kWord, so each planted copy of the word is a hit of this text too, at
// the same offset and shift.
const char* const kPrefix = "Wec";

// Built on the first call and kept until the program ends, so the checks and the benchmarks search
// the same bytes and spans into them stay valid.
const bench::FlashImage& large() {
  static const bench::FlashImage image = [] {
    bench::FlashImage f = bench::makeFlashImage(kLargeImage, 200, 21);
    // The word under several shifts, spread over the image.
    const std::string word = kWord;
    // The image is cut into 61 equal parts and copy k starts at the end of part k, counted from 0,
    // so no copy lies at the very start and the last one has about a 61st of the image after it.
    for (int k = 0; k < 60; ++k) {
      // 37 and 231 share no factor, so the 60 copies get 60 different shifts: k = 6 gives step
      // 222, and k = 7 gives 259 - 231 = 28.
      const int shift = (k * 37) % 231 + quendal::kFirstShift;
      const size_t at = (kLargeImage / 61) * static_cast<size_t>(k + 1);
      for (size_t i = 0; i < word.size(); ++i)
        f.bytes[at + i] = static_cast<uint8_t>(static_cast<uint8_t>(word[i]) + shift);
    }
    return f;
  }();
  return image;
}

std::span<const uint8_t> largeBytes() { return {large().bytes.data(), large().bytes.size()}; }

// Every occurrence of every candidate, one memmem pass per candidate.
std::vector<quendal::TextHit> plainHits(const std::string& codes) {
  std::vector<quendal::TextHit> hits;
  const std::span<const uint8_t> image = largeBytes();
  for (const quendal::Candidate& c : quendal::makeCandidates(codes)) {
    // A candidate whose codes are out of range adds no hits here, so findTextHits has to leave it
    // out too for the check to pass.
    if (!c.codesInRange) continue;
    const std::string p = core::hexToBytes(c.hex);
    const uint8_t* from = image.data();
    const uint8_t* end = image.data() + image.size();
    while (static_cast<size_t>(end - from) >= p.size()) {
      const void* hit = ::memmem(from, static_cast<size_t>(end - from), p.data(), p.size());
      if (hit == nullptr) break;
      const auto* at = static_cast<const uint8_t*>(hit);
      hits.push_back({static_cast<uint64_t>(at - image.data()), c.shift});
      // Going on one byte after the hit's start, not after its end, also finds overlapping
      // occurrences: "aa" lies in "aaa" twice, at 0 and at 1.
      from = at + 1;
    }
  }
  // Hits come in grouped by candidate. Sorting by offset and then by shift gives the order in
  // which sameHits compares them one by one, and decides which ones count as the first
  // kMaxTextHits.
  std::sort(hits.begin(), hits.end(), [](const quendal::TextHit& a, const quendal::TextHit& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.shift < b.shift;
  });
  return hits;
}

void BM_TextHits64MiB(benchmark::State& state, const char* text) {
  for (auto _ : state)
    benchmark::DoNotOptimize(quendal::findTextHits(std::string_view(text), largeBytes()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLargeImage);
}
BENCHMARK_CAPTURE(BM_TextHits64MiB, word, kWord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextHits64MiB, prefix, kPrefix)->Unit(benchmark::kMillisecond);

void BM_TextHitsPlain64MiB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plainHits(kWord));
}
BENCHMARK(BM_TextHitsPlain64MiB)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(bench::onceInSmoke);

// --- Known element ranges. ---

struct Detect {
  bench::FlashImage image;
  core::ElementTable table;
  core::NodeTree tree;
};

const Detect& detect() {
  static const Detect d = [] {
    Detect x;
    x.image = bench::makeFlashImage(kSmallImage, 1000, 5);
    // Rows count from 1 and are added in step with the tree's nodes: the group takes row 1, the
    // first picture row 2.
    int row = 0;
    x.tree.addRoot("c 1", "pictures", core::kPictureGroup);
    x.table.row(++row).boolElement = false;
    for (const std::string& p : x.image.pictures) {
      core::DetectEntry& entry = x.table.row(++row);
      entry.boolElement = true;
      entry.strErkennung = core::bytesToHex(p);
      entry.intZeilenumbruch = 2;
      x.tree.appendNode(1, "", "element " + std::to_string(row), core::kPictureNotSearched);
    }
    // Set after the loop, when row counts the group and all the pictures; 1000 pictures make 1001,
    // and an int16_t holds up to 32767.
    x.table.intRowCount = static_cast<int16_t>(row);
    return x;
  }();
  return d;
}

std::span<const uint8_t> smallBytes() {
  return {detect().image.bytes.data(), detect().image.bytes.size()};
}

std::vector<core::KnownRange> plainRanges() {
  const Detect& d = detect();
  std::vector<core::KnownRange> out;
  for (int pos = 1; pos <= d.tree.count(); ++pos) {
    if (d.tree.node(pos).picture == core::kPictureGroup) continue;
    const core::DetectEntry& e =
        d.table.row(core::rowOfNode(d.tree, pos, core::DetectVariant::Editor));
    const std::string p = core::hexToBytes(e.strErkennung);
    // memmem finds an empty pattern at the very start, so an element without bytes is taken as not
    // found instead of giving a range of length 0.
    const void* hit = p.empty()
                          ? nullptr
                          : ::memmem(smallBytes().data(), smallBytes().size(), p.data(), p.size());
    // An element gives at most one range, at its first occurrence, and none if its bytes are not
    // in the image.
    if (hit == nullptr) continue;
    out.push_back({static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - smallBytes().data()),
                   p.size(), d.tree.node(pos).text});
  }
  // Stable, so that elements found at the same offset stay in tree order. sameRanges compares
  // labels too, and would report a difference if such ties came out in another order.
  std::stable_sort(
      out.begin(), out.end(),
      [](const core::KnownRange& a, const core::KnownRange& b) { return a.offset < b.offset; });
  return out;
}

std::vector<core::KnownRange> fastRanges() {
  const Detect& d = detect();
  return core::knownElementRanges(d.table, d.tree, core::DetectVariant::Editor, smallBytes());
}

void BM_KnownRanges1000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fastRanges());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSmallImage);
}
BENCHMARK(BM_KnownRanges1000)->Unit(benchmark::kMillisecond);

void BM_KnownRangesPlain1000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plainRanges());
}
BENCHMARK(BM_KnownRangesPlain1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(bench::onceInSmoke);

// --- Checks and reporting. ---

bool sameHits(const char* text) {
  const quendal::TextHits fast = quendal::findTextHits(std::string_view(text), largeBytes());
  const std::vector<quendal::TextHit> plain = plainHits(text);
  // The plain way collects every hit, but the fast one is expected to return at most kMaxTextHits,
  // so only that many are compared. One hit over the limit must set `more`; exactly the limit must
  // not.
  const size_t kept = std::min(plain.size(), quendal::kMaxTextHits);
  const bool same = !fast.cancelled && fast.more == (plain.size() > quendal::kMaxTextHits) &&
                    std::equal(fast.hits.begin(), fast.hits.end(), plain.begin(),
                               plain.begin() + static_cast<ptrdiff_t>(kept)) &&
                    fast.hits.size() == kept;
  std::printf("  hits of \"%s\": %zu%s (plain loop: %zu) %s\n", text, fast.hits.size(),
              fast.more ? "+" : "", plain.size(), same ? "identical" : "DIFFER");
  return same;
}

bool sameRanges() {
  const std::vector<core::KnownRange> fast = fastRanges();
  const std::vector<core::KnownRange> plain = plainRanges();
  const bool same =
      std::equal(fast.begin(), fast.end(), plain.begin(), plain.end(),
                 [](const core::KnownRange& a, const core::KnownRange& b) {
                   return a.offset == b.offset && a.length == b.length && a.label == b.label;
                 });
  std::printf("  known ranges of 1000 elements: %zu (plain loop: %zu) %s\n", fast.size(),
              plain.size(), same ? "identical" : "DIFFER");
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("Checks against the plain loops:\n");
  // These calls also build both images, so that work falls outside the timings. The first
  // difference ends the checks, and then nothing is timed.
  const bool same = sameHits(kWord) && sameHits(kPrefix) && sameRanges();
  if (!same) return 1;

  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nGoals (wall time per iteration, one core):\n");
  bool met = reporter.goal("every text hit, 7 letters, 64 MiB", "BM_TextHits64MiB/word", 50);
  // The call stands before && met, so a goal is still looked up and printed after an earlier one
  // was missed.
  met = reporter.goal("every text hit, 3 letters, 64 MiB", "BM_TextHits64MiB/prefix", 50) && met;
  met = reporter.goal("known ranges, 1000 elements, 6 MiB", "BM_KnownRanges1000", 10) && met;
  std::printf("\nRatios:\n");
  reporter.ratio("plain / ours, every text hit, 64 MiB", "BM_TextHitsPlain64MiB",
                 "BM_TextHits64MiB/word");
  reporter.ratio("plain / ours, known ranges, 1000", "BM_KnownRangesPlain1000",
                 "BM_KnownRanges1000");
  benchmark::Shutdown();
  if (const int status = reporter.finish(); status != 0) return status;
  // A goal missed is exit status 2, but not in the smoke run, whose figures
  // mean nothing.
  return met || bench::smoke() ? 0 : 2;
}
