// Plane model throughput: a dam break in the local-inertial mode with a
// fixed time step, cell updates per second for 1, 2, 4 and 8 threads and
// each kernel form, beside the memory-copy bandwidth measured in the same run.
//
// The benchmark picks the kernel form and drives the model without the
// controller, so it works on the plane's internal classes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include "bench/memory_copy.h"
#include "plane/plane_kernels.h"
#include "plane/plane_sim.h"

namespace {

using namespace PlaneTwo;

// Side of the square domain in cells (about 4,800 units, 0.8 GB).
constexpr int kSide = 2048;
constexpr float kDt = 0.25f;
constexpr double kDx = 10.0;


void Ground(void *, double x0, double y0, void **record)
{
    const int i0 = (int)std::lround(x0 / kDx), j0 = (int)std::lround(y0 / kDx);
    auto *valid = static_cast<uint8_t *>(record[2]);
    for (int c = 0; c < kUnitSize; ++c) {
        int i = i0 + c % 32, j = j0 + c / 32;
        valid[c] = i >= 0 && i < kSide && j >= 0 && j < kSide;
    }
}

enum Form { kPortable, kSse41, kAvx2 };
const char *kFormNames[] = {"portable", "sse4.1", "avx2"};

// One model per form, built once: 2 m of water on the left half, 0.5 m on
// the right, so every unit is computed in every step.
CPlaneTwoSim &Model(Form form)
{
    static std::map<int, std::unique_ptr<CPlaneTwoSim>> models;
    auto &slot = models[form];
    if (!slot) {
        SetSimdChoice(form == kPortable ? SimdChoice::Portable : SimdChoice::Auto);
        slot = std::make_unique<CPlaneTwoSim>();
        CPlaneTwoSim &m = *slot;
        m.SetDxy(kDx, kDx);
        m.SetDtRange(kDt, kDt);
        m.Configurate();
        m.groundDataCallback = &Ground;
        m.SetEquationMode(form == kAvx2 ? 66 : 34);
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i)
                m.SetDepth(i, j, i < kSide / 2 ? 2.0f : 0.5f);
        m.SetTargetTime(kDt);
        m.Advance(); // halo refresh and the first step
    }
    return *slot;
}

// The bandwidth-bound cell rate by thread count, from the memory copy,
// which runs first.
std::map<int, double> g_boundCellsPerSecond;
// Steps per second of each form on one thread, for the speed-up.
std::map<int, double> g_oneThreadSteps;
// The memory-copy rate by thread count, for what bounds the speed-up.
std::map<int, double> g_copyBytesPerSecond;
// Per form and thread count: steps per second and the fraction of the bound.
std::map<std::pair<int, int>, double> g_stepsPerSecond, g_ofBound;

void BM_DamBreak(benchmark::State &state)
{
    const Form form = (Form)state.range(0);
    const int threads = (int)state.range(1);
    __builtin_cpu_init();
    if ((form == kSse41 && !__builtin_cpu_supports("sse4.1")) || (form == kAvx2 && !__builtin_cpu_supports("avx2"))) {
        state.SkipWithError("form not available on this processor");
        return;
    }
    CPlaneTwoSim &m = Model(form);
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    double cells = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        try {
            m.SetTargetTime(m.time + m.dt);
            m.Advance();
        } catch (int code) {
            state.SkipWithError("step rejected at the fixed time step");
            return;
        }
        cells += (double)m.activeUnitCount * 900.0;
    }
    state.SetLabel(kFormNames[form]);
    state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
    // Each iteration is one step of the 2048 x 2048 dam break.
    state.counters["steps/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes/cell"] = kPlaneBytesPerCell;
    // The cell rate as a fraction of the bandwidth-bound rate on as many threads.
    auto bound = g_boundCellsPerSecond.find(threads);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (bound != g_boundCellsPerSecond.end() && bound->second > 0.0 && seconds > 0.0) {
        state.counters["of_bound"] = cells / seconds / bound->second;
        g_ofBound[{form, threads}] = cells / seconds / bound->second;
    }
    const double steps = seconds > 0.0 ? (double)state.iterations() / seconds : 0.0;
    g_stepsPerSecond[{form, threads}] = steps;
    if (threads == 1)
        g_oneThreadSteps[form] = steps;
    if (g_oneThreadSteps[form] > 0.0)
        state.counters["speedup"] = steps / g_oneThreadSteps[form];
}

