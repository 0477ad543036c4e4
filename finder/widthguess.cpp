#include "finder/widthguess.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "finder/backgroundmodel.h"
#include "finder/judge.h"
#include "finder/picturemodel.h"

namespace finder {
namespace {

// The cover follows the background and at most 63 coded windows (a bit
// each in a 64-bit word).
constexpr size_t kCoverStates = 64;

// Bytes [begin, end) of the region and what they score.
struct Run {
  size_t begin = 0;
  size_t end = 0;
  double saving = 0;
};

// What byte i of region adds to its agreement with the byte a row above:
// kGuessAgreeBits less the bits in which they differ; a byte inside fill
// adds nothing.
class Agreement {
 public:
  explicit Agreement(std::span<const uint8_t> region) : region_(region), fill_(region.size()) {
    for (size_t i = 0; i < region.size(); ++i) fill_[i] = inFillRun(region, i) ? 1 : 0;
  }

  // The best run of agreeing bytes at width w, into best, and the best
  // run within each tile of tileBytes, into tiles (one a tile; none when
  // tileBytes is 0).
  void bestRuns(size_t w, size_t tileBytes, Run& best, std::vector<Run>& tiles) const {
    static const std::array<int8_t, 256> kValue = [] {
      std::array<int8_t, 256> v{};
      for (size_t x = 0; x < v.size(); ++x)
        v[x] = static_cast<int8_t>(config::kGuessAgreeBits - std::popcount(x));
      return v;
    }();
    best = Run{};
    const size_t step = tileBytes > 0 ? tileBytes : region_.size();
    tiles.assign(tileBytes > 0 ? (region_.size() + step - 1) / step : 0, Run{});
    int sum = 0;
    int most = 0;
    size_t start = w;
    const uint8_t* b = region_.data();
    for (size_t t = 0; t * step < region_.size(); ++t) {
      int local = 0;  // the same, started afresh in the tile
      int localMost = 0;
      size_t localStart = 0;
      Run tile;
      const size_t end = std::min(region_.size(), (t + 1) * step);
      for (size_t i = std::max(w, t * step); i < end; ++i) {
        const int v = fill_[i] != 0 ? 0 : kValue[static_cast<uint8_t>(b[i] ^ b[i - w])];
        sum += v;
        if (sum <= 0) {
          sum = 0;
          start = i + 1;
        } else if (sum > most) {
          most = sum;
          best.begin = start;
          best.end = i + 1;
        }
        if (local <= 0) localStart = i;
        local = std::max(0, local + v);
        if (local > localMost) {
          localMost = local;
          tile.begin = localStart;
          tile.end = i + 1;
        }
      }
      tile.saving = localMost;
      if (tileBytes > 0) tiles[t] = tile;
    }
    best.saving = most;
  }

