#include "core/filtermarks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace core::patternindex {
namespace {

// Words that pass a filter by hand: both bits of each hash (the wide hash of
// the word, the narrow one of each half).
uint32_t expectedMarks(const uint8_t* p, size_t words, const FilterView& f, bool wide,
                       bool narrow) {
  auto has = [](const uint64_t* filter, uint32_t bit) {
    return (filter[bit / 64] >> (bit % 64)) & 1;
  };
  auto passes = [&](const uint64_t* filter, unsigned shift, uint32_t hash) {
    bool all = true;
    forEachFilterBit(hash, shift, [&](uint32_t bit) { all = all && has(filter, bit) != 0; });
    return all;
  };
  uint32_t marks = 0;
  for (size_t j = 0; j < words; ++j) {
    uint32_t low = 0;
    uint32_t high = 0;
    for (int k = 0; k < 4; ++k) {
      low |= static_cast<uint32_t>(p[8 * j + static_cast<size_t>(k)]) << (8 * k);
      high |= static_cast<uint32_t>(p[8 * j + 4 + static_cast<size_t>(k)]) << (8 * k);
    }
    bool look = false;
    if (wide) look = passes(f.wide, f.wideShift, low * kFilterMulLow ^ high * kFilterMulHigh);
    if (narrow) {
      look = look || passes(f.narrow, f.narrowShift, low * kFilterMulLow) ||
             passes(f.narrow, f.narrowShift, high * kFilterMulLow);
    }
    if (look) marks |= uint32_t{1} << j;
  }
  return marks;
}

// The plain and the vector test against a test by hand, over filters of
// every size from one word to 2^20 bits, sparse and dense, and bytes with
// runs and repeated halves.
TEST(FilterMarks, PlainAndVectorTestsAgreeWithTheFilterBits) {
  std::mt19937_64 rng(3);
  for (int round = 0; round < 400; ++round) {
    const unsigned wideBits = 6 + static_cast<unsigned>(rng() % 15);
    const unsigned narrowBits = 6 + static_cast<unsigned>(rng() % 15);
    std::vector<uint64_t> wide((size_t{1} << wideBits) / 64);
    std::vector<uint64_t> narrow((size_t{1} << narrowBits) / 64);
    const unsigned density = static_cast<unsigned>(rng() % 4);  // 1 bit in 2^density
    for (auto* filter : {&wide, &narrow}) {
      for (uint64_t& w : *filter) {
        w = rng();
        for (unsigned d = 0; d < density; ++d) w &= rng();
      }
    }
    const FilterView f{wide.data(), 32 - wideBits, narrow.data(), 32 - narrowBits};
    std::vector<uint8_t> bytes(8 * kMarkBlock);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const uint64_t kind = rng() % 4;
      bytes[i] = kind == 0 ? 0x00 : kind == 1 ? 0xFF : static_cast<uint8_t>(rng());
    }
    if (round % 4 == 0) {
      for (size_t i = 4; i < bytes.size(); ++i) bytes[i] = bytes[i - 4];  // equal halves
    }
    const uint8_t* p = bytes.data();
    const size_t words = 1 + static_cast<size_t>(rng() % kMarkBlock);
    EXPECT_EQ((filterMarksScalar<true, true>(p, words, f)), expectedMarks(p, words, f, true, true));
    EXPECT_EQ((filterMarksScalar<true, false>(p, words, f)),
              expectedMarks(p, words, f, true, false));
    EXPECT_EQ((filterMarksScalar<false, true>(p, words, f)),
              expectedMarks(p, words, f, false, true));
    if (!port::hasAvx2()) continue;
    EXPECT_EQ((filterMarksVector<true, true>(p, f)), expectedMarks(p, kMarkBlock, f, true, true));
    EXPECT_EQ((filterMarksVector<true, false>(p, f)), expectedMarks(p, kMarkBlock, f, true, false));
    EXPECT_EQ((filterMarksVector<false, true>(p, f)), expectedMarks(p, kMarkBlock, f, false, true));
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace core::patternindex
