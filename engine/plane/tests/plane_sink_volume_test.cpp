// What the plane's sinks and drainage take, and what its fixed water levels
// put in or take out, is counted: with it the water of a closed box adds up
// to the water put in.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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

// A step's commit adds the cells' sink volumes to the unit's sum cell by
// cell in order, whatever runs of empty cells lie between them: the same
// bits as one plain sum of every cell.
TEST(PlaneSinkVolume, TheCommitAddsTheCellsInOrder)
{
    struct Case {
        const char *edge;
        std::vector<std::pair<int, float>> taken; // cell, sink volume of the step
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"nothing sinks", {}},
        {"first and last interior cells", {{kFirstRowCell, 1e-3f}, {kLastRowCell - 1, 3e7f}}},
        {"the eighth cell of a run", {{kFirstRowCell + 15, 0.25f}}},
        {"a negative zero among sums", {{40, -0.0f}, {41, 1e8f}, {47, 1.0f}, {48, -1e8f}, {300, 1e-7f}}},
        {"rounding that depends on the order", {{33, 1e17f}, {100, 3.0f}, {500, -1e17f}, {501, 5.0f}, {990, 1e-9f}}},
        {"a value that is no number", {{200, 2.0f}, {600, nan}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edge);
        TestPlane p(10.0, 10.0, 0.5f, 0.001f, 14);
        CPlaneTwoSimUnit *u = p->GetOrCreateUnit(MakeUnitUid(0, 0));
        u->sinkVolumeSum = 0.125;
        std::fill_n(u->sinkVolume, kUnitSize, 0.0f);
        for (const auto &[cell, volume] : c.taken)
            u->sinkVolume[cell] = volume;
        double expected = 0;
        for (int cell = kFirstRowCell; cell < kLastRowCell; ++cell)
            expected += u->sinkVolume[cell];
        expected = 0.125 + expected;
        u->computedThisStep = true;
        u->lossPending = true;
        CommitStep(*u);
        EXPECT_EQ(std::memcmp(&u->sinkVolumeSum, &expected, sizeof expected), 0)
            << u->sinkVolumeSum << " against " << expected;
    }
}

} // namespace
} // namespace plane_sink_volume_test

} // namespace PlaneTwo
