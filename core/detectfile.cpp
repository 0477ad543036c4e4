#include "core/detectfile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/atomicfile.h"
#include "core/labeltext.h"
#include "core/mathconv.h"
#include "core/posixfile.h"
#include "core/result.h"

namespace core {

namespace {

// Field values can be megabytes long; messages show only their start, cut
// between two characters when the value is UTF-8, so that the message is
// shown by the same rule as the label itself.
std::string shown(std::string_view value) {
  constexpr size_t kShown = 40;
  if (value.size() <= kShown) return std::string(value);
  size_t cut = kShown;
  if (isUtf8(value)) {
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  }
  return std::string(value.substr(0, cut)) + "...";
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Position of the first comma, CR or LF at or after from, or the size. A
// plain table loop: the generic find_first_of tests every byte against each
// delimiter in turn, several times slower on long lines.
size_t findDelimiter(std::string_view s, size_t from) {
  static constexpr auto kTable = [] {
    std::array<bool, 256> t{};
    t[static_cast<unsigned char>(',')] = true;
    t[static_cast<unsigned char>('\r')] = true;
    t[static_cast<unsigned char>('\n')] = true;
    return t;
  }();
  const char* p = s.data() + from;
  const char* end = s.data() + s.size();
  while (p < end && !kTable[static_cast<unsigned char>(*p)]) ++p;
  return static_cast<size_t>(p - s.data());
}

// Splits the file into fields. Positions only move forward, so a file of any
// size is read in one pass.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

  bool atEnd() const { return pos_ >= bytes_.size(); }

  // The next field, or nothing when the file has no character left. Blanks
  // and tabs in front of it are skipped: a file whose lines are indented with
  // tabs reads like one indented with blanks. The writer puts nothing before
  // a field, so no file it writes changes by this.
  std::optional<std::string_view> next() {
    if (atEnd()) return std::nullopt;
    while (pos_ < bytes_.size() && (bytes_[pos_] == ' ' || bytes_[pos_] == '\t')) ++pos_;
    if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
      const size_t start = pos_ + 1;
      size_t close = bytes_.find('"', start);
      if (close == std::string_view::npos) close = bytes_.size();
      const std::string_view value = bytes_.substr(start, close - start);
      pos_ = close < bytes_.size() ? close + 1 : close;
      // Whatever follows the closing quote on its line is not part of anything.
      skipPastDelimiter();
      return value;
    }
    const size_t start = pos_;
    const size_t end = findDelimiter(bytes_, start);
    pos_ = end;
    skipPastDelimiter();
    std::string_view value = bytes_.substr(start, end - start);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    return value;
  }

