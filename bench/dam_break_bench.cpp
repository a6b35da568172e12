// A whole run of the plane model: a wet dam break of 1024 x 1024 cells of
// 10 m, 600 s simulated with the time step the step check chooses, on 1 and
// 8 threads and in the four- and eight-lane forms. It prints the time per
// step beside the memory-copy bound measured in the same run and beside a
// fixed reference time for the same flood, and a digest of the final field
// (depths, discharges and velocities of every interior cell) so two builds
// can be compared bit for bit.
//
// Each run is made in three forms, alternated round by round: the depth
// update row by row in the momentum's pass in the widest lanes the processor
// has (the step as it runs), the same in 256-bit lanes, and the depth update
// as a pass of its own in 256-bit lanes (the eight-lane step as it ran
// before). DAM_BREAK_ROUNDS=n runs n rounds (1 by default) and the figures
// are medians over them. DAM_BREAK_THREADS=1,2,4
// sets the thread counts (1 and 8 by default). DAM_BREAK_SECONDS=s
// simulates s seconds instead of 600 (a few steps for callgrind). The bytes
// a cell update moves are counted from what each pass of the step reads and
// writes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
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
constexpr double kSimulatedDefault = 600.0;
double Simulated()
{
    const char *s = std::getenv("DAM_BREAK_SECONDS");
    return s ? std::atof(s) : kSimulatedDefault;
}
const double kSimulated = Simulated();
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
    // Processor time of the whole process: on a shared machine a run also
    // waits for a core, which this leaves out.
    double cpuSeconds = 0;
    int steps = 0;
    uint64_t digest = 0;
};
// By mode, threads and form, one a round.
using RunKey = std::tuple<int, int, int>;
std::map<RunKey, std::vector<Result>> g_results;
std::map<int, std::vector<double>> g_copyBytesPerSecond;
struct Form {
    const char *name;
    DepthPass depth;
    SimdChoice simd;
};
constexpr Form kForms[] = {
    {"row-pipelined, widest lanes", DepthPass::WithMomentum, SimdChoice::Auto},
    {"row-pipelined, 256-bit lanes", DepthPass::WithMomentum, SimdChoice::Upto256},
    {"separate, 256-bit lanes", DepthPass::Separate, SimdChoice::Upto256},
};
constexpr int kFormCount = (int)std::size(kForms);
// Mode 2 runs four lanes in the first two forms alike.
bool FormRuns(int mode, int form) { return mode != 2 || form != 1; }

