// Result<T>: the value of an operation that can fail for reasons outside the
// program, or the Status that says why it failed. The one error shape of the
// programs: Status alone where there is no value, Result<T> where there is.
//
//   Result<std::string> bytes = readWholeFile(path, limit);
//   if (!bytes) return bytes.status();
//   use(*bytes);
#pragma once

#include <cassert>
#include <optional>
#include <utility>

#include "core/status.h"

namespace core {

template <typename T>
class [[nodiscard]] Result {
 public:
  // A value: the operation succeeded.
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  // A failure. REQUIRES: !status.ok().
  Result(Status status) : status_(std::move(status)) { assert(!status_.ok()); }  // NOLINT

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Ok when there is a value; the failure otherwise.
  const Status& status() const { return status_; }

  // REQUIRES: ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace core
