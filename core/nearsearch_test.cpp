#include "core/nearsearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace core {
namespace {

std::span<const uint8_t> spanOf(const std::vector<uint8_t>& v) { return {v.data(), v.size()}; }
std::span<const uint8_t> spanOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The rule itself, offset by offset: every place with at most maxDiff
// differing bytes, fewest bits first, then lowest offset.
std::vector<NearMatch> bruteForce(const std::vector<uint8_t>& image, const std::string& pattern,
                                  int share) {
  std::vector<NearMatch> all;
  const uint32_t maxDiff = maxDiffBytes(pattern.size(), share);
  if (maxDiff == 0 || pattern.size() > image.size()) return all;
  for (uint64_t o = 0; o + pattern.size() <= image.size(); ++o) {
    NearMatch m{o, 0, 0};
    for (size_t i = 0; i < pattern.size(); ++i) {
      const auto x = static_cast<uint8_t>(image[o + i] ^ static_cast<uint8_t>(pattern[i]));
      m.bytes += x != 0 ? 1 : 0;
      m.bits += static_cast<uint32_t>(std::popcount(x));
    }
    if (m.bytes <= maxDiff) all.push_back(m);
  }
  std::sort(all.begin(), all.end(), [](const NearMatch& a, const NearMatch& b) {
    return a.bits != b.bits ? a.bits < b.bits : a.offset < b.offset;
  });
  return all;
}

// Small images like a flash's: random code, runs of 0x00 and 0xFF, pictures
// of white, black and patterned rows; and patterns taken from them with a
// few bytes changed, some nowhere near, some nearly blank.
struct Fixture {
  std::vector<uint8_t> image;
  std::vector<std::string> patterns;
};

Fixture makeFixture(uint32_t seed, size_t size) {
  std::mt19937 rng(seed);
  auto pick = [&rng](size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(rng);
  };
  Fixture f;
  while (f.image.size() < size) {
    switch (pick(0, 4)) {
      case 0:
        for (size_t n = pick(4, 300); n > 0; --n) f.image.push_back(static_cast<uint8_t>(rng()));
        break;
      case 1:
        f.image.insert(f.image.end(), pick(1, 200), pick(0, 1) ? 0xFF : 0x00);
        break;
      case 2: {
        const size_t width = pick(1, 6);
        for (size_t row = pick(2, 20); row > 0; --row) {
          const size_t kind = pick(0, 3);
          for (size_t x = 0; x < width; ++x) {
            f.image.push_back(kind == 0   ? 0x00
                              : kind == 1 ? 0xFF
                                          : static_cast<uint8_t>(rng() & 0x3C));
          }
        }
        break;
      }
      default:
        for (size_t n = pick(8, 80); n > 0; --n) {
          f.image.push_back(static_cast<uint8_t>(pick(0, 3) ? 0 : pick(1, 4)));
        }
        break;
    }
  }
  f.image.resize(size);
  for (int k = 0; k < 40; ++k) {
    const size_t length = pick(0, 4) == 0 ? pick(1, 12) : pick(8, 120);
    std::string p;
    if (pick(0, 7) == 0) {
      p.assign(length, pick(0, 1) ? '\xFF' : '\0');  // nearly blank
      p[pick(0, length - 1)] = static_cast<char>(pick(1, 254));
    } else if (pick(0, 9) == 0) {
      for (size_t i = 0; i < length; ++i) p.push_back(static_cast<char>(rng()));
    } else {
      const size_t at = pick(0, size - std::min(size, length));
      p.assign(reinterpret_cast<const char*>(f.image.data()) + at, std::min(length, size - at));
      for (size_t changes = pick(0, 4); changes > 0 && !p.empty(); --changes) {
        p[pick(0, p.size() - 1)] ^= static_cast<char>(1 << pick(0, 7));
      }
    }
    f.patterns.push_back(std::move(p));
  }
  return f;
}

TEST(MaxDiffBytes, ATenthAtLeastOneAndNoneForShortPatterns) {
  struct Case {
    size_t length;
    int share;
    uint32_t expected;
  };
  const Case cases[] = {
      {7, 10, 0},   {8, 10, 1},    {19, 10, 1},   {20, 10, 2},  {29, 10, 2}, {100, 10, 10},
      {1000, 0, 0}, {100, 25, 25}, {100, 90, 50}, {100, -3, 0}, {0, 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(maxDiffBytes(c.length, c.share), c.expected) << c.length << " bytes, " << c.share;
  }
}

// Every near match holds one piece exactly only when the pieces are
// maxDiff + 1, one after the other, none overlapping another.
TEST(NearPieces, OneMorePieceThanMayDifferNoneOverlapping) {
  std::mt19937 rng(5);
  for (int round = 0; round < 500; ++round) {
    const size_t length = 8 + rng() % 300;
    std::string p;
    for (size_t i = 0; i < length; ++i) {
      p.push_back(rng() % 3 == 0 ? static_cast<char>(rng()) : '\0');
    }
    const uint32_t maxDiff = maxDiffBytes(length, 5 + static_cast<int>(rng() % 45));
    const std::vector<Piece> pieces = nearPieces(spanOf(p), maxDiff);
    ASSERT_EQ(pieces.size(), maxDiff + 1);
    uint32_t at = 0;
    for (const Piece& piece : pieces) {
      EXPECT_GE(piece.begin, at);
      EXPECT_LT(piece.begin, piece.end);
      at = piece.end;
    }
    EXPECT_LE(at, length);
  }
}

TEST(NearPieces, AvoidWhiteRowsWhereThePatternAllows) {
  // Two varied rows among white ones: one piece each, no piece all white.
  std::string p(40, '\0');
  p[5] = '\x18';
  p[33] = '\x3C';
  const std::vector<Piece> pieces = nearPieces(spanOf(p), 1);
  ASSERT_EQ(pieces.size(), 2u);
  for (const Piece& piece : pieces) {
    EXPECT_TRUE(
        std::any_of(p.begin() + piece.begin, p.begin() + piece.end, [](char c) { return c != 0; }));
  }
}

// A sparse picture (a pixel here and there in white rows): too few clean
// stretches for every piece, so some pieces are short; pieces still one more
// than may differ, none overlapping, each with a byte that is not white.
std::string sparsePicture(size_t length, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string p(length, '\0');
  for (size_t i = 3; i < length; i += 4 + rng() % 5) p[i] = static_cast<char>(1 << (rng() % 8));
  return p;
}

TEST(NearPieces, FastWhereThereIsRoomShortOnlyWhereNeeded) {
  std::mt19937 rng(3);
  std::string varied;
  for (int i = 0; i < 200; ++i) varied.push_back(static_cast<char>(1 + rng() % 254));
  for (const Piece& piece : nearPieces(spanOf(varied), 20)) {
    EXPECT_GE(piece.end - piece.begin, 7u) << piece.begin;
  }
  const std::string sparse = sparsePicture(400, 4);
  const std::vector<Piece> pieces = nearPieces(spanOf(sparse), 40);
  ASSERT_EQ(pieces.size(), 41u);
  uint32_t at = 0;
  size_t shortOnes = 0;
  for (const Piece& piece : pieces) {
    EXPECT_GE(piece.begin, at);
    at = piece.end;
    shortOnes += piece.end - piece.begin < 7 ? 1 : 0;
    EXPECT_TRUE(std::any_of(sparse.begin() + piece.begin, sparse.begin() + piece.end,
                            [](char c) { return c != 0; }));
  }
  EXPECT_GT(shortOnes, 0u);
  EXPECT_LT(shortOnes, pieces.size());
}

TEST(CompareAt, CountsBytesAndBitsAndGivesUpBeyondTheLimit) {
  const std::vector<uint8_t> image = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  std::string p = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  p[1] = 7;  // 1 ^ 7: two bits
  p[9] = 8;  // 9 ^ 8: one bit, in the tail after the first word
  EXPECT_EQ(compareAt(spanOf(image), spanOf(p), 0, 2), (NearMatch{0, 3, 2}));
  EXPECT_EQ(compareAt(spanOf(image), spanOf(p), 0, 1), std::nullopt);
  const std::optional<NearMatch> last = compareAt(spanOf(image), spanOf(p), 2, 20);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->bytes, 10u);
  EXPECT_EQ(last->offset, 2u);
  EXPECT_EQ(compareAt(spanOf(image), spanOf(p), 3, 20), std::nullopt);  // runs past the end
}

// The property the search must have: on many small images and shares, the
// nearest match of every pattern is the brute force's first, and a pattern
// without one has none; the similar places are all of the brute force's.
TEST(FindNearMatches, AgreesWithBruteForce) {
  const int shares[] = {10, 10, 5, 20, 34, 50};
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    const Fixture f = makeFixture(seed, seed % 10 == 0 ? 20000 : 50 + seed * 37);
    const int share = shares[seed % std::size(shares)];
    const auto nearest = findNearMatches(spanOf(f.image), f.patterns, share);
    ASSERT_EQ(nearest.size(), f.patterns.size());
    for (size_t e = 0; e < f.patterns.size(); ++e) {
      const std::vector<NearMatch> all = bruteForce(f.image, f.patterns[e], share);
      const std::optional<NearMatch> expected =
          all.empty() ? std::nullopt : std::optional<NearMatch>(all.front());
      ASSERT_EQ(nearest[e], expected)
          << "seed " << seed << ", pattern " << e << " of " << f.patterns[e].size() << " bytes";
      if (e % 8 == 0) {
        EXPECT_EQ(findSimilar(spanOf(f.image), f.patterns[e], share, 1000000), all)
            << "seed " << seed << ", pattern " << e;
      }
    }
  }
}

