#include "core/nearsearch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "core/patternindex.h"
#include "core/patternsearch.h"

namespace core {
namespace {

using patternindex::isFlat;

// The image is searched in pieces of this size so that a window can pump its
// events between them (as the exact search does).
constexpr uint64_t kProgressPiece = uint64_t{1} << 20;
// Below this size the threads' start and their indexes cost more than the
// search they share (a fullflash is 4 or 6 MiB).
constexpr uint64_t kParallelImage = uint64_t{1} << 20;
constexpr uint64_t kParallelRange = uint64_t{1} << 18;

// Pieces of at least this many bytes go by the search's word indexes, which
// read one word every four bytes; shorter ones are tried at every byte (and
// took four fifths of a near scan's time when the pieces were cut by score
// alone). So a piece is no shorter than this where the pattern allows.
constexpr size_t kFastPiece = 7;
// The shortest varied piece worth its candidates when a pattern is too blank
// for pieces of kFastPiece bytes, each with a varied byte.
constexpr size_t kShortPiece = 3;

// The bits set in a word, without relying on the processor's instruction.
uint32_t bitsOf(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<uint32_t>((x * 0x0101010101010101ULL) >> 56);
}

// The bytes of a word whose low bit is set, one for each byte that differs
// when x is the word's "any bit" mask (see compareAt).
uint32_t bytesSet(uint64_t any) {
  return static_cast<uint32_t>(((any & 0x0101010101010101ULL) * 0x0101010101010101ULL) >> 56);
}

// The differing bytes and bits of one 8-byte word.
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

// How much a byte makes a piece rare: a byte that is neither 0x00 nor 0xFF,
// and a byte unlike the one before it in the piece, each count one.
uint32_t byteScore(std::span<const uint8_t> b, size_t i, size_t pieceBegin) {
  return (isFlat(b[i]) ? 0u : 1u) + (i > pieceBegin && b[i] != b[i - 1] ? 1u : 0u);
}

// The number of pieces of at least minLength bytes that reach score at
// least target each, cut greedily from the front (the rest joins the last
// one).
size_t piecesReaching(std::span<const uint8_t> b, uint32_t target, size_t minLength,
                      std::vector<Piece>* out) {
  size_t count = 0;
  size_t begin = 0;
  uint32_t score = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    score += byteScore(b, i, begin);
    if (score >= target && i + 1 - begin >= minLength) {
      if (out != nullptr) out->push_back(Piece{uint32_t(begin), uint32_t(i + 1)});
      ++count;
      begin = i + 1;
      score = 0;
    }
  }
  return count;
}

bool uniformPiece(std::span<const uint8_t> b, const Piece& piece) {
  for (uint32_t i = piece.begin + 1; i < piece.end; ++i) {
    if (b[i] != b[piece.begin]) return false;
  }
  return true;
}

// What the search needs of one pattern.
struct Wanted {
  std::span<const uint8_t> bytes;
  uint32_t maxDiff = 0;
  // The pattern's 8-byte words (by their start), those with bytes other than
  // 0x00 and 0xFF first: a candidate found in a white or black run matches
  // the pattern's white and black rows, and is given up soonest where the
  // pattern has its other bytes. Bytes after the last whole word come last.
  std::vector<uint32_t> wordOrder;
  // Looking for the nearest only: the bits of the best match so far, beyond
  // which a candidate is given up at once.
  uint32_t bitLimit = std::numeric_limits<uint32_t>::max();
};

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

// Step 1: the pieces of every pattern; the varied ones by their bytes, the
// uniform ones by their value.
// Step 2: one pass of the search for many patterns over the varied pieces;
// every occurrence is compared with its patterns at once.
// Step 3: only when some piece is uniform: one pass over the image's runs.
// visit(pattern, match) hears every near match found, some more than once.
// nearestOnly: visit needs only matches as near as the best so far (a
// candidate is given up once it has more differing bits), and of the offsets
// that lie wholly inside a run, which all match alike, only the first.
// compareAt in the pattern's word order.
std::optional<NearMatch> compareOrdered(std::span<const uint8_t> image, const Wanted& w,
                                        uint64_t offset, uint32_t bitLimit) {
  const size_t length = w.bytes.size();
  if (length > image.size() || offset > image.size() - length) return std::nullopt;
  const uint8_t* a = image.data() + offset;
  const uint8_t* b = w.bytes.data();
  NearMatch match{offset, 0, 0};
  for (const uint32_t i : w.wordOrder) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    x ^= y;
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

template <typename Visit>
void searchNear(std::span<const uint8_t> image, std::vector<Wanted>& wanted, bool nearestOnly,
                const Progress& progress, unsigned threads, Visit&& visit) {
  const uint64_t n = image.size();
  std::vector<std::string> pieceBytes;
  std::vector<std::vector<PieceUse>> uses;
  std::unordered_map<std::string_view, uint32_t> pieceOf;
  std::vector<RunPiece> runPieces;
  std::array<uint32_t, 256> shortestRun{};  // per byte value; 0: no run piece
  // Cutting the pieces of long patterns costs a little too: shared out like
  // the search when it is.
  std::vector<std::vector<Piece>> piecesOf(wanted.size());
  auto cut = [&](size_t from, size_t step) {
    for (size_t e = from; e < wanted.size(); e += step) {
      const Wanted& w = wanted[e];
      if (w.maxDiff != 0 && w.bytes.size() <= n) piecesOf[e] = nearPieces(w.bytes, w.maxDiff);
    }
  };
  if (threads > 1 && !progress && n >= kParallelImage) {
    std::vector<std::thread> cutters;
    for (unsigned t = 0; t < threads; ++t) cutters.emplace_back(cut, t, threads);
    for (std::thread& cutter : cutters) cutter.join();
  } else {
    cut(0, 1);
  }
  size_t pieceCount = 0;
  for (const std::vector<Piece>& pieces : piecesOf) pieceCount += pieces.size();
  pieceBytes.reserve(pieceCount);
  uses.reserve(pieceCount);
  pieceOf.reserve(pieceCount);
  for (uint32_t e = 0; e < wanted.size(); ++e) {
    const Wanted& w = wanted[e];
    for (const Piece& piece : piecesOf[e]) {
      const uint32_t length = piece.end - piece.begin;
      if (uniformPiece(w.bytes, piece)) {
        const uint8_t value = w.bytes[piece.begin];
        runPieces.push_back(RunPiece{e, piece.begin, length});
        shortestRun[value] =
            shortestRun[value] == 0 ? length : std::min(shortestRun[value], length);
        continue;
      }
      pieceBytes.emplace_back(reinterpret_cast<const char*>(w.bytes.data()) + piece.begin, length);
      // The key views the pattern's own bytes, which outlive the map.
      const std::string_view key(reinterpret_cast<const char*>(w.bytes.data()) + piece.begin,
                                 length);
      const auto [it, added] = pieceOf.try_emplace(key, static_cast<uint32_t>(uses.size()));
      if (added) {
        uses.emplace_back();
      } else {
        pieceBytes.pop_back();
      }
      uses[it->second].push_back(PieceUse{e, piece.begin});
    }
  }

  // Every pattern placed so that one of its pieces lies in the run is a
  // candidate. The pieces of one pattern give overlapping ranges of offsets
  // in a long run: each offset is compared once. Where the whole pattern lies
  // in the run the image is the same at each offset: the first stands for all.
  std::sort(runPieces.begin(), runPieces.end(), [](const RunPiece& x, const RunPiece& y) {
    return x.pattern != y.pattern ? x.pattern < y.pattern : x.begin > y.begin;
  });
  // For each pattern and value of its uniform pieces: how many of the
  // pattern's first i bytes differ from the value, and in how many bits. The
  // part of a candidate that lies in the run is then judged at once, so that
  // most candidates of a run are given up without reading the image.
  struct RunPrefix {
    std::vector<uint32_t> bytes;
    std::vector<uint32_t> bits;
  };
  std::unordered_map<uint64_t, RunPrefix> prefixes;
  for (const RunPiece& piece : runPieces) {
    const Wanted& w = wanted[piece.pattern];
    const uint8_t value = w.bytes[piece.begin];
    RunPrefix& prefix = prefixes[uint64_t{piece.pattern} << 8 | value];
    if (!prefix.bytes.empty()) continue;
    prefix.bytes.assign(w.bytes.size() + 1, 0);
    prefix.bits.assign(w.bytes.size() + 1, 0);
    for (size_t i = 0; i < w.bytes.size(); ++i) {
      const auto x = static_cast<uint8_t>(w.bytes[i] ^ value);
      prefix.bytes[i + 1] = prefix.bytes[i] + (x != 0 ? 1 : 0);
      prefix.bits[i + 1] = prefix.bits[i] + bitsOf(x);
    }
  }
  // tryAt(pattern, offset) compares a candidate; limitOf(pattern) gives the
  // bits beyond which it is given up.
  auto offerRun = [&](uint64_t runStart, uint64_t runEnd, uint8_t value,
                      std::vector<std::pair<uint64_t, uint64_t>>& ranges, auto& tryAt,
                      auto& limitOf) {
    for (size_t k = 0; k < runPieces.size();) {
      const uint32_t pattern = runPieces[k].pattern;
      const Wanted& w = wanted[pattern];
      const uint64_t length = w.bytes.size();
      ranges.clear();
      for (; k < runPieces.size() && runPieces[k].pattern == pattern; ++k) {
        const RunPiece& piece = runPieces[k];
        if (w.bytes[piece.begin] != value || runEnd - runStart < piece.length) continue;
        if (runEnd < piece.length + piece.begin) continue;
        const uint64_t last = std::min(runEnd - piece.length - piece.begin, n - length);
        const uint64_t first = runStart > piece.begin ? runStart - piece.begin : 0;
        if (first <= last) ranges.emplace_back(first, last);
      }
      if (ranges.empty()) continue;
      const RunPrefix& prefix = prefixes.at(uint64_t{pattern} << 8 | value);
      // By first offset (the pieces came by falling begin), merged as they go.
      uint64_t o = 0;
      for (const auto& [first, last] : ranges) {
        o = std::max(o, first);
        while (o <= last) {
          // The pattern's bytes [inside, insideEnd) lie in the run.
          const uint64_t inside = std::max(o, runStart) - o;
          const uint64_t insideEnd = std::min(o + length, runEnd) - o;
          if (prefix.bytes[insideEnd] - prefix.bytes[inside] <= w.maxDiff &&
              prefix.bits[insideEnd] - prefix.bits[inside] <= limitOf(pattern)) {
            tryAt(pattern, o);
          }
          if (nearestOnly && o >= runStart && o + length <= runEnd) {
            o = std::max(o + 1, runEnd - length + 1);  // past the offsets inside the run
          } else {
            ++o;
          }
        }
      }
    }
  };
  // A run of k bytes or more holds a byte at a multiple of k: only those
  // bytes are looked at, and a run is measured from there.
  uint32_t stride = 0;
  for (uint32_t length : shortestRun) {
    if (length != 0) stride = stride == 0 ? length : std::min(stride, length);
  }
  // The pass over the image's runs; false when progress said to stop. It
  // reports as the search did, once a piece of the image.
  auto runsPass = [&](auto&& tryAt, auto&& limitOf, bool reporting) {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;  // offsets [first, last]
    uint64_t reportAt = kProgressPiece;
    for (uint64_t i = 0; i < n; i += stride) {
      if (reporting && i >= reportAt) {
        if (!keepGoing(progress, i, n)) return false;
        reportAt = (i / kProgressPiece + 1) * kProgressPiece;
      }
      const uint8_t value = image[i];
      if (shortestRun[value] == 0) continue;
      // Measured a word at a time: white and black runs are long.
      const uint64_t word = value * 0x0101010101010101ULL;
      uint64_t runStart = i;
      while (runStart >= 8 && load8(image.data() + runStart - 8) == word) runStart -= 8;
      while (runStart > 0 && image[runStart - 1] == value) --runStart;
      uint64_t runEnd = i + 1;
      while (runEnd + 8 <= n && load8(image.data() + runEnd) == word) runEnd += 8;
      while (runEnd < n && image[runEnd] == value) ++runEnd;
      if (runEnd - runStart >= shortestRun[value]) {
        offerRun(runStart, runEnd, value, ranges, tryAt, limitOf);
      }
      i = (runEnd - 1) / stride * stride;  // the next multiple is past the run
    }
    return true;
  };

  auto tryAt = [&](uint32_t e, uint64_t offset) {
    Wanted& w = wanted[e];
    if (const std::optional<NearMatch> match = compareOrdered(image, w, offset, w.bitLimit)) {
      visit(e, *match);
      if (nearestOnly) w.bitLimit = std::min(w.bitLimit, match->bits);
    }
  };
  bool going = keepGoing(progress, 0, n);
  std::vector<std::pair<uint32_t, NearMatch>> runsFound;
  bool runsDone = false;
  if (!uses.empty() && going && threads > 1 && !progress && n >= kParallelImage) {
    // Without a window to keep responsive: the image in as many ranges as
    // threads, each searched by an index of its own with bit limits of its
    // own; what they found is heard here once they are done.
    // Ranges of kParallelRange bytes are taken in turn, so that a thread
    // whose ranges happen to be busy does not keep the others waiting.
    std::vector<std::vector<std::pair<uint32_t, NearMatch>>> found(threads);
    std::vector<std::thread> workers;
    std::atomic<uint64_t> nextRange{0};
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        std::vector<uint32_t> limits(wanted.size(), std::numeric_limits<uint32_t>::max());
        MultiPatternSearcher searcher(pieceBytes, [&](size_t piece, uint64_t at) {
          for (const PieceUse& use : uses[piece]) {
            if (at < use.begin) continue;
            uint32_t& limit = limits[use.pattern];
            if (const std::optional<NearMatch> match =
                    compareOrdered(image, wanted[use.pattern], at - use.begin, limit)) {
              found[t].emplace_back(use.pattern, *match);
              if (nearestOnly) limit = std::min(limit, match->bits);
            }
          }
        });
        for (uint64_t begin = nextRange.fetch_add(kParallelRange); begin < n;
             begin = nextRange.fetch_add(kParallelRange)) {
          searcher.scan(image, begin, std::min(n, begin + kParallelRange));
        }
      });
    }
    // The runs' pass meanwhile, with bit limits of its own.
    if (!runPieces.empty()) {
      workers.emplace_back([&] {
        std::vector<uint32_t> limits(wanted.size(), std::numeric_limits<uint32_t>::max());
        runsPass(
            [&](uint32_t e, uint64_t offset) {
              if (const std::optional<NearMatch> match =
                      compareOrdered(image, wanted[e], offset, limits[e])) {
                runsFound.emplace_back(e, *match);
                if (nearestOnly) limits[e] = std::min(limits[e], match->bits);
              }
            },
            [&](uint32_t e) { return limits[e]; }, false);
      });
      runsDone = true;
    }
    for (std::thread& worker : workers) worker.join();
    for (const auto& matches : found) {
      for (const auto& [e, match] : matches) {
        visit(e, match);
        if (nearestOnly) wanted[e].bitLimit = std::min(wanted[e].bitLimit, match.bits);
      }
    }
  } else if (!uses.empty() && going) {
    MultiPatternSearcher searcher(std::move(pieceBytes), [&](size_t piece, uint64_t at) {
      for (const PieceUse& use : uses[piece]) {
        if (at >= use.begin) tryAt(use.pattern, at - use.begin);
      }
    });
    for (uint64_t begin = 0; begin < n && going; begin += kProgressPiece) {
      const uint64_t end = std::min(n, begin + kProgressPiece);
      searcher.scan(image, begin, end);
      going = keepGoing(progress, end, n);
    }
  }
  if (!runPieces.empty() && going && !runsDone) {
    going = runsPass(
        tryAt, [&](uint32_t e) { return wanted[e].bitLimit; }, true);
  }
  if (!going) return;
  for (const auto& [e, match] : runsFound) {
    visit(e, match);
    if (nearestOnly) wanted[e].bitLimit = std::min(wanted[e].bitLimit, match.bits);
  }
}

