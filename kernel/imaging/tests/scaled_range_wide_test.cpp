// The 64-bit range of a progress bar mapped onto its steps by a shift.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "kernel/imaging/colour_convert.h"

namespace scaled_range_wide_test {

using Kelo::CKeloScaledRangeValue;

TEST(ScaledRangeValueWide, ShiftsUntilTheWidthFitsTheSteps) {
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min(), hi = std::numeric_limits<std::int64_t>::max();
  struct row {
    std::int64_t min, max;
    std::int32_t steps;
    std::int64_t stored_max;
    std::int32_t shift, upper;
  } rows[] = {
      {0, 100, 1000, 100, 0, 100},
      {5, 3, 1000, 5, 0, 0},                // max raised to min
      {0, 1000000, 1000, 1000000, 10, 976},
      {0, 1000, 0, 1000, 10, 0},            // no steps: shifted down to 0
      {0, 1000, -7, 1000, 10, 0},
      {-50, 50, 0x7FFFFFFF, 50, 0, 100},
      {lo, hi, 1000, hi, 55, 511},  // the full int64 width, 2^64 - 1
      {lo, hi, 0x7FFFFFFF, hi, 33, 0x7FFFFFFF},
      {-1, hi, 1000, hi, 54, 512},
  };
  for (const row& r : rows) {
    CKeloScaledRangeValue v;
    EXPECT_EQ(v.SetRange(r.min, r.max, r.steps), r.upper) << r.min << ".." << r.max << " in " << r.steps;
    EXPECT_EQ(v.Minimum(), r.min);
    EXPECT_EQ(v.Maximum(), r.stored_max);
    EXPECT_EQ(v.Shift(), r.shift) << r.min << ".." << r.max;
    EXPECT_EQ(v.Upper(), r.upper);
    // Every position maps within [0, upper], the ends onto the ends.
    EXPECT_EQ(v.GetValue(r.min), 0);
    EXPECT_EQ(v.GetValue(r.stored_max), r.upper);
    EXPECT_EQ(v.GetValue(lo), 0);
    EXPECT_EQ(v.GetValue(hi), r.upper);
  }
}

TEST(ScaledRangeValueWide, ClampsAndMapsPositions) {
  CKeloScaledRangeValue v;
  EXPECT_EQ(v.Minimum(), 0);
  EXPECT_EQ(v.Maximum(), 0);
  EXPECT_EQ(v.Shift(), 0);
  v.SetRange(0, 1000000, 1000);
  EXPECT_EQ(v.GetValue(1023), 0);
  EXPECT_EQ(v.GetValue(1024), 1);
  EXPECT_EQ(v.GetValue(-5), 0);
  EXPECT_EQ(v.Clamp(2000000), 1000000);
  EXPECT_EQ(v.Clamp(-1), 0);
  v.SetRange(5, 3, 1000);
  EXPECT_EQ(v.Clamp(4), 5);
  EXPECT_EQ(v.Clamp(9), 5);
}

}  // namespace scaled_range_wide_test
