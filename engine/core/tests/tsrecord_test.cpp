// Time series and lookup tables against hand-computed values.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/tsrecord.h"

namespace tsrecord_test {

namespace {

using Flowcore::CTsRecord;
using Flowcore::CTsRecordExtrap;
using Flowcore::LookupTable3;

// One question to a series. The flag inside is what Update returns: true from the first time up
// to, but not including, the last.
struct Ask {
    float t;
    float value;
    bool inside;
    const char* edge;
};

// The order of the questions matters, since they share one series and its cursor.
void AskAll(CTsRecord& s, const std::vector<Ask>& asks)
{
    for (const Ask& a : asks) {
        EXPECT_EQ(s.Update(a.t), a.inside) << a.edge;
        EXPECT_FLOAT_EQ(s.Value(), a.value) << a.edge;
    }
}

TEST(TsRecord, UpdateAlongAndBackwards)
{
    CTsRecord s;
    // Once sorted the points are (0, 0), (10, 10) and (20, 0), a rise and a fall of slope 1, so
    // each expected value can be read off directly.
    const float times[] = {20.0f, 0.0f, 10.0f};  // sorted on load
    const float values[] = {0.0f, 0.0f, 10.0f};
    s.Load(times, values, 3);
    // Asked in this order: the cursor carries over between calls.
    AskAll(s, {
               {-5.0f, 0.0f, false, "before the first time"},
               {0.0f, 0.0f, true, "at the first time"},
               {5.0f, 5.0f, true, "inside"},
               {10.0f, 10.0f, true, "at an intermediate time"},
               {15.0f, 5.0f, true, "second segment"},
               {20.0f, 0.0f, false, "at the last time"},
               {25.0f, 0.0f, false, "after the last time"},
               {12.0f, 8.0f, true, "back in time restarts the search"},
               {3.0f, 3.0f, true, "further back"},
               {19.0f, 1.0f, true, "forward again"},
           });
}

TEST(TsRecord, OnePointAndNoPoints)
{
    // With a single point no time is inside, not even its own, because that point is also the last
    // one. The value is still held on both sides.
    CTsRecord one;
    const float t[] = {5.0f};
    const float v[] = {7.0f};
    one.Load(t, v, 1);
    AskAll(one, {{-1.0f, 7.0f, false, "before"}, {5.0f, 7.0f, false, "at"}, {100.0f, 7.0f, false, "after"}});

    CTsRecord none;
    // Set by hand as a marker: an empty series returns before it touches the value.
    none.value = 3.0f;
    EXPECT_FALSE(none.Update(1.0f));
    EXPECT_EQ(none.Value(), 3.0f);  // unchanged
}

TEST(TsRecordExtrap, LinesBeyondBothEndsAndLimits)
{
    // The line has slope 0.5, so time 20 gives 10 and time -10 gives -5, where the plain series
    // would hold 5 and 0.
    CTsRecordExtrap s;
    const float t[] = {0.0f, 10.0f};
    const float v[] = {0.0f, 5.0f};
    s.Load(t, v, 2);
    AskAll(s, {
               {20.0f, 10.0f, false, "after: line through the last two points"},
               {-10.0f, -5.0f, false, "before: line through the first two points"},
               {4.0f, 2.0f, true, "inside"},
           });
    s.hasLowerLimit = true;
    s.lowerLimit = 0.0f;
    s.hasUpperLimit = true;
    s.upperLimit = 7.0f;
    AskAll(s, {
               {-10.0f, 0.0f, false, "clamped to the lower limit"},
               {20.0f, 7.0f, false, "clamped to the upper limit"},
               {4.0f, 2.0f, true, "inside the limits"},
           });
}

TEST(TsRecordExtrap, DegenerateSeriesGiveFiniteValues)
{
    CTsRecordExtrap one;
    one.Append(1.0f, 4.0f);
    EXPECT_FALSE(one.Update(9.0f));
    EXPECT_EQ(one.Value(), 4.0f);

    // Time 5 is past both points, so the line is drawn through two equal times. The slope would
    // divide by zero. The last point's value, 2.0, is used instead.
    CTsRecordExtrap sameTimes;  // two equal times at the end
    sameTimes.Append(0.0f, 1.0f);
    sameTimes.Append(0.0f, 2.0f);
    sameTimes.Update(5.0f);
    EXPECT_TRUE(std::isfinite(sameTimes.Value()));
}

TEST(LookupTable3, SortUniqueDropsNearDuplicatesOfTheLastKeptKey)
{
    LookupTable3 t;
    // Sorted, the keys are 1.0, 1.005, 1.012 and 2.0. 1.005 is within 0.01 of 1.0 and goes. 1.012
    // is 0.012 away from the last kept key and stays, though it is only 0.007 from the dropped
    // one.
    for (double k : {2.0, 1.012, 1.0, 1.005})
        t.Add(k, k * 10, 0.0);
    t.cursor = 2;
    t.SortUnique();
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0].key, 1.0);
    EXPECT_EQ(t.rows[1].key, 1.012);  // compared with 1.000, not with 1.005
    EXPECT_EQ(t.rows[2].key, 2.0);
    EXPECT_EQ(t.cursor, 0);
}

