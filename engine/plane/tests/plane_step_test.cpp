// The plane time step: time-step control, unit life, the mended faults and
// physical checks of whole runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include <tbb/global_control.h>

#include "plane/plane_stage_sweep.h"
#include "plane/tests/plane_test_support.h"

namespace PlaneTwo {

namespace plane_step_test {
namespace {

using test::CellData;
using test::TestPlane;

// Ground in exact eighths, so depth + ground is exact in float.
float Bumpy(int32_t i, int32_t j) { return (float)((i * 7 + j * 13) % 11) * 0.125f; }

TEST(PlaneStep, LakeAtRestStaysExactlyAtRest)
{
    for (int32_t mode : {0, 1, 2, 6, 14, 66, 70, 78}) {
        TestPlane p(5.0, 5.0, 1.0f, 0.01f, mode, [](int32_t i, int32_t j, CellData &d) {
            d.glev = Bumpy(i, j);
            d.valid = i >= 0 && i < 50 && j >= 0 && j < 40;
            d.gammaU = d.gammaV = 0.75f;
        });
        p->enableIndependentGammaXY = true;
        for (int32_t j = 0; j < 40; ++j)
            for (int32_t i = 0; i < 50; ++i)
                p->SetDepth(i, j, 3.0f - Bumpy(i, j));
        p.Steps(30);
        // Every face of every computed cell carries nothing; the depths are
        // what they were.
        for (auto &[key, u] : p->units) {
            for (int c = 0; c < kUnitSize; ++c) {
                if (!u->interior[c] || !u->validS[c])
                    continue;
                for (float q : {u->curQx[c], u->curQx[c + 1], u->curQy[c], u->curQy[c + 32]})
                    ASSERT_EQ(q, 0.0f) << "mode " << mode << ", cell " << c;
                ASSERT_EQ(u->curDep[c] + u->glev[c], 3.0f) << "mode " << mode;
            }
        }
    }
}

TEST(PlaneStep, RainOnAClosedBoxKeepsItsVolume)
{
    const double dx = 10, seconds = 600;
    const float mmPerHour = 200;
    for (int32_t mode : {0, 2, 14, 66}) {
        TestPlane p(dx, dx, 2.0f, 0.001f, mode, [](int32_t i, int32_t j, CellData &d) {
            d.glev = Bumpy(i, j) * 0.2f;
            d.valid = i >= 0 && i < 45 && j >= 0 && j < 35;
        });
        for (int32_t j = 0; j < 35; ++j)
            for (int32_t i = 0; i < 45; ++i)
                p->SetPrecip(i, j, mmPerHour);
        p.RunTo(seconds);
        double expected = mmPerHour / 3.6e6 * (45 * 35 * dx * dx) * p->time;
        EXPECT_NEAR(p.Volume(), expected, expected * 2e-5) << "mode " << mode;
        double moving = 0;
        for (auto &[key, u] : p->units)
            for (int c = 0; c < kUnitSize; ++c)
                moving += std::fabs(u->curQx[c]) + std::fabs(u->curQy[c]);
        EXPECT_GT(moving, 0) << "the water moves over the uneven bed, mode " << mode;
    }
}

TEST(PlaneStep, WettingFrontMatchesTheAnalyticProfile)
{
    // A front advancing at u over a horizontal plane with Manning friction:
    // h(x, t) = [7/3 n^2 u^2 (u t - x)]^(3/7), the boundary cell held at
    // h(0, t).
    const double dx = 10, speed = 1, n = 0.01, end = 1500;
    auto exact = [&](double x, double t) {
        double s = 7.0 / 3.0 * n * n * speed * speed * (speed * t - x);
        return s > 0 ? std::pow(s, 3.0 / 7.0) : 0.0;
    };
    for (int32_t mode : {0, 2, 66}) {
        TestPlane p(dx, dx, 1.0f, 0.001f, mode, [&](int32_t i, int32_t j, CellData &d) {
            d.valid = j == 0 && i >= 0;
            d.roughness = (float)n;
        });
        while (p->time < end) {
            // Held at the level after this step's outflow, as a fixed-level
            // boundary would hold it.
            float out = p.Unit(1, 0) ? p.Unit(1, 0)->curQx[PlaneTwoCellIndexInUnit(1, 0)] : 0.0f;
            p->SetDepth(0, 0, (float)(exact(0, p->time + p->dt) + out * p->dt / dx));
            p.RunTo(p->time + p->dt);
        }
        // The rear half of the profile, well behind the front.
        int checked = 0;
        for (int32_t i = 1; i * dx < 0.5 * speed * p->time; ++i) {
            double h = exact(i * dx, p->time);
            EXPECT_NEAR(p->GetCellDepth(i, 0), h, 0.035 * h) << "x = " << i * dx << ", mode " << mode;
            ++checked;
        }
        EXPECT_GT(checked, 70);
        // The thinnest water at the tip is held back by friction (the
        // friction guard and the wet threshold); the front still keeps
        // close to the speed the profile was made for.
        int32_t last = 0;
        while (p->GetCellDepth(last + 1, 0) > 0.01f)
            ++last;
        EXPECT_NEAR(last * dx, speed * p->time, 0.15 * speed * p->time) << "front, mode " << mode;
    }
}

// A dam break over a bumpy bed across several units, in mode m.
void DamBreak(TestPlane &p)
{
    p.terrain = [](int32_t i, int32_t j, CellData &d) {
        d.glev = Bumpy(i, j) * 0.1f;
        d.valid = i >= 0 && i < 80 && j >= 0 && j < 70;
        d.building = (i % 9 == 4 && j % 7 == 3) ? 0.4f : 0.0f;
    };
    for (int32_t j = 0; j < 70; ++j)
        for (int32_t i = 0; i < 25; ++i)
            p->SetDepth(i, j, 2.0f);
    p->EnableQaEnvMinus(true);
    p->SetQaVar(60, 60, -0.05f);
}

std::vector<float> Snapshot(TestPlane &p)
{
    std::vector<float> all;
    for (CPlaneTwoSimUnit *u : p->UnitList())
        for (const float *a : {u->curDep, u->curQx, u->curQy, u->curU, u->curV, u->wlev, u->lossDepth})
            all.insert(all.end(), a, a + kUnitSize);
    all.push_back((float)p->time);
    all.push_back(p->dt);
    return all;
}

TEST(PlaneStep, ResultsDoNotDependOnThreadsOrForm)
{
    for (int32_t mode : {2, 6, 14, 66, 70, 78}) {
        std::vector<float> runs[3];
        for (int run = 0; run < 3; ++run) {
            tbb::global_control threads(tbb::global_control::max_allowed_parallelism, run == 1 ? 1 : 8);
            SetSimdChoice(run == 2 ? SimdChoice::Portable : SimdChoice::Auto);
            TestPlane p(4.0, 4.0, 0.5f, 0.001f, mode);
            DamBreak(p);
            p.Steps(40);
            runs[run] = Snapshot(p);
        }
        SetSimdChoice(SimdChoice::Auto);
        ASSERT_EQ(runs[0].size(), runs[1].size());
        ASSERT_EQ(runs[0].size(), runs[2].size());
        EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * 4), 0) << "1 vs 8 threads, mode " << mode;
        EXPECT_EQ(std::memcmp(runs[0].data(), runs[2].data(), runs[0].size() * 4), 0) << "portable form, mode " << mode;
    }
}

// A town-sized plane (13 x 13 units) under rain with a dam break at one
// side: its sweep is cut into many small tiles that tasks share, the loops
// over the units into many tasks, and the rain set again into many tasks.
TEST(PlaneStep, TownSizedPlaneGivesTheSameBitsOnAnyThreadCount)
{
    constexpr int32_t kSide = 390;
    std::vector<float> first;
    for (int threads : {1, 2, 3, 8}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        TestPlane p(25.0, 25.0, 1.0f, 0.001f, 66, [](int32_t i, int32_t j, CellData &d) {
            d.glev = Bumpy(i, j) * 0.1f + (float)(i + j) * 0.01f;
            d.valid = i >= 0 && i < kSide && j >= 0 && j < kSide;
        });
        for (int32_t j = 0; j < kSide; ++j)
            for (int32_t i = 0; i < 40; ++i)
                p->SetDepth(i, j, 1.5f);
        std::vector<int32_t> cells;
        for (int32_t j = 0; j < kSide; ++j)
            for (int32_t i = 0; i < kSide; ++i)
                cells.insert(cells.end(), {i, j});
        p->SetPrecipCells(cells.data(), (int32_t)(cells.size() / 2), 40.0f);
        p.Steps(6);
        // Set again on the units now made: written in parallel tasks.
        p->SetPrecipCells(cells.data(), (int32_t)(cells.size() / 2), 25.0f);
        p.Steps(6);
        ASSERT_GE(p->units.size(), 169u);
        const std::vector<float> all = Snapshot(p);
        if (first.empty()) {
            first = all;
            continue;
        }
        ASSERT_EQ(all.size(), first.size());
        EXPECT_EQ(std::memcmp(all.data(), first.data(), all.size() * 4), 0) << threads << " threads vs 1";
    }
}

// Every byte of every unit (its arrays, halos included, and which of its
// two buffers is the current one), in unit order.
std::vector<uint8_t> UnitBytes(TestPlane &p)
{
    std::vector<CPlaneTwoSimUnit *> list = p->UnitList();
    std::sort(list.begin(), list.end(), [](const CPlaneTwoSimUnit *a, const CPlaneTwoSimUnit *b) { return a->uid < b->uid; });
    std::vector<uint8_t> all;
    for (const CPlaneTwoSimUnit *u : list) {
        const auto *from = reinterpret_cast<const uint8_t *>(&u->wlev), *to = reinterpret_cast<const uint8_t *>(u + 1);
        all.insert(all.end(), from, to);
        all.push_back((uint8_t)((u->curDep - u->flow[0]) / kUnitSize));
        all.push_back((uint8_t)(u->activity * 16 + u->countdown));
    }
    return all;
}

// The depth update row by row in the momentum's pass works out the halo of
// the unit's west, east and south edges itself, from the neighbours' own
// arrays: it leaves every byte as the depth update's own pass and the state
// exchange do, step by step. The plane has a ragged edge, a dam break whose
// front makes units, rain, inflows and a river's discharge in cells along
// unit edges, a pond whose edge cells inflows wet while the dry units west
// and south of it rest, a wet unit whose east neighbour is not made yet while
// the one south-east of it gets water in its corner cell, and one without a
// west neighbour beside water in its east neighbour's column 1.
TEST(PlaneStep, DepthUpdateInTheMomentumPassGivesTheBytesOfItsOwnPass)
{
    constexpr int32_t kSide = 150;
    const auto terrain = [](int32_t i, int32_t j, CellData &d) {
        d.glev = Bumpy(i, j) * 0.1f + (float)(i + 2 * j) * 0.002f;
        d.valid = i >= 0 && i < kSide && j >= 0 && j < kSide - i / 5;
    };
    for (int32_t mode : {2, 66})
        for (int threads : {1, 4}) {
            std::vector<uint8_t> runs[2];
            for (int pass = 0; pass < 2; ++pass) {
                SetDepthPass(pass == 0 ? DepthPass::Separate : DepthPass::WithMomentum);
                tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
                TestPlane p(5.0, 5.0, 0.5f, 0.001f, mode, terrain);
                for (int32_t j = 0; j < 100; ++j)
                    for (int32_t i = 0; i < 40; ++i)
                        p->SetDepth(i, j, 1.5f);
                std::vector<int32_t> cells;
                for (int32_t j = 0; j < kSide; ++j)
                    for (int32_t i = 25; i < 55; ++i)
                        cells.insert(cells.end(), {i, j});
                p->SetPrecipCells(cells.data(), (int32_t)(cells.size() / 2), 60.0f);
                // Columns 30 and 1 of units 0 and 1, row 30 of unit row 1.
                for (int32_t j = 0; j < 60; j += 7)
                    p->SetQaVar(29 + j % 2, j, 0.2f);
                p->SetQaVar(50, 59, 0.3f);
                ASSERT_GE(p->AddCellDischarge(29, 31, 0.5f), 0);
                ASSERT_GE(p->AddCellDischarge(30, 44, 0.5f), 0);
                ASSERT_GE(p->AddCellDischarge(52, 59, 0.4f), 0);
                // The pond in unit (4, 1); units (3, 1) and (4, 0) dry (an
                // inflow of nothing keeps them from being removed).
                for (int32_t j = 33; j < 39; ++j)
                    for (int32_t i = 123; i < 129; ++i)
                        p->SetDepth(i, j, 0.8f);
                ASSERT_GE(p->AddCellDischarge(100, 45, 0.0f), 0);
                ASSERT_GE(p->AddCellDischarge(130, 15, 0.0f), 0);
                // Unit (3, 3) wet, (3, 2) dry, and water in (4, 2) that
                // reaches its north-west corner cell while (4, 3), which its
                // north edge makes, is not there yet.
                p->SetDepth(105, 105, 0.3f);
                ASSERT_GE(p->AddCellDischarge(100, 75, 0.0f), 0);
                for (int32_t j = 85; j < 88; ++j)
                    for (int32_t i = 120; i < 122; ++i)
                        p->SetDepth(i, j, 1.0f);
                // Unit (3, 4) wet without a west neighbour, (4, 4) with water
                // in its column 1.
                p->SetDepth(100, 122, 0.4f);
                p->SetDepth(120, 121, 0.6f);
                const int chunks[] = {1, 1, 1, 1, 1, 1, 1, 1, 4, 8, 10, 10};
                for (size_t n = 0; n < std::size(chunks); ++n) {
                    // Inflows that wet the pond unit's edge cells at once,
                    // while its west and south neighbours rest.
                    if (n == 2) {
                        ASSERT_GE(p->AddCellDischarge(120, 40, 20.0f), 0);
                        ASSERT_GE(p->AddCellDischarge(126, 30, 20.0f), 0);
                    }
                    p.Steps(chunks[n]);
                    const std::vector<uint8_t> now = UnitBytes(p);
                    runs[pass].insert(runs[pass].end(), now.begin(), now.end());
                }
            }
            SetDepthPass(DepthPass::WithMomentum);
            ASSERT_EQ(runs[0].size(), runs[1].size()) << "mode " << mode << ", " << threads << " threads";
            EXPECT_TRUE(runs[0] == runs[1]) << "mode " << mode << ", " << threads << " threads";
        }
}

// Tiles shrink until a plane has enough of them for every core, and stay
// large on a large plane, whose tasks keep their units in cache.
TEST(PlaneStep, TilesShrinkOnSmallPlanes)
{
    const struct {
        size_t units;
        int32_t i, j;
    } cases[] = {{1, 2, 2}, {169, 2, 2}, {600, 4, 4}, {1024, 4, 8}, {2048, 8, 8}, {4624, 8, 16}, {100000, 8, 16}};
    for (const auto &c : cases) {
        EXPECT_EQ(TileShapeFor(c.units).i, c.i) << c.units;
        EXPECT_EQ(TileShapeFor(c.units).j, c.j) << c.units;
        if (c.units >= 128) {
            EXPECT_GE(c.units / (size_t)(c.i * c.j), kMinTiles) << c.units;
        }
    }
}

TEST(PlaneStep, HalvingBelowTheMinimumFails)
{
    // 1000 m of water on 1 m cells never passes the wave-speed check.
    TestPlane p(1.0, 1.0, 1.0f, 0.125f, 2);
    p->SetDepth(5, 5, 1000.0f);
    p->SetTargetTime(1.0);
    try {
        p->Advance();
        FAIL() << "the step was accepted";
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }
    EXPECT_EQ(p->dt, 0.0625f);
    EXPECT_EQ(p->time, 0.0);
    EXPECT_EQ(p.Dep(5, 5), 1000.0f) << "the state stays at the last committed level";
}

TEST(PlaneStep, ValuesThatAreNoNumberFailTheStep)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (bool stopped : {false, true}) {
        for (float value : bad) {
            TestPlane p(1.0, 1.0, 1.0f, 0.125f, 2);
            if (stopped)
                p->timeOfStopCallingCalcEqMotAnyMore = 0;
            p->SetDepth(5, 5, 0.5f);
            p->SetDepth(6, 5, value);
            p->SetTargetTime(1.0);
            try {
                p->Advance();
                FAIL() << "a step with " << value << " was accepted";
            } catch (int code) {
                EXPECT_EQ(code, 2);
            }
            EXPECT_EQ(p->time, 0.0);
        }
    }
}

