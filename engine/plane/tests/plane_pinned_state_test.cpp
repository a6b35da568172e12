// Pins the exact state of short runs, so any change to the order or rounding
// of the step's arithmetic (fused phases, other blocking, another halo
// scheme) is caught, not only differences between forms and thread counts.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "plane/tests/plane_test_support.h"

namespace PlaneTwo {

namespace plane_pinned_state_test {
namespace {

using test::CellData;
using test::TestPlane;

// FNV-1a over the bits of every interior value of the committed state, unit
// by unit in key order, then the time and the time step.
uint64_t StateHash(TestPlane &p)
{
    std::vector<CPlaneTwoSimUnit *> list = p->UnitList();
    std::sort(list.begin(), list.end(), [](auto *a, auto *b) { return a->uid < b->uid; });
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const void *data, size_t n) {
        const auto *b = static_cast<const unsigned char *>(data);
        for (size_t k = 0; k < n; ++k) {
            h ^= b[k];
            h *= 1099511628211ull;
        }
    };
    for (CPlaneTwoSimUnit *u : list) {
        mix(&u->uid, sizeof u->uid);
        for (const float *a : {u->curDep, u->curQx, u->curQy, u->curU, u->curV, u->wlev, u->lossDepth,
                               u->exchangeVolumeSum})
            for (int c = 0; c < kUnitSize; ++c)
                if (u->interior[c])
                    mix(&a[c], sizeof(float));
        mix(&u->countdown, sizeof u->countdown);
        mix(&u->activity, sizeof u->activity);
    }
    const double t = p->time;
    const float dt = p->dt;
    mix(&t, sizeof t);
    mix(&dt, sizeof dt);
    return h;
}

// Dam break over a bumpy bed with buildings, a sink and losses: the fronts
// wet new units, the time step halves and grows.
void Scene(TestPlane &p)
{
    p.terrain = [](int32_t i, int32_t j, CellData &d) {
        d.glev = (float)((i * 7 + j * 13) % 11) * 0.0125f;
        d.valid = i >= 0 && i < 75 && j >= -5 && j < 64;
        d.building = (i % 9 == 4 && j % 7 == 3) ? 0.4f : 0.0f;
        d.lossDepth = (i + j) % 5 == 0 ? 0.02f : 0.0f;
    };
    for (int32_t j = 0; j < 64; ++j)
        for (int32_t i = 0; i < 22; ++i)
            p->SetDepth(i, j, 2.0f + 0.01f * (float)((i + 3 * j) % 7));
    p->EnableQaEnvMinus(true);
    p->SetQaVar(55, 40, -0.05f);
    p->SetQaVar(10, 10, 0.2f);
}

TEST(PlanePinnedState, ShortRunsKeepTheirExactResult)
{
    // Hashes of the state as the step computed it when they were taken; the
    // four- and eight-lane modes of one physics give the same bits.
    struct Case {
        int32_t mode;
        uint64_t hash;
    };
    const Case cases[] = {
        {0, 0xa0fc83c8247c946bull},  // cell by cell, exact powers
        {1, 0x87a76333b3b8acafull},  // cell by cell, fast approximations
        {2, 0x09a42bfc54036351ull},  // local inertial, four lanes
        {6, 0x14601e26a5061977ull},  // advective terms with corners
        {14, 0x7507926318d743ceull}, // porous faces
        {66, 0x09a42bfc54036351ull}, // local inertial, eight lanes
        {70, 0x14601e26a5061977ull},
        {78, 0x7507926318d743ceull},
    };
    for (const Case &c : cases) {
        TestPlane p(4.0, 4.0, 0.5f, 0.001f, c.mode);
        Scene(p);
        p.Steps(30);
        const uint64_t h = StateHash(p);
        EXPECT_EQ(h, c.hash) << "mode " << c.mode << ": 0x" << std::hex << h;
    }
}

// A plane of many units whose fronts cross unit rows and columns: the step
// walks it in pieces on several threads, and every piece border meets
// water.
void WidePlane(TestPlane &p)
{
    p.terrain = [](int32_t i, int32_t j, CellData &d) {
        d.glev = (float)((i * 5 + j * 3) % 13) * 0.01f + 0.0005f * (float)(i + 2 * j);
        d.valid = i >= -30 && i < 570 && j >= -45 && j < 555 && !(i > 200 && i < 215 && j > 100 && j < 400);
        d.building = (i % 11 == 6 && j % 5 == 2) ? 0.3f : 0.0f;
    };
    for (int32_t j = 0; j < 520; j += 1)
        for (int32_t i = 0; i < 540; i += 1) {
            const int32_t di = i - 270, dj = j - 260;
            if (di * di + dj * dj < 150 * 150 && (di + dj) % 40 != 0)
                p->SetDepth(i, j, 1.0f + 0.002f * (float)((i + j) % 50));
        }
    p->SetQaVar(100, 80, 0.5f);
    p->SetQaVar(480, 450, 0.3f);
}

TEST(PlanePinnedState, WidePlaneOnOneAndManyThreads)
{
    struct Case {
        int32_t mode;
        uint64_t hash;
    };
    const Case cases[] = {{2, 0xbba4fc676465f2afull}, {6, 0xf3de5fc2685e9869ull}, {14, 0x0d009c7f644e6761ull}};
    for (const Case &c : cases)
        for (int threads : {1, 8}) {
            tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            TestPlane p(5.0, 5.0, 0.5f, 0.001f, c.mode);
            WidePlane(p);
            p.Steps(24);
            const uint64_t h = StateHash(p);
            EXPECT_EQ(h, c.hash) << "mode " << c.mode << ", " << threads << " threads: 0x" << std::hex << h;
        }
}

} // namespace
}  // namespace plane_pinned_state_test

} // namespace PlaneTwo
