// Cell and unit arithmetic, settings and the set-up exports.
#include "terrain/terrain.h"
#include "terrain_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace terrain_grid_test {

using namespace ChannelNet;

namespace {

TEST(TerrainGrid, CellToUnitAndLocalIndex)
{
    struct Case {
        int i, j, ui, uj, col, row;
    } cases[] = {
        {-1, -1, -1, -1, 29, 29}, // negative cell: floor division
        {27, 28, 0, 1, 29, 2},    // last owned column, first owned row of the next unit
        {0, 0, 0, 0, 2, 2},       // first owned cell of unit (0, 0)
        {-28, 56, -1, 2, 2, 2},   // exact multiple below zero
        {-29, 55, -2, 1, 29, 29},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnitIndexOfCell(c.i), c.ui) << c.i;
        EXPECT_EQ(UnitIndexOfCell(c.j), c.uj) << c.j;
        EXPECT_EQ(LocalColOfCell(c.i), c.col) << c.i;
        EXPECT_EQ(LocalColOfCell(c.j), c.row) << c.j;
        const uint64_t key = UnitKey(c.ui, c.uj);
        const int p = c.row * 32 + c.col;
        EXPECT_EQ(GlobalI(key, p), c.i);
        EXPECT_EQ(GlobalJ(key, p), c.j);
        EXPECT_TRUE(IsOwned(p));
    }
}

TEST(TerrainGrid, KeysSortAsUnsignedNumbers)
{
    // Negative unit indices come after all non-negative ones along the high word.
    std::map<uint64_t, int> order{{UnitKey(-1, 0), 0}, {UnitKey(5, 0), 1}, {UnitKey(0, -1), 2}, {UnitKey(0, 3), 3}};
    std::vector<int> seen;
    for (auto& [k, v] : order)
        seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(KeyUi(UnitKey(-7, 9)), -7);
    EXPECT_EQ(KeyUj(UnitKey(-7, -9)), -9);
}

TEST(TerrainGrid, HaloCopyTakesTheOwnersCells)
{
    // Unit A at (0, 0), unit B at (1, 1): A's upper-right halo corner must hold
    // B's lower-left owned corner, and B's lower-left halo A's upper-right cells.
    std::vector<int> a(1024, -1), b(1024, -2);
    for (int p = 0; p < 1024; ++p) {
        if (IsOwned(p)) {
            a[p] = GlobalI(UnitKey(0, 0), p) * 1000 + GlobalJ(UnitKey(0, 0), p);
            b[p] = GlobalI(UnitKey(1, 1), p) * 1000 + GlobalJ(UnitKey(1, 1), p);
        }
    }
    CopyHaloFrom(a.data(), b.data(), 1, 1);
    CopyHaloFrom(b.data(), a.data(), -1, -1);
    for (int r = 30; r <= 31; ++r)
        for (int c = 30; c <= 31; ++c)
            EXPECT_EQ(a[r * 32 + c], GlobalI(UnitKey(0, 0), r * 32 + c) * 1000 + GlobalJ(UnitKey(0, 0), r * 32 + c));
    for (int r = 0; r <= 1; ++r)
        for (int c = 0; c <= 1; ++c)
            EXPECT_EQ(b[r * 32 + c], GlobalI(UnitKey(1, 1), r * 32 + c) * 1000 + GlobalJ(UnitKey(1, 1), r * 32 + c));
    EXPECT_EQ(a[29 * 32 + 30], -1); // the side halo belongs to the i+1 neighbour
}

TEST(TerrainSettings, AnisotropicCellsAndResolution)
{
    CTerrain* t = FcChannelNetTerrain_Create();
    auto& terrain = *t;
    FcChannelNetTerrain_SetResol(t, 5.0);
    EXPECT_TRUE(FcChannelNetTerrain_EnableAnisotropicCell(t, true, 2.0));
    EXPECT_DOUBLE_EQ(terrain.resolution->dy, 10.0);
    EXPECT_DOUBLE_EQ(terrain.resolution->invDy, 0.1);
    EXPECT_FLOAT_EQ(terrain.nsWeight, 0.5f);
    EXPECT_FLOAT_EQ(terrain.diagWeight, 0.4472136f);
    // Refused ratios keep the previous settings.
    for (double bad : {10.5, 0.05, std::nan("")}) {
        EXPECT_FALSE(FcChannelNetTerrain_EnableAnisotropicCell(t, true, bad)) << bad;
        EXPECT_DOUBLE_EQ(terrain.cellRatio, 2.0);
    }
    EXPECT_TRUE(FcChannelNetTerrain_EnableAnisotropicCell(t, false, 3.0));
    EXPECT_DOUBLE_EQ(terrain.resolution->dy, 5.0);
    EXPECT_FLOAT_EQ(terrain.diagWeight, 0.70710677f);
    EXPECT_EQ(FcChannelNetTerrain_GetIm(), 32);
    EXPECT_EQ(FcChannelNetTerrain_GetJm(), 32);
    FcChannelNetTerrain_Destroy(t);
    FcChannelNetTerrain_Destroy(nullptr);
}

