// Terrain analysis of a 2000 x 2000 ground grid, every edge cell a drain, so
// the whole grid is delineated, networked and split into catchments. Measured
// on one thread and on N threads each analysing its own terrain, beside a
// priority-flood fill of the same grid as the reference.
//
// Beside the time it prints what bounds it: "refill" is the cells written by
// all depression fills over the grid's cells (a cell re-filled with every
// depression that floods into it counts each time), "waves" the synchronised
// waves, and "unit_waves" the units listed summed over the waves, each of
// which pays its halo exchanges and front scans however few cells it holds.
#include "Flowcore.h"
#include "terrain/terrain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <queue>
#include <thread>
#include <vector>

namespace {

constexpr int kSize = 2000;

// Seconds of one priority-flood fill, measured first in the same run.
double g_referenceSeconds = 0.0;

struct Ground {
    std::vector<float> z;
    Ground() : z(size_t(kSize) * kSize)
    {
        uint32_t s = 12345;
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i) {
                s = s * 1664525u + 1013904223u;
                const float noise = float(s >> 8) / float(1u << 24);
                const float v = 200.0f + 40.0f * std::sin(i * 0.013f) * std::cos(j * 0.011f) + 0.02f * float(i + j) +
                                8.0f * std::sin(i * 0.17f + j * 0.05f) + 3.0f * noise;
                z[size_t(j) * kSize + i] = std::round(v * 4.0f) / 4.0f;
            }
    }
};

const Ground& TheGround()
{
    static const Ground g;
    return g;
}

void Serve(uint64_t user, double x0, double y0, TerrainGroundData* out)
{
    const Ground& g = *reinterpret_cast<const Ground*>(user);
    const int i0 = int(std::lround(x0)), j0 = int(std::lround(y0));
    for (int row = 0; row < 32; ++row)
        for (int col = 0; col < 32; ++col) {
            const int p = row * 32 + col, i = i0 + col, j = j0 + row;
            const bool v = i >= 0 && j >= 0 && i < kSize && j < kSize;
            out->valid[p] = v;
            out->glev[p] = v ? g.z[size_t(j) * kSize + i] : 0.0f;
            out->ebot[p] = 0.7f;
            out->isSoil[p] = 1;
            out->effPrecipRate[p] = 1.0f;
            out->precipId[p] = 0;
        }
}

struct Work {
    double refill = 0.0, waves = 0.0, unitWaves = 0.0;
};

Work AnalyseOnce(const Ground& g)
{
    ChannelNet::CTerrain* t = FcChannelNetTerrain_Create();
    FcChannelNetTerrain_SetResol(t, 1.0);
    FcChannelNetTerrain_SetAnimationMode(t, 0);
    FcChannelNetTerrain_SetMaxCatchmentCellNum(t, 400);
    FcChannelNetTerrain_SetCallbackUserData(t, reinterpret_cast<uint64_t>(&g));
    FcChannelNetTerrain_SetCallbackGetGroundData(t, &Serve);
    for (int k = 0; k < kSize; ++k) {
        FcChannelNetSim_SetDrain(t, k + 0.5, 0.5, true);
        FcChannelNetSim_SetDrain(t, k + 0.5, kSize - 0.5, true);
        if (k > 0 && k < kSize - 1) {
            FcChannelNetSim_SetDrain(t, 0.5, k + 0.5, true);
            FcChannelNetSim_SetDrain(t, kSize - 0.5, k + 0.5, true);
        }
    }
    const bool ok = FcChannelNetTerrain_Configurate(t, nullptr);
    benchmark::DoNotOptimize(ok);
    const Work w{double(t->depressionSearch->filledCellTotal) / (double(kSize) * kSize), double(t->waveCount),
                 double(t->unitWaveCount)};
    FcChannelNetTerrain_Destroy(t);
    return w;
}

// state.range(0) threads each analyse their own terrain of the same grid;
// the time is the wall time of the whole batch.
void BM_TerrainAnalysis(benchmark::State& state)
{
    const Ground& g = TheGround();
    const int threads = int(state.range(0));
    const auto t0 = std::chrono::steady_clock::now();
    Work work;
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int k = 0; k < threads; ++k)
            pool.emplace_back([&g, &work, k] {
                const Work w = AnalyseOnce(g);
                if (k == 0)
                    work = w;
            });
        for (auto& th : pool)
            th.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["cells/s"] = benchmark::Counter(double(kSize) * kSize * threads * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    // Time of the batch over the reference's time for one grid.
    if (g_referenceSeconds > 0.0)
        state.counters["x_reference"] = seconds / double(state.iterations()) / g_referenceSeconds;
    state.counters["refill"] = work.refill;
    state.counters["waves"] = work.waves;
    state.counters["unit_waves"] = work.unitWaves;
}

// Reference: priority-flood fill of the same grid (edge cells seed the queue).
void BM_PriorityFloodReference(benchmark::State& state)
{
    const Ground& g = TheGround();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<float> f = g.z;
        std::vector<uint8_t> done(f.size(), 0);
        using Item = std::pair<float, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i)
                if (i == 0 || j == 0 || i == kSize - 1 || j == kSize - 1) {
                    open.push({f[size_t(j) * kSize + i], j * kSize + i});
                    done[size_t(j) * kSize + i] = 1;
                }
        while (!open.empty()) {
            const auto [level, idx] = open.top();
            open.pop();
            const int i = idx % kSize, j = idx / kSize;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const int a = i + di, b = j + dj;
                    if (a < 0 || b < 0 || a >= kSize || b >= kSize || done[size_t(b) * kSize + a])
                        continue;
                    const int n = b * kSize + a;
                    done[size_t(n)] = 1;
                    f[size_t(n)] = std::max(f[size_t(n)], level);
                    open.push({f[size_t(n)], n});
                }
        }
        benchmark::DoNotOptimize(f.data());
    }
    g_referenceSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(state.iterations());
    state.counters["cells/s"] = benchmark::Counter(double(kSize) * kSize * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

const int kThreads = int(std::clamp(std::thread::hardware_concurrency() / 2u, 2u, 4u));

} // namespace

BENCHMARK(BM_PriorityFloodReference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TerrainAnalysis)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->UseRealTime();
BENCHMARK(BM_TerrainAnalysis)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(kThreads)->UseRealTime();

BENCHMARK_MAIN();
