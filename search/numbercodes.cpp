#include "search/numbercodes.h"

#include <charconv>

#include "core/mathconv.h"

namespace quendal {

core::Result<int32_t> parseOffsetCodes(std::string_view digits) {
  if (digits.substr(0, 2) == "0x") digits.remove_prefix(2);
  constexpr const char* kTooLarge = "The offset must be a hexadecimal number from 0 to 7FFFFFFE.";
  int32_t value = 0;
  try {
    value = core::HexToLong(digits);
  } catch (const core::MathError&) {
    return core::Status::Error(kTooLarge);
  }
  if (value > 0x7FFFFFFE || value < 0) return core::Status::Error(kTooLarge);
  return value;
}

bool parseWholeNumber(std::string_view text, int least, int most, int& value) {
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (parsed < least || parsed > most) return false;
  value = parsed;
  return true;
}

}  // namespace quendal
