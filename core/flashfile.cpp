#include "core/flashfile.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <mutex>
#include <utility>

namespace core {
namespace {

// A fullflash is read as a whole, by length and offset; only regular files
// have both. Returns 0 or the errno that describes why this one does not do.
int checkRegular(int fd, struct stat& info) {
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  return 0;
}

// Guarding the mappings against a file cut short.
//
// Reading a mapped page that lies wholly past the end of a file raises
// SIGBUS. Reading in pieces instead would cost the searches their speed, so
// the mappings stay and one process-wide handler, installed with the first
// mapping, takes such faults: when the address lies in a registered range,
// it maps anonymous zero pages over the whole range (MAP_FIXED), sets that
// range's flag and returns, so the faulting read runs again and reads 0.
// Returning from the handler, rather than jumping out of the search, leaves
// no C++ frame half unwound and no lock held; the search merely runs on to
// its end over zeros, and its caller sees the flag and throws the results
// away. Replacing the whole range at once costs one mapping call, however
// many pages were lost.
//
// The handler touches only lock-free atomics, mmap (a plain system call on
// Linux, though POSIX does not list it as safe in a handler), sigaction and
// raise, and keeps errno. A range is registered by the thread that maps it and
// stays registered until it is unmapped; slots are claimed with an atomic
// exchange, so mappings on several threads do not disturb one another. Any
// other SIGBUS goes to the handler that was there before (a sanitizer's, for
// example) or, when there was none, takes its default action.
struct GuardSlot {
  std::atomic<bool> claimed{false};
  std::atomic<const void*> begin{nullptr};  // nullptr: the slot guards nothing
  std::atomic<size_t> length{0};
  std::atomic<bool> cutShort{false};
};
constexpr int kGuardSlots = 256;
GuardSlot guardSlots[kGuardSlots];
struct sigaction previousBusAction {};
std::once_flag busHandlerInstalled;

void passOnBus(int signal, siginfo_t* info, void* context) {
  if ((previousBusAction.sa_flags & SA_SIGINFO) != 0 && previousBusAction.sa_sigaction != nullptr) {
    previousBusAction.sa_sigaction(signal, info, context);
    return;
  }
  if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN &&
      previousBusAction.sa_handler != nullptr) {
    previousBusAction.sa_handler(signal);
    return;
  }
  // The default action: a fault raised by the hardware happens again on
  // return and now ends the process; one sent by kill() is sent again (it
  // stays blocked until this handler returns).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

void onBus(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  if (info != nullptr && info->si_code > 0) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GuardSlot& slot : guardSlots) {
      const void* begin = slot.begin.load(std::memory_order_acquire);
      if (begin == nullptr) continue;
      const auto from = reinterpret_cast<uintptr_t>(begin);
      const size_t length = slot.length.load(std::memory_order_acquire);
      if (address < from || address - from >= length) continue;
      // Pages of the mapping are replaced, not written to: the const of the
      // readers' view does not apply.
      void* zeros = ::mmap(const_cast<void*>(begin), length, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      if (zeros == MAP_FAILED) break;
      slot.cutShort.store(true, std::memory_order_release);
      errno = savedErrno;
      return;
    }
  }
  errno = savedErrno;
  passOnBus(signal, info, context);
}

void installBusHandler() {
  // The handler before ours is known before ours can run.
  ::sigaction(SIGBUS, nullptr, &previousBusAction);
  struct sigaction action {};
  action.sa_sigaction = &onBus;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

// Registers [begin, begin + length) rounded out to whole pages; -1 when every
// slot is taken.
int guardRange(const void* begin, size_t length) {
  std::call_once(busHandlerInstalled, installBusHandler);
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<uintptr_t>(begin);
  const uintptr_t to = (from + length + page - 1) / page * page;
  for (int i = 0; i < kGuardSlots; ++i) {
    GuardSlot& slot = guardSlots[i];
    if (slot.claimed.exchange(true, std::memory_order_acq_rel)) continue;
    slot.cutShort.store(false, std::memory_order_relaxed);
    slot.length.store(to - from, std::memory_order_release);
    slot.begin.store(begin, std::memory_order_release);
    return i;
  }
  return -1;
}

void unguardRange(int index) {
  GuardSlot& slot = guardSlots[index];
  slot.begin.store(nullptr, std::memory_order_release);
  slot.length.store(0, std::memory_order_release);
  slot.claimed.store(false, std::memory_order_release);
}

int64_t modifiedNsOf(const struct stat& info) {
  return int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}

}  // namespace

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
  const FileDescriptor fd = openForReading(path);
  if (!fd.valid()) return std::nullopt;
  struct stat info {};
  if (checkRegular(fd.get(), info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

MappedFile::~MappedFile() { reset(); }

MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    open_ = std::exchange(other.open_, false);
    fd_ = std::move(other.fd_);
    guard_ = std::exchange(other.guard_, -1);
    modifiedNs_ = std::exchange(other.modifiedNs_, 0);
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

void MappedFile::reset() {
  if (data_ != nullptr && size_ > 0) {
    ::munmap(const_cast<uint8_t*>(data_), size_);
  }
  // The range stays guarded until nothing of this file is mapped there.
  if (guard_ >= 0) unguardRange(guard_);
  fd_.reset();
  data_ = nullptr;
  size_ = 0;
  open_ = false;
  guard_ = -1;
  modifiedNs_ = 0;
  path_.clear();
}

Status MappedFile::open(const std::string& path) {
  reset();
  FileDescriptor fd = openForReading(path);
  if (!fd.valid()) return Status::Error(errnoText(errno));
  struct stat info {};
  if (const int error = checkRegular(fd.get(), info); error != 0) {
    return Status::Error(errnoText(error));
  }
  const auto length = static_cast<uint64_t>(info.st_size);
  if (length > std::numeric_limits<size_t>::max()) return Status::Error(errnoText(EFBIG));
  if (length > 0) {
    // mmap refuses a length of 0; an empty file is simply an empty view.
    void* mapped =
        ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (mapped == MAP_FAILED) return Status::Error(errnoText(errno));
    guard_ = guardRange(mapped, static_cast<size_t>(length));
    if (guard_ < 0) {
      ::munmap(mapped, static_cast<size_t>(length));
      return Status::Error("too many files are mapped at once");
    }
    // The searches read the image front to back once; start the reading ahead.
    ::madvise(mapped, static_cast<size_t>(length), MADV_SEQUENTIAL);
    ::madvise(mapped, static_cast<size_t>(length), MADV_WILLNEED);
    data_ = static_cast<const uint8_t*>(mapped);
  }
  size_ = length;
  open_ = true;
  modifiedNs_ = modifiedNsOf(info);
  path_ = path;
  fd_ = std::move(fd);
  return Status::Ok();
}

bool MappedFile::cutShort() const {
  return guard_ >= 0 && guardSlots[guard_].cutShort.load(std::memory_order_acquire);
}

Status MappedFile::checkUnchanged() const {
  if (!open_) return Status::Ok();
  struct stat info {};
  const bool looked = fd_.valid() && ::fstat(fd_.get(), &info) == 0;
  const bool shorter = cutShort() || (looked && static_cast<uint64_t>(info.st_size) < size_);
  if (!shorter && looked && static_cast<uint64_t>(info.st_size) == size_ &&
      modifiedNsOf(info) == modifiedNs_) {
    return Status::Ok();
  }
  return Status::Error(changedWhileReadText(path_, shorter));
}

std::string changedWhileReadText(const std::string& path, bool cutShort) {
  return "the file " + path + " has changed" + (cutShort ? " (cut short)" : "") +
         " while it was read";
}

std::optional<FileStamp> stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  stamp.inode = st.st_ino;
  stamp.device = st.st_dev;
  return stamp;
}

}  // namespace core
