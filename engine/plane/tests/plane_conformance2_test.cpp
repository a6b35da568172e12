// When a fixed water level imposes its face flows, and what it writes.
#include <gtest/gtest.h>

#include <cmath>

#include "plane/plane_bcond.h"
#include "plane/tests/plane_test_support.h"

namespace PlaneTwo {

namespace plane_conformance2_test {
namespace {

using namespace PlaneTwoBCond;
using test::CellData;
using test::TestPlane;

TEST(PlaneFixedLevelConformance, FaceFlowIsImposedUnlessItWouldDrawFromAbove)
{
    struct Case {
        const char *edge;
        uint8_t modeBits;
        float vel;        // current u (bit 1) or v (bit 2)
        float farGround;  // glev of the cell across the face: c - 1 (U), c - 32 (V)
        float cellLevel;  // wlev of the cell itself
        bool imposed;
        float keptVel;    // the condition's velocity afterwards
    };
    // Level 2, depth 2 throughout.
    const Case cases[] = {
        {"U: positive velocity always imposed", 2, 0.5f, 3.0f, 0.0f, true, 0.5f},
        {"U: negative, west ground at the level", 2, -0.5f, 2.0f, 0.0f, false, 0.0f},
        {"U: negative, west ground below the level", 2, -0.5f, 1.0f, 5.0f, true, -0.5f},
        {"U: zero, west ground above the level", 2, 0.0f, 3.0f, 0.0f, false, 0.0f},
        {"V: negative, south ground above the level", 4, -0.5f, 2.5f, 0.0f, false, 0.0f},
        {"V: negative, south ground below the level", 4, -0.5f, 1.5f, 5.0f, true, -0.5f},
        {"V: positive velocity always imposed", 4, 0.25f, 3.0f, 2.5f, true, 0.25f},
    };
    for (const Case &k : cases) {
        TestPlane p(10, 10, 1.0f, 0.01f, 2, [](int32_t, int32_t, CellData &d) { d.glev = 0.0f; });
        const int32_t id = AddFixedWaterLevel(*p, 5, 5, 0.0f, k.modeBits, 1);
        auto &f = static_cast<CFixedWaterLevel &>(*p->bconds.at(id));
        CPlaneTwoSimUnit &u = *f.unit;
        const int32_t c = f.cell;
        u.glev[k.modeBits & 2 ? c - 1 : c - 32] = k.farGround;
        u.wlev[c] = k.cellLevel;
        u.curU[c] = u.curQx[c] = u.curV[c] = u.curQy[c] = 7.0f;
        f.level = 2.0f;
        f.depth = 2.0f;
        (k.modeBits & 2 ? f.u : f.v) = k.vel;
        f.BeforeStep();
        const float vel = k.modeBits & 2 ? u.curU[c] : u.curV[c];
        const float q = k.modeBits & 2 ? u.curQx[c] : u.curQy[c];
        EXPECT_EQ(vel, k.imposed ? k.vel : 7.0f) << k.edge;
        EXPECT_EQ(q, k.imposed ? 2.0f * k.vel : 7.0f) << k.edge;
        EXPECT_EQ(k.modeBits & 2 ? f.u : f.v, k.keptVel) << k.edge;
        // The other face is left alone.
        EXPECT_EQ(k.modeBits & 2 ? u.curV[c] : u.curU[c], 7.0f) << k.edge;
    }
}

} // namespace
}  // namespace plane_conformance2_test

} // namespace PlaneTwo
