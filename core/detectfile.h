// Reader and writer of detect files: named groups ("[label]") and elements
// ("{label}", a hex string, a row width), one field per line or separated by
// commas, optionally in double quotes. The editor's reader trims every
// element to whole rows; the search program's keeps the hex string as read
// and keys elements "CH n". A written file reads back to the same records.
// The reader takes 8-bit text (a UTF-8 byte-order mark is skipped) and
// UTF-16 with a byte-order mark, which it converts to UTF-8 first; labels
// keep their bytes, and labeltext.h says how they are shown.
#pragma once

#include <string>
#include <string_view>

#include "core/elementtable.h"
#include "core/status.h"

namespace core {

// Prefix of the message box that reports a read error.
inline constexpr std::string_view kDetectErrorPrefix = "Error in File (Erkenndatei): ";

// Replaces table and tree by the records of the file. A file that cannot be
// opened changes nothing and fails with the code NotOpened (the message is
// why, in checkReadableFile's words); every other failure (code Error) is a
// read error, its message the description of the first error (after the
// prefix). On a read error the complete records read before it stay; a
// record whose reading failed leaves no node or row. An empty file is an
// error, a file of blank lines an empty tree, and a file with other content
// but no record an error.
Status readDetectFile(const std::string& strFilename, DetectVariant variant, ElementTable& table,
                      NodeTree& tree);

// The same on bytes already in memory (never NotOpened).
Status parseDetectFile(std::string_view bytes, DetectVariant variant, ElementTable& table,
                       NodeTree& tree);

// True when the read failed because the file could not be opened at all, so
// that tree and table are as they were; false for a read error.
inline bool notOpened(const Status& read) {
  return !read.ok() && read.code() == StatusCode::NotOpened;
}

// The bytes that saveErkennfile writes: every node in the order in which the
// tree shows it, each group followed by its elements (in their order of
// addition), one quoted field per line, CR LF after each, so that the file
// reads back to the tree as it was shown. A tree that only the reader built
// is written in file order. A double quote inside a label or a hex string is
// written as an apostrophe.
std::string formatDetectFile(const ElementTable& table, const NodeTree& tree,
                             DetectVariant variant);

// Writes formatDetectFile atomically: the old file keeps its bytes unless the
// new one was written completely.
Status saveErkennfile(const std::string& strFile, const ElementTable& table, const NodeTree& tree,
                      DetectVariant variant);

}  // namespace core
