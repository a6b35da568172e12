// Round axis ranges (numeric, logarithmic and clock steps), tick label
// texts and the tick loop's bounds on degenerate axes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "ui/graph/graph_container.h"
#include "ui/graph/graph_scale.h"
#include "ui/graph/tests/graph_test_util.h"

namespace graph_scale_test {

using namespace Kelo;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using graph_test::utc_zone;

}  // namespace

TEST(NormalizeScale, RangesAndPitches) {
  struct row {
    double min, max;
    int divisions;
    bool log;
    bool ok;
    graph_range want;
  };
  // The division count is a target, not a limit: 1000 over 4 asks for 250, and the round step 200
  // gives five. For -3.7 to 12.2 over 8 the step of about 1.99 becomes 2, and the ends move out to
  // its multiples -4 and 14.
  const row rows[] = {
      {0, 97, 10, false, true, {0, 100, 10}},
      {0, 1, 5, false, true, {0, 1, 0.2}},
      {-3.7, 12.2, 8, false, true, {-4, 14, 2}},
      {0, 1000, 4, false, true, {0, 1000, 200}},
      {1, 6, 5, true, true, {1, 6, 1}},
      // Degenerate: no width, reversed, not a number, infinite, no divisions.
      {5, 5, 10, false, false, {0, 1, 1}},
      {10, 0, 10, false, false, {0, 1, 1}},
      {std::nan(""), 1, 10, false, false, {0, 1, 1}},
      {0, inf, 10, false, false, {0, 1, 1}},
      {-inf, inf, 10, false, false, {0, 1, 1}},
      {0, 10, 0, false, false, {0, 1, 1}},
      {0, 10, -3, false, false, {0, 1, 1}},
  };
  for (const row& r : rows) {
    // After a refused input the range has to read 0 to 1 with pitch 1, so a caller that ignores
    // the result still has a usable axis.
    graph_range out;
    EXPECT_EQ(normalize_scale(out, r.min, r.max, r.divisions, r.log), r.ok) << r.min << " " << r.max;
    // Compared with a tolerance because steps such as 0.2 have no exact double.
    EXPECT_NEAR(out.min, r.want.min, 1e-9) << r.min << " " << r.max;
    EXPECT_NEAR(out.max, r.want.max, 1e-9) << r.min << " " << r.max;
    EXPECT_NEAR(out.pitch, r.want.pitch, 1e-9) << r.min << " " << r.max;
  }
}

TEST(NormalizeScale, LogAxesTakeWholeStepsAndHugeRangesStayFinite) {
  graph_range out;
  // Three decades over 10 divisions would give a step of 0.3, which is raised to one whole decade.
  ASSERT_TRUE(normalize_scale(out, 0, 3, 10, true));
  EXPECT_EQ(out.pitch, 1);
  EXPECT_EQ(out.min, std::floor(out.min));
  EXPECT_EQ(out.max, std::ceil(out.max));
  ASSERT_TRUE(normalize_scale(out, -1e300, 1e300, 10, false));
  EXPECT_TRUE(std::isfinite(out.min) && std::isfinite(out.max) && out.pitch > 0);
  // The pitch never falls below the spacing of doubles at the maximum.
  ASSERT_TRUE(normalize_scale(out, 1e16, 1e16 + 4, 10, false));
  // Doubles near 1e16 are 2 apart, while 4 over 10 divisions would give 0.4, a step lost when
  // added to the maximum.
  EXPECT_GE(out.pitch, std::nextafter(out.max, inf) - out.max);
}

TEST(NormalizeScaleTime, ClockSteps) {
  utc_zone zone;
  struct row {
    systime base;
    // ms_per_unit gives the unit of min and max: 1000 for seconds, 60000 for minutes.
    double min, max, ms_per_unit;
    int divisions;
    graph_range want;
  };
  const systime midnight(2024, 3, 1, 0, 0, 0);
  const systime late(2024, 3, 1, 23, 10, 0);
  // From 23:10, two hours over 4 divisions give a step of 1800 s. The half hour before is 23:00,
  // at -600, and the one after the end at 01:10 is 01:30, at 8400. In the last row 40 over 2 asks
  // for 20, which lies midway between 10 and 30.
  const row rows[] = {
      {midnight, 0, 3600, 1000, 6, {0, 3600, 600}},
      {midnight, 0, 30 * 86400.0, 1000, 10, {0, 30 * 86400.0, 3 * 86400.0}},
      {midnight, 0, 120, 60000, 4, {0, 120, 30}},
      // Across midnight: ticks on whole half hours counted from midnight.
      {late, 0, 7200, 1000, 4, {-600, 8400, 1800}},
      // Equal distance to two steps: the smaller wins.
      {midnight, 0, 40, 1000, 2, {0, 40, 10}},
  };
  for (const row& r : rows) {
    graph_range out;
    ASSERT_TRUE(normalize_scale_time(out, r.base, r.min, r.max, r.ms_per_unit, r.divisions));
    EXPECT_DOUBLE_EQ(out.min, r.want.min);
    EXPECT_DOUBLE_EQ(out.max, r.want.max);
    EXPECT_DOUBLE_EQ(out.pitch, r.want.pitch);
  }
  graph_range untouched{7, 8, 9};
  EXPECT_FALSE(normalize_scale_time(untouched, midnight, std::nan(""), 10, 1000, 5));
  EXPECT_FALSE(normalize_scale_time(untouched, midnight, 0, inf, 1000, 5));
  // A refused time range leaves the output as it was, so the caller keeps its previous scale.
  EXPECT_EQ(untouched.pitch, 9);
}

