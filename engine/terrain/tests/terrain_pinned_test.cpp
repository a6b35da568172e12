// Whole analyses pinned to the digest of their result: ground with nested and
// merging depressions across unit borders, rolling noisy ground, and the real
// grids, each drained from every edge cell and from a single outlet. A faster
// analysis must leave every digest unchanged.
#include "terrain/terrain.h"
#include "terrain_fingerprint.h"
#include "terrain_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace terrain_pinned_test {

using terrain_test::Raster;
using terrain_test::TerrainFixture;

namespace {

float Bowl(float x, float y, float cx, float cy, float radius, float depth)
{
    const float d = std::hypot(x - cx, y - cy);
    return d < radius ? -depth * (1.0f - d / radius) : 0.0f;
}

// A large basin holding two smaller ones, one with a pit of its own; two
// overlapping basins whose saddle lies below their rims; a flat trough; all
// on a tilted plane with half-metre noise, so flats and ties abound.
Raster NestedAndMerging()
{
    Raster r(130, 110, 0.0f);
    r.i0 = -17;
    r.j0 = 9;
    uint32_t s = 99;
    for (int j = 0; j < r.nj; ++j)
        for (int i = 0; i < r.ni; ++i) {
            s = s * 1664525u + 1013904223u;
            const float x = float(i), y = float(j), noise = float(s >> 8) / float(1u << 24);
            float z = 50.0f + 0.05f * x + 0.03f * y + 2.0f * noise;
            z += Bowl(x, y, 40, 50, 26, 12) + Bowl(x, y, 32, 44, 8, 5) + Bowl(x, y, 50, 57, 7, 5) +
                 Bowl(x, y, 51, 58, 2.5f, 3);
            z += Bowl(x, y, 92, 38, 19, 8) + Bowl(x, y, 104, 62, 18, 10);
            if (j >= 90 && j <= 93 && i >= 20 && i <= 110)
                z = std::min(z, 47.0f);
            r.At(i, j) = std::round(z * 2.0f) / 2.0f;
        }
    return r;
}

// The rolling ground of the analysis benchmark, on a smaller grid.
Raster Rolling(int n)
{
    Raster r(n, n, 0.0f);
    uint32_t s = 12345;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            s = s * 1664525u + 1013904223u;
            const float noise = float(s >> 8) / float(1u << 24);
            const float v = 200.0f + 40.0f * std::sin(i * 0.013f) * std::cos(j * 0.011f) + 0.02f * float(i + j) +
                            8.0f * std::sin(i * 0.17f + j * 0.05f) + 3.0f * noise;
            r.At(i, j) = std::round(v * 4.0f) / 4.0f;
        }
    return r;
}

// Long diagonal trenches closed at both ends on a tilted plane: depressions
// that cross several units and fill a small part of their bounding box.
Raster DiagonalTrenches()
{
    Raster r(150, 150, 0.0f);
    for (int j = 0; j < r.nj; ++j)
        for (int i = 0; i < r.ni; ++i) {
            float z = 100.0f + 0.1f * float(i) + 0.07f * float(j);
            if (i > 10 && i < 140 && j > 10 && j < 140 && (std::abs(i - j) <= 1 || std::abs(i + j - 150) == 0))
                z = 90.0f + 0.5f * float((i * 7 + j * 13) % 5);
            r.At(i, j) = std::round(z * 4.0f) / 4.0f;
        }
    return r;
}

bool IsEdge(const Raster& r, int i, int j)
{
    if (!r.Valid(i, j))
        return false;
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di)
            if (!r.Valid(i + di, j + dj))
                return true;
    return false;
}

enum class Drains { EveryEdgeCell, LowestEdgeCell };

uint64_t Analyse(Raster raster, Drains drains, int maxCatchmentCells)
{
    TerrainFixture f(std::move(raster), maxCatchmentCells);
    const Raster& r = f.r;
    int lowI = -1, lowJ = -1;
    for (int j = 0; j < r.nj; ++j)
        for (int i = 0; i < r.ni; ++i) {
            if (!IsEdge(r, i, j))
                continue;
            if (drains == Drains::EveryEdgeCell)
                f.Drain(i, j);
            else if (lowI < 0 || r.At(i, j) < r.At(lowI, lowJ))
                lowI = i, lowJ = j;
        }
    if (drains == Drains::LowestEdgeCell)
        f.Drain(lowI, lowJ);
    EXPECT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
    return terrain_test::TerrainFingerprint(f.T());
}

struct PinnedCase {
    const char* name;
    Raster raster;
    Drains drains;
    int maxCatchmentCells;
    uint64_t digest;
};

std::vector<PinnedCase> PinnedCases()
{
    const std::string data = KELO_TEST_DATA_DIR;
    std::vector<PinnedCase> cases;
    cases.push_back({"nested and merging, every edge", NestedAndMerging(), Drains::EveryEdgeCell, 40,
                     0x694be857a61b0c5cull});
    cases.push_back({"nested and merging, one outlet", NestedAndMerging(), Drains::LowestEdgeCell, 40,
                     0xeb5843bfa0ade82full});
    cases.push_back({"rolling, every edge", Rolling(170), Drains::EveryEdgeCell, 100, 0x148e4b2894b16a6aull});
    cases.push_back({"rolling, one outlet", Rolling(170), Drains::LowestEdgeCell, 100, 0xf01c81076af680ccull});
    cases.push_back({"diagonal trenches, every edge", DiagonalTrenches(), Drains::EveryEdgeCell, 30,
                     0x9a27ddb81a605eddull});
    cases.push_back({"diagonal trenches, one outlet", DiagonalTrenches(), Drains::LowestEdgeCell, 30,
                     0xf0bdd001a2bcaeaull});
    cases.push_back({"luxembourg, every edge", terrain_test::ReadAsciiGrid(data + "/luxembourg_1km.asc"),
                     Drains::EveryEdgeCell, 50, 0xbb75680eec342d95ull});
    cases.push_back({"olinda, one outlet", terrain_test::ReadAsciiGrid(data + "/olinda_90m_utm25s.asc"),
                     Drains::LowestEdgeCell, 50, 0x61be65d7adf21866ull});
    return cases;
}

TEST(TerrainPinned, ResultsStayBitForBit)
{
    for (PinnedCase& c : PinnedCases()) {
        const uint64_t got = Analyse(std::move(c.raster), c.drains, c.maxCatchmentCells);
        EXPECT_EQ(got, c.digest) << c.name << ": 0x" << std::hex << got << "ull";
    }
}

// Terrains analysed side by side on their own threads share nothing: each
// gives the digest it gives alone.
TEST(TerrainPinned, ConcurrentAnalysesGiveTheSameResults)
{
    std::vector<PinnedCase> cases = PinnedCases();
    std::vector<uint64_t> got(cases.size(), 0);
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 4);
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (size_t k = t; k < cases.size(); k += threads)
                got[k] = Analyse(cases[k].raster, cases[k].drains, cases[k].maxCatchmentCells);
        });
    for (std::thread& th : pool)
        th.join();
    for (size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(got[k], cases[k].digest) << cases[k].name << ": 0x" << std::hex << got[k] << "ull";
}

} // namespace

}  // namespace terrain_pinned_test
