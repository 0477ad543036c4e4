#include "core/nearsearch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/fingerprintindex.h"
#include "core/nearpieces.h"
#include "core/patternindex.h"
#include "core/patternsearch.h"

namespace core {
namespace {

using nearpieces::kFastPiece;
using patternindex::isFlat;

// --- Tuning -----------------------------------------------------------------

// The image is searched in pieces of this size so that a window can pump its
// events between them (as the exact search does).
constexpr uint64_t kProgressPiece = uint64_t{1} << 20;
// Below this size the threads' start and their indexes cost more than the
// search they share (a fullflash is 4 or 6 MiB).
constexpr uint64_t kParallelImage = uint64_t{1} << 20;
// The image's share that a thread takes at a time: small enough that a
// thread whose ranges happen to be busy does not keep the others waiting.
constexpr uint64_t kParallelRange = uint64_t{1} << 18;
// A thread that has searched the short pieces helps with the fast ones
// while this much of the image is left: building the index of the fast
// pieces takes a thread about as long as searching 1.5 MiB with it (0.6 ms
// against 0.4 ms a MiB; helping sooner cost more processor time than it
// saved). The short pieces' index costs little: helping with those always
// pays.
constexpr uint64_t kWorthTheFastIndex = uint64_t{2} << 20;

constexpr size_t kShortGroup = patternindex::FingerprintIndex::kMaxPatterns;
constexpr size_t kMaxShortGroups = 3;

// --- Bits -------------------------------------------------------------------

// The bits set in a word, without relying on the processor's instruction.
uint32_t bitsOf(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<uint32_t>((x * 0x0101010101010101ULL) >> 56);
}

// The bytes of a word whose low bit is set, one for each byte that differs
// when x is the word's "any bit" mask (see diffOf).
uint32_t bytesSet(uint64_t any) {
  return static_cast<uint32_t>(((any & 0x0101010101010101ULL) * 0x0101010101010101ULL) >> 56);
}

// The differing bytes and bits of one 8-byte word of differences.
struct WordDiff {
  uint32_t bytes;
  uint32_t bits;
};
inline WordDiff diffOf(uint64_t x) {
  uint64_t any = x | (x >> 4);
  any |= any >> 2;
  any |= any >> 1;
  return {bytesSet(any), bitsOf(x)};
}

uint64_t load8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// --- Step 2: the pieces of all patterns (step 1 is nearpieces.cpp) ---------

// What the search needs of one pattern.
struct Wanted {
  std::span<const uint8_t> bytes;
  uint32_t maxDiff = 0;
  // The pattern's 8-byte words (by their start), those with the most bytes
  // other than 0x00 and 0xFF first: a candidate found in a white or black
  // run matches the pattern's white and black rows, and is given up soonest
  // where the pattern has the most of its other bytes (a tenth fewer words
  // read in bench_nearscan). Bytes after the last whole word come last.
  std::vector<uint32_t> wordOrder;
};

std::vector<Wanted> wantedOf(const std::vector<std::string>& patterns, int sharePercent) {
  std::vector<Wanted> wanted(patterns.size());
  for (size_t e = 0; e < patterns.size(); ++e) {
    wanted[e].bytes = {reinterpret_cast<const uint8_t*>(patterns[e].data()), patterns[e].size()};
    wanted[e].maxDiff = maxDiffBytes(patterns[e].size(), sharePercent);
    if (wanted[e].maxDiff == 0) continue;
    std::vector<uint32_t>& order = wanted[e].wordOrder;
    for (uint32_t i = 0; i + 8 <= patterns[e].size(); i += 8) order.push_back(i);
    auto varied = [&](uint32_t i) {
      int count = 0;
      for (uint32_t k = i; k < i + 8; ++k) count += isFlat(wanted[e].bytes[k]) ? 0 : 1;
      return count;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t x, uint32_t y) { return varied(x) > varied(y); });
  }
  return wanted;
}

// A piece that some patterns share: where it lies in each.
struct PieceUse {
  uint32_t pattern;
  uint32_t begin;
};

// A piece of one byte value throughout, found as a run of that value.
struct RunPiece {
  uint32_t pattern;
  uint32_t begin;
  uint32_t length;
};

// The pieces of all patterns: each distinct varied one once, with the
// patterns it lies in, in groups that one search of many patterns serves
// each (the fast pieces, then the short ones); the uniform ones apart.
struct PieceTable {
  std::vector<std::string_view> bytes;  // views of the patterns' own bytes
  // The uses of piece k: uses[firstUse[k], firstUse[k + 1]).
  std::vector<PieceUse> uses;
  std::vector<uint32_t> firstUse;
  std::vector<std::vector<uint32_t>> groups;
  size_t fastGroups = 0;  // the first groups, of the fast pieces
  std::vector<RunPiece> runs;
};

bool uniformPiece(std::span<const uint8_t> b, const Piece& piece) {
  for (uint32_t i = piece.begin + 1; i < piece.end; ++i) {
    if (b[i] != b[piece.begin]) return false;
  }
  return true;
}

// The short pieces in groups of kShortGroup while they are few and the
// processor has the fingerprints' vector scan; all in one otherwise.
void groupShortPieces(std::vector<uint32_t> shortPieces, PieceTable& table) {
  if (shortPieces.empty()) return;
  const bool byPrint = patternindex::FingerprintIndex::available() &&
                       shortPieces.size() <= kShortGroup * kMaxShortGroups;
  const size_t step = byPrint ? kShortGroup : shortPieces.size();
  for (size_t from = 0; from < shortPieces.size(); from += step) {
    const size_t to = std::min(shortPieces.size(), from + step);
    table.groups.emplace_back(shortPieces.begin() + static_cast<std::ptrdiff_t>(from),
                              shortPieces.begin() + static_cast<std::ptrdiff_t>(to));
  }
}

// The pieces of every pattern that may have near matches in an image of
// imageSize bytes, on the caller's thread: for the near scan of a detect
// file's elements that takes less than starting threads to share it out
// (0.3 ms against 0.6 ms in bench_nearscan).
std::vector<std::vector<Piece>> cutPieces(const std::vector<Wanted>& wanted, uint64_t imageSize) {
  std::vector<std::vector<Piece>> piecesOf(wanted.size());
  for (size_t e = 0; e < wanted.size(); ++e) {
    const Wanted& w = wanted[e];
    if (w.maxDiff != 0 && w.bytes.size() <= imageSize) piecesOf[e] = nearPieces(w.bytes, w.maxDiff);
  }
  return piecesOf;
}

PieceTable tablePieces(const std::vector<Wanted>& wanted,
                       const std::vector<std::vector<Piece>>& piecesOf) {
  PieceTable table;
  size_t count = 0;
  for (const std::vector<Piece>& pieces : piecesOf) count += pieces.size();
  std::unordered_map<std::string_view, uint32_t> pieceOf;
  pieceOf.reserve(count);
  table.bytes.reserve(count);
  std::vector<std::pair<uint32_t, PieceUse>> uses;  // by piece
  uses.reserve(count);
  std::vector<uint32_t> fastPieces;
  std::vector<uint32_t> shortPieces;
  for (uint32_t e = 0; e < wanted.size(); ++e) {
    const Wanted& w = wanted[e];
    for (const Piece& piece : piecesOf[e]) {
      const uint32_t length = piece.end - piece.begin;
      if (uniformPiece(w.bytes, piece)) {
        table.runs.push_back(RunPiece{e, piece.begin, length});
        continue;
      }
      const std::string_view key(reinterpret_cast<const char*>(w.bytes.data()) + piece.begin,
                                 length);
      const auto [it, added] = pieceOf.try_emplace(key, static_cast<uint32_t>(table.bytes.size()));
      if (added) {
        table.bytes.push_back(key);
        (length >= kFastPiece ? fastPieces : shortPieces).push_back(it->second);
      }
      uses.emplace_back(it->second, PieceUse{e, piece.begin});
    }
  }
  // Laid out by piece, in one array: a counting sort.
  table.firstUse.assign(table.bytes.size() + 1, 0);
  for (const auto& [k, use] : uses) ++table.firstUse[k + 1];
  for (size_t k = 0; k < table.bytes.size(); ++k) table.firstUse[k + 1] += table.firstUse[k];
  table.uses.resize(uses.size());
  std::vector<uint32_t> placed(table.firstUse.begin(), table.firstUse.end() - 1);
  for (const auto& [k, use] : uses) table.uses[placed[k]++] = use;
  if (!fastPieces.empty()) table.groups.push_back(std::move(fastPieces));
  table.fastGroups = table.groups.size();
  groupShortPieces(std::move(shortPieces), table);
  return table;
}

// --- Step 3: the candidates ----------------------------------------------------

// compareAt in the pattern's word order.
std::optional<NearMatch> compareOrdered(std::span<const uint8_t> image, const Wanted& w,
                                        uint64_t offset, uint32_t bitLimit) {
  const size_t length = w.bytes.size();
  if (length > image.size() || offset > image.size() - length) return std::nullopt;
  const uint8_t* a = image.data() + offset;
  const uint8_t* b = w.bytes.data();
  NearMatch match{offset, 0, 0};
  for (const uint32_t i : w.wordOrder) {
    const uint64_t x = load8(a + i) ^ load8(b + i);
    if (x == 0) continue;
    const WordDiff diff = diffOf(x);
    match.bytes += diff.bytes;
    match.bits += diff.bits;
    if (match.bytes > w.maxDiff || match.bits > bitLimit) return std::nullopt;
  }
  for (size_t i = length / 8 * 8; i < length; ++i) {
    const auto x = static_cast<uint8_t>(a[i] ^ b[i]);
    if (x == 0) continue;
    match.bits += bitsOf(x);
    if (++match.bytes > w.maxDiff || match.bits > bitLimit) return std::nullopt;
  }
  return match;
}

// The bits beyond which a candidate of each pattern is given up: those of
// the nearest match that any thread has found so far.
using Limits = std::vector<std::atomic<uint32_t>>;

Limits noLimits(size_t patterns) {
  Limits limits(patterns);
  for (std::atomic<uint32_t>& limit : limits) limit = std::numeric_limits<uint32_t>::max();
  return limits;
}

// Compares candidates with their patterns and hands each near match to the
// sink. Looking for the nearest only, a candidate is given up as soon as it
// has more differing bits than the best match so far, which the threads
// share. One a thread.
class Verifier {
 public:
  using Sink = std::function<void(uint32_t pattern, const NearMatch& match)>;