// Shared out over threads (an image of a few MiB, no progress), the search
// finds what it finds on one thread, near matches at the ranges' borders too.
TEST(FindNearMatches, ThreadsFindTheSame) {
  Fixture f = makeFixture(31, 3 << 20);
  // Changed copies of stretches across the borders of four ranges.
  for (const size_t at :
       {size_t{3 << 20} / 4 - 10, size_t{3 << 20} / 2 - 30, size_t{9 << 20} / 4}) {
    std::string p(reinterpret_cast<const char*>(f.image.data()) + at, 60);
    p[13] = static_cast<char>(p[13] ^ 0x21);
    f.patterns.push_back(p);
  }
  // Nearly blank: found only by the pass over the runs, beside the index
  // search; a white run of 40 bytes or more holds it with one bit changed.
  std::string blank(40, '\0');
  blank[20] = '\x10';
  // Sparse: a pixel every five bytes, too few clean stretches for its 21
  // pieces, so that some are short, searched apart from the fast ones.
  std::string sparse(200, '\0');
  for (size_t i = 2; i < sparse.size(); i += 5) sparse[i] = static_cast<char>(1 << (i % 8));
  std::copy(sparse.begin(), sparse.end(), f.image.begin() + (2 << 20) - 100);
  sparse[12] ^= 0x40;
  f.patterns.push_back(sparse);
  f.patterns.push_back(blank);
  const auto one = findNearMatches(spanOf(f.image), f.patterns, 10, {}, 1);
  const auto four = findNearMatches(spanOf(f.image), f.patterns, 10, {}, 4);
  EXPECT_EQ(four, one);
  for (size_t e = f.patterns.size() - 5; e + 1 < f.patterns.size(); ++e) {
    ASSERT_TRUE(four[e].has_value());
    EXPECT_LE(four[e]->bits, 2u);
  }
  ASSERT_TRUE(four.back().has_value());
  EXPECT_LE(four.back()->bits, 1u);
}

