// The manual input's verify, split and view on arbitrary text, checked
// against the steps of the three buttons carried out literally: the trim by
// TrimToRows on the text's length, Split's removal of one row at a time until
// the rows divide into the parts, view's pairs of characters as bytes by
// HexToLong's rule.
//
// Input:
//   byte 0  row width field: below 0x80 the number itself in decimal; else
//           (b & 15) bytes of UTF-8 taken from the input
//   byte 1  parts field, the same way
//   byte 2  how the text is decoded: 0 Latin-1, 1 UTF-8, 2 UTF-16 (little
//           endian), 3 Latin-1 with a line end after it
//   then the raw fields, then the text.
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/mathconv.h"
#include "fuzz/fuzzcheck.h"
#include "search/manualinput.h"

namespace {

// Split texts longer than this are not built here: a run must stay fast.
// Refusals above kMaxSplitChars are cheap and always checked.
constexpr qsizetype kLargestSplitTried = qsizetype{1} << 20;

std::string utf8(const QString& s) { return s.toStdString(); }

QString field(fuzz::Input& in, uint8_t selector, std::string& raw) {
  if (selector < 0x80) {
    raw = std::to_string(selector);
  } else {
    raw = std::string(in.take(selector & 15));
  }
  return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// A field of nothing but ASCII digits has a value everyone agrees on.
bool plainNumber(const std::string& raw, uint64_t& value) {
  if (raw.empty() || raw.size() > 18) return false;
  for (char c : raw) {
    if (c < '0' || c > '9') return false;
  }
  value = std::strtoull(raw.c_str(), nullptr, 10);
  return true;
}

QString decode(std::string_view bytes, uint8_t how) {
  switch (how % 4) {
    case 1:
      return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    case 2: {
      QString s;
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        s += QChar(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                         static_cast<uint8_t>(bytes[i + 1]) << 8));
      }
      return s;
    }
    case 3:
      return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())) + "\r\n";
    default:
      return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
}

// The digit rule of HexToLong for one character of the text box.
unsigned digitOf(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return 0;
}

qsizetype trimmedLength(const QString& text, int16_t rowWidth) {
  return static_cast<qsizetype>(
      core::TrimToRows(std::string(static_cast<size_t>(text.size()), '0'), rowWidth).size());
}

void checkRefused(const core::Result<quendal::ManualEdit>& edit, const char* what) {
  FUZZ_CHECK(!edit.ok() && !edit.status().message().empty(), what);
}

// A parsed number for a message: the value, or the refusal.
template <typename T>
std::string shown(const core::Result<T>& parsed) {
  return parsed.ok() ? std::to_string(*parsed) : "0 " + parsed.status().message();
}

void checkVerify(const QString& text, const QString& widthText,
                 const core::Result<int16_t>& width) {
  const core::Result<quendal::ManualEdit> edit = quendal::verifyInput(text, widthText);
  if (!width.ok()) return checkRefused(edit, "verify with a refused width");
  FUZZ_CHECK(edit.ok() && edit->rowsRemoved == 0, edit.status().message());
  const QString want = text.left(trimmedLength(text, *width));
  FUZZ_CHECK(edit->text == want, "verify of " + std::to_string(text.size()) + " characters gave " +
                                     std::to_string(edit->text.size()) + ", expected " +
                                     std::to_string(want.size()));
}