TEST(PlaneStep, UnitGoingIdleCommitsItsLastStep)
{
    // The only water of unit (0, 0) sits at its edge above a drop into unit
    // (1, 0); a withdrawal empties it in the first step, so the unit rests
    // right away. The emptied state must be the one kept, and the flow the
    // step computed toward the drop must not reach the lower unit.
    for (int32_t mode : {0, 2, 66}) {
        TestPlane p(1.0, 1.0, 0.05f, 1e-5f, mode, [](int32_t i, int32_t j, CellData &d) {
            d.glev = i >= 30 ? -0.5f : 0.0f;
            d.valid = i >= 29 && i < 40 && j >= 3 && j < 8;
        });
        p->SetGroundLevel(35, 5, -0.5f);
        p->SetDepth(29, 5, 0.05f);
        p->SetQaVar(29, 5, -1000.0f);
        p.Steps(1);
        EXPECT_EQ(p.Unit(0, 0)->activity, kActivityIdle) << "mode " << mode;
        EXPECT_EQ(p.Dep(29, 5), 0.0f) << "mode " << mode;
        p.Steps(10);
        EXPECT_EQ(p.Volume(), 0.0) << "no water appears, mode " << mode;
    }
}

TEST(PlaneStep, LossDepthIsTakenOnceWhenAStepIsRepeated)
{
    // A deep pool rejects the first tries; the loss cell far from it must
    // lose its loss depth once.
    TestPlane p(1.0, 1.0, 8.0f, 0.001f, 2, [](int32_t i, int32_t j, CellData &d) {
        d.lossDepth = (i == 3 && j == 3) ? 0.01f : 0.0f;
    });
    p->SetDepth(25, 25, 10.0f);
    p->SetDepth(3, 3, 0.004f);
    p.Steps(1);
    EXPECT_LT(p->dt, 1.0f) << "the step was repeated";
    EXPECT_EQ(p.Dep(3, 3), 0.0f);
    EXPECT_FLOAT_EQ(p.Unit(3, 3)->lossDepth[PlaneTwoCellIndexInUnit(3, 3)], 0.006f);
}

