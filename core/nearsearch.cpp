#include "nearsearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "patternindex.h"
#include "patternsearch.h"

namespace core {
namespace {

using patternindex::isFlat;

// The image is searched in pieces of this size so that a window can pump its
// events between them (as the exact search does).
constexpr uint64_t kProgressPiece = uint64_t{1} << 20;

// How much a byte makes a piece rare: a byte that is neither 0x00 nor 0xFF,
// and a byte unlike the one before it in the piece, each count one.
uint32_t byteScore(std::span<const uint8_t> b, size_t i, size_t pieceBegin) {
  return (isFlat(b[i]) ? 0u : 1u) + (i > pieceBegin && b[i] != b[i - 1] ? 1u : 0u);
}

// The number of pieces that reach score at least target each, cut greedily
// from the front (the rest joins the last one).
size_t piecesReaching(std::span<const uint8_t> b, uint32_t target, std::vector<Piece>* out) {
  size_t count = 0;
  size_t begin = 0;
  uint32_t score = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    score += byteScore(b, i, begin);
    if (score >= target) {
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
// everyOffset: also the offsets that lie wholly inside a run, which match as
// the first of them does (the nearest needs only that first one).
template <typename Visit>
void searchNear(std::span<const uint8_t> image, const std::vector<Wanted>& wanted, bool everyOffset,
                const Progress& progress, Visit&& visit) {
  const uint64_t n = image.size();
  std::vector<std::string> pieceBytes;
  std::vector<std::vector<PieceUse>> uses;
  std::unordered_map<std::string_view, uint32_t> pieceOf;
  std::vector<RunPiece> runPieces;
  std::array<uint32_t, 256> shortestRun{};  // per byte value; 0: no run piece
  for (uint32_t e = 0; e < wanted.size(); ++e) {
    const Wanted& w = wanted[e];
    if (w.maxDiff == 0 || w.bytes.size() > n) continue;
    for (const Piece& piece : nearPieces(w.bytes, w.maxDiff)) {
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

  auto tryAt = [&](uint32_t e, uint64_t offset) {
    const Wanted& w = wanted[e];
    if (const std::optional<NearMatch> match = compareAt(image, w.bytes, offset, w.maxDiff)) {
      visit(e, *match);
    }
  };
  bool going = keepGoing(progress, 0, n);
  if (!uses.empty() && going) {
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
  if (runPieces.empty() || !going) return;

  // Every pattern placed so that its piece lies in the run is a candidate.
  // Where the whole pattern lies in the run the image is the same at each
  // offset: the first of them stands for all.
  auto offerRun = [&](uint64_t runStart, uint64_t runEnd, uint8_t value) {
    for (const RunPiece& piece : runPieces) {
      const Wanted& w = wanted[piece.pattern];
      if (w.bytes[piece.begin] != value || runEnd - runStart < piece.length) continue;
      const uint64_t length = w.bytes.size();
      if (runEnd < piece.length + piece.begin) continue;
      const uint64_t last = std::min(runEnd - piece.length - piece.begin, n - length);
      uint64_t o = runStart > piece.begin ? runStart - piece.begin : 0;
      while (o <= last) {
        tryAt(piece.pattern, o);
        if (!everyOffset && o >= runStart && o + length <= runEnd) {
          o = std::max(o + 1, runEnd - length + 1);  // past the offsets inside the run
        } else {
          ++o;
        }
      }
    }
  };
  for (uint64_t i = 0; i < n;) {
    const uint8_t value = image[i];
    uint64_t j = i + 1;
    while (j < n && image[j] == value) ++j;
    if (shortestRun[value] != 0 && j - i >= shortestRun[value]) offerRun(i, j, value);
    i = j;
  }
}

std::vector<Wanted> wantedOf(const std::vector<std::string>& patterns, int sharePercent) {
  std::vector<Wanted> wanted(patterns.size());
  for (size_t e = 0; e < patterns.size(); ++e) {
    wanted[e].bytes = {reinterpret_cast<const uint8_t*>(patterns[e].data()), patterns[e].size()};
    wanted[e].maxDiff = maxDiffBytes(patterns[e].size(), sharePercent);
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
  uint32_t low = 0;
  uint32_t high = 0;
  for (size_t i = 0; i < pattern.size(); ++i) high += byteScore(pattern, i, 0);
  while (low < high) {
    const uint32_t middle = low + (high - low + 1) / 2;
    if (piecesReaching(pattern, middle, nullptr) >= wantedPieces) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  std::vector<Piece> pieces;
  if (low > 0) {
    piecesReaching(pattern, low, &pieces);
    pieces.resize(wantedPieces);
    pieces.back().end = static_cast<uint32_t>(pattern.size());
    return pieces;
  }
  for (size_t k = 0; k < wantedPieces; ++k) {
    pieces.push_back(Piece{static_cast<uint32_t>(pattern.size() * k / wantedPieces),
                           static_cast<uint32_t>(pattern.size() * (k + 1) / wantedPieces)});
  }
  return pieces;
}

std::optional<NearMatch> compareAt(std::span<const uint8_t> image, std::span<const uint8_t> pattern,
                                   uint64_t offset, uint32_t maxDiff) {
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
    match.bytes += static_cast<uint32_t>(std::popcount(any & 0x0101010101010101ULL));
    if (match.bytes > maxDiff) return std::nullopt;
    match.bits += static_cast<uint32_t>(std::popcount(x));
  }
  for (; i < length; ++i) {
    const auto x = static_cast<uint8_t>(a[i] ^ b[i]);
    if (x == 0) continue;
    if (++match.bytes > maxDiff) return std::nullopt;
    match.bits += static_cast<uint32_t>(std::popcount(x));
  }
  return match;
}

std::vector<std::optional<NearMatch>> findNearMatches(std::span<const uint8_t> image,
                                                      const std::vector<std::string>& patterns,
                                                      int sharePercent, const Progress& progress) {
  std::vector<std::optional<NearMatch>> best(patterns.size());
  searchNear(image, wantedOf(patterns, sharePercent), false, progress,
             [&](uint32_t e, const NearMatch& match) {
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
  searchNear(image, wantedOf({pattern}, sharePercent), true, progress,
             [&](uint32_t, const NearMatch& match) {
               all.push_back(match);
               if (all.size() >= keepAtMost) keepBest();
             });
  keepBest();
  return all;
}

}  // namespace core