// Reference: memory-copy bandwidth over a buffer far larger than the caches,
// on the same thread counts, measured before the dam break. The bandwidth-bound cell rate is this figure
// divided by bytes/cell above.
void BM_MemoryCopy(benchmark::State &state)
{
    const int threads = (int)state.range(0);
    const double rate = MeasureMemoryCopy(state, threads);
    if (rate > 0.0) {
        g_boundCellsPerSecond[threads] = rate / kPlaneBytesPerCell;
        g_copyBytesPerSecond[threads] = rate;
    }
    state.counters["bound cells/s"] =
        benchmark::Counter(state.counters["bytes/s"].value / kPlaneBytesPerCell, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemoryCopy)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DamBreak)
    ->ArgsProduct({{kPortable, kSse41, kAvx2}, {1, 2, 4, 8}})
    ->ArgNames({"form", "threads"})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// An area's rain set again on a town-sized plane whose units exist (the
// Olinda example at a 25 m mesh: 376 x 376 cells, rows of cells as areas
// are rasterised), as the calculation program does at every advance: at the
// rate it had, or at a new rate each time.
void BM_AreaRainOnTown(benchmark::State &state)
{
    constexpr int kTown = 376;
    static const std::unique_ptr<CPlaneTwoSim> town = [] {
        auto m = std::make_unique<CPlaneTwoSim>();
        m->SetDxy(kDx, kDx);
        m->SetDtRange(1.0f, 0.01f);
        m->Configurate();
        m->groundDataCallback = &Ground;
        m->SetEquationMode(34);
        return m;
    }();
    static const std::vector<int32_t> cells = [] {
        std::vector<int32_t> all;
        for (int32_t j = 0; j < kTown; ++j)
            for (int32_t i = 0; i < kTown; ++i)
                all.insert(all.end(), {i, j});
        return all;
    }();
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, (size_t)state.range(0));
    const bool newRate = state.range(1) != 0;
    // The list known by its owner's stamp, or compared cell by cell.
    const uint64_t stamp = state.range(2) != 0 ? 1 : 0;
    const int32_t count = (int32_t)(cells.size() / 2);
    town->SetPrecipCells(cells.data(), count, 40.0f); // makes the units
    float rate = 40.0f;
    for (auto _ : state) {
        if (newRate)
            rate = rate == 40.0f ? 41.0f : 40.0f;
        town->SetPrecipCells(cells.data(), count, rate, stamp);
    }
    state.counters["cells/s"] = benchmark::Counter((double)count * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AreaRainOnTown)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1}, {0, 1}})
    ->ArgNames({"threads", "new_rate", "stamped"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The targets beside the figures of the widest form that ran: the fraction
// of the copy bound on one and on eight threads, the speed-up from one to
// eight threads and the steps per second. A memory-bound step cannot speed
// up more than the copy does, so that figure is printed with it.
void PrintTargets()
{
    for (int form : {kAvx2, kSse41, kPortable}) {
        auto one = g_stepsPerSecond.find({form, 1}), eight = g_stepsPerSecond.find({form, 8});
        if (one == g_stepsPerSecond.end() || eight == g_stepsPerSecond.end() || one->second <= 0.0)
            continue;
        std::printf("dam break %d x %d, %s: steps/s %.2f on 1 thread, %.2f on 8\n", kSide, kSide, kFormNames[form],
                    one->second, eight->second);
        for (int threads : {1, 8}) {
            auto f = g_ofBound.find({form, threads});
            if (f != g_ofBound.end())
                std::printf("  of the memory-copy bound on %d thread%s: %.2f (target at least 0.50)%s\n", threads,
                            threads == 1 ? "" : "s", f->second, f->second < 0.5 ? "  (off target)" : "");
        }
        const double speedup = eight->second / one->second;
        std::printf("  speed-up 1 to 8 threads: %.2f (target at least 6.00)%s\n", speedup,
                    speedup < 6.0 ? "  (off target)" : "");
        auto c1 = g_copyBytesPerSecond.find(1), c8 = g_copyBytesPerSecond.find(8);
        if (c1 != g_copyBytesPerSecond.end() && c8 != g_copyBytesPerSecond.end() && c1->second > 0.0)
            std::printf("  the memory copy itself speeds up %.2f from 1 to 8 threads (%.1f to %.1f GB/s)\n",
                        c8->second / c1->second, c1->second * 1e-9, c8->second * 1e-9);
        return;
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTargets();
    return 0;
}
