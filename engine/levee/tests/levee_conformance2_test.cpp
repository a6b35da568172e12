// Breach weir laws and breach shape checked against worked figures.
#include <gtest/gtest.h>

#include <cmath>

#include "Flowcore.h"
#include "conn/pr_conn.h"
#include "core/ctrl.h"
#include "levee/levee_sim.h"
#include "river/river_sim.h"
#include "river/tests/river_test_util.h"

namespace LeveeOne {

namespace levee_conformance2_test {
namespace {

struct Levee {
    Flowcore::CCtrl *ctrl = FcCtrl_Create();
    Flowcore::CPRConn *conn = FcPRConn_Create(ctrl);
    CLeveeOneSim *levee = nullptr;

    Levee()
    {
        conn->river = RiverOne::test::MakeRiver(ctrl, RiverOne::test::Channel{}, 1.0f);
        levee = FcRiver_CreateLeveeOneSim(ctrl, conn, 1);
    }
    ~Levee() { FcCtrl_Destroy(ctrl); }

    // A breach 100 m long at once, its breached crest held at glev.
    CBreach *Open(float glev)
    {
        CBreach *b = FcLeveeOneSim_AddBreach(levee, 500.0);
        const float len[] = {0.0f, 100.0f};
        const float crest[] = {0.0f, glev};
        FcLeveeOneBreach_SetBreachLengthTs(b, len, 1);
        FcLeveeOneBreach_SetBreachedLeveeGlevTs(b, crest, 1);
        FcLeveeOneBreach_SetBreachingRiverWlev(b, 0.0f);
        return b;
    }
    void Step()
    {
        levee->SetTargetTime(levee->currentTime + 1.0);
        levee->Advance();
    }
};

TEST(BreachWeirConformance, WorkedFigures)
{
    struct Case {
        const char *edge;
        double crest, river;
        bool riverWet;
        double plane;
        bool planeWet;
        double q;
    };
    const Case cases[] = {
        // h1 = 1, h2 = 0.2: 1.5 h2 < h1, free: 1.55 x 1 x 1.
        {"free overflow", 10.0, 11.0, true, 10.2, true, 1.55},
        // h1 = 1, h2 = 0.8: submerged: 4.03 x sqrt(0.2) x 0.8.
        {"submerged", 10.0, 11.0, true, 10.8, true, 4.03 * std::sqrt(0.2) * 0.8},
        // h2 = 2/3 exactly at the limit counts as submerged.
        {"limit 1.5 h2 = h1", 10.0, 11.5, true, 10.0 + 1.0, true, 4.03 * std::sqrt(0.5) * 1.0},
        // A dry lower side gives h2 = 0 whatever its level.
        {"dry plane", 10.0, 11.0, true, 10.9, false, 1.55},
        {"plane higher: negative", 10.0, 10.2, true, 11.0, true, -1.55},
        {"crest at the higher level", 11.0, 11.0, true, 9.0, true, 0.0},
        {"higher side dry", 10.0, 11.0, false, 9.0, true, 0.0},
        {"levels equal", 10.0, 10.5, true, 10.5, true, 0.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(BreachWeir(c.crest, c.river, c.riverWet, c.plane, c.planeWet), c.q, 1e-12) << c.edge;
}

TEST(LeveeConformance, OneWayIgnoresThePlaneGround)
{
    struct Case {
        const char *edge;
        int oneway;
        double q;
    };
    // River at 101 over a breached crest of 100 with a dry plane whose
    // ground stands at 100.5: two-way the plane ground is the crest,
    // one-way the plane side (ground included) is absent.
    const Case cases[] = {
        {"two-way: crest = plane ground", 0, 1.55 * std::pow(0.5, 1.5)},
        {"one-way: crest = breached levee", 1, 1.55},
    };
    for (const Case &c : cases) {
        Levee f;
        CBreach *b = f.Open(100.0f);
        FcLeveeOneBreach_SetOnewayRToP(b, c.oneway);
        FcLeveeOneBreach_SetPlaneGlev(b, 100.5f);
        b->riverBed = 95.0f;
        b->riverWet = 1;
        b->riverWlev = 101.0f;
        b->planeWet = 0;
        f.Step();
        ASSERT_EQ(b->breached, 1) << c.edge;
        EXPECT_NEAR(b->qPerMetre, c.q, 1e-6) << c.edge;
        EXPECT_NEAR(FcLeveeOneBreach_GetBreachQa(b), 100.0 * c.q, 1e-4) << c.edge;
    }
}

TEST(LeveeConformance, ExtentIsCentredOnTheBreach)
{
    Levee f;
    CBreach *b = f.Open(100.0f);
    b->riverWet = 1;
    b->riverWlev = 99.0f; // opens, but below the crest: open with no flow
    f.Step();
    EXPECT_EQ(b->breached, 1);
    EXPECT_DOUBLE_EQ(b->from, 450.0);
    EXPECT_DOUBLE_EQ(b->to, 550.0);
    EXPECT_EQ(b->qPerMetre, 0.0);
    EXPECT_TRUE(FcLeveeOneBreach_GetIsBreachedAndActive(b)); // breached, though dry
    EXPECT_DOUBLE_EQ(b->flowingTime, 0.0);
    EXPECT_DOUBLE_EQ(b->elapsed, 1.0);
}

} // namespace
}  // namespace levee_conformance2_test

} // namespace LeveeOne
