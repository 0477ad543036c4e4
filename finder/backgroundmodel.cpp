/*
 * Prices bytes in bits with two adaptive mixtures that follow the same steps: read each model's
 * probability for the byte, mix them by weight, shift the weights towards the models that did
 * well, then raise the counts. The second mixture takes the lanes' result as one of its models.
 * Every coded byte changes later results, so the order of calls matters.
 */
#include "finder/backgroundmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "finder/bitcost.h"
#include "finder/config.h"

namespace finder {
namespace {

// 1 / (total + 256 * pseudo-count) for every total a context can hold.
const std::array<float, config::kLaneCountLimit + 2>& inverseTotals() {
  // Built on the first call, then shared by both coders. An empty context gives 0.03 / 7.68 =
  // 1/256 for each byte, which is 8 bits.
  static const auto table = [] {
    std::array<float, config::kLaneCountLimit + 2> t{};
    for (size_t n = 0; n < t.size(); ++n)
      t[n] = 1.0f / (static_cast<float>(n) + 256.0f * config::kLanePseudoCount);
    return t;
  }();
  return table;
}

}  // namespace

BackgroundCoder::BackgroundCoder()
    : counts_(size_t{kLanes} * 256 * 256, 0), totals_(size_t{kLanes} * 256, 0) {
  weights_.fill(1.0f / kModels);
}

// Odd counts round down, so the total has to be summed anew: 255 counts of 1 all become 0, where
// halving the total would leave 127.
void halveCounts(uint8_t* counts, uint16_t& total) {
  // Eight counts at a time: each halved within its byte, then summed by
  // pairs, fours and eights within the word (no sum can carry over).
  uint64_t sum = 0;
  for (size_t v = 0; v < 256; v += 8) {
    uint64_t word;
    std::memcpy(&word, counts + v, sizeof word);
    // The mask clears the bit that each byte receives from its neighbour in the shift.
    word = (word >> 1) & 0x7F7F7F7F7F7F7F7Full;
    std::memcpy(counts + v, &word, sizeof word);
    sum += (word & 0x00FF00FF00FF00FFull) + ((word >> 8) & 0x00FF00FF00FF00FFull);
  }
  sum = (sum & 0x0000FFFF0000FFFFull) + ((sum >> 16) & 0x0000FFFF0000FFFFull);
  total = static_cast<uint16_t>((sum & 0xFFFFFFFFull) + (sum >> 32));
}

// The copy points at the live count tables, so counts are learned at once, but new weights, step
// totals and history are lost unless keep() follows.
BackgroundCoder::Mix BackgroundCoder::mix() {
  return {weights_, stepTotals_, history_, counts_.data(), totals_.data(), steps_.data()};
}

void BackgroundCoder::keep(const Mix& mix) {
  weights_ = mix.weights;
  stepTotals_ = mix.stepTotals;
  history_ = mix.history;
}

float BackgroundCoder::code(uint8_t b) {
  Mix m = mix();
  const float bits = code(b, m);
  keep(m);
  return bits;
}

[[gnu::always_inline]] inline float BackgroundCoder::code(uint8_t b, Mix& mix) {
  const uint32_t history = mix.history;
  auto& weights = mix.weights;
  auto& stepTotals = mix.stepTotals;
  const std::array<uint32_t, kLanes> contexts = {history & 0xFFu, (history >> 8) & 0xFFu,
                                                 history >> 24};
  const std::array<uint8_t, kSteps> differences = {static_cast<uint8_t>(b - (history & 0xFFu))};
  const auto& inverse = inverseTotals();
  std::array<float, kModels> p{};
  p[kModels - 1] = 1.0f / 256;  // no structure at all: compressed data
  for (size_t k = 0; k < kLanes; ++k) {
    const size_t row = k * 256 + contexts[k];
    p[k] = (static_cast<float>(mix.counts[row * 256 + b]) + config::kLanePseudoCount) *
           inverse[mix.totals[row]];
  }
  for (size_t j = 0; j < kSteps; ++j) {
    p[kLanes + j] =
        (static_cast<float>(mix.steps[j * 256 + differences[j]]) + config::kLanePseudoCount) *
        inverse[stepTotals[j]];
  }
  // After an update the 1/256 model weighs at least 0.02 / 5 = 0.004, so the mix stays above zero
  // and a byte costs at most about 16 bits.
  float mixed = 0;
  for (size_t k = 0; k < kModels; ++k) mixed += weights[k] * p[k];
  const float inverseMixed = 1.0f / mixed;
  constexpr float kKeep = 1.0f - config::kLaneShare;
  constexpr float kShare = config::kLaneShare / kModels;
  // The terms w * p / mixed sum to 1, so scaling them by 0.98 and adding 0.004 to each of the five
  // keeps the weights' sum at 1.
  for (size_t k = 0; k < kModels; ++k) {
    weights[k] = kKeep * weights[k] * p[k] * inverseMixed + kShare;
  }
  // Counts rise only after the probabilities are read, so b does not help to code itself. Totals
  // stay below 255, so a one-byte count cannot wrap.
  for (size_t k = 0; k < kLanes; ++k) {
    const size_t row = k * 256 + contexts[k];
    ++mix.counts[row * 256 + b];
    countedOne(mix.counts + row * 256, mix.totals[row]);
  }
  for (size_t j = 0; j < kSteps; ++j) {
    ++mix.steps[j * 256 + differences[j]];
    countedOne(mix.steps + j * 256, stepTotals[j]);
  }
  mix.history = history << 8 | b;
  return -fastLog2(mixed);
}

RowLagCoder::RowLagCoder(bool withChanges)
    : counts_(size_t{256} * 256, 0), withChanges_(withChanges) {
  reset();
}

void RowLagCoder::reset() {
  // A new stamp makes every row of counts_ stale without touching its 64 KiB; probability()
  // empties a stale row before reading it.
  ++stamp_;
  changes_.fill(0);
  changeTotals_.fill(0);
  // Without the changes their weights are none and stay so.
  weights_ = withChanges_ ? std::array<float, 4>{0.25f, 0.25f, 0.25f, 0.25f}
                          : std::array<float, 4>{0.5f, 0.0f, 0.0f, 0.5f};
}

float RowLagCoder::code(uint8_t b, uint8_t above, float laneBits) {
  return -fastLog2(probability(b, above, fastExp2Neg(laneBits)));
}

float RowLagCoder::probability(uint8_t b, uint8_t above, float laneProbability) {
  if (stamps_[above] != stamp_) {
    stamps_[above] = stamp_;
    std::fill_n(counts_.data() + size_t{above} * 256, 256, uint8_t{0});
    totals_[above] = 0;
  }
  uint8_t* row = counts_.data() + size_t{above} * 256;
  // Both index changes_, flips at 0 to 255 and steps from 256: going from 0x0F to 0x10 flips 0x1F
  // (index 31) and steps by 1 (index 257).
  const std::array<size_t, 2> change = {size_t{static_cast<uint8_t>(b ^ above)},
                                        size_t{256} + static_cast<uint8_t>(b - above)};
  const auto& inverse = inverseTotals();
  const std::array<float, 4> p = {
      (static_cast<float>(row[b]) + config::kLanePseudoCount) * inverse[totals_[above]],
      (static_cast<float>(changes_[change[0]]) + config::kLanePseudoCount) *
          inverse[changeTotals_[0]],
      (static_cast<float>(changes_[change[1]]) + config::kLanePseudoCount) *
          inverse[changeTotals_[1]],
      laneProbability};
  float mixed = 0;
  for (size_t k = 0; k < 4; ++k) mixed += weights_[k] * p[k];
  const float inverseMixed = 1.0f / mixed;
  const float share = config::kLaneShare / (withChanges_ ? 4.0f : 2.0f);
  for (size_t k = 0; k < 4; ++k)
    weights_[k] = (1 - config::kLaneShare) * weights_[k] * p[k] * inverseMixed + share;
  if (!withChanges_) weights_[1] = weights_[2] = 0;
  ++row[b];
  countedOne(row, totals_[above]);
  for (size_t j = 0; j < 2; ++j) {
    ++changes_[change[j]];
    countedOne(changes_.data() + 256 * j, changeTotals_[j]);
  }
  return mixed;
}

void BackgroundCoder::code(std::span<const uint8_t> bytes, float* out) {
  Mix m = mix();
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Inside a run of fill the scan counts no saving: nothing to learn or
    // to code, which keeps megabytes of fill cheap.
    const uint8_t b = bytes[i];
    // Of five zeros amid other bytes, the first and last are still coded. The test looks one byte
    // ahead, so splitting a span can change its costs.
    if ((b == 0x00 || b == 0xFF) && i > 0 && i + 1 < bytes.size() && bytes[i - 1] == b &&
        bytes[i + 1] == b) {
      // The history still advances, so the byte after the run gets its true contexts.
      m.history = m.history << 8 | b;
      out[i] = 0;
      continue;
    }
    out[i] = code(b, m);
  }
  keep(m);
}

}  // namespace finder
