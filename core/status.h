// Status: the outcome of an operation that can fail for reasons outside the
// program (files, disks, user input). Either ok, or an error with a message
// meant for the user ("Permission denied", "No space left on device", ...).
#pragma once

#include <string>
#include <utility>

namespace core {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message), true); }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return message_; }

 private:
  Status(std::string message, bool failed) : failed_(failed), message_(std::move(message)) {}
  bool failed_ = false;
  std::string message_;
};

}  // namespace core
