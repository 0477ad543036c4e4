#include "core/posixfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace core {

std::string errnoText(int error) { return std::strerror(error); }

int FileDescriptor::close() {
  const int fd = release();
  return ::close(fd) == 0 ? 0 : errno;
}

void FileDescriptor::reset(int fd) {
  // Linux frees the descriptor even when close fails; retrying could close
  // a descriptor that another thread has opened since.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

FileDescriptor openForReading(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return FileDescriptor();
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return FileDescriptor(fd);
}

bool existFile(const std::string& path) { return checkReadableFile(path).ok(); }

Status checkReadableFile(const std::string& path) {
  auto fromErrno = [](int error) {
    return Status::Error(errnoText(error),
                         error == ENOENT ? StatusCode::NotFound : StatusCode::Error);
  };
  auto ofType = [](const struct stat& info) {
    return Status::Error(S_ISDIR(info.st_mode) ? errnoText(EISDIR) : "not a regular file",
                         StatusCode::Refused);
  };
  if (path.empty()) return fromErrno(ENOENT);
  // The type first: opening a FIFO or a device, even without blocking, is
  // no business of a routine that only wants to know.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fromErrno(errno);
  if (!S_ISREG(info.st_mode)) return ofType(info);
  // The rights, and the type once more: the path may have been replaced in
  // between, and the open does not wait if it now names a FIFO.
  const FileDescriptor fd = openForReading(path);
  if (!fd.valid()) return fromErrno(errno);
  if (::fstat(fd.get(), &info) != 0) return fromErrno(errno);
  if (!S_ISREG(info.st_mode)) return ofType(info);
  return Status::Ok();
}

std::string unreadableReason(const std::string& path) { return checkReadableFile(path).message(); }

std::string readFailureReason(const std::string& path) {
  std::string reason = unreadableReason(path);
  return reason.empty() ? "cannot be read" : reason;
}

bool pathTaken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

std::string freshName(const std::string& folder, const std::string& stem, const std::string& ext) {
  std::string name = folder + stem + ext;
  for (uint64_t n = 2; pathTaken(name); ++n) {
    name.assign(folder).append(stem).append("_").append(std::to_string(n)).append(ext);
  }
  return name;
}

namespace {

// "1 GiB", "16 MiB", "4 KiB" or "100 bytes".
std::string sizeText(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"GiB", "MiB", "KiB"};
  for (int i = 0; i < 3; ++i) {
    const uint64_t unit = uint64_t{1} << (10 * (3 - i));
    if (bytes >= unit && bytes % unit == 0) return std::to_string(bytes / unit) + " " + kUnits[i];
  }
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string tooLargeText(uint64_t limit) { return "the file is larger than " + sizeText(limit); }

Result<std::string> readWholeFile(const std::string& path, uint64_t limit) {
  std::string out;
  auto fail = [&out](std::string message) -> Result<std::string> {
    out.clear();
    out.shrink_to_fit();
    return Status::Error(std::move(message));
  };
  auto tooLarge = [&] { return fail(tooLargeText(limit)); };
  // A path that became a FIFO since it was checked must not make the open
  // wait for a writer.
  const FileDescriptor fd = openForReading(path);
  if (!fd.valid()) return fail(errnoText(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(errnoText(errno));
  if (S_ISDIR(st.st_mode)) return fail(errnoText(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  if (static_cast<uint64_t>(st.st_size) > limit) return tooLarge();
  try {
    // One byte more than the file: the read that meets the end needs room
    // too, and should not make the string grow to twice its size.
    out.reserve(static_cast<size_t>(st.st_size) + 1);
    constexpr size_t kPiece = 1 << 20;
    for (;;) {
      const size_t used = out.size();
      if (used > limit) return tooLarge();  // it grew while being read
      const size_t room = out.capacity() - used;
      const size_t piece = room > 0 ? std::min(room, kPiece) : kPiece;
      out.resize(used + piece);
      const ssize_t n = ::read(fd.get(), out.data() + used, piece);
      if (n < 0) {
        out.resize(used);
        if (errno == EINTR) continue;
        return fail(errnoText(errno));
      }
      out.resize(used + static_cast<size_t>(n));
      if (n == 0) return out;
    }
  } catch (const std::bad_alloc&) {
    return tooLarge();
  }
}

}  // namespace core
