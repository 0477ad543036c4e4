// The hex string conversions that every picture and pattern passes through.
// They are forgiving on purpose: a character that is not a digit of the
// expected kind counts as a zero digit, and an odd trailing hex digit is
// dropped. The only failures are numeric: a value that does not fit its result
// (MathError::Kind::Overflow) and a row width of 0 (DivisionByZero). Those are
// thrown as MathError; the handler that reports them catches it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace core {

class MathError : public std::runtime_error {
 public:
  enum class Kind { Overflow, DivisionByZero };
  explicit MathError(Kind kind);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The hex string cut to whole rows: an odd last digit and the bytes of an
// incomplete last row are removed. The empty string gives the empty string for
// any width. REQUIRES: bytesPerRow != 0 for a non-empty text, else
// MathError(DivisionByZero). The sign of bytesPerRow does not matter.
std::string TrimToRows(std::string hex, int16_t bytesPerRow);

// Sum of digit * 16^position, the last character at position 0; characters
// that are not hex digits add nothing but keep their position ("1G" is 16,
// "0x10" is 16). Throws MathError(Overflow) above 2147483647.
int32_t HexToLong(std::string_view text);

// Every byte b becomes 255 - b, two upper-case digits each. An odd last digit
// is first dropped from the caller's own string.
std::string InvertHex(std::string& hex);

// --- Fast helpers with exactly the same digit rules, for hot paths. ---

// Value of one hex digit by HexToLong's rule (non-digits are 0).
constexpr uint8_t hexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}
// HexToLong of a two-character pair; it can never overflow.
constexpr uint8_t hexPairToByte(char high, char low) noexcept {
  return static_cast<uint8_t>(hexDigitValue(high) * 16 + hexDigitValue(low));
}
// One byte per pair of digits (an odd last digit is dropped), as a byte string.
std::string hexToBytes(std::string_view hex);
// Two upper-case hex digits per byte.
std::string bytesToHex(std::string_view bytes);
// The value in upper-case hex digits without leading zeros ("0" for 0).
std::string upperHex(uint64_t value);
// "0x" followed by the value in upper-case hex without leading zeros ("0x0").
std::string hexOffset(uint64_t value);

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// Rounds to the nearest whole number, halves to the even neighbour; NaN and
// the infinities come back as they are.
double roundHalfEven(double value);
// numerator / denominator rounded the same way, exactly, for every pair.
// REQUIRES: denominator > 0.
int64_t divideRoundHalfEven(int64_t numerator, int64_t denominator);

}  // namespace core