  Verifier(std::span<const uint8_t> image, const std::vector<Wanted>& wanted, bool nearestOnly,
           Limits& limits, Sink sink)
      : image_(image),
        wanted_(wanted),
        nearestOnly_(nearestOnly),
        limits_(limits),
        sink_(std::move(sink)) {}

  bool nearestOnly() const { return nearestOnly_; }
  uint32_t limitOf(uint32_t pattern) const {
    return limits_[pattern].load(std::memory_order_relaxed);
  }

  void tryAt(uint32_t pattern, uint64_t offset) {
    const std::optional<NearMatch> match =
        compareOrdered(image_, wanted_[pattern], offset, limitOf(pattern));
    if (!match) return;
    sink_(pattern, *match);
    if (!nearestOnly_) return;
    std::atomic<uint32_t>& limit = limits_[pattern];
    uint32_t was = limit.load(std::memory_order_relaxed);
    while (match->bits < was &&
           !limit.compare_exchange_weak(was, match->bits, std::memory_order_relaxed)) {
    }
  }
  // A piece occurs at offset: each pattern that holds it is a candidate.
  void pieceAt(std::span<const PieceUse> uses, uint64_t offset) {
    for (const PieceUse& use : uses) {
      if (offset >= use.begin) tryAt(use.pattern, offset - use.begin);
    }
  }

