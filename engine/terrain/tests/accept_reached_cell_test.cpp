// The rule that lets the watershed grow to a reached cell, and the
// truncation level taken from the drains.
#include "terrain/terrain.h"
#include "terrain_test_support.h"

#include <gtest/gtest.h>

namespace accept_reached_cell_test {

using namespace ChannelNet;

namespace {

// Row 12, column 12 of a 32 by 32 unit, well inside the owned range 2 to 29, so the eight
// neighbours set below lie in the same unit.
constexpr int kCell = 12 * 32 + 12;

// Offers one cell of a fresh unit to the rule and reads the outcome from the unit's lists. With an
// error of 300 and ground at 100, a level of 399.9 is accepted, while 400 is exactly 300 above and
// is rejected. The truncation level of 50 is inclusive: ground at 50 passes, ground at 49 does
// not.
TEST(AcceptReachedCell, AcceptsRejectsOrReseeds)
{
    // Reseeded means that the cell goes to reseedList and stays out of the next front.
    enum Outcome { Rejected, Accepted, Reseeded };
    struct Case {
        const char* name;
        // glev is the cell's ground level and x the level it is reached with, which acceptance
        // stores in reachLevel.
        float glev, x;
        uint16_t flags;         // flags of the cell
        bool neighboursInWatershed;
        uint8_t valid;
        Outcome outcome;
    } cases[] = {
        {"lower within the error", 100.0f, 399.9f, 0, false, 1, Accepted},
        {"exactly the error lower", 100.0f, 400.0f, 0, false, 1, Rejected},
        {"below the truncation level", 49.0f, 60.0f, 0, false, 1, Rejected},
        {"at the truncation level", 50.0f, 60.0f, 0, false, 1, Accepted},
        {"already reached", 100.0f, 120.0f, kFlagReached, false, 1, Rejected},
        {"no ground", 100.0f, 120.0f, 0, false, 0, Rejected},
        {"pit joins the pit list", 100.0f, 120.0f, kFlagPit, false, 1, Accepted},
        {"watershed edge is re-seeded", 100.0f, 120.0f, kFlagWatershed, false, 1, Reseeded},
        {"watershed interior is reached", 100.0f, 120.0f, kFlagWatershed, true, 1, Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTerrainUnit u;
        u.countdown = 0;
        u.watershedGlevError = 300.0f;
        u.truncationLevel = 50.0f;
        u.glev[kCell] = c.glev;
        u.valid[kCell] = c.valid;
        u.cellFlags[kCell] = c.flags;
        // Separates the interior of the watershed from its edge: with all eight neighbours flagged
        // the cell is accepted, with none it is re-seeded.
        if (c.neighboursInWatershed)
            for (int k = 0; k < 8; ++k)
                u.cellFlags[kCell + kDirOffset[k]] = kFlagWatershed;
        AcceptReachedCell(u, kCell, c.x);
        const bool accepted = c.outcome == Accepted;
        EXPECT_EQ(u.nextBuf[kCell] != 0, accepted);
        EXPECT_EQ(u.nextList.size(), accepted ? 1u : 0u);
        // The countdown starts at 0, so a value of 2 can only come from acceptance.
        EXPECT_EQ(u.countdown, accepted ? 2 : 0);
        EXPECT_EQ(u.reseedList.size(), c.outcome == Reseeded ? 1u : 0u);
        EXPECT_EQ(u.pitList.size(), accepted && (c.flags & kFlagPit) ? 1u : 0u);
        if (accepted) {
            EXPECT_EQ(u.reachLevel[kCell], c.x);
            EXPECT_TRUE(u.cellFlags[kCell] & kFlagReached);
        }
        // A second call changes nothing once the cell is in the next front.
        AcceptReachedCell(u, kCell, c.x);
        EXPECT_EQ(u.nextList.size(), accepted ? 1u : 0u);
    }
}

// With drains on ground of 12 and 15 the level is 12 when truncation is on. When it is off the
// level is -FLT_MAX, which no finite ground lies below. The units are checked as well because
// AcceptReachedCell is handed a unit and not the terrain.
TEST(AcceptReachedCell, TruncationLevelIsTheLowestDrain)
{
    terrain_test::Raster r(6, 6, 20.0f);
    r.At(0, 0) = 12.0f;
    r.At(5, 5) = 15.0f;
    for (bool truncate : {false, true}) {
        terrain_test::TerrainFixture f(r);
        FcChannelNetTerrain_SetTruncateByDrainGlev(f.handle, truncate);
        f.Drain(0, 0);
        f.Drain(5, 5);
        ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
        const float expected = truncate ? 12.0f : -FLT_MAX;
        EXPECT_EQ(f.T().truncationLevel, expected);
        for (auto& [key, u] : f.T().units)
            EXPECT_EQ(u->truncationLevel, expected);
    }
}

} // namespace

}  // namespace accept_reached_cell_test
