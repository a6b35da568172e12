// The plane-river connection: units along the banks of a river lying
// across the grid, closed river cells, the weir exchange, breaches and a
// coupled overtopping run.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Flowcore.h"
#include "conn/pr_conn.h"
#include "core/ctrl.h"
#include "levee/levee_sim.h"
#include "plane/plane_sim.h"
#include "plane/plane_unit.h"
#include "river/river_sim.h"

namespace Flowcore {

namespace pr_conn_test {
namespace {

using PlaneTwo::CPlaneTwoSim;
using PlaneTwo::PlaneTwoCellIndexInUnit;
using PlaneTwo::PlaneTwoUnitUid;

constexpr double kDx = 10.0;
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;
constexpr double kX0 = 203.0, kY0 = 107.0;
constexpr double kLength = 600.0, kCellDx = 50.0, kHalfWidth = 10.0;
constexpr float kPlaneGlev = 1.0f, kWall = 2.0f;

// Flat ground at 1 m, valid in a box well around the river (so that a fill
// that escapes the river ends instead of running on for ever).
void Ground(void *, double x0, double y0, void **record)
{
    const int32_t i0 = (int32_t)std::lround(x0 / kDx), j0 = (int32_t)std::lround(y0 / kDx);
    for (int c = 0; c < PlaneTwo::kUnitSize; ++c) {
        const int32_t i = i0 + c % 32, j = j0 + c / 32;
        static_cast<float *>(record[0])[c] = kPlaneGlev;
        static_cast<float *>(record[1])[c] = 0.03f;
        static_cast<uint8_t *>(record[2])[c] = i >= -30 && i < 110 && j >= -30 && j < 90;
    }
}

// Position in river coordinates: s along the centre line, n to its right.
void ToRiver(double x, double y, double &s, double &n)
{
    const double dx = x - kX0, dy = y - kY0;
    s = dx * std::cos(kAngle) + dy * std::sin(kAngle);
    n = dx * std::sin(kAngle) - dy * std::cos(kAngle);
}

struct Options {
    bool terminalFirst = false;
    uint8_t lateralLeft = 1;
    float riverDepth = 0.0f;
    int32_t expression = 0; // 0: bank lines, 1: faces along the centre line
    uint8_t lateralRight = 1;
    bool terminalLast = false;
    double overflowFrom = 0, overflowTo = 0; // an overflow section on the right bank
};

// A 20 m wide river, 600 m long with cells every 50 m, at 30 degrees to a
// 10 m plane grid; the bed at 0, banks 2 m high, the plane at 1 m.
struct Model {
    CCtrl *ctrl = FcCtrl_Create();
    RiverOne::CRiverOneSim *river = nullptr;
    CPlaneTwoSim *plane = nullptr;
    CPRConn *conn = nullptr;
    bool simsSet = false;

