// Mesh geometry: cells of a polygon against a plain even-odd scanline fill of
// the same polygon on the same cells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "calc/conditions/transverse_line.h"
#include "calc/geometry/mesh_cells.h"

namespace {

// Times the mesh grid's polygon rasterizer beside a plain scanline fill, and on its own the
// blending of two transverse lines. The projection passes coordinates straight through, x as
// longitude and y as latitude, so no map arithmetic enters the timing. Both fills take the one
// ring that Ring() builds on first use, with cells of 1 x 1, and refill a list that lives across
// the iterations. main compares only the two fills.
class PlaneProjection : public Projection::IProjection {
 public:
  PlanePoint ToXY(const Kelo::latlon& p) const override { return {p.lon, p.lat}; }
  Kelo::latlon ToLatLon(const PlanePoint& p) const override { return {p.y, p.x}; }
  Kelo::latlon GetOrigin() const override { return {}; }
  int GetType() const override { return 1; }
  PlanePoint ToPlaneSize(const PlanePoint& s) const override { return s; }
  bool IsValid() const override { return true; }
  void AppendSegment(Kelo::latlon_line_t&, const PlanePoint&, const PlanePoint&, bool) const override {}
};

// A 1,000-vertex star-shaped ring spanning about 2,000 x 2,000 unit cells.
const std::vector<PlanePoint>& Ring() {
  static const std::vector<PlanePoint> ring = [] {
    // A fixed seed gives the same random numbers, and so the same ring, to both fills.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> r(700.0, 1000.0);
    std::vector<PlanePoint> out;
    for (int k = 0; k < 1000; ++k) {
      // The angle only grows and the radius stays positive, so the edges cannot cross each other.
      // With a radius of at most 1000 the coordinates stay above 0.
      const double a = 2 * M_PI * k / 1000, rad = r(rng);
      out.push_back({1000.3 + rad * std::cos(a), 1000.7 + rad * std::sin(a)});
    }
    return out;
  }();
  return ring;
}

// The textbook fill: per row, the x of every crossing edge, sorted, filled
// pairwise.
void ScanlineFill(const std::vector<PlanePoint>& ring, double dx, double dy, VelCellList& out) {
  out.clear();
  const VelBounds b = GetPointsBounds(ring);
  // floor rather than a bare cast, which would round towards zero and put -0.5 in row 0 instead of
  // row -1.
  const int j0 = int(std::floor(b.minY / dy)), j1 = int(std::floor(b.maxY / dy));
  std::vector<double> xs;
  for (int j = j0; j <= j1; ++j) {
    const double py = (j + 0.5) * dy;
    xs.clear();
    for (size_t k = 0; k < ring.size(); ++k) {
      // The first vertex is paired with the last, which closes the ring.
      const PlanePoint& p = ring[k == 0 ? ring.size() - 1 : k - 1];
      const PlanePoint& q = ring[k];
      // One end must be at or below the row's centre line and the other above it. A vertex exactly
      // on the line is thus not counted twice where the ring passes through, the crossings come in
      // even numbers for the pairing below, and a level edge never reaches the division by q.y -
      // p.y.
      if ((p.y <= py) != (q.y <= py)) xs.push_back(p.x + (py - p.y) * (q.x - p.x) / (q.y - p.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // A cell is filled when its centre lies from the left crossing up to, but not including, the
      // right one. With dx = 1 and crossings at 2.3 and 5.6 the bounds are ceil(1.8) = 2 and
      // ceil(5.1) = 6, so cells 2 to 5 are filled, with centres 2.5 to 5.5.
      const int i0 = int(std::ceil(xs[k] / dx - 0.5)), i1 = int(std::ceil(xs[k + 1] / dx - 0.5));
      for (int i = i0; i < i1; ++i) out.push_back({i, j});
    }
  }
}

void BM_rasterize_polygon(benchmark::State& state) {
  PlaneProjection proj;
  VelMeshGrid grid(1.0, 1.0, proj);
  VelCellList out;
  for (auto _ : state) {
    grid.RasterizePlanePolygon(Ring(), out);
    benchmark::DoNotOptimize(out.data());
  }
  // out holds the cells of the last iteration; the ring does not change, so that count times the
  // iterations is the total.
  state.counters["cells/s"] = benchmark::Counter(double(out.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_scanline_fill(benchmark::State& state) {
  VelCellList out;
  for (auto _ : state) {
    ScanlineFill(Ring(), 1.0, 1.0, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["cells/s"] = benchmark::Counter(double(out.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

// Two 200-point profiles with banks, blended half way.
void BM_interpolate_profiles(benchmark::State& state) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> z(-3, 3);
  auto profile = [&](double distance, double width) {
    CVelTransverseLineData d;
    d.distance = distance;
    CVelTransverseLine* line = new CVelTransverseLine(d);
    // Positions run evenly from 0 to width. Before the noise of up to 3 the heights form a V with
    // its low point at k = 100; at k = 40 the height is 60 * 0.1 = 6.
    for (int k = 0; k < 200; ++k)
      line->Points().push_back({width * k / 199, std::abs(k - 100) * 0.1 + z(rng), k == 40 ? 1 : k == 160 ? 2 : 0,
                                0.03f + 0.001f * (k % 7)});
    return CVelTransverseLinePtr(line);
  };
  const CVelTransverseLinePtr a = profile(0, 80), b = profile(100, 95);
  CVelTransverseLineData d;
  d.distance = 50;
  const CVelTransverseLinePtr mid(new CVelTransverseLine(d));
  for (auto _ : state) {
    mid->Interpolate(*a, *b);
    benchmark::DoNotOptimize(mid->Points().data());
  }
  state.counters["per s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_interpolate_profiles)->Unit(benchmark::kMicrosecond);
// Five repetitions, of which only the aggregates such as mean and median are reported.
BENCHMARK(BM_rasterize_polygon)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_scanline_fill)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    kelo_bench::print_ratios(
        reporter, {{"polygon cells", "BM_rasterize_polygon", "BM_scanline_fill", "scanline fill", 1.5}}, "mesh");
  });
}
