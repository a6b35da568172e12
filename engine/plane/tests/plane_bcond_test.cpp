// Plane boundary conditions: tunnels, pumps, fixed levels, walls and angled
// borders, alone and inside whole steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <tbb/global_control.h>

#include "plane/mesh_crossing.h"
#include "plane/plane_bcond.h"
#include "plane/tests/plane_test_support.h"

namespace PlaneTwo {

namespace plane_bcond_test {
namespace {

using namespace PlaneTwoBCond;
using test::CellData;
using test::TestPlane;

// Flat ground at z inside [0, n) x [0, n), invalid outside.
test::TerrainFn Box(int32_t n, float z)
{
    return [n, z](int32_t i, int32_t j, CellData &d) {
        d.glev = z;
        d.valid = i >= 0 && i < n && j >= 0 && j < n;
    };
}

// Writes a state straight into the cell (no halo copies).
void SetState(TestPlane &p, int32_t i, int32_t j, float eta, float dep, bool wet)
{
    CPlaneTwoSimUnit *u = p->GetOrCreateUnit(PlaneTwoUnitUid(i, j));
    const int32_t c = PlaneTwoCellIndexInUnit(i, j);
    u->glev[c] = eta - dep;
    u->wlev[c] = eta;
    u->curDep[c] = dep;
    u->wetFlag[c] = wet ? 1 : 0;
}

template <class T>
T &Bc(TestPlane &p, int32_t id)
{
    return static_cast<T &>(*p->bconds.at(id));
}

TEST(PlaneTunnel, EndCells)
{
    struct Case {
        double x0, y0, x1, y1;
        int32_t result;
        int32_t ai, aj, bi, bj;
    } cases[] = {
        {5, 5, 25, 5, 0, 0, 0, 2, 0},
        {5, 5, 6, 6, -1, 0, 0, 0, 0},      // both ends in one cell
        {-5, -5, 15, 5, 0, -1, -1, 1, 0},  // floor toward minus infinity
    };
    for (const Case &c : cases) {
        TestPlane p(10, 10, 1.0f, 0.01f, 2, Box(100, 0));
        EXPECT_EQ(AddTunnel(*p, c.x0, c.y0, c.x1, c.y1, 2, 1), c.result);
        if (c.result < 0) {
            EXPECT_TRUE(p->bconds.empty());
            continue;
        }
        ASSERT_EQ(p->bconds.size(), 2u);
        auto &a = Bc<CTunnel>(p, 0), &b = Bc<CTunnel>(p, 1);
        EXPECT_EQ(a.GetKind(), kTunnel);
        EXPECT_EQ(a.id, 0);
        EXPECT_EQ(b.id, 1);
        EXPECT_EQ(a.i, c.ai);
        EXPECT_EQ(a.j, c.aj);
        EXPECT_EQ(b.i, c.bi);
        EXPECT_EQ(b.j, c.bj);
        EXPECT_EQ(a.partner, &b);
        EXPECT_EQ(b.partner, &a);
        EXPECT_EQ(a.equationMode, CTunnel::kSluice);
        EXPECT_EQ(a.cell, PlaneTwoCellIndexInUnit(c.ai, c.aj));
        EXPECT_EQ(a.cellCopy, a.cell);
    }
}

TEST(PlaneTunnel, Discharge)
{
    struct Case {
        const char *name;
        int32_t mode;
        double dx;
        float dt;
        float etaA, depA;
        bool wetA;
        float etaB, depB;
        bool wetB;
        float want;
    } cases[] = {
        // 2 x 1.55 x 0.5^1.5 from A to B.
        {"weir", 1, 10, 1, 10.5f, 0.5f, true, 10.0f, 0.0f, false, 1.0960155f},
        {"weir reversed", 1, 10, 1, 10.0f, 0.0f, false, 10.5f, 0.5f, true, -1.0960155f},
        // The cap is the water above the valid depth per second of the step.
        {"weir capped", 1, 1, 1, 10.5f, 0.5f, true, 10.0f, 0.0f, false, 0.499f},
        {"cap uses the step", 1, 1, 2, 10.5f, 0.5f, true, 10.0f, 0.0f, false, 0.2495f},
        // Wet but at or below the valid depth: nothing, never a reversed flow.
        {"below valid depth", 1, 10, 1, 10.0005f, 0.0005f, true, 10.0f, 0.0f, false, 0.0f},
        {"level", 1, 10, 1, 10.5f, 0.5f, true, 10.5f, 0.5f, true, 0.0f},
        {"higher side dry", 1, 10, 1, 10.5f, 0.5f, false, 10.0f, 0.0f, false, 0.0f},
        // 2 x 1 x 3.54 x sqrt(0.5).
        {"orifice", 3, 10, 1, 10.5f, 0.5f, true, 10.0f, 0.0f, false, 5.0063157f},
        // Free overflow of the sluice formula: gate edge 1 m above the crest.
        {"sluice free overflow", 2, 10, 1, 10.5f, 0.5f, true, 10.0f, 0.0f, false, 1.0960155f},
        {"sluice reversed", 2, 10, 1, 10.0f, 0.0f, false, 10.5f, 0.5f, true, -1.0960155f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestPlane p(c.dx, c.dx, c.dt, 0.01f, 2, Box(100, 0));
        SetState(p, 3, 3, c.etaA, c.depA, c.wetA);
        SetState(p, 40, 3, c.etaB, c.depB, c.wetB);
        const int32_t id = AddTunnel(*p, 3.5 * c.dx, 3.5 * c.dx, 40.5 * c.dx, 3.5 * c.dx, 2, 1);
        ASSERT_TRUE(SetTunnelEquationMode(*p, id, c.mode));
        auto &t = Bc<CTunnel>(p, id);
        EXPECT_EQ(t.crest, 10.0f);
        EXPECT_NEAR(t.Discharge(), c.want, 2e-6f);
    }
}

TEST(PlaneTunnel, SiphonAndParameterChecks)
{
    TestPlane p(10, 10, 1.0f, 0.01f, 2, Box(100, 0));
    const int32_t id = AddTunnel(*p, 5, 5, 55, 5, 2, 1);
    AddFixedWaterLevel(*p, 8, 8, 0, 0, 0);
    // 2g / (1 + f + 2g n^2 L / R^(4/3)), circular D = 1 (R = 0.25), box 2 x 1 (R = 1/3).
    ASSERT_TRUE(SetTunnelSiphon(*p, id, 100, true, 1, 0.03f, 0.5f));
    EXPECT_EQ(Bc<CTunnel>(p, id).equationMode, CTunnel::kCircularSiphon);
    EXPECT_NEAR(Bc<CTunnel>(p, id).siphonCoefficient, 19.6133 / (1.5 + 1.765197 / std::pow(0.25, 4.0 / 3)), 1e-4);
    ASSERT_TRUE(SetTunnelSiphon(*p, id + 1, 100, false, 0, 0.03f, 0.5f));
    EXPECT_EQ(Bc<CTunnel>(p, id + 1).equationMode, CTunnel::kBoxSiphon);
    EXPECT_NEAR(Bc<CTunnel>(p, id + 1).siphonCoefficient,
                19.6133 / (1.5 + 1.765197 / std::pow(1.0 / 3, 4.0 / 3)), 1e-4);

    SetState(p, 0, 0, 10.5f, 0.5f, true);
    SetState(p, 5, 0, 10.2f, 0.2f, true);
    {
        // Ground set after registration: bind the crest again.
        auto &t = Bc<CTunnel>(p, id);
        t.Prepare();
        t.equationMode = CTunnel::kBoxSiphon;
        EXPECT_NEAR(t.Discharge(), 2 * 1 * std::sqrt(t.siphonCoefficient * 0.3f), 1e-5);
    }

    struct Bad {
        int32_t index, mode;
    } bad[] = {{id, 0}, {id, 6}, {-1, 1}, {3, 1}, {2, 1} /* a fixed level */};
    for (const Bad &b : bad)
        EXPECT_FALSE(SetTunnelEquationMode(*p, b.index, b.mode)) << b.index << " " << b.mode;
    EXPECT_FALSE(SetTunnelSiphon(*p, 2, 1, true, 1, 0.03f, 0));
    EXPECT_FALSE(SetTunnelSiphon(*p, 7, 1, true, 1, 0.03f, 0));
}

// A closed basin of 20 x 20 cells with water on the left and a tunnel and a
// pump to the dry right.
struct Basin {
    TestPlane p{5, 5, 1.0f, 0.001f, 2, Box(20, 0)};
    Basin()
    {
        for (int32_t j = 0; j < 20; ++j)
            for (int32_t i = 0; i < 8; ++i)
                p->SetDepth(i, j, 1.0f);
    }
};

TEST(PlaneTunnel, RunMovesWaterOncePerStepAndKeepsVolume)
{
    Basin b;
    const int32_t id = AddTunnel(*b.p, 2.5, 2.5, 92.5, 92.5, 1, 1);
    SetTunnelEquationMode(*b.p, id, CTunnel::kWeir);
    const double before = b.p.Volume();
    // Three steps within one advance: the exchange holds the last rate
    // instead of adding each step's rate to the previous ones.
    b.p->SetTargetTime(3.0);
    b.p->Advance();
    auto &t = Bc<CTunnel>(b.p, id);
    const float held = t.unit->cellDischarge[t.cell];
    EXPECT_LT(held, 0.0f);
    EXPECT_GT(held, -1.2f * 1.55f); // one weir rate (h < 1), not three
    EXPECT_EQ(t.partner->unit->cellDischarge[t.partner->cell], -held);
    b.p->FinishStep();
    EXPECT_EQ(t.unit->cellDischarge[t.cell], 0.0f);
    b.p.Steps(40);
    EXPECT_GT(b.p.Dep(18, 18), 0.01f);
    EXPECT_NEAR(b.p.Volume(), before, before * 1e-5);
}

TEST(PlanePump, PumpsOnlyFromAWetActiveSource)
{
    const float series[] = {0, 2.0f, 100, 2.0f};
    struct Case {
        const char *name;
        float depth;
        bool idle;
        float want;
    } cases[] = {
        {"wet", 1.0f, false, 2.0f},
        {"limited by the water", 0.02f, false, 0.02f * 25},
        {"dry source", 0.0f, false, 0.0f},
        {"idle source unit", 1.0f, true, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestPlane p(5, 5, 1.0f, 0.001f, 2, Box(100, 0));
        const int32_t id = AddPumpTs(*p, 2.5, 2.5, 400, 400, series, 2);
        auto &src = Bc<CPump>(p, id);
        auto &dst = Bc<CPump>(p, id + 1);
        EXPECT_TRUE(src.HasTimeSeries());
        EXPECT_FALSE(dst.HasTimeSeries());
        EXPECT_NE(src.unit, dst.unit);
        src.unit->curDep[src.cell] = c.depth;
        if (c.idle)
            src.unit->countdown = 4;
        src.UpdateTime(0);
        src.BeforeStep();
        dst.BeforeStep(); // the destination end never pumps
        EXPECT_FLOAT_EQ(src.unit->cellDischarge[src.cell], -c.want);
        EXPECT_FLOAT_EQ(dst.unit->cellDischarge[dst.cell], c.want);
    }
}

TEST(PlanePump, RunKeepsVolume)
{
    Basin b;
    const float series[] = {0, 3.0f, 1000, 3.0f};
    AddPumpTs(*b.p, 12.5, 12.5, 87.5, 12.5, series, 2);
    const double before = b.p.Volume();
    b.p.Steps(30);
    EXPECT_GT(b.p.Dep(17, 2), 0.0f);
    EXPECT_NEAR(b.p.Volume(), before, before * 1e-5);
}

TEST(PlaneBCond, StartUpCheckDisablesInvalidCellsAtTimeZeroOnly)
{
    TestPlane p(10, 10, 1.0f, 0.01f, 2, Box(10, 0));
    const int32_t good = AddTunnel(*p, 5, 5, 45, 5, 1, 1);
    const int32_t bad = AddTunnel(*p, 5, 15, 205, 15, 1, 1); // far end outside the box
    const double wall[] = {-10, 0, 5, -10, 10, 5};            // U face of (-1, 0): both sides invalid
    AddWall(*p, wall, 2);
    const int32_t late = AddTunnel(*p, 5, 25, 305, 25, 1, 1);
    p->SetTargetTime(1.0);
    // Registered after the start-up but before any step: checked too.
    EXPECT_TRUE(p->bconds[good]->enabled);
    EXPECT_FALSE(p->bconds[bad]->enabled);
    EXPECT_FALSE(p->bconds[bad + 1]->enabled);
    EXPECT_FALSE(p->bconds.back()->enabled || p->bconds[late]->enabled);
    p->Advance();
    p->FinishStep();
    const int32_t after = AddTunnel(*p, 5, 35, 405, 35, 1, 1);
    p->SetTargetTime(2.0);
    EXPECT_TRUE(p->bconds[after]->enabled);
}

TEST(PlaneFixedLevel, RecordWindowAndInterpolation)
{
    TestPlane p(10, 10, 1.0f, 0.01f, 2, Box(100, 0));
    const int32_t id = AddFixedWaterLevel(*p, 5, 5, 1.0f, 1, 1);
    auto &f = Bc<CFixedWaterLevel>(p, id);
    UpdateFixedWaterLevel(*p, id, 0.0, 10.0f, 1.0f, 0.1f, 0.0f);
    f.Interpolate(5.0); // one record so far holds as it is
    EXPECT_EQ(f.level, 10.0f);
    UpdateFixedWaterLevel(*p, id, 10.0, 12.0f, 3.0f, 0.3f, 0.0f);
    UpdateFixedWaterLevel(*p, id, 20.0, 16.0f, 5.0f, 0.5f, 0.0f);
    // Three records keep the second and the third.
    EXPECT_EQ(f.windowState, 2);
    EXPECT_EQ(f.older.t, 10.0);
    EXPECT_EQ(f.newer.t, 20.0);
    struct Case {
        double t;
        float level, depth;
    } cases[] = {{15.0, 14.0f, 4.0f}, {10.0, 12.0f, 3.0f}, {25.0, 12.0f, 3.0f} /* outside: unchanged */};
    for (const Case &c : cases) {
        f.Interpolate(c.t);
        EXPECT_FLOAT_EQ(f.level, c.level) << c.t;
        EXPECT_FLOAT_EQ(f.depth, c.depth) << c.t;
    }
    // Two records at one time: the later one, no division by zero.
    UpdateFixedWaterLevel(*p, id, 20.0, 17.0f, 6.0f, 0.0f, 0.0f);
    f.Interpolate(20.0);
    EXPECT_EQ(f.level, 17.0f);
    EXPECT_EQ(f.depth, 6.0f);
}

// An outflow face whose far side stands above the imposed level imposes
// nothing: the U face looks at the west cell's ground, the V face at the
// south cell's, so the same case turned by 90 degrees gives the same flows.
TEST(PlaneFixedLevel, TurnedCaseGivesTheSameFlows)
{
    struct Case {
        const char *name;
        float farGround, ownLevel, imposed;
    } cases[] = {
        {"far side above the level: nothing imposed", 3.0f, 1.0f, 0.0f},
        {"far side below the level: outflow imposed", 1.5f, 1.0f, -0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        float face[2], kept[2];
        for (int turned = 0; turned < 2; ++turned) {
            TestPlane p(10, 10, 1.0f, 0.01f, 2, Box(40, 0));
            const int32_t id = AddFixedWaterLevel(*p, 10, 10, 0.0f, turned ? 4 : 2, 1);
            auto &f = Bc<CFixedWaterLevel>(p, id);
            f.Prepare();
            SetState(p, 10, 10, c.ownLevel, c.ownLevel, true);
            if (turned)
                SetState(p, 10, 9, c.farGround, 0.0f, false);
            else
                SetState(p, 9, 10, c.farGround, 0.0f, false);
            f.level = 2.0f;
            f.depth = 2.0f;
            f.u = turned ? 0.0f : -0.5f;
            f.v = turned ? -0.5f : 0.0f;
            CPlaneTwoSimUnit *u = p.Unit(10, 10);
            const int32_t cell = PlaneTwoCellIndexInUnit(10, 10);
            u->curU[cell] = u->curV[cell] = 7.0f;
            f.BeforeStep();
            face[turned] = turned ? u->curV[cell] : u->curU[cell];
            kept[turned] = turned ? f.v : f.u;
        }
        EXPECT_EQ(face[0], face[1]);
        EXPECT_EQ(kept[0], kept[1]);
        EXPECT_EQ(kept[0], c.imposed);
    }
}

TEST(PlaneFixedLevel, HoldsTheCellInARun)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        TestPlane p(5, 5, 1.0f, 0.001f, 2, Box(20, 0));
        const int32_t id = AddFixedWaterLevel(*p, 0, 10, 0.0f, 1, keep);
        UpdateFixedWaterLevel(*p, id, 0.0, 2.0f, 2.0f, 0, 0);
        UpdateFixedWaterLevel(*p, id, 1000.0, 2.0f, 2.0f, 0, 0);
        p.Steps(20);
        if (keep) {
            EXPECT_EQ(p.Dep(0, 10), 2.0f);
            EXPECT_GT(p.Dep(3, 10), 0.05f); // water spreads from the held cell
        } else {
            EXPECT_EQ(p.Dep(0, 10), 0.0f);
            EXPECT_EQ(p.Unit(0, 10)->wlev[PlaneTwoCellIndexInUnit(0, 10)], 0.0f);
        }
    }
}

TEST(PlaneBCond, EdgeFlagsAndHaloCopies)
{
    struct Flags {
        int32_t c;
        uint8_t want;
    } flags[] = {{33, 0x10 | 0x40 | 0x20}, {62, 1 | 0x40 | 0x80}, {961, 0x10 | 4 | 8}, {990, 1 | 4 | 2},
                 {40, 0x40},              {500, 0},             {542, 1},             {513, 0x10}};
    for (const Flags &f : flags)
        EXPECT_EQ(PlaneTwoEdgeFlags(f.c), f.want) << f.c;

    // A fixed level on cell 990 of unit (0, 0) (global (29, 29)) writes its
    // level into the halo copies of the three neighbours that hold it, the
    // diagonal one only when the plane links diagonals.
    for (int32_t mode : {2, 6}) {
        SCOPED_TRACE(mode);
        TestPlane p(10, 10, 1.0f, 0.01f, mode, Box(100, 0));
        const int32_t id = AddFixedWaterLevel(*p, 29, 29, 0.0f, 1, 1);
        auto &f = Bc<CFixedWaterLevel>(p, id);
        ASSERT_EQ(f.cell, 990);
        UpdateFixedWaterLevel(*p, id, 0.0, 3.0f, 3.0f, 0, 0);
        f.Interpolate(0.0);
        f.MidStep();
        CPlaneTwoSimUnit *e = p->FindUnit(MakeUnitUid(1, 0)), *n = p->FindUnit(MakeUnitUid(0, 1));
        CPlaneTwoSimUnit *ne = p->FindUnit(MakeUnitUid(1, 1));
        ASSERT_TRUE(e && n);
        EXPECT_EQ(e->wlev[990 - 30], 3.0f);
        EXPECT_EQ(n->nextDep[990 - 960], 3.0f);
        EXPECT_EQ(n->wetFlag[30], 1);
        if (mode == 6) {
            ASSERT_TRUE(ne);
            EXPECT_EQ(ne->wlev[0], 3.0f);
        } else {
            EXPECT_EQ(ne, nullptr);
        }
    }
}

TEST(PlaneWall, NodeAndTracedPaths)
{
    struct Case {
        const char *name;
        std::vector<double> points;
        int32_t walls;
        // Faces that must be closed: vertical?, i, j, crest
        std::vector<std::tuple<bool, int32_t, int32_t, float>> closed;
    } cases[] = {
        {"nodes", {10, 0, 5, 10, 10, 6, 10, 20, 7}, 2, {{true, 1, 0, 5.0f}, {true, 1, 1, 6.0f}}},
        // A face on the border of the valid area is closed already.
        {"closed border face", {0, 0, 5, 0, 10, 6}, 0, {}},
        {"nodes along x", {10, 10, 5, 20, 10, 5}, 1, {{false, 1, 1, 5.0f}}},
        // One point off the nodes: traced. The line along y = 5.2 from
        // x = 5 to 35 runs nearer the top of row 0 and covers the whole top
        // faces of cells 1 and 2 only.
        {"traced", {5, 5.2, 1, 35, 5.2, 4}, 2, {{false, 1, 1, 0}, {false, 2, 1, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestPlane p(10, 10, 1.0f, 0.01f, 2, Box(100, 0));
        const int32_t n = (int32_t)c.points.size() / 3;
        EXPECT_EQ(AddWall(*p, c.points.data(), n), c.walls);
        ASSERT_EQ((int32_t)p->bconds.size(), c.walls);
        for (auto [vertical, i, j, crest] : c.closed) {
            CPlaneTwoSimUnit *u = p.Unit(i, j);
            const int32_t cell = PlaneTwoCellIndexInUnit(i, j);
            EXPECT_EQ(vertical ? u->validU[cell] : u->validV[cell], 0) << i << "," << j;
            bool found = false;
            for (auto &bc : p->bconds) {
                auto &w = static_cast<CWall &>(*bc);
                if (w.i == i && w.j == j && w.isVertical == vertical) {
                    found = true;
                    if (crest != 0) {
                        EXPECT_EQ(w.crest, crest);
                    }
                    EXPECT_EQ(w.otherCell, vertical ? cell - 1 : cell - 32);
                }
            }
            EXPECT_TRUE(found) << i << "," << j;
        }
        EXPECT_EQ(p->cellsChanged, c.walls > 0);
        // The same wall again finds its faces closed and adds nothing.
        EXPECT_EQ(AddWall(*p, c.points.data(), n), c.walls);
    }
}

TEST(PlaneWall, TracedCrestFollowsTheSegment)
{
    TestPlane p(10, 10, 1.0f, 0.01f, 2, Box(100, 0));
    // Along y = 5.2 from x = 0.5 (crest 1) to x = 40.5 (crest 5): the full
    // face of cell i carries the crest where the line enters the cell.
    const double pts[] = {0.5, 5.2, 1, 40.5, 5.2, 5};
    AddWall(*p, pts, 2);
    ASSERT_EQ(p->bconds.size(), 3u); // cells 1, 2, 3 of row 0
    for (auto &bc : p->bconds) {
        auto &w = static_cast<CWall &>(*bc);
        EXPECT_FALSE(w.isVertical);
        EXPECT_NEAR(w.crest, 1.0 + 4.0 * (w.i * 10.0 - 0.5) / 40.0, 1e-5) << w.i;
    }
}

TEST(PlaneWall, WeirOverTheWall)
{
    struct Case {
        const char *name;
        float etaC, etaO;
        bool wetC, wetO;
        float u, q; // NaN: nothing written
    } cases[] = {
        {"free overflow toward the other cell", 11.0f, 10.2f, true, true, 1.55f, -1.55f},
        {"free overflow into the wall cell", 10.2f, 11.0f, true, true, -1.55f, 1.55f},
        // h1 = 0.5, h2 = 0.4: submerged, 4.03 sqrt(0.1) over head 0.4.
        {"submerged", 10.5f, 10.4f, true, true, 4.03f * std::sqrt(0.1f), -0.4f * 4.03f * std::sqrt(0.1f)},
        {"lower side dry counts as empty", 11.0f, 10.6f, true, false, 1.55f, -1.55f},
        {"below the crest", 9.9f, 9.0f, true, true, NAN, NAN},
        {"higher side dry", 11.0f, 10.2f, false, true, NAN, NAN},
        {"level", 11.0f, 11.0f, true, true, NAN, NAN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestPlane p(10, 10, 1.0f, 0.01f, 2, Box(100, 0));
        const double pts[] = {50, 50, 10, 50, 60, 10};
        ASSERT_EQ(AddWall(*p, pts, 2), 1);
        auto &w = Bc<CWall>(p, 0);
        EXPECT_EQ(w.effectiveCrest, 10.0f);
        CPlaneTwoSimUnit &u = *w.unit;
        u.wlev[w.cell] = c.etaC, u.wlev[w.otherCell] = c.etaO;
        u.wetFlag[w.cell] = c.wetC, u.wetFlag[w.otherCell] = c.wetO;
        u.curU[w.cell] = 99, u.curQx[w.cell] = 99;
        w.BeforeStep();
        if (std::isnan(c.q)) {
            EXPECT_EQ(u.curQx[w.cell], 99.0f);
            continue;
        }
        EXPECT_NEAR(u.curU[w.cell], c.u, 1e-5);
        EXPECT_NEAR(u.curQx[w.cell], c.q, 1e-5);
    }
}

TEST(PlaneWall, HoldsWaterBelowItsCrestAndSpillsAbove)
{
    // A wall across the basin at x = 50 m, given node by node, with 1 m of
    // water on its left: a crest 2 m up holds it, one 0.5 m up is overtopped.
    for (float crest : {2.0f, 0.5f}) {
        SCOPED_TRACE(crest);
        TestPlane p(5, 5, 1.0f, 0.001f, 2, Box(20, 0));
        std::vector<double> pts;
        for (int32_t j = 0; j <= 20; ++j)
            pts.insert(pts.end(), {50.0, 5.0 * j, (double)crest});
        EXPECT_EQ(AddWall(*p, pts.data(), 21), 20);
        for (int32_t j = 0; j < 20; ++j)
            for (int32_t i = 0; i < 10; ++i)
                p->SetDepth(i, j, 1.0f);
        const double before = p.Volume();
        p.Steps(30);
        for (int32_t j = 0; j < 20; ++j) {
            if (crest > 1.0f)
                EXPECT_EQ(p.Dep(10, j), 0.0f) << j;
            else
                EXPECT_GT(p.Dep(10, j), 0.01f) << j;
        }
        EXPECT_NEAR(p.Volume(), before, before * 1e-5);
    }
}

TEST(PlaneAngledBorder, OneBorderPerCell)
{
    TestPlane p(10, 10, 1.0f, 0.01f, 2, Box(100, 0));
    const int32_t id = p->AddAngledBorder(4, 5, 2);
    EXPECT_EQ(p->AddAngledBorder(4, 5, 4), id);
    EXPECT_EQ(p->bconds.size(), 1u);
    CAngledBorder *b = p->FindAngledBorder(4, 5, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->faces, 6);
    EXPECT_EQ(p->FindAngledBorder(5, 4, 6), nullptr);

    // Before the depth update the faces carry nothing; after it they carry
    // the connection's flow; the step's end clears the values.
    b->uBorder = 0.5f, b->qxBorder = 0.25f;
    CPlaneTwoSimUnit &u = *b->unit;
    u.curU[b->cell] = 7, u.curQx[b->cell] = 7, u.curV[b->cell] = 7;
    b->BeforeStep();
    EXPECT_EQ(u.curU[b->cell], 0.0f);
    EXPECT_EQ(u.curQx[b->cell], 0.0f);
    EXPECT_EQ(u.curV[b->cell], 7.0f); // vBorder is 0: the V face is left alone
    b->MidStep();
    EXPECT_EQ(u.curU[b->cell], 0.5f);
    EXPECT_EQ(u.curQx[b->cell], 0.25f);
    p->FinishStep();
    EXPECT_EQ(b->uBorder, 0.0f);
    EXPECT_EQ(b->qxBorder, 0.0f);
}

// Depths of every unit, in key order.
std::vector<float> Snapshot(TestPlane &p)
{
    std::vector<uint64_t> keys;
    for (auto &[key, u] : p->units)
        keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    std::vector<float> out;
    for (uint64_t k : keys) {
        const CPlaneTwoSimUnit *u = p->FindUnit(k);
        out.insert(out.end(), u->curDep, u->curDep + kUnitSize);
        out.insert(out.end(), u->curQx, u->curQx + kUnitSize);
    }
    return out;
}

TEST(PlaneBCond, SameResultWithOneAndEightThreads)
{
    std::vector<float> runs[2];
    for (int run = 0; run < 2; ++run) {
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism, run == 0 ? 1 : 8);
        TestPlane p(5, 5, 1.0f, 0.001f, 6, Box(70, 0));
        for (int32_t j = 0; j < 70; ++j)
            for (int32_t i = 0; i < 12; ++i)
                p->SetDepth(i, j, 1.5f);
        const double wall[] = {150.0, 0, 0.5, 150.0, 350.0, 0.5};
        AddWall(*p, wall, 2);
        const int32_t t = AddTunnel(*p, 12.5, 12.5, 300, 300, 1, 1);
        SetTunnelEquationMode(*p, t, CTunnel::kOrifice);
        const float series[] = {0, 1.0f, 500, 1.0f};
        AddPumpTs(*p, 22.5, 100, 250, 60, series, 2);
        const int32_t f = AddFixedWaterLevel(*p, 0, 40, 0, 1, 1);
        UpdateFixedWaterLevel(*p, f, 0, 2.0f, 2.0f, 0, 0);
        UpdateFixedWaterLevel(*p, f, 100, 2.5f, 2.5f, 0, 0);
        p.Steps(40);
        runs[run] = Snapshot(p);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
}

} // namespace
}  // namespace plane_bcond_test

} // namespace PlaneTwo
