// AtomicFile writes a file so that its target holds either its old bytes or
// the complete new ones, never a part: the bytes go to a temporary file beside
// the target, which is renamed over it only when every write succeeded and
// the data reached the disk. A failed or abandoned write leaves no temporary
// file behind. Not copyable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/posixfile.h"
#include "core/status.h"

namespace core {

class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file. An existing target's permission bits are kept;
  // a target we may not write (a read-only file) is refused.
  Status open();
  // Writes in pieces of at most 64 KiB, checking every count. After the first
  // failure every further call fails with the same message.
  Status write(std::span<const uint8_t> data);
  Status write(std::string_view data);
  // Writes at an offset of the temporary file (lengthening it as needed).
  Status writeAt(uint64_t offset, std::span<const uint8_t> data);
  // Flushes to disk and renames over the target.
  Status commit();
  // Drops the temporary file; the target is untouched.
  void cancel();

  const std::string& target() const { return target_; }
  const std::string& temporaryPath() const { return tempPath_; }

 private:
  Status writeChecked(const uint8_t* data, size_t size, int64_t offset);  // offset < 0: append
  Status fail(std::string message);  // records the first failure, drops the temporary file
  void discard();                    // closes and removes the temporary file

  std::string target_;
  std::string resolved_;  // the file the rename replaces (a link's destination)
  std::string tempPath_;
  FileDescriptor fd_;
  Status failure_;
  bool committed_ = false;
};

// Writes the whole file atomically.
Status writeFileAtomically(const std::string& path, std::string_view bytes);

// One piece of a patch: bytes to put at a 0-based offset.
struct PatchPiece {
  uint64_t offset = 0;
  std::string bytes;
};

// Writes target as a copy of source with the pieces written in order (a later
// piece overwrites an earlier one where they overlap; a piece past the end
// lengthens the file). source may equal target: the file is then patched as a
// whole, atomically. The source is never changed unless it is the target.
// A source that changes while it is copied (another program cuts it short)
// is an error that says so ("the file ... has changed (cut short) while it
// was read"), and nothing is committed.
// Fills an opened AtomicFile with a copy of source and then the pieces, as
// patchCopyAtomically does, and leaves the commit to the caller, who may
// prepare other files first and commit them together.
Status writePatchedCopy(AtomicFile& out, const std::string& source,
                        const std::vector<PatchPiece>& pieces);

Status patchCopyAtomically(const std::string& source, const std::string& target,
                           const std::vector<PatchPiece>& pieces);

// Writes target as a copy of the regular file source, atomically, streaming
// it rather than holding it whole. The source is opened without waiting (a
// FIFO is refused, not waited for) and is never changed; one that changes
// while it is copied is an error as for patchCopyAtomically. Errors about the
// source say "cannot read 'SOURCE': " and the cause.
Status copyFileAtomically(const std::string& source, const std::string& target);

}  // namespace core
