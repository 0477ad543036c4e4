#include "numberinput.h"

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstdint>

namespace quendal {
namespace {

TEST(Numbers, RoundHalfEvenAndDivision) {
  struct Case {
    double in, out;
  } cases[] = {{2.5, 2},  {3.5, 4},  {-2.5, -2}, {-3.5, -4},
               {7.49, 7}, {7.51, 8}, {0.5, 0},   {-0.4, 0}};
  for (const Case& c : cases) EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;

  struct Div {
    int64_t n, d, q;
  } divs[] = {{512, 1024, 0},  {1536, 1024, 2},     {2560, 1024, 2},
              {1537, 1024, 2}, {1535, 1024, 1},     {-1536, 1024, -2},
              {7, 1000, 0},    {250000, 1000, 250}, {INT64_MAX, 2, INT64_MAX / 2 + 1}};
  for (const Div& d : divs) EXPECT_EQ(divideRoundHalfEven(d.n, d.d), d.q) << d.n << "/" << d.d;
}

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