 private:
  std::span<const uint8_t> image_;
  const std::vector<Wanted>& wanted_;
  bool nearestOnly_;
  Limits& limits_;
  Sink sink_;
};

// The search of many patterns over the varied pieces: one searcher a group,
// each occurrence handed to the verifier.
class PieceSearch {
 public:
  // Over the groups [first, last) of the table.
  PieceSearch(const PieceTable& table, Verifier& verifier, size_t first, size_t last) {
    for (size_t g = first; g < last; ++g) {
      const std::vector<uint32_t>& group = table.groups[g];
      std::vector<std::string> bytes;
      bytes.reserve(group.size());
      for (const uint32_t piece : group) bytes.emplace_back(table.bytes[piece]);
      searchers_.push_back(std::make_unique<MultiPatternSearcher>(
          std::move(bytes), [&table, &group, &verifier](size_t k, uint64_t offset) {
            const uint32_t piece = group[k];
            verifier.pieceAt({table.uses.data() + table.firstUse[piece],
                              table.uses.data() + table.firstUse[piece + 1]},
                             offset);
          }));
    }
  }

  // The occurrences that start in [begin, end).
  void scan(std::span<const uint8_t> image, uint64_t begin, uint64_t end) {
    for (const std::unique_ptr<MultiPatternSearcher>& searcher : searchers_) {
      searcher->scan(image, begin, end);
    }
  }