std::vector<Wanted> wantedOf(const std::vector<std::string>& patterns, int sharePercent) {
  std::vector<Wanted> wanted(patterns.size());
  for (size_t e = 0; e < patterns.size(); ++e) {
    wanted[e].bytes = {reinterpret_cast<const uint8_t*>(patterns[e].data()), patterns[e].size()};
    wanted[e].maxDiff = maxDiffBytes(patterns[e].size(), sharePercent);
    if (wanted[e].maxDiff == 0) continue;
    std::vector<uint32_t>& order = wanted[e].wordOrder;
    for (uint32_t i = 0; i + 8 <= patterns[e].size(); i += 8) order.push_back(i);
    std::stable_partition(order.begin(), order.end(), [&](uint32_t i) {
      uint64_t word;
      std::memcpy(&word, patterns[e].data() + i, 8);
      return !patternindex::allFlat(word);
    });
  }
  return wanted;
}

bool better(const NearMatch& a, const NearMatch& b) {
  return a.bits != b.bits ? a.bits < b.bits : a.offset < b.offset;
}

}  // namespace

uint32_t maxDiffBytes(size_t length, int sharePercent) {
  sharePercent = std::clamp(sharePercent, 0, kNearShareMax);
  if (length < kNearMinBytes || sharePercent == 0) return 0;
  return std::max<uint32_t>(
      1, static_cast<uint32_t>(length * static_cast<size_t>(sharePercent) / 100));
}

