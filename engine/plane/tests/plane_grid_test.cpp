// Cells, units, ground data, face coefficients and sources of the plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <tbb/global_control.h>

#include "plane/tests/plane_test_support.h"

namespace PlaneTwo {

namespace plane_grid_test {
namespace {

using test::CellData;
using test::TestPlane;

TEST(PlaneCells, GlobalCellToUnitAndIndex)
{
    struct Case {
        int32_t i, j, iu, ju, cell;
    } cases[] = {
        {-1, -1, -1, -1, 990}, // floor modulo of -1 by 30 is 29
        {0, 0, 0, 0, 33},
        {29, 29, 0, 0, 990},
        {30, 0, 1, 0, 33},     // first cell of the next unit
        {-30, 31, -1, 1, 65},  // exact multiple below zero
        {-31, -61, -2, -3, 990},
    };
    for (const Case &k : cases) {
        uint64_t uid = PlaneTwoUnitUid(k.i, k.j);
        EXPECT_EQ(UnitUidI(uid), k.iu) << k.i << "," << k.j;
        EXPECT_EQ(UnitUidJ(uid), k.ju) << k.i << "," << k.j;
        EXPECT_EQ(PlaneTwoCellIndexInUnit(k.i, k.j), k.cell) << k.i << "," << k.j;
    }
    EXPECT_EQ(MakeUnitUid(-1, 2), 0xFFFFFFFF00000002ull);
}

TEST(PlaneUnits, CreationReadsGroundDataAndLinksNeighbours)
{
    TestPlane p(2.0, 3.0, 1.0f, 0.125f, 2, [](int32_t i, int32_t j, CellData &d) {
        d.glev = (float)(i + 100 * j);
        d.roughness = (i == 5 && j == 5) ? 0.05f : 0.03f;
    });
    EXPECT_EQ(p->GetCellDepth(3, 3), 0.0f);
    EXPECT_EQ(p->GetUnitNum(), 0) << "a lookup creates nothing";

    CPlaneTwoSimUnit *u = p->GetOrCreateUnit(PlaneTwoUnitUid(0, 0));
    int c = PlaneTwoCellIndexInUnit(5, 5);
    EXPECT_EQ(u->glev[c], 505.0f);
    EXPECT_EQ(u->wlev[c], 505.0f) << "a new unit starts dry";
    EXPECT_EQ(u->glev[0], -1.0f - 100.0f) << "cell 0 is the halo cell (-1, -1)";
    EXPECT_FLOAT_EQ(u->gn2U[c], 9.80665f * 0.04f * 0.04f);
    EXPECT_FLOAT_EQ(u->gn2V[c + 32], 9.80665f * 0.04f * 0.04f);
    float cmax = 0.9f * 2 * 3 / std::sqrt(13.0f) / 1.0f;
    EXPECT_NEAR(u->cflLimit, cmax * cmax, cmax * cmax * 2e-3);
    EXPECT_EQ(u->flags, kUnitUntouched);

    // Four neighbours in mode 34, eight in the modes with corners.
    CPlaneTwoSimUnit *e = p->GetOrCreateUnit(MakeUnitUid(1, 0));
    CPlaneTwoSimUnit *ne = p->GetOrCreateUnit(MakeUnitUid(1, 1));
    EXPECT_EQ(u->neighbours[kNbE], e);
    EXPECT_EQ(e->neighbours[kNbW], u);
    EXPECT_EQ(u->neighbours[kNbNE], nullptr);
    EXPECT_EQ(e->glev[0], u->glev[32 + 30 - 32]) << "halo row 0 of the east unit";
    EXPECT_EQ(u->glev[31 + 32 * 4], e->glev[1 + 32 * 4]) << "column 31 holds the east unit's column 1";
    EXPECT_EQ(e->glev[5 + 32 * 31], ne->glev[5 + 32 * 1]) << "row 31 holds the north unit's row 1";
    EXPECT_EQ(ne->glev[5], 2934.0f) << "halo cell (34, 29) of the north-east unit";

    // With diagonal neighbours the corner cells come from the diagonal unit
    // even when the units between are missing.
    TestPlane q(1.0, 1.0, 1.0f, 0.125f, 6, [](int32_t i, int32_t j, CellData &d) { d.glev = (float)(i + 100 * j); });
    CPlaneTwoSimUnit *a = q->GetOrCreateUnit(MakeUnitUid(0, 0));
    CPlaneTwoSimUnit *b = q->GetOrCreateUnit(MakeUnitUid(1, 1));
    EXPECT_EQ(a->neighbours[kNbNE], b);
    EXPECT_EQ(b->neighbours[kNbSW], a);
    a->glev[990] = -7.0f; // cell (29, 29), seen by (1, 1) as its cell 0
    b->glev[33] = -9.0f;  // cell (30, 30), seen by (0, 0) as its cell 1023
    for (int phase = 0; phase < kHaloPhases; ++phase) {
        ExchangeStaticData(*a, phase, true);
        ExchangeStaticData(*b, phase, true);
    }
    EXPECT_EQ(b->glev[0], -7.0f);
    EXPECT_EQ(a->glev[1023], -9.0f);
}

TEST(PlaneUnits, GroundDataSinksAndInvalidUnits)
{
    // An all-invalid unit is never computed and keeps its untouched bit.
    TestPlane p(1.0, 1.0, 1.0f, 0.125f, 2, [](int32_t i, int32_t, CellData &d) {
        d.valid = i >= 31 ? 1 : 0;
        d.lossDepth = i == 45 ? 0.01f : 0.0f;
    });
    CPlaneTwoSimUnit *dead = p->GetOrCreateUnit(MakeUnitUid(0, 0));
    EXPECT_TRUE(dead->flags & kUnitNoValidCell);
    EXPECT_FALSE(dead->IsComputed());
    EXPECT_FALSE(p->qaEnvMinus);

    // A positive loss depth switches the whole model to the kernels with losses.
    CPlaneTwoSimUnit *lossy = p->GetOrCreateUnit(MakeUnitUid(1, 0));
    EXPECT_TRUE(p->qaEnvMinus);
    EXPECT_FALSE(lossy->flags & kUnitUntouched);
    EXPECT_EQ(p->KernelTable().depthUpdate, SelectLaneKernels(4).depthUpdate[0][1]);

    // Setting a cell valid again makes the unit computed.
    p->ActivateCell(5, 5, 1, CPlaneTwoSim::CellFlag::S);
    EXPECT_TRUE(dead->IsComputed());
}

TEST(PlaneFaceCoefficients, OpeningRatiosDragAndClosedFaces)
{
    struct Case {
        const char *edge;
        float gammaU;       // of the tested face (cell 10 -> 11, 5)
        float building;     // of cell (11, 5)
        uint8_t validLeft;  // cell (10, 5)
        bool open;
        float invGamma, drag, gammaAfter;
    } cases[] = {
        {"half open face", 0.5f, 0, 1, true, 2.0f, 0.19150f, 0.5f},
        {"narrower than gammaValidMin", 0.05f, 0, 1, false, 1.0f, 0.0f, 1.0f},
        {"next to an invalid cell", 0.5f, 0, 0, false, 1.0f, 0.0f, 1.0f},
        {"cell almost covered by buildings", 0.5f, 0.95f, 1, false, 1.0f, 0.0f, 1.0f},
        {"no buildings", 1.0f, 0, 1, true, 1.0f, 0.0f, 1.0f},
    };
    for (const Case &k : cases) {
        TestPlane p(1.0, 1.0, 1.0f, 0.125f, 14, [&](int32_t i, int32_t j, CellData &d) {
            if (i == 11 && j == 5) {
                d.gammaU = k.gammaU;
                d.building = k.building;
            }
            if (i == 10 && j == 5)
                d.valid = k.validLeft;
        });
        p->enableIndependentGammaXY = true;
        CPlaneTwoSimUnit *u = p->GetOrCreateUnit(MakeUnitUid(0, 0));
        int c = PlaneTwoCellIndexInUnit(11, 5);
        EXPECT_EQ(u->validU[c] != 0, k.open) << k.edge;
        EXPECT_FLOAT_EQ(u->invGammaU[c], k.invGamma) << k.edge;
        EXPECT_NEAR(u->dragU[c], k.drag, 1e-6) << k.edge;
        EXPECT_FLOAT_EQ(u->gammaU[c], k.gammaAfter) << k.edge;
        if (k.building > 0.9f) {
            EXPECT_EQ(u->validS[c], 0) << k.edge;
            EXPECT_EQ(u->validV[c], 0) << k.edge;
            EXPECT_EQ(u->validU[c + 1], 0) << k.edge;
            EXPECT_EQ(u->validV[c + 32], 0) << k.edge;
        }
    }
}

TEST(PlaneFaceCoefficients, DerivedOpeningFollowsBuildings)
{
    // Without independent ratios the opening is what the two cells'
    // buildings leave free.
    TestPlane p(1.0, 1.0, 1.0f, 0.125f, 14, [](int32_t i, int32_t j, CellData &d) {
        d.building = (i == 10 || i == 11) && j == 5 ? 0.5f : 0.0f;
    });
    CPlaneTwoSimUnit *u = p->GetOrCreateUnit(MakeUnitUid(0, 0));
    int c = PlaneTwoCellIndexInUnit(11, 5);
    EXPECT_FLOAT_EQ(u->gammaU[c], 0.5f);
    EXPECT_FLOAT_EQ(u->gammaU[c + 1], 0.75f);
    EXPECT_FLOAT_EQ(u->gammaV[c], 0.75f);
    EXPECT_FLOAT_EQ(u->gammaU[c + 2], 1.0f);
}

TEST(PlaneSources, SplitIntoPositiveAndNegativeParts)
{
    TestPlane p(10.0, 10.0, 1.0f, 0.125f, 2);
    CPlaneTwoSim &s = *p;
    auto cell = [&](int i, int j) { return PlaneTwoCellIndexInUnit(i, j); };
    auto unit = [&]() { return p.Unit(0, 0); };

    s.SetQaVar(1, 1, -2.0f);
    s.SetQaVar(1, 1, 3.0f);
    EXPECT_EQ(unit()->qaVarPlus[cell(1, 1)], 3.0f);
    EXPECT_EQ(unit()->qaVarMinus[cell(1, 1)], -2.0f) << "a positive value keeps the withdrawal";
    EXPECT_TRUE(s.qaEnvMinus);
    EXPECT_TRUE(unit()->flags & kUnitKeepActive);

    s.SetQaVar(1, 1, 0.0f);
    EXPECT_EQ(unit()->qaVarPlus[cell(1, 1)], 0.0f);
    EXPECT_EQ(unit()->qaVarMinus[cell(1, 1)], 0.0f) << "a reset to 0 clears the withdrawal too";

    s.SetPrecip(2, 2, 36.0f);
    EXPECT_NEAR(unit()->qaVarPlus[cell(2, 2)], 0.001f, 1e-9);

    s.SetQmEnv(3, 3, -2.0f);
    s.SetQmEnv(3, 3, 3.0f);
    EXPECT_EQ(unit()->qmEnvPlus[cell(3, 3)], 300.0f);
    EXPECT_EQ(unit()->qmEnvMinus[cell(3, 3)], 0.0f);

    s.AddQaVar(4, 4, 1.0f);
    s.AddQaVar(4, 4, -0.25f);
    EXPECT_EQ(unit()->qaVarPlus[cell(4, 4)], 1.0f);
    EXPECT_EQ(unit()->qaVarMinus[cell(4, 4)], -0.25f);

    // An added positive rate on a cell without withdrawal switches the sink
    // kernels off, whatever other cells hold.
    s.AddQmEnv(5, 5, 1e-3f);
    EXPECT_FALSE(s.qaEnvMinus);
    EXPECT_EQ(s.KernelTable().depthUpdate, SelectLaneKernels(4).depthUpdate[0][0]);

    TestPlane q(5.0, 4.0, 1.0f, 0.125f, 2);
    q->SetQmEnv(0, 0, -1e-6f);
    EXPECT_NEAR(q.Unit(0, 0)->qmEnvMinus[33], -2e-5f, 1e-11);
    EXPECT_TRUE(q->qaEnvMinus);
}

// What SetPrecipCells leaves on every unit it reaches, beside what SetPrecip
// cell by cell leaves: sources, marks, countdowns, the sink switch.
void ExpectSameSources(TestPlane &batch, TestPlane &single, const char *when)
{
    ASSERT_EQ(batch->units.size(), single->units.size()) << when;
    EXPECT_EQ(batch->qaEnvMinus, single->qaEnvMinus) << when;
    EXPECT_EQ(batch->editUid, single->editUid) << when;
    for (const auto &[uid, u] : single->units) {
        const CPlaneTwoSimUnit *b = batch->FindUnit(uid);
        ASSERT_NE(b, nullptr) << when;
        EXPECT_EQ(std::memcmp(b->qaVarPlus, u->qaVarPlus, sizeof u->qaVarPlus), 0) << when;
        EXPECT_EQ(std::memcmp(b->qaVarMinus, u->qaVarMinus, sizeof u->qaVarMinus), 0) << when;
        EXPECT_EQ(std::memcmp(b->curDep, u->curDep, sizeof(float) * kUnitSize), 0) << when;
        EXPECT_EQ(b->flags, u->flags) << when;
        EXPECT_EQ(b->countdown, u->countdown) << when;
        EXPECT_EQ(b->activity, u->activity) << when;
        EXPECT_EQ(b->sourcesWritten, u->sourcesWritten) << when;
    }
}

// Areas' rain set again and again on a plane whose units exist: cells in
// rows across units, a unit met in two runs, a cell listed twice, rates that
// rise, stay, fall to nothing and turn negative, two areas that share cells
// taking turns, a source set on a cell of an area between two settings, and
// a list that reaches a unit still to be made; the lists compared, or known
// by the stamps their owner gives them.
TEST(PlaneSources, AnAreasRainLeavesWhatCellByCellRainLeaves)
{
    const auto ground = [](int32_t i, int32_t j, CellData &d) {
        d.glev = (float)((i * 7 + j * 13) % 11) * 0.01f;
        d.valid = i >= -5 && i < 230 && j >= 0 && j < 160 && (i + j) % 37 != 0;
    };
    std::vector<int32_t> area, strip;
    for (int32_t j = 0; j < 150; ++j)
        for (int32_t i = -5; i < 215; ++i)
            area.insert(area.end(), {i, j});
    for (int32_t i : {3, 4, 5, 3})
        area.insert(area.end(), {i, 7});
    for (int32_t j = 40; j < 100; ++j)
        for (int32_t i = 20; i < 170; ++i)
            strip.insert(strip.end(), {i, j});
    // The strip moved east: as many cells, others.
    std::vector<int32_t> moved = strip;
    for (size_t k = 0; k < moved.size(); k += 2)
        moved[k] += 31;
    std::vector<int32_t> reaching = area;
    reaching.insert(reaching.end(), {400, 10, 401, 10});
    const struct {
        const std::vector<int32_t> *cells;
        float mmPerHour;
        bool sourceSetAfter; // a source set on cell (50, 60) afterwards
    } calls[] = {{&area, 40.0f, false},  {&area, 40.0f, false},    {&area, 40.0f, true},   {&area, 40.0f, false},
                 {&strip, 10.0f, false}, {&area, 40.0f, false},    {&strip, 10.0f, false}, {&moved, 10.0f, false},
                 {&strip, 10.0f, false}, {&area, 55.5f, false},
                 {&area, 0.0f, false},   {&area, -12.0f, false},   {&area, -12.0f, false}, {&area, 30.0f, false},
                 {&reaching, 30.0f, false}, {&reaching, 30.0f, false}};
    const auto stampOf = [&](const std::vector<int32_t> *cells) -> uint64_t {
        return cells == &area ? 7 : cells == &strip ? 8 : cells == &moved ? 10 : 9;
    };
    for (const auto &[threads, stamped] : {std::pair{1, false}, {8, false}, {1, true}, {8, true}}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        TestPlane batch(5.0, 5.0, 0.5f, 0.001f, 66, ground), single(5.0, 5.0, 0.5f, 0.001f, 66, ground);
        for (const auto &call : calls) {
            const std::vector<int32_t> &cells = *call.cells;
            batch->SetPrecipCells(cells.data(), (int32_t)(cells.size() / 2), call.mmPerHour,
                                  stamped ? stampOf(call.cells) : 0);
            for (size_t k = 0; k < cells.size(); k += 2)
                single->SetPrecip(cells[k], cells[k + 1], call.mmPerHour);
            const std::string when = std::to_string(threads) + " threads, " + std::to_string(call.mmPerHour) +
                                     " mm/h" + (stamped ? ", stamped" : "");
            ExpectSameSources(batch, single, when.c_str());
            if (call.sourceSetAfter)
                for (TestPlane *p : {&batch, &single})
                    (*p)->SetQaVar(50, 60, 0.25f);
            batch.Steps(3);
            single.Steps(3);
        }
    }
}

// The units an area's rain makes are told to the ground-ahead callback, each
// once, before its ground is asked for; the ground calls keep the order they
// have without the callback, and a unit that exists is not told. The area
// makes more units than one batch tells, around units made before it.
TEST(PlaneSources, UnitsAnAreaMakesAreToldAheadOfTheirGround)
{
    struct Plane : TestPlane {
        using TestPlane::TestPlane;
        std::mutex lock;
        std::vector<std::pair<double, double>> made; // ground calls, in order
        std::vector<std::pair<double, double>> told;
        std::vector<size_t> madeWhenTold;            // ground calls made by then
        static void Record(void *user, double x0, double y0, void **record)
        {
            auto *self = static_cast<Plane *>(user);
            self->made.emplace_back(x0, y0);
            Ground(user, x0, y0, record);
        }
        static void Ahead(void *user, double x0, double y0)
        {
            auto *self = static_cast<Plane *>(user);
            std::lock_guard<std::mutex> hold(self->lock);
            self->told.emplace_back(x0, y0);
            self->madeWhenTold.push_back(self->made.size());
        }
    };
    const auto ground = [](int32_t i, int32_t j, CellData &d) { d.glev = (float)((i * 7 + j * 13) % 11) * 0.01f; };
    std::vector<int32_t> area;
    for (int32_t j = -40; j < 260; ++j)
        for (int32_t i = -75; i < 280; ++i)
            area.insert(area.end(), {i, j});
    for (int threads : {1, 4}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        Plane toldAhead(5.0, 5.0, 0.5f, 0.001f, 66, ground), untold(5.0, 5.0, 0.5f, 0.001f, 66, ground);
        for (Plane *p : {&toldAhead, &untold}) {
            (*p)->groundDataCallback = &Plane::Record;
            (*p)->SetQaVar(100, 100, 0.5f);
            (*p)->SetQaVar(-70, 250, 0.5f);
        }
        toldAhead->groundDataAheadCallback = &Plane::Ahead;
        for (Plane *p : {&toldAhead, &untold})
            (*p)->SetPrecipCells(area.data(), (int32_t)(area.size() / 2), 20.0f, 0);
        const std::string when = std::to_string(threads) + " threads";
        EXPECT_EQ(toldAhead.made, untold.made) << when;
        const std::vector<std::pair<double, double>> areaMade(toldAhead.made.begin() + 2, toldAhead.made.end());
        ASSERT_GT(areaMade.size(), 64u) << when;
        std::vector<std::pair<double, double>> told = toldAhead.told;
        std::vector<std::pair<double, double>> expected = areaMade;
        std::sort(told.begin(), told.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(told, expected) << when;
        for (size_t k = 0; k < toldAhead.told.size(); ++k) {
            const size_t at = size_t(std::find(toldAhead.made.begin(), toldAhead.made.end(), toldAhead.told[k]) -
                                     toldAhead.made.begin());
            EXPECT_LE(toldAhead.madeWhenTold[k], at) << when;
        }
        ExpectSameSources(toldAhead, untold, when.c_str());
        for (const auto &[uid, u] : untold->units)
            EXPECT_EQ(std::memcmp(toldAhead->FindUnit(uid)->glev, u->glev, sizeof u->glev), 0) << when;
    }
}

TEST(PlaneEquationMode, StoredModesAndTable)
{
    struct Case {
        int32_t mode, stored;
        int lanes;
    } cases[] = {{2, 34, 4}, {34, 34, 4}, {6, 38, 4}, {14, 46, 4}, {66, 66, 8}, {70, 70, 8}, {78, 78, 8}};
    for (const Case &k : cases) {
        TestPlane p(1.0, 1.0, 1.0f, 0.125f, k.mode);
        EXPECT_EQ(p->equationMode, k.stored);
        EXPECT_EQ(p->KernelTable().stepCheck, SelectLaneKernels(k.lanes).stepCheck) << k.mode;
    }
    // A mode outside the table is stored but keeps the previous kernels.
    TestPlane p(1.0, 1.0, 1.0f, 0.125f, 34);
    p->SetEquationMode(3);
    EXPECT_EQ(p->equationMode, 3);
    EXPECT_EQ(p->KernelTable().momentum, SelectLaneKernels(4).momentum[0]);
    // Mode 66 keeps the four-lane depth update until sinks appear.
    TestPlane e(1.0, 1.0, 1.0f, 0.125f, 66);
    EXPECT_EQ(e->KernelTable().depthUpdate, SelectLaneKernels(4).depthUpdate[0][0]);
    e->EnableQaEnvMinus(true);
    EXPECT_EQ(e->KernelTable().depthUpdate, SelectLaneKernels(8).depthUpdate[0][1]);
}

} // namespace
}  // namespace plane_grid_test

} // namespace PlaneTwo