 private:
  // Moves past the next comma or line end (CR LF, a lone CR or a lone LF).
  void skipPastDelimiter() {
    const size_t at = findDelimiter(bytes_, pos_);
    if (at >= bytes_.size()) {
      pos_ = bytes_.size();
      return;
    }
    pos_ = at + 1;
    if (bytes_[at] == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
  }

  std::string_view bytes_;
  size_t pos_ = 0;
};

// The row width as a decimal number with an optional sign and fraction,
// rounded half to even, independent of any locale.
enum class WidthError { None, Empty, NotANumber, OutOfRange };

WidthError parseWidth(std::string_view field, int16_t& out) {
  std::string_view s = trimBlanks(field);
  if (s.empty()) return WidthError::Empty;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? "" : s.substr(dot + 1);
  if (whole.empty() && fraction.empty()) return WidthError::NotANumber;
  auto allDigits = [](std::string_view d) {
    for (char c : d) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  if (!allDigits(whole) || !allDigits(fraction)) return WidthError::NotANumber;

  // Exact: the whole part is summed with an early stop far above the range,
  // the fraction only decides the rounding.
  int64_t value = 0;
  for (char c : whole) {
    value = value * 10 + (c - '0');
    if (value > 1000000) return WidthError::OutOfRange;
  }
  if (!fraction.empty()) {
    const char first = fraction.front();
    const bool beyondHalf = fraction.substr(1).find_first_not_of('0') != std::string_view::npos;
    if (first > '5' || (first == '5' && (beyondHalf || value % 2 != 0))) ++value;
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return WidthError::OutOfRange;
  out = static_cast<int16_t>(value);
  return WidthError::None;
}

// Far beyond any real detect file (5000 records), but still a size that fits
// in memory: a bigger file is refused rather than read.
constexpr uint64_t kMaxDetectFileSize = uint64_t{1} << 30;

std::string elementName(std::string_view label) { return "element '" + shown(label) + "'"; }

// The positions of the nodes in the order in which the tree shows them: each
// root followed by its children and their children, each in the order of
// addition. Nodes that hang under no group (the reader never makes such a
// node) come first, where the reader would expect them: before the first
// group. A parent always stands before its children; a node whose parent
// number cannot be right counts as a root.
std::vector<int> nodesInTreeOrder(const NodeTree& tree) {
  const int count = tree.count();
  std::vector<int> firstChild(static_cast<size_t>(count) + 1, 0);
  std::vector<int> nextSibling(static_cast<size_t>(count) + 1, 0);
  std::vector<int> lastChild(static_cast<size_t>(count) + 1, 0);
  std::vector<int> looseRoots, groupRoots;
  for (int pos = 1; pos <= count; ++pos) {
    const int parent = tree.node(pos).parent;
    if (parent > 0 && parent < pos) {
      const size_t p = static_cast<size_t>(parent);
      if (lastChild[p] == 0) {
        firstChild[p] = pos;
      } else {
        nextSibling[static_cast<size_t>(lastChild[p])] = pos;
      }
      lastChild[p] = pos;
    } else if (tree.node(pos).picture == kPictureGroup) {
      groupRoots.push_back(pos);
    } else {
      looseRoots.push_back(pos);
    }
  }
  std::vector<int> order;
  order.reserve(static_cast<size_t>(count));
  std::vector<int> pending;  // a stack of subtrees still to be written
  const auto walk = [&](int root) {
    pending.push_back(root);
    while (!pending.empty()) {
      const int pos = pending.back();
      pending.pop_back();
      order.push_back(pos);
      // The children go on the stack last first, so the first comes out first.
      const size_t before = pending.size();
      for (int c = firstChild[static_cast<size_t>(pos)]; c != 0;
           c = nextSibling[static_cast<size_t>(c)])
        pending.push_back(c);
      std::reverse(pending.begin() + static_cast<ptrdiff_t>(before), pending.end());
    }
  };
  for (const int root : looseRoots) walk(root);
  for (const int root : groupRoots) walk(root);
  return order;
}

// Windows editors save "Unicode" as UTF-16 with a byte-order mark, and often
// put a UTF-8 one in front of 8-bit text too.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

bool isUtf16(std::string_view bytes) {
  return bytes.starts_with(kUtf16LeBom) || bytes.starts_with(kUtf16BeBom);
}

// The text of a UTF-16 file after its byte-order mark, as UTF-8: the 8-bit
// form the reader works with, in which the labels read back as the same
// characters. A file that is not whole UTF-16 gives nothing and the reason.
// REQUIRES: isUtf16(bytes).
std::optional<std::string> utf16ToUtf8(std::string_view bytes, std::string& error) {
  const bool bigEndian = bytes.starts_with(kUtf16BeBom);
  const size_t size = bytes.size();
  auto unit = [&](size_t at) -> char32_t {
    const char32_t a = static_cast<unsigned char>(bytes[at]);
    const char32_t b = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  auto broken = [&](size_t at) {
    error =
        "the file is UTF-16 (it begins with a byte-order mark) but holds a broken character "
        "at byte offset " +
        std::to_string(at);
    return std::nullopt;
  };
  if (size % 2 != 0) {
    error = "the file is UTF-16 (it begins with a byte-order mark) but ends in half a character";
    return std::nullopt;
  }
  std::string out;
  out.reserve((size - 2) / 2);
  for (size_t at = 2; at < size; at += 2) {
    char32_t c = unit(at);
    if (c >= 0xDC00 && c <= 0xDFFF) return broken(at);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (at + 2 >= size) return broken(at);
      const char32_t low = unit(at + 2);
      if (low < 0xDC00 || low > 0xDFFF) return broken(at);
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    }
    appendUtf8(out, c);
  }
  return out;
}

// Why a row width field was refused.
std::string widthProblem(WidthError error, std::string_view field, const std::string& label) {
  switch (error) {
    case WidthError::None:
      break;
    case WidthError::Empty:
      return "row width of " + elementName(label) + " is empty";
    case WidthError::NotANumber:
      return "row width '" + shown(field) + "' of " + elementName(label) + " is not a number";
    case WidthError::OutOfRange:
      return "row width " + shown(trimBlanks(field)) + " of " + elementName(label) +
             " is out of range";
  }
  return "";
}

// What follows an element's label: its picture and its row width.
struct ElementFields {
  std::string picture;
  int16_t width = 0;
};

Result<ElementFields> readElementFields(FieldReader& reader, const std::string& label,
                                        DetectVariant variant) {
  const std::optional<std::string_view> hex = reader.next();
  if (!hex) return Status::Error("unexpected end of file after the label of " + elementName(label));
  const std::optional<std::string_view> widthField = reader.next();
  if (!widthField) {
    return Status::Error("unexpected end of file after the hex string of " + elementName(label));
  }
  ElementFields fields;
  if (const WidthError error = parseWidth(*widthField, fields.width); error != WidthError::None)
    return Status::Error(widthProblem(error, *widthField, label));
  fields.picture = std::string(*hex);
  if (variant == DetectVariant::Editor) {
    if (fields.width == 0 && !fields.picture.empty()) {
      return Status::Error("row width 0 with a non-empty picture in " + elementName(label));
    }
    fields.picture = TrimToRows(std::move(fields.picture), fields.width);
  }
  return fields;
}

// The reader's keys are new by construction ("c n" and "CH n" never meet),
// so the look-ups of addRoot/addChild, linear in the tree, are left out: a
// full file stays a single pass. Both return the group's node.
int appendGroup(ElementTable& table, NodeTree& tree, int groupNumber, std::string label) {
  const int groupPos =
      tree.appendNode(0, "c " + std::to_string(groupNumber), std::move(label), kPictureGroup);
  ++table.intRowCount;
  table.row(table.intRowCount).boolElement = false;
  return groupPos;
}

void appendElement(ElementTable& table, NodeTree& tree, int groupPos, DetectVariant variant,
                   std::string label, ElementFields fields) {
  const int row = table.intRowCount + 1;
  std::string key = variant == DetectVariant::SearchProgram ? "CH " + std::to_string(row) : "";
  tree.appendNode(groupPos, std::move(key), std::move(label), kPictureNotSearched);
  table.intRowCount = static_cast<int16_t>(row);
  DetectEntry& entry = table.row(row);
  entry.strErkennung = std::move(fields.picture);
  entry.intZeilenumbruch = fields.width;
  entry.strGefunden = std::string(kNotSearchedYet);
  entry.boolElement = true;
}

Status parseText(std::string_view bytes, DetectVariant variant, ElementTable& table,
                 NodeTree& tree) {
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  tree.clear();
  table.intRowCount = 0;
  int groupNumber = 0;
  int groupPos = 0;  // position of the last group node, the parent of elements

  FieldReader reader(bytes);
  auto fail = [](std::string message) { return Status::Error(std::move(message)); };

  // The end test follows each record, so an empty file still asks for one.
  do {
    const std::optional<std::string_view> raw = reader.next();
    if (!raw) return fail("unexpected end of file");
    const std::string_view field = trimBlanks(*raw);
    if (field.empty() || (field.front() != '[' && field.front() != '{')) continue;

    const bool isGroup = field.front() == '[';
    if (table.intRowCount >= kMaxRows) return fail("more than 5000 records");
    if (field.size() == 1) return fail("a group or element field of one character");
    std::string label(field.substr(1, field.size() - 2));
    if (isGroup) {
      groupPos = appendGroup(table, tree, ++groupNumber, std::move(label));
      continue;
    }
    if (groupPos == 0) return fail(elementName(label) + " before the first group");
    Result<ElementFields> fields = readElementFields(reader, label, variant);
    if (!fields.ok()) return fields.status();
    appendElement(table, tree, groupPos, variant, std::move(label), std::move(fields).value());
  } while (!reader.atEnd());

  // Blank lines alone are an empty file of the written form; anything else
  // without a single record is no detect file (or one in a form this reader
  // does not know), not an empty one.
  if (table.intRowCount == 0 && bytes.find_first_not_of(" \t\r\n") != std::string_view::npos)
    return fail("no group (\"[label]\") and no element (\"{label}\") in the file");

  return Status::Ok();
}

// A UTF-16 file that cannot be converted is an error before the first record.
Status notUtf16(std::string error, ElementTable& table, NodeTree& tree) {
  tree.clear();
  table.intRowCount = 0;
  return Status::Error(std::move(error));
}

}  // namespace

Status parseDetectFile(std::string_view bytes, DetectVariant variant, ElementTable& table,
                       NodeTree& tree) {
  if (!isUtf16(bytes)) return parseText(bytes, variant, table, tree);
  std::string error;
  const std::optional<std::string> text = utf16ToUtf8(bytes, error);
  if (!text) return notUtf16(std::move(error), table, tree);
  return parseText(*text, variant, table, tree);
}

Status readDetectFile(const std::string& strFilename, DetectVariant variant, ElementTable& table,
                      NodeTree& tree) {
  if (const Status readable = checkReadableFile(strFilename); !readable.ok())
    return Status::Error(readable.message(), StatusCode::NotOpened);
  Result<std::string> read = readWholeFile(strFilename, kMaxDetectFileSize);
  if (!read) {
    // Readable a moment ago but not now: report it, and keep what is loaded.
    return Status::Error("cannot read the file: " + read.status().message());
  }
  std::string bytes = std::move(read).value();
  if (isUtf16(bytes)) {
    // Converted first and the file's own bytes let go, so that the two are
    // never held together with the records read from them.
    std::string error;
    std::optional<std::string> text = utf16ToUtf8(bytes, error);
    if (!text) return notUtf16(std::move(error), table, tree);
    bytes = std::move(*text);  // UTF-8 never begins with a UTF-16 mark
  }
  return parseText(bytes, variant, table, tree);
}

std::string formatDetectFile(const ElementTable& table, const NodeTree& tree,
                             DetectVariant variant) {
  // A double quote would end the field early when read back.
  auto quoted = [](std::string& out, std::string_view prefix, std::string_view value,
                   std::string_view suffix) {
    out += '"';
    out += prefix;
    const size_t start = out.size();
    out += value;
    for (size_t i = start; i < out.size(); ++i) {
      if (out[i] == '"') out[i] = '\'';
    }
    out += suffix;
    out += "\"\r\n";
  };

  std::string out;
  for (const int pos : nodesInTreeOrder(tree)) {
    const TreeNode& node = tree.node(pos);
    if (node.picture == kPictureGroup) {
      quoted(out, "[", node.text, "]");
      continue;
    }
    quoted(out, "{", node.text, "}");
    const int row = rowOfNode(tree, pos, variant);
    if (row < 1 || row > kMaxRows) {
      // A node without a row of its own keeps its label; its picture is empty.
      quoted(out, "", "", "");
      quoted(out, "", "0", "");
      continue;
    }
    const DetectEntry& entry = table.row(row);
    quoted(out, "", entry.strErkennung, "");
    quoted(out, "", std::to_string(entry.intZeilenumbruch), "");
  }
  return out;
}

Status saveErkennfile(const std::string& strFile, const ElementTable& table, const NodeTree& tree,
                      DetectVariant variant) {
  return writeFileAtomically(strFile, formatDetectFile(table, tree, variant));
}

}  // namespace core