 private:
  std::vector<std::unique_ptr<MultiPatternSearcher>> searchers_;
};

// --- Step 4: the uniform pieces ------------------------------------------------

// The pass over the image's runs of the values of uniform pieces: every
// pattern placed so that one of its uniform pieces lies in a run is a
// candidate. The pieces of one pattern give overlapping ranges of offsets in
// a long run: each offset is compared once. Where the whole pattern lies in
// the run the image is the same at each offset: looking for the nearest, the
// first stands for all.
class RunsPass {
 public:
  RunsPass(std::vector<RunPiece> pieces, const std::vector<Wanted>& wanted);

  bool empty() const { return pieces_.empty(); }
  // False when progress (if any) said to stop; it hears as the search did,
  // once a piece of the image.
  bool run(std::span<const uint8_t> image, Verifier& verifier, const Progress* progress) const;

 private:
  // For a pattern and the value of its uniform pieces: how many of the
  // pattern's first i bytes differ from the value, and in how many bits. The
  // part of a candidate that lies in the run is judged at once, so that most
  // candidates of a run are given up without reading the image.
  struct Prefix {
    std::vector<uint32_t> bytes;
    std::vector<uint32_t> bits;
  };
  using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;  // offsets [first, last]

  static uint64_t keyOf(uint32_t pattern, uint8_t value) { return uint64_t{pattern} << 8 | value; }
  // The run [runStart, runEnd) of value, for the pieces from k on of one
  // pattern; returns the first piece of the next pattern.
  size_t offerRun(std::span<const uint8_t> image, uint64_t runStart, uint64_t runEnd, uint8_t value,
                  size_t k, Ranges& ranges, Verifier& verifier) const;
  void tryRanges(const Ranges& ranges, uint32_t pattern, uint64_t runStart, uint64_t runEnd,
                 uint8_t value, Verifier& verifier) const;

