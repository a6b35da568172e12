// Clipping a 10,000-vertex polygon to a 16 x 16 grid of tiles, beside
// Boost.Geometry doing the same clip in the same run; and ear-clipping
// triangulation of 1,000- and 10,000-vertex rings.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "kernel/geo/latlon_line.h"

#include "kernel/geo/tests/boost_geometry.h"

namespace {

// The grid covers the square of side 2 * kRadius around kCentre, so a tile is 2 * 0.005 / 16 =
// 0.000625 radians on a side.
constexpr int kGrid = 16;
const Kelo::latlon kCentre(0.6, 2.3);
constexpr double kRadius = 5e-3;

// A simple star-shaped ring, counter-clockwise on the map.
Kelo::latlon_line_t star(std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> r(0.5 * kRadius, kRadius);
  Kelo::latlon_line_t ring;
  ring.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Angles rise evenly, one vertex to each, so the ring cannot cross itself whatever radii are
    // drawn. The half step keeps vertices off the axes through the centre when n is a multiple of
    // 4, as here: n = 4 would give 45, 135, 225 and 315 degrees. The first vertex is not repeated
    // at the end.
    const double a = 2 * M_PI * (static_cast<double>(k) + 0.5) / static_cast<double>(n);
    const double rr = r(rng);
    ring.emplace_back(kCentre.lat + rr * std::sin(a), kCentre.lon + rr * std::cos(a));
  }
  return ring;
}

const Kelo::latlon_line_t& clip_polygon() {
  static const Kelo::latlon_line_t ring = star(10000, 1);
  return ring;
}

// No vertex lies farther than kRadius from the centre, so the tiles cover the whole polygon and
// the clipped pieces together make it up.
std::vector<Kelo::latlon_range> tiles() {
  std::vector<Kelo::latlon_range> t;
  const double step = 2 * kRadius / kGrid;
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      const double lat = kCentre.lat - kRadius + i * step, lon = kCentre.lon - kRadius + j * step;
      t.emplace_back(lat, lon, lat + step, lon + step);
    }
  return t;
}

void BM_Kelo_ClipToGrid16x16(benchmark::State& state) {
  const Kelo::latlon_line_t& ring = clip_polygon();
  const std::vector<Kelo::latlon_range> boxes = tiles();
  std::vector<Kelo::latlon> out;
  double area = 0.0;
  for (auto _ : state) {
    // Reset each pass, so the counter reports the area of one clip of the whole grid.
    area = 0.0;
    for (const Kelo::latlon_range& box : boxes) {
      ring.trim_polygon(box, out);
      area += Kelo::latlon_line_t(out.data(), out.data() + out.size()).latlon_area();
    }
    benchmark::DoNotOptimize(area);
  }
  state.counters["area"] = area;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_Kelo_ClipToGrid16x16)->Unit(benchmark::kMillisecond);

#ifdef KELO_HAVE_BOOST_GEOMETRY
namespace bg = boost::geometry;
using bg_point = bg::model::d2::point_xy<double>;
using bg_polygon = bg::model::polygon<bg_point>;

void BM_BoostGeometry_ClipToGrid16x16(benchmark::State& state) {
  bg_polygon poly;
  // Latitude goes in as x and longitude as y, here and in the boxes below, so both stay in one
  // frame. The swap mirrors the ring, which makes it clockwise as Boost's default polygon expects.
  for (const Kelo::latlon& p : clip_polygon()) poly.outer().emplace_back(p.lat, p.lon);
  // Boost's default polygon is closed, while star leaves the last edge implicit; this adds the
  // closing point.
  bg::correct(poly);
  std::vector<bg::model::box<bg_point>> boxes;
  for (const Kelo::latlon_range& b : tiles())
    boxes.emplace_back(bg_point(b.min.lat, b.min.lon), bg_point(b.max.lat, b.max.lon));
  double area = 0.0;
  for (auto _ : state) {
    area = 0.0;
    for (const auto& box : boxes) {
      // A tile can cut the spiky outline into several pieces, hence a multi-polygon. It is new for
      // each box because intersection adds to its output.
      bg::model::multi_polygon<bg_polygon> out;
      bg::intersection(poly, box, out);
      area += bg::area(out);
    }
    benchmark::DoNotOptimize(area);
  }
  state.counters["area"] = area;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_BoostGeometry_ClipToGrid16x16)->Unit(benchmark::kMillisecond);
#endif

void BM_Kelo_Triangulate(benchmark::State& state) {
  // The argument from Arg below sets the vertex count; the ring is built before timing starts.
  const Kelo::latlon_line_t ring = star(static_cast<std::size_t>(state.range(0)), 2);
  std::vector<Kelo::triangle_index> out;
  bool ok = false;
  for (auto _ : state) {
    ok = ring.triangulation(Kelo::sign_negative, out);
    benchmark::DoNotOptimize(out.data());
  }
  // A simple ring of n vertices splits into n - 2 triangles, so 1,000 vertices must give 998. The
  // check looks at the last pass only and stays outside the timed loop.
  if (!ok || out.size() + 2 != ring.size()) state.SkipWithError("triangulation failed");
}
BENCHMARK(BM_Kelo_Triangulate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
