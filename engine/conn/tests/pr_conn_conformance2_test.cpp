// The bank unit's exchange rules: which side may give water, where the
// overflow coefficient and the open length apply, one-way and breach units.
#include <gtest/gtest.h>

#include "Flowcore.h"
#include "conn/pr_conn.h"
#include "core/ctrl.h"
#include "plane/tests/plane_test_support.h"
#include "river/river_sim.h"
#include "river/tests/river_test_util.h"

namespace Flowcore {

namespace pr_conn_conformance2_test {
namespace {

using PlaneTwo::PlaneTwoCellIndexInUnit;
using PlaneTwo::PlaneTwoUnitUid;

struct Bank {
    CCtrl *ctrl = FcCtrl_Create();
    PlaneTwo::test::TestPlane plane{10.0, 10.0, 1.0f, 0.01f, 2, [](int32_t, int32_t, PlaneTwo::test::CellData &d) {
                                        d.glev = 1.0f;
                                    }};
    RiverOne::CRiverOneSim *river = RiverOne::test::MakeRiver(ctrl, RiverOne::test::Channel{}, 1.0f);
    CPRConnUnit unit;

    Bank()
    {
        unit.river = river;
        unit.riverCell = 5;
        unit.sideBit = 8; // right bank
        unit.plane = plane.sim.get();
        unit.planeI = 3;
        unit.planeJ = 4;
        unit.planeCell = PlaneTwoCellIndexInUnit(3, 4);
        unit.crestLevel = 2.0f;
        unit.leveeLevel = 2.0f;
        unit.overflowCoef = 0.5f;
        unit.length = 10.0f;
        unit.openLength = 4.0f;
        unit.inDomain = 1;
        plane->GetOrCreateUnit(PlaneTwoUnitUid(3, 4));
    }
    ~Bank() { FcCtrl_Destroy(ctrl); }

    void River(float level, uint8_t code)
    {
        const RiverOne::CellRef r = river->Cell(unit.riverCell);
        r.unit->cur->H[r.j] = level;
        r.unit->cur->W[r.j] = 1;
        r.unit->depthCode[r.j] = code;
        if (r.unit->alt) {
            r.unit->alt->level[r.j] = level;
            r.unit->alt->code[r.j] = code;
        }
    }
    void Plane(float level, uint8_t wet)
    {
        PlaneTwo::CPlaneTwoSimUnit *u = plane.Unit(3, 4);
        u->wlev[unit.planeCell] = level;
        u->wetFlag[unit.planeCell] = wet;
    }
};

TEST(PRConnUnitConformance, ExchangeRules)
{
    struct Case {
        const char *edge;
        uint8_t oneway, enabled, forced, sectionMode, code;
        float hr, hp;
        uint8_t planeWet;
        float q; // expected unit discharge, positive river to plane
    };
    // Crest 2, overflow coefficient 0.5, length 10, open length 4.
    const float free1 = 1.55f; // 1.55 sqrt(1) x 1
    const Case cases[] = {
        {"river over its bank, plane below the crest", 0, 1, 0, 0, 8, 3.0f, 1.5f, 1, 0.5f * free1 * 10},
        {"receiver dry: h2 = 0 whatever its level", 0, 1, 0, 0, 8, 3.0f, 2.8f, 0, 0.5f * free1 * 10},
        {"river above the crest but the bit is the other bank's", 0, 1, 0, 0, 4, 3.0f, 1.5f, 1, 0.0f},
        // h1 = 1, h2 = 0.5: free; plane water keeps the plain coefficient.
        {"plane higher returns water without the bit", 0, 1, 0, 0, 0, 2.5f, 3.0f, 1, -free1 * 10},
        {"plane higher but dry and no bit", 0, 1, 0, 0, 0, 2.5f, 3.0f, 0, 0.0f},
        {"equal levels above the crest", 0, 1, 0, 0, 8, 3.0f, 3.0f, 1, 0.0f},
        {"overflow section bit 2: river flow over the open length", 0, 1, 0, 2, 8, 3.0f, 1.5f, 1, 0.5f * free1 * 4},
        {"overflow section bit 2: plane flow over the full length", 0, 1, 0, 2, 0, 2.5f, 3.0f, 1, -free1 * 10},
        {"overflow section bit 1: plane flow over the open length", 0, 1, 0, 1, 0, 2.5f, 3.0f, 1, -free1 * 4},
        // d = 1 above the levee: 1.55 x 0.5 x 1 x 1 x open length.
        {"one-way over its bank", 1, 1, 0, 0, 8, 3.0f, 5.0f, 1, 0.5f * free1 * 4},
        {"one-way without the bit", 1, 1, 0, 0, 0, 3.0f, 1.0f, 0, 0.0f},
        {"breach forced, even disabled: rate x open length", 0, 0, 1, 0, 0, 1.0f, 1.0f, 0, 0.3f * 4},
    };
    for (const Case &c : cases) {
        Bank b;
        b.unit.oneway = c.oneway;
        b.unit.enabled = c.enabled;
        b.unit.breachForced = c.forced;
        b.unit.breachRate = 0.3f;
        b.unit.overflowSectionMode = c.sectionMode;
        b.unit.discharge = 99.0f; // a stale value from the last link update
        b.River(c.hr, c.code);
        b.Plane(c.hp, c.planeWet);
        b.unit.Exchange();
        EXPECT_NEAR(b.unit.discharge, c.q, 1e-5f) << c.edge;
        const float intoPlane = b.plane.Unit(3, 4)->cellDischarge[b.unit.planeCell];
        EXPECT_NEAR(intoPlane, c.q, 1e-5f) << c.edge;
    }
    // A disabled unit leaves its discharge as it was.
    Bank b;
    b.unit.enabled = 0;
    b.unit.oneway = 0;
    b.unit.discharge = 7.0f;
    b.River(3.0f, 8);
    b.Plane(1.5f, 1);
    b.unit.Exchange();
    EXPECT_EQ(b.unit.discharge, 7.0f);
}

} // namespace
}  // namespace pr_conn_conformance2_test

} // namespace Flowcore
