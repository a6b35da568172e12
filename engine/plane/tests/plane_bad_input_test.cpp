// Plane boundary-condition exports called with indexes and counts that name
// nothing.
#include <gtest/gtest.h>

#include <climits>

#include "plane/plane_bcond.h"
#include "plane/tests/plane_test_support.h"

namespace PlaneTwo {

namespace plane_bad_input_test {
namespace {

using namespace PlaneTwoBCond;
using test::CellData;
using test::TestPlane;

TEST(PlaneBadInput, BoundaryConditionIndexesOutsideTheListChangeNothing)
{
    TestPlane p(10, 10, 1.0f, 0.01f, 2, [](int32_t, int32_t, CellData &d) { d.valid = true; });
    CPlaneTwoSim *plane = p.sim.get();
    const int32_t tunnel = FcPlane_AddBCondTunnel(plane, 5, 5, 45, 5, 1.0f, 1.0f);
    ASSERT_EQ(tunnel, 0);
    const int32_t fixed = FcPlane_AddBCondFixedWaterLevel(plane, 8, 8, 1.0f, 0, 0);
    const size_t count = plane->bconds.size();
    const int32_t bad[] = {
        -1,
        static_cast<int32_t>(count),  // one past the last
        1 << 30,
        INT_MIN,
        fixed,  // exists, but is no tunnel
    };
    for (int32_t k : bad) {
        EXPECT_FALSE(FcPlane_SetBCondTunnelEquationMode(plane, k, 3)) << k;
        EXPECT_FALSE(FcPlane_SetBCondTunnelParameterForSiphon(plane, k, 10.0f, 1, 0.5f, 0.02f, 0.1f)) << k;
        if (k != fixed)
            FcPlane_UpdateBCondFixedWaterLevel(plane, k, 0.0, 2.0f, 1.0f, 0.0f, 0.0f);
    }
    // The tunnel index is never a fixed level: the record must not land in it.
    FcPlane_UpdateBCondFixedWaterLevel(plane, tunnel, 0.0, 2.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(plane->bconds.size(), count);
    EXPECT_EQ(static_cast<CTunnel &>(*plane->bconds[tunnel]).equationMode, CTunnel::kSluice);
    EXPECT_EQ(static_cast<CFixedWaterLevel &>(*plane->bconds[fixed]).windowState, 0);
}

// Series and point lists whose count holds nothing add nothing to read.
TEST(PlaneBadInput, CountsWithoutDataAreEmpty)
{
    TestPlane p(10, 10, 1.0f, 0.01f, 2, [](int32_t, int32_t, CellData &d) { d.valid = true; });
    CPlaneTwoSim *plane = p.sim.get();
    const struct {
        const void *data;
        int32_t count;
    } cases[] = {
        {nullptr, 4},        // a count with no array behind it
        {nullptr, 1 << 30},
        {nullptr, -1},
    };
    for (const auto &c : cases) {
        const size_t before = plane->bconds.size();
        FcPlane_AddBCondPumpTs(plane, 5, 5, 45, 5, static_cast<const float *>(c.data), c.count);
        EXPECT_EQ(FcPlane_AddBCondWall(plane, static_cast<const double *>(c.data), c.count),
                  static_cast<int32_t>(plane->bconds.size()));
        EXPECT_LE(plane->bconds.size(), before + 2);
    }
}

} // namespace
}  // namespace plane_bad_input_test

} // namespace PlaneTwo
