// Watershed, channels and catchments on small constructed terrains.
#include "terrain/terrain.h"
#include "terrain_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace terrain_network_test {

using namespace ChannelNet;
using terrain_test::Raster;
using terrain_test::TerrainFixture;

namespace {

// A straight valley of ten cells (i = 1, j = 0..9, glev = j) between walls
// that drain out of the ground, closed by a wall row at j = 10.
Raster Valley(int i0, int j0)
{
    Raster r(3, 11, 100.0f);
    r.i0 = i0;
    r.j0 = j0;
    for (int j = 0; j < 10; ++j)
        r.At(1, j) = float(j);
    return r;
}

TEST(TerrainNetwork, StraightValleyBuildsOneChannelOfSevenCells)
{
    // Inside one unit, across a unit row border, and across a corner of four units.
    struct Case {
        int i0, j0;
    } cases[] = {{0, 0}, {5, 22}, {-2, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.i0 << "," << c.j0);
        TerrainFixture f(Valley(c.i0, c.j0), 3);
        f.Drain(1, 0);
        ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
        CTerrain& t = f.T();
        for (int j = 0; j < 10; ++j)
            EXPECT_TRUE(f.InWatershed(1, j)) << j;
        EXPECT_FALSE(f.InWatershed(0, 5));
        EXPECT_FALSE(f.InWatershed(1, 10));
        EXPECT_EQ(t.drains[0]->upstreamCellNum, 10);
        EXPECT_EQ(t.drains[0]->mergedInto, 0);

        ASSERT_EQ(t.channels.size(), 1u);
        const CChannel& ch = *t.channels[0];
        EXPECT_EQ(ch.cellCount, 10);
        EXPECT_EQ(ch.firstCell, 3);
        EXPECT_EQ(ch.lastCell, 9);
        EXPECT_EQ(ch.usedCellNum, 7);
        EXPECT_EQ(ch.downChannelSeq, -1);
        EXPECT_EQ(ch.downChannelId, 0);
        EXPECT_EQ(ch.target, &t.drains[0]->outletQa);
        EXPECT_EQ(t.drains[0]->channelIds, std::vector<int32_t>{0});
        for (int k = 3; k <= 9; ++k) {
            EXPECT_EQ(ch.i[k], f.Gi(1));
            EXPECT_EQ(ch.j[k], f.Gj(9 - k)) << k;
            EXPECT_EQ(ch.upstreamCellNum[k], 10 - (9 - k)) << k;
            // The drain cell was never traced (slope -1); all enter at least minSlopeGrad.
            EXPECT_FLOAT_EQ(ch.slope[k], k == 9 ? 0.005f : 1.0f) << k;
            EXPECT_FLOAT_EQ(ch.surfaceCoef[k], std::sqrt(ch.slope[k]) / 0.7f);
        }

        // Ten catchment slots, seven used: one per channel cell, upward from the drain.
        ASSERT_EQ(t.catchments.size(), 10u);
        int used = 0;
        for (int id = 0; id < 10; ++id) {
            if (!t.catchments[id])
                continue;
            ++used;
            const CCatchment& ca = *t.catchments[id];
            const int cell = 9 - id; // channel cell index the catchment drains into
            EXPECT_EQ(ca.id, id);
            EXPECT_EQ(ca.lastIndex + 1, id == 6 ? 4 : 1) << id;
            EXPECT_EQ(ca.capacity, ca.lastIndex + 1);
            EXPECT_EQ(ca.i[0], f.Gi(1));
            EXPECT_EQ(ca.j[0], f.Gj(id));
            if (id == 0) {
                EXPECT_EQ(ca.downChannelSeq, -1);
                EXPECT_EQ(ca.target, &t.drains[0]->outletQa);
                EXPECT_EQ(ca.flowDir[0], 0);
            } else {
                EXPECT_EQ(ca.downChannelId, 0);
                EXPECT_EQ(ca.downChannelSeq, cell);
                EXPECT_EQ(ca.target, &ch.inflow[cell]);
                EXPECT_EQ(ca.flowDir[0], 0x40); // south, towards the drain
                EXPECT_EQ(ca.cellDownJ[0], f.Gj(id - 1));
            }
        }
        EXPECT_EQ(used, 7);
    }
}

TEST(TerrainNetwork, SmallWatershedIsOneCatchmentOfTheDrain)
{
    TerrainFixture f(Valley(0, 0), 400);
    f.Drain(1, 0);
    ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
    CTerrain& t = f.T();
    EXPECT_TRUE(t.channels.empty());
    ASSERT_EQ(t.catchments.size(), 1u);
    EXPECT_EQ(t.catchments[0]->lastIndex + 1, 10);
    EXPECT_EQ(t.catchments[0]->downChannelSeq, -1);
    // Cells are added drain first, then upstream wave by wave.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(t.catchments[0]->j[k], k);
}

TEST(TerrainNetwork, DrainsMergeAndUnbuiltDrainsMakeNoRecords)
{
    TerrainFixture f(Valley(0, 0), 3);
    EXPECT_EQ(f.Drain(1, 0, false), 0);
    EXPECT_EQ(f.Drain(1, 0, true), 1); // same cell: merged into drain 0
    ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
    CTerrain& t = f.T();
    EXPECT_EQ(t.drains[0]->mergedInto, 0);
    EXPECT_EQ(t.drains[0]->mergedCount, 1u);
    EXPECT_EQ(t.drains[1]->mergedInto, 0);
    EXPECT_EQ(t.drains[1]->mergedCount, 0u);
    EXPECT_TRUE(f.InWatershed(1, 9)); // the watershed is still delineated
    EXPECT_TRUE(t.channels.empty());
    EXPECT_TRUE(t.catchments.empty());
}

TEST(TerrainNetwork, NoDrainsAndDrainsOffTheGround)
{
    {
        TerrainFixture f(Valley(0, 0));
        EXPECT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
        EXPECT_TRUE(f.T().units.empty());
    }
    {
        TerrainFixture f(Valley(0, 0));
        f.Drain(10, 10); // no ground there: seeds nothing
        EXPECT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
        EXPECT_TRUE(f.T().catchments.empty());
        EXPECT_FALSE(f.InWatershed(1, 0));
    }
}

// Ground only where it is set; every wall cell touches the edge of the
// ground, so walls drain out of it and feed no valley.
Raster Blank(int ni, int nj)
{
    Raster r(ni, nj, 100.0f);
    std::fill(r.ok.begin(), r.ok.end(), uint8_t{0});
    return r;
}
void Set(Raster& r, int i, int j, float z)
{
    r.At(i, j) = z;
    r.ok[r.Idx(i, j)] = 1;
}

TEST(TerrainNetwork, EqualTributariesContinueByNeighbourOrder)
{
    // Two arms of three cells meet at J = (4, 2), which drains east to the
    // drain at (6, 2): the west arm (1..3, 2) and the north arm (4, 3..5).
    // Seen from J, north comes before west, so the north arm continues.
    Raster r = Blank(8, 8);
    for (int i = 0; i <= 3; ++i) {
        Set(r, i, 1, 100.0f);
        Set(r, i, 3, 100.0f);
    }
    Set(r, 0, 2, 100.0f);
    for (int j = 3; j <= 6; ++j) {
        Set(r, 3, j, 100.0f);
        Set(r, 5, j, 100.0f);
    }
    Set(r, 4, 6, 100.0f);
    for (int i = 4; i <= 6; ++i)
        Set(r, i, 1, 100.0f);
    Set(r, 6, 3, 100.0f);
    for (int k = 1; k <= 3; ++k) {
        Set(r, 4 - k, 2, 2.0f + 10.0f * k); // west arm
        Set(r, 4, 2 + k, 2.0f + 10.0f * k); // north arm
    }
    Set(r, 4, 2, 2.0f);
    Set(r, 5, 2, 1.0f);
    Set(r, 6, 2, 0.0f);
    TerrainFixture f(r, 1);
    f.Drain(6, 2);
    ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
    CTerrain& t = f.T();
    ASSERT_EQ(t.channels.size(), 2u);
    const CChannel& main = *t.channels[0];
    const CChannel& trib = *t.channels[1];
    // Main: drain, (5, 2), J, (4, 3), (4, 4); the source (4, 5) is a hillslope cell.
    EXPECT_EQ(main.cellCount, 6);
    EXPECT_EQ(main.firstCell, 1);
    EXPECT_EQ(main.lastCell, 5);
    const int mainJ[] = {0, 4, 3, 2, 2, 2}, mainI[] = {0, 4, 4, 4, 5, 6};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(main.i[k], mainI[k]) << k;
        EXPECT_EQ(main.j[k], mainJ[k]) << k;
    }
    // Tributary: (2, 2), (3, 2), ending in J, cell 3 of the main channel.
    EXPECT_EQ(trib.cellCount, 3);
    EXPECT_EQ(trib.firstCell, 1);
    EXPECT_EQ(trib.downChannelId, 0);
    EXPECT_EQ(trib.downChannelSeq, 3);
    EXPECT_EQ(trib.downChannelI, 4);
    EXPECT_EQ(trib.downChannelJ, 2);
    EXPECT_EQ(trib.target, &main.inflow[3]);
    EXPECT_EQ(trib.i[2], 3);
    EXPECT_EQ(trib.i[1], 2);
    EXPECT_EQ(t.drains[0]->channelIds, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(t.drains[0]->upstreamCellNum, 9);
}

TEST(TerrainDepressions, PitInsideAUnitFillsAndDrainsToItsOutlet)
{
    // Pit 9 in a ring of 10, all inside ground of 20; a cell of 8 at the edge
    // of the ground takes the overflow and is the drain.
    Raster r(7, 9, 20.0f);
    for (int j = 3; j <= 5; ++j)
        for (int i = 3; i <= 5; ++i)
            r.At(i, j) = 10.0f;
    r.At(4, 4) = 9.0f;
    r.At(6, 4) = 8.0f;
    TerrainFixture f(r);
    f.Drain(6, 4);
    ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
    CTerrainUnit& u = *f.Unit(4, 4);
    const int pit = f.Local(4, 4);
    struct Case {
        int i, j;
        uint8_t dir;
    } cases[] = {
        {5, 3, 0x02}, {5, 4, 0x01}, {5, 5, 0x80}, // next to the outlet: straight at it
        {4, 3, 0x01}, {4, 4, 0x01}, {4, 5, 0x01}, // two steps away: east wins by priority
        {3, 3, 0x01}, {3, 4, 0x01}, {3, 5, 0x01},
    };
    for (const Case& c : cases) {
        const int p = f.Local(c.i, c.j);
        EXPECT_EQ(u.glev[p], 10.0f) << c.i << "," << c.j;
        EXPECT_EQ(u.depressionId[p], -pit);
        EXPECT_EQ(u.steepestDirs[p], c.dir) << c.i << "," << c.j;
        EXPECT_EQ(u.slope[p], 0.0f);
        EXPECT_TRUE(u.cellFlags[p] & kFlagFilled);
        EXPECT_FALSE(u.cellFlags[p] & (kFlagPit | kFlagQueued | kFlagDirAssigned));
        EXPECT_TRUE(u.cellFlags[p] & kFlagWatershed);
    }
    EXPECT_EQ(u.glev[f.Local(6, 4)], 8.0f);
}

TEST(TerrainDepressions, DepressionAcrossUnitsIsFilledInOneSearch)
{
    // A basin of 5 straddling the unit border at i = 28 inside a rim of 10,
    // spilling through a notch of 7 at (23, 5) into a walled channel that
    // falls west to the drain at (0, 5).
    Raster r = Blank(34, 12);
    for (int j = 2; j <= 9; ++j)
        for (int i = 23; i <= 33; ++i)
            Set(r, i, j, (j == 2 || j == 9 || i == 23 || i == 33) ? 10.0f : 5.0f);
    Set(r, 26, 5, 4.0f); // the pit
    Set(r, 23, 5, 7.0f); // the notch
    for (int i = 0; i <= 22; ++i) {
        Set(r, i, 4, 100.0f);
        Set(r, i, 6, 100.0f);
        Set(r, i, 5, 1.0f + 5.0f * float(i) / 22.0f);
    }
    TerrainFixture f(r);
    f.Drain(0, 5);
    ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
    CTerrainUnit* left = f.Unit(27, 5);
    CTerrainUnit* right = f.Unit(28, 5);
    ASSERT_NE(left, right);
    const int id = left->depressionId[f.Local(27, 5)];
    EXPECT_GE(id, 0); // filled by the search across units
    for (int j = 3; j <= 8; ++j)
        for (int i = 24; i <= 32; ++i) {
            CTerrainUnit* u = f.Unit(i, j);
            const int p = f.Local(i, j);
            EXPECT_EQ(u->depressionId[p], id) << i << "," << j;
            EXPECT_EQ(u->glev[p], 7.0f) << i << "," << j;
            EXPECT_TRUE(u->cellFlags[p] & kFlagWatershed) << i << "," << j;
        }
    // The fill reaches back to the notch: everything in the basin drains west.
    const int notch = f.Local(23, 5);
    EXPECT_EQ(f.Unit(23, 5)->depressionId[notch], id);
    EXPECT_EQ(f.Unit(23, 5)->steepestDirs[notch], 0x10); // west, out through the notch
    EXPECT_EQ(f.T().drains[0]->upstreamCellNum, 23 + 9 * 6 + 1);
}

} // namespace

}  // namespace terrain_network_test
