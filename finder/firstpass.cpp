#include "finder/firstpass.h"

#include "core/port/cpu.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace finder {
namespace {

uint64_t wordAt(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace

void differingBitsPlain(const uint8_t* p, int* differing) {
  for (int w = 1; w <= config::kMaxWidth + 1; ++w) {
    int bits = 0;
    for (size_t c = 0; c < config::kTileBytes / 8; ++c) {
      bits += std::popcount(wordAt(p + 8 * c) ^ wordAt(p + 8 * c + static_cast<size_t>(w)));
    }
    differing[w] = bits;
  }
}

namespace {

bool oneByteValue(const uint8_t* p) {
  const uint64_t first = wordAt(p);
  if ((first ^ (first << 8)) >> 8 != 0) return false;
  for (size_t c = 1; c < config::kTileBytes / 8; ++c) {
    if (wordAt(p + 8 * c) != first) return false;
  }
  return true;
}

// Whether some divisor d of w (2 <= d < w) has its rows differ in no more
// bits than w's, give or take kDivisorShare.
bool agreesAtADivisor(const std::array<int, config::kMaxWidth + 2>& differing, int w) {
  const int own = differing[static_cast<size_t>(w)];
  for (int d = 2; d * 2 <= w; ++d) {
    if (w % d == 0 && differing[static_cast<size_t>(d)] * config::kDivisorShare <=
                          own * (config::kDivisorShare + 1))
      return true;
  }
  return false;
}

// The fewest differing bits at the widths one, two and four beside w: code
// and text whose bytes go in lanes of two or four agree at every multiple
// of their lane, a picture at its own width only. Multiples of w are no
// evidence (only widths up to 4 have them beside); width 1 has only
// multiples beside and takes width 2's count.
int besideCount(const std::array<int, config::kMaxWidth + 2>& differing, int w) {
  constexpr int kNone = 1 << 20;
  int beside = kNone;
  for (const int d : {-4, -2, -1, 1, 2, 4}) {
    const int v = w + d;
    if (v >= 1 && v <= config::kMaxWidth + 1 && (w > 4 || d % w != 0))
      beside = std::min(beside, differing[static_cast<size_t>(v)]);
  }
  return beside == kNone ? differing[2] : beside;
}

// Inserts w where its contrast c belongs among the widths kept, best first.
void keepBestFirst(Nomination& chosen, std::array<int, config::kWidthsPerTile>& contrast, int w,
                   int c) {
  for (size_t slot = 0; slot < chosen.size(); ++slot) {
    if (chosen[slot] == 0 || c > contrast[slot]) {
      for (size_t j = chosen.size() - 1; j > slot; --j) {
        chosen[j] = chosen[j - 1];
        contrast[j] = contrast[j - 1];
      }
      chosen[slot] = w;
      contrast[slot] = c;
      return;
    }
  }
}

// A picture agrees at the multiples of its width too: the smallest of them
// is the one to judge.
void keepSmallestOfMultiples(Nomination& chosen) {
  for (size_t j = 1; j < chosen.size(); ++j) {
    if (chosen[j] != 0 && chosen[j] % chosen[0] == 0) chosen[j] = 0;
    if (chosen[j] != 0 && chosen[0] % chosen[j] == 0)
      std::swap(chosen[0], chosen[j]), chosen[j] = 0;
  }
}

}  // namespace

Nomination nominateWidths(std::span<const uint8_t> image, size_t at) {
  Nomination chosen{};
  constexpr size_t kReach = config::kTileBytes + config::kMaxWidth + 1;
  if (at > image.size() || image.size() - at < kReach + 8) return chosen;
  const uint8_t* p = image.data() + at;
  if (oneByteValue(p)) return chosen;
  // differing[w]: the bits of the tile that differ from those one row on.
  std::array<int, config::kMaxWidth + 2> differing{};
  if (port::hasAvx2()) {
    differingBitsAvx2(p, differing.data());
  } else {
    differingBitsPlain(p, differing.data());
  }
  // A width is nominated only where its rows differ in at most two thirds
  // of the bits at the widths beside it (kContrastShare), so at most two
  // thirds of the most at any width: most tiles of code and data, whose
  // rows differ alike at every width, are done here.
  const auto [fewest, most] =
      std::minmax_element(differing.begin() + config::kMinWidth, differing.end());
  if (*fewest * config::kContrastShare > *most * (config::kContrastShare - 1)) return chosen;
  std::array<int, config::kWidthsPerTile> contrast{};
  for (int w = config::kMinWidth; w <= config::kMaxWidth; ++w) {
    const int own = differing[static_cast<size_t>(w)];
    // The widths one beside are among those beside: a width they do not
    // pass cannot pass (the most of the tiles' widths end here).
    if (w > 4) {
      const int near =
          std::min(differing[static_cast<size_t>(w) - 1], differing[static_cast<size_t>(w) + 1]);
      if (near - own < config::kMinContrastBits || (near - own) * config::kContrastShare < near)
        continue;
    }
    const int beside = besideCount(differing, w);
    const int c = beside - own;
    if (c < config::kMinContrastBits || c * config::kContrastShare < beside) continue;
    // Rows that agree as well at a divisor of w (records of that size)
    // are that width's: a picture's rows agree at its own width only.
    if (agreesAtADivisor(differing, w)) continue;
    // At the widths of the lanes themselves, all their multiples agree:
    // rows one apart must agree clearly better than rows two apart.
    if ((w == 2 || w == 4) &&
        (differing[2 * static_cast<size_t>(w)] - differing[static_cast<size_t>(w)]) *
                config::kLaneContrastShare <
            differing[2 * static_cast<size_t>(w)])
      continue;
    keepBestFirst(chosen, contrast, w, c);
  }
  keepSmallestOfMultiples(chosen);
  return chosen;
}

std::vector<Stretch> candidateStretches(std::span<const uint8_t> image, size_t begin, size_t end,
                                        size_t lowest, size_t highest) {
  constexpr size_t kTile = config::kTileBytes;
  std::vector<Stretch> stretches;
  // The stretch still open at each width: its first tile and its last.
  struct Open {
    size_t first = 0;
    size_t last = 0;
    bool open = false;
    bool repeats = true;  // every tile the same as the row after it
    int votes = 0;
  };
  std::array<Open, config::kMaxWidth + 1> open{};
  auto close = [&](int w) {
    Open& o = open[static_cast<size_t>(w)];
    const size_t above = 2 * static_cast<size_t>(w) + 9;
    const size_t from = o.first >= lowest + above ? o.first - above : lowest;
    const size_t to = std::min(highest, o.last + kTile + static_cast<size_t>(w));
    // A pattern repeated exactly over more than the tallest picture is no
    // picture, and the models need not look at it.
    if (from < to && !(o.repeats && to - from > config::kMaxRegionBytes))
      stretches.push_back({from, to, w, o.votes});
    o.open = false;
  };
  for (size_t at = begin; at < end; at += config::kTileStep) {
    const Nomination nominated = nominateWidths(image, at);
    for (size_t rank = 0; rank < nominated.size() && nominated[rank] != 0; ++rank) {
      const int w = nominated[rank];
      Open& o = open[static_cast<size_t>(w)];
      if (o.open && at > o.last + config::kJoinTiles * kTile) close(w);
      if (!o.open) o = {at, at, true, true, 0};
      o.last = at;
      o.votes += config::kWidthsPerTile - static_cast<int>(rank);
      o.repeats = o.repeats && std::memcmp(image.data() + at,
                                           image.data() + at + static_cast<size_t>(w), kTile) == 0;
    }
  }
  for (int w = config::kMinWidth; w <= config::kMaxWidth; ++w) {
    if (open[static_cast<size_t>(w)].open) close(w);
  }
  std::sort(stretches.begin(), stretches.end(), [](const Stretch& a, const Stretch& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.width < b.width;
  });
  return stretches;
}

}  // namespace finder
