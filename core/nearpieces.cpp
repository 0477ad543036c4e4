// Cutting one pattern into the pieces of the near search (nearsearch.h):
// as many fast pieces as fit, short ones where the pattern has no room for
// them, every piece grown over the bytes between it and the next.
#include <algorithm>
#include <limits>
#include <vector>

#include "core/nearpieces.h"
#include "core/nearsearch.h"
#include "core/patternindex.h"

namespace core {
namespace {

using namespace nearpieces;
using patternindex::isFlat;

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// --- The pieces of one pattern ---------------------------------------------

// Where the pieces of one pattern may lie. A fast piece is a clean stretch
// of kFastPiece bytes; a short piece the fewest bytes from its start, at
// least kShortPiece, that are not all one value, if they are at most
// kShortPieceMax. Pieces are cut from the front, each the one of its kind
// that ends first, fast ones wherever the rest of the pattern still holds
// the pieces still wanted.
class PieceCut {
 public:
  explicit PieceCut(std::span<const uint8_t> b);

  // The most pieces that fit into the bytes from `from` on.
  uint32_t mostFrom(size_t from) const { return most_[from]; }
  // The fast piece starting at or after from that ends first; begin kNone
  // when there is none.
  Piece firstFast(size_t from) const { return pieceAt(fastFrom_[from], kFastPiece); }
  // The short piece starting at begin; begin kNone when there is none.
  Piece shortAt(size_t begin) const {
    return shortEnd_[begin] == kNone ? Piece{kNone, kNone}
                                     : Piece{static_cast<uint32_t>(begin), shortEnd_[begin]};
  }
  // The short piece starting at or after from that ends first.
  Piece firstShort(size_t from) const {
    const uint32_t begin = shortFrom_[from];
    return begin == kNone ? Piece{kNone, kNone} : Piece{begin, shortEnd_[begin]};
  }

 private:
  static Piece pieceAt(uint32_t begin, size_t length) {
    return begin == kNone ? Piece{kNone, kNone}
                          : Piece{begin, begin + static_cast<uint32_t>(length)};
  }