TEST(LookupTable3, FindAppendsInterpolatedRowsForSortUnique)
{
    LookupTable3 t;
    for (double k : {0.0, 10.0, 20.0})
        t.Add(k, 2 * k, 3 * k);
    // Find searches just this many leading rows, so the count is set before the first call.
    t.sortedCount = 3;
    size_t pos = t.Find(5.0, 0);
    EXPECT_EQ(pos, 1u);
    // The last position serves as the start, which works because the questions ascend. The row
    // appended for 5.0 sits at index 3, outside the sorted part, so it does not disturb this
    // search.
    pos = t.Find(15.0, pos);
    EXPECT_EQ(pos, 2u);
    ASSERT_EQ(t.rows.size(), 5u);
    EXPECT_EQ(t.rows[3].key, 5.0);
    EXPECT_EQ(t.rows[3].a, 10.0);
    EXPECT_EQ(t.rows[4].b, 45.0);
    t.SortUnique();
    ASSERT_EQ(t.rows.size(), 5u);
    EXPECT_EQ(t.rows[1].key, 5.0);
    EXPECT_EQ(t.rows[3].key, 15.0);

    // Neighbours within 0.01 of each other: nothing is appended.
    LookupTable3 close;
    // The position is still returned; only the new row is left out.
    for (double k : {0.0, 0.005, 1.0})
        close.Add(k, k, k);
    close.sortedCount = 3;
    EXPECT_EQ(close.Find(0.002, 0), 1u);
    EXPECT_EQ(close.rows.size(), 3u);
}

TEST(LookupTable3, FindIndex)
{
    LookupTable3 t;
    for (double k : {0.0, 10.0, 20.0, 30.0})
        t.Add(k, 0.0, 0.0);
    // With four rows the hint is clamped to 0..2. Hint 3 therefore starts at key 20 and steps down
    // to 10 for x = 15, and hint -4 starts at 0 and climbs to 2 for x = 25.
    struct {
        double x;
        int hint;
        int index;
        const char* edge;
    } cases[] = {
        {-1.0, 2, -1, "below the first key"},
        {30.0, 0, 3, "at the last key"},
        {35.0, 0, 3, "above the last key"},
        {0.0, 2, 0, "at the first key, searching down"},
        {15.0, 0, 1, "searching up"},
        {15.0, 3, 1, "hint clamped, then searching down"},
        {10.0, 2, 1, "exact key from above"},
        {25.0, -4, 2, "negative hint"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.FindIndex(c.x, c.hint), c.index) << c.edge;
}

TEST(LookupTable3, Interpolate)
{
    // Two segments with different slopes, so extrapolation shows which one it used: at 30 column a
    // gives 10 - 1 * 20 = -10 and b gives -10 + 2 * 20 = 30.
    LookupTable3 t;
    t.Add(0.0, 0.0, 0.0);
    t.Add(10.0, 10.0, -10.0);
    t.Add(20.0, 0.0, 10.0);
    struct {
        double x, a, b;
        const char* edge;
    } cases[] = {
        {5.0, 5.0, -5.0, "first segment"},
        {15.0, 5.0, 0.0, "second segment"},
        {10.0, 10.0, -10.0, "at a key"},
        {20.0, 0.0, 10.0, "at the last key"},
        {-10.0, -10.0, 10.0, "extrapolated below"},
        {30.0, -10.0, 30.0, "extrapolated above"},
        {std::nan(""), 0.0, 0.0, "NaN gives the first row"},
    };
    for (const auto& c : cases) {
        // No case expects -1, so an output that was never written fails the check.
        double a = -1, b = -1;
        EXPECT_TRUE(t.Interpolate(c.x, a, b)) << c.edge;
        EXPECT_DOUBLE_EQ(a, c.a) << c.edge;
        EXPECT_DOUBLE_EQ(b, c.b) << c.edge;
    }
    LookupTable3 empty;
    double a, b;
    EXPECT_FALSE(empty.Interpolate(1.0, a, b));
}

TEST(LookupTable3, InterpolatePairOffsetsToTheRight)
{
    // Polyline (0,0) -> (10,0) -> (10,10), distance as key.
    LookupTable3 t;
    // The key is the length walked along the line, a and b are x and y. Before the start the
    // segment is taken backwards, so at s = -5 an offset of 1 lands at y = +1 rather than -1.
    t.Add(0.0, 0.0, 0.0);
    t.Add(10.0, 10.0, 0.0);
    t.Add(20.0, 10.0, 10.0);
    struct {
        double s, d, x, y;
        const char* edge;
    } cases[] = {
        {5.0, 1.0, 5.0, -1.0, "heading +x: right is -y"},
        {15.0, 1.0, 11.0, 15.0 - 10.0, "heading +y: right is +x"},
        {25.0, 0.0, 10.0, 15.0, "beyond the end along the last segment"},
        {-5.0, 1.0, -5.0, 1.0, "before the start: segment reversed, offset on the other side"},
    };
    for (const auto& c : cases) {
        double x = 0, y = 0;
        EXPECT_TRUE(t.InterpolatePair(c.s, c.d, x, y)) << c.edge;
        EXPECT_DOUBLE_EQ(x, c.x) << c.edge;
        EXPECT_DOUBLE_EQ(y, c.y) << c.edge;
    }
    // A single row has no direction to run along, so even an offset-free position is refused.
    LookupTable3 one;
    one.Add(0.0, 1.0, 1.0);
    double x, y;
    EXPECT_FALSE(one.InterpolatePair(0.0, 1.0, x, y));
}

}  // namespace

}  // namespace tsrecord_test
