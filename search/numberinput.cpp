#include "search/numberinput.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace quendal {

namespace {

bool isIgnoredBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

}  // namespace

double leadingNumber(const QString& text) {
  std::string number;
  bool signAllowed = true, pointSeen = false, mantissaDigits = false;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto skipBlanks = [&] {
    while (i < n && isIgnoredBlank(text[i])) ++i;
  };
  for (skipBlanks(); i < n; skipBlanks()) {
    const QChar c = text[i];
    if (signAllowed && (c == u'+' || c == u'-')) {
      if (c == u'-') number.push_back('-');
      signAllowed = false;
      ++i;
    } else if (c.isDigit() && c.unicode() < 128) {
      number.push_back(static_cast<char>(c.unicode()));
      mantissaDigits = true;
      signAllowed = false;
      ++i;
    } else if (c == u'.' && !pointSeen) {
      number.push_back('.');
      pointSeen = true;
      signAllowed = false;
      ++i;
    } else {
      break;
    }
  }
  // An exponent counts only when digits follow it.
  if (mantissaDigits && i < n) {
    const QChar e = text[i].toLower();
    if (e == u'e' || e == u'd') {
      qsizetype j = i + 1;
      std::string exponent = "e";
      while (j < n && isIgnoredBlank(text[j])) ++j;
      if (j < n && (text[j] == u'+' || text[j] == u'-')) {
        if (text[j] == u'-') exponent.push_back('-');
        ++j;
      }
      bool expDigits = false;
      for (; j < n; ++j) {
        const QChar c = text[j];
        if (isIgnoredBlank(c)) continue;
        if (!c.isDigit() || c.unicode() >= 128) break;
        exponent.push_back(static_cast<char>(c.unicode()));
        expDigits = true;
      }
      if (expDigits) number += exponent;
    }
  }
  if (!mantissaDigits) return 0;
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the sign and the size of the
    // exponent tell which.
    const bool negative = number.front() == '-';
    const auto e = number.find('e');
    const bool tiny = e != std::string::npos && e + 1 < number.size() && number[e + 1] == '-';
    if (tiny) return 0;
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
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
