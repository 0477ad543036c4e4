/*
 * Fills a table of code lengths on the first call and returns that same table from then on.
 */
#include "finder/bitcost.h"

#include <cmath>

namespace finder {

const std::array<float, kProbabilityOne + 1>& costTable() {
  static const std::array<float, kProbabilityOne + 1> table = [] {
    std::array<float, kProbabilityOne + 1> t{};
    // The logarithm of zero is not finite.
    t[0] = 24.0f;
    for (int p = 1; p <= kProbabilityOne; ++p) {
      t[static_cast<size_t>(p)] =
          static_cast<float>(-std::log2(static_cast<double>(p) / kProbabilityOne));
    }
    return t;
  }();
  return table;
}

}  // namespace finder
