// The numbers of Quendal's text boxes: how a typed number is read (the whole
// text, or its leading number) and how it is rounded; every page's parser
// gives a core::Result, the value or the refusal to show. Also the few rules on hex texts that more
// than one page shares: upper-case digits, and the length of a text cut to
// whole rows of bytes.
//
// Texts that the user typed arrive as QString (one QChar is one character of
// the text box, which matters where characters are counted or paired). Hex
// strings, result texts and error messages are std::string: hex strings and
// result texts are ASCII, error messages are UTF-8 sentences of ours meant to
// be shown as they are.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "core/result.h"

namespace quendal {

// The number at the start of a text: blanks, tabs and line feeds anywhere in
// it are ignored; an optional sign, digits, one decimal point (always ".")
// and an exponent ("e" or "d" followed by digits) are read, and reading stops
// at the first character that cannot continue the number. No number gives 0.
// "12abc" -> 12, " 7.5" -> 7.5, "1 2" -> 12, "" -> 0, "abc" -> 0.
double leadingNumber(const QString& text);

// True for a finite value without a fractional part.
bool isWhole(double value);

// The whole text (blanks around it allowed) as a decimal number, or NaN when
// anything else stands in it. "7" -> 7, " 7.5 " -> 7.5, "12abc" -> NaN.
double strictNumber(const QString& text);

// Length of TrimToRows(text, bytesPerRow) for a text of this length: the
// result is always a prefix, so the characters themselves do not matter.
// REQUIRES: bytesPerRow != 0.
qsizetype trimmedLength(qsizetype length, int bytesPerRow);

}  // namespace quendal
