#include "core/filekind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/posixfile.h"

namespace core {

namespace {

// The control characters that text of the programs may hold.
bool allowedControl(char32_t c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
}

// Walks the characters of the probe: false as soon as one is no text;
// otherwise true, with sawRecord set when a field begins with "[" or "{".
// Fields begin at the start, after a line end and after a comma, as the
// detect file reader splits them; blanks and tabs and one opening double
// quote in front of the bracket are passed over, as the reader does.
class RecordScanner {
 public:
  bool take(char32_t c) {
    if (c < 0x20 && !allowedControl(c)) return false;
    if (c == '\r' || c == '\n' || c == ',') {
      state_ = State::FieldStart;
      return true;
    }
    switch (state_) {
      case State::FieldStart:
        if (c == '"') {
          state_ = State::Quoted;
          break;
        }
        [[fallthrough]];
      case State::Quoted:
        if (c == ' ' || c == '\t') break;
        if (c == '[' || c == '{') sawRecord_ = true;
        state_ = State::InField;
        break;
      case State::InField:
        break;
    }
    return true;
  }
  bool sawRecord() const { return sawRecord_; }

 private:
  enum class State { FieldStart, Quoted, InField };
  State state_ = State::FieldStart;
  bool sawRecord_ = false;
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

FileKind kindOfBytes(std::string_view head) {
  if (head.empty()) return FileKind::Empty;
  if (head.size() > kKindProbeBytes) head = head.substr(0, kKindProbeBytes);
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(head[at]); };
  RecordScanner scanner;
  const bool utf16le = head.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
  const bool utf16be = head.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
  if (utf16le || utf16be) {
    // Code units are enough: every character the scanner looks at is ASCII,
    // and a surrogate is no control character. A half unit at the end of
    // the probe is left out.
    for (size_t at = 2; at + 1 < head.size(); at += 2) {
      const char32_t unit =
          utf16be ? char32_t(byte(at) << 8 | byte(at + 1)) : char32_t(byte(at + 1) << 8 | byte(at));
      if (!scanner.take(unit)) return FileKind::Fullflash;
    }
  } else {
    if (head.starts_with(kUtf8Bom)) head.remove_prefix(kUtf8Bom.size());
    for (const char c : head)
      if (!scanner.take(static_cast<unsigned char>(c))) return FileKind::Fullflash;
  }
  return scanner.sawRecord() ? FileKind::DetectFile : FileKind::Fullflash;
}

FileClass classifyFile(const std::string& path) {
  if (const Status readable = checkReadableFile(path); !readable.ok()) {
    const bool folder = readable.code() == StatusCode::Refused;
    return {folder ? FileKind::Folder : FileKind::Unreadable, readable.message()};
  }
  const FileDescriptor fd = openForReading(path);
  if (!fd.valid()) return {FileKind::Unreadable, errnoText(errno)};
  std::string head(kKindProbeBytes, '\0');
  size_t filled = 0;
  while (filled < head.size()) {
    const ssize_t n = ::read(fd.get(), head.data() + filled, head.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {FileKind::Unreadable, errnoText(errno)};
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  head.resize(filled);
  return {kindOfBytes(head), {}};
}

DropPlan planDrop(const std::vector<DroppedItem>& items) {
  DropPlan plan;
  const auto refuse = [](std::string why) {
    DropPlan refused;
    refused.refusal = std::move(why);
    return refused;
  };
  if (items.empty()) return refuse("Nothing that was dropped names a file.");
  if (items.size() > 2)
    return refuse(std::to_string(items.size()) +
                  " files were dropped; drop a fullflash, a detect file or one of each.");
  for (const DroppedItem& item : items) {
    if (!item.local)
      return refuse(item.path + " is not a file on this computer; only local files can be opened.");
    const FileClass found = classifyFile(item.path);
    switch (found.kind) {
      case FileKind::Empty:
        return refuse(item.path + " is empty: it is neither a fullflash nor a detect file.");
      case FileKind::Folder:
        return refuse(item.path + " is not a file (" + found.reason +
                      "); drop a fullflash or a detect file.");
      case FileKind::Unreadable:
        return refuse(item.path + " cannot be read: " + found.reason + ".");
      case FileKind::Fullflash:
        if (plan.fullflash) return refuse("Two fullflashes were dropped; drop one at a time.");
        plan.fullflash = item.path;
        break;
      case FileKind::DetectFile:
        if (plan.detectFile) return refuse("Two detect files were dropped; drop one at a time.");
        plan.detectFile = item.path;
        break;
    }
  }
  return plan;
}

}  // namespace core