  std::vector<RunPiece> pieces_;  // by pattern, then by falling begin
  const std::vector<Wanted>& wanted_;
  std::unordered_map<uint64_t, Prefix> prefixes_;
  std::array<uint32_t, 256> shortestRun_{};  // per byte value; 0: no run piece
  // A run of k bytes or more holds a byte at a multiple of k: only those
  // bytes are looked at, and a run is measured from there.
  uint32_t stride_ = 0;
};

RunsPass::RunsPass(std::vector<RunPiece> pieces, const std::vector<Wanted>& wanted)
    : pieces_(std::move(pieces)), wanted_(wanted) {
  std::sort(pieces_.begin(), pieces_.end(), [](const RunPiece& x, const RunPiece& y) {
    return x.pattern != y.pattern ? x.pattern < y.pattern : x.begin > y.begin;
  });
  for (const RunPiece& piece : pieces_) {
    const Wanted& w = wanted_[piece.pattern];
    const uint8_t value = w.bytes[piece.begin];
    uint32_t& shortest = shortestRun_[value];
    shortest = shortest == 0 ? piece.length : std::min(shortest, piece.length);
    stride_ = stride_ == 0 ? piece.length : std::min(stride_, piece.length);
    Prefix& prefix = prefixes_[keyOf(piece.pattern, value)];
    if (!prefix.bytes.empty()) continue;
    prefix.bytes.assign(w.bytes.size() + 1, 0);
    prefix.bits.assign(w.bytes.size() + 1, 0);
    for (size_t i = 0; i < w.bytes.size(); ++i) {
      const auto x = static_cast<uint8_t>(w.bytes[i] ^ value);
      prefix.bytes[i + 1] = prefix.bytes[i] + (x != 0 ? 1 : 0);
      prefix.bits[i + 1] = prefix.bits[i] + bitsOf(x);
    }
  }
}

bool RunsPass::run(std::span<const uint8_t> image, Verifier& verifier,
                   const Progress* progress) const {
  const uint64_t n = image.size();
  Ranges ranges;
  uint64_t reportAt = kProgressPiece;
  for (uint64_t i = 0; i < n && stride_ != 0; i += stride_) {
    if (progress != nullptr && i >= reportAt) {
      if (!keepGoing(*progress, i, n)) return false;
      reportAt = (i / kProgressPiece + 1) * kProgressPiece;
    }
    const uint8_t value = image[i];
    if (shortestRun_[value] == 0) continue;
    // Measured a word at a time: white and black runs are long.
    const uint64_t word = value * 0x0101010101010101ULL;
    uint64_t runStart = i;
    while (runStart >= 8 && load8(image.data() + runStart - 8) == word) runStart -= 8;
    while (runStart > 0 && image[runStart - 1] == value) --runStart;
    uint64_t runEnd = i + 1;
    while (runEnd + 8 <= n && load8(image.data() + runEnd) == word) runEnd += 8;
    while (runEnd < n && image[runEnd] == value) ++runEnd;
    if (runEnd - runStart >= shortestRun_[value]) {
      for (size_t k = 0; k < pieces_.size();) {
        k = offerRun(image, runStart, runEnd, value, k, ranges, verifier);
      }
    }
    i = (runEnd - 1) / stride_ * stride_;  // the next multiple is past the run
  }
  return true;
}

size_t RunsPass::offerRun(std::span<const uint8_t> image, uint64_t runStart, uint64_t runEnd,
                          uint8_t value, size_t k, Ranges& ranges, Verifier& verifier) const {
  const uint32_t pattern = pieces_[k].pattern;
  const Wanted& w = wanted_[pattern];
  const uint64_t length = w.bytes.size();
  ranges.clear();
  for (; k < pieces_.size() && pieces_[k].pattern == pattern; ++k) {
    const RunPiece& piece = pieces_[k];
    if (w.bytes[piece.begin] != value || runEnd - runStart < piece.length) continue;
    if (runEnd < piece.length + piece.begin) continue;
    const uint64_t last = std::min(runEnd - piece.length - piece.begin, image.size() - length);
    const uint64_t first = runStart > piece.begin ? runStart - piece.begin : 0;
    if (first <= last) ranges.emplace_back(first, last);
  }
  if (!ranges.empty()) tryRanges(ranges, pattern, runStart, runEnd, value, verifier);
  return k;
}

// The ranges come by first offset (the pieces by falling begin), merged as
// they go.
void RunsPass::tryRanges(const Ranges& ranges, uint32_t pattern, uint64_t runStart, uint64_t runEnd,
                         uint8_t value, Verifier& verifier) const {
  const Wanted& w = wanted_[pattern];
  const uint64_t length = w.bytes.size();
  const Prefix& prefix = prefixes_.at(keyOf(pattern, value));
  uint64_t o = 0;
  for (const auto& [first, last] : ranges) {
    o = std::max(o, first);
    while (o <= last) {
      // The pattern's bytes [inside, insideEnd) lie in the run.
      const uint64_t inside = std::max(o, runStart) - o;
      const uint64_t insideEnd = std::min(o + length, runEnd) - o;
      if (prefix.bytes[insideEnd] - prefix.bytes[inside] <= w.maxDiff &&
          prefix.bits[insideEnd] - prefix.bits[inside] <= verifier.limitOf(pattern)) {
        verifier.tryAt(pattern, o);
      }
      if (verifier.nearestOnly() && o >= runStart && o + length <= runEnd) {
        o = std::max(o + 1, runEnd - length + 1);  // past the offsets inside the run
      } else {
        ++o;
      }
    }
  }
}

// --- Step 5: the whole search ----------------------------------------------------

using Visit = Verifier::Sink;
using Found = std::vector<std::pair<uint32_t, NearMatch>>;

// With a window to keep responsive: the pieces' search in pieces of the
// image, then the runs' pass, on the caller's thread, each hearing progress.
void searchOnCallersThread(std::span<const uint8_t> image, const PieceTable& table,
                           const RunsPass& runs, Verifier& verifier, const Progress& progress) {
  const uint64_t n = image.size();
  bool going = keepGoing(progress, 0, n);
  if (!table.groups.empty() && going) {
    PieceSearch search(table, verifier, 0, table.groups.size());
    for (uint64_t begin = 0; begin < n && going; begin += kProgressPiece) {
      const uint64_t end = std::min(n, begin + kProgressPiece);
      search.scan(image, begin, end);
      going = keepGoing(progress, end, n);
    }
  }
  if (!runs.empty() && going) (void)runs.run(image, verifier, &progress);
}

// Without one: the image in ranges, taken in turn by as many threads, which
// share the bit limits; the fast and the short pieces apart, since the fast
// ones' index costs a thread far more to build than the short ones' and
// they take far less time to search: one thread (the caller's) starts on
// the fast pieces, the others on the short ones, and a thread that runs out
// of its kind helps with the other while that pays (kWorthTheFastIndex).
// The runs' pass meanwhile; what they found is heard here once they are
// done.
void searchOnThreads(std::span<const uint8_t> image, const std::vector<Wanted>& wanted,
                     bool nearestOnly, const PieceTable& table, const RunsPass& runs,
                     unsigned threads, const Visit& visit) {
  const uint64_t n = image.size();
  std::vector<Found> found(threads + 1);
  Limits limits = noLimits(wanted.size());
  auto verifierOf = [&](size_t t) {
    return Verifier(image, wanted, nearestOnly, limits,
                    [&found, t](uint32_t e, const NearMatch& m) { found[t].emplace_back(e, m); });
  };
  std::vector<std::thread> workers;
  // The runs' pass is one piece of work: it starts first, so that it never
  // ends last.
  if (!runs.empty()) {
    workers.emplace_back([&] {
      Verifier verifier = verifierOf(threads);
      (void)runs.run(image, verifier, nullptr);
    });
  }
  // Of each kind: its groups and the next range to search.
  const std::array<std::pair<size_t, size_t>, 2> kinds = {
      std::pair{size_t{0}, table.fastGroups}, std::pair{table.fastGroups, table.groups.size()}};
  std::array<std::atomic<uint64_t>, 2> nextRange{};
  auto searchRanges = [&](size_t t) {
    Verifier verifier = verifierOf(t);
    for (size_t k = 0; k < kinds.size(); ++k) {
      const auto [first, last] = kinds[t == 0 ? k : 1 - k];
      std::atomic<uint64_t>& next = nextRange[t == 0 ? k : 1 - k];
      const bool fast = (t == 0) == (k == 0);
      const uint64_t left = n - std::min(n, next.load());
      if (first == last || left == 0 || (k > 0 && fast && left < kWorthTheFastIndex)) continue;
      PieceSearch search(table, verifier, first, last);
      for (uint64_t begin = next.fetch_add(kParallelRange); begin < n;
           begin = next.fetch_add(kParallelRange)) {
        search.scan(image, begin, std::min(n, begin + kParallelRange));
      }
    }
  };
  for (unsigned t = 1; t < threads; ++t) workers.emplace_back(searchRanges, t);
  searchRanges(0);  // the caller's thread is one of them
  for (std::thread& worker : workers) worker.join();
  for (const Found& matches : found) {
    for (const auto& [e, match] : matches) visit(e, match);
  }
}

// Step 1 to 4 for every pattern. visit(pattern, match) hears every near
// match found, some more than once; looking for the nearest only, only
// those as near as the best so far, and of the offsets that lie wholly
// inside a run, which all match alike, only the first.
void searchNear(std::span<const uint8_t> image, const std::vector<Wanted>& wanted, bool nearestOnly,
                const Progress& progress, unsigned threads, const Visit& visit) {
  const bool parallel = threads > 1 && !progress && image.size() >= kParallelImage;
  PieceTable table = tablePieces(wanted, cutPieces(wanted, image.size()));
  const RunsPass runs(std::move(table.runs), wanted);
  if (parallel && !table.groups.empty()) {
    searchOnThreads(image, wanted, nearestOnly, table, runs, threads, visit);
    return;
  }
  Limits limits = noLimits(wanted.size());
  Verifier verifier(image, wanted, nearestOnly, limits, visit);
  searchOnCallersThread(image, table, runs, verifier, progress);
}

bool better(const NearMatch& a, const NearMatch& b) {
  return a.bits != b.bits ? a.bits < b.bits : a.offset < b.offset;
}

}  // namespace

