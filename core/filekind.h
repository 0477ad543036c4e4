// What a file handed over by the desktop (dropped onto a window, chosen from
// the recent files) is: a detect file or a fullflash, told apart by what the
// file holds and never by its name. A detect file is text whose first record
// line ("[group]" or "{element}", bare or in double quotes) lies within the
// first kKindProbeBytes bytes: 8-bit text (a UTF-8 byte-order mark allowed)
// or UTF-16 with its byte-order mark, without a NUL character or another
// control character than tab, CR, LF, form feed and the old end-of-file mark
// (0x1A). Anything else that can be read and is not empty is a fullflash;
// whether it is one the phone would take is the fullflash opening's own
// question. Also: the plan for a drop of one or more files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// How far into the file the look goes.
inline constexpr size_t kKindProbeBytes = size_t{64} * 1024;

enum class FileKind {
  Fullflash,
  DetectFile,
  Empty,       // no byte at all: neither of the two
  Folder,      // a folder (or another thing that is not a regular file)
  Unreadable,  // missing, no right to read, ...
};

// The kind of the first bytes of a file (at most kKindProbeBytes of them are
// looked at): Fullflash, DetectFile or, for no byte, Empty.
FileKind kindOfBytes(std::string_view head);

struct FileClass {
  FileKind kind = FileKind::Unreadable;
  std::string reason;  // why, for Folder and Unreadable, in the system's words
};

// The kind of the file at path. Never waits on a FIFO or a device.
FileClass classifyFile(const std::string& path);

// One item of a drop: a local file's path, or the text of a URL that names
// no local file.
struct DroppedItem {
  std::string path;
  bool local = true;
};

// What a drop opens: at most one fullflash and one detect file, or nothing
// and the reason (a text for the user) when the drop is refused. A drop is
// taken whole or not at all: one item that is neither a readable fullflash
// nor a detect file, a second file of the same kind, or more than two items
// refuse it.
struct DropPlan {
  std::optional<std::string> fullflash;
  std::optional<std::string> detectFile;
  std::string refusal;  // empty when the drop is taken
};

DropPlan planDrop(const std::vector<DroppedItem>& items);

}  // namespace core