    explicit Model(const Options &o = {})
    {
        river = FcRiver_Create(ctrl);
        FcRiver_SetDtRange(river, 1.0f, 1e-3f);
        FcRiver_AddLg(river, 0.0, kX0, kY0);
        FcRiver_AddLg(river, kLength, kX0 + kLength * std::cos(kAngle), kY0 + kLength * std::sin(kAngle));
        // Levees 2 m high at the banks, the section walls rising beyond them.
        const float w = (float)kHalfWidth;
        const float pts[] = {-w - 5, 5.0f, -w, kWall, -w, 0.0f, w, 0.0f, w, kWall, w + 5, 5.0f};
        const float rough[] = {0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f};
        for (int c = 0; c * kCellDx <= kLength + 1e-9; ++c)
            FcRiver_AddTrDistributedRoughness(river, c * kCellDx, pts, rough, 12, 1, 4, 0.02f);
        FcRiver_FinishLgTr(river);
        // Still water: no inflow at the head, a closed outlet.
        const float noInflow[] = {0.0f, 0.0f};
        FcRiver_AddBCondInletQTs(river, 0, noInflow, 1);
        FcRiver_AddBCondClose(river, river->CellCount() - 1);
        if (o.overflowTo > o.overflowFrom)
            FcRiver_SetEnableOverflowSection(river, o.overflowFrom, o.overflowTo, 1, 0);
        FcRiver_Configurate(river);
        for (int c = 0; c < river->CellCount() && o.riverDepth > 0; ++c) {
            const RiverOne::CellRef r = river->Cell(c);
            r.unit->SetCellByDepth(r.j, o.riverDepth, true);
        }
        plane = FcPlane_Create(ctrl);
        plane->SetDxy(kDx, kDx);
        plane->SetDtRange(1.0f, 0.01f);
        plane->Configurate();
        plane->groundDataCallback = &Ground;
        plane->SetEquationMode(2);
        conn = FcPRConn_Create(ctrl);
        simsSet = FcPRConn_SetSims(conn, river, plane);
        FcPRConn_SetOnewayRToP(conn, 0);
        FcPRConn_SetEnableRiverWidth(conn, 1);
        FcPRConn_SetLinkUpdateInterval(conn, 0.0);
        FcPRConn_SetRiverConnectionMode(conn, 0);
        FcPRConn_SetExpressionOfRiverLine(conn, o.expression);
        if (o.terminalFirst)
            FcPRConn_SetEnableTerminalUnit(conn, 1, -5, -5, 1);
        if (o.terminalLast) // a plane cell 15 m beyond the river's last cell
            FcPRConn_SetEnableTerminalUnit(conn, 0, 73, 41, 1);
        if (o.expression == 0) {
            FcPRConn_SetEnableLateralUnits(conn, 0, o.lateralLeft);
            FcPRConn_SetEnableLateralUnits(conn, 1, o.lateralRight);
        }
        FcPRConn_Configurate(conn);
        FcPRConn_SetEnable(conn, 1);
    }
    ~Model() { FcCtrl_Destroy(ctrl); }

