/*
 * Reads rows of bytes from a file or device without loading it whole. open() fixes the descriptor
 * and the length, and each row is then fetched with pread at its own offset, so reads share no
 * file position and may come in any order. Whatever a row asks for outside the file comes back as
 * 0.
 */
#include "search/rowreader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace core {

FlashRowReader::~FlashRowReader() { close(); }

FlashRowReader::FlashRowReader(FlashRowReader&& other) noexcept
    : fd_(std::move(other.fd_)), length_(std::exchange(other.length_, 0)) {}

FlashRowReader& FlashRowReader::operator=(FlashRowReader&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::move(other.fd_);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

Status FlashRowReader::open(const std::string& path) {
  // Closed first, so a failed open leaves the reader empty instead of on its former file.
  close();
  if (path.empty()) return Status::Error("No file name given");
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Status::Error(errnoText(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Status::Error(errnoText(errno));
  // Opening a directory for reading succeeds, so it has to be refused here.
  if (S_ISDIR(st.st_mode)) return Status::Error(errnoText(EISDIR));
  uint64_t length = 0;
  if (S_ISREG(st.st_mode)) {
    length = static_cast<uint64_t>(st.st_size);
  } else {
    // A device: its length is where its end lies, if it has one.
    const off_t end = ::lseek(fd.get(), 0, SEEK_END);
    length = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  fd_ = std::move(fd);
  length_ = length;
  return Status::Ok();
}

void FlashRowReader::close() {
  fd_.reset();
  length_ = 0;
}

// Positions count from 1. For position -1 and four bytes, offset is -2: two bytes stay 0 and the
// file's first two follow.
size_t FlashRowReader::readRow(int64_t position, std::span<uint8_t> out) const {
  std::fill(out.begin(), out.end(), uint8_t{0});
  if (!fd_.valid() || out.empty()) return 0;
  // Bytes before the first one stay 0; the rest is read from offset 0 on.
  int64_t offset = position - 1;
  size_t skip = 0;
  if (offset < 0) {
    if (-offset >= static_cast<int64_t>(out.size())) return 0;
    skip = static_cast<size_t>(-offset);
    offset = 0;
  }
  size_t done = 0;
  while (skip + done < out.size()) {
    const ssize_t got = ::pread(fd_.get(), out.data() + skip + done, out.size() - skip - done,
                                offset + static_cast<int64_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // At the end of the file or on an error, the rest of the row keeps its zeros.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

std::string FlashRowReader::readRowText(int64_t position, int16_t rowWidth) const {
  std::string row(rowWidth > 0 ? static_cast<size_t>(rowWidth) : 0, '\0');
  readRow(position, {reinterpret_cast<uint8_t*>(row.data()), row.size()});
  return row;
}

}  // namespace core
