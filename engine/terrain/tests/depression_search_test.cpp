// The depression search across units, driven directly as the pit pass does.
#include "terrain/terrain.h"
#include "terrain_test_support.h"

#include <gtest/gtest.h>

namespace depression_search_test {

using namespace ChannelNet;
using terrain_test::Raster;

namespace {

// Two units side by side: basin D1 of 5 (pit 4 at (26, 5)) straddles their
// border at i = 28 inside a rim of 10 and spills at 7 through a notch at
// (23, 5) into basin D2 of 6 (pit 3 at (21, 5)), which spills at 9 through
// (19, 5) to the cell (18, 5) of 2 at the edge of the ground.
class DepressionSearchTest : public testing::Test {
protected:
    void SetUp() override
    {
        r = Raster(41, 12, 10.0f);
        std::fill(r.ok.begin(), r.ok.end(), uint8_t{0});
        for (int j = 1; j <= 10; ++j)
            for (int i = 18; i <= 40; ++i)
                r.ok[r.Idx(i, j)] = 1;
        for (int j = 3; j <= 8; ++j)
            for (int i = 24; i <= 32; ++i)
                r.At(i, j) = 5.0f;
        r.At(26, 5) = 4.0f;
        r.At(23, 5) = 7.0f;
        for (int j = 4; j <= 6; ++j)
            for (int i = 20; i <= 22; ++i)
                r.At(i, j) = 6.0f;
        r.At(21, 5) = 3.0f;
        r.At(19, 5) = 9.0f;
        r.At(18, 5) = 2.0f;
        t.SetResol(1.0);
        t.animationMode = 0;
        t.callbackUserData = reinterpret_cast<uint64_t>(&r);
        t.getGroundData = &terrain_test::ServeGroundData;
        a = t.GetOrCreateUnit(UnitKey(0, 0));
        if (!loadEastUnitOnDemand_)
            b = t.GetOrCreateUnit(UnitKey(1, 0));
        // Undo what loading resolved so that the searches start from the raw ground.
        for (CTerrainUnit* u : {a, b}) {
            if (!u)
                continue;
            for (int p = 0; p < kUnitSize; ++p) {
                const int i = GlobalI(u->key, p), j = GlobalJ(u->key, p);
                u->glev[p] = r.Valid(i, j) ? r.At(i, j) : 0.0f;
                u->cellFlags[p] = 0;
                u->depressionId[p] = -1;
                u->steepestDirs[p] = 0;
            }
        }
    }

    CTerrainUnit* UnitOf(int i)
    {
        if (!b)
            b = t.FindUnit(UnitKey(1, 0));
        return i < 28 ? a : b;
    }
    static int Local(int i, int j) { return LocalColOfCell(j) * 32 + LocalColOfCell(i); }

    void Search(int i, int j)
    {
        DepressionSearch& s = *t.depressionSearch;
        s.Reset(UnitOf(i), Local(i, j), t.depressionCounter++);
        while (!s.Expand())
            ASSERT_NE(t.GetOrCreateUnit(s.missingKey), nullptr);
        s.Fill();
    }

    bool loadEastUnitOnDemand_ = false;
    Raster r;
    CTerrain t;
    CTerrainUnit* a = nullptr;
    CTerrainUnit* b = nullptr;
};

TEST_F(DepressionSearchTest, BasinAcrossTwoUnitsFillsInOneSearch)
{
    Search(26, 5);
    for (int j = 3; j <= 8; ++j)
        for (int i = 23; i <= 32; ++i) {
            if (i == 23 && j != 5)
                continue;
            EXPECT_EQ(UnitOf(i)->depressionId[Local(i, j)], 0) << i << "," << j;
            EXPECT_EQ(UnitOf(i)->glev[Local(i, j)], 7.0f) << i << "," << j;
            EXPECT_FALSE(UnitOf(i)->cellFlags[Local(i, j)] & (kFlagQueued | kFlagDirAssigned));
        }
    // Directions lead cell by cell to the notch, across the unit border too.
    EXPECT_EQ(b->steepestDirs[Local(28, 5)], 0x10);
    EXPECT_EQ(a->steepestDirs[Local(23, 5)], 0x10);
    EXPECT_EQ(t.units.size(), 2u); // the flood never left the two units
    EXPECT_TRUE(t.depressionSearch->hasRemembered);
    EXPECT_EQ(t.depressionSearch->remembered.size(), 55u);
}

class DepressionSearchOnDemandTest : public DepressionSearchTest {
protected:
    void SetUp() override
    {
        loadEastUnitOnDemand_ = true;
        DepressionSearchTest::SetUp();
    }
};

TEST_F(DepressionSearchOnDemandTest, FloodLoadsTheMissingUnitAndResumes)
{
    ASSERT_EQ(t.FindUnit(UnitKey(1, 0)), nullptr);
    Search(26, 5);
    ASSERT_NE(UnitOf(30), nullptr);
    // The same result as with the unit loaded beforehand.
    for (int j = 3; j <= 8; ++j)
        for (int i = 24; i <= 32; ++i) {
            EXPECT_EQ(UnitOf(i)->depressionId[Local(i, j)], 0) << i << "," << j;
            EXPECT_EQ(UnitOf(i)->glev[Local(i, j)], 7.0f) << i << "," << j;
        }
    EXPECT_EQ(b->steepestDirs[Local(28, 5)], 0x10);
    EXPECT_EQ(t.depressionSearch->remembered.size(), 55u);
}

TEST_F(DepressionSearchTest, LaterPitTakesOverTheRememberedDepression)
{
    Search(26, 5);
    Search(21, 5);
    // The second flood met D1 at its level 7 through the notch and took all of
    // it at once; together they fill to the spill level 9 of D2.
    for (int i : {19, 21, 22, 23, 24, 28, 32})
        EXPECT_EQ(UnitOf(i)->depressionId[Local(i, 5)], 1) << i;
    EXPECT_EQ(b->glev[Local(30, 7)], 9.0f);
    EXPECT_EQ(b->depressionId[Local(30, 7)], 1);
    EXPECT_EQ(b->steepestDirs[Local(28, 5)], 0x10);
    EXPECT_EQ(t.depressionSearch->previousId, 1);
    EXPECT_EQ(t.depressionSearch->remembered.size(), 1u + 8u + 55u + 1u);
}

} // namespace

}  // namespace depression_search_test