    bool Closed(int32_t i, int32_t j) const
    {
        const auto *u = plane->FindUnit(PlaneTwoUnitUid(i, j));
        return u && u->validS[PlaneTwoCellIndexInUnit(i, j)] == 0;
    }
    double RiverVolume() const
    {
        double v = 0;
        for (int c = 0; c < river->CellCount(); ++c) {
            const RiverOne::CellRef r = river->Cell(c);
            v += (double)r.unit->cur->A[r.j] * r.unit->cellLength[r.j];
        }
        return v;
    }
    double PlaneVolume() const
    {
        double v = 0;
        for (auto &[key, u] : plane->units)
            for (int c = 0; c < PlaneTwo::kUnitSize; ++c)
                if (u->interior[c])
                    v += (double)u->curDep[c];
        return v * kDx * kDx;
    }
};

// How a grid cell meets the river's rectangle.
struct CellPlace {
    bool inside;     // all four corners strictly inside
    bool meets;      // square and rectangle overlap (or touch)
};

CellPlace Place(int32_t i, int32_t j)
{
    int in = 0;
    double smin = 1e300, smax = -1e300, nmin = 1e300, nmax = -1e300;
    for (int k = 0; k < 4; ++k) {
        double s, n;
        ToRiver((i + (k & 1)) * kDx, (j + (k >> 1)) * kDx, s, n);
        in += s > 0 && s < kLength && std::fabs(n) < kHalfWidth;
        smin = std::min(smin, s);
        smax = std::max(smax, s);
        nmin = std::min(nmin, n);
        nmax = std::max(nmax, n);
    }
    // Separating axes: the rectangle's two, then the grid's two.
    bool meets = smax >= 0 && smin <= kLength && nmax >= -kHalfWidth && nmin <= kHalfWidth;
    if (meets) {
        double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
        for (double s : {0.0, kLength})
            for (double n : {-kHalfWidth, kHalfWidth}) {
                const double x = kX0 + s * std::cos(kAngle) + n * std::sin(kAngle);
                const double y = kY0 + s * std::sin(kAngle) - n * std::cos(kAngle);
                xmin = std::min(xmin, x);
                xmax = std::max(xmax, x);
                ymin = std::min(ymin, y);
                ymax = std::max(ymax, y);
            }
        meets = xmax >= i * kDx && xmin <= (i + 1) * kDx && ymax >= j * kDx && ymin <= (j + 1) * kDx;
    }
    return {in == 4, meets};
}

TEST(PRConnGeometry, RiverAcrossTheGridClosesItsCellsAndLinesItsBanks)
{
    Model m;
    EXPECT_TRUE(m.simsSet);
    const int32_t count = FcPRConn_GetUnitNum(m.conn);
    ASSERT_GT(count, 0);
    FcCtrl_AdvanceTime(m.ctrl, 1.0); // the first AdvanceTo settles the units

    // Closed cells: every cell inside the river is closed, none that stays
    // clear of it is.
    int closed = 0;
    for (int32_t i = 0; i < 80; ++i)
        for (int32_t j = 0; j < 60; ++j) {
            const CellPlace p = Place(i, j);
            const bool c = m.Closed(i, j);
            closed += c;
            if (p.inside) {
                EXPECT_TRUE(c) << "inside cell " << i << "," << j << " left open";
            }
            if (!p.meets) {
                EXPECT_FALSE(c) << "cell " << i << "," << j << " clear of the river closed";
            }
        }
    EXPECT_GT(closed, 0);

    // Units: right bank first, then the left bank back upstream; each on
    // its own bank beside the river, serving the nearby river cell.
    double lengthRight = 0, lengthLeft = 0;
    int prevRight = 1, lastCell[2] = {-1, 1 << 30};
    for (int32_t k = 0; k < count; ++k) {
        uint8_t rec[16];
        ASSERT_TRUE(FcPRConn_GetState(m.conn, k, rec));
        int32_t v[4];
        for (int f = 0; f < 4; ++f)
            v[f] = (int32_t)((uint32_t)rec[4 * f] | (uint32_t)rec[4 * f + 1] << 8 | (uint32_t)rec[4 * f + 2] << 16 |
                             (uint32_t)rec[4 * f + 3] << 24);
        const CPRConnUnit &u = *m.conn->units[(size_t)k];
        EXPECT_EQ(v[0], u.riverCell);
        EXPECT_EQ(v[1], (int32_t)u.isRight);
        EXPECT_EQ(v[2], u.planeI);
        EXPECT_EQ(v[3], u.planeJ);
        EXPECT_LE((int)u.isRight, prevRight) << "unit " << k;
        prevRight = u.isRight;
        (u.isRight ? lengthRight : lengthLeft) += u.length;
        if (u.isRight) {
            EXPECT_GE(u.riverCell, lastCell[1 - u.isRight] = std::max(lastCell[0], -1)) << "unit " << k;
        }
        lastCell[0] = u.isRight ? u.riverCell : lastCell[0];
        if (!u.isRight) {
            EXPECT_LE(u.riverCell, lastCell[1]) << "unit " << k;
            lastCell[1] = u.riverCell;
        }
        double s, n;
        ToRiver((u.planeI + 0.5) * kDx, (u.planeJ + 0.5) * kDx, s, n);
        EXPECT_FALSE(Place(u.planeI, u.planeJ).inside) << "unit " << k;
        EXPECT_GT(u.isRight ? n : -n, kHalfWidth - kDx * 0.75) << "unit " << k << " on the wrong bank";
        EXPECT_LT(std::fabs(n), kHalfWidth + 2 * kDx * 1.5) << "unit " << k << " far from its bank";
        EXPECT_LE(std::fabs(s / kCellDx - u.riverCell), 1.5) << "unit " << k;
        if (u.enabled) {
            EXPECT_FALSE(m.Closed(u.planeI, u.planeJ)) << "enabled unit " << k << " on a closed cell";
        }
        EXPECT_FLOAT_EQ(u.leveeLevel, kWall);
        EXPECT_FLOAT_EQ(u.planeGlev, kPlaneGlev);
        EXPECT_FLOAT_EQ(u.crestLevel, kWall);
    }
    // Each bank's units share out the river length; a corner piece that
    // leaves a cell through its entry face gives none.
    for (double len : {lengthRight, lengthLeft}) {
        EXPECT_LE(len, kLength + 1e-3);
        EXPECT_GE(len, 0.8 * kLength);
    }

    uint8_t untouched[16];
    std::memset(untouched, 0xAB, sizeof untouched);
    EXPECT_FALSE(FcPRConn_GetState(m.conn, count, untouched));
    EXPECT_FALSE(FcPRConn_GetState(m.conn, -1, untouched));
    for (uint8_t b : untouched)
        EXPECT_EQ(b, 0xAB);

    // The unit cursor walks the same list.
    CPRConnUnit *u = FcPRConn_GetFirstConnUnit(m.conn);
    for (int32_t k = 0; k < count; ++k) {
        ASSERT_EQ(u, m.conn->units[(size_t)k].get());
        u = FcPRConn_GetNextConnUnit(m.conn);
    }
    EXPECT_EQ(u, nullptr);
}

TEST(PRConnGeometry, OpenRiverEndDoesNotFloodThePlane)
{
    // A terminal cell instead of a closed end section leaves a gap in the
    // ring of closed cells: the fill must stay within the river.
    Model m(Options{true, 1, 0.0f});
    const double reach = 1.5 * std::hypot(kDx, kDx); // bank cells and the fill's margin
    int closed = 0;
    for (int32_t i = -30; i < 110; ++i)
        for (int32_t j = -30; j < 90; ++j) {
            if (!m.Closed(i, j))
                continue;
            ++closed;
            double s, n;
            ToRiver((i + 0.5) * kDx, (j + 0.5) * kDx, s, n);
            const double ds = std::max({0.0, -s, s - kLength}), dn = std::max(0.0, std::fabs(n) - kHalfWidth);
            EXPECT_LE(std::hypot(ds, dn), reach) << "cell " << i << "," << j << " far from the river closed";
        }
    EXPECT_GT(closed, 0);
    // Only the first end has a terminal cell: it is the front one.
    EXPECT_EQ(FcPRConn_GetTerminalUnitAtBack(m.conn), nullptr);
    ASSERT_NE(FcPRConn_GetTerminalUnitAtFront(m.conn), nullptr);
    EXPECT_EQ(FcPRConnUnitTerminalCell_GetRiverI(FcPRConn_GetTerminalUnitAtFront(m.conn)), 0);
}

TEST(PRConnGeometry, CentreLineClosesTheFacesItCoversWithAUnitOnEachSide)
{
    Options o;
    o.expression = 1;
    Model m(o);
    const int32_t count = FcPRConn_GetUnitNum(m.conn);
    ASSERT_GT(count, 0);
    ASSERT_EQ(count % 2, 0) << "face units come in pairs";
    double length[2] = {0, 0};
    int right = 0;
    for (int32_t k = 0; k < count; ++k) {
        const CPRConnUnit &u = *m.conn->units[(size_t)k];
        EXPECT_EQ(u.key, k);
        // Right units first, down the river; then the left ones back up.
        EXPECT_EQ((int)u.isRight, k < count / 2 ? 1 : 0) << "unit " << k;
        right += u.isRight;
        length[u.isRight] += u.length;
        double s, n;
        ToRiver((u.planeI + 0.5) * kDx, (u.planeJ + 0.5) * kDx, s, n);
        EXPECT_GT(u.isRight ? n : -n, 0.0) << "unit " << k << " on the wrong side of the line";
        EXPECT_LT(std::fabs(n), kDx * 1.5) << "unit " << k << " away from the line";
        EXPECT_LE(std::fabs(s / kCellDx - u.riverCell), 1.5) << "unit " << k;
        EXPECT_FALSE(m.Closed(u.planeI, u.planeJ)) << "a line has no width";
    }
    // The two units of one face mirror each other in the list.
    for (int32_t k = 0; k < count / 2; ++k) {
        const CPRConnUnit &r = *m.conn->units[(size_t)k], &l = *m.conn->units[(size_t)(count - 1 - k)];
        EXPECT_EQ(r.riverCell, l.riverCell) << "pair " << k;
        EXPECT_FLOAT_EQ(r.length, l.length) << "pair " << k;
        EXPECT_EQ(std::abs(r.planeI - l.planeI) + std::abs(r.planeJ - l.planeJ), 1) << "pair " << k;
        // The face between them is closed to plane flow.
        const int32_t fi = std::max(r.planeI, l.planeI), fj = std::max(r.planeJ, l.planeJ);
        const auto *pu = m.plane->FindUnit(PlaneTwoUnitUid(fi, fj));
        ASSERT_NE(pu, nullptr);
        const int32_t c = PlaneTwoCellIndexInUnit(fi, fj);
        EXPECT_EQ(r.planeI != l.planeI ? pu->validU[c] : pu->validV[c], 0) << "pair " << k;
    }
    EXPECT_EQ(right, count / 2);
    EXPECT_DOUBLE_EQ(length[0], length[1]);
    EXPECT_LE(length[1], kLength + 1e-3);
    EXPECT_GE(length[1], 0.5 * kLength);
}

TEST(PRConnGeometry, OverflowSectionTakesTheBankOutOfTheExchange)
{
    Options o;
    o.overflowFrom = 205.0;
    o.overflowTo = 295.0;
    Model m(o);
    const auto list = m.conn->GetSideUnits(1);
    ASSERT_TRUE(list && list->size() > 2);
    int covered = 0, cut = 0;
    for (size_t k = 0; k + 1 < list->size(); ++k) {
        const CPRConnUnit &u = *(*list)[k].unit;
        const double s0 = (*list)[k].start, s1 = (*list)[k + 1].start;
        ASSERT_EQ(u.isRight, 1);
        if (s0 >= o.overflowFrom && s1 <= o.overflowTo) {
            ++covered; // wholly inside, reverse overflow off: out of the exchange
            EXPECT_EQ(u.openLength, 0.0f) << "unit at " << s0;
            EXPECT_EQ(u.enabled, 0) << "unit at " << s0;
            EXPECT_EQ(u.overflowSectionMode, 3) << "unit at " << s0;
        } else if (s1 <= o.overflowFrom || s0 >= o.overflowTo) {
            EXPECT_EQ(u.overflowSectionMode, 0) << "unit at " << s0;
            EXPECT_EQ(u.openLength, u.length) << "unit at " << s0;
        } else {
            ++cut;
            EXPECT_EQ(u.overflowSectionMode, 3) << "unit at " << s0;
            EXPECT_LT(u.openLength, u.length) << "unit at " << s0;
        }
    }
    EXPECT_GT(covered, 3);
    EXPECT_GE(cut, 1);
    // The left bank is untouched.
    for (auto &u : m.conn->units)
        if (!u->isRight) {
            EXPECT_EQ(u->overflowSectionMode, 0);
        }
}

TEST(PRConnExchange, WeirLaw)
{
    struct Case {
        const char *edge;
        float hr, hp;
        bool planeWet;
        float c, h; // expected
    };
    const float crest = 1.0f;
    const float sub = 4.03f * std::sqrt(1.5f - 1.0f);
    const Case cases[] = {
        {"equal levels above the crest", 2.0f, 2.0f, true, 0.0f, 0.0f},
        {"both below the crest", 0.9f, 0.5f, true, 0.0f, 0.0f},
        {"plane dry: free flow", 1.6f, 0.0f, false, 1.55f * std::sqrt(0.6f), 0.6f},
        {"1.5 h2 = h1 is submerged", 2.5f, 2.0f, true, sub, 1.0f},
        {"just below the switch is free", 2.5f, 1.99f, true, 1.55f * std::sqrt(1.5f), 1.5f},
        {"plane higher: negative", 2.0f, 2.5f, true, -sub, 1.0f},
        {"plane higher and dry gives nothing", 1.4f, 1.6f, false, 0.0f, 0.0f},
    };
    for (const Case &k : cases) {
        float c, h;
        PRWeir(k.hr, k.hp, true, k.planeWet, crest, c, h);
        EXPECT_NEAR(c, k.c, 1e-5f) << k.edge;
        EXPECT_NEAR(h, k.h, 1e-5f) << k.edge;
    }
}

TEST(PRConnExchange, SettingsAndLeveeAttachment)
{
    Model m(Options{false, 0, 1.5f}); // no units on the left bank
    FcPRConn_SetExpressionOfRiverLine(m.conn, 2);
    EXPECT_EQ(m.conn->enableRiverWidth, 1);
    EXPECT_EQ(m.conn->lateralLeft, 0);
    FcPRConn_SetExpressionOfRiverLine(m.conn, 1);
    EXPECT_EQ(m.conn->enableRiverWidth, 0);
    FcPRConn_SetEnableLateralUnits(m.conn, 0, 1);
    EXPECT_EQ(m.conn->lateralLeft, 1);

    LeveeOne::CLeveeOneSim *left = FcRiver_CreateLeveeOneSim(m.ctrl, m.conn, 0);
    LeveeOne::CLeveeOneSim *right = FcRiver_CreateLeveeOneSim(m.ctrl, m.conn, 1);
    EXPECT_FALSE(FcPRConn_ConfigurateWithLeveeOneSim(m.conn, right)); // no breach yet
    const float len[] = {0.0f, 100.0f};
    const float glev[] = {0.0f, 0.5f};
    for (LeveeOne::CLeveeOneSim *l : {left, right}) {
        LeveeOne::CBreach *b = FcLeveeOneSim_AddBreach(l, 300.0);
        FcLeveeOneBreach_SetBreachLengthTs(b, len, 1);
        FcLeveeOneBreach_SetBreachedLeveeGlevTs(b, glev, 1);
        FcLeveeOneBreach_SetBreachingRiverWlev(b, -1.0f); // opens on a wet river
        FcLeveeOneSim_Configurate(l);
        EXPECT_TRUE(FcPRConn_AddLeveeOneSim(m.conn, l));
    }
    EXPECT_FALSE(FcPRConn_AddLeveeOneSim(m.conn, reinterpret_cast<LeveeOne::CLeveeOneSim *>(m.river)));
    // The left bank has no unit for its breach to drive: refused.
    EXPECT_FALSE(FcPRConn_ConfigurateWithLeveeOneSim(m.conn, left));
    EXPECT_TRUE(FcPRConn_ConfigurateWithLeveeOneSim(m.conn, right));
    EXPECT_FLOAT_EQ(right->breaches[0]->planeGlev, kPlaneGlev);

    // Open the right breach and let the connection take it.
    LeveeOne::CBreach &b = *right->breaches[0];
    FcCtrl_AdvanceTime(m.ctrl, 3.0);
    ASSERT_EQ(b.breached, 1);
    double open = 0, q = 0;
    for (auto &u : m.conn->units)
        if (u->breachForced && u->isRight) {
            open += u->openLength;
            q += u->discharge;
        }
    EXPECT_NEAR(open, 100.0, 1e-3);
    // The weir over the plane ground (1 m) with the river 0.5 m above it.
    EXPECT_GT(b.qPerMetre, 0.5);
    EXPECT_NEAR(q, (float)b.qPerMetre * 100.0, 1e-3);
}

TEST(PRConnExchange, BreachLinksFollowTheBreachExtent)
{
    Model m(Options{false, 1, 1.5f});
    LeveeOne::CLeveeOneSim *levee = FcRiver_CreateLeveeOneSim(m.ctrl, m.conn, 1);
    // Opens at once 100 m long, then narrows to 40 m by 20 s.
    const float len[] = {0.0f, 100.0f, 4.0f, 100.0f, 20.0f, 40.0f};
    const float glev[] = {0.0f, 0.5f};
    struct Where {
        const char *edge;
        double distance;
        size_t entry; // expected side-unit entry of the breach unit
    };
    LeveeOne::CBreach *main = FcLeveeOneSim_AddBreach(levee, 300.0);
    FcLeveeOneBreach_SetBreachLengthTs(main, len, 3);
    FcLeveeOneBreach_SetBreachedLeveeGlevTs(main, glev, 1);
    FcLeveeOneBreach_SetBreachingRiverWlev(main, -1.0f);
    // Two closed breaches at the ends of the bank.
    LeveeOne::CBreach *before = FcLeveeOneSim_AddBreach(levee, -50.0);
    LeveeOne::CBreach *beyond = FcLeveeOneSim_AddBreach(levee, 5000.0);
    for (LeveeOne::CBreach *b : {before, beyond})
        FcLeveeOneBreach_SetBreachingRiverWlev(b, 50.0f);
    FcLeveeOneSim_Configurate(levee);
    ASSERT_TRUE(FcPRConn_AddLeveeOneSim(m.conn, levee));
    ASSERT_TRUE(FcPRConn_ConfigurateWithLeveeOneSim(m.conn, levee));
    const PRSideUnitList &side = *m.conn->leveeRight.sideUnits;
    const std::vector<PRBreachLink> &links = *m.conn->leveeRight.links;
    ASSERT_EQ(links.size(), 3u);
    const Where where[] = {
        {"before the first unit: the first", -50.0, 0},
        {"beyond the sentinel: the last", 5000.0, side.size() - 2},
    };
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(links[k + 1].breachUnit, side[where[k].entry].unit) << where[k].edge;
        EXPECT_EQ((size_t)links[k + 1].breachUnitIndex, where[k].entry) << where[k].edge;
    }

