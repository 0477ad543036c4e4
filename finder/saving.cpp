/*
 * Codes the stretch once with the picture and table templates together, then walks it byte by
 * byte, blending table, row and lane probabilities into one background cost to set against the
 * picture's.
 */
#include "finder/saving.h"

#include "finder/bitcost.h"
#include "finder/config.h"
#include "finder/judge.h"

namespace finder {

Saver::Saver()
    : picture_(learnedPicturePriors()), table_(learnedTablePriors(), config::kTableAdaptShift) {}

void Saver::savings(std::span<const uint8_t> image, size_t begin, size_t end, size_t width,
                    std::span<const float> laneBits, std::span<float> saving) {
  const size_t n = end - begin;
  picture_.reset();
  table_.reset();
  tableBits_.resize(n);
  // Until the loop overwrites it, saving holds the picture model's bits.
  picture_.codeTwo(image, begin, end, width, table_, saving.data(), tableBits_.data());
  rows_.reset();
  float weight = 0.5f;  // of the table model against the bytes
  for (size_t i = begin; i < end; ++i) {
    const float lanes = fastExp2Neg(laneBits[i - begin]);
    // The row above may lie before begin; only the image's first row has none.
    const float pBytes = i >= width ? rows_.probability(image[i], image[i - width], lanes) : lanes;
    const float pTable = fastExp2Neg(tableBits_[i - begin]);
    const float mixed = weight * pTable + (1 - weight) * pBytes;
    // Bayes' rule, then a pull towards one half by kLaneShare so that neither side's weight sticks
    // near zero: from 0.5, pTable 1/4 and pBytes 1/16 give 0.125 / 0.15625 = 0.8 before the pull.
    weight = (1 - config::kLaneShare) * weight * pTable / mixed + config::kLaneShare / 2;
    saving[i - begin] = inFillRun(image, i) ? 0 : -fastLog2(mixed) - saving[i - begin];
  }
}

}  // namespace finder
