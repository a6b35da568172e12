// Breach series exports called with counts that hold nothing.
#include <gtest/gtest.h>

#include <climits>

#include "Flowcore.h"
#include "levee/levee_sim.h"

namespace levee_bad_input_test {

namespace {

// Zero and negative counts fail the count test in LoadSeries, and a null array fails the pointer
// test whatever the count. The series must still exist, because Update takes a null shape series
// to mean that none was given.
TEST(LeveeBadInput, SeriesCountsWithoutDataGiveEmptySeries)
{
    const float pairs[] = {0.0f, 50.0f, 600.0f, 80.0f};
    const struct {
        const float *pairs;
        int count;
    } cases[] = {
        {pairs, 0},
        {pairs, -1},
        {pairs, INT_MIN},
        {nullptr, 2},        // a count with no array behind it
        {nullptr, 1 << 30},
    };
    for (const auto &c : cases) {
        LeveeOne::CBreach b;
        // Kept from before the calls: with no points to loop over, the length export must leave
        // maxLength at its starting value.
        const double maxLength = b.maxLength;
        FcLeveeOneBreach_SetBreachLengthTs(&b, c.pairs, c.count);
        FcLeveeOneBreach_SetBreachedLeveeGlevTs(&b, c.pairs, c.count);
        FcLeveeOneBreach_SetBreachQaTs(&b, c.pairs, c.count);
        ASSERT_NE(b.lengthSeries, nullptr);
        EXPECT_TRUE(b.lengthSeries->points.empty()) << c.count;
        EXPECT_TRUE(b.leveeGlevSeries->points.empty()) << c.count;
        EXPECT_TRUE(b.qaSeries->points.empty()) << c.count;
        EXPECT_EQ(b.maxLength, maxLength) << c.count;
    }
}

} // namespace

}  // namespace levee_bad_input_test