    auto forced = [&](double &open, double &q, int &count) {
        open = q = 0;
        count = 0;
        for (size_t k = 0; k + 1 < side.size(); ++k) {
            const CPRConnUnit &u = *side[k].unit;
            if (u.breachForced && u.openLength > 0) {
                open += u.openLength;
                q += u.discharge;
                ++count;
            }
        }
    };
    double open, q;
    int count;
    FcCtrl_AdvanceTime(m.ctrl, 3.0);
    forced(open, q, count);
    EXPECT_NEAR(open, main->currentLength, 1e-3);
    EXPECT_NEAR(q, (float)main->qPerMetre * open, 1e-3 * std::fabs(q) + 1e-6);
    EXPECT_GT(q, 0.0);
    const int wide = count;
    FcCtrl_AdvanceTime(m.ctrl, 30.0);
    forced(open, q, count);
    EXPECT_NEAR(main->currentLength, 40.0, 1e-3);
    EXPECT_NEAR(open, 40.0, 1e-3);
    EXPECT_LT(count, wide);
    // The units the breach left stay forced, with no discharge.
    int released = 0;
    for (size_t k = 0; k + 1 < side.size(); ++k) {
        const CPRConnUnit &u = *side[k].unit;
        if (u.breachForced && u.openLength == 0) {
            ++released;
            EXPECT_EQ(u.discharge, 0.0f);
            EXPECT_EQ(u.breachRate, 0.0f);
        }
    }
    EXPECT_GT(released, 0);
    EXPECT_EQ(before->breached, 0);
    EXPECT_EQ(beyond->breached, 0);
}

TEST(PRConnExchange, TerminalCellSumsItsVolume)
{
    Options o;
    o.lateralLeft = o.lateralRight = 0;
    o.terminalLast = true;
    o.riverDepth = 1.5f; // 0.5 m above the plane ground beyond the end
    Model m(o);
    ASSERT_EQ(FcPRConn_GetUnitNum(m.conn), 0);
    CPRConnUnitTerminalCell *t = FcPRConn_GetTerminalUnitAtBack(m.conn);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, FcPRConn_GetTerminalUnitAtFront(m.conn));
    EXPECT_EQ(FcPRConnUnitTerminalCell_GetRiverI(t), m.river->CellCount() - 1);
    FcCtrl_AdvanceTime(m.ctrl, 10.0);
    const double plane = m.PlaneVolume();
    EXPECT_GT(plane, 1.0);
    EXPECT_NEAR(FcPRConnUnitTerminalCell_GetSumQa(t), plane, 1e-4 * plane);
    FcPRConnUnitTerminalCell_ClearSumQa(t);
    EXPECT_EQ(FcPRConnUnitTerminalCell_GetSumQa(t), 0.0f);
}

TEST(PRConnExchange, UnitFollowsAPlaneUnitRemovedAndMadeAgain)
{
    Options o;
    o.riverDepth = 1.0f; // below the 2 m levee crest
    Model m(o);
    ASSERT_GT(FcPRConn_GetUnitNum(m.conn), 0);
    CPRConnUnit &u = *m.conn->units[0];
    ASSERT_EQ(u.oneway, 0);
    ASSERT_EQ(u.enabled, 1);
    const uint64_t uid = PlaneTwoUnitUid(u.planeI, u.planeJ);
    const int32_t c = PlaneTwoCellIndexInUnit(u.planeI, u.planeJ);
    // The plane drops the unit, another takes its memory, then it returns.
    m.plane->units.erase(uid);
    m.plane->GetOrCreateUnit(PlaneTwoUnitUid(-3000, -3000));
    PlaneTwo::CPlaneTwoSimUnit *again = m.plane->GetOrCreateUnit(uid);
    again->wlev[c] = 3.0f; // 1 m above the crest, the river 1 m below it
    again->wetFlag[c] = 1;
    u.Exchange();
    EXPECT_NEAR(u.discharge, -1.55f * u.length, 1e-4f * u.length);
}

struct RunResult {
    std::vector<float> depths;
    std::vector<float> sums;
    double before = 0, after = 0, moved = 0;
};

RunResult Overtop(int threads)
{
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    Model m(Options{false, 1, 2.5f}); // river 0.5 m above its banks
    RunResult r;
    r.before = m.RiverVolume() + m.PlaneVolume();
    FcCtrl_AdvanceTime(m.ctrl, 30.0);
    r.after = m.RiverVolume() + m.PlaneVolume();
    for (auto &u : m.conn->units) {
        r.sums.push_back(FcPRConnUnit_GetSumQa(u.get()));
        r.moved += u->sumQa;
    }
    for (int32_t i = 0; i < 80; ++i)
        for (int32_t j = 0; j < 60; ++j)
            r.depths.push_back(m.plane->FindUnit(PlaneTwoUnitUid(i, j)) ? m.plane->GetCellDepth(i, j) : 0.0f);
    return r;
}

TEST(PRConnExchange, OvertoppingConservesWaterWithAnyThreadCount)
{
    const RunResult one = Overtop(1);
    EXPECT_GT(one.moved, 1.0) << "no water left the river";
    EXPECT_NEAR(one.after, one.before, 1e-5 * one.before);
    const RunResult many = Overtop(4);
    EXPECT_EQ(one.depths, many.depths);
    EXPECT_EQ(one.sums, many.sums);
}

} // namespace
}  // namespace pr_conn_test

} // namespace Flowcore
