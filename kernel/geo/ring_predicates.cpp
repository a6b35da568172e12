// Orientation, convexity, containment, simplicity and the validity checks
// of polygons drawn vertex by vertex.

#include <algorithm>
#include <cmath>

#include "kernel/geo/latlon_line.h"
#include "kernel/geo/plane_segment.h"

namespace Kelo {

namespace {

// Sums twice the signed area; negative is counter-clockwise with longitude to the right and
// latitude up. The square (0,0), (0,1), (1,1), (1,0) as (lat, lon) gives -2. Adding n before
// subtracting keeps the unsigned index from wrapping.
template <class T>
sign_type ring_orientation(const T* v, std::size_t n) {
  if (n < 3) return sign_zero;
  double s = 0.0;
  for (std::size_t k = 0; k < n; ++k) s += (v[(k + n - 2) % n].lat - v[k].lat) * v[(k + n - 1) % n].lon;
  if (s < 0.0) return sign_negative;
  if (s == 0.0) return sign_zero;
  return sign_positive;  // NaN too
}

// The crossing rule: edges met by the ray from p towards increasing latitude.
template <class T>
bool ring_contains(const T* v, std::size_t n, const latlon& p) {
  if (n < 3) return false;
  bool inside = false;
  for (std::size_t k = 0; k < n; ++k) {
    const latlon& q = v[(k + n - 1) % n];
    const latlon& w = v[k];
    if (q.lon == w.lon) continue;
    if (!(p.lat < std::max(q.lat, w.lat))) continue;
    const latlon& a = q.lon < w.lon ? q : w;
    const latlon& b = q.lon < w.lon ? w : q;
    // Half open, so that a vertex shared by two edges is counted once when the ray passes through
    // it.
    if (!(p.lon >= a.lon && p.lon < b.lon)) continue;
    // Below both ends the edge is surely met; between them the sign of the cross product tells
    // whether p lies below the edge.
    if (p.lat < std::min(q.lat, w.lat) ||
        (p.lat - a.lat) * (b.lon - a.lon) - (p.lon - a.lon) * (b.lat - a.lat) < 0.0)
      inside = !inside;
  }
  return inside;
}

bool edges_cross(const latlon& e0, const latlon& e1, const latlon& f0, const latlon& f1) {
  return segment_side_test(e0, e1, line_equation(f0, f1)) && segment_side_test(f0, f1, line_equation(e0, e1));
}

double cross(const latlon& u, const latlon& w) { return u.lat * w.lon - u.lon * w.lat; }

// Each coordinate of u is of opposite sign to that of w, or zero.
bool opposite_or_zero(const latlon& u, const latlon& w) {
  return u.lat * w.lat <= 0.0 && u.lon * w.lon <= 0.0;
}

}  // namespace

sign_type latlon_line_t::orientation() const { return ring_orientation(data(), size()); }
sign_type latlonalt_line_t::orientation() const { return ring_orientation(data(), size()); }

void latlon_line_t::normalize_ccw() {
  if (orientation() == sign_positive) std::reverse(begin(), end());
}

void latlon_line_t::normalize_cw() {
  if (orientation() == sign_negative) std::reverse(begin(), end());
}

// Turns at all corners must agree; straight corners are skipped, and a ring with none but those
// gives sign_zero. The result is +1 for counter-clockwise turns, the case where orientation() is
// negative.
sign_type latlon_line_t::is_convex() const {
  const std::size_t n = size();
  if (n < 3) return sign_zero;
  const latlon_line_t& v = *this;
  int fixed = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const latlon& r = v[(k + n - 1) % n];
    const latlon& s = v[(k + n - 2) % n];
    const latlon& p = v[k];
    const double c = (p.lon - r.lon) * (s.lat - r.lat) - (s.lon - r.lon) * (p.lat - r.lat);
    if (c == 0.0) continue;
    const int sg = c > 0.0 ? 1 : -1;
    if (fixed == 0)
      fixed = sg;
    else if (sg != fixed)
      return sign_zero;
  }
  return static_cast<sign_type>(fixed);
}

bool latlon_line_t::contains(const latlon& p) const { return ring_contains(data(), size(), p); }
bool latlonalt_line_t::contains(const latlon& p) const { return ring_contains(data(), size(), p); }