// Bytes a pass reads and writes per cell it sweeps, in modes 2 and 66 on a
// plane without sources or losses: each array a pass reads or writes counts
// once for the pass (what another pass of the unit touched before is counted
// again). The halo exchanges copy edge cells the neighbour's pass has just
// written and are left out.
struct PassBytes {
    const char *pass;
    int read, written;
    const char *what;
};
constexpr PassBytes kSeparatePasses[] = {
    {"depth update", 18, 8, "reads dep, qx, qy, glev (4 each), validS, wetFlag; writes dep, wlev"},
    {"momentum with face mask and check", 37, 16,
     "friction from roughness: reads wlev, glev, qx, qy, u, v, roughness, dep (4 each), wetFlag, validU, "
     "validV, faceU, faceV; slope flags read only while a mark other than the swept-away one may be left; "
     "writes qx, qy, u, v"},
};
constexpr PassBytes kPipelinedPasses[] = {
    {"depth update, face mask, momentum and check", 34, 24,
     "row by row: reads dep, qx, qy, glev, u, v, roughness (4 each), validS, wetFlag, validU, validV, faceU, "
     "faceV; writes dep, wlev, qx, qy, u, v; the west and south neighbours' edge cells, worked out again "
     "for the halo, are left out as the exchanges are"},
};
// The kernels sweep rows 1 to 30 whole (960 cells) for 900 interior ones.
constexpr double kSweptPerInterior = 960.0 / 900.0;
template <size_t N>
double BytesPerCell(const PassBytes (&passes)[N])
{
    double sum = 0;
    for (const PassBytes &p : passes)
        sum += p.read + p.written;
    return sum * kSweptPerInterior;
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

double MedianSeconds(const std::vector<Result> &runs)
{
    std::vector<double> seconds;
    for (const Result &r : runs)
        seconds.push_back(r.seconds);
    return Median(seconds);
}

void BM_MemoryCopy(benchmark::State &state)
{
    const int threads = (int)state.range(0);
    if (const double rate = MeasureMemoryCopy(state, threads))
        g_copyBytesPerSecond[threads].push_back(rate);
}

// Mode 2 is the four-lane inertial form the calculation program runs by
// default, mode 66 its eight-lane counterpart.
void BM_DamBreakRun(benchmark::State &state, int mode, int threads, int form)
{
    __builtin_cpu_init();
    SetDepthPass(kForms[form].depth);
    SetSimdChoice(kForms[form].simd);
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
        const double cpu0 = ProcessCpuSeconds();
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
        r.cpuSeconds = ProcessCpuSeconds() - cpu0;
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
    SetDepthPass(DepthPass::WithMomentum);
    SetSimdChoice(SimdChoice::Auto);
    g_results[{mode, threads, form}].push_back(r);
    state.counters["steps"] = r.steps;
    state.counters["ms/step"] = r.msPerStep;
    state.counters["min ms"] = r.minMs;
    state.counters["median ms"] = r.medianMs;
    state.counters["cells/s"] = (double)kSide * kSide / (r.msPerStep * 1e-3);
}
std::vector<int> ThreadCounts()
{
    std::vector<int> counts;
    if (const char *s = std::getenv("DAM_BREAK_THREADS"))
        for (const char *p = s; *p;) {
            char *end = nullptr;
            const long n = std::strtol(p, &end, 10);
            if (end == p)
                break;
            if (n > 0)
                counts.push_back((int)n);
            p = *end ? end + 1 : end;
        }
    return counts.empty() ? std::vector<int>{1, 8} : counts;
}

void RegisterRuns(int rounds)
{
    const std::vector<int> counts = ThreadCounts();
    for (int round = 1; round <= rounds; ++round) {
        for (int threads : counts) {
            const std::string copy = "BM_MemoryCopy/threads:" + std::to_string(threads) + "/round:" + std::to_string(round);
            benchmark::RegisterBenchmark(copy.c_str(), BM_MemoryCopy)
                ->Args({threads})
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        for (int threads : counts)
            for (int mode : {2, 66})
                // Alternated: the forms take turns at running first.
                for (int k = 0; k < kFormCount; ++k) {
                    const int form = (k + round - 1) % kFormCount;
                    if (!FormRuns(mode, form))
                        continue;
                    const std::string name = "BM_DamBreakRun/mode:" + std::to_string(mode) + "/threads:" +
                                             std::to_string(threads) + "/" + kForms[form].name +
                                             "/round:" + std::to_string(round);
                    benchmark::RegisterBenchmark(name.c_str(),
                                                 [=](benchmark::State &state) {
                                                     BM_DamBreakRun(state, mode, threads, form);
                                                 })
                        ->Iterations(1)
                        ->Unit(benchmark::kSecond)
                        ->UseRealTime();
                }
    }
}

template <size_t N>
void PrintPasses(const char *form, const PassBytes (&passes)[N])
{
    std::printf("bytes a cell update, %s: %.1f (per swept cell:", form, BytesPerCell(passes));
    for (const PassBytes &p : passes)
        std::printf(" %s %d read + %d written;", p.pass, p.read, p.written);
    std::printf(" x %.3f swept per interior cell)\n", kSweptPerInterior);
    for (const PassBytes &p : passes)
        std::printf("  %s: %s\n", p.pass, p.what);
}

void PrintFigures()
{
    PrintPasses("depth update as a pass of its own (before)", kSeparatePasses);
    PrintPasses("depth update row by row in the momentum's pass (now)", kPipelinedPasses);
    for (auto &[key, runs] : g_results) {
        const auto [mode, threads, form] = key;
        std::vector<double> msPerStep, seconds, medianMs, cpuSeconds;
        double fastest = 1e300;
        bool sameDigest = true;
        for (const Result &r : runs) {
            msPerStep.push_back(r.msPerStep);
            seconds.push_back(r.seconds);
            medianMs.push_back(r.medianMs);
            cpuSeconds.push_back(r.cpuSeconds);
            fastest = std::min(fastest, r.minMs);
            sameDigest = sameDigest && r.digest == runs.front().digest;
        }
        const Result &r = runs.front();
        const double ms = Median(msPerStep), secs = Median(seconds);
        std::printf("dam break %d x %d, %.0f s, mode %d, %d thread%s, %s: %d steps, %zu round%s: median %.2f s, "
                    "%.2f ms/step (fastest step %.2f, median step %.2f; processor %.2f s), final field %016llx%s\n",
                    kSide, kSide, kSimulated, mode, threads, threads == 1 ? "" : "s", kForms[form].name, r.steps,
                    runs.size(), runs.size() == 1 ? "" : "s", secs, ms, fastest, Median(medianMs), Median(cpuSeconds),
                    (unsigned long long)r.digest, sameDigest ? "" : " (rounds differ)");
        auto copy = g_copyBytesPerSecond.find(threads);
        const double bytes =
            kForms[form].depth == DepthPass::WithMomentum ? BytesPerCell(kPipelinedPasses) : BytesPerCell(kSeparatePasses);
        if (copy != g_copyBytesPerSecond.end() && Median(copy->second) > 0.0) {
            const double bound = Median(copy->second) / bytes;
            const double rate = (double)kSide * kSide / (ms * 1e-3);
            std::printf("  of the memory-copy bound at %.1f bytes a cell: %.2f (%.0f M of %.0f M cells/s); at the "
                        "passes' earlier count of %.1f: %.2f\n",
                        bytes, rate / bound, rate * 1e-6, bound * 1e-6, kPlaneBytesPerCell,
                        rate / (Median(copy->second) / kPlaneBytesPerCell));
        }
        if (kSimulated == kSimulatedDefault)
            std::printf("  the reference's %.2f s over this run: %.2fx\n", kReferenceSeconds, kReferenceSeconds / secs);
        auto one = g_results.find({mode, 1, form});
        if (threads != 1 && one != g_results.end()) {
            std::printf("  speed-up from 1 thread: %.2f%s\n", MedianSeconds(one->second) / secs,
                        one->second.front().digest == r.digest ? "" : "  (fields differ from 1 thread)");
        }
        for (int f = 0; form == 0 && f < kFormCount; ++f) {
            auto other = g_results.find({mode, threads, f});
            if (f == 0 || other == g_results.end())
                continue;
            std::printf("  over the %s form: %.2fx%s\n", kForms[f].name, MedianSeconds(other->second) / secs,
                        other->second.front().digest == r.digest ? "" : "  (fields differ)");
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    const char *rounds = std::getenv("DAM_BREAK_ROUNDS");
    RegisterRuns(rounds ? std::max(1, std::atoi(rounds)) : 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintFigures();
    return 0;
}
