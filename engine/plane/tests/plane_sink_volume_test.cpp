// What the plane's sinks and drainage take is counted: with it the water of
// a closed box adds up to the rain that fell on it.
#include <gtest/gtest.h>

#include <cfloat>

#include "plane/tests/plane_test_support.h"

namespace PlaneTwo {

namespace plane_sink_volume_test {
namespace {

using test::CellData;
using test::TestPlane;

TEST(PlaneSinkVolume, TheSinksTakeIsCountedAndAddsUpWithTheWaterHeld)
{
    struct Case {
        const char *edge;
        float rate; // of the low column's cells (m/s), negative: takes water out
    };
    const Case cases[] = {{"sink", -FLT_MAX}, {"drainage", -2e-5f}, {"none", 0.0f}};
    const double dx = 10, seconds = 600;
    const float mmPerHour = 200;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edge);
        // A slope falling east to its last column, which takes water out.
        TestPlane p(dx, dx, 2.0f, 0.001f, 2, [&](int32_t i, int32_t j, CellData &d) {
            d.glev = (45 - i) * 0.05f;
            d.valid = i >= 0 && i < 45 && j >= 0 && j < 35;
            d.inflowRate = i == 44 ? c.rate : 0.0f;
        });
        for (int32_t j = 0; j < 35; ++j)
            for (int32_t i = 0; i < 45; ++i)
                p->SetPrecip(i, j, mmPerHour);
        p.RunTo(seconds);
        const double rain = mmPerHour / 3.6e6 * (45 * 35 * dx * dx) * p->time;
        const double taken = p->SinkVolume();
        if (c.rate == 0.0f)
            EXPECT_EQ(taken, 0.0);
        else
            EXPECT_GT(taken, 0.005 * rain);
        EXPECT_NEAR(p.Volume() + taken, rain, rain * 2e-5);
    }
}

TEST(PlaneSinkVolume, WaterOtherModelsDrawIsNotTheSinks)
{
    // The other models (drains, connections) count what they draw.
    TestPlane p(10, 10, 2.0f, 0.001f, 2, [](int32_t i, int32_t j, CellData &d) {
        d.valid = i >= 0 && i < 10 && j >= 0 && j < 10;
    });
    for (int32_t j = 0; j < 10; ++j)
        for (int32_t i = 0; i < 10; ++i)
            p->SetDepth(i, j, 0.5f);
    p->SetQaVar(5, 5, -0.01f);
    p.RunTo(60);
    EXPECT_LT(p.Volume(), 50 * 100 - 0.5);
    EXPECT_EQ(p->SinkVolume(), 0.0);
}

} // namespace
} // namespace plane_sink_volume_test

} // namespace PlaneTwo