TEST(TerrainSettings, DrainsTakeTheCellOfTheirPosition)
{
    CTerrain* t = FcChannelNetTerrain_Create();
    FcChannelNetTerrain_SetResol(t, 2.0);
    EXPECT_EQ(FcChannelNetSim_SetDrain(t, -1.0, 5.0, true), 0); // (-0.5 dx, 2.5 dy)
    EXPECT_EQ(FcChannelNetSim_SetDrain(t, 0.0, 0.0, false), 1);
    EXPECT_EQ(FcChannelNetSim_SetDrain(t, 3.99, -0.01, true), 2);
    auto& drains = t->drains;
    EXPECT_EQ(drains[0]->i, -1);
    EXPECT_EQ(drains[0]->j, 2);
    EXPECT_EQ(drains[2]->i, 1);
    EXPECT_EQ(drains[2]->j, -1);
    EXPECT_FALSE(drains[1]->buildNetwork);
    EXPECT_EQ(drains[1]->mergedInto, -1);
    FcChannelNetTerrain_Destroy(t);
}

// Records the callbacks and origins a unit load makes.
struct CallLog {
    std::vector<std::string> calls;
    double x0 = 0, y0 = 0;
};
void LogValid(uint64_t u, double x0, double y0, void* out)
{
    auto& log = *reinterpret_cast<CallLog*>(u);
    log.calls.push_back("valid");
    log.x0 = x0;
    log.y0 = y0;
    auto* v = static_cast<uint8_t*>(out);
    for (int p = 0; p < 1024; ++p)
        v[p] = (p % 32 == 31) ? 0 : 1; // ground ends beyond the unit: the analysis stays bounded
}
void LogGlev(uint64_t u, double, double, void*) { reinterpret_cast<CallLog*>(u)->calls.push_back("glev"); }
void LogEbot(uint64_t u, double, double, void* out)
{
    reinterpret_cast<CallLog*>(u)->calls.push_back("ebot");
    auto* e = static_cast<float*>(out);
    for (int p = 0; p < 1024; ++p)
        e[p] = 0.25f;
}

TEST(TerrainSettings, SingleCallbacksAndDefaults)
{
    CTerrain* t = FcChannelNetTerrain_Create();
    CallLog log;
    FcChannelNetTerrain_SetResol(t, 1.0);
    FcChannelNetTerrain_SetAnimationMode(t, 0);
    FcChannelNetTerrain_SetCallbackUserData(t, reinterpret_cast<uint64_t>(&log));
    FcChannelNetTerrain_SetCallbackGetEbot(t, &LogEbot);
    FcChannelNetTerrain_SetCallbackGetGlev(t, &LogGlev);
    FcChannelNetTerrain_SetCallbackGetValid(t, &LogValid);
    FcChannelNetTerrain_SetDefaultEffPrecipRate(t, 0.5f);
    auto& terrain = *t;
    // One unit is loaded for the drain; stopping at once keeps the analysis to it.
    FcChannelNetSim_SetDrain(t, 3.5, 3.5, true);
    uint8_t keepRunning = 0;
    EXPECT_FALSE(FcChannelNetTerrain_Configurate(t, &keepRunning));
    ASSERT_EQ(terrain.units.size(), 1u);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"valid", "glev", "ebot"}));
    EXPECT_DOUBLE_EQ(log.x0, -2.0); // unit (0, 0) starts at (-2 dx, -2 dy)
    EXPECT_DOUBLE_EQ(log.y0, -2.0);
    const CTerrainUnit& u = *terrain.units.begin()->second;
    EXPECT_EQ(u.glev[100], 1.0f);        // GetGlev wrote nothing: initial value
    EXPECT_EQ(u.ebot[100], 0.25f);       // from the callback
    EXPECT_EQ(u.isSoil[100], 1);         // default
    EXPECT_EQ(u.effPrecipRate[100], 0.5f); // default setting
    EXPECT_EQ(u.precipId[100], -1);
    EXPECT_EQ(terrain.keepRunning, nullptr); // restored after the call
    FcChannelNetTerrain_Destroy(t);
}

TEST(TerrainWorkers, PoolSizeFollowsTheProcessorCount)
{
    struct Case {
        unsigned processors;
        int workers;
    } cases[] = {{1, 0}, {0, 0}, {2, 2}, {32, 16}};
    for (const Case& c : cases) {
        TerrainWorkerPool pool;
        pool.Start(c.processors);
        EXPECT_EQ(pool.WorkerCount(), c.workers) << c.processors;
        pool.Stop();
        EXPECT_EQ(pool.WorkerCount(), 0);
        pool.Stop(); // stopping twice is harmless
    }
}

std::atomic<int> g_jobRuns{0};
void CountJob(TerrainWorkerPool*, int) { ++g_jobRuns; }
void ThrowJob(TerrainWorkerPool*, int index)
{
    if (index == 0)
        throw 1;
}

TEST(TerrainWorkers, JobsRunOncePerWorkerAndErrorsAreKept)
{
    TerrainWorkerPool pool;
    pool.Start(4);
    ASSERT_EQ(pool.WorkerCount(), 4);
    g_jobRuns = 0;
    pool.Run(&CountJob);
    pool.Run(&CountJob);
    EXPECT_EQ(g_jobRuns.load(), 8);
    EXPECT_FALSE(pool.ErrorFlag());
    pool.Run(&ThrowJob);
    EXPECT_TRUE(pool.ErrorFlag());
    pool.Run(&CountJob); // a failed job does not end the worker
    EXPECT_EQ(g_jobRuns.load(), 12);
}

TEST(TerrainWorkers, CreateAndDestroyRightAway)
{
    for (int k = 0; k < 3; ++k)
        FcChannelNetTerrain_Destroy(FcChannelNetTerrain_Create());
}

} // namespace

}  // namespace terrain_grid_test
