// The area the std plug-in's area measurement reports for a drawn polygon
// of 10,000 vertices (the measuring Info's calc_area, as the handler calls
// it), beside GeographicLib's Planimeter on the same polygon in the same
// run (its time includes starting the tool and reading the vertices as
// text, so the comparison leans in the tool's favour only slightly).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include <unistd.h>

#include "plugins/std/std_measure.h"
#include "plugins/std/std_module.h"
#include "ui/framework/module_mgr.h"
#include "xvfb_rerun.h"

namespace {

using namespace Kelo;

constexpr int vertex_count = 10000;

// A wavy ring around (35 N, 139 E), about 100 km across.
latlon_line_t polygon() {
  latlon_line_t ring;
  const double d = std::numbers::pi / 180;
  for (int i = 0; i < vertex_count; ++i) {
    const double a = 2 * std::numbers::pi * i / vertex_count;
    const double r = 0.5 + 0.05 * std::sin(17 * a);
    ring.push_back(latlon((35 + r * std::sin(a)) * d, (139 + r * std::cos(a)) * d));
  }
  return ring;
}

const std::string& polygon_file() {
  static const std::string path = [] {
    char name[] = "/tmp/std-measure-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    if (FILE* f = std::fopen(name, "w")) {
      for (const latlon& p : polygon())
        std::fprintf(f, "%.12f %.12f\n", p.lat * 180 / std::numbers::pi, p.lon * 180 / std::numbers::pi);
      std::fclose(f);
    }
    return std::string(name);
  }();
  return path;
}

void BM_AreaOfTheMeasuredPolygon(benchmark::State& state) {
  CKeloModuleMgr mgr;
  std_plugin::CStdModule module(mgr);
  std_plugin::CMeasureAreaHandler handler(module);
  auto& info = const_cast<CKeloMeasureController::Info&>(handler.info());
  info.points = polygon();
  bool uncertain = false;
  double area = 0;
  for (auto _ : state) {
    area = info.calc_area(uncertain);
    benchmark::DoNotOptimize(area);
  }
  state.counters["km2"] = area / 1e6;
}
BENCHMARK(BM_AreaOfTheMeasuredPolygon)->Unit(benchmark::kMillisecond);

void BM_Reference_Planimeter(benchmark::State& state) {
  const std::string command = "Planimeter -e 6378137 0.003352810681182319 < " + polygon_file();
  double area = 0;
  for (auto _ : state) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
      state.SkipWithError("Planimeter (geographiclib-tools) is not installed");
      return;
    }
    double n = 0, perimeter = 0;
    if (std::fscanf(p, "%lf %lf %lf", &n, &perimeter, &area) != 3) area = NAN;
    pclose(p);
    benchmark::DoNotOptimize(area);
  }
  state.counters["km2"] = std::fabs(area) / 1e6;
}
BENCHMARK(BM_Reference_Planimeter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_gui_benchmarks(argc, argv, "std_measure_bench", [](const kelo_bench::RatioReporter& r) {
    kelo_bench::print_ratios(r,
                             {{"polygon area", "BM_AreaOfTheMeasuredPolygon", "BM_Reference_Planimeter",
                               "Planimeter", 2.0}},
                             "std");
  });
}
