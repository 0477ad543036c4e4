#include "textprobe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace core {

bool hasBinaryData(const std::string& path) {
  // Non-blocking, so that opening a FIFO returns at once; the regular-file
  // test below then turns it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;

  std::array<char, kBinaryProbeBytes> buffer;
  size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  return std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(filled), '\0') !=
         buffer.begin() + static_cast<std::ptrdiff_t>(filled);
}

}  // namespace core
