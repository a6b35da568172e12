// Sampling a terrain profile: a 100 km line at the finest pitch its length
// allows (10 m: the densified line on the sphere is just under 100 km, so
// about 10,000 samples) through the standard DEM manager,
// beside as many direct DEM queries at the same positions. Reports samples
// per second for both.
#include <benchmark/benchmark.h>

#include <cstring>
#include <numbers>
#include <vector>

#include "ratio_reporter.h"
#include "kernel/data/dem_manager.h"
#include "ui/graph/cross_section_profile.h"

namespace {

using namespace Kelo;
constexpr double deg = std::numbers::pi / 180;

// One 201 x 201 tile over [10, 12] x [20, 22] degrees rising to the east.
struct one_tile_dataset : dem_dataset_impl {
  explicit one_tile_dataset(loader* l) : dem_dataset_impl(u"DEM", 1, l) {
    dem_header h{};
    std::memcpy(h.magic, "!DEM", 4);
    h.rows = h.columns = 201;
    h.scale = 100;
    h.bits = 32;
    h.offset = 999900;
    h.min_lat = 10 * deg;
    h.max_lat = 12 * deg;
    h.min_lon = 20 * deg;
    h.max_lon = 22 * deg;
    xbuffer b;
    b.append(&h, sizeof h);
    for (int r = 0; r < 201; ++r)
      for (int c = 0; c < 201; ++c) {
        const uint32_t raw = 999900 + 100u * static_cast<uint32_t>(c);
        b.append(&raw, 4);
      }
    tile = new dem_data({}, datum_id(), metadata_ptr());
    tile->load(b);
  }
  tile_ptr find_datum_at(category_id, const latlon& p, int, latlon_range* bounds, int, bool) override {
    if (p.lat < 10 * deg || p.lat >= 12 * deg || p.lon < 20 * deg || p.lon >= 22 * deg) return {};
    if (bounds) *bounds = latlon_range(10 * deg, 20 * deg, 12 * deg, 22 * deg);
    return tile;
  }
  tile_ptr tile;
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
  benchmark::Initialize(&argc, argv);
  kelo_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  kelo_bench::print_ratios(reporter,
                           {{"profile 100 km", "BM_cross_section_sampling_100km", "BM_direct_dem_queries_100km",
                             "direct DEM queries"}},
                           "keloview");
  benchmark::Shutdown();
  return 0;
}