// Places where the pieces meet the image's and the pattern's edges, and
// patterns that are mostly short pieces or repeat themselves: each against
// the brute force.
TEST(FindNearMatches, EdgesAgreeWithBruteForce) {
  std::mt19937 rng(12);
  std::vector<uint8_t> image(3000);
  for (uint8_t& b : image) b = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 0);
  const std::string sparse = sparsePicture(120, 5);
  // The sparse picture with two pixels moved, as the image's last bytes,
  // and whole and changed at the start, where the pieces meet offset 0.
  std::string moved = sparse;
  std::swap(moved[3], moved[4]);
  std::swap(moved[50], moved[52]);
  std::copy(moved.begin(), moved.end(), image.end() - static_cast<std::ptrdiff_t>(moved.size()));
  std::copy(sparse.begin(), sparse.begin() + 40, image.begin());
  image[39] ^= 0x10;
  // A repeating pattern whose changed copies overlap one another.
  const std::string period = "\x12\x34\x00\x00\x56";
  std::string repeating;
  while (repeating.size() < 60) repeating += period;
  std::copy(repeating.begin(), repeating.end(), image.begin() + 1000);
  std::copy(repeating.begin(), repeating.end(), image.begin() + 1010);
  image[1003] ^= 0x01;
  image[1066] ^= 0x80;
  const std::vector<std::string> patterns = {
      sparse,
      sparse.substr(0, 40),
      sparse.substr(80),  // its pieces end at the image's end
      repeating,
      std::string(reinterpret_cast<const char*>(image.data()) + image.size() - 9, 9),
      std::string(8, '\x00') + '\x01',  // more pieces than varied bytes
  };
  for (const int share : {10, 20, 50}) {
    const auto nearest = findNearMatches(spanOf(image), patterns, share);
    for (size_t e = 0; e < patterns.size(); ++e) {
      const std::vector<NearMatch> all = bruteForce(image, patterns[e], share);
      EXPECT_EQ(nearest[e], all.empty() ? std::nullopt : std::optional<NearMatch>(all.front()))
          << "pattern " << e << ", share " << share;
      EXPECT_EQ(findSimilar(spanOf(image), patterns[e], share, 100000), all)
          << "pattern " << e << ", share " << share;
    }
  }
}

