// Date-time values at the edges of the calendar and the text forms of
// fractions of a second.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kernel/foundation/systime.h"

namespace dtfmt_conformance_test {

namespace {

using Kelo::dt;
using Kelo::dtEx;
using Kelo::milliseconds;
using Kelo::systime;

constexpr std::int64_t day_ms = 86400000;

// Days of the chronological Julian count at the ends of the range the text
// forms can hold (Gregorian days from proleptic ordinals + 1721425, Julian
// days from the integer Julian-calendar day formula).
TEST(DateTimeConformance, CalendarEdges) {
  struct Case {
    int y, m, d;
    std::int64_t day;
    int dow;  // 0 Monday
  } const cases[] = {
      {1, 1, 1, 1721424, 5},        // year 1, Julian
      {9999, 12, 31, 5373484, 4},   // the last four-digit year
      {1600, 2, 29, 2305507, 1},    // a Gregorian leap day of a century year
      {1500, 2, 29, 2268992, 5},    // Julian: every fourth year is a leap year
      {-1, 12, 31, 1721057, 2},     // a negative year
      {4, 2, 29, 1722578, 4},       //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    const systime t(c.y, c.m, c.d, 23, 59, 59, 999, milliseconds(0));
    EXPECT_EQ(t.value(), c.day * day_ms + day_ms - 1);
    const dt back = t.universal_time();
    EXPECT_EQ(back.year, c.y);
    EXPECT_EQ(back.month, c.m);
    EXPECT_EQ(back.day, c.d);
    EXPECT_EQ(back.hour, 23);
    EXPECT_EQ(back.millisecond, 999);
    EXPECT_EQ(back.day_of_week, c.dow);
  }
  // Days of the reform gap count as Julian dates.
  EXPECT_EQ(systime(1582, 10, 10, 0, 0, 0, 0, milliseconds(0)).value(), 2299166 * day_ms);
}

// The edges written and read back through the text forms.
TEST(DateTimeConformance, EdgeYearsRoundTripThroughText) {
  struct Case {
    const char* text;
    int format;
    int year;
  } const cases[] = {
      {"0001/01/01 00:00:00", 2, 1},
      {"9999/12/31 23:59:59.999", 4, 9999},
      {"1582/10/15", 6, 1582},
      {"1600/02/29", 6, 1600},
      {"00010101", 26, 1},
  };
  for (const auto& c : cases) {
    dt d;
    ASSERT_EQ(systime::parse(c.text, d), c.format) << c.text;
    EXPECT_EQ(d.year, c.year) << c.text;
    char back[32];
    ASSERT_TRUE(systime::format(c.format, d, back, sizeof back)) << c.text;
    EXPECT_STREQ(back, c.text);
  }
  dt d;
  EXPECT_EQ(systime::parse("1700/02/29", d), -1);  // not a Gregorian leap year
  EXPECT_EQ(systime::parse("9999/12/32", d), -1);
}

// A fraction read from text is the double nearest to its decimal value.
TEST(DateTimeConformance, FractionsAreTheNearestDouble) {
  struct Case {
    const char* text;
    double fraction;
    int millisecond;
  } const cases[] = {
      {"2024/03/05 09:07:03.3", 0.3, 300},
      {"2024/03/05 09:07:03.045", 0.045, 45},
      {"2024/03/05 09:07:03,7", 0.7, 700},
      {"2024/03/05 09:07:03.123456789", 0.123456789, 123},
      {"2024/03/05 09:07:03.99999", 0.99999, 999},
      {"20240305090703045", 0.045, 45},  // compact form
  };
  for (const auto& c : cases) {
    dtEx d;
    ASSERT_GE(systime::parse(c.text, d), 0) << c.text;
    EXPECT_EQ(d.fraction, c.fraction) << c.text;  // exact, not merely near
    EXPECT_EQ(d.millisecond, c.millisecond) << c.text;
  }
  dtEx a, b;
  ASSERT_EQ(systime::parse("2024/03/05 09:07:03.3", a), 4);
  ASSERT_EQ(systime::parse("2024/03/05 09:07:03.300", b), 4);
  EXPECT_EQ(Kelo::Compare(a, b), 0);  // the same instant however many digits
  dtEx interval;
  ASSERT_EQ(systime::parse_interval("01:02:03.3", interval), 24);
  EXPECT_EQ(interval.fraction, 0.3);
}

}  // namespace

}  // namespace dtfmt_conformance_test
