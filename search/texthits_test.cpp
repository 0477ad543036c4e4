#include "search/texthits.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/mathconv.h"
#include "search/textsearch.h"

namespace quendal {

void PrintTo(const TextHit& h, std::ostream* os) {
  *os << "{" << h.offset << ", " << h.shift << "}";
}

namespace {

constexpr size_t kNoCap = std::numeric_limits<size_t>::max();

std::span<const uint8_t> span(const std::vector<uint8_t>& v) { return {v.data(), v.size()}; }

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed, int values = 256) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random() % static_cast<unsigned>(values));
  return bytes;
}

// Every candidate compared at every offset, the candidates' own bytes.
std::vector<TextHit> plainHits(std::string_view codes, const std::vector<uint8_t>& image) {
  std::vector<TextHit> hits;
  for (const Candidate& c : makeCandidates(codes)) {
    if (!c.codesInRange) continue;
    const std::string p = core::hexToBytes(c.hex);
    if (p.empty()) continue;
    for (size_t at = 0; at + p.size() <= image.size(); ++at) {
      if (std::memcmp(image.data() + at, p.data(), p.size()) == 0) hits.push_back({at, c.shift});
    }
  }
  std::sort(hits.begin(), hits.end(), [](const TextHit& a, const TextHit& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.shift < b.shift;
  });
  return hits;
}

void put(std::vector<uint8_t>& image, size_t at, std::string_view text, int shift) {
  for (size_t i = 0; i < text.size(); ++i)
    image[at + i] = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) + shift);
}

TEST(TextHits, EveryHitOfEveryShift) {
  // Just over 1 MiB of 0x11, so that a hit can straddle the search's pieces.
  std::vector<uint8_t> image((1u << 20) + 64, 0x11);
  put(image, 0, "Display", 0);                  // at the very start
  put(image, 40, "Display", -32);               // upper-case-like shift
  put(image, 90, "Display", 133);               // the last shift
  put(image, (1u << 20) - 3, "Display", 5);     // across the 1 MiB border
  put(image, image.size() - 7, "Display", -1);  // ends with the last byte
  const std::vector<TextHit> expected = {
      {0, 0}, {40, -32}, {90, 133}, {(1u << 20) - 3, 5}, {image.size() - 7, -1}};
  const TextHits found = findTextHits(QStringLiteral("Display"), span(image));
  EXPECT_EQ(found.hits, expected);
  EXPECT_FALSE(found.more);
  EXPECT_FALSE(found.cancelled);
  EXPECT_EQ(found.hits, plainHits("Display", image));
}

