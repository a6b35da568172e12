// Time-step control of a plane: without units, at the wave-speed bounds of a
// lake at rest, and which units the empty-cell step limit reaches.

#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "Flowcore.h"
#include "plane_test_support.h"

namespace PlaneTwo::test {

namespace plane_conformance_test {
namespace {

// Without any unit every step is accepted and may double dt, never past dtMax.
TEST(PlaneStepControl, WithoutUnitsStepsAdvanceAndDoubleUpToTheMaximum)
{
    TestPlane p(10.0, 10.0, 1.0f, 0.01f, 2);
    p->SetDt(0.25f);
    struct Step {
        double target, time;
        float dtAfter;
    } steps[] = {
        {0.1, 0.25, 0.5f},   // one step of 0.25, then doubled
        {0.5, 0.75, 1.0f},   // one step of 0.5, doubled to the maximum
        {2.0, 2.75, 1.0f},   // two steps of 1.0: the last passes the target
    };
    for (const Step& s : steps) {
        p.RunTo(s.target);
        EXPECT_EQ(p->time, s.time) << s.target;
        EXPECT_EQ(p->dt, s.dtAfter) << s.target;
    }
}

// A lake at rest of depth 1 inside one unit, its shore two cells from the
// unit's edges so that no neighbour unit is made. A step is rejected when
// 2 sqrt(g h) dt / L exceeds 0.9, with L = dx dy / sqrt(dx^2 + dy^2), and dt
// doubles only while that ratio stays below a quarter of 0.9.
TEST(PlaneStepControl, LakeAtRestAtTheWaveSpeedBounds)
{
    const double dx = 10.0;
    const double L = dx * dx / std::sqrt(2.0 * dx * dx);
    const double speed = 2.0 * std::sqrt(9.80665 * 1.0);
    struct Case {
        double ratio;
        double timeFactor, dtFactor;  // over the dt tried
        const char* edge;
    } cases[] = {
        {0.87, 1.0, 1.0, "within the bound: accepted, kept"},
        {0.93, 0.5, 0.5, "beyond the bound: halved, then accepted"},
        {0.24, 1.0, 1.0, "above a quarter of the bound: kept"},
        {0.21, 1.0, 2.0, "below a quarter of the bound: doubled"},
    };
    for (const Case& c : cases) {
        TestPlane p(dx, dx, 100.0f, 0.001f, 2, [](int32_t i, int32_t j, CellData &d) {
            d.valid = i >= 2 && i < 28 && j >= 2 && j < 28;
        });
        for (int32_t j = 2; j < 28; ++j)
            for (int32_t i = 2; i < 28; ++i)
                p->SetDepth(i, j, 1.0f);
        const float dt = static_cast<float>(c.ratio * L / speed);
        p->SetDt(dt);
        p.RunTo(1e-6);
        EXPECT_EQ(p->units.size(), 1u) << c.edge;
        EXPECT_EQ(p->time, static_cast<double>(dt) * c.timeFactor) << c.edge;
        EXPECT_EQ(p->dt, static_cast<float>(dt * c.dtFactor)) << c.edge;
    }
}

// The limit reaches the units that exist when it is set; later units keep
// the lowest float, so their empty-cell test never triggers.
TEST(PlaneStepControl, EmptyCellLimitReachesOnlyExistingUnits)
{
    TestPlane p(10.0, 10.0, 1.0f, 0.01f, 2, [](int32_t, int32_t, CellData &) {});
    FcPlane_SetCflMinStepsToZero(p.sim.get(), 100.0f);
    p->SetDepth(5, 5, 0.1f);  // creates unit (0, 0)
    FcPlane_SetCflMinStepsToZero(p.sim.get(), 7.0f);
    p->SetDepth(45, 5, 0.1f);  // creates unit (1, 0)
    struct Case {
        int32_t i;
        float limit, grow;
    } cases[] = {{5, 7.0f, 14.0f}, {45, -FLT_MAX, -FLT_MAX}};
    for (const Case& c : cases) {
        const CPlaneTwoSimUnit *u = p.Unit(c.i, 5);
        ASSERT_NE(u, nullptr) << c.i;
        EXPECT_EQ(u->cflMinStepsToZero, c.limit) << c.i;
        EXPECT_EQ(u->cflMinStepsToZeroGrow, c.grow) << c.i;
    }
}

}  // namespace
}  // namespace plane_conformance_test

}  // namespace PlaneTwo::test
