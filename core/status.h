// Status: the outcome of an operation that can fail for reasons outside the
// program (files, disks, user input). Either ok, or an error with a message
// meant for the user ("Permission denied", "No space left on device", ...).
// An error may carry a code, for the few callers that answer some failures
// differently from the rest.
#pragma once

#include <string>
#include <utility>

namespace core {

enum class StatusCode {
  Error,      // any failure
  NotFound,   // what the operation needed is not there
  Refused,    // the operation declined to touch what it was given
  Overflow,   // a number did not fit (MathError's overflow)
  NotOpened,  // a file could not be opened at all, so nothing of it was read
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(std::string message, StatusCode code = StatusCode::Error) {
    return Status(std::move(message), true, code);
  }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return message_; }
  // REQUIRES: !ok().
  StatusCode code() const { return code_; }

 private:
  Status(std::string message, bool failed, StatusCode code)
      : failed_(failed), code_(code), message_(std::move(message)) {}
  bool failed_ = false;
  StatusCode code_ = StatusCode::Error;
  std::string message_;
};

}  // namespace core
