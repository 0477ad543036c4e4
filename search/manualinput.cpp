#include "search/manualinput.h"

#include <utility>

#include "core/mathconv.h"

namespace quendal {

core::Result<int16_t> parseManualRowWidth(const QString& text) {
  const double value = leadingNumber(text);
  if (!isWhole(value) || value < 1 || value > 32767) {
    return core::Status::Error("The row width must be a whole number of bytes from 1 to 32767.");
  }
  return static_cast<int16_t>(value);
}

core::Result<int32_t> parseSplitParts(const QString& text) {
  const double value = leadingNumber(text);
  if (!isWhole(value) || value < 1 || value > 2147483647.0) {
    return core::Status::Error("The number of parts must be a whole number from 1 to 2147483647.");
  }
  return static_cast<int32_t>(value);
}

core::Result<ManualEdit> verifyInput(const QString& text, const QString& rowWidthText) {
  const core::Result<int16_t> width = parseManualRowWidth(rowWidthText);
  if (!width.ok()) return width.status();
  return ManualEdit{text.left(trimmedLength(text.size(), *width)), 0};
}

core::Result<ManualEdit> splitInput(const QString& text, const QString& rowWidthText,
                                    const QString& partsText) {
  const core::Result<int16_t> width = parseManualRowWidth(rowWidthText);
  if (!width.ok()) return width.status();
  const core::Result<int32_t> parts = parseSplitParts(partsText);
  if (!parts.ok()) return parts.status();

  const qsizetype rowChars = 2 * static_cast<qsizetype>(*width);
  qsizetype length = trimmedLength(text.size(), *width);
  const qsizetype rows = length / rowChars;
  const qsizetype removed = rows % *parts;
  length -= removed * rowChars;
  const qsizetype partLen = length / *parts;
  const qsizetype resultLength = length + 2 * static_cast<qsizetype>(*parts);
  if (resultLength > kMaxSplitChars) {
    return core::Status::Error("The split text would be " + std::to_string(resultLength) +
                               " characters long; at most " + std::to_string(kMaxSplitChars) +
                               " are made. Choose fewer parts.");
  }
  QString result;
  result.reserve(resultLength);
  for (int32_t k = 0; k < *parts; ++k) {
    result += QStringView(text).mid(partLen * k, partLen);
    result += QStringLiteral("\r\n");
  }
  return ManualEdit{result, static_cast<int>(removed)};
}

core::Result<ManualView> viewInput(const QString& text, const QString& rowWidthText) {
  const core::Result<int16_t> width = parseManualRowWidth(rowWidthText);
  if (!width.ok()) return width.status();
  ManualView view;
  constexpr size_t kMaxRows = 32767 - 5 + 1;  // pixel rows 5 .. 32767
  const size_t rowWidth = static_cast<size_t>(*width);
  std::string row;
  row.reserve(rowWidth);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n && view.rows.size() < kMaxRows; i += 2) {
    const char high = text[i].toLatin1();
    const uint8_t byte =
        i + 1 < n ? core::hexPairToByte(high, text[i + 1].toLatin1()) : core::hexDigitValue(high);
    row.push_back(static_cast<char>(byte));
    if (row.size() == rowWidth) {
      view.rows.push_back(std::move(row));
      row.clear();
      row.reserve(rowWidth);
    }
  }
  return view;
}

}  // namespace quendal
