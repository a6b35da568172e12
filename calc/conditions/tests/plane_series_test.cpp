// Rate lookup and sample feed of plane condition series.
#include "calc/conditions/plane_series.h"

#include <gtest/gtest.h>

namespace plane_series_test {

namespace {

// Checks the two ways of reading a series: LookupRate interpolates between rows, gives nothing
// before the first and holds the last value after the end, while CVelSampleFeed hands out whole
// rows. Each reader is rewound before its first lookup, and times then only increase.
TEST(PlaneSeries, RateLookup) {
  CVelPairTable rows = {{0, 10}, {3600, 20}};
  CVelSeriesReader reader(rows);
  RewindTimeSeries(reader);
  struct Step {
    double t;
    std::optional<float> rate;
  };
  // Steps move forward only, as in the time loop.
  const Step steps[] = {{-60, std::nullopt}, {0, 10.0f}, {1800, 15.0f}, {3599, 19.997222f}, {3600, 20.0f},
                        {1e6, 20.0f}};
  // At 3599 s the rate is 10 + 10 * 3599 / 3600 = 19.99722.
  for (const Step& s : steps) {
    const std::optional<float> got = LookupRate(reader, s.t);
    ASSERT_EQ(got.has_value(), s.rate.has_value()) << s.t;
    if (got) { EXPECT_FLOAT_EQ(*got, *s.rate) << s.t; }
  }

  CVelPairTable none;
  CVelSeriesReader empty(none);
  RewindTimeSeries(empty);
  for (double t : {-1.0, 0.0, 100.0}) EXPECT_FALSE(LookupRate(empty, t)) << t;
}

TEST(PlaneSeries, RepeatedAndUnsortedTimes) {
  // Rewinding sorts the rows and keeps the first of equal times.
  CVelPairTable rows = {{600, 3}, {0, 1}, {0, 2}, {600, 4}};
  CVelSeriesReader reader(rows);
  RewindTimeSeries(reader);
  // The reader works on the caller's table itself, so the sorting shows in rows.
  EXPECT_EQ(rows, (CVelPairTable{{0, 1}, {600, 3}}));
  EXPECT_FLOAT_EQ(*LookupRate(reader, 300), 2.0f);
}

TEST(PlaneSeries, SampleFeedSendsEachRowOnce) {
  CVelPairTable rows = {{0, 1}, {600, 2}, {1200, 3}};
  CVelSeriesReader reader(rows);
  RewindTimeSeries(reader);
  CVelSampleFeed feed;
  struct Step {
    double t;
    std::optional<float> sent;  // time of the row sent
  };
  // The next row goes out once the time has passed the last one sent: 100 sends row 600, 600 sends
  // nothing, 601 sends row 1200.
  const Step steps[] = {{0, 0.0f}, {100, 600.0f}, {600, std::nullopt}, {601, 1200.0f}, {1200, std::nullopt},
                        {5000, std::nullopt}};
  for (const Step& s : steps) {
    const std::optional<CVelTableRow> row = feed.Next(reader, s.t);
    ASSERT_EQ(row.has_value(), s.sent.has_value()) << s.t;
    if (row) { EXPECT_EQ(row->first, *s.sent) << s.t; }
  }

  CVelPairTable none;
  CVelSeriesReader empty(none);
  CVelSampleFeed fresh;
  EXPECT_FALSE(fresh.Next(empty, 0));
}

}  // namespace

}  // namespace plane_series_test
