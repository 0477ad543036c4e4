/*
 * Turns stored label bytes into UTF-8 text for display and typed text into bytes for storage. The
 * sequence check in utf8SequenceAt underlies the rest: isUtf8 walks a string with it, and that
 * verdict on the whole string picks the decoding, so a single malformed byte makes labelText read
 * all of the label as Windows-1252. The functions share no state beyond constant tables.
 */
#include "core/labeltext.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace core {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 differs from Latin-1 only in 0x80-0x9F.
constexpr std::array<char32_t, 32> kHigh1252 = {
    0x20AC,       kReplacement, 0x201A, 0x0192,
    0x201E,       0x2026,       0x2020, 0x2021,  // 80-87
    0x02C6,       0x2030,       0x0160, 0x2039,
    0x0152,       kReplacement, 0x017D, kReplacement,  // 88-8F
    kReplacement, 0x2018,       0x2019, 0x201C,
    0x201D,       0x2022,       0x2013, 0x2014,  // 90-97
    0x02DC,       0x2122,       0x0161, 0x203A,
    0x0153,       kReplacement, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

size_t utf8SequenceAt(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  if (b0 < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only encode characters below 0x80, which take one
  // byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // overlong
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;   // overlong
    if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end of s.
  if (s.size() - i < length) return 0;
  // The narrowed range matters only here: E0 9F is refused since its character fits in two bytes,
  // while E0 A0 80 is U+0800.
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Puts the low six bits in the last byte and works upwards: U+20AC becomes E2 82 AC. The value of
// c is not checked.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    // Runs of ASCII, the common case, a byte at a time without the checks.
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = utf8SequenceAt(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

char32_t windows1252Char(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh1252[byte - 0x80];
  return byte;
}

// A character takes at least one byte, so the byte count is a limit that never cuts.
std::string labelText(std::string_view bytes) { return labelText(bytes, bytes.size()); }

std::string labelText(std::string_view bytes, size_t maxChars) {
  std::string out;
  size_t chars = 0;
  size_t i = 0;
  if (isUtf8(bytes)) {
    while (i < bytes.size() && chars < maxChars) {
      // Never 0 here, as isUtf8 passed the whole string, so the cut falls between characters.
      i += utf8SequenceAt(bytes, i);
      ++chars;
    }
    out.assign(bytes.substr(0, i));
  } else {
    out.reserve(std::min(bytes.size(), maxChars));
    for (; i < bytes.size() && chars < maxChars; ++i, ++chars)
      appendUtf8(out, windows1252Char(static_cast<unsigned char>(bytes[i])));
  }
  // In both branches i is the first byte not shown: "abc" limited to 2 gives "ab…", limited to 3
  // it stays whole.
  if (i < bytes.size()) appendUtf8(out, 0x2026);
  return out;
}

std::string labelBytes(std::string_view text) {
  // Text from a window is UTF-8 already. Anything else would read back as
  // Windows-1252 and so as other characters: its stray bytes become U+FFFD.
  if (isUtf8(text)) return std::string(text);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8SequenceAt(text, i);
    if (length == 0) {
      appendUtf8(out, kReplacement);
      // Skips one byte only, so that a valid character right after is kept: E2 82 41 gives two
      // U+FFFD, then "A".
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

bool appendBackslashEscape(std::string& out, char c) {
  switch (c) {
    case '\\':
      out += "\\\\";
      return true;
    case '\t':
      out += "\\t";
      return true;
    case '\n':
      out += "\\n";
      return true;
    case '\r':
      out += "\\r";
      return true;
    default:
      return false;
  }
}

std::string labelColumn(std::string_view bytes) {
  const std::string text = labelText(bytes);
  std::string out;
  out.reserve(text.size());
  // Going byte by byte is enough, because UTF-8 never uses ASCII values inside a longer sequence.
  for (const char c : text) {
    if (!appendBackslashEscape(out, c)) out += c;
  }
  return out;
}

}  // namespace core
