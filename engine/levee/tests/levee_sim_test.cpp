// Levee breaches: opening, shape series, discharge per metre, swallowed
// breaches and confluence zones.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "Flowcore.h"
#include "conn/pr_conn.h"
#include "conn/river_river_conn.h"
#include "core/ctrl.h"
#include "levee/levee_sim.h"
#include "river/river_sim.h"
#include "river/tests/river_test_util.h"

namespace LeveeOne {

namespace levee_sim_test {
namespace {

// A 20-cell river every 50 m (bed falling 0.05 m per cell) on a connection.
struct Fixture {
    // Members are initialised in the order declared, so the controller exists before the
    // connection that is created on it.
    Flowcore::CCtrl *ctrl = FcCtrl_Create();
    Flowcore::CPRConn *conn = FcPRConn_Create(ctrl);
    RiverOne::CRiverOneSim *river;
    CLeveeOneSim *levee = nullptr;

    // A side other than 0 is the right bank. The river has to be on the connection before the
    // levee sim is created, or the creation returns null.
    explicit Fixture(int side = 1)
    {
        RiverOne::test::Channel ch;
        river = RiverOne::test::MakeRiver(ctrl, ch, 1.0f);
        conn->river = river; // only the river is needed here
        levee = FcRiver_CreateLeveeOneSim(ctrl, conn, side);
    }
    // The levee sim was moved into the controller by RegisterSim, so the fixture does not delete
    // it itself.
    ~Fixture() { FcCtrl_Destroy(ctrl); }