TEST(TextHits, OverlappingHitsAndCodesOutOfRange) {
  struct Case {
    const char* name;
    std::string codes;
    std::vector<uint8_t> image;
    std::vector<TextHit> expected;
  };
  const Case cases[] = {
      // "aa" in four equal bytes: three overlapping hits under one shift.
      {"overlap", "aa", {0x10, 'a', 'a', 'a', 'a', 0x10}, {{1, 0}, {2, 0}, {3, 0}}},
      // Shift -97 turns 'A' into -32: the byte pair E0 E1 is no hit of "AB".
      {"negative codes", "AB", {0xE0, 0xE1, 0x00, 0x01, 0x41, 0x42}, {{2, -65}, {4, 0}}},
      // 'z' + 133 = 255 is still a code; 'z' + 134 is no shift at all.
      {"top of the range", "zz", {0xFF, 0xFF, 0x0F}, {{0, 133}}},
      // A code of 0 cannot go down: 00 00 is "\0\0" only under shift 0.
      {"zero code", std::string(2, '\0'), {0x00, 0x00, 0x05, 0x05}, {{0, 0}, {2, 5}}},
      {"too long for the image", "abc", {'a', 'b'}, {}},
      {"empty text", "", {1, 2, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextHits found = findTextHits(std::string_view(c.codes), span(c.image));
    EXPECT_EQ(found.hits, c.expected);
    if (!c.codes.empty()) {
      EXPECT_EQ(found.hits, plainHits(c.codes, c.image));
    }
  }
}

TEST(TextHits, AgreeWithThePlainLoopOnRandomImages) {
  // Few byte values make many hits, all values few; short texts match
  // nearly everywhere under some shift.
  for (const int values : {4, 256}) {
    const std::vector<uint8_t> image = randomBytes(30000, static_cast<uint32_t>(values), values);
    for (const std::string codes : {"a", "ab", "aba", "Abc", "\x01\x02\x01\x03", "hello!"}) {
      SCOPED_TRACE(std::to_string(values) + " values, " + codes);
      const TextHits found = findTextHits(std::string_view(codes), span(image), kNoCap);
      EXPECT_EQ(found.hits, plainHits(codes, image));
    }
  }
  // The typed form takes the characters as the candidates do (Latin-1, "?").
  const std::vector<uint8_t> image = {'x', 0xE4, '?', 'x', 0xE5, '@'};
  EXPECT_EQ(findTextHits(QString::fromUtf8("ä€"), span(image)).hits,
            (std::vector<TextHit>{{1, 0}, {4, 1}}));
}

TEST(TextHits, TheCapKeepsTheFirstHits) {
  const std::vector<uint8_t> image = randomBytes(5000, 5);
  const std::vector<TextHit> all = plainHits("a", image);
  ASSERT_GT(all.size(), 100u);
  const TextHits capped = findTextHits(std::string_view("a"), span(image), 100);
  EXPECT_TRUE(capped.more);
  EXPECT_EQ(capped.hits, std::vector<TextHit>(all.begin(), all.begin() + 100));
  EXPECT_EQ(hitCountText(capped, 100), QStringLiteral("more than 100 hits"));
  // Exactly as many as the cap: not more.
  const TextHits exact = findTextHits(std::string_view("a"), span(image), all.size());
  EXPECT_FALSE(exact.more);
  EXPECT_EQ(exact.hits, all);
}

TEST(TextHits, ProgressStopsTheSearch) {
  std::vector<uint8_t> image(3u << 20, 0x11);
  put(image, 10, "abc", 0);
  put(image, (2u << 20) + 10, "abc", 1);
  int calls = 0;
  const TextHits found = findTextHits(std::string_view("abc"), span(image), kMaxTextHits,
                                      [&](uint64_t done, uint64_t total) {
                                        EXPECT_EQ(total, image.size());
                                        EXPECT_LE(done, total);
                                        return ++calls < 1;
                                      });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(found.cancelled);
  EXPECT_EQ(found.hits, (std::vector<TextHit>{{10, 0}}));
}

TEST(TextHits, TextAroundAHitDecodedWithItsShift) {
  std::vector<uint8_t> image;
  for (const char c : std::string("xx Hello, world")) image.push_back(static_cast<uint8_t>(c + 3));
  image.push_back(0x00);  // less 3: no code
  image.push_back(0xE7);  // less 3: 0xE4, a Latin-1 letter
  struct Case {
    TextHit hit;
    size_t length, context;
    QString before, match, after;
  };
  const Case cases[] = {
      {{3, 3}, 5, 8, "xx ", "Hello", QString::fromUtf8(", world•")},
      {{10, 3}, 5, 2, ", ", "world", QString::fromUtf8("•ä")},
      {{0, 3}, 2, 3, "", "xx", " He"},
      // Under another shift the same bytes say something else.
      {{3, 0}, 1, 1, "#", "K", "h"},
  };
  for (const Case& c : cases) {
    const TextAround around = textAround(span(image), c.hit, c.length, c.context);
    EXPECT_EQ(around.before, c.before);
    EXPECT_EQ(around.match, c.match);
    EXPECT_EQ(around.after, c.after);
  }
}

TEST(TextHits, CountTexts) {
  TextHits found;
  EXPECT_EQ(hitCountText(found), QStringLiteral("no hits"));
  found.hits = {{1, 0}};
  EXPECT_EQ(hitCountText(found), QStringLiteral("1 hit"));
  found.hits.push_back({5, 2});
  EXPECT_EQ(hitCountText(found), QStringLiteral("2 hits"));
  found.more = true;
  EXPECT_EQ(hitCountText(found), QStringLiteral("more than 10000 hits"));
}

// A command line's UTF-8 argument gives the codes that the same text typed
// into the window gives, broken and overlong sequences, surrogates and
// characters beyond U+FFFF included.
TEST(TextHits, Latin1CodesOfUtf8AreTheTypedTextsCodes) {
  const std::string table[] = {
      "ab",
      "\xC3\xA9",
      "\xC2\xA0",
      "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80",
      "\xFF",
      "\xC3",
      "\xE2\x82",
      "\xE2\x82x",
      "\xED\xA0\x80",
      "\xC0\xAF",
      "\xE0\x80\xAF",
      "\xF4\x90\x80\x80",
      "\xF8\x88\x80\x80\x80",
      "\x80\x80",
      "a\xF0\x9Fz",
      "\xEF\xBB\xBF"
      "ab",
      "x\xEF\xBB\xBF",
      std::string("a\0b", 3),
      "",
  };
  for (const std::string& utf8 : table) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(latin1Codes(utf8),
              textCodes(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))));
  }
  std::mt19937 random(7);
  const uint8_t pool[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x9F, 0xA0, 0xBB, 0xBF, 0xC0,
                          0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    std::string utf8(random() % 8, '\0');
    for (char& c : utf8) c = static_cast<char>(pool[random() % sizeof pool]);
    ASSERT_EQ(latin1Codes(utf8),
              textCodes(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))))
        << ::testing::PrintToString(utf8);
  }
}

}  // namespace
}  // namespace quendal
