#include "search/numberinput.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace quendal {

namespace {

bool isIgnoredBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

bool isAsciiDigit(QChar c) { return c.isDigit() && c.unicode() < 128; }

// The sign, digits and point of the mantissa from text[i] on, blanks left
// out, as from_chars reads them; i ends after them.
std::string readMantissa(const QString& text, qsizetype& i) {
  std::string number;
  bool signAllowed = true, pointSeen = false;
  const qsizetype n = text.size();
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (isIgnoredBlank(c)) continue;
    if (signAllowed && (c == u'+' || c == u'-')) {
      if (c == u'-') number.push_back('-');
    } else if (isAsciiDigit(c)) {
      number.push_back(static_cast<char>(c.unicode()));
    } else if (c == u'.' && !pointSeen) {
      number.push_back('.');
      pointSeen = true;
    } else {
      break;
    }
    signAllowed = false;
  }
  return number;
}

// "e", a sign and the digits of an exponent ("e" or "d") at text[i], blanks
// left out; nothing when no digit follows it, for then it does not count.
std::string readExponent(const QString& text, qsizetype i) {
  const qsizetype n = text.size();
  if (i >= n) return "";
  const QChar e = text[i].toLower();
  if (e != u'e' && e != u'd') return "";
  qsizetype j = i + 1;
  std::string exponent = "e";
  while (j < n && isIgnoredBlank(text[j])) ++j;
  if (j < n && (text[j] == u'+' || text[j] == u'-')) {
    if (text[j] == u'-') exponent.push_back('-');
    ++j;
  }
  bool digits = false;
  for (; j < n; ++j) {
    const QChar c = text[j];
    if (isIgnoredBlank(c)) continue;
    if (!isAsciiDigit(c)) break;
    exponent.push_back(static_cast<char>(c.unicode()));
    digits = true;
  }
  return digits ? exponent : "";
}

// The value of a number that from_chars found too large or too small for a
// double: the sign and the sign of the exponent tell which.
double outOfRange(const std::string& number) {
  const bool negative = number.front() == '-';
  const auto e = number.find('e');
  const bool tiny = e != std::string::npos && e + 1 < number.size() && number[e + 1] == '-';
  if (tiny) return 0;
  return negative ? -std::numeric_limits<double>::infinity()
                  : std::numeric_limits<double>::infinity();
}

}  // namespace

double leadingNumber(const QString& text) {
  qsizetype i = 0;
  std::string number = readMantissa(text, i);
  if (number.find_first_of("0123456789") == std::string::npos) return 0;
  number += readExponent(text, i);
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) return outOfRange(number);
  if (ec != std::errc()) return 0;
  return value;
}

bool isWhole(double value) { return std::isfinite(value) && value == std::floor(value); }

double strictNumber(const QString& text) {
  std::string s = text.trimmed().toStdString();
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  if (s.empty() || s.front() == '+') return std::nan("");
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nan("");
  return value;
}

qsizetype trimmedLength(qsizetype length, int bytesPerRow) {
  if (length <= 0) return 0;
  const qsizetype even = length - (length % 2);
  const qsizetype bytes = even / 2;
  const qsizetype rowBytes = std::abs(bytesPerRow);
  return even - 2 * (bytes % rowBytes);
}

}  // namespace quendal
