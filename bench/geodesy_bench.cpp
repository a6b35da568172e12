// One million forward plus inverse transverse Mercator conversions in plane
// zone IX, beside PROJ's proj_trans on the same points in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kernel/geo/transverse_mercator.h"
#include "ratio_reporter.h"

#ifdef KELO_BENCH_WITH_PROJ
#include <proj.h>
#endif

namespace {

constexpr std::size_t kPoints = 1000000;
// Radians per degree; the points and both libraries' angles are in radians.
constexpr double kDeg = M_PI / 180.0;

// Points spread over the zone, one and a half degrees each way of its origin.
const std::vector<Kelo::latlon>& points() {
  // The fixed seed gives the same million points in every run, and both benchmarks walk this one
  // vector in the same order.
  static const std::vector<Kelo::latlon> pts = [] {
    std::mt19937_64 rng(20261213);
    std::uniform_real_distribution<double> u(-1.5 * kDeg, 1.5 * kDeg);
    const Kelo::latlon o = Kelo::CTmJPRCS::GetOrigin(9u);
    std::vector<Kelo::latlon> v(kPoints);
    // A braced list is evaluated left to right, so each point draws its latitude first and its
    // longitude second.
    for (Kelo::latlon& p : v) p = {o.lat + u(rng), o.lon + u(rng)};
    return v;
  }();
  return pts;
}

void BM_Kelo_Zone9_ForwardInverse(benchmark::State& state) {
  const Kelo::CTmJGD tm(9u);
  const std::vector<Kelo::latlon>& pts = points();
  // Sums the latitude error of the round trips. It is not checked; it makes every result count, so
  // the compiler cannot drop the conversions.
  double drift = 0.0;
  for (auto _ : state) {
    for (const Kelo::latlon& p : pts) {
      Kelo::point_2<double> xy;
      Kelo::latlon back;
      tm.bl2xy(p, xy);
      tm.xy2bl(xy, back);
      drift += back.lat - p.lat;
    }
    benchmark::DoNotOptimize(drift);
  }
  // One item is a full round trip, forward and inverse, so the rate is not in single conversions.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(BM_Kelo_Zone9_ForwardInverse)->Unit(benchmark::kMillisecond);

#ifdef KELO_BENCH_WITH_PROJ
void BM_PROJ_Zone9_ForwardInverse(benchmark::State& state) {
  PJ_CONTEXT* ctx = proj_context_create();
  // The origin is latitude 36 degrees and longitude 139 degrees 50 minutes, with scale 0.9999 on
  // the central meridian. The zero offsets leave coordinates measured from that origin.
  PJ* pj = proj_create(ctx, "+proj=tmerc +lat_0=36 +lon_0=139d50 +k=0.9999 +x_0=0 +y_0=0 +ellps=GRS80");
  if (!pj) {
    state.SkipWithError("proj_create failed");
    proj_context_destroy(ctx);
    return;
  }
  const std::vector<Kelo::latlon>& pts = points();
  double drift = 0.0;
  for (auto _ : state) {
    for (const Kelo::latlon& p : pts) {
      // PROJ takes longitude before latitude, the reverse of latlon's order, and radians for a
      // projection created this way; swapping the two would project other points.
      const PJ_COORD xy = proj_trans(pj, PJ_FWD, proj_coord(p.lon, p.lat, 0, 0));
      const PJ_COORD back = proj_trans(pj, PJ_INV, xy);
      drift += back.lp.phi - p.lat;
    }
    benchmark::DoNotOptimize(drift);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
  proj_destroy(pj);
  proj_context_destroy(ctx);
}
BENCHMARK(BM_PROJ_Zone9_ForwardInverse)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  points();  // built before timing
  kelo_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double kelo = 0, proj = 0;
  // Without PROJ the second name has no result, so no ratio is printed and the else branch,
  // compiled only in that build, says why. The ratio is PROJ's time over ours: 300 ms against 150
  // ms prints 2.00x.
  if (reporter.find_pair("BM_Kelo_Zone9_ForwardInverse", "BM_PROJ_Zone9_ForwardInverse", kelo, proj))
    std::printf("zone IX forward+inverse, 1e6 points: kelobase %.1f ms, PROJ proj_trans %.1f ms, ratio %.2fx %s\n",
                kelo, proj, proj / kelo, kelo < proj ? "faster than PROJ" : "slower than PROJ");
#ifndef KELO_BENCH_WITH_PROJ
  else
    std::printf("PROJ reference not built (libproj-dev missing): no ratio\n");
#endif
  benchmark::Shutdown();
  return 0;
}
