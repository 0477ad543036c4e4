#include "search/numberinput.h"

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstdint>

namespace quendal {
namespace {

TEST(Numbers, LeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"7.5", 7.5},   {"12abc", 12},        {"", 0},
      {"abc", 0},     {" 1 2\t3\n4", 1234}, {"-5", -5},
      {"+5", 5},      {"- 5", -5},          {"5-3", 5},
      {"1.2.3", 1.2}, {".5", 0.5},          {"1e3", 1000},
      {"1e", 1},      {"2d2x", 200},        {"\r5", 0},
      {"5\r6", 5},    {"0x10", 0},          {"1e999", INFINITY},
      {"3,5", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leadingNumber(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace quendal
