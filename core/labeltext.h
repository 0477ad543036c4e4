// The one rule by which both programs and both command lines turn the label
// bytes of a detect file into text, and typed text into label bytes. Labels
// are kept as the bytes the file holds, so a label nobody touched is written
// back byte for byte; only what is shown or printed is decoded:
// - bytes that are valid UTF-8 are that text;
// - any other bytes are Windows-1252 text, the code page of the files that
//   Windows editors write, one character per byte (the five bytes that
//   Windows-1252 leaves undefined show as U+FFFD).
// Typed labels are stored as UTF-8, which the rule reads back unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut off.
bool isUtf8(std::string_view bytes);

// The length of the well-formed UTF-8 sequence at s[i] (1 for ASCII), or 0
// when none starts there. REQUIRES: i < s.size().
size_t utf8SequenceAt(std::string_view s, size_t i);

// Appends the UTF-8 form of the character c (at most U+10FFFF, no surrogate).
void appendUtf8(std::string& out, char32_t c);

// The Unicode character of a Windows-1252 byte.
char32_t windows1252Char(unsigned char byte);

// A label as text, in UTF-8.
std::string labelText(std::string_view bytes);

// The same, but at most maxChars characters of it, followed by "…" when
// cut: what a tree view can draw (a row of millions of characters would
// take gigabytes to lay out). Only the shown part is decoded.
std::string labelText(std::string_view bytes, size_t maxChars);

// How many characters of a label the windows' trees show.
inline constexpr size_t kLabelShownChars = 1000;

// The bytes a label typed as text (UTF-8) is stored as.
std::string labelBytes(std::string_view text);

// When c is a backslash, tab, line feed or carriage return: appends \\, \t,
// \n or \r and returns true. Any other character: appends nothing, false.
bool appendBackslashEscape(std::string& out, char c);

// A label for one column of a tab-separated line: its text (labelText) with
// a backslash, tab, line feed and carriage return written as \\, \t, \n
// and \r, so that no label can end its column or its line.
std::string labelColumn(std::string_view bytes);

}  // namespace core