 private:
  std::span<const uint8_t> region_;
  std::vector<uint8_t> fill_;
};

// A width to code and the bytes to code it over.
struct Candidate {
  size_t width = 0;
  Run window;
};

// Each candidate's window: its run (its first kMaxRegionBytes at most: a
// longer run of agreement is a pattern, a table or text, no picture) and
// margin bytes on either side, within the n bytes of the region.
void widen(std::vector<Candidate>& candidates, size_t n, size_t margin) {
  for (Candidate& c : candidates) {
    const size_t end = std::min(c.window.end, c.window.begin + config::kMaxRegionBytes);
    c.window.begin = c.window.begin > margin ? c.window.begin - margin : 0;
    c.window.end = std::min(n, end + margin);
  }
}

bool byAgreement(const Candidate& a, const Candidate& b) {
  return a.window.saving > b.window.saving;
}

// The kGuessTileWidths widths that agree best in each tile, with their run
// there, those of one width in tiles next to each other as one.
std::vector<Candidate> tileCandidates(const std::vector<std::vector<Run>>& tiles) {
  std::vector<Candidate> found;
  const size_t count = tiles.size() < 2 ? 0 : tiles[1].size();
  std::vector<Candidate> local;
  for (size_t t = 0; t < count; ++t) {
    local.clear();
    for (size_t w = 1; w < tiles.size() && t < tiles[w].size(); ++w)
      local.push_back({w, tiles[w][t]});
    const size_t kept = std::min<size_t>(local.size(), config::kGuessTileWidths);
    std::partial_sort(local.begin(), local.begin() + static_cast<std::ptrdiff_t>(kept), local.end(),
                      byAgreement);
    for (size_t k = 0; k < kept && local[k].window.saving > 0; ++k) {
      const Candidate& c = local[k];
      auto same = std::find_if(found.rbegin(), found.rend(), [&](const Candidate& f) {
        return f.width == c.width && f.window.end + config::kGuessTileBytes >= c.window.begin;
      });
      if (same == found.rend()) {
        found.push_back(c);
        continue;
      }
      same->window.begin = std::min(same->window.begin, c.window.begin);
      same->window.end = std::max(same->window.end, c.window.end);
      same->window.saving = std::max(same->window.saving, c.window.saving);
    }
  }
  return found;
}

// The kGuessCandidates widths whose rows agree best over the region and the
// divisors of the best, each with its agreeing run and kGuessWindowBytes on
// either side; then the kGuessTileCandidates best of those that agree best
// in a tile (a small picture amid code), unless their width is coded there
// already, with kGuessTileWindowBytes on either side.
std::vector<Candidate> candidates(std::span<const uint8_t> region) {
  std::vector<Candidate> all;
  const Agreement agreement(region);
  const size_t widest = std::min<size_t>(kMaxGuessWidth, region.size() / config::kMinRows);
  std::vector<std::vector<Run>> tiles(widest + 1);
  for (size_t w = 1; w <= widest; ++w) {
    all.push_back({w, {}});
    const bool tiled = w <= config::kGuessTileMaxWidth;
    agreement.bestRuns(w, tiled ? config::kGuessTileBytes : 0, all.back().window, tiles[w]);
  }
  size_t kept = std::min<size_t>(all.size(), config::kGuessCandidates);
  std::stable_sort(all.begin(), all.end(), byAgreement);
  // A dither whose rows repeat every other row agrees at twice its width
  // only: the divisors of the width that agrees best are coded too.
  for (size_t i = kept; i < all.size(); ++i)
    if (all.front().width % all[i].width == 0) std::swap(all[i], all[kept++]);
  all.resize(kept);
  std::vector<Candidate> local = tileCandidates(tiles);
  std::erase_if(local, [&](const Candidate& l) {
    return std::any_of(all.begin(), all.end(), [&](const Candidate& c) {
      return c.width == l.width && c.window.begin <= l.window.end && l.window.begin <= c.window.end;
    });
  });
  std::stable_sort(local.begin(), local.end(), byAgreement);
  if (local.size() > config::kGuessTileCandidates) local.resize(config::kGuessTileCandidates);
  widen(all, region.size(), config::kGuessWindowBytes);
  widen(local, region.size(), config::kGuessTileWindowBytes);
  all.insert(all.end(), local.begin(), local.end());
  return all;
}

// The bits to say where run lies in a region of n bytes at width w (see
// kGuessPlaceBitsPerDoubling and kGuessNotWholeRowsBits).
double placeBits(const Run& run, size_t n, size_t w) {
  const double before = static_cast<double>(run.begin);
  const double after = static_cast<double>(n - run.end);
  double bits = config::kGuessPlaceBitsPerDoubling * (std::log2(1 + before) + std::log2(1 + after));
  const size_t slack = config::kGuessSpanRows * w;
  if (n % w != 0 && run.begin < slack && run.end + slack > n)
    bits += config::kGuessNotWholeRowsBits;
  return bits;
}

// What each byte of a coded window saves against the lanes and the row
// model together (the background of the cover, below).
struct CodedWindow {
  size_t width = 0;
  size_t from = 0;
  std::vector<float> saving;
};

// Codes a candidate's window of the region, and of its inverse, at its
// width: the best run of saving against the lanes, less its place; and
// keeps each window's saving against the lanes and rows for the cover.
class WidthCoder {
 public:
  explicit WidthCoder(std::span<const uint8_t> region) : region_(region), lanes_(region.size()) {
    BackgroundCoder().code(region, lanes_.data());
    inverse_.resize(region.size());
    std::transform(region.begin(), region.end(), inverse_.begin(),
                   [](uint8_t b) { return static_cast<uint8_t>(~b); });
  }

  const std::vector<CodedWindow>& coded() const { return coded_; }

