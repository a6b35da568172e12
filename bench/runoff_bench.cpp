// Channel-network sub-steps: a network of 10,000 channels of 20 cells each
// under constant rain, on 1, 2, 4 and 8 threads. Each figure is printed
// beside the one-thread rate measured in the same run (the "speedup" counter).

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <chrono>
#include <memory>

#include "channel/tests/runoff_test_support.h"

namespace {

constexpr int kChannels = 10000;
constexpr int kCells = 20;

double g_rain = 1e-5;
double g_oneThreadRate = 0.0;

ChannelNet::CChannelNetSim* Network()
{
    static std::unique_ptr<ChannelNet::CChannelNetSim> sim = [] {
        runoff_test::NetShape s;
        s.tributaries = kChannels - 1;
        s.cells = kCells;
        s.catchCells = 20;
        auto m = runoff_test::MakeSim(s, &g_rain, 1.0f, 0.01f);
        m->SetTargetTime(600.0);  // wet the network first
        m->Advance();
        return m;
    }();
    return sim.get();
}

void BM_RunoffSubSteps(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads));
    ChannelNet::CChannelNetSim* sim = Network();
    int64_t steps = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        while (!sim->SubStep()) {
        }
        ++steps;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double rate = static_cast<double>(steps) / seconds;
    if (threads == 1)
        g_oneThreadRate = rate;
    state.counters["substeps/s"] = rate;
    state.counters["cells/s"] = rate * kChannels * kCells;
    // The reference: the same network on one thread, measured first.
    state.counters["1thread_substeps/s"] = g_oneThreadRate;
    state.counters["speedup"] = g_oneThreadRate > 0.0 ? rate / g_oneThreadRate : 0.0;
}

}  // namespace

BENCHMARK(BM_RunoffSubSteps)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
