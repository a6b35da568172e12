// The locale-free decimal reader at the ends of the double range.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kernel/foundation/parse.h"

namespace parse_conformance_test {

namespace {

// Numbers whose power of ten lies below -308 although the value itself is a
// normal double (the digits carry it back up), next to true underflows.
TEST(ParseConformance, DecimalPowersBelowTheDoubleRange) {
  struct Case {
    const char* text;
    bool representable;
  } const cases[] = {
      {"123456789e-310", true},                     // 1.23456789e-302
      {"1234567890123456789012345e-330", true},     // 1.23e-306
      {"0.00000000001e-300", true},                 // power -311, value 1e-311 (subnormal)
      {"1e-320", true},                             // subnormal
      {"1e-400", false},                            // below every double
      {"-12e-999", false},                          //
  };
  for (const auto& c : cases) {
    errno = 0;
    const char* end = nullptr;
    const double v = Kelo::xstrtod(c.text, &end);
    EXPECT_EQ(end, c.text + std::strlen(c.text)) << c.text;
    double values[1] = {-1};
    const std::size_t n = Kelo::xparse_separated_numbers(c.text, values, 1, false, ',');
    if (c.representable) {
      const double expected = std::strtod(c.text, nullptr);
      EXPECT_NE(v, 0) << c.text;
      EXPECT_LE(std::fabs(v - expected), std::fabs(expected) * 1e-15 + 1e-323) << c.text;
      EXPECT_EQ(n, 1u) << c.text;
    } else {
      EXPECT_EQ(v, 0) << c.text;
      EXPECT_EQ(errno, ERANGE) << c.text;
      EXPECT_EQ(n, 0u) << c.text;  // a range error fails the list
    }
  }
}

}  // namespace

}  // namespace parse_conformance_test