// Sparse pictures, white and black runs and code, with so many sparse
// patterns that their short pieces go by the index of short patterns (past
// the fingerprints' few): its passing over of white and black words, its
// filters and its edges against the brute force, a changed copy at each end
// of the image too.
TEST(FindNearMatches, ManySparsePatternsAgreeWithBruteForce) {
  std::mt19937 rng(41);
  std::vector<uint8_t> image;
  for (uint32_t k = 0; image.size() < 24000; ++k) {
    const std::string sparse = sparsePicture(40 + rng() % 100, k);
    image.insert(image.end(), sparse.begin(), sparse.end());
    image.insert(image.end(), 1 + rng() % 40, rng() % 2 ? 0xFF : 0x00);
    if (k % 3 == 0) {
      for (size_t n = 1 + rng() % 30; n > 0; --n) image.push_back(static_cast<uint8_t>(rng()));
    }
  }
  std::vector<std::string> patterns;
  for (uint32_t k = 0; k < 90; ++k) {
    const size_t length = 30 + rng() % 90;
    const size_t at = k == 0 ? 0 : k == 1 ? image.size() - length : rng() % (image.size() - length);
    std::string p(reinterpret_cast<const char*>(image.data()) + at, length);
    for (size_t changes = 1 + rng() % 4; changes > 0; --changes) {
      p[rng() % length] ^= static_cast<char>(1 << (rng() % 8));
    }
    patterns.push_back(std::move(p));
  }
  for (const int share : {10, 20}) {
    const auto nearest = findNearMatches(spanOf(image), patterns, share);
    for (size_t e = 0; e < patterns.size(); ++e) {
      const std::vector<NearMatch> all = bruteForce(image, patterns[e], share);
      ASSERT_EQ(nearest[e], all.empty() ? std::nullopt : std::optional<NearMatch>(all.front()))
          << "pattern " << e << ", share " << share;
      if (e % 10 == 0) {
        EXPECT_EQ(findSimilar(spanOf(image), patterns[e], share, 100000), all)
            << "pattern " << e << ", share " << share;
      }
    }
  }
}

