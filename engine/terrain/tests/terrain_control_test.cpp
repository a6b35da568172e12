// Stopping the analysis, what it draws, and the hand-over of its records.
#include "terrain/terrain.h"
#include "terrain_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace terrain_control_test {

using namespace ChannelNet;
using terrain_test::Raster;
using terrain_test::TerrainFixture;

namespace {

// Ground falling towards j = 0 with a shallow pit pattern; spans many units.
Raster Slope(int ni, int nj)
{
    Raster r(ni, nj, 0.0f);
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i)
            r.At(i, j) = float(j) + 0.25f * float((i * 7 + j * 3) % 5);
    return r;
}

struct DrawLog {
    struct Line {
        double x0, y0, x1, y1;
        int32_t colour;
    };
    std::vector<Line> lines;
    std::vector<int> flushes;
    int points = 0;
    int unitsBeforeStop = -1; // clear the keep-running byte after this many unit outlines
    uint8_t* keepRunning = nullptr;
};

void OnPoint(void* u, double, double, int32_t) { ++static_cast<DrawLog*>(u)->points; }
void OnLine(void* u, double x0, double y0, double x1, double y1, int32_t colour)
{
    auto& log = *static_cast<DrawLog*>(u);
    log.lines.push_back({x0, y0, x1, y1, colour});
    if (log.keepRunning && int(log.lines.size()) == 4 * log.unitsBeforeStop)
        *log.keepRunning = 0;
}
void OnFlush(void* u, int force) { static_cast<DrawLog*>(u)->flushes.push_back(force); }

// Registers the log as the engine's drawing handlers for the test's duration.
struct Attach {
    Attach(CTerrain&, DrawLog& log)
    {
        DrawHandlers h{};
        h.userData = &log;
        h.drawPoint = &OnPoint;
        h.drawLine = &OnLine;
        h.flushBlock = &OnFlush;
        FcCtrl_SetDrawHandlers(&h);
    }
    ~Attach()
    {
        DrawHandlers none{};
        FcCtrl_SetDrawHandlers(&none);
    }
};

TEST(TerrainControl, ClearedKeepRunningByteStopsTheAnalysis)
{
    TerrainFixture f(Slope(120, 60));
    for (int i = 0; i < 120; i += 3)
        f.Drain(i, 0);
    FcChannelNetTerrain_SetAnimationMode(f.handle, 1);
    DrawLog log;
    uint8_t keepRunning = 1;
    log.keepRunning = &keepRunning;
    log.unitsBeforeStop = 7; // the drains' five units, then two reached by the fronts
    Attach attach(f.T(), log);
    EXPECT_FALSE(FcChannelNetTerrain_Configurate(f.handle, &keepRunning));
    EXPECT_EQ(f.T().keepRunning, nullptr);
    // The byte is cleared while the seventh unit is outlined; the next load is
    // refused (that unit stays in the map) and nothing is rolled back.
    EXPECT_EQ(f.T().units.size(), 8u);
    EXPECT_EQ(log.lines.size(), 7u * 4u);
    EXPECT_TRUE(f.InWatershed(0, 0));
    EXPECT_TRUE(f.T().channels.empty());
}

TEST(TerrainControl, NullKeepRunningRunsToTheEnd)
{
    // A depression across units that keeps loading units until the flood
    // meets the edge of the ground: no flag means no stop.
    Raster r = Slope(120, 60);
    for (int j = 20; j < 40; ++j)
        for (int i = 20; i < 100; ++i)
            r.At(i, j) = 5.0f; // a wide basin well below its surroundings
    TerrainFixture f(std::move(r));
    for (int i = 0; i < 120; ++i)
        for (int j = 0; j < 60; ++j)
            if (i == 0 || j == 0 || i == 119 || j == 59)
                f.Drain(i, j); // every edge cell: all the ground drains somewhere
    ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
    for (int i = 20; i < 100; i += 7)
        EXPECT_TRUE(f.InWatershed(i, 30)) << i;
    int64_t drained = 0;
    for (auto& d : f.T().drains)
        drained += d->upstreamCellNum;
    EXPECT_EQ(drained, 120 * 60);
}

TEST(TerrainControl, DrawsUnitOutlinesAndFlushesEveryWave)
{
    Raster r(3, 11, 100.0f);
    for (int j = 0; j < 10; ++j)
        r.At(1, j) = float(j);
    TerrainFixture f(r);
    f.Drain(1, 0);
    FcChannelNetTerrain_SetAnimationMode(f.handle, 2);
    DrawLog log;
    Attach attach(f.T(), log);
    FcChannelNetTerrain_SetResol(f.handle, 1.0);
    ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
    // The drain's unit (0, 0) is outlined first, over its owned cells.
    ASSERT_GE(log.lines.size(), 4u);
    const DrawLog::Line expect[4] = {{0, 0, 28, 0, 0}, {28, 0, 28, 28, 0}, {28, 28, 0, 28, 0}, {0, 28, 0, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(log.lines[k].x0, expect[k].x0) << k;
        EXPECT_EQ(log.lines[k].y0, expect[k].y0) << k;
        EXPECT_EQ(log.lines[k].x1, expect[k].x1) << k;
        EXPECT_EQ(log.lines[k].y1, expect[k].y1) << k;
        EXPECT_EQ(log.lines[k].colour, 0);
    }
    EXPECT_EQ(log.lines.size() % 4, 0u);
    ASSERT_FALSE(log.flushes.empty());
    EXPECT_EQ(log.flushes[0], 0); // after the outline
    // One forced flush per upstream and descent wave: ten cells of valley at least.
    EXPECT_GE(std::count(log.flushes.begin(), log.flushes.end(), 1), 10);
    EXPECT_GE(log.points, 10); // front cells
}

TEST(TerrainControl, HandOverMovesTheRecordsOnce)
{
    Raster r(3, 11, 100.0f);
    for (int j = 0; j < 10; ++j)
        r.At(1, j) = float(j);
    TerrainFixture f(r, 3);
    f.Drain(1, 0);
    ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
    CTerrain& t = f.T();
    const CDrain* drain = t.drains[0].get();
    TerrainHandOver first = TakeNetwork(t);
    EXPECT_TRUE(t.drains.empty());
    EXPECT_TRUE(t.channels.empty());
    EXPECT_TRUE(t.catchments.empty());
    EXPECT_FALSE(t.units.empty()); // the terrain keeps its units
    ASSERT_EQ(first.drains.size(), 1u);
    EXPECT_EQ(first.drains[0].get(), drain);
    EXPECT_EQ(first.catchments.size(), 10u); // null entries included
    ASSERT_EQ(first.channels.size(), 1u);
    EXPECT_EQ(first.channels[0]->target, &drain->outletQa); // links survive the move
    EXPECT_DOUBLE_EQ(first.resolution.dx, 1.0);
    TerrainHandOver second = TakeNetwork(t);
    EXPECT_TRUE(second.drains.empty());
    EXPECT_TRUE(second.channels.empty());
}

} // namespace

}  // namespace terrain_control_test
