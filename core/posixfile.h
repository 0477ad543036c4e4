// The core's one layer over the system's file calls: the owner of a file
// descriptor, the open for reading that never waits, the readability test
// that every handler runs before it touches a file, the test that a name is
// taken, and the reading of a whole file into memory. Every other part of the
// programs goes through these rather than open, stat and close of its own.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"
#include "core/status.h"

namespace core {

// The system's words for an errno value ("No such file or directory").
std::string errnoText(int error);

// Owns one file descriptor and closes it when it goes, on every path out of a
// function. Not copyable; a move hands the descriptor over.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor over; the object no longer closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now, so that a failing close can be reported (a network file
  // system reports a delayed write error there): 0 or the errno.
  int close();
  // Closes the descriptor held, if any, and takes fd in its place.
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Opens path for reading. O_NONBLOCK keeps a FIFO from making the caller wait
// for a writer; an interrupted open is retried. On failure the result is not
// valid() and errno says why; an empty path fails with ENOENT.
FileDescriptor openForReading(const std::string& path);

// True when the path names a file that can be opened for reading (an empty
// file too); false for a missing file, a folder, an empty path, no right.
// Never waits: a FIFO or a device is not a file to read.
bool existFile(const std::string& path);

// Whether a file can be read as a whole, and if not, why, in the system's
// words ("No such file or directory", "Permission denied", "Is a directory")
// or "not a regular file" for a FIFO, a socket or a device. The code tells a
// missing file (NotFound) and a folder or other non-regular file (Refused)
// from the rest (Error). The type is looked at before the file is opened,
// and the open never blocks, so a FIFO without a writer cannot hang the
// caller.
Status checkReadableFile(const std::string& path);

// checkReadableFile(path).message(): empty when the file can be read.
std::string unreadableReason(const std::string& path);

// The reason to give after reading the file failed: unreadableReason(path),
// or "cannot be read" when the file reads again by the time it is asked.
std::string readFailureReason(const std::string& path);

// True when something is at path in any form, also a file that cannot be
// read or a dangling link; a name that cannot be looked at counts as taken.
// The test for a free name to create a new file under.
bool pathTaken(const std::string& path);

// A name in folder (ending with '/', or empty for a bare name) that nothing
// has yet (pathTaken): stem + ext, else stem + "_2" + ext, stem + "_3" + ext...
std::string freshName(const std::string& folder, const std::string& stem, const std::string& ext);

// Reads the whole regular file with plain reads rather than a mapping, so
// that a file cut short meanwhile gives an error and not a fault. The open
// never waits. The error is the system's words, "Is a directory", "not a
// regular file" (a device or a pipe could deliver bytes for ever), or "the
// file is larger than 1 GiB" for a file, or a file growing while it is read,
// beyond limit bytes (or too large for the memory).
Result<std::string> readWholeFile(const std::string& path, uint64_t limit);

// "the file is larger than 1 GiB" (or "16 MiB", "100 bytes"): why a file
// beyond limit bytes is refused.
std::string tooLargeText(uint64_t limit);

}  // namespace core
