// Corners of printf-style formatting where the C library's text is the
// reference, and formats whose text could never fit.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "kernel/foundation/kelo_string.h"

namespace format_conformance_test {

namespace {

// Alternate forms and zero precision of the integer conversions.
TEST(FormatConformance, AlternateFormsMatchTheCLibrary) {
  struct Case {
    const char* fmt;
    unsigned value;
  } const cases[] = {
      {"%#.0o", 0},   // zero at precision 0 still prints the octal '0'
      {"%#o", 0},     //
      {"%#o", 8},     //
      {"%#.3o", 8},   // precision already gives the leading zero
      {"%#5.0o|", 0}, //
      {"%#.0x", 0},   // hex prints nothing: no prefix for 0
      {"%#x", 0},     //
      {"%#X", 255},   //
      {"%.0u", 0},    //
      {"%-#6o|", 9},  //
      {"%#06x", 26},  // zeros go after the prefix
  };
  for (const auto& c : cases) {
    char expected[64], got[64];
    std::snprintf(expected, sizeof expected, c.fmt, c.value);
    EXPECT_EQ(Kelo::format_to(got, sizeof got, c.fmt, c.value), int(std::strlen(expected))) << c.fmt;
    EXPECT_STREQ(got, expected) << c.fmt;
  }
  char got[16];
  Kelo::format_to(got, sizeof got, "%.0d|%+.0d", 0, 0);
  EXPECT_STREQ(got, "|+");
}

// A precision that makes the text longer than INT_MAX units fails at once
// (this test would otherwise run for minutes and use gigabytes).
TEST(FormatConformance, TextsBeyondIntMaxFailWithoutBeingProduced) {
  struct Case {
    const char* fmt;
    double value;
  } const cases[] = {
      {"%.2147483647f", 1.0},   //
      {"%.2147483646f", 1.0},   // "1." and the digits: one unit too many
      {"%.2147483647e", -2.5},  //
      {"%#.2147483647g", 1.0},  // the alternate form keeps every digit
      {"%.2147483647a", 1.0},   //
      {"ab%2147483646f", 1.0},  // the width alone
  };
  for (const auto& c : cases) {
    char buf[32] = "x";
    EXPECT_EQ(Kelo::format_to(buf, sizeof buf, c.fmt, c.value), -1) << c.fmt;
    EXPECT_STREQ(buf, "") << c.fmt;
  }
  char buf[32];
  EXPECT_EQ(Kelo::format_to(buf, sizeof buf, "%.2147483647Lf", 1.0L), -1);
  // Plain "%g" drops trailing zeros, so a huge precision is harmless.
  EXPECT_EQ(Kelo::format_to(buf, sizeof buf, "%.2147483647g", 1.5), 3);
  EXPECT_STREQ(buf, "1.5");
  // Non-finite values ignore the precision.
  EXPECT_EQ(Kelo::format_to(buf, sizeof buf, "%.2147483647f", HUGE_VAL), 3);
  EXPECT_STREQ(buf, "inf");

  EXPECT_THROW(Kelo::fixed_format16(u"%.2147483647f", 1.0), std::invalid_argument);
}

}  // namespace

}  // namespace format_conformance_test