  // The width's evidence: its best run, either way round, less its place.
  WidthScore evidence(const Candidate& c) {
    Run best = bestRun(region_, c);
    const Run inverted = bestRun(inverse_, c);
    if (inverted.saving > best.saving) best = inverted;
    const double bytes = static_cast<double>(std::max<size_t>(1, best.end - best.begin));
    return {static_cast<int>(c.width), best.saving / bytes, best.saving, best.begin,
            best.end - best.begin};
  }

 private:
  Run bestRun(std::span<const uint8_t> bytes, const Candidate& c) {
    const size_t from = c.window.begin;
    const size_t n = c.window.end - from;
    bits_.resize(n);
    coder_.reset();
    coder_.code(bytes, from, c.window.end, c.width, bits_.data());
    rows_.reset();
    std::vector<float> cover(n);
    for (size_t i = 0; i < n; ++i) {
      const size_t at = from + i;
      if (inFillRun(region_, at)) {
        bits_[i] = cover[i] = 0;
        continue;
      }
      const float lanes = lanes_[at];
      const float rows = at >= c.width ? rows_.code(bytes[at], bytes[at - c.width], lanes) : lanes;
      cover[i] = rows - bits_[i];
      bits_[i] = lanes - bits_[i];
    }
    coded_.push_back({c.width, from, std::move(cover)});
    Run best{from, from, 0};
    for (const Segment& s : savingSegments(bits_, config::kEndDropBits, 0))
      if (s.saving > best.saving) best = {from + s.begin, from + s.end, s.saving};
    best.saving -= placeBits(best, region_.size(), c.width);
    return best;
  }

