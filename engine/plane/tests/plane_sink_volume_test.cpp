// What the plane's sinks and drainage take, and what its fixed water levels
// put in or take out, is counted: with it the water of a closed box adds up
// to the water put in.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "plane/plane_bcond.h"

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

// A flat box with a fixed level along its west column: the level fills the
// dry box, drains the lake down to it, or (without kept values) empties its
// cells at every step. What the box holds is its start water and what the
// levels put in.
TEST(PlaneFixedLevelVolume, WhatTheLevelsPutInOrTakeOutIsCounted)
{
    struct Case {
        const char *edge;
        float start;  // depth of every cell at the start (m)
        float held;   // depth the level holds (m)
        uint8_t keep; // the level keeps its values
    };
    const Case cases[] = {{"fills", 0.0f, 1.0f, 1}, {"drains", 0.5f, 0.1f, 1}, {"empties", 0.5f, 0.0f, 0}};
    const double dx = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edge);
        TestPlane p(dx, dx, 2.0f, 0.001f, 2, [](int32_t i, int32_t j, CellData &d) {
            d.valid = i >= 0 && i < 45 && j >= 0 && j < 35;
        });
        for (int32_t j = 0; j < 35; ++j)
            for (int32_t i = 0; i < 45; ++i)
                p->SetDepth(i, j, c.start);
        for (int32_t j = 0; j < 35; ++j) {
            const int32_t id = PlaneTwoBCond::AddFixedWaterLevel(*p, 0, j, 0.0f, 1, c.keep);
            PlaneTwoBCond::UpdateFixedWaterLevel(*p, id, 0.0, c.held, c.held, 0, 0);
        }
        const double start = p.Volume();
        p.RunTo(600);
        const double put = p->FixedLevelVolume();
        // Some hundred cubic metres moved either way.
        EXPECT_GT(std::fabs(put), 100.0);
        EXPECT_EQ(put > 0, c.held > c.start);
        EXPECT_NEAR(p.Volume(), start + put, 1e-4 * std::fabs(put));
    }
}

} // namespace
} // namespace plane_sink_volume_test

} // namespace PlaneTwo
