#include "finder/widthguess.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "finder/backgroundmodel.h"
#include "finder/judge.h"
#include "finder/picturemodel.h"

namespace finder {
namespace {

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

  // The best run of agreeing bytes at width w.
  Run bestRun(size_t w) const {
    static const std::array<int8_t, 256> kValue = [] {
      std::array<int8_t, 256> v{};
      for (size_t x = 0; x < v.size(); ++x)
        v[x] = static_cast<int8_t>(config::kGuessAgreeBits - std::popcount(x));
      return v;
    }();
    Run best;
    int sum = 0;
    int most = 0;
    size_t start = w;
    const uint8_t* b = region_.data();
    for (size_t i = w; i < region_.size(); ++i) {
      sum += fill_[i] != 0 ? 0 : kValue[static_cast<uint8_t>(b[i] ^ b[i - w])];
      if (sum <= 0) {
        sum = 0;
        start = i + 1;
      } else if (sum > most) {
        most = sum;
        best.begin = start;
        best.end = i + 1;
      }
    }
    best.saving = most;
    return best;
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

// The kGuessCandidates widths whose rows agree best and the divisors of the
// best, each with its window: the agreeing run and kGuessWindowBytes on
// either side.
std::vector<Candidate> candidates(std::span<const uint8_t> region) {
  std::vector<Candidate> all;
  const Agreement agreement(region);
  const size_t widest = std::min<size_t>(kMaxGuessWidth, region.size() / config::kMinRows);
  for (size_t w = 1; w <= widest; ++w) all.push_back({w, agreement.bestRun(w)});
  size_t kept = std::min<size_t>(all.size(), config::kGuessCandidates);
  std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
    return a.window.saving > b.window.saving;
  });
  // A dither whose rows repeat every other row agrees at twice its width
  // only: the divisors of the width that agrees best are coded too.
  for (size_t i = kept; i < all.size(); ++i)
    if (all.front().width % all[i].width == 0) std::swap(all[i], all[kept++]);
  all.resize(kept);
  for (Candidate& c : all) {
    // No picture is longer than kMaxRegionBytes: a longer run of agreement
    // (a pattern, a table, text) is coded from its start that far only.
    const size_t end = std::min(c.window.end, c.window.begin + config::kMaxRegionBytes);
    const size_t margin = config::kGuessWindowBytes;
    c.window.begin = c.window.begin > margin ? c.window.begin - margin : 0;
    c.window.end = std::min(region.size(), end + margin);
  }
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

// Codes a candidate's window of the region, and of its inverse, at its
// width: the best run of saving against the lanes, less its place.
class WidthCoder {
 public:
  explicit WidthCoder(std::span<const uint8_t> region) : region_(region), lanes_(region.size()) {
    BackgroundCoder().code(region, lanes_.data());
    inverse_.resize(region.size());
    std::transform(region.begin(), region.end(), inverse_.begin(),
                   [](uint8_t b) { return static_cast<uint8_t>(~b); });
  }

  // The width's evidence: its best run, either way round, less its place.
  WidthScore evidence(const Candidate& c) {
    Run best = bestRun(region_, c);
    const Run inverted = bestRun(inverse_, c);
    if (inverted.saving > best.saving) best = inverted;
    const double bytes = static_cast<double>(std::max<size_t>(1, best.end - best.begin));
    return {static_cast<int>(c.width), best.saving / bytes, best.saving};
  }

 private:
  Run bestRun(std::span<const uint8_t> bytes, const Candidate& c) {
    const size_t from = c.window.begin;
    const size_t n = c.window.end - from;
    bits_.resize(n);
    coder_.reset();
    coder_.code(bytes, from, c.window.end, c.width, bits_.data());
    for (size_t i = 0; i < n; ++i)
      bits_[i] = inFillRun(region_, from + i) ? 0 : lanes_[from + i] - bits_[i];
    Run best{from, from, 0};
    for (const Segment& s : savingSegments(bits_, config::kEndDropBits, 0))
      if (s.saving > best.saving) best = {from + s.begin, from + s.end, s.saving};
    best.saving -= placeBits(best, region_.size(), c.width);
    return best;
  }

  std::span<const uint8_t> region_;
  std::vector<uint8_t> inverse_;
  std::vector<float> lanes_;
  std::vector<float> bits_;
  PictureCoder coder_;
};

}  // namespace

std::vector<WidthScore> scoreWidths(std::span<const uint8_t> region) {
  std::vector<WidthScore> scores;
  if (region.size() < static_cast<size_t>(config::kMinRows)) return scores;
  WidthCoder coder(region);
  for (const Candidate& c : candidates(region)) scores.push_back(coder.evidence(c));
  std::sort(scores.begin(), scores.end(), [](const WidthScore& a, const WidthScore& b) {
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