void checkSplit(const QString& text, const QString& widthText, const QString& partsText,
                const core::Result<int16_t>& width, const core::Result<int32_t>& parts) {
  if (!width.ok() || !parts.ok()) {
    return checkRefused(quendal::splitInput(text, widthText, partsText),
                        "split with a refused field");
  }
  const qsizetype m = *width, p = *parts;
  qsizetype length = trimmedLength(text, *width);
  qsizetype rows = length / 2 / m;
  int removed = 0;
  while (rows % p > 0) {
    length -= 2 * m;
    rows = length / 2 / m;
    ++removed;
  }
  const qsizetype partLen = length / p;
  FUZZ_CHECK(partLen * p == length, "parts of unequal length");
  const qsizetype resultLength = length + 2 * p;
  if (resultLength > quendal::kMaxSplitChars) {
    return checkRefused(quendal::splitInput(text, widthText, partsText),
                        "split beyond the largest text");
  }
  if (resultLength > kLargestSplitTried) return;

  const core::Result<quendal::ManualEdit> edit = quendal::splitInput(text, widthText, partsText);
  FUZZ_CHECK(edit.ok(), edit.status().message());
  FUZZ_CHECK(
      edit->rowsRemoved == removed,
      std::to_string(edit->rowsRemoved) + " rows removed, expected " + std::to_string(removed));
  QString want;
  for (qsizetype k = 0; k < p; ++k) want += text.mid(partLen * k, partLen) + "\r\n";
  FUZZ_CHECK(edit->text == want, "split into " + std::to_string(p) + " parts of " +
                                     std::to_string(partLen) + " gave " +
                                     std::to_string(edit->text.size()) + " characters");
}

void checkView(const QString& text, const QString& widthText, const core::Result<int16_t>& width) {
  const core::Result<quendal::ManualView> view = quendal::viewInput(text, widthText);
  if (!width.ok()) {
    FUZZ_CHECK(!view.ok() && !view.status().message().empty(), "view with a refused width");
    return;
  }
  FUZZ_CHECK(view.ok() && view->firstPixelRow == 5, view.status().message());
  std::vector<std::string> want;
  std::string row;
  constexpr size_t kLastPixelRow = 32767;
  for (qsizetype i = 0; i < text.size(); i += 2) {
    const unsigned byte =
        i + 1 < text.size() ? digitOf(text[i]) * 16 + digitOf(text[i + 1]) : digitOf(text[i]);
    row += static_cast<char>(byte);
    if (row.size() == static_cast<size_t>(*width)) {
      if (5 + want.size() <= kLastPixelRow) want.push_back(row);
      row.clear();
    }
  }
  FUZZ_CHECK(view->rows.size() == want.size(),
             std::to_string(view->rows.size()) + " rows, expected " + std::to_string(want.size()));
  for (size_t r = 0; r < want.size(); ++r) {
    FUZZ_CHECK(view->rows[r] == want[r], "row " + std::to_string(r) + ": " +
                                             fuzz::shown(view->rows[r]) + ", expected " +
                                             fuzz::shown(want[r]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t widthSelector = in.byte();
  const uint8_t partsSelector = in.byte();
  const uint8_t how = in.byte();
  std::string widthRaw, partsRaw;
  const QString widthText = field(in, widthSelector, widthRaw);
  const QString partsText = field(in, partsSelector, partsRaw);
  const QString text = decode(in.rest(), how);

  const core::Result<int16_t> width = quendal::parseManualRowWidth(widthText);
  const core::Result<int32_t> parts = quendal::parseSplitParts(partsText);
  FUZZ_CHECK(!width.ok() || *width >= 1, utf8(widthText));
  FUZZ_CHECK(!parts.ok() || *parts >= 1, utf8(partsText));
  uint64_t plain = 0;
  if (plainNumber(widthRaw, plain)) {
    const bool inRange = plain >= 1 && plain <= 32767;
    FUZZ_CHECK(width.ok() == inRange && (!inRange || *width == static_cast<int64_t>(plain)),
               widthRaw + " gave " + shown(width));
  }
  if (plainNumber(partsRaw, plain)) {
    const bool inRange = plain >= 1 && plain <= 2147483647;
    FUZZ_CHECK(parts.ok() == inRange && (!inRange || *parts == static_cast<int64_t>(plain)),
               partsRaw + " gave " + shown(parts));
  }

  checkVerify(text, widthText, width);
  checkSplit(text, widthText, partsText, width, parts);
  checkView(text, widthText, width);
  return 0;
}
