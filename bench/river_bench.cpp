// River sub-steps: 20 rivers of 2,000 cells each, stepped from a steady
// start, on 1, 2, 4 and 8 threads. Each figure is printed beside the
// one-thread rate measured in the same run (the "speedup" counter).

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "Flowcore.h"
#include "river/river_sim.h"

namespace {

// The cells are kDx apart, so a river is (2000 - 1) * 50 = 99,950 long. The bed slope, the end
// points and the last boundary level all derive from these three values.
constexpr int kRivers = 20;
constexpr int kCells = 2000;
constexpr double kDx = 50.0;

// Holds the control object and the rivers created on it. The constructor leaves each river solved
// to its steady state, so the timed loop can call SubStep straight away.
struct Rivers {
  Flowcore::CCtrl* ctrl = FcCtrl_Create();
  std::vector<RiverOne::CRiverOneSim*> rivers;

  Rivers() {
    for (int r = 0; r < kRivers; ++r) {
      RiverOne::CRiverOneSim* river = FcRiver_Create(ctrl);
      FcRiver_SetDtRange(river, 2.0f, 0.01f);
      FcRiver_AddLg(river, 0.0, 0.0, r * 1000.0);
      // The two end points share a second coordinate of r * 1000, which lays the rivers out
      // parallel and 1000 apart.
      FcRiver_AddLg(river, (kCells - 1) * kDx, (kCells - 1) * kDx, r * 1000.0);
      for (int i = 0; i < kCells; ++i) {
        // The bed falls 0.0005 per unit of length, from 100 at cell 0 to 50.025 at cell 1999.
        const float z = 100.0f - 0.0005f * static_cast<float>(i * kDx);
        // Top widths cycle through 20, 25 and 30, so the rivers do not all carry the same flow
        // geometry.
        const float w = 20.0f + 5.0f * static_cast<float>(r % 3);
        // Four offset and level pairs form a trapezoid 4 deep. With w = 20 the flat bed runs from
        // 2 to 18. The call below takes the number of floats, 8, not the number of points.
        const float pts[] = {0.0f, z + 4.0f, 2.0f, z, w - 2.0f, z, w, z + 4.0f};
        FcRiver_AddTr(river, i * kDx, 0.03f, pts, 8, 0.05f);
      }
      FcRiver_FinishLgTr(river);
      // Unlike the section points, these arrays are passed with a count of pairs: 2 for the
      // inflow, 1 for the level. The level is 2.5 above the last cell's bed, 50.025 + 2.5 =
      // 52.525.
      const float inflow[] = {0.0f, 40.0f, 3600.0f, 120.0f};
      const float level[] = {0.0f, 100.0f - 0.0005f * static_cast<float>((kCells - 1) * kDx) + 2.5f};
      FcRiver_AddBCondInletQTs(river, 0, inflow, 2);
      FcRiver_AddBCondEstuary(river, kCells - 1, level, 1);
      FcRiver_Configurate(river);
      river->InitInletBoundaryValues();
      river->InitConfluenceBoundaryValues();
      river->SolveSteadyFlow();
      rivers.push_back(river);
    }
  }
  ~Rivers() { FcCtrl_Destroy(ctrl); }
};

// Rates handed from the benchmarks to main and to BM_PassesOnly. Zero means that thread count has
// not run, for instance because a filter left it out, and each reader tests for it before
// dividing.
double g_oneThreadRate = 0.0;
double g_eightThreadRate = 0.0;

void BM_RiverSubSteps(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  // The cap holds only while this object lives, so each run sets its own.
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                            static_cast<size_t>(threads));
  static Rivers* set = new Rivers();  // built once, reused by every thread count
  int64_t steps = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (RiverOne::CRiverOneSim* river : set->rivers) {
      // SubStep is repeated until it returns true, and only then does the step count. The time of
      // the calls that returned false stays in the figure.
      while (!river->SubStep()) {
      }
      ++steps;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double rate = static_cast<double>(steps) / seconds;
  // The library may call this function several times while it settles the iteration count. The
  // last call overwrites the earlier rates.
  if (threads == 1) g_oneThreadRate = rate;
  if (threads == 8) g_eightThreadRate = rate;
  state.counters["substeps/s"] = rate;
  state.counters["cells/s"] = rate * kCells;
  // The reference: the same rivers on one thread, measured first.
  state.counters["1thread_substeps/s"] = g_oneThreadRate;
  state.counters["speedup"] = g_oneThreadRate > 0.0 ? rate / g_oneThreadRate : 0.0;
}

// The sub-step's three parallel passes on eight threads with work that
// waits on nothing: as many units as a river holds, each spinning for its
// share of the one-thread sub-step. Their speed-up is what the passes
// themselves allow.
double g_emptyPassesSeconds = 0.0;
// Division rounded up: (2001 + 125) / 126 gives 16 units.
constexpr int kUnitsPerRiver = (kCells + 1 + 125) / 126;

void BM_PassesOnly(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
  // One sub-step's time shared over 3 * 16 = 48 units. At 1,000 sub-steps a second that is 1 ms /
  // 48, about 21 microseconds. Without a one-thread rate each unit spins for 1 microsecond.
  const double unitSeconds =
      g_oneThreadRate > 0.0 ? 1.0 / g_oneThreadRate / (3.0 * kUnitsPerRiver) : 1e-6;
  // Spins on the clock instead of sleeping, so a unit keeps its thread busy as real work would.
  const auto spin = [unitSeconds] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(unitSeconds);
    while (std::chrono::steady_clock::now() < until) {
    }
  };
  // Declared outside the loops because an affinity partitioner remembers which thread ran which
  // range and replays that in the next parallel_for. A new one per pass would lose that memory.
  tbb::affinity_partitioner partition;
  int64_t rounds = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int river = 0; river < kRivers; ++river) {
      for (int pass = 0; pass < 3; ++pass)
        tbb::parallel_for(
            tbb::blocked_range<int>(0, kUnitsPerRiver, 1),
            [&](const tbb::blocked_range<int>& r) {
              for (int k = r.begin(); k != r.end(); ++k) spin();
            },
            partition);
      ++rounds;
    }
  }
  g_emptyPassesSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / static_cast<double>(rounds);
  state.counters["substeps/s"] = 1.0 / g_emptyPassesSeconds;
}

}  // namespace

// Registration order matters: the one-thread run comes first because the later runs and
// BM_PassesOnly divide by its rate. Real time is used since the work is spread over several
// threads.
BENCHMARK(BM_RiverSubSteps)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassesOnly)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Both ends of the comparison must have run. Rates of 1,000 and 4,500 print 4.50; anything below
  // 4 adds the off-target note, but the exit code stays 0.
  if (g_oneThreadRate > 0.0 && g_eightThreadRate > 0.0) {
    const double speedup = g_eightThreadRate / g_oneThreadRate;
    std::printf("river sub-steps, %d rivers of %d cells: speed-up 1 to 8 threads %.2f (target at least 4.00)%s\n",
                kRivers, kCells, speedup, speedup < 4.0 ? "  (off target)" : "");
    // Here times are divided, not rates: a one-thread sub-step of 1 ms against 0.2 ms for the
    // three passes prints 5.00.
    if (g_emptyPassesSeconds > 0.0)
      std::printf("  the same passes over %d units with the work spread evenly and nothing to wait on speed up %.2f\n",
                  kUnitsPerRiver, 1.0 / g_oneThreadRate / g_emptyPassesSeconds);
  }
  return 0;
}
