#pragma once
// Boost.Geometry as an independent oracle for the polygon tests, with the
// (latitude, longitude) plane taken as (x, y). Header-only; tests only.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "kernel/geo/latlon_line.h"

// Overlay without rounding to an integer grid, so areas compare to 1e-12.
#ifndef BOOST_GEOMETRY_NO_ROBUSTNESS
#define BOOST_GEOMETRY_NO_ROBUSTNESS
#endif
#include "kernel/geo/tests/boost_geometry.h"

#ifdef KELO_HAVE_BOOST_GEOMETRY

namespace geo_test {

namespace bg = boost::geometry;
using bg_point = bg::model::d2::point_xy<double>;
using bg_polygon = bg::model::polygon<bg_point>;
using bg_multi = bg::model::multi_polygon<bg_polygon>;
using bg_box = bg::model::box<bg_point>;

inline bg_polygon to_boost(const std::vector<Kelo::latlon>& ring) {
  bg_polygon poly;
  for (const Kelo::latlon& p : ring) poly.outer().emplace_back(p.lat, p.lon);
  bg::correct(poly);
  return poly;
}

inline bg_box to_boost(const Kelo::latlon_range& box) {
  return bg_box(bg_point(box.min.lat, box.min.lon), bg_point(box.max.lat, box.max.lon));
}

}  // namespace geo_test
#endif

namespace geo_test {

// A simple star-shaped ring about a centre, counter-clockwise on the map
// (east right, north up) when ccw is true.
inline Kelo::latlon_line_t star_ring(std::mt19937_64& rng, std::size_t n, Kelo::latlon centre, double r_min,
                                     double r_max, bool ccw = true) {
  std::uniform_real_distribution<double> radius(r_min, r_max);
  std::uniform_real_distribution<double> jitter(0.1, 0.9);
  Kelo::latlon_line_t ring;
  ring.reserve(n);
  const double step = 2 * M_PI / static_cast<double>(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double a = (static_cast<double>(k) + jitter(rng)) * step;
    const double r = radius(rng);
    // lat north (map y), lon east (map x): increasing angle runs counter-clockwise.
    ring.emplace_back(centre.lat + r * std::sin(a), centre.lon + r * std::cos(a));
  }
  if (!ccw) std::reverse(ring.begin(), ring.end());
  return ring;
}

inline bool rel_near(double got, double want, double rel) {
  return std::fabs(got - want) <= rel * std::fmax(std::fabs(want), 1e-300);
}

}  // namespace geo_test
