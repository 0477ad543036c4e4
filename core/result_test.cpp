#include "core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace core {
namespace {

Result<int> half(int n) {
  if (n % 2 != 0) return Status::Error(std::to_string(n) + " is odd");
  return n / 2;
}

TEST(Result, HoldsAValueOrTheStatusThatSaysWhy) {
  const Result<int> even = half(8);
  ASSERT_TRUE(even.ok());
  EXPECT_EQ(*even, 4);
  EXPECT_TRUE(even.status().ok());

  const Result<int> odd = half(7);
  EXPECT_FALSE(odd.ok());
  EXPECT_FALSE(static_cast<bool>(odd));
  EXPECT_EQ(odd.status().message(), "7 is odd");
}

TEST(Result, MovesItsValueOut) {
  Result<std::unique_ptr<std::string>> owned(std::make_unique<std::string>("bytes"));
  ASSERT_TRUE(owned.ok());
  const std::unique_ptr<std::string> taken = std::move(owned).value();
  EXPECT_EQ(*taken, "bytes");
}

}  // namespace
}  // namespace core
