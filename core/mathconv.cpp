#include "mathconv.h"

#include <cmath>
#include <cstdlib>

namespace core {

namespace {

const char* kindText(MathError::Kind kind) {
  return kind == MathError::Kind::Overflow ? "Overflow" : "Division by zero";
}

constexpr char kUpperDigits[] = "0123456789ABCDEF";

}  // namespace

MathError::MathError(Kind kind) : std::runtime_error(kindText(kind)), kind_(kind) {}

std::string TrimToRows(std::string hex, int16_t bytesPerRow) {
  if (hex.empty()) return hex;
  if (bytesPerRow == 0) throw MathError(MathError::Kind::DivisionByZero);
  if (hex.size() % 2 != 0) hex.pop_back();
  // Widened before abs() so that -32768 has a positive counterpart.
  const size_t width = static_cast<size_t>(std::abs(static_cast<int>(bytesPerRow)));
  const size_t rest = (hex.size() / 2) % width;
  hex.resize(hex.size() - 2 * rest);
  return hex;
}

int32_t HexToLong(std::string_view text) {
  // Exact integer arithmetic: a non-zero digit eight or more places from the
  // right is already at least 16^8, so the sum can never come back in range.
  // Zero digits there are harmless however long the string is.
  uint64_t sum = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const size_t position = n - 1 - i;
    const uint64_t digit = hexDigitValue(text[i]);
    if (digit == 0) continue;
    if (position >= 8) throw MathError(MathError::Kind::Overflow);
    sum += digit << (4 * position);
  }
  if (sum > 2147483647u) throw MathError(MathError::Kind::Overflow);
  return static_cast<int32_t>(sum);
}

std::string InvertHex(std::string& hex) {
  if (hex.size() % 2 != 0) hex.pop_back();
  std::string out(hex.size(), '0');
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const uint8_t inverted = static_cast<uint8_t>(255 - hexPairToByte(hex[i], hex[i + 1]));
    out[i] = kUpperDigits[inverted >> 4];
    out[i + 1] = kUpperDigits[inverted & 0x0F];
  }
  return out;
}

std::string hexToBytes(std::string_view hex) {
  std::string bytes(hex.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(hexPairToByte(hex[2 * i], hex[2 * i + 1]));
  }
  return bytes;
}

std::string bytesToHex(std::string_view bytes) {
  std::string hex(bytes.size() * 2, '0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    hex[2 * i] = kUpperDigits[b >> 4];
    hex[2 * i + 1] = kUpperDigits[b & 0x0F];
  }
  return hex;
}

std::string hexOffset(uint64_t value) {
  char buffer[16];
  size_t n = 0;
  do {
    buffer[n++] = kUpperDigits[value & 0x0F];
    value >>= 4;
  } while (value != 0);
  std::string out = "0x";
  while (n > 0) out.push_back(buffer[--n]);
  return out;
}

}  // namespace core
