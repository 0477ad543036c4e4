#include "finder/backgroundmodel.h"

#include <algorithm>
#include <cmath>

#include "finder/bitcost.h"
#include "finder/config.h"

namespace finder {
namespace {

// 1 / (total + 256 * pseudo-count) for every total a context can hold.
const std::array<float, config::kLaneCountLimit + 2>& inverseTotals() {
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
  weights_.fill(1.0f / (kLanes + 1));
}

float BackgroundCoder::code(uint8_t b) {
  const std::array<uint32_t, kLanes> contexts = {history_ & 0xFFu, (history_ >> 8) & 0xFFu,
                                                 history_ >> 24};
  const auto& inverse = inverseTotals();
  std::array<float, kLanes + 1> p{};
  p[kLanes] = 1.0f / 256;  // no structure at all: compressed data
  for (int k = 0; k < kLanes; ++k) {
    const size_t row = (static_cast<size_t>(k) * 256 + contexts[static_cast<size_t>(k)]);
    p[static_cast<size_t>(k)] =
        (static_cast<float>(counts_[row * 256 + b]) + config::kLanePseudoCount) *
        inverse[totals_[row]];
  }
  float mixed = 0;
  for (size_t k = 0; k <= kLanes; ++k) mixed += weights_[k] * p[k];
  const float inverseMixed = 1.0f / mixed;
  constexpr float kKeep = 1.0f - config::kLaneShare;
  constexpr float kShare = config::kLaneShare / (kLanes + 1);
  for (size_t k = 0; k <= kLanes; ++k) {
    weights_[k] = kKeep * weights_[k] * p[k] * inverseMixed + kShare;
  }
  for (int k = 0; k < kLanes; ++k) {
    const size_t row = (static_cast<size_t>(k) * 256 + contexts[static_cast<size_t>(k)]);
    ++counts_[row * 256 + b];
    if (++totals_[row] >= config::kLaneCountLimit) {
      uint16_t total = 0;
      for (size_t v = 0; v < 256; ++v) {
        counts_[row * 256 + v] = static_cast<uint8_t>(counts_[row * 256 + v] >> 1);
        total = static_cast<uint16_t>(total + counts_[row * 256 + v]);
      }
      totals_[row] = total;
    }
  }
  history_ = history_ << 8 | b;
  return -fastLog2(mixed);
}

RowLagCoder::RowLagCoder() : counts_(size_t{256} * 256, 0) {}

void RowLagCoder::reset() {
  ++stamp_;
  weight_ = 0.5f;
}

float RowLagCoder::code(uint8_t b, uint8_t above, float laneBits) {
  if (stamps_[above] != stamp_) {
    stamps_[above] = stamp_;
    std::fill_n(counts_.begin() + above * 256, 256, uint8_t{0});
    totals_[above] = 0;
  }
  uint8_t* row = counts_.data() + above * 256;
  const float lanes = fastExp2Neg(laneBits);
  const float rowP =
      (static_cast<float>(row[b]) + config::kLanePseudoCount) * inverseTotals()[totals_[above]];
  const float mixed = weight_ * rowP + (1 - weight_) * lanes;
  weight_ = (1 - config::kLaneShare) * weight_ * rowP / mixed + config::kLaneShare / 2;
  ++row[b];
  if (++totals_[above] >= config::kLaneCountLimit) {
    uint16_t total = 0;
    for (size_t v = 0; v < 256; ++v) {
      row[v] = static_cast<uint8_t>(row[v] >> 1);
      total = static_cast<uint16_t>(total + row[v]);
    }
    totals_[above] = total;
  }
  return -fastLog2(mixed);
}

void BackgroundCoder::code(std::span<const uint8_t> bytes, float* out) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Inside a run of fill the scan counts no saving: nothing to learn or
    // to code, which keeps megabytes of fill cheap.
    const uint8_t b = bytes[i];
    if ((b == 0x00 || b == 0xFF) && i > 0 && i + 1 < bytes.size() && bytes[i - 1] == b &&
        bytes[i + 1] == b) {
      history_ = history_ << 8 | b;
      out[i] = 0;
      continue;
    }
    out[i] = code(b);
  }
}

}  // namespace finder
