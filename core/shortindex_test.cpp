// The index of short patterns, through the search of many patterns: more
// patterns of three to six bytes than go by fingerprint, on images of white
// and black runs of every length about a word, sparse bytes and code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/patternsearch.h"

namespace core {
namespace {

std::vector<uint8_t> runsAndDots(std::mt19937& rng, size_t size) {
  std::vector<uint8_t> image;
  while (image.size() < size) {
    switch (rng() % 3) {
      case 0:  // a run of 0x00 or 0xFF, of 1 to 24 bytes
        image.insert(image.end(), 1 + rng() % 24, rng() % 2 ? 0xFF : 0x00);
        break;
      case 1:  // a dot of a sparse picture
        image.push_back(static_cast<uint8_t>(1 << (rng() % 8)));
        break;
      default:
        for (size_t n = 1 + rng() % 6; n > 0; --n) image.push_back(static_cast<uint8_t>(rng()));
    }
  }
  image.resize(size);
  return image;
}

bool flat(char c) { return c == '\0' || c == '\xFF'; }

// The image's own bytes (a dot or code among them, so that no pattern is
// one value), two of them its first and last bytes; with blank, also a
// white one.
std::vector<std::string> patternsOf(std::mt19937& rng, const std::vector<uint8_t>& image,
                                    bool blank) {
  std::vector<std::string> patterns;
  auto take = [&](size_t at, size_t length) {
    std::string p(reinterpret_cast<const char*>(image.data()) + at, length);
    if (std::all_of(p.begin(), p.end(), flat)) return;
    if (std::find(patterns.begin(), patterns.end(), p) == patterns.end()) patterns.push_back(p);
  };
  take(0, 3);
  take(image.size() - 4, 4);
  while (patterns.size() < 120) {
    const size_t length = 3 + rng() % 4;
    take(rng() % (image.size() - length + 1), length);
  }
  if (blank) patterns.emplace_back(4, '\0');
  return patterns;
}

std::vector<uint64_t> occurrences(const std::vector<uint8_t>& image, const std::string& p) {
  std::vector<uint64_t> all;
  for (uint64_t o = 0; o + p.size() <= image.size(); ++o) {
    if (std::memcmp(image.data() + o, p.data(), p.size()) == 0) all.push_back(o);
  }
  return all;
}

// Every occurrence told, over scans of consecutive ranges (the pairs at a
// range's edges), and the first one found; with and without a white
// pattern, whose anchor keeps white words from being passed over.
TEST(ShortIndex, TellsEveryOccurrenceAndFindsTheFirst) {
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    const std::vector<uint8_t> image = runsAndDots(rng, 200 + rng() % 4000);
    const std::vector<std::string> patterns = patternsOf(rng, image, round % 4 == 3);
    const std::span<const uint8_t> hay{image.data(), image.size()};
    std::vector<std::vector<uint64_t>> told(patterns.size());
    MultiPatternSearcher every(patterns,
                               [&](size_t p, uint64_t offset) { told[p].push_back(offset); });
    MultiPatternSearcher first(patterns);
    const uint64_t step = round % 3 == 0 ? image.size() : 1 + rng() % 300;
    for (uint64_t begin = 0; begin < image.size(); begin += step) {
      const uint64_t end = std::min<uint64_t>(image.size(), begin + step);
      every.scan(hay, begin, end);
      first.scan(hay, begin, end);
    }
    for (size_t p = 0; p < patterns.size(); ++p) {
      const std::vector<uint64_t> expected = occurrences(image, patterns[p]);
      std::sort(told[p].begin(), told[p].end());
      told[p].erase(std::unique(told[p].begin(), told[p].end()), told[p].end());
      ASSERT_EQ(told[p], expected) << "round " << round << ", pattern " << p;
      ASSERT_EQ(first.offsetOf(p), expected.empty() ? -1 : static_cast<int64_t>(expected[0]))
          << "round " << round << ", pattern " << p;
    }
  }
}

}  // namespace
}  // namespace core