TEST(FindNearMatches, ExactOccurrenceIsNearestWithNoBits) {
  Fixture f = makeFixture(77, 4000);
  const std::string p(reinterpret_cast<const char*>(f.image.data()) + 1234, 40);
  const auto nearest = findNearMatches(spanOf(f.image), {p}, 10);
  ASSERT_TRUE(nearest[0].has_value());
  EXPECT_EQ(nearest[0]->bits, 0u);
  EXPECT_LE(nearest[0]->offset, 1234u);
}

TEST(FindNearMatches, NothingForShortEmptyOrLongPatternsOrShareZero) {
  const std::vector<uint8_t> image(64, 0);
  const std::vector<std::string> patterns = {std::string(7, '\0'), "", std::string(65, '\0')};
  for (const auto& match : findNearMatches(spanOf(image), patterns, 10)) {
    EXPECT_FALSE(match.has_value());
  }
  EXPECT_FALSE(findNearMatches(spanOf(image), {std::string(20, '\0')}, 0)[0].has_value());
  EXPECT_TRUE(findNearMatches(spanOf(image), {std::string(20, '\0')}, 10)[0].has_value());
}

TEST(FindNearMatches, StopsWhenProgressSaysSo) {
  std::vector<uint8_t> image(3 << 20, 0x5A);
  std::string p;
  for (int i = 0; i < 32; ++i) p.push_back(static_cast<char>(0x11 * (i % 7 + 1)));
  std::copy(p.begin(), p.end(), image.end() - 32);
  image[image.size() - 5] ^= 1;
  uint64_t calls = 0;
  const auto stopped =
      findNearMatches(spanOf(image), {p}, 10, [&](uint64_t, uint64_t) { return ++calls < 2; });
  EXPECT_FALSE(stopped[0].has_value());
  const auto whole = findNearMatches(spanOf(image), {p}, 10);
  ASSERT_TRUE(whole[0].has_value());
  EXPECT_EQ(whole[0]->offset, image.size() - 32);
  EXPECT_EQ(whole[0]->bits, 1u);
}

// A pattern too blank for varied pieces is found in the pass over the runs,
// which hears the progress too: stopped in its first half, it never reaches
// the run at the image's end.
TEST(FindNearMatches, RunsPassStopsWhenProgressSaysSo) {
  std::vector<uint8_t> image(3 << 20);
  std::mt19937 rng(9);
  for (uint8_t& b : image) b = static_cast<uint8_t>(1 + rng() % 254);
  std::fill(image.end() - 100, image.end(), 0);
  std::string p(40, '\0');
  p[20] = '\x5A';
  const auto whole = findNearMatches(spanOf(image), {p}, 10);
  ASSERT_TRUE(whole[0].has_value());
  EXPECT_EQ(whole[0]->bytes, 1u);
  uint64_t last = 0;
  bool secondPass = false;
  const auto stopped = findNearMatches(spanOf(image), {p}, 10, [&](uint64_t done, uint64_t) {
    secondPass = secondPass || done < last;
    last = done;
    return !(secondPass && done >= (1u << 20));
  });
  EXPECT_TRUE(secondPass);
  EXPECT_FALSE(stopped[0].has_value());
}

TEST(FindSimilar, KeepsTheBestUpToTheLimit) {
  std::vector<uint8_t> image(1000, 0);
  const std::string p = "\x12\x34\x56\x78\x9A\xBC\xDE\xF0\x11\x22";
  for (uint64_t at : {100u, 300u, 500u}) std::copy(p.begin(), p.end(), image.begin() + at);
  image[301] ^= 3;  // 2 bits
  image[104] ^= 1;  // 1 bit
  const std::vector<NearMatch> two = findSimilar(spanOf(image), p, 10, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], (NearMatch{500, 0, 0}));
  EXPECT_EQ(two[1], (NearMatch{100, 1, 1}));
}

}  // namespace
}  // namespace core
