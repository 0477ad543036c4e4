// The numbers that quendal-cli reads from its arguments without Qt, by the
// same rules as the window's boxes (visualsearch.h, numberinput.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/result.h"

namespace quendal {

// parseOffset's rule on the text's codes (one byte per character, as
// latin1Codes gives them): a leading "0x" is dropped, the rest converted
// with HexToLong (non-hex characters count as zero digits); at most
// 7FFFFFFE. "0x10" and "10" both give 16; "" gives 0.
core::Result<int32_t> parseOffsetCodes(std::string_view codes);

// A whole decimal number, the whole text (blanks around it allowed, a sign
// before it), from least to most; nothing when it is none or out of range.
// " 16 " -> 16, "+3" -> 3; "1.5", "ten", "" -> nothing.
bool parseWholeNumber(std::string_view text, int least, int most, int& value);

}  // namespace quendal
