// Time-step control of a plane without units, and which units the
// empty-cell step limit reaches.

#include <cfloat>

#include <gtest/gtest.h>

#include "Flowcore.h"
#include "plane_test_support.h"

namespace PlaneTwo::test {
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
}  // namespace PlaneTwo::test
