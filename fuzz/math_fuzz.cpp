// The hex and bit string conversions on arbitrary text, each checked against
// a model written from the rules rather than from the code: exact digit sums
// with their overflow, the row trim by its defining properties, the bit
// strings by value and length, the inversion pair by pair and twice over,
// and the fast helpers against the slow routines.
//
// Input: bytes per row (2 bytes, little endian), IntToBin's width selector
// (1 byte), IntToBin's value (2 bytes), then the text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/mathconv.h"
#include "fuzz/fuzzcheck.h"
#include "testing/bitstrings.h"

namespace {

using core::MathError;

constexpr std::string_view kDigits = "0123456789ABCDEF";

// A digit's value by the rules: upper-cased, 0-9 and A-F count, all else is 0.
unsigned digitOf(char c) {
  char upper = c;
  if (c >= 'a' && c <= 'z') upper = static_cast<char>(c - 'a' + 'A');
  const size_t at = kDigits.find(upper);
  return at == std::string_view::npos ? 0 : static_cast<unsigned>(at);
}

// Runs f; returns the kind of MathError it threw, or nothing.
template <typename F>
std::optional<MathError::Kind> thrown(F&& f) {
  try {
    f();
  } catch (const MathError& e) {
    return e.kind();
  }
  return std::nullopt;
}

void checkTrimToRows(const std::string& text, int16_t width) {
  std::string result;
  const auto error = thrown([&] { result = core::TrimToRows(text, width); });
  if (text.empty()) {
    FUZZ_CHECK(!error && result.empty(), "empty text, width " + std::to_string(width));
    return;
  }
  if (width == 0) {
    FUZZ_CHECK(error == MathError::Kind::DivisionByZero, fuzz::shown(text));
    return;
  }
  FUZZ_CHECK(!error, "threw on width " + std::to_string(width));
  // The longest prefix of whole bytes that is a whole number of rows.
  const size_t rowChars = 2 * static_cast<size_t>(std::abs(static_cast<int>(width)));
  const size_t evenLength = text.size() - text.size() % 2;
  const std::string detail =
      fuzz::shown(text) + " width " + std::to_string(width) + " gave " + fuzz::shown(result);
  FUZZ_CHECK(text.compare(0, result.size(), result) == 0, detail);
  FUZZ_CHECK(result.size() % rowChars == 0, detail);
  FUZZ_CHECK(result.size() <= evenLength && evenLength - result.size() < rowChars, detail);
}

void checkHexToLong(std::string_view text) {
  // The digits without leading zeros: more than eight is at least 16^8.
  std::vector<unsigned> digits;
  for (char c : text) {
    const unsigned d = digitOf(c);
    if (d != 0 || !digits.empty()) digits.push_back(d);
  }
  std::optional<uint64_t> expected;
  if (digits.size() <= 8) {
    uint64_t value = 0;
    for (unsigned d : digits) value = value * 16 + d;
    if (value <= 2147483647u) expected = value;
  }
  int32_t got = 0;
  const auto error = thrown([&] { got = core::HexToLong(text); });
  if (!expected) {
    FUZZ_CHECK(error == MathError::Kind::Overflow,
               fuzz::shown(text) + " gave " + std::to_string(got));
    return;
  }
  FUZZ_CHECK(!error && static_cast<uint64_t>(got) == *expected,
             fuzz::shown(text) + " gave " + std::to_string(got) + ", expected " +
                 std::to_string(*expected));
  // A second opinion for short texts: the C library on the digits.
  if (text.size() <= 15) {
    std::string plain;
    for (char c : text) plain += kDigits[digitOf(c)];
    const uint64_t library = plain.empty() ? 0 : std::strtoull(plain.c_str(), nullptr, 16);
    FUZZ_CHECK(library == *expected, fuzz::shown(text));
  }
}

void checkBinToInt(std::string_view bits) {
  bool overflow = false;
  uint32_t expected = 0;
  for (size_t i = 0; i < bits.size() && !overflow; ++i) {
    if (bits[i] != '1') continue;
    const size_t position = bits.size() - 1 - i;
    if (position >= 15) {
      overflow = true;
    } else {
      expected += 1u << position;
    }
  }
  int16_t got = 0;
  const auto error = thrown([&] { got = core::BinToInt(bits); });
  if (overflow) {
    FUZZ_CHECK(error == MathError::Kind::Overflow, fuzz::shown(bits));
    return;
  }
  FUZZ_CHECK(!error && got >= 0 && static_cast<uint32_t>(got) == expected,
             fuzz::shown(bits) + " gave " + std::to_string(got));
  if (bits.size() <= 30) {
    std::string plain;
    for (char c : bits) plain += c == '1' ? '1' : '0';
    const long library = plain.empty() ? 0 : std::strtol(plain.c_str(), nullptr, 2);
    FUZZ_CHECK(library == static_cast<long>(expected), fuzz::shown(bits));
  }
}

double minWidthFor(uint8_t selector) {
  switch (selector) {
    case 250:
      return std::numeric_limits<double>::quiet_NaN();
    case 251:
      return std::numeric_limits<double>::infinity();
    case 252:
      return 3e9;  // no string could hold it: refused, not allocated
    case 253:
      return -std::numeric_limits<double>::infinity();
    case 254:
      return 100000.5;
    case 255:
      return 8;
    default:
      return (selector - 40) / 4.0;  // -10 .. 49.25, quarters included
  }
}

void checkIntToBin(int16_t value, uint8_t selector) {
  const double minWidth = minWidthFor(selector);
  std::string got;
  const auto error = thrown([&] { got = core::IntToBin(value, minWidth); });
  const std::string detail =
      std::to_string(value) + " width " + std::to_string(minWidth) + " gave " + fuzz::shown(got);
  if (minWidth > 2147483647.0) {
    FUZZ_CHECK(error == MathError::Kind::Overflow, detail);
    return;
  }
  FUZZ_CHECK(!error, detail);
  size_t bitLength = 0;
  for (int v = value; v > 0; v >>= 1) ++bitLength;
  // Zeros go in front while the string is shorter than the width.
  size_t length = bitLength;
  while (static_cast<double>(length) < minWidth) ++length;
  FUZZ_CHECK(got.size() == length, detail);
  uint32_t back = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    FUZZ_CHECK(got[i] == '0' || got[i] == '1', detail);
    if (got[i] == '1') {
      FUZZ_CHECK(got.size() - 1 - i < 16, detail);
      back |= 1u << (got.size() - 1 - i);
    }
  }
  FUZZ_CHECK(back == static_cast<uint32_t>(value > 0 ? value : 0), detail);
  // Positive values never need a sixteenth bit, so BinToInt takes them back.
  FUZZ_CHECK(core::BinToInt(got) == (value > 0 ? value : 0), detail);
}

