// Plane model throughput: a dam break in the local-inertial mode with a
// fixed time step, cell updates per second for 1, 2, 4 and 8 threads and
// each kernel form, beside the memory-copy bandwidth measured in the same run.
//
// The benchmark picks the kernel form and drives the model without the
// controller, so it works on the plane's internal classes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include "plane/plane_kernels.h"
#include "plane/plane_sim.h"

namespace {

using namespace PlaneTwo;

// Side of the square domain in cells (about 4,800 units, 0.8 GB).
constexpr int kSide = 2048;
constexpr float kDt = 0.25f;
constexpr double kDx = 10.0;

// Bytes one interior cell update moves through the phases of a step (the
// kernels sweep 960 cells for every 900 interior ones): depth update 39,
// face masks 5, momentum 54, step check 28, activity pass 4.
constexpr double kBytesPerCell = (39 + 5 + 54 + 28 + 4) * 960.0 / 900.0;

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
    state.counters["bytes/cell"] = kBytesPerCell;
    // The cell rate as a fraction of the bandwidth-bound rate on as many threads.
    auto bound = g_boundCellsPerSecond.find(threads);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (bound != g_boundCellsPerSecond.end() && bound->second > 0.0 && seconds > 0.0)
        state.counters["of_bound"] = cells / seconds / bound->second;
    const double steps = seconds > 0.0 ? (double)state.iterations() / seconds : 0.0;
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
    const size_t bytes = size_t(512) << 20;
    static std::vector<char> from(bytes, 1), to(bytes, 0);
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    const size_t chunk = size_t(4) << 20;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        tbb::parallel_for(size_t(0), bytes / chunk, [&](size_t k) {
            std::memcpy(to.data() + k * chunk, from.data() + k * chunk, chunk);
        });
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (seconds > 0.0)
        g_boundCellsPerSecond[threads] = 2.0 * bytes * state.iterations() / kBytesPerCell / seconds;
    // A copy reads and writes every byte.
    state.counters["bytes/s"] = benchmark::Counter(2.0 * bytes * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bound cells/s"] =
        benchmark::Counter(2.0 * bytes * state.iterations() / kBytesPerCell, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemoryCopy)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DamBreak)
    ->ArgsProduct({{kPortable, kSse41, kAvx2}, {1, 2, 4, 8}})
    ->ArgNames({"form", "threads"})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
