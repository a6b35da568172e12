// One time-loop step of 10,000 plane conditions (swamps and sewerage lines of
// 10 cells each: ResetInputs, then ApplyInputs) beside the bare engine calls
// for the same cells and values in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/ratio_reporter.h"
#include "calc/conditions/cell_conditions.h"
#include "calc/run/tests/ground_fixture.h"

namespace {

// Compares the cost of stepping many plane conditions through their own methods with that of
// setting the same cells directly on the engine. One shared setup builds the simulation, the
// conditions and the cell lists that the direct calls use. Both loops first reset every input and
// then add the new rates, at times counting up from 1. Main prints the ratio of the two times.
constexpr int kConditions = 10000;  // half swamps, half sewerage lines
constexpr int kCellsEach = 10;
constexpr double kCell = 10;

// The ground sources are declared before the simulation that is given their address, and the
// conditions after it, so destruction runs from the conditions back to the ground.
struct Setup {
  calc_test::FakeGroundSources ground;
  std::unique_ptr<CVelSimulation> sim;
  std::vector<std::unique_ptr<CVelCondition>> conditions;
  std::vector<VelCellList> swampCells, sewerCells;

  Setup() {
    const Kelo::latlon origin(0.6, 141.0 * std::numbers::pi / 180);
    sim = std::make_unique<CVelSimulation>(&ground, 0, origin, nullptr, nullptr, nullptr);
    sim->dx = sim->dy = sim->meshSizeX = sim->meshSizeY = kCell;
    if (!sim->CreateEngine()) std::abort();
    const Projection::PlanePoint o = sim->Proj().ToXY(origin);
    // Rounding down to a multiple of the cell size puts the layout's corner on a cell edge.
    const double x0 = std::floor(o.x / kCell) * kCell, y0 = std::floor(o.y / kCell) * kCell;
    for (int k = 0; k < kConditions; ++k) {
      // Condition k runs along row k / 100 over 10 columns.
      const double x = x0 + (k % 100) * kCellsEach * kCell, y = y0 + (k / 100 + 0.5) * kCell;
      // The line joins the centres of its first and last cells, away from edges where rounding
      // could pick a neighbour. For k = 203 it runs from x0 + 305 to x0 + 395 at y0 + 25, which is
      // ten cells.
      Kelo::latlon_line_t line = {sim->Proj().ToLatLon({x + 0.5 * kCell, y}),
                                  sim->Proj().ToLatLon({x + (kCellsEach - 0.5) * kCell, y})};
      if (k % 2 == 0) {
        auto swamp = std::make_unique<CVelSwamp>(nullptr);
        swamp->m_pts.value = line;
        swamp->m_flowRate.value = {{0, 1}, {1e6, 2}};
        conditions.push_back(std::move(swamp));
      } else {
        auto sewer = std::make_unique<CVelSewerage>(nullptr);
        for (const Kelo::latlon& p : line) sewer->m_line.value.push_back({p.lat, p.lon, 0});
        sewer->m_flowRate.value = {{0, 20}, {1e6, 40}};
        conditions.push_back(std::move(sewer));
      }
      VelCellList cells;
      sim->RasterizePolyline(line, cells);
      // The direct calls divide by kCellsEach, so a list of another length would give them a
      // different total from the conditions.
      if (cells.size() != size_t(kCellsEach)) std::abort();
      (k % 2 == 0 ? swampCells : sewerCells).push_back(cells);
    }
    for (auto& c : conditions) c->Appear(*sim);
    // The first step creates the plane units; the figures are of later steps.
    for (auto& c : conditions) c->ResetInputs(*sim);
    for (auto& c : conditions) c->ApplyInputs(*sim, 0);
  }
};

Setup& TheSetup() {
  static Setup s;
  return s;
}

void BM_conditions_step(benchmark::State& state) {
  Setup& s = TheSetup();
  double t = 1;
  for (auto _ : state) {
    for (auto& c : s.conditions) c->ResetInputs(*s.sim);
    for (auto& c : s.conditions) c->ApplyInputs(*s.sim, t);
    t += 1;
  }
}

// The same calls made straight on the engine, the rates worked out the same
// way per step.
void BM_bare_engine_step(benchmark::State& state) {
  Setup& s = TheSetup();
  FcPlaneHandle* plane = s.sim->plane;
  double t = 1;
  for (auto _ : state) {
    const float tf = float(t);
    // One index serves both lists because even and odd conditions alternate, leaving 5000 of each.
    for (size_t k = 0; k < s.swampCells.size(); ++k) {
      for (const VelCell& c : s.swampCells[k]) FcPlane_SetQaVar(plane, c.i, c.j, 0);
      for (const VelCell& c : s.sewerCells[k]) FcPlane_SetQmEnv(plane, c.i, c.j, 0);
      // The switch takes the plane and no cell, so turning it off must be finished before the
      // second loop turns it on.
      FcPlane_EnableQaEnvMinus(plane, false);
    }
    for (size_t k = 0; k < s.swampCells.size(); ++k) {
      // This is the swamps' rate series written out: 1 at time 0 rising to 2 at 1e6. At t = 1 the
      // flow is 1.000001, shared equally among ten cells.
      const float q = 1 + (2 - 1) * tf / 1e6f;
      for (const VelCell& c : s.swampCells[k]) FcPlane_AddQaVar(plane, c.i, c.j, q / kCellsEach);
      // The sewerage series goes from 20 to 40 over the same span and enters with a negative sign;
      // at t = 1 each cell gets about -5.56e-6. It is not divided by the cell count as the swamp
      // flow is.
      const float r = float(-double(20 + 20 * tf / 1e6f) / 3600000.0);
      for (const VelCell& c : s.sewerCells[k]) FcPlane_AddQmEnv(plane, c.i, c.j, r);
      FcPlane_EnableQaEnvMinus(plane, true);
    }
    t += 1;
  }
}

BENCHMARK(BM_bare_engine_step)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_conditions_step)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Building the setup here makes a failed engine or a miscounted line abort the program before
  // any benchmark starts.
  TheSetup();
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    double k = 0, r = 0;
    if (reporter.find_pair("BM_conditions_step", "BM_bare_engine_step", k, r)) {
      // Above 1 the conditions cost more than the bare calls: 6 ms against 5 ms gives 1.20 and no
      // remark, while 7 ms against 5 ms gives 1.40 and is marked.
      const double ratio = k / r;
      std::printf("step of %d conditions %8.3f ms, bare engine calls %8.3f ms, time ratio %.2f%s\n", kConditions, k, r,
                  ratio, ratio > 1.3 ? "  (above the 1.3x target)" : "");
    }
  });
}
