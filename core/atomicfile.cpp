#include "core/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "core/flashfile.h"
#include "core/posixfile.h"

namespace core {

namespace {

constexpr size_t kPiece = size_t{64} * 1024;

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t currentUmask() {
  // Reading the mask means setting it; the programs run on one thread.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// A symbolic link stays a link: the file it points to is the one replaced.
std::string resolveTarget(const std::string& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  char* real = ::realpath(target.c_str(), nullptr);
  if (real == nullptr) return target;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

// Writes all of data at the fd's position (offset < 0) or at offset, in
// pieces, retrying interruptions. Returns 0 or the errno of the failure.
int writeAll(int fd, const uint8_t* data, size_t size, int64_t offset) {
  while (size > 0) {
    const size_t piece = std::min(size, kPiece);
    const ssize_t n =
        offset < 0 ? ::write(fd, data, piece) : ::pwrite(fd, data, piece, off_t{offset});
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing would loop for ever; the disk is full.
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<size_t>(n);
    if (offset >= 0) offset += n;
  }
  return 0;
}

int fsyncRetrying(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// A temporary file of ours lives as long as one save. One that is an hour
// old was left by a save that was killed; a younger one may belong to a save
// running right now in another process.
constexpr time_t kStaleSeconds = time_t{60} * 60;

// mkstemp's names end in six of these.
bool isTemporaryOf(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size() + 8 || entry[0] != '.' || entry[name.size() + 1] != '.' ||
      entry.substr(1, name.size()) != name)
    return false;
  return std::all_of(entry.end() - 6, entry.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Removes the temporaries that killed saves of the file name in folder left
// behind: our own regular files, an hour old or more. Whatever cannot be
// read or removed stays; the save does not depend on it.
void removeStaleTemporaries(const std::string& folder, const std::string& name,
                            const std::string& keep) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  const time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (!isTemporaryOf(entryName, name) || entryName == keep) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (st.st_mtime >= now - kStaleSeconds) continue;
    (void)::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

void syncFolder(const std::string& folder) {
  const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return;
  // The rename has happened; a folder that cannot be synced (some file
  // systems refuse) does not undo a complete save.
  (void)fsyncRetrying(fd.get());
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { cancel(); }

Status AtomicFile::open() {
  if (fd_.valid() || committed_) return Status::Error("the file '" + target_ + "' is already open");
  if (!failure_.ok()) return failure_;
  if (target_.empty()) return failure_ = Status::Error("no file name given");
  const std::string real = resolveTarget(target_);
  if (!real.empty() && real.back() == '/') {
    return failure_ = Status::Error("cannot write '" + target_ + "': " + errnoText(EISDIR));
  }

  struct stat st {};
  const bool exists = ::stat(real.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    return failure_ = Status::Error("cannot write '" + target_ + "': " + errnoText(EISDIR));
  }
  // The rename needs only the folder's rights, so a file the user made
  // read-only would be replaced all the same: its own right to be written
  // decides, as it would for a write in place.
  if (exists && ::access(real.c_str(), W_OK) != 0) {
    return failure_ = Status::Error("cannot write '" + target_ + "': " + errnoText(errno));
  }
  const std::string folder = folderOf(real);
  std::string pattern = folder + "/." + nameOf(real) + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    return failure_ =
               Status::Error("cannot create a file in '" + folder + "': " + errnoText(errno));
  }
  fd_.reset(fd);
  tempPath_ = pattern;
  resolved_ = real;
  removeStaleTemporaries(folder, nameOf(real), nameOf(tempPath_));

  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
  if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    // Only possible with the rights to do so; otherwise the new owner stays,
    // which is no reason to refuse the save.
    if (::fchown(fd_.get(), st.st_uid, st.st_gid) != 0) {
    }
  }
  if (::fchmod(fd_.get(), mode) != 0) {
    const int err = errno;
    return fail("cannot write '" + target_ + "': " + errnoText(err));
  }
  return Status::Ok();
}

Status AtomicFile::fail(std::string message) {
  failure_ = Status::Error(std::move(message));
  discard();
  return failure_;
}

void AtomicFile::discard() {
  fd_.reset();
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

Status AtomicFile::writeChecked(const uint8_t* data, size_t size, int64_t offset) {
  if (!failure_.ok()) return failure_;
  if (!fd_.valid()) return Status::Error("the file '" + target_ + "' is not open for writing");
  const int err = writeAll(fd_.get(), data, size, offset);
  if (err != 0) return fail("cannot write '" + target_ + "': " + errnoText(err));
  return Status::Ok();
}

Status AtomicFile::write(std::span<const uint8_t> data) {
  return writeChecked(data.data(), data.size(), -1);
}

Status AtomicFile::write(std::string_view data) {
  return writeChecked(reinterpret_cast<const uint8_t*>(data.data()), data.size(), -1);
}

Status AtomicFile::writeAt(uint64_t offset, std::span<const uint8_t> data) {
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > limit || data.size() > limit - offset) {
    if (!failure_.ok()) return failure_;
    return fail("cannot write '" + target_ + "': " + errnoText(EFBIG));
  }
  return writeChecked(data.data(), data.size(), static_cast<int64_t>(offset));
}

Status AtomicFile::commit() {
  if (!failure_.ok()) {
    discard();
    return failure_;
  }
  if (committed_) return Status::Ok();
  if (!fd_.valid()) return Status::Error("the file '" + target_ + "' is not open for writing");

  int err = fsyncRetrying(fd_.get());
  if (err != 0) return fail("cannot write '" + target_ + "': " + errnoText(err));
  // close can report a delayed write error (network file systems).
  err = fd_.close();
  if (err != 0 && err != EINTR) return fail("cannot write '" + target_ + "': " + errnoText(err));
  if (::rename(tempPath_.c_str(), resolved_.c_str()) != 0) {
    err = errno;
    return fail("cannot replace '" + target_ + "': " + errnoText(err));
  }
  tempPath_.clear();
  committed_ = true;
  syncFolder(folderOf(resolved_));
  return Status::Ok();
}

void AtomicFile::cancel() {
  if (committed_) return;
  discard();
}

Status writeFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  Status status = file.open();
  if (!status.ok()) return status;
  status = file.write(bytes);
  if (!status.ok()) return status;
  return file.commit();
}

namespace {

std::string cannotRead(const std::string& path, int error) {
  return "cannot read '" + path + "': " + errnoText(error);
}

// Writes everything that can be read from in (source, whose fstat gave st)
// to out.
Status appendCopy(AtomicFile& out, const FileDescriptor& in, const struct stat& st,
                  const std::string& source) {
  // When source and target are one file the copy is taken in full before the
  // rename, so reading it is never disturbed by the writing.
  std::vector<uint8_t> buffer(kPiece);
  uint64_t copied = 0;
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::Error(cannotRead(source, errno));
    }
    if (n == 0) break;
    copied += static_cast<uint64_t>(n);
    Status status = out.write(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
    if (!status.ok()) return status;
  }
  // A source that another program cut short or rewrote meanwhile would give
  // a copy of half a file, or of two files.
  if (S_ISREG(st.st_mode)) {
    struct stat after {};
    const bool looked = ::fstat(in.get(), &after) == 0;
    const auto size = static_cast<uint64_t>(st.st_size);
    const bool shorter = copied < size || (looked && static_cast<uint64_t>(after.st_size) < size);
    if (shorter || !looked || copied != size || static_cast<uint64_t>(after.st_size) != size ||
        after.st_mtim.tv_sec != st.st_mtim.tv_sec || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec) {
      return Status::Error(changedWhileReadText(source, shorter));
    }
  }
  return Status::Ok();
}

}  // namespace

Status writePatchedCopy(AtomicFile& out, const std::string& source,
                        const std::vector<PatchPiece>& pieces) {
  const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return Status::Error(cannotRead(source, errno));
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return Status::Error(cannotRead(source, errno));
  if (S_ISDIR(st.st_mode)) return Status::Error(cannotRead(source, EISDIR));
  if (Status status = appendCopy(out, in, st, source); !status.ok()) return status;
  for (const PatchPiece& piece : pieces) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(piece.bytes.data());
    Status status = out.writeAt(piece.offset, std::span<const uint8_t>(bytes, piece.bytes.size()));
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

Status patchCopyAtomically(const std::string& source, const std::string& target,
                           const std::vector<PatchPiece>& pieces) {
  AtomicFile out(target);
  Status status = out.open();
  if (!status.ok()) return status;
  status = writePatchedCopy(out, source, pieces);
  if (!status.ok()) return status;
  return out.commit();
}

Status copyFileAtomically(const std::string& source, const std::string& target) {
  // The source first, so that a missing one is what the error names.
  const FileDescriptor in = openForReading(source);
  if (!in.valid()) return Status::Error(cannotRead(source, errno));
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return Status::Error(cannotRead(source, errno));
  if (S_ISDIR(st.st_mode)) return Status::Error(cannotRead(source, EISDIR));
  if (!S_ISREG(st.st_mode))
    return Status::Error("cannot read '" + source + "': not a regular file");
  AtomicFile out(target);
  if (Status status = out.open(); !status.ok()) return status;
  if (Status status = appendCopy(out, in, st, source); !status.ok()) return status;
  return out.commit();
}

}  // namespace core
