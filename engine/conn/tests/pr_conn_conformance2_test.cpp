// The bank unit's exchange rules: which side may give water, where the
// overflow coefficient and the open length apply, one-way and breach units.
#include <gtest/gtest.h>

#include "conn/tests/pr_conn_unit_fixture.h"

namespace Flowcore {

namespace pr_conn_conformance2_test {
namespace {

struct Bank : test::RiverPlanePair {
    CPRConnUnit unit;

    Bank() : RiverPlanePair(1.0f)
    {
        Join(unit);
        unit.sideBit = 8; // right bank
        unit.crestLevel = 2.0f;
        unit.leveeLevel = 2.0f;
        unit.overflowCoef = 0.5f;
        unit.length = 10.0f;
    }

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
        PlaneCell().wlev[unit.planeCell] = level;
        PlaneCell().wetFlag[unit.planeCell] = wet;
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
        EXPECT_NEAR(b.IntoPlane(), c.q, 1e-5f) << c.edge;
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