TEST(AxisLabels, NumbersLogarithmsAndClockTimes) {
  utc_zone zone;
  graph_data_container box;
  gobject_axis a = box.create_x_axis();
  // 2.25 is exact in binary, so one decimal is a true tie and goes to the even digit, 2.2 and not
  // 2.3.
  EXPECT_EQ(std::u16string(a.get_value_string(2.25).GetString()), u"2.2");
  a.set_guide_text_scale(100);
  EXPECT_EQ(std::u16string(a.get_value_string(0.5).GetString()), u"50.0");
  a.set_guide_text_scale(1);
  a.set_log_scale(true);
  // The value is an exponent: -3 is written as 0.001, with more decimals than the usual one so
  // that it does not shrink to 0.0.
  EXPECT_EQ(std::u16string(a.get_value_string(-3).GetString()), u"0.001");
  EXPECT_EQ(std::u16string(a.get_value_string(2).GetString()), u"100.0");

  gobject_axis t = box.create_x_axis();
  // At 1000 ms per unit the values are seconds from 23:59:00, so midnight, and with it a new
  // month, comes at 60.
  t.set_absolute_time(true, systime(2024, 1, 31, 23, 59, 0), 1000);
  t.set_range(120, 30);
  gobject_axis_impl& ti = *t.impl();
  // A label on another day than the one before it gets the date first.
  EXPECT_EQ(ti.label_text(90, 30, 0, nullptr), u"02/01\n00:00:30");
  // The second argument is the value of the label before. 0 and 30 fall on the same day, so no
  // date is written.
  EXPECT_EQ(ti.label_text(30, 0, 0, nullptr), u"23:59:30");
  // A value equal to the one before it, as for a first label, does get the date.
  EXPECT_EQ(ti.label_text(0, 0, 0, nullptr), u"01/31\n23:59:00");
  EXPECT_EQ(ti.label_text(0, 0, 1, nullptr), u"99:99:99");
  t.set_range(600, 60);  // a pitch of a minute: no seconds
  EXPECT_EQ(ti.label_text(60, 0, 0, nullptr), u"02/01\n00:00");
  t.set_absolute_time(true, systime(2023, 12, 31, 23, 0, 0), 1000);
  t.set_range(7200, 3600);
  EXPECT_EQ(ti.label_text(3600, 0, 0, nullptr), u"01/01\n00:00");
}

TEST(AxisTicks, DegenerateAxesEndTheTickLoop) {
  graph_data_container box;
  gobject_axis a = box.create_x_axis();
  graph_draw_context c = box.make_context(nullptr, {300, 200});
  // Set by hand because nothing is painted here. Its width of 280 pixels is what the bound of 283
  // ticks below goes by.
  c.plot = {10, 10, 290, 190};
  struct row {
    double origin, range, pitch;
  };
  const row rows[] = {{0, inf, 1}, {1e17, 10, 1e-3}, {0, 10, -1}, {0, 10, 0}, {std::nan(""), 10, 1}, {0, 0, 1},
                      {0, 1e300, 1e-300}};
  for (const row& r : rows) {
    gobject_axis_impl& i = *a.impl();
    i.m_origin = r.origin, i.m_range = r.range, i.m_pitch = r.pitch;
    // The layout has to follow each change of the fields, before the ticks are asked for.
    i.layout(c);
    EXPECT_LE(i.tick_values(c).size(), 283u) << r.origin << " " << r.range << " " << r.pitch;
  }
  gobject_axis_impl& i = *a.impl();
  i.m_origin = 0.5, i.m_range = 10, i.m_pitch = 2;
  i.layout(c);
  const std::vector<double> ticks = i.tick_values(c);
  ASSERT_FALSE(ticks.empty());
  // Ticks are multiples of the pitch and are not counted from the origin. The visible range is 0.5
  // to 10.5, yet the list runs from 0 to 14, so ticks can lie outside it at both ends.
  EXPECT_EQ(ticks.front(), 0);
  EXPECT_EQ(ticks.back(), 14);
}

}  // namespace graph_scale_test