TEST(PlaneStep, UnitsGrowAndShrink)
{
    // A wet cell in interior column 30 creates the east unit in the same
    // step, and no diagonal one.
    TestPlane p(10.0, 10.0, 0.5f, 0.01f, 2);
    p->SetDepth(29, 5, 0.5f);
    p.Steps(1);
    EXPECT_NE(p.Unit(30, 5), nullptr);
    EXPECT_EQ(p->GetUnitNum(), 2);

    // A unit made only by setting a depth is never touched: dry, it goes
    // after five steps.
    TestPlane q(10.0, 10.0, 0.5f, 0.01f, 2);
    q->SetDepth(100, 100, 0.0f);
    q.Steps(4);
    EXPECT_EQ(q->GetUnitNum(), 1);
    EXPECT_EQ(q.Unit(100, 100)->countdown, 1);
    q.Steps(1);
    EXPECT_EQ(q->GetUnitNum(), 0);

    // A touched dry unit idles but stays; an idle unit keeps dt from
    // doubling.
    TestPlane r(10.0, 10.0, 4.0f, 0.01f, 2);
    r->Configurate();
    r->SetDt(0.5f);
    r->SetGroundLevel(1, 1, 1.0f);
    r.Steps(8);
    EXPECT_EQ(r->GetUnitNum(), 1);
    EXPECT_EQ(r.Unit(1, 1)->activity, kActivityIdle);
    EXPECT_EQ(r->dt, 1.0f) << "doubled once, while the unit was still computed";

    // With no unit at all the step just doubles up to dtMax.
    TestPlane e(10.0, 10.0, 4.0f, 0.01f, 2);
    e->SetDt(0.5f);
    e.RunTo(10);
    EXPECT_EQ(e->dt, 4.0f);
}

TEST(PlaneStep, StoppedMomentumLeavesOnlySources)
{
    TestPlane p(10.0, 10.0, 1.0f, 0.01f, 2);
    p->timeOfStopCallingCalcEqMotAnyMore = 3.0;
    p->SetDepth(5, 5, 1.0f);
    p->SetPrecip(6, 5, 36000.0f);
    p.RunTo(3.0);
    EXPECT_NE(p->GetCellU(6, 5), 0.0f) << "water moved before the stop";
    p.RunTo(6.0);
    EXPECT_TRUE(p->stoppedEqMot);
    float before = p->GetCellDepth(6, 5);
    p.RunTo(8.0);
    EXPECT_EQ(p->GetCellU(6, 5), 0.0f);
    EXPECT_EQ(p->GetCellV(6, 5), 0.0f);
    EXPECT_NEAR(p->GetCellDepth(6, 5) - before, 0.01 * 2.0, 1e-5) << "rain still falls";
}

} // namespace
}  // namespace plane_step_test

} // namespace PlaneTwo