    // Both series have two points, at 0 and 100 s: the length grows from half of maxLength to all
    // of it while the crest sinks from 99 to 98. The 2 passed with them counts points, not floats.
    CBreach *Breach(double x, float maxLength, float breachLevel)
    {
        CBreach *b = FcLeveeOneSim_AddBreach(levee, x);
        const float len[] = {0.0f, 0.5f * maxLength, 100.0f, maxLength};
        const float glev[] = {0.0f, 99.0f, 100.0f, 98.0f};
        FcLeveeOneBreach_SetBreachLengthTs(b, len, 2);
        FcLeveeOneBreach_SetBreachedLeveeGlevTs(b, glev, 2);
        FcLeveeOneBreach_SetBreachingRiverWlev(b, breachLevel);
        return b;
    }
    // One second equals the sim's dt, so each call gives every breach exactly one Update.
    void Step()
    {
        levee->SetTargetTime(levee->currentTime + 1.0);
        levee->Advance();
    }
};

TEST(BreachWeir, FreeSubmergedAndDirection)
{
    struct Case {
        const char *edge;
        double crest, river;
        bool riverWet;
        double plane;
        bool planeWet;
        double expected;
    };
    // With h1 = 1 the free law reduces to its coefficient, which makes this figure reusable in
    // several rows.
    const double free1 = 1.55 * 1.0;            // h1 = 1, receiver dry
    // The submerged law at its limit, h1 = 1 and h2 = 2/3: 4.03 x sqrt(1/3) x 2/3 = 1.5511. That
    // differs from the free 1.55 by far more than the 1e-12 tolerance, so the limit row shows
    // which branch was taken.
    const double sub = 4.03 * std::sqrt(1.0 - 2.0 / 3.0) * (2.0 / 3.0);
    const Case cases[] = {
        {"equal levels above the crest", 0.0, 2.0, true, 2.0, true, 0.0},
        {"crest above both", 3.0, 2.0, true, 1.0, true, 0.0},
        {"river dry", 0.0, 1.0, false, -1.0, false, 0.0},
        // h1 = 2.25: 1.55 x 2.25 x sqrt(2.25) = 1.55 x 2.25 x 1.5.
        {"plane dry: free flow", 0.0, 2.25, true, 0.5, false, 5.23125},
        {"plane below the crest, wet", 0.0, 1.0, true, -0.5, true, 1.55 * (1.0 - 0.0) * 0.0 + free1 * 1.0},
        {"1.5 h2 = h1 exactly is submerged", 0.0, 1.0, true, 2.0 / 3.0, true, sub},
        {"just free below the switch", 0.0, 1.0, true, 0.6, true, free1},
        {"plane higher: negative", 0.0, 0.5, true, 1.0, true, -free1},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(BreachWeir(c.crest, c.river, c.riverWet, c.plane, c.planeWet), c.expected, 1e-12) << c.edge;
}

// Covers the registration of extents: the first breach to trigger claims 300 +/- 150, and one that
// triggers later inside that claim is disabled instead of opened.
TEST(LeveeOneSim, TwoBreachesWithinOneMaximumLengthMerge)
{
    Fixture f;
    // At full length the two would cover 150 to 450 and 250 to 550, so they overlap although they
    // open at only half that length.
    CBreach *a = f.Breach(300.0, 300.0f, 101.0f);
    CBreach *b = f.Breach(400.0, 300.0f, 101.0f);
    a->riverWet = b->riverWet = 1;
    a->riverWlev = 101.5f; // only the first triggers
    b->riverWlev = 100.5f;
    f.Step();
    EXPECT_EQ(a->breached, 1);
    EXPECT_EQ(a->enabled, 1);
    // The claim already spans the full 300 m, while the breach itself is only 150 m long in this
    // step.
    ASSERT_EQ(f.levee->openRanges.size(), 1u);
    EXPECT_DOUBLE_EQ(f.levee->openRanges[0].first, 150.0);
    EXPECT_DOUBLE_EQ(f.levee->openRanges[0].second, 450.0);
    b->riverWlev = 101.5f; // the second triggers later: its extent overlaps
    // Several steps, to show that the swallowed breach is not tried again although its trigger
    // holds in each of them.
    for (int k = 0; k < 5; ++k)
        f.Step();
    EXPECT_EQ(b->enabled, 0);
    EXPECT_EQ(b->breached, 0);
    EXPECT_EQ(FcLeveeOneBreach_GetCurrentBreachLength(b), 0.0);
    EXPECT_EQ(FcLeveeOneBreach_GetBreachQa(b), 0.0);
    EXPECT_FALSE(FcLeveeOneBreach_GetIsBreachedAndActive(b));
    EXPECT_TRUE(FcLeveeOneBreach_GetIsBreachedAndActive(a));
    EXPECT_GT(FcLeveeOneBreach_GetCurrentBreachLength(a), 0.0);

    // A breach far enough away opens in a range of its own.
    CBreach *c = f.Breach(800.0, 300.0f, 101.0f);
    // Its extent of 650 to 950 leaves a gap to 450, so the claim is kept as a second range and not
    // merged.
    c->riverWet = 1;
    c->riverWlev = 101.5f;
    f.Step();
    EXPECT_EQ(c->breached, 1);
    EXPECT_EQ(f.levee->openRanges.size(), 2u);
}

// Checks that the shape depends on the time since opening alone, not on the water level after it.
TEST(LeveeOneSim, ShapeFollowsElapsedTimeAndStaysOpen)
{
    Fixture f;
    CBreach *a = f.Breach(500.0, 200.0f, 101.0f);
    a->riverWet = 1;
    a->riverWlev = 101.5f;
    // The first update reads the series at time 0, so it takes 51 steps to read them at 50 s. The
    // length is then 150, midway from 100 to 200, and the crest 98.5, midway from 99 to 98.
    for (int k = 0; k < 51; ++k)
        f.Step();
    // Elapsed 50 s at the last update: half way up the length series.
    EXPECT_NEAR(a->currentLength, 150.0, 1e-3);
    EXPECT_NEAR(a->from, 500.0 - 75.0, 1e-3);
    EXPECT_NEAR(a->to, 500.0 + 75.0, 1e-3);
    EXPECT_NEAR(a->breachedLeveeGlev, 98.5f, 1e-4);
    // The water falls: the breach stays breached and keeps widening.
    a->riverWlev = 99.0f;
    // This update reads the series at 51 s, which gives a length of about 151, although 99 is
    // below the breaching level of 101.
    f.Step();
    EXPECT_EQ(a->breached, 1);
    EXPECT_GT(a->currentLength, 150.0);
}

// With a discharge series the result is the smaller of series and river discharge, divided by the
// breach length.
TEST(LeveeOneSim, DischargeSeriesIsPerMetreAndCappedByTheRiver)
{
    struct Case {
        const char *edge;
        float length, series, riverQ;
        double expected;
    };
    // The rows give min(20, 100) / 50 = 0.4 and min(20, 10) / 50 = 0.2. In the last row the length
    // is 0, so Update multiplies by 1 instead of dividing and the 20 comes through whole.
    const Case cases[] = {
        {"series below the river", 50.0f, 20.0f, 100.0f, 20.0 / 50.0},
        {"river below the series", 50.0f, 20.0f, 10.0f, 10.0 / 50.0},
        {"zero length gives the full value", 0.0f, 20.0f, 100.0f, 20.0},
    };
    for (const Case &c : cases) {
        Fixture f;
        CBreach *b = FcLeveeOneSim_AddBreach(f.levee, 500.0);
        // One point at time 0 is enough, as the single step below reads the series only there.
        const float len[] = {0.0f, c.length};
        const float glev[] = {0.0f, 99.0f};
        const float qa[] = {0.0f, c.series};
        FcLeveeOneBreach_SetBreachLengthTs(b, len, 1);
        FcLeveeOneBreach_SetBreachedLeveeGlevTs(b, glev, 1);
        FcLeveeOneBreach_SetBreachQaTs(b, qa, 1);
        FcLeveeOneBreach_SetBreachingRiverWlev(b, 100.0f);
        b->riverWet = 1;
        // Above the breaching level of 100, so the breach opens and takes its discharge in the
        // same step.
        b->riverWlev = 101.0f;
        b->riverQ = c.riverQ;
        f.Step();
        EXPECT_NEAR(b->qPerMetre, c.expected, 1e-6) << c.edge;
    }
}

// Shows which side's water may open the breach, with the breaching level at 101 in every row.
TEST(LeveeOneSim, TriggerSides)
{
    struct Case {
        const char *edge;
        int breachingOneway;
        float riverWlev, planeWlev;
        uint8_t planeWet;
        bool opens;
    };
    const Case cases[] = {
        {"river above the breaching level", 0, 101.5f, 0.0f, 0, true},
        {"plane above the breaching level", 0, 100.0f, 101.5f, 1, true},
        {"one-way: the plane alone does not open it", 1, 100.0f, 101.5f, 1, false},
        {"one-way: the river opens it", 1, 101.5f, 0.0f, 0, true},
        {"below on both sides", 0, 100.0f, 100.0f, 1, false},
    };
    for (const Case &c : cases) {
        Fixture f;
        CBreach *b = f.Breach(500.0, 100.0f, 101.0f);
        FcLeveeOneBreach_SetBreachingOnewayRToP(b, c.breachingOneway);
        // One-way opening also needs the river above the plane ground. At 95 the ground is below
        // every river level used, so it decides none of the rows.
        FcLeveeOneBreach_SetPlaneGlev(b, 95.0f);
        b->riverWet = 1;
        b->riverWlev = c.riverWlev;
        b->planeWlev = c.planeWlev;
        b->planeWet = c.planeWet;
        f.Step();
        // Only the opening is compared; the discharge plays no part in this test.
        EXPECT_EQ(b->breached == 1, c.opens) << c.edge;
    }
}

// The crest of the weir is the highest of breached levee, river bed and plane ground: here max(99,
// 99.5, 98) = 99.5, the bed.
TEST(LeveeOneSim, WeirDischargeUsesTheHighestCrest)
{
    Fixture f;
    CBreach *b = f.Breach(500.0, 100.0f, 100.5f);
    // The coefficient of 0.5 halves each weir discharge expected below; the angle is given in
    // degrees and stored in radians.
    FcLeveeOneBreach_SetSideOverFlowCoef(b, 0.5f, 90.0f);
    EXPECT_NEAR(b->flowAngle, 1.5707963f, 1e-6f);
    FcLeveeOneBreach_SetPlaneGlev(b, 98.0f);
    const double bed = b->riverBed; // 99.5, above the breached crest of 99
    // The hand-worked figure below holds only for this bed, so the test stops here if the channel
    // differs.
    ASSERT_NEAR(bed, 99.5, 1e-5);
    b->riverWet = 1;
    b->riverWlev = 101.0f;
    b->planeWet = 0;
    f.Step();
    // h1 = 101 - 99.5 = 1.5: 0.5 x 1.55 x 1.5 x sqrt(1.5) = 0.775 x 1.8371173.
    EXPECT_NEAR(b->qPerMetre, 1.4237659, 1e-5);
    // A wet plane above the crest submerges the flow...
    b->planeWet = 1;
    // Now h2 = 1.4 against h1 = 1.5, and 1.5 x 1.4 = 2.1 is above 1.5, so the submerged law
    // applies.
    b->planeWlev = 100.9f;
    // The breached crest has sunk slightly by this second step, but the bed stays the highest of
    // the three and the weir crest does not move.
    f.Step();
    // The level is stored as a float, so the expected value starts from 100.9f widened to double
    // instead of from 100.9.
    const double h1 = 101.0 - bed, h2 = (double)100.9f - bed;
    EXPECT_NEAR(b->qPerMetre, 0.5 * 4.03 * std::sqrt(h1 - h2) * h2, 1e-5);
    // ...one-way too: it bars the return flow only.
    FcLeveeOneBreach_SetOnewayRToP(b, 1);
    // One-way flow drops the plane ground from the crest, but at 98 it was not the highest, so the
    // figure is the same as before.
    f.Step();
    EXPECT_NEAR(b->qPerMetre, 0.5 * 4.03 * std::sqrt(h1 - h2) * h2, 1e-5);
}

// The breach passes water by the head between the river and the plane's
// water at the breach: two-way in both directions, one-way from the river
// only and never against the head.
TEST(LeveeOneSim, BreachFlowFollowsTheHead)
{
    struct Case {
        const char *edge;
        int oneway;
        float river, plane;
        uint8_t planeWet;
        double expected;
    };
    // Breached crest 99, plane ground 98.5, river bed 99.5 (the crest). The
    // figures by hand: free flow over h1 = 101 - 99.5 = 1.5 is 1.55 x 1.5 x
    // sqrt(1.5) = 1.55 x 1.8371173 = 2.8475318; drowned by plane water at
    // 100.75 (h2 = 1.25, 1.5 h2 >= h1) 4.03 x sqrt(0.25) x 1.25 = 2.51875.
    const Case cases[] = {
        {"two-way, river above a dry plane", 0, 101.0f, 98.5f, 0, 2.8475318},
        {"two-way, plane water above the river", 0, 100.0f, 101.0f, 1, -2.8475318},
        {"one-way, river above a dry plane", 1, 101.0f, 98.5f, 0, 2.8475318},
        {"one-way, plane water just below the river", 1, 101.0f, 100.75f, 1, 2.51875},
        {"one-way, plane water above the river", 1, 100.0f, 100.5f, 1, 0.0},
        {"one-way, dry plane ground above the river", 1, 100.0f, 100.5f, 0, 0.0},
    };
    // The two rows expecting 0 get there differently: wet plane water above the river gives a
    // negative weir flow that is cut to 0, while the dry plane makes the higher side dry, for
    // which BreachWeir itself returns 0.
    for (const Case &k : cases) {
        Fixture f;
        // The breaching level of 99.6 lies below both river levels used, 100 and 101, so the river
        // alone opens the breach in every row.
        CBreach *b = f.Breach(500.0, 100.0f, 99.6f);
        FcLeveeOneBreach_SetOnewayRToP(b, k.oneway);
        FcLeveeOneBreach_SetPlaneGlev(b, 98.5f);
        b->riverWet = 1;
        b->riverWlev = k.river;
        // In the dry rows this is the level of the ground, not of water; planeWet tells the two
        // apart.
        b->planeWlev = k.plane;
        b->planeWet = k.planeWet;
        f.Step();
        // Without this check, a breach that never opened would also satisfy the rows that expect
        // no flow.
        ASSERT_EQ(b->breached, 1) << k.edge;
        EXPECT_NEAR(b->qPerMetre, k.expected, 1e-5) << k.edge;
    }
}

// The trigger holds, 101 against a level of 100, so the missing series are all that keeps the
// breach closed.
TEST(LeveeOneSim, BreachWithoutShapeSeriesStaysClosed)
{
    Fixture f;
    CBreach *b = FcLeveeOneSim_AddBreach(f.levee, 500.0);
    FcLeveeOneBreach_SetBreachingRiverWlev(b, 100.0f);
    b->riverWet = 1;
    b->riverWlev = 101.0f;
    f.Step();
    EXPECT_EQ(b->breached, 0);
    EXPECT_EQ(b->qPerMetre, 0.0);
}

// First the choice of river cell for a breach position, then the bounds of the confluence zone.
TEST(LeveeOneSim, BreachCellAndConfluenceZone)
{
    Fixture f;
    // Halfway between cells 4 and 5 (200 and 250 m): the higher index.
    CBreach *half = FcLeveeOneSim_AddBreach(f.levee, 225.0);
    EXPECT_FLOAT_EQ(half->riverBed, RiverOne::test::BedAt(RiverOne::test::Channel{}, 5));
    // Positions off either end take the bed of the end cell, 0 or 19.
    CBreach *before = FcLeveeOneSim_AddBreach(f.levee, -30.0);
    EXPECT_FLOAT_EQ(before->riverBed, RiverOne::test::BedAt(RiverOne::test::Channel{}, 0));
    CBreach *beyond = FcLeveeOneSim_AddBreach(f.levee, 5000.0);
    EXPECT_FLOAT_EQ(beyond->riverBed, RiverOne::test::BedAt(RiverOne::test::Channel{}, 19));

    struct Case {
        const char *edge;
        double tributarySpan, x;
        bool zone;
    };
    // The main span is 100, so a tributary counts from 30 upward: 20 is too narrow and 40 is
    // enough. The zone then runs two main spans each way from 500, that is 300 <= x < 700.
    const Case cases[] = {
        {"narrow tributary never counts", 20.0, 500.0, false},
        {"wide tributary, at the confluence", 40.0, 500.0, true},
        {"wide tributary, lower bound included", 40.0, 300.0, true},
        {"wide tributary, upper bound excluded", 40.0, 700.0, false},
        {"wide tributary, far away", 40.0, 900.0, false},
    };
    for (const Case &c : cases) {
        // A new fixture for each row, because zones add up in the sim and an earlier wide
        // tributary would affect the rows after it.
        Fixture g;
        // The zone must be in place before AddBreach, which works out the flag once, when the
        // breach is made.
        g.levee->confluenceZones.push_back({500.0, 100.0, 0.0, c.tributarySpan});
        CBreach *b = FcLeveeOneSim_AddBreach(g.levee, c.x);
        EXPECT_EQ(FcLeveeOneBreach_CalcPwriEqIsConfluenceZone(b), c.zone) << c.edge;
    }
}

TEST(LeveeOneSim, ModelInterface)
{
    Fixture f;
    EXPECT_EQ(f.levee->GetKind(), 23);
    EXPECT_EQ(f.levee->GetStableDt(), 1.0);
    EXPECT_EQ(f.levee->firstDistance, 0.0);
    // 20 cells at 50 m spacing from 0 put the last one at 19 x 50 = 950.
    EXPECT_EQ(f.levee->lastDistance, 950.0);
    Flowcore::CPRConn *bare = FcPRConn_Create(f.ctrl);
    EXPECT_EQ(FcRiver_CreateLeveeOneSim(f.ctrl, bare, 1), nullptr); // no river yet
    // Configurate puts the river level at the bed: nothing opens.
    CBreach *b = f.Breach(500.0, 100.0f, 101.0f);
    // The river level becomes the bed, near 99.5 and below the breaching level of 101, and the
    // plane is dry by default, so neither side triggers.
    FcLeveeOneSim_Configurate(f.levee);
    EXPECT_FLOAT_EQ(FcLeveeOneBreach_GetCurrentRiverWlev(b), b->riverBed);
    EXPECT_EQ(b->breached, 0);
}

// Runs the whole path from a river-river connection, through the scan at creation, to the flag of
// a breach.
TEST(LeveeOneSim, ConfluencesFromRiverRiverConnections)
{
    // A tributary (10 m span) ends in cell 10 (500 m) of a main river of the
    // same span: breaches within two spans of either end of the link count.
    Fixture main;
    RiverOne::test::Channel ch;
    RiverOne::CRiverOneSim *tributary = RiverOne::test::MakeRiver(main.ctrl, ch, 1.0f);
    Flowcore::CRRConn *rr = FcRRConn_Create(main.ctrl);
    FcRRConn_SetSims(rr, main.river, tributary);
    // The connection has to be complete before the two levee sims below are created, since the
    // scan reads its rivers and cells only then.
    ASSERT_TRUE(FcRRConn_Connect(rr, 10));
    Flowcore::CPRConn *tribConn = FcPRConn_Create(main.ctrl);
    tribConn->river = tributary;
    // The sim made by the fixture is older than the connection and holds no zone, so the test
    // creates another one on the same bank.
    CLeveeOneSim *onMain = FcRiver_CreateLeveeOneSim(main.ctrl, main.conn, 1);
    CLeveeOneSim *onTributary = FcRiver_CreateLeveeOneSim(main.ctrl, tribConn, 1);
    // The cases on the main river depend on this zone; there must be one from the single
    // connection.
    ASSERT_EQ(onMain->confluenceZones.size(), 1u);
    struct Case {
        const char *edge;
        CLeveeOneSim *levee;
        double x;
        bool zone;
    };
    // Two spans of 10 m around 500 give 480 <= x < 520, so 510 is inside and 520 just outside. On
    // the tributary the zone is measured from its end at 950, from 930 on: 945 is inside and 900
    // is not.
    const Case cases[] = {
        {"main river near the junction", onMain, 510.0, true},
        {"main river two spans away", onMain, 520.0, false},
        {"tributary near its end", onTributary, 945.0, true},
        {"tributary upstream", onTributary, 900.0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FcLeveeOneBreach_CalcPwriEqIsConfluenceZone(FcLeveeOneSim_AddBreach(c.levee, c.x)), c.zone)
            << c.edge;
}

} // namespace
}  // namespace levee_sim_test

} // namespace LeveeOne
