// The fullflash as the visual search reads it: opened once when a search
// begins, then one read of N bytes per row at a 1-based position, with the
// bytes that the file does not hold read as 0 (so they show as background
// pixels). The length is taken when the file is opened. Not copyable.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/posixfile.h"
#include "core/status.h"

namespace core {

class FlashRowReader {
 public:
  FlashRowReader() = default;
  ~FlashRowReader();
  FlashRowReader(const FlashRowReader&) = delete;
  FlashRowReader& operator=(const FlashRowReader&) = delete;
  FlashRowReader(FlashRowReader&& other) noexcept;
  FlashRowReader& operator=(FlashRowReader&& other) noexcept;

  // Opens for reading; the error names the file's problem ("No such file or
  // directory", "Is a directory").
  Status open(const std::string& path);
  void close();
  bool isOpen() const { return fd_.valid(); }
  // L: the length in bytes at open().
  uint64_t length() const { return length_; }

  // Reads out.size() bytes at the 1-based position. Bytes that lie past the
  // end of the file (or before position 1, or that a failed read did not
  // deliver) are 0, so they show as background pixels. Returns how many
  // bytes came from the file.
  size_t readRow(int64_t position, std::span<uint8_t> out) const;
  // The same as a row text for PutLine: one character per byte.
  std::string readRowText(int64_t position, int16_t rowWidth) const;

 private:
  FileDescriptor fd_;
  uint64_t length_ = 0;
};

}  // namespace core
