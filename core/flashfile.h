// Access to fullflash files: a read-only memory map for the searches, and
// the identity and length of a file (the readability test that every handler
// runs first is in posixfile.h; saving goes through atomicfile.h). The
// fullflash is a headerless image: offset 0 is its first byte; positions
// shown to users are "0x" + hex offset.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/posixfile.h"
#include "core/status.h"

namespace core {

// True when a and b name the same file: the same device and inode (through
// "./", a symbolic link or a hard link), or paths that are equal as file
// names without regard to letter case, as the save rule has it, whether the
// file exists or not.
bool sameFile(const std::string& a, const std::string& b);

// Length in bytes of a readable regular file.
std::optional<uint64_t> fileLength(const std::string& path);

// What a file is at one moment (its identity, size and modification time):
// enough to tell that another program has replaced or changed it since.
struct FileStamp {
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  uint64_t inode = 0;
  uint64_t device = 0;
  bool operator==(const FileStamp&) const = default;
};
// The file's stamp now, or nothing when it cannot be looked at.
std::optional<FileStamp> stampOf(const std::string& path);

// "the file PATH has changed (cut short) while it was read", without
// "(cut short)" when the file did not get shorter: the one text for a file
// that changed under a search.
std::string changedWhileReadText(const std::string& path, bool cutShort);

// A read-only view of a whole file (memory-mapped; an empty file has size 0).
// Not copyable; the mapping lives as long as the object.
//
// Another program may cut the file short while it is mapped; reading a page
// past the new end would end the process with SIGBUS. The mapping is guarded
// against that: such a page reads as zeros instead, and checkUnchanged()
// then reports the file as changed. A search over the view must therefore
// end with checkUnchanged() and discard what it found when that fails.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;

  // Maps the file; an error names the cause ("No such file or directory").
  Status open(const std::string& path);
  bool isOpen() const { return open_; }
  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }
  std::span<const uint8_t> bytes() const { return {data_, static_cast<size_t>(size_)}; }

  // True once a read found a page that the file no longer holds: the view
  // reads zeros from then on. Cheap enough to poll between pieces of a search.
  bool cutShort() const;
  // Ok while the file is as it was when it was mapped: nothing was cut off
  // and its length and modification time are the same. Otherwise an error
  // that names the file: "the file PATH has changed (cut short) while it was
  // read", without "(cut short)" when only its bytes or time differ.
  Status checkUnchanged() const;

 private:
  void reset();
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  bool open_ = false;
  FileDescriptor fd_;  // kept for checkUnchanged()
  int guard_ = -1;     // the guarded range's slot, -1 for none
  int64_t modifiedNs_ = 0;
  std::string path_;
};

}  // namespace core
