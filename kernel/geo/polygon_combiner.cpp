/*
 * Bridges lines of latlon points and the combiner's planar points: add carries lat into x and lon
 * into y before handing the ring over, and ring_of maps the chained result back.
 */
#include "kernel/geo/polygon_combiner.h"

#include <vector>

namespace Kelo {

namespace {

latlon_line_t ring_of(const std::list<point_2<double>>& points) {
  latlon_line_t ring;
  ring.reserve(points.size());
  for (const point_2<double>& p : points) ring.emplace_back(p.x, p.y);
  return ring;
}

}  // namespace

void latlon_polygon_combiner::add(const latlon_line_t& polygon) {
  std::vector<point_2<double>> points;
  points.reserve(polygon.size());
  for (const latlon& p : polygon) points.push_back({p.lat, p.lon});
  add_ring(points.begin(), points.end());
}

bool latlon_polygon_combiner::get_result(std::list<latlon_line_t>& out) { return chain(out, &ring_of); }

}  // namespace Kelo
