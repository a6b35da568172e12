// Sampling a terrain profile: a 100 km line at the finest pitch its length
// allows (10 m: the densified line on the sphere is just under 100 km, so
// about 10,000 samples) through the standard DEM manager,
// beside as many direct DEM queries at the same positions. Reports samples
// per second for both.
#include <benchmark/benchmark.h>

#include <numbers>
#include <vector>

#include "ratio_reporter.h"
#include "kernel/data/dem_manager.h"
#include "kernel/data/tests/one_tile_dem.h"
#include "ui/graph/cross_section_profile.h"

namespace {

using namespace Kelo;
constexpr double deg = std::numbers::pi / 180;

// One 201 x 201 tile over [10, 12] x [20, 22] degrees rising to the east,
// 1 m a sample.
struct one_tile_dataset : kelo_test::one_tile_dem {
  explicit one_tile_dataset(loader* l) : one_tile_dem(l, 201, [](int c, int) { return double(c); }) {
    recording = false;
  }
};

struct setup {
  loader tiles;
  intrusive_ptr<one_tile_dataset> dataset{new one_tile_dataset(&tiles)};
  CKeloStdDemMgr dem{dataset, false};
  latlon_line_t line;
  setup() {
    line.push_back({11 * deg, 20.2 * deg});
    line.push_back({11 * deg, 20.2 * deg + 100000.0 / (6370000.0 * std::cos(11 * deg))});
  }
};

setup& fixture() {
  static setup s;
  return s;
}

void BM_cross_section_sampling_100km(benchmark::State& state) {
  setup& s = fixture();
  const cross_section_profile profile(s.line);
  const int pitch = profile.limit_pitch_index();
  std::size_t n = 0;
  for (auto _ : state) {
    const auto samples = profile.sample(s.dem, pitch);
    n = samples.size();
    benchmark::DoNotOptimize(samples.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(n) * state.iterations());
  state.counters["samples"] = static_cast<double>(n);
}

void BM_direct_dem_queries_100km(benchmark::State& state) {
  setup& s = fixture();
  const cross_section_profile profile(s.line);
  const auto positions = profile.sample(s.dem, profile.limit_pitch_index());
  for (auto _ : state) {
    double sum = 0;
    for (const auto& p : positions) sum += s.dem.get_elevation(p.position);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(positions.size()) * state.iterations());
}

BENCHMARK(BM_cross_section_sampling_100km)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_direct_dem_queries_100km)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("\n");
    kelo_bench::print_ratios(reporter,
                             {{"profile 100 km", "BM_cross_section_sampling_100km", "BM_direct_dem_queries_100km",
                               "direct DEM queries"}},
                             "keloview");
  });
}