// The pieces are cut for the highest score that every one of them reaches
// (found by halving); a pattern too blank to give each piece a varied byte is
// cut into pieces of equal length instead, some of which are then uniform.
std::vector<Piece> nearPieces(std::span<const uint8_t> pattern, uint32_t maxDiff) {
  const size_t wantedPieces = size_t{maxDiff} + 1;
  // Pieces of fast length first; failing that, the longest shorter varied
  // pieces, which the search tries at every byte but which still spare the
  // runs' pass.
  for (size_t fastest = kFastPiece; fastest >= kShortPiece; --fastest) {
    const size_t minLength = std::min(fastest, pattern.size() / wantedPieces);
    if (piecesReaching(pattern, 1, minLength, nullptr) < wantedPieces) continue;
    uint32_t low = 0;
    uint32_t high = 0;
    for (size_t i = 0; i < pattern.size(); ++i) high += byteScore(pattern, i, 0);
    // The pieces' scores add up to at most the whole pattern's.
    high /= static_cast<uint32_t>(wantedPieces);
    while (low < high) {
      const uint32_t middle = low + (high - low + 1) / 2;
      if (piecesReaching(pattern, middle, minLength, nullptr) >= wantedPieces) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    if (low == 0) continue;
    std::vector<Piece> pieces;
    piecesReaching(pattern, low, minLength, &pieces);
    pieces.resize(wantedPieces);
    pieces.back().end = static_cast<uint32_t>(pattern.size());
    // The pieces need not cover the pattern: white and black bytes at their
    // ends only make them occur more often (and rest them on runs).
    for (Piece& piece : pieces) {
      while (piece.end - piece.begin > minLength && isFlat(pattern[piece.begin])) ++piece.begin;
      while (piece.end - piece.begin > minLength && isFlat(pattern[piece.end - 1])) --piece.end;
    }
    return pieces;
  }
  std::vector<Piece> pieces;
  for (size_t k = 0; k < wantedPieces; ++k) {
    pieces.push_back(Piece{static_cast<uint32_t>(pattern.size() * k / wantedPieces),
                           static_cast<uint32_t>(pattern.size() * (k + 1) / wantedPieces)});
  }
  return pieces;
}

std::optional<NearMatch> compareAt(std::span<const uint8_t> image, std::span<const uint8_t> pattern,
                                   uint64_t offset, uint32_t maxDiff, uint32_t maxBits) {
  const size_t length = pattern.size();
  if (length > image.size() || offset > image.size() - length) return std::nullopt;
  const uint8_t* a = image.data() + offset;
  const uint8_t* b = pattern.data();
  NearMatch match{offset, 0, 0};
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    x ^= y;
    if (x == 0) continue;
    uint64_t any = x | (x >> 4);
    any |= any >> 2;
    any |= any >> 1;
    match.bytes += bytesSet(any);
    if (match.bytes > maxDiff) return std::nullopt;
    match.bits += bitsOf(x);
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
  std::vector<Wanted> wanted = wantedOf(patterns, sharePercent);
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
  std::vector<Wanted> wanted = wantedOf(patterns, sharePercent);
  searchNear(image, wanted, false, progress, 1, [&](uint32_t, const NearMatch& match) {
    all.push_back(match);
    if (all.size() >= keepAtMost) keepBest();
  });
  keepBest();
  return all;
}

}  // namespace core
