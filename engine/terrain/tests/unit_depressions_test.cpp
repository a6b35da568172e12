// Steepest descent, pit marks and the unit-local depression fill on a lone unit.
#include "terrain/terrain.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace unit_depressions_test {

using namespace ChannelNet;

namespace {

constexpr int kCentre = 15 * 32 + 15;

TEST(UnitSteepestDirs, DropsWeightsTiesAndTheEdgeOfTheGround)
{
    struct Case {
        const char* name;
        float e, n, ne, w;    // neighbour levels (others 10)
        bool eastInvalid;
        float ratio;          // anisotropic cell ratio, 0 = square cells
        uint8_t dirs;
        float slope;
    } cases[] = {
        {"single lowest", 8, 10, 10, 10, false, 0, 0x01, 2.0f},
        {"tie keeps both bits", 8, 8, 10, 8, false, 0, 0x01 | 0x04 | 0x10, 2.0f},
        {"diagonal weighted down", 10, 10, 7, 10, false, 0, 0x02, 3.0f * 0.70710677f},
        {"edge of the ground wins", 10, 5, 10, 10, true, 0, 0x01, FLT_MAX},
        {"all higher: no direction", 11, 11, 11, 11, false, 0, 0x00, -0.70710677f},
        {"tall cells weaken north", 8.5f, 8, 10, 10, false, 2.0f, 0x01, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTerrainUnit u;
        u.glev.fill(11.0f);
        u.glev[kCentre] = 10.0f;
        for (int k = 0; k < 8; ++k)
            u.glev[kCentre + kDirOffset[k]] = 10.0f;
        if (c.name[0] == 'a') // all neighbours above the cell
            for (int k = 0; k < 8; ++k)
                u.glev[kCentre + kDirOffset[k]] = 11.0f;
        else {
            u.glev[kCentre + 1] = c.e;
            u.glev[kCentre + 32] = c.n;
            u.glev[kCentre + 33] = c.ne;
            u.glev[kCentre - 1] = c.w;
        }
        if (c.eastInvalid)
            u.valid[kCentre + 1] = 0;
        if (c.ratio > 0) {
            u.anisotropic = true;
            u.nsWeight = 1.0f / c.ratio;
            u.diagWeight = float(1.0 / std::sqrt(c.ratio * c.ratio + 1.0));
        }
        u.dx = 1.0f;
        u.invDx = 1.0f;
        u.ComputeSteepestDirs(kCentre);
        EXPECT_EQ(u.steepestDirs[kCentre], c.dirs);
        EXPECT_FLOAT_EQ(u.slope[kCentre], c.slope);
    }
}

TEST(UnitDepressions, PitReachingTheUnitBorderIsLeftMarked)
{
    // A trough along row 2 from column 2 to 10, lower than all around: its
    // flood needs column 1, which the unit does not own.
    CTerrainUnit u;
    u.glev.fill(10.0f);
    for (int c = 1; c <= 10; ++c)
        u.glev[2 * 32 + c] = 5.0f;
    u.glev[2 * 32 + 6] = 4.0f;
    const CTerrainUnit before = u;
    u.ResolveLocalDepressions();
    EXPECT_TRUE(u.cellFlags[2 * 32 + 6] & kFlagPit);
    for (int p = 0; p < kUnitSize; ++p) {
        EXPECT_EQ(u.glev[p], before.glev[p]) << p;
        EXPECT_EQ(u.depressionId[p], -1) << p;
        EXPECT_FALSE(u.cellFlags[p] & kFlagQueued) << p;
    }
}

TEST(UnitDepressions, FlatWithTwoOutletsDrainsToTheNearer)
{
    // A flat of 5 along row 10, columns 5 to 15, walled by 9; outlets of 1 at
    // both ends (columns 4 and 16). Cells drain to the outlet fewer steps away;
    // the middle cell, equally far from both, takes east by priority.
    CTerrainUnit u;
    u.glev.fill(9.0f);
    for (int c = 5; c <= 15; ++c)
        u.glev[10 * 32 + c] = 5.0f;
    u.glev[10 * 32 + 4] = 1.0f;
    u.glev[10 * 32 + 16] = 1.0f;
    // The outlets drain on out of the ground so they are no pits themselves.
    u.valid[10 * 32 + 3] = 0;
    u.valid[10 * 32 + 17] = 0;
    u.ResolveLocalDepressions();
    for (int c = 5; c <= 15; ++c) {
        const int p = 10 * 32 + c;
        EXPECT_TRUE(u.cellFlags[p] & kFlagFilled) << c;
        EXPECT_EQ(u.glev[p], 5.0f);
        EXPECT_EQ(u.slope[p], 0.0f);
        EXPECT_EQ(u.steepestDirs[p], c < 10 ? 0x10 : 0x01) << c;
    }
}

} // namespace

}  // namespace unit_depressions_test