  std::vector<uint32_t> fastFrom_;   // the first clean start at or after i
  std::vector<uint32_t> shortEnd_;   // the end of the short piece at i, or kNone
  std::vector<uint32_t> shortFrom_;  // the start of the first-ending short piece from i on
  std::vector<uint32_t> most_;
};

PieceCut::PieceCut(std::span<const uint8_t> b)
    : fastFrom_(b.size() + 1, kNone),
      shortEnd_(b.size() + 1, kNone),
      shortFrom_(b.size() + 1, kNone),
      most_(b.size() + 1, 0) {
  const size_t length = b.size();
  // run[j]: the equal bytes in a row that end at j.
  std::vector<uint32_t> run(length, 1);
  for (size_t j = 1; j < length; ++j) run[j] = b[j] == b[j - 1] ? run[j - 1] + 1 : 1;
  auto clean = [&](size_t i) {
    for (size_t j = i + kRunWindow - 1; j < i + kFastPiece; ++j) {
      if (run[j] >= kRunWindow) return false;
    }
    return true;
  };
  uint32_t nextOther = kNone;  // the first byte after i unlike b[i]
  for (size_t i = length; i-- > 0;) {
    // Carried from i + 1: the first byte unlike b[i + 1], which is b[i]'s too.
    if (i + 1 < length && b[i + 1] != b[i]) nextOther = static_cast<uint32_t>(i + 1);
    const auto at = static_cast<uint32_t>(i);
    fastFrom_[i] = i + kFastPiece <= length && clean(i) ? at : fastFrom_[i + 1];
    if (nextOther != kNone) {
      const size_t end = std::max(i + kShortPiece, size_t{nextOther} + 1);
      if (end <= length && end - i <= kShortPieceMax) shortEnd_[i] = static_cast<uint32_t>(end);
    }
    const uint32_t later = shortFrom_[i + 1];
    shortFrom_[i] =
        shortEnd_[i] != kNone && (later == kNone || shortEnd_[i] <= shortEnd_[later]) ? at : later;
    uint32_t end = shortEnd_[i];
    if (fastFrom_[i] == at) end = std::min(end, at + static_cast<uint32_t>(kFastPiece));
    most_[i] = std::max(most_[i + 1], end == kNone ? 0u : 1 + most_[end]);
  }
}

// Of the short pieces that start near `from` and leave room for the pieces
// still wanted after them, the one with the most bytes other than 0x00 and
// 0xFF (which white and black rows are full of), the first to end among
// equals; the one that ends first when none near does.
Piece rarestShort(std::span<const uint8_t> b, const PieceCut& cut, size_t from,
                  size_t stillWanted) {
  Piece best = cut.firstShort(from);
  int bestScore = -1;
  for (size_t s = from; s < std::min(b.size(), from + kShortLook); ++s) {
    const Piece piece = cut.shortAt(s);
    if (piece.begin == kNone || cut.mostFrom(piece.end) < stillWanted) continue;
    int score = 0;
    for (uint32_t i = piece.begin; i < piece.end; ++i) score += isFlat(b[i]) ? 0 : 1;
    if (score > bestScore || (score == bestScore && piece.end < best.end)) {
      best = piece;
      bestScore = score;
    }
  }
  return best;
}

// The pieces grow into the bytes between them, up to the longest of their
// kind: a longer piece occurs less often.
void growPieces(std::vector<Piece>& pieces, const std::vector<bool>& fast, size_t length) {
  for (size_t k = 0; k < pieces.size(); ++k) {
    const size_t longest = fast[k] ? kFastPieceMax : kShortPieceMax;
    const size_t limit = k + 1 < pieces.size() ? pieces[k + 1].begin : length;
    pieces[k].end = static_cast<uint32_t>(std::min(pieces[k].begin + longest, limit));
    const uint32_t before = k > 0 ? pieces[k - 1].end : 0;
    const uint32_t room = static_cast<uint32_t>(longest) - (pieces[k].end - pieces[k].begin);
    pieces[k].begin = std::max(before, pieces[k].begin - std::min(room, pieces[k].begin));
  }
}

// A pattern without room for its pieces of either kind: pieces of equal
// length, some of which are then of one value (found in the pass over the
// image's runs).
std::vector<Piece> equalPieces(size_t length, size_t count) {
  std::vector<Piece> pieces;
  for (size_t k = 0; k < count; ++k) {
    pieces.push_back(Piece{static_cast<uint32_t>(length * k / count),
                           static_cast<uint32_t>(length * (k + 1) / count)});
  }
  return pieces;
}

}  // namespace

uint32_t maxDiffBytes(size_t length, int sharePercent) {
  sharePercent = std::clamp(sharePercent, 0, kNearShareMax);
  if (length < kNearMinBytes || sharePercent == 0) return 0;
  return std::max<uint32_t>(
      1, static_cast<uint32_t>(length * static_cast<size_t>(sharePercent) / 100));
}

std::vector<Piece> nearPieces(std::span<const uint8_t> pattern, uint32_t maxDiff) {
  const size_t wantedPieces = size_t{maxDiff} + 1;
  const PieceCut cut(pattern);
  if (cut.mostFrom(0) < wantedPieces) return equalPieces(pattern.size(), wantedPieces);
  std::vector<Piece> pieces;
  std::vector<bool> fast;
  size_t at = 0;
  while (pieces.size() < wantedPieces) {
    const size_t stillWanted = wantedPieces - pieces.size() - 1;
    const Piece first = cut.firstFast(at);
    const bool takeFast = first.begin != kNone && cut.mostFrom(first.end) >= stillWanted;
    // Otherwise the short piece that ends first leaves room for the rest.
    const Piece piece = takeFast ? first : rarestShort(pattern, cut, at, stillWanted);
    if (piece.begin == kNone) return equalPieces(pattern.size(), wantedPieces);  // not reached
    pieces.push_back(piece);
    fast.push_back(takeFast);
    at = piece.end;
  }
  growPieces(pieces, fast, pattern.size());
  return pieces;
}

}  // namespace core
