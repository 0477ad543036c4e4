// The checks that picture files get before Qt's readers decode them, one
// function per format family, and the small readers they share. Qt's readers
// stop quietly where the data ends, or read a header otherwise than it is
// meant; each check finds that first and says it in words. Internal to
// imageio.cpp and its check files.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/imageio.h"

namespace core::imagefile {

inline uint32_t readLe(const QByteArray& bytes, int offset, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

inline uint32_t readBe(const QByteArray& bytes, int offset, int width) {
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

inline std::string tooLarge(int64_t width, int64_t height) {
  return "picture too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

inline bool withinLimits(int64_t width, int64_t height) {
  return width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

inline std::string cutOff(const std::string& how) {
  return "cannot read picture: the file is cut off (" + how + ")";
}

inline std::string bytesOf(uint64_t present, uint64_t needed) {
  return std::to_string(present) + " of " + std::to_string(needed) + " bytes";
}

inline bool isPnmSpace(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The first bytes of the device, which stays where it was: the reader may
// have moved through the headers already.
inline QByteArray peekHead(QIODevice& device, qint64 count) {
  const qint64 position = device.pos();
  QByteArray head;
  if (device.seek(0)) head = device.read(count);
  device.seek(position);
  return head;
}

// Puts the device back where it was when the scope ends.
class KeepPosition {
 public:
  explicit KeepPosition(QIODevice& device) : device_(device), position_(device.pos()) {}
  ~KeepPosition() { device_.seek(position_); }
  KeepPosition(const KeepPosition&) = delete;
  KeepPosition& operator=(const KeepPosition&) = delete;

 private:
  QIODevice& device_;
  qint64 position_;
};

// Bytes of a device one at a time, read in pieces; long skips seek.
class ByteStream {
 public:
  explicit ByteStream(QIODevice& device) : device_(device), start_(device.pos()) {}
  bool next(uint8_t& byte) {
    if (at_ == buffer_.size() && !refill()) return false;
    byte = static_cast<uint8_t>(buffer_[at_++]);
    ++consumed_;
    return true;
  }
  bool skip(qint64 count) {
    if (count <= 0) return count == 0;
    const qint64 buffered = std::min(count, buffer_.size() - at_);
    at_ += buffered;
    consumed_ += buffered;
    count -= buffered;
    if (count == 0) return true;
    const qint64 target = device_.pos() + count;
    if (target > device_.size() || !device_.seek(target)) return false;
    consumed_ += count;
    return true;
  }
  // Where the next byte lies in the device.
  qint64 offset() const { return start_ + consumed_; }

 private:
  bool refill() {
    buffer_ = device_.read(qint64{64} * 1024);
    at_ = 0;
    return !buffer_.isEmpty();
  }
  QIODevice& device_;
  qint64 start_;
  qint64 consumed_ = 0;
  QByteArray buffer_;
  qint64 at_ = 0;
};

// What the look before decoding a bitmap found.
struct PreCheck {
  std::optional<std::string> problem;  // refuse the file with this message
  bool runLength = false;              // a run-length bitmap of width x height
  bool skipsPixels = false;
  int width = 0, height = 0;
};

// Each check: nothing when the file may go to the decoder, or why not.
// REQUIRES: the device holds a file of the check's format (imagekind.h)
PreCheck bitmapCheck(QIODevice& device);
std::optional<std::string> pngProblem(QIODevice& device);
std::optional<std::string> gifProblem(QIODevice& device);
std::optional<std::string> jpegProblem(QIODevice& device);
std::optional<std::string> iconProblem(QIODevice& device);
std::optional<std::string> pnmProblem(QIODevice& device);
// size: the size Qt's reader found in the header.
std::optional<std::string> xbmProblem(QIODevice& device, QSize size);
std::optional<std::string> xpmProblem(QIODevice& device);

}  // namespace core::imagefile
