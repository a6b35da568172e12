// The analysis compared with an independent priority-flood fill and D8
// directions, on synthetic and real elevation grids. Every edge cell of the
// ground is a drain, so every cell of the ground must join a watershed.
#include "terrain/terrain.h"
#include "terrain_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace terrain_oracle_test {

using namespace ChannelNet;
using terrain_test::Raster;
using terrain_test::TerrainFixture;

namespace {

constexpr int kDi[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDj[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// Rolling ground with noise, rounded to half metres so that flats and pits
// abound; a lake basin in the middle straddles unit borders.
Raster Synthetic(int ni, int nj, uint32_t seed)
{
    Raster r(ni, nj, 0.0f);
    uint32_t s = seed;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1u << 24);
    };
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) {
            const float x = float(i), y = float(j);
            float z = 40.0f + 12.0f * std::sin(x * 0.11f) * std::cos(y * 0.09f) + 0.3f * x + 6.0f * next();
            const float d = std::hypot(x - ni * 0.5f, y - nj * 0.5f);
            if (d < 12.0f)
                z -= 15.0f * (1.0f - d / 12.0f);
            r.At(i, j) = std::round(z * 2.0f) / 2.0f;
        }
    return r;
}

bool IsEdge(const Raster& r, int i, int j)
{
    if (!r.Valid(i, j))
        return false;
    for (int k = 0; k < 8; ++k)
        if (!r.Valid(i + kDi[k], j + kDj[k]))
            return true;
    return false;
}

void CompareWithOracle(Raster raster, int maxCatchmentCells)
{
    const std::vector<float> filled = terrain_test::PriorityFloodFill(raster);
    const std::vector<uint8_t> steepest = terrain_test::SteepestDirections(raster, filled);
    TerrainFixture f(raster, maxCatchmentCells);
    const Raster& r = f.r;
    for (int j = 0; j < r.nj; ++j)
        for (int i = 0; i < r.ni; ++i)
            if (IsEdge(r, i, j))
                f.Drain(i, j);
    ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
    CTerrain& t = f.T();

    // Each cell's downstream raster cell, and the checks cell by cell.
    std::vector<int> down(r.z.size(), -1);
    size_t validCells = 0, channelCells = 0;
    int staleDirections = 0;
    for (int j = 0; j < r.nj; ++j)
        for (int i = 0; i < r.ni; ++i) {
            if (!r.Valid(i, j))
                continue;
            ++validCells;
            CTerrainUnit* u = f.Unit(i, j);
            ASSERT_NE(u, nullptr);
            const int p = f.Local(i, j);
            const uint16_t flags = u->cellFlags[p];
            const size_t idx = r.Idx(i, j);
            ASSERT_TRUE(flags & kFlagWatershed) << "cell " << i << "," << j << " missed by the watershed";
            EXPECT_EQ(u->glev[p], filled[idx]) << "fill level at " << i << "," << j;
            if (u->upstreamCellNum[p] > maxCatchmentCells)
                ++channelCells;
            if (flags & kFlagDrain) {
                EXPECT_EQ(u->flowDir[p], 0);
                continue;
            }
            const int k = DirIndex(u->flowDir[p]);
            ASSERT_GE(k, 0) << "no direction at " << i << "," << j;
            const int ti = i + kDi[k], tj = j + kDj[k];
            ASSERT_TRUE(r.Valid(ti, tj));
            down[idx] = int(r.Idx(ti, tj));
            EXPECT_LE(filled[r.Idx(ti, tj)], filled[idx]) << "uphill flow at " << i << "," << j;
            // Off the filled flats the direction is one of the steepest.
            // Off the filled flats the direction is one of the steepest, unless
            // it was found before the cell it points to was raised by a fill.
            const bool targetFilled = f.Unit(ti, tj)->cellFlags[f.Local(ti, tj)] & kFlagFilled;
            if (!(flags & kFlagFilled) && steepest[idx] != 0 && !(steepest[idx] & u->flowDir[p]) && !targetFilled)
                ++staleDirections;
        }
    EXPECT_EQ(staleDirections, 0);

    // Upstream counts and chain lengths along the directions found.
    std::vector<int> count(r.z.size(), 0), length(r.z.size(), 1);
    for (size_t c = 0; c < r.z.size(); ++c) {
        if (!r.ok[c])
            continue;
        int n = int(c), steps = 0, chain = 1;
        ++count[n];
        while (down[n] >= 0) {
            n = down[n];
            ++count[n];
            ++chain;
            length[n] = std::max(length[n], chain);
            ASSERT_LT(++steps, int(r.z.size())) << "flow cycle";
        }
    }
    int64_t drained = 0;
    for (int j = 0; j < r.nj; ++j)
        for (int i = 0; i < r.ni; ++i) {
            if (!r.Valid(i, j))
                continue;
            CTerrainUnit* u = f.Unit(i, j);
            const int p = f.Local(i, j);
            EXPECT_EQ(u->upstreamCellNum[p], count[r.Idx(i, j)]) << i << "," << j;
            EXPECT_EQ(u->flowLength[p], length[r.Idx(i, j)]) << i << "," << j;
        }
    for (auto& d : t.drains)
        if (d->mergedInto == d->index)
            drained += d->upstreamCellNum;
    EXPECT_EQ(drained, int64_t(validCells));

    // Catchments cover the ground once; channels hold the cells above the limit.
    std::set<std::pair<int, int>> seen;
    size_t catchmentCells = 0;
    for (auto& ca : t.catchments) {
        if (!ca)
            continue;
        EXPECT_EQ(ca->lastIndex + 1, ca->capacity);
        for (int k = 0; k <= ca->lastIndex; ++k) {
            ++catchmentCells;
            EXPECT_TRUE(seen.insert({ca->i[k], ca->j[k]}).second) << "cell in two catchments";
        }
    }
    EXPECT_EQ(catchmentCells, validCells);
    size_t inChannels = 0;
    for (auto& ch : t.channels) {
        EXPECT_GE(ch->firstCell, 0);
        EXPECT_EQ(ch->usedCellNum, ch->lastCell - ch->firstCell + 1);
        inChannels += size_t(ch->usedCellNum);
    }
    EXPECT_EQ(inChannels, channelCells);
}

TEST(TerrainOracle, SyntheticGround)
{
    struct Case {
        int ni, nj, i0, j0;
        uint32_t seed;
        double ratio;
    } cases[] = {
        {90, 70, 0, 0, 7, 1.0},       // several units from the origin
        {61, 83, -40, -30, 12, 1.0},  // negative cells, odd sizes
        {70, 64, 3, -5, 21, 2.0},     // cells twice as tall as wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        Raster r = Synthetic(c.ni, c.nj, c.seed);
        r.i0 = c.i0;
        r.j0 = c.j0;
        r.ratio = c.ratio;
        CompareWithOracle(std::move(r), 20);
    }
}

TEST(TerrainOracle, RealElevationGrids)
{
    for (const char* name : {"luxembourg_1km.asc", "olinda_90m_utm25s.asc"}) {
        SCOPED_TRACE(name);
        CompareWithOracle(terrain_test::ReadAsciiGrid(std::string(KELO_TEST_DATA_DIR) + "/" + name), 50);
    }
}

} // namespace

}  // namespace terrain_oracle_test
