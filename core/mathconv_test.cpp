/*
 * Pins down the digit rules of the hex and binary string conversions and the half-to-even
 * roundings. The conversions are held to tables of texts and results, and the fast hex helpers are
 * then compared with them, so a digit rule changed in one place shows up as a disagreement.
 * Expected failures go through kindOf, which turns a thrown MathError into a value to compare.
 */
#include "core/mathconv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/bitstrings.h"

namespace core {
namespace {

MathError::Kind kindOf(const auto& call) {
  try {
    call();
  } catch (const MathError& e) {
    return e.kind();
  }
  // Fails the test by itself, so the Overflow returned below cannot pass for a real one.
  ADD_FAILURE() << "no MathError thrown";
  return MathError::Kind::Overflow;
}

TEST(MathErrorTest, DescriptionNamesTheFault) {
  EXPECT_STREQ(MathError(MathError::Kind::Overflow).what(), "Overflow");
  EXPECT_STREQ(MathError(MathError::Kind::DivisionByZero).what(), "Division by zero");
}

TEST(TrimToRowsTest, CutsToWholeRows) {
  struct Case {
    const char* hex;
    int16_t width;
    const char* expected;
  };
  // Whole rows only: "ABCD" is 2 bytes, less than one row of 3, so nothing is left. The empty text
  // returns before the width is looked at, hence no error for width 0.
  const Case cases[] = {
      {"ABCDE", 1, "ABCD"},
      {"ABCDEF", 2, "ABCD"},
      {"ABCD", 3, ""},
      {"ABCDEF", -2, "ABCD"},
      {"ABCDEF", 3, "ABCDEF"},
      {"ABCDEFG", 3, "ABCDEF"},
      {"", 0, ""},
      {"", 5, ""},
      {"", -32768, ""},
      {"A", 1, ""},
      {"ABCDEF", -32768, ""},
      {"ABCDEF", 32767, ""},
      {"zz", 1, "zz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimToRows(c.hex, c.width), c.expected) << c.hex << " / " << c.width;
  }
}

TEST(TrimToRowsTest, LeavesCallerStringAlone) {
  const std::string hex = "ABCDE";
  EXPECT_EQ(TrimToRows(hex, 3), "");
  EXPECT_EQ(hex, "ABCDE");
}

TEST(TrimToRowsTest, WidthZeroWithTextDividesByZero) {
  EXPECT_EQ(kindOf([] { (void)TrimToRows("AB", 0); }), MathError::Kind::DivisionByZero);
  // The width is checked before the odd digit is dropped, so even a text that would end up empty
  // throws.
  EXPECT_EQ(kindOf([] { (void)TrimToRows("A", 0); }), MathError::Kind::DivisionByZero);
}

TEST(HexToLongTest, ValuesByPosition) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // A non-digit keeps its place: in "1 " the blank holds position 0 and the 1 counts 16. A minus
  // sign is such a character too, so "-1" is 1.
  const Case cases[] = {
      {"ff", 255},
      {"FF", 255},
      {"", 0},
      {"5FFFFF", 6291455},
      {"7FFFFFFF", 2147483647},
      {"1G", 16},
      {" 1", 1},
      {"1 ", 16},
      {"0x10", 16},
      {"ZZ", 0},
      {"00000000000000000000000000001", 1},
      {"0000000000000000000000000000000000000007FFFFFFF", 2147483647},
      {"a0", 160},
      {"-1", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexToLong(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(HexToLongTest, OverflowAboveInt32) {
  // "80000000" has only eight digits and fails on the final sum, 2147483648; "F0000000G" fails
  // earlier, because its F stands at position 8.
  for (const char* text :
       {"80000000", "FFFFFFFF", "100000000", "1000000000000000000000000000000", "F0000000G"}) {
    EXPECT_EQ(kindOf([&] { (void)HexToLong(text); }), MathError::Kind::Overflow) << text;
  }
  // A non-digit in a high place adds nothing, so it is not an overflow.
  EXPECT_EQ(HexToLong("G00000001"), 1);
  // Very long strings of zeros stay exact instead of going through inf.
  EXPECT_EQ(HexToLong(std::string(5000, '0') + "1"), 1);
  EXPECT_EQ(kindOf([] { (void)HexToLong("1" + std::string(5000, '0')); }),
            MathError::Kind::Overflow);
}

// The limit is 16 bits signed: fifteen ones give 32767, while a one before fifteen zeros would be
// 32768. In "0000012" the 2 adds nothing but leaves the 1 worth 2.
TEST(BinToIntTest, ValuesAndOverflow) {
  EXPECT_EQ(BinToInt("00000101"), 5);
  EXPECT_EQ(BinToInt("0000012"), 2);
  EXPECT_EQ(BinToInt(""), 0);
  EXPECT_EQ(BinToInt("11111111"), 255);
  EXPECT_EQ(BinToInt(std::string(15, '1')), 32767);
  EXPECT_EQ(BinToInt(std::string(200, '0') + "1"), 1);
  EXPECT_EQ(BinToInt("x" + std::string(15, '1')), 32767);
  EXPECT_EQ(kindOf([] { (void)BinToInt("1" + std::string(15, '0')); }), MathError::Kind::Overflow);
  EXPECT_EQ(kindOf([] { (void)BinToInt("1" + std::string(300, '0')); }), MathError::Kind::Overflow);
}

// The width is a minimum: 300 keeps its nine digits at width 8. Negative values yield padding
// only, and a width of 2.5 pads to three digits.
TEST(IntToBinTest, DigitsAndPadding) {
  EXPECT_EQ(IntToBin(5, 8), "00000101");
  EXPECT_EQ(IntToBin(0, 8), "00000000");
  EXPECT_EQ(IntToBin(-1, 8), "00000000");
  EXPECT_EQ(IntToBin(255, 8), "11111111");
  EXPECT_EQ(IntToBin(300, 8), "100101100");
  EXPECT_EQ(IntToBin(32767, 0), std::string(15, '1'));
  EXPECT_EQ(IntToBin(0, 0), "");
  EXPECT_EQ(IntToBin(-32768, -3), "");
  EXPECT_EQ(IntToBin(1, 2.5), "001");
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(BinToInt(IntToBin(static_cast<int16_t>(v), 8)), v);
  }
}

TEST(InvertHexTest, InvertsAndShortensCaller) {
  std::string hex = "00FF";
  EXPECT_EQ(InvertHex(hex), "FF00");
  hex = "0f";
  EXPECT_EQ(InvertHex(hex), "F0");
  hex = "0F1";
  EXPECT_EQ(InvertHex(hex), "F0");
  EXPECT_EQ(hex, "0F");
  hex = "";
  EXPECT_EQ(InvertHex(hex), "");
  // ZZ counts as 00 and becomes FF; 1Z counts as 10 and becomes EF (255 - 16 = 239).
  hex = "ZZ1Z";
  EXPECT_EQ(InvertHex(hex), "FFEF");
  hex = "A55A";
  // Named because InvertHex takes a non-const reference, which a temporary cannot bind to.
  std::string once = InvertHex(hex);
  EXPECT_EQ(InvertHex(once), "A55A");
}

TEST(FastHelpersTest, AgreeWithTheConversions) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string hex = bytesToHex(all);
  ASSERT_EQ(hex.size(), 512u);
  EXPECT_EQ(hex.substr(0, 6), "000102");
  EXPECT_EQ(hex.substr(506), "FDFEFF");
  EXPECT_EQ(hexToBytes(hex), all);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(hexPairToByte(hex[2 * b], hex[2 * b + 1]), HexToLong(hex.substr(2 * b, 2)));
  }
  EXPECT_EQ(hexToBytes("ab1"), "\xAB");
  // Built with a length, since a literal "\0" would compare as the empty string.
  EXPECT_EQ(hexToBytes("zZ"), std::string(1, '\0'));
  EXPECT_EQ(hexOffset(0), "0x0");
  EXPECT_EQ(hexOffset(0x5FFFFF), "0x5FFFFF");
  // Sixteen digits, exactly the size of upperHex's buffer.
  EXPECT_EQ(hexOffset(0xFFFFFFFFFFFFFFFFull), "0xFFFFFFFFFFFFFFFF");
}

// Every character value at every place of the sixteen digits converted at
// a time, in texts of every length about that size: each pair is worth what
// hexPairToByte makes of it (a non-digit 0), and an odd last digit is dropped.
TEST(FastHelpersTest, HexToBytesTakesEveryCharacterAsThePairRuleDoes) {
  // 41 characters make 20 bytes: two vector rounds of eight, a tail of four and an odd digit.
  for (size_t length = 0; length <= 41; ++length) {
    for (int c = 0; c < 256; ++c) {
      std::string text(length, '7');
      for (size_t at = 0; at < length; ++at)
        text[at] = "0123456789abcdefABCDEF"[(at * 5 + static_cast<size_t>(c)) % 22];
      if (length > 0) text[static_cast<size_t>(c) % length] = static_cast<char>(c);
      std::string expected;
      for (size_t at = 0; at + 1 < length; at += 2) {
        expected.push_back(static_cast<char>(hexPairToByte(text[at], text[at + 1])));
      }
      // Stops at the first mismatch, which could otherwise repeat for thousands of texts.
      ASSERT_EQ(hexToBytes(text), expected) << "length " << length << ", character " << c;
    }
  }
}

// Negative ties test the floor: -2.5 has floor -3, which is odd, so the result is -2.
TEST(Rounding, HalfToEvenAndDivision) {
  struct Case {
    double in, out;
  } cases[] = {{2.5, 2},  {3.5, 4},  {-2.5, -2}, {-3.5, -4},
               {7.49, 7}, {7.51, 8}, {0.5, 0},   {-0.4, 0}};
  for (const Case& c : cases) EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;

  // -1536 / 1024 starts as -1 remainder -512, becomes -2 remainder 512, and that tie stays at the
  // even -2. INT64_MAX / 2 is a tie that doubling the remainder's neighbours must not overflow.
  struct Div {
    int64_t n, d, q;
  } divs[] = {{512, 1024, 0},  {1536, 1024, 2},     {2560, 1024, 2},
              {1537, 1024, 2}, {1535, 1024, 1},     {-1536, 1024, -2},
              {7, 1000, 0},    {250000, 1000, 250}, {INT64_MAX, 2, INT64_MAX / 2 + 1}};
  for (const Div& d : divs) EXPECT_EQ(divideRoundHalfEven(d.n, d.d), d.q) << d.n << "/" << d.d;
}

}  // namespace
}  // namespace core