// The first and last points are compared too, so a ring that repeats its start at the end counts
// as duplicated and is not simple.
bool latlon_line_t::is_points_duplicated() const {
  const std::size_t n = size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if ((*this)[i] == (*this)[j]) return true;
  return false;
}

bool latlon_line_t::is_simple() const {
  if (is_points_duplicated()) return false;
  const std::size_t n = size();
  if (n <= 3) return n == 3;
  const latlon_line_t& v = *this;
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 2; j + 2 <= n; ++j)
      if (edges_cross(v[i], v[i + 1], v[j], v[j + 1])) return false;
  // The closing edge shares a vertex with the first and the last stored edge, so both are left
  // out, as neighbours are above.
  for (std::size_t j = 1; j + 3 <= n; ++j)
    if (edges_cross(v[n - 1], v[0], v[j], v[j + 1])) return false;
  return true;
}

// Visits the closing edge first if asked to. With sign_zero the first hit ends the search;
// otherwise all edges are tried and the hit nearest to a (sign_negative) or b is kept. out stays
// untouched when nothing is hit.
bool latlon_line_t::intersection(const latlon& a, const latlon& b, latlon& out, sign_type mode, bool closed) const {
  const std::size_t n = size();
  if (n < 2) return false;
  const latlon_line_t& v = *this;
  const latlon& ref = mode == sign_negative ? a : b;
  bool found = false;
  double best = 0.0;
  latlon kept;
  auto visit = [&](const latlon& s0, const latlon& s1) {
    latlon x;
    if (!segment_intersection(a, b, s0, s1, x)) return false;
    if (mode == sign_zero) {
      kept = x;
      found = true;
      return true;
    }
    const double d = x.distance_sqr(ref);
    if (!found || d < best) {
      best = d;
      kept = x;
      found = true;
    }
    return false;
  };
  bool done = closed && visit(v[n - 1], v[0]);
  for (std::size_t i = 0; !done && i + 1 < n; ++i) done = visit(v[i], v[i + 1]);
  if (found) out = kept;
  return found;
}

// Tells whether p may follow the points so far. The new edge from the last point is tested against
// all edges but the final one, which shares that point and is handled after the loop.
bool latlon_line_t::check_polygon(const latlon& p, double tolerance) const {
  const std::size_t n = size();
  if (n < 2) return true;
  const latlon_line_t& v = *this;
  const latlon& last = v[n - 1];
  for (std::size_t i = 1; i + 2 <= n; ++i) {
    const latlon& e0 = v[i - 1];
    const latlon& e1 = v[i];
    if (edges_cross(last, p, e0, e1)) return false;
    if (p == e0) return false;
    if (p != e1 && cross(e0 - p, e1 - p) == 0.0 && opposite_or_zero(e0 - p, e1 - p)) return false;
    if (segment_distance(e0, e1, p) < tolerance) return false;
  }
  const latlon& a = v[n - 2];
  if (a == last) return false;
  // Collinear points with a in between: p goes back over the final edge and past its start.
  if (p != a && cross(p - a, last - a) == 0.0 && opposite_or_zero(p - a, last - a)) return false;
  if (p == a) return false;
  if (p == last) return true;
  // Here p falls on the final edge itself. With a at (0,0) and last at (0,4), p at (0,2) is
  // refused, while (0,6) prolongs the edge and passes.
  if (cross(p - a, p - last) == 0.0 && opposite_or_zero(a - p, last - p)) return false;
  return true;
}

bool latlon_line_t::check_polygon() const {
  const std::size_t n = size();
  if (n < 3) return false;
  const latlon_line_t& v = *this;
  // Tests just the closing edge; the stored ones count as checked when their points were added.
  for (std::size_t i = 2; i + 2 <= n; ++i)
    if (edges_cross(v[n - 1], v[0], v[i - 1], v[i])) return false;
  return true;
}

bool latlon_line_t::check_polygon_full(double tolerance) const {
  latlon_line_t scratch;
  scratch.reserve(size());
  for (const latlon& p : *this) {
    // Replays the drawing, as each point is judged against those before it.
    if (!scratch.check_polygon(p, tolerance)) return false;
    scratch.push_back(p);
  }
  return scratch.check_polygon();
}

}  // namespace Kelo
