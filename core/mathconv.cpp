#include "core/mathconv.h"

#include <array>
#include <cmath>
#include <cstdlib>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace core {

namespace {

const char* kindText(MathError::Kind kind) {
  return kind == MathError::Kind::Overflow ? "Overflow" : "Division by zero";
}

constexpr const char* kUpperDigits = kUpperHexDigits;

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

// By table: every search converts every element's pictures, a thousand or more.
constexpr std::array<uint8_t, 256> kDigitValue = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c)] = hexDigitValue(static_cast<char>(c));
  return table;
}();

std::string hexToBytes(std::string_view hex) {
  std::string bytes(hex.size() / 2, '\0');
  const auto* in = reinterpret_cast<const uint8_t*>(hex.data());
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen digits at a time, each worth what hexDigitValue gives it (0 for
  // a non-digit): detect files hold megabytes of them.
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= bytes.size(); i += 8) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    const __m128i value =
        _mm_or_si128(_mm_and_si128(digit, isDigit),
                     _mm_and_si128(_mm_add_epi8(letter, _mm_set1_epi8(10)), isLetter));
    // Pairs: the first digit of each (the low byte of a 16-bit lane) is high.
    const __m128i pairs = _mm_or_si128(
        _mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0xFF)), 4), _mm_srli_epi16(value, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes.data() + i), _mm_packus_epi16(pairs, zero));
  }
#endif
  for (; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((kDigitValue[in[2 * i]] << 4) | kDigitValue[in[2 * i + 1]]);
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

std::string upperHex(uint64_t value) {
  char buffer[16];
  size_t n = 0;
  do {
    buffer[n++] = kUpperDigits[value & 0x0F];
    value >>= 4;
  } while (value != 0);
  std::string out;
  while (n > 0) out.push_back(buffer[--n]);
  return out;
}

std::string hexOffset(uint64_t value) { return "0x" + upperHex(value); }

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

int64_t divideRoundHalfEven(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator;
  int64_t remainder = numerator % denominator;
  // Bring the remainder into [0, denominator) so that the quotient is the floor.
  if (remainder < 0) {
    remainder += denominator;
    --quotient;
  }
  const int64_t rest = denominator - remainder;  // compare 2r with d without overflow
  if (remainder > rest || (remainder == rest && (quotient & 1) != 0)) ++quotient;
  return quotient;
}

}  // namespace core
