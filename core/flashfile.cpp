#include "flashfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include "mathconv.h"

namespace core {
namespace {

std::string errnoText(int error) { return std::strerror(error); }

// Closes a descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now so that a failing close can be reported; returns errno or 0.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Opens for reading without ever blocking: O_NONBLOCK keeps a FIFO from
// hanging the window while it waits for a writer.
int openForReading(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A fullflash is read as a whole, by length and offset; only regular files
// have both. Returns 0 or the errno that describes why this one does not do.
int checkRegular(int fd, struct stat& info) {
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  return 0;
}

}  // namespace

bool existFile(const std::string& path) { return checkReadableFile(path).ok(); }

FileCheck checkReadableFile(const std::string& path) {
  auto problem = [](FileCheck::Problem kind, std::string reason) {
    FileCheck check;
    check.problem = kind;
    check.reason = std::move(reason);
    return check;
  };
  auto fromErrno = [&](int error) {
    return problem(error == ENOENT ? FileCheck::Missing : FileCheck::Unreadable, errnoText(error));
  };
  auto ofType = [&](const struct stat& info) {
    return problem(FileCheck::NotRegular,
                   S_ISDIR(info.st_mode) ? errnoText(EISDIR) : "not a regular file");
  };
  if (path.empty()) return fromErrno(ENOENT);
  // The type first: opening a FIFO or a device, even without blocking, is
  // no business of a routine that only wants to know.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fromErrno(errno);
  if (!S_ISREG(info.st_mode)) return ofType(info);
  // The rights, and the type once more: the path may have been replaced in
  // between, and the open does not wait if it now names a FIFO.
  FileDescriptor fd(openForReading(path));
  if (!fd.valid()) return fromErrno(errno);
  if (::fstat(fd.get(), &info) != 0) return fromErrno(errno);
  if (!S_ISREG(info.st_mode)) return ofType(info);
  return {};
}

std::string unreadableReason(const std::string& path) { return checkReadableFile(path).reason; }

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (!a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
      sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) {
    return true;
  }
  // The names: absolute, without "." and "..", compared ignoring case.
  auto name = [](const std::string& path) {
    std::error_code ignored;
    std::string text = std::filesystem::absolute(path, ignored).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  return !a.empty() && !b.empty() && name(a) == name(b);
}

std::optional<uint64_t> fileLength(const std::string& path) {
  FileDescriptor fd(openForReading(path));
  if (!fd.valid()) return std::nullopt;
  struct stat info {};
  if (checkRegular(fd.get(), info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

MappedFile::~MappedFile() { reset(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(other.data_), size_(other.size_), open_(other.open_) {
  other.data_ = nullptr;
  other.size_ = 0;
  other.open_ = false;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = other.data_;
    size_ = other.size_;
    open_ = other.open_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.open_ = false;
  }
  return *this;
}

void MappedFile::reset() {
  if (data_ != nullptr && size_ > 0) {
    ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
  }
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

Status MappedFile::open(const std::string& path) {
  reset();
  FileDescriptor fd(openForReading(path));
  if (!fd.valid()) return Status::Error(errnoText(errno));
  struct stat info {};
  if (const int error = checkRegular(fd.get(), info); error != 0) {
    return Status::Error(errnoText(error));
  }
  const auto length = static_cast<uint64_t>(info.st_size);
  if (length > std::numeric_limits<size_t>::max()) return Status::Error(errnoText(EFBIG));
  if (length == 0) {
    // mmap refuses a length of 0; an empty file is simply an empty view.
    open_ = true;
    return Status::Ok();
  }
  void* mapped = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (mapped == MAP_FAILED) return Status::Error(errnoText(errno));
  // The searches read the image front to back once; start the reading ahead.
  ::madvise(mapped, static_cast<size_t>(length), MADV_SEQUENTIAL);
  ::madvise(mapped, static_cast<size_t>(length), MADV_WILLNEED);
  data_ = static_cast<const uint8_t*>(mapped);
  size_ = length;
  open_ = true;
  return Status::Ok();
}

WriteHexResult WriteHexAt(const std::string& hex, const std::string& path, int32_t& position,
                          std::string* error) {
  auto fail = [error](int code) {
    if (error != nullptr) *error = errnoText(code);
    return WriteHexResult::Failed;
  };
  if (!existFile(path)) return WriteHexResult::NotOpened;
  if (position < 0) return fail(EINVAL);

  // Pairs of digits become bytes; a lone last digit is a byte of its own value.
  std::vector<uint8_t> bytes;
  bytes.reserve(hex.size() / 2 + 1);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(hexPairToByte(hex[i], hex[i + 1]));
  if (hex.size() % 2 == 1) bytes.push_back(hexDigitValue(hex.back()));
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() - position)) {
    return fail(EFBIG);
  }

  int raw;
  do {
    raw = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  } while (raw < 0 && errno == EINTR);
  FileDescriptor fd(raw);
  if (!fd.valid()) return fail(errno);

  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd.get(), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(position) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      position += static_cast<int32_t>(done);
      return fail(code);
    }
    if (n == 0) {
      position += static_cast<int32_t>(done);
      return fail(EIO);
    }
    done += static_cast<size_t>(n);
  }
  position += static_cast<int32_t>(done);
  // Delayed write errors (a full disk over NFS) surface at close.
  if (const int code = fd.close(); code != 0) return fail(code);
  return WriteHexResult::Written;
}

std::optional<FileStamp> stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.device = static_cast<uint64_t>(st.st_dev);
  return stamp;
}

}  // namespace core
