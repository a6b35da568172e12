// The flood overlay of a river shown on the plane, composed at every output
// step: 500 sections covering about 50,000 plane cells, beside one plain
// pass that copies the same cells' levels from the sections into the units.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/ratio_reporter.h"
#include "calc/run/rivers/overlay_cover.h"
#include "calc/run/sets/plane_output.h"

namespace {

constexpr int kSections = 501;  // 500 pairs

// A meandering reach 14 cells wide with sections 5 cells apart, the levels
// falling downstream.
struct Reach {
  VelOverlaySource source;
  CVelPlaneOutput output;
  std::vector<VelCoverCell> cells;
  size_t units = 0;

  Reach() {
    std::vector<VelSectionEnds> sections;
    for (int s = 0; s < kSections; ++s) {
      const double x = 5.0 * s, y = 40.0 * std::sin(s / 40.0);
      const double a = std::atan(std::cos(s / 40.0));  // the direction of the centre line
      const double nx = -std::sin(a) * 7, ny = std::cos(a) * 7;
      sections.push_back({{x - nx, y - ny}, {x + nx, y + ny}});
      source.depth.push_back(s % 7 == 0 ? 0.0f : 1.5f);
      source.level.push_back(float(20.0 - 0.01 * s));
    }
    VelCoverSections(sections, 1, 1, {}, [&](const VelCoverCell& c) { cells.push_back(c); });
    const auto ground = [](int32_t, int32_t, float* g) {
      for (int k = 0; k < 1024; ++k) g[k] = float(18.0 + 0.001 * k);
    };
    for (const VelCoverCell& c : cells) output.RegisterOverlayCell(c.i, c.j, &source, c.k, c.w, ground);
    output.MarkCoverage();
    units = output.Overlays().size();
  }
};

Reach& TheReach() {
  static Reach reach;
  return reach;
}

void BM_ComposeOverlay(benchmark::State& state) {
  Reach& r = TheReach();
  for (auto _ : state) benchmark::DoNotOptimize(r.output.ComposeOverlay(nullptr));
  state.counters["cells"] = double(r.cells.size());
  state.counters["units"] = double(r.units);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(r.cells.size()));
}
BENCHMARK(BM_ComposeOverlay)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The reference: every overlay cell's level copied from its section into
// the unit's level array, nothing weighed, compared or cleared.
void BM_CopyTheCellsLevels(benchmark::State& state) {
  Reach& r = TheReach();
  for (auto _ : state) {
    for (auto& [key, unit] : r.output.Overlays())
      for (const VelOverlayCell& c : unit.cells) unit.level[c.cell] = c.source->level[size_t(c.k)];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(r.cells.size()));
}
BENCHMARK(BM_CopyTheCellsLevels)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("overlay of %zu cells in %zu units\n", TheReach().cells.size(), TheReach().units);
    kelo_bench::print_ratios(reporter,
                             {{"compose overlay", "BM_ComposeOverlay", "BM_CopyTheCellsLevels", "plain copy", 1 / 0.3}},
                             "hydrorun", kelo_bench::ratio_form::speed);
  });
}
