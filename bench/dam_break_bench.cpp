// A whole run of the plane model: a wet dam break of 1024 x 1024 cells of
// 10 m, 600 s simulated with the time step the step check chooses, on 1 and
// 8 threads and in the four- and eight-lane forms. It prints the time per
// step beside the memory-copy bound measured in the same run and beside a
// fixed reference time for the same flood, and a digest of the final field
// (depths, discharges and velocities of every interior cell) so two builds
// can be compared bit for bit.
#include <benchmark/benchmark.h>

#include <algorithm>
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

constexpr int kSide = 1024;
constexpr double kDx = 10.0;
constexpr double kSimulated = 600.0;
// Another shallow-water code on the same flood, one pinned core: 21.87 s
// for its 600 s (it takes far longer steps than the ladder here does).
constexpr double kReferenceSeconds = 21.87;

void Ground(void *, double x0, double y0, void **record)
{
    const int i0 = (int)std::lround(x0 / kDx), j0 = (int)std::lround(y0 / kDx);
    auto *glev = static_cast<float *>(record[0]);
    auto *valid = static_cast<uint8_t *>(record[2]);
    for (int c = 0; c < kUnitSize; ++c) {
        int i = i0 + c % 32, j = j0 + c / 32;
        valid[c] = i >= 0 && i < kSide && j >= 0 && j < kSide;
        // A gentle bed with a little relief, so faces differ.
        glev[c] = 0.001f * (float)((i * 7 + j * 13) % 17);
    }
}

// FNV-1a over bytes.
struct Digest {
    uint64_t h = 14695981039346656037ull;
    void Add(const void *p, size_t n)
    {
        const auto *b = static_cast<const unsigned char *>(p);
        for (size_t k = 0; k < n; ++k) {
            h ^= b[k];
            h *= 1099511628211ull;
        }
    }
};

uint64_t FieldDigest(CPlaneTwoSim &m)
{
    std::vector<CPlaneTwoSimUnit *> list = m.UnitList();
    std::sort(list.begin(), list.end(),
              [](const CPlaneTwoSimUnit *a, const CPlaneTwoSimUnit *b) { return a->uid < b->uid; });
    Digest d;
    d.Add(&m.time, sizeof m.time);
    d.Add(&m.dt, sizeof m.dt);
    for (const CPlaneTwoSimUnit *u : list) {
        d.Add(&u->uid, sizeof u->uid);
        for (const float *a : {u->curDep, u->curQx, u->curQy, u->curU, u->curV})
            for (int row = 1; row <= 30; ++row)
                d.Add(a + row * 32 + 1, 30 * sizeof(float));
    }
    return d.h;
}

struct Result {
    // A shared machine stretches some steps; the fastest and the median step
    // show the step's own cost.
    double msPerStep = 0, seconds = 0, minMs = 0, medianMs = 0;
    int steps = 0;
    uint64_t digest = 0;
};
std::map<std::pair<int, int>, Result> g_results; // by mode and threads
std::map<int, double> g_copyBytesPerSecond;

void BM_MemoryCopy(benchmark::State &state)
{
    const int threads = (int)state.range(0);
    if (const double rate = MeasureMemoryCopy(state, threads))
        g_copyBytesPerSecond[threads] = rate;
}
BENCHMARK(BM_MemoryCopy)->Arg(1)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// Mode 2 is the four-lane inertial form the calculation program runs by
// default, mode 66 its eight-lane counterpart.
void BM_DamBreakRun(benchmark::State &state)
{
    const int mode = (int)state.range(0);
    const int threads = (int)state.range(1);
    __builtin_cpu_init();
    if (mode == 66 && !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("form not available on this processor");
        return;
    }
    Result r;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<CPlaneTwoSim>();
        m->SetDxy(kDx, kDx);
        m->SetDtRange(1.0f, 1.0f / 1024.0f);
        m->Configurate();
        m->groundDataCallback = &Ground;
        m->SetEquationMode(mode);
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i)
                m->SetDepth(i, j, i < kSide / 2 ? 2.0f : 0.5f);
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        int steps = 0;
        std::vector<double> stepMs;
        stepMs.reserve(4096);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        auto last = t0;
        while (m->time < kSimulated) {
            m->SetTargetTime(std::min(kSimulated, m->time + (double)m->dt));
            m->Advance();
            ++steps;
            const auto now = std::chrono::steady_clock::now();
            stepMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        std::sort(stepMs.begin(), stepMs.end());
        r.minMs = stepMs.front();
        r.medianMs = stepMs[stepMs.size() / 2];
        r.steps = steps;
        r.msPerStep = r.seconds * 1e3 / steps;
        r.digest = FieldDigest(*m);
        m.reset();
        state.ResumeTiming();
    }
    g_results[{mode, threads}] = r;
    state.counters["steps"] = r.steps;
    state.counters["ms/step"] = r.msPerStep;
    state.counters["min ms"] = r.minMs;
    state.counters["median ms"] = r.medianMs;
    state.counters["cells/s"] = (double)kSide * kSide / (r.msPerStep * 1e-3);
}
BENCHMARK(BM_DamBreakRun)
    ->ArgsProduct({{2, 66}, {1, 8}})
    ->ArgNames({"mode", "threads"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void PrintFigures()
{
    for (auto &[key, r] : g_results) {
        const auto [mode, threads] = key;
        std::printf("dam break %d x %d, %.0f s, mode %d, %d thread%s: %d steps, %.2f s, %.2f ms/step (fastest step "
                    "%.2f, median %.2f), final field %016llx\n",
                    kSide, kSide, kSimulated, mode, threads, threads == 1 ? "" : "s", r.steps, r.seconds,
                    r.msPerStep, r.minMs, r.medianMs, (unsigned long long)r.digest);
        auto copy = g_copyBytesPerSecond.find(threads);
        if (copy != g_copyBytesPerSecond.end() && copy->second > 0.0) {
            const double bound = copy->second / kPlaneBytesPerCell;
            const double rate = (double)kSide * kSide / (r.msPerStep * 1e-3);
            std::printf("  of the memory-copy bound: %.2f (%.0f M of %.0f M cells/s)\n", rate / bound, rate * 1e-6,
                        bound * 1e-6);
        }
        std::printf("  the reference's %.2f s over this run: %.2fx\n", kReferenceSeconds,
                    kReferenceSeconds / r.seconds);
        auto one = g_results.find({mode, 1});
        if (threads != 1 && one != g_results.end())
            std::printf("  speed-up from 1 thread: %.2f%s\n", one->second.seconds / r.seconds,
                        one->second.digest == r.digest ? "" : "  (fields differ from 1 thread)");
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
    PrintFigures();
    return 0;
}
