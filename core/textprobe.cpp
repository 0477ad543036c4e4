#include "core/textprobe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/posixfile.h"

namespace core {

bool hasBinaryData(const std::string& path) {
  // Non-blocking, so that opening a FIFO returns at once; the regular-file
  // test below then turns it away.
  const FileDescriptor fd = openForReading(path);
  if (!fd.valid()) return false;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;

  std::array<char, kBinaryProbeBytes> buffer;
  size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t n = ::read(fd.get(), buffer.data() + filled, buffer.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
  // UTF-16 text (with its byte-order mark, as Windows editors save
  // "Unicode") holds a NUL byte in every ASCII character; there binary data
  // shows as a NUL character, two zero bytes at an even offset.
  const bool utf16 = filled >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                                     (bytes[0] == 0xFE && bytes[1] == 0xFF));
  if (utf16) {
    for (size_t i = 2; i + 1 < filled; i += 2)
      if (bytes[i] == 0 && bytes[i + 1] == 0) return true;
    return false;
  }
  return std::find(bytes, bytes + filled, 0) != bytes + filled;
}

}  // namespace core
