// The manual input page: a typed hex text cut to whole rows (verify), shared
// into equal parts (split) and drawn row by row into the strip (view).
// Typed texts and messages follow numberinput.h.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "search/numberinput.h"

namespace quendal {

// Largest text that Split builds, in characters.
inline constexpr qsizetype kMaxSplitChars = 64ll * 1024 * 1024;

// txtZeilenumbruchManuell: its leading number; must be a whole number from
// 1 to 32767. txtSplitParts: the same, from 1 to 2147483647.
core::Result<int16_t> parseManualRowWidth(const QString& text);
core::Result<int32_t> parseSplitParts(const QString& text);

// The new text of txtInput, or a refusal to show instead: nothing changes.
struct ManualEdit {
  QString text;
  int rowsRemoved = 0;  // Split: one "zeile gelöscht" message for each
};
inline constexpr std::string_view kRowRemovedMessage = "zeile gelöscht";

// cmdVerify: TrimToRows(text, m); every character counts, line ends too.
core::Result<ManualEdit> verifyInput(const QString& text, const QString& rowWidthText);
// cmdSplit: trim, drop rows from the end until they divide into p parts,
// then p lines of equal length, each followed by CR LF.
core::Result<ManualEdit> splitInput(const QString& text, const QString& rowWidthText,
                                    const QString& partsText);

// The rows to draw, or a refusal to show instead: draw nothing, clear nothing.
struct ManualView {
  std::vector<std::string> rows;  // row texts for PutLine (one char a byte)
  int16_t firstPixelRow = 5;      // rows[i] goes to pixel row 5 + i
};
// cmdView: each pair of characters (a single one at an odd end) is one byte
// by HexToLong's rule; every complete row of m bytes is drawn; an incomplete
// last row is not. Rows that would lie below pixel row 32767 are left out.
core::Result<ManualView> viewInput(const QString& text, const QString& rowWidthText);

}  // namespace quendal