std::string canonicalHex(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

void checkInvertHex(const std::string& text) {
  std::string caller = text;
  const std::string inverted = core::InvertHex(caller);
  const std::string even = text.substr(0, text.size() - text.size() % 2);
  FUZZ_CHECK(caller == even, fuzz::shown(text) + " left " + fuzz::shown(caller));
  FUZZ_CHECK(inverted.size() == even.size(), fuzz::shown(text) + " gave " + fuzz::shown(inverted));
  std::string bytes;
  for (size_t i = 0; i + 1 < even.size(); i += 2) {
    const unsigned b = digitOf(even[i]) * 16 + digitOf(even[i + 1]);
    bytes += static_cast<char>(b);
    const std::string want{kDigits[(255 - b) >> 4], kDigits[(255 - b) & 15]};
    FUZZ_CHECK(
        inverted.compare(i, 2, want) == 0,
        "pair " + fuzz::shown(even.substr(i, 2)) + " gave " + fuzz::shown(inverted.substr(i, 2)));
  }
  // Twice inverted is the input's bytes, written the canonical way.
  std::string once = inverted;
  const std::string twice = core::InvertHex(once);
  FUZZ_CHECK(once == inverted, "an even string was shortened");
  FUZZ_CHECK(twice == canonicalHex(bytes), fuzz::shown(text) + " gave " + fuzz::shown(twice));
}

void checkFastHelpers(std::string_view text) {
  const std::string bytes = core::hexToBytes(text);
  FUZZ_CHECK(bytes.size() == text.size() / 2, fuzz::shown(text));
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int32_t slow = core::HexToLong(text.substr(2 * i, 2));
    FUZZ_CHECK(static_cast<unsigned char>(bytes[i]) == slow,
               "pair " + fuzz::shown(text.substr(2 * i, 2)));
  }
  // The text's own bytes, written as hex and read back.
  const std::string hex = core::bytesToHex(text);
  FUZZ_CHECK(hex == canonicalHex(text), fuzz::shown(text));
  FUZZ_CHECK(core::hexToBytes(hex) == text, fuzz::shown(text));

  uint64_t value = 0;
  for (size_t i = 0; i < 8 && i < text.size(); ++i) {
    value = value << 8 | static_cast<unsigned char>(text[i]);
  }
  const std::string offset = core::hexOffset(value);
  FUZZ_CHECK(offset.size() > 2 && offset.compare(0, 2, "0x") == 0, offset);
  FUZZ_CHECK(offset.size() == 3 || offset[2] != '0', offset);
  for (size_t i = 2; i < offset.size(); ++i) {
    FUZZ_CHECK(kDigits.find(offset[i]) != std::string_view::npos, offset);
  }
  FUZZ_CHECK(std::strtoull(offset.c_str() + 2, nullptr, 16) == value, offset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const auto width = static_cast<int16_t>(in.u16());
  const uint8_t selector = in.byte();
  const auto value = static_cast<int16_t>(in.u16());
  const std::string text(in.rest());

  checkTrimToRows(text, width);
  checkHexToLong(text);
  checkBinToInt(text);
  checkIntToBin(value, selector);
  checkIntToBin(static_cast<int16_t>(static_cast<unsigned char>(text.empty() ? 0 : text[0])), 255);
  checkInvertHex(text);
  checkFastHelpers(text);
  return 0;
}
