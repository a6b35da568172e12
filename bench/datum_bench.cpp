// The datum library on a generated grid of the published size (2,580 rows,
// about 570,000 nodes, 390,000 with values): one million Tokyo -> JGD2000 and
// JGD2000 -> Tokyo conversions beside PROJ's proj_trans of the three-parameter
// shift on the same points, and loading the grid file beside reading its lines
// with std::getline. Each figure is the median of five runs: the machine is
// shared, and single runs scatter.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "datum/grid_table.h"
#include "datum/tky_jgd.h"
#include "ratio_reporter.h"

#ifdef KELO_BENCH_WITH_PROJ
#include <proj.h>
#endif

namespace {

constexpr std::size_t kPoints = 1000000;
constexpr double kDeg = M_PI / 180.0;
constexpr unsigned kSpan = 254;  // columns per non-empty row
constexpr unsigned kLand = 176;  // of which the first ones are listed, then sea up to the last

// Row r spans kSpan columns from here, drifting east with latitude like the
// islands do; bands of ten empty rows (sea) recur every eighty rows. In each row the first kLand columns
// and the last are listed (about 70% of the nodes, as published).
unsigned first_column(unsigned row) { return 1834 + (row - 2884) * (3666 - 1834 - kSpan) / 2580; }
bool empty_row(unsigned row) { return (row - 2884) % 80 >= 70; }

std::string grid_path() {
  static const std::string path = [] {
    char name[] = "/tmp/kelodatum_bench_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::FILE* f = std::fopen(name, "w");
    std::fputs("JGD2000-TokyoDatum Ver.2.1.1\nMeshCode   dB(sec)   dL(sec)\n", f);
    std::mt19937 rng(20261213);
    for (unsigned r = 2884; r <= 5463; ++r) {
      if (empty_row(r)) continue;
      for (unsigned c = first_column(r); c < first_column(r) + kSpan; ++c) {
        if (c >= first_column(r) + kLand && c + 1 != first_column(r) + kSpan) continue;
        std::fprintf(f, "%02u%02u%u%u%u%u %10.5f %10.5f\n", r / 80, c / 80, (r % 80) / 10, (c % 80) / 10, r % 10,
                     c % 10, 11.0 + (rng() % 100000) * 1e-5, -11.0 - (rng() % 100000) * 1e-5);
      }
    }
    std::fclose(f);
    return std::string(name);
  }();
  return path;
}

// Points in cells whose four nodes are listed, a row away from the sea so
// that the inverse's first estimate finds a cell too.
const std::vector<Kelo::latlon>& points() {
  static const std::vector<Kelo::latlon> pts = [] {
    std::mt19937_64 rng(20261213);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Kelo::latlon> v;
    v.reserve(kPoints);
    while (v.size() < kPoints) {
      const unsigned r = 2884 + static_cast<unsigned>(rng() % 2579);
      if (empty_row(r - 1) || empty_row(r) || empty_row(r + 1) || empty_row(r + 2)) continue;
      const unsigned c = first_column(r + 1) + static_cast<unsigned>(rng() % (kLand - 4));
      v.emplace_back((r + unit(rng)) / 120.0 * kDeg, (100.0 + (c + unit(rng)) / 80.0) * kDeg);
    }
    return v;
  }();
  return pts;
}

void BM_Kelo_Tky2Jgd(benchmark::State& state) {
  double sum = 0.0;
  for (auto _ : state) {
    for (const Kelo::latlon& p : points()) {
      Kelo::latlon out;
      Kelo::tky2jgd(p, out, false);
      sum += out.lat;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoints));
}
BENCHMARK(BM_Kelo_Tky2Jgd)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Kelo_Jgd2Tky(benchmark::State& state) {
  double sum = 0.0;
  for (auto _ : state) {
    for (const Kelo::latlon& p : points()) {
      Kelo::latlon out;
      Kelo::jgd2tky(p, out, false);
      sum += out.lat;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoints));
}
BENCHMARK(BM_Kelo_Jgd2Tky)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Kelo_ThreeParameter(benchmark::State& state) {
  double sum = 0.0;
  for (auto _ : state) {
    for (const Kelo::latlon& p : points()) {
      Kelo::latlon out;
      Kelo::tky2jgd(p, out, true);
      sum += out.lat;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoints));
}
BENCHMARK(BM_Kelo_ThreeParameter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

#ifdef KELO_BENCH_WITH_PROJ
void BM_PROJ_ThreeParameter(benchmark::State& state) {
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* pj = proj_create(ctx,
                       "+proj=pipeline +step +proj=cart +a=6377397.155 +rf=299.152813 "
                       "+step +proj=helmert +x=-146.414 +y=507.337 +z=680.507 "
                       "+step +inv +proj=cart +a=6378137 +rf=298.257222101");
  if (!pj) {
    state.SkipWithError("proj_create failed");
    proj_context_destroy(ctx);
    return;
  }
  double sum = 0.0;
  for (auto _ : state) {
    for (const Kelo::latlon& p : points()) {
      const PJ_COORD out = proj_trans(pj, PJ_FWD, proj_coord(p.lon, p.lat, 0, 0));
      sum += out.lpz.phi;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoints));
  proj_destroy(pj);
  proj_context_destroy(ctx);
}
BENCHMARK(BM_PROJ_ThreeParameter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

void BM_Kelo_LoadGrid(benchmark::State& state) {
  for (auto _ : state) {
    Kelo::datum::GridTable table;
    std::string error;
    if (Kelo::datum::load_grid_file(grid_path(), table, error) != Kelo::datum::grid_file_result::loaded) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(table.points.data());
  }
}
BENCHMARK(BM_Kelo_LoadGrid)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Getline_ReadGrid(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(grid_path());
    std::string line;
    std::size_t n = 0;
    while (std::getline(in, line)) n += line.size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Getline_ReadGrid)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The conversions load the generated grid at their first use, before timing.
  setenv("KELODATUM_GRID", grid_path().c_str(), 1);
  std::string error;
  if (!Kelo::datum_grid_status(error)) {
    std::fprintf(stderr, "generated grid refused: %s\n", error.c_str());
    return 1;
  }
  points();
  kelo_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double kelo = 0, ref = 0;
  if (reporter.find_pair("BM_Kelo_Tky2Jgd", "BM_PROJ_ThreeParameter", kelo, ref))
    std::printf("tky2jgd, 1e6 points: kelodatum %.1f ms, PROJ proj_trans (three-parameter) %.1f ms: %.1fx PROJ's rate "
                "(target at least 2x)\n",
                kelo, ref, ref / kelo);
#ifndef KELO_BENCH_WITH_PROJ
  std::printf("PROJ reference not built (libproj-dev missing): no ratio\n");
#endif
  if (reporter.find_pair("BM_Kelo_Jgd2Tky", "BM_PROJ_ThreeParameter", kelo, ref))
    std::printf("jgd2tky, 1e6 points: kelodatum %.1f ms, %.1fx PROJ's three-parameter rate\n", kelo, ref / kelo);
  if (reporter.find_pair("BM_Kelo_LoadGrid", "BM_Getline_ReadGrid", kelo, ref))
    std::printf("grid file load %.1f ms, std::getline over its lines %.1f ms: %.2fx (target at most 2x)\n", kelo, ref,
                kelo / ref);
  std::remove(grid_path().c_str());
  benchmark::Shutdown();
  return 0;
}