  std::vector<CodedWindow> coded_;
  std::span<const uint8_t> region_;
  std::vector<uint8_t> inverse_;
  std::vector<float> lanes_;
  std::vector<float> bits_;
  PictureCoder coder_;
  RowLagCoder rows_;
};

// A stretch of the region that the best cover puts at one width.
struct Piece {
  size_t window = 0;  // the coded window it lies in
  size_t begin = 0;
  size_t end = 0;
};

// The cover's path: at each byte, the state the best path to each state
// came from when it entered there (entered: one bit a state, 0 the
// background), and the best state before the byte (from).
struct CoverPath {
  std::vector<uint64_t> entered;
  std::vector<uint8_t> from;
};

// The pieces of the best path that ends in state `last`, walked backwards.
std::vector<Piece> piecesOf(const CoverPath& path, size_t last) {
  std::vector<Piece> pieces;
  size_t state = last;
  size_t end = path.from.size();
  for (size_t i = end; i-- > 0;) {
    if ((path.entered[i] >> state & 1) == 0) continue;
    if (state != 0) pieces.push_back({state - 1, i, end});
    state = path.from[i];
    end = i;
  }
  return pieces;
}

// The cover of the region's n bytes by stretches of background (saving
// nothing) and of pictures at the coded windows' widths that saves the
// most in all, each stretch of picture paying kGuessSwitchBits: its
// pieces of picture. A dynamic programme over the bytes, each state (the
// background, each coded window) holding the best saving of a path that
// ends in it; between two window ends the same states are open.
std::vector<Piece> bestCover(const std::vector<CodedWindow>& coded, size_t n) {
  const size_t states = std::min<size_t>(coded.size(), kCoverStates - 1) + 1;
  constexpr float kNever = -1e30f;
  std::vector<float> v(states, kNever);
  v[0] = 0;
  CoverPath path{std::vector<uint64_t>(n, 0), std::vector<uint8_t>(n, 0)};
  std::vector<size_t> ends = {0, n};
  for (size_t j = 1; j < states; ++j) {
    ends.push_back(coded[j - 1].from);
    ends.push_back(coded[j - 1].from + coded[j - 1].saving.size());
  }
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  std::vector<size_t> open;
  const auto switchBits = static_cast<float>(config::kGuessSwitchBits);
  for (size_t e = 0; e + 1 < ends.size(); ++e) {
    open.clear();
    for (size_t j = 1; j < states; ++j) {
      const CodedWindow& c = coded[j - 1];
      if (c.from <= ends[e] && ends[e + 1] <= c.from + c.saving.size())
        open.push_back(j);
      else
        v[j] = kNever;
    }
    for (size_t i = ends[e]; i < ends[e + 1]; ++i) {
      size_t top = 0;
      for (const size_t j : open)
        if (v[j] > v[top]) top = j;
      const float best = v[top];
      uint64_t entered = top != 0 ? 1 : 0;
      for (const size_t j : open) {
        if (best - switchBits > v[j]) {
          v[j] = best - switchBits;
          entered |= uint64_t{1} << j;
        }
        v[j] += coded[j - 1].saving[i - coded[j - 1].from];
      }
      v[0] = best;
      path.entered[i] = entered;
      path.from[i] = static_cast<uint8_t>(top);
    }
  }
  return piecesOf(path, static_cast<size_t>(std::max_element(v.begin(), v.end()) - v.begin()));
}

// Each width's best evidence over its windows.
std::vector<WidthScore> evidence(std::span<const uint8_t> region, WidthCoder& coder) {
  std::vector<WidthScore> scores;
  for (const Candidate& c : candidates(region)) {
    const WidthScore e = coder.evidence(c);
    auto same = std::find_if(scores.begin(), scores.end(),
                             [&](const WidthScore& s) { return s.width == e.width; });
    if (same == scores.end())
      scores.push_back(e);
    else if (e.saving > same->saving)
      *same = e;
  }
  return scores;
}

// A width without a piece whose best run lies on nearly the same bytes as
// another width's piece (kGuessSameBytesShare of both together) and has
// more evidence ranks with that piece, before its width (see there).
void rankBeside(const WidthScore& s, const std::vector<WidthScore>& scores,
                const std::vector<size_t>& longest, std::vector<size_t>& rank) {
  if (longest[static_cast<size_t>(s.width)] != 0) return;
  for (const WidthScore& o : scores) {
    const size_t piece = longest[static_cast<size_t>(o.width)];
    if (piece == 0 || s.saving <= o.saving) continue;
    const size_t from = std::max(s.offset, o.offset);
    const size_t to = std::min(s.offset + s.length, o.offset + o.length);
    const size_t overlap = to > from ? to - from : 0;
    const size_t both =
        std::max(s.offset + s.length, o.offset + o.length) - std::min(s.offset, o.offset);
    if (static_cast<double>(overlap) >= config::kGuessSameBytesShare * static_cast<double>(both))
      rank[static_cast<size_t>(s.width)] = std::max(rank[static_cast<size_t>(s.width)], piece);
  }
}

}  // namespace

std::vector<WidthScore> scoreWidths(std::span<const uint8_t> region) {
  if (region.size() < static_cast<size_t>(config::kMinRows)) return {};
  WidthCoder coder(region);
  std::vector<WidthScore> scores = evidence(region, coder);
  // The widths of the cover's pieces, each placed at its longest piece, as
  // whole rows from where the rows start (judge.h's rowPhase).
  std::vector<size_t> longest(kMaxGuessWidth + 1, 0);
  for (const Piece& p : bestCover(coder.coded(), region.size())) {
    const size_t w = coder.coded()[p.window].width;
    if (p.end - p.begin <= longest[w]) continue;
    longest[w] = p.end - p.begin;
    const size_t phase = rowPhase(region, p.begin, p.end, w);
    const size_t top =
        p.begin >= (p.begin + w - phase) % w ? p.begin - (p.begin + w - phase) % w : p.begin;
    const size_t rows = std::min(region.size() - top, p.end - top + w - 1) / w;
    for (WidthScore& s : scores)
      if (s.width == static_cast<int>(w)) {
        s.offset = top;
        s.length = rows * w;
      }
  }
  std::vector<size_t> rank = longest;
  for (const WidthScore& s : scores) rankBeside(s, scores, longest, rank);
  std::sort(scores.begin(), scores.end(), [&](const WidthScore& a, const WidthScore& b) {
    const size_t ra = rank[static_cast<size_t>(a.width)];
    const size_t rb = rank[static_cast<size_t>(b.width)];
    if (ra != rb) return ra > rb;
    return a.saving != b.saving ? a.saving > b.saving : a.width < b.width;
  });
  return scores;
}

std::vector<WidthScore> guessWidth(std::span<const uint8_t> region, int best) {
  std::vector<WidthScore> guessed;
  for (const WidthScore& s : scoreWidths(region)) {
    if (static_cast<int>(guessed.size()) >= best) break;
    if (s.saving > config::kGuessMinEvidenceBits) guessed.push_back(s);
  }
  return guessed;
}

}  // namespace finder