std::optional<NearMatch> compareAt(std::span<const uint8_t> image, std::span<const uint8_t> pattern,
                                   uint64_t offset, uint32_t maxDiff, uint32_t maxBits) {
  const size_t length = pattern.size();
  if (length > image.size() || offset > image.size() - length) return std::nullopt;
  const uint8_t* a = image.data() + offset;
  const uint8_t* b = pattern.data();
  NearMatch match{offset, 0, 0};
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    const uint64_t x = load8(a + i) ^ load8(b + i);
    if (x == 0) continue;
    const WordDiff diff = diffOf(x);
    match.bytes += diff.bytes;
    if (match.bytes > maxDiff) return std::nullopt;
    match.bits += diff.bits;
    if (match.bits > maxBits) return std::nullopt;
  }
  for (; i < length; ++i) {
    const auto x = static_cast<uint8_t>(a[i] ^ b[i]);
    if (x == 0) continue;
    if (++match.bytes > maxDiff) return std::nullopt;
    match.bits += bitsOf(x);
    if (match.bits > maxBits) return std::nullopt;
  }
  return match;
}

std::vector<std::optional<NearMatch>> findNearMatches(std::span<const uint8_t> image,
                                                      const std::vector<std::string>& patterns,
                                                      int sharePercent, const Progress& progress,
                                                      unsigned threads) {
  std::vector<std::optional<NearMatch>> best(patterns.size());
  const std::vector<Wanted> wanted = wantedOf(patterns, sharePercent);
  searchNear(image, wanted, true, progress, threads, [&](uint32_t e, const NearMatch& match) {
    if (!best[e] || better(match, *best[e])) best[e] = match;
  });
  return best;
}

std::vector<NearMatch> findSimilar(std::span<const uint8_t> image, const std::string& pattern,
                                   int sharePercent, size_t limit, const Progress& progress) {
  std::vector<NearMatch> all;
  auto keepBest = [&] {
    std::sort(all.begin(), all.end(), better);
    all.erase(std::unique(all.begin(), all.end()), all.end());
    if (all.size() > limit) all.resize(limit);
  };
  // A blank pattern is similar to every offset of an erased area: what is
  // kept stays within a few times the limit.
  const size_t keepAtMost = std::max<size_t>(limit, 4096) * 4;
  const std::vector<std::string> patterns = {pattern};  // the spans of wanted view these
  const std::vector<Wanted> wanted = wantedOf(patterns, sharePercent);
  searchNear(image, wanted, false, progress, 1, [&](uint32_t, const NearMatch& match) {
    all.push_back(match);
    if (all.size() >= keepAtMost) keepBest();
  });
  keepBest();
  return all;
}

}  // namespace core
