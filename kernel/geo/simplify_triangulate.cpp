// Point reduction of polylines and rings, and ear-clipping triangulation.

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kernel/geo/latlon_line.h"
#include "kernel/geo/plane_segment.h"

namespace Kelo {

namespace {

// One metre of altitude as the angle it subtends on a sphere of 6,370 km.
constexpr double kAltitudeScale = 1.5698587127158556e-7;

// Distance of V[k] from the chord V[a] -> V[b] taken as an infinite line.
struct plane_chord {
  template <class T>
  double operator()(const T* v, std::size_t a, std::size_t b, std::size_t k) const {
    const latlon& pa = v[a];
    const latlon& pb = v[b];
    const latlon& q = v[k];
    // A ring that repeats its first point has a chord without direction here; the distance to that
    // point takes its place.
    if (pa == pb) return q.distance(pa);
    const line_coefficients l = line_equation(pa, pb);
    return std::fabs(l.value(q)) / std::sqrt(l.a * l.a + l.b * l.b);
  }
};

// Same measure in three dimensions. Altitude is scaled by 1 / 6,370,000, so 637 m counts as
// 0.0001, an angle in radians; the axes are comparable if latitude and longitude are in radians
// too.
struct space_chord {
  double operator()(const latlonalt* v, std::size_t a, std::size_t b, std::size_t k) const {
    const double ax = v[a].lat, ay = v[a].lon, az = v[a].alt * kAltitudeScale;
    const double bx = v[b].lat, by = v[b].lon, bz = v[b].alt * kAltitudeScale;
    const double qx = v[k].lat, qy = v[k].lon, qz = v[k].alt * kAltitudeScale;
    double fx = ax, fy = ay, fz = az;
    if (!(ax == bx && ay == by && az == bz)) {
      const double dx = bx - ax, dy = by - ay, dz = bz - az;
      const double len2 = dx * dx + dy * dy + dz * dz;
      // For a chord too short to divide by, the foot stays at its start and the distance runs to
      // that point.
      if (!(len2 < plane_epsilon)) {
        const double u = ((qx - ax) * dx + (qy - ay) * dy + (qz - az) * dz) / len2;
        fx = ax + u * dx;
        fy = ay + u * dy;
        fz = az + u * dz;
      }
    }
    return std::sqrt((qx - fx) * (qx - fx) + (qy - fy) * (qy - fy) + (qz - fz) * (qz - fz));
  }
};

// Douglas-Peucker reduction that collects marks in keep_, one per input point. The steps add marks
// and none removes them, so protect may come before or after the others; output then copies the
// marked points in order. v_ is borrowed and must stay valid until then.
template <class T, class Chord>
class reducer {
 public:
  reducer(const T* v, std::size_t n, Chord chord) : v_(v), keep_(n, 0), chord_(chord) {}

  // Looks strictly between a and b; of equal distances the first wins. No value is returned if
  // nothing exceeds t, and a negative t accepts points on the chord as well.
  std::optional<std::size_t> farthest(std::size_t a, std::size_t b, double t) const {
    if (b - a <= 1) return std::nullopt;
    std::optional<std::size_t> best;
    double best_d = 0.0;
    for (std::size_t k = a + 1; k < b; ++k) {
      const double d = chord_(v_, a, b, k);
      if (d > t && (!best || d > best_d)) {
        best = k;
        best_d = d;
      }
    }
    return best;
  }

  // The marks do not depend on the order in which stretches are refined, so
  // an explicit stack replaces recursion as deep as the line is long.
  void refine(std::size_t a, std::size_t b, double t) {
    std::vector<std::pair<std::size_t, std::size_t>> todo{{a, b}};
    while (!todo.empty()) {
      const auto [from, to] = todo.back();
      todo.pop_back();
      if (auto p = farthest(from, to, t)) {
        keep_[*p] = 1;
        todo.emplace_back(from, *p);
        todo.emplace_back(*p, to);
      }
    }
  }

  void mark(std::size_t i) { keep_[i] = 1; }

  void open(double t) {
    const std::size_t n = keep_.size();
    mark(0);
    mark(n - 1);
    if (auto q = farthest(0, n - 1, t)) {
      mark(*q);
      refine(0, *q, t);
      refine(*q, n - 1, t);
    }
  }

  void ring(double t) {
    const std::size_t n = keep_.size();
    mark(0);
    mark(n - 1);
    // The limit of -1 takes the farthest point whatever its distance, so that a ring keeps at
    // least three points even when the tolerance exceeds its size. The halves on either side then
    // follow the tolerance.
    if (auto q = farthest(0, n - 1, -1.0)) {
      mark(*q);
      if (auto r = farthest(0, *q, t)) {
        mark(*r);
        refine(0, *r, t);
        refine(*r, *q, t);
      }
      if (auto s = farthest(*q, n - 1, t)) {
        mark(*s);
        refine(*q, *s, t);
        refine(*s, n - 1, t);
      }
    }
  }

  // Both ends of long edges running exactly north-south or east-west.
  void protect(double keep_length) {
    // A negative keep_length switches the protection off.
    if (keep_length < 0.0) return;
    for (std::size_t i = 1; i < keep_.size(); ++i) {
      const latlon& a = v_[i - 1];
      const latlon& b = v_[i];
      if ((a.lat == b.lat || a.lon == b.lon) && a.distance(b) > keep_length) {
        keep_[i - 1] = 1;
        keep_[i] = 1;
      }
    }
  }

  template <class Line>
  void output(Line& out) const {
    // Collects into a line of its own and swaps at the end, so out may be the very line v_ points
    // into. That line's storage then goes with r, so nothing may read v_ afterwards.
    Line r;
    for (std::size_t i = 0; i < keep_.size(); ++i)
      if (keep_[i]) r.push_back(v_[i]);
    out.swap(r);
  }

 private:
  const T* v_;
  std::vector<std::uint8_t> keep_;
  Chord chord_;
};

// Ear clipping over an index order; appends triangles of input indices.
template <class T>
bool clip_ears(const T* v, std::vector<std::size_t> order, std::vector<triangle_index>& out) {
  // The order must run counter-clockwise. Corners are tried in turn, and 2 * m tries without an
  // ear end the search with false; triangles found until then stay in out.
  std::size_t m = order.size();
  if (m < 3) return false;
  std::size_t attempts = 2 * m;
  std::size_t c = 0;
  while (attempts > 0) {
    const std::size_t i = c == m ? 0 : c;
    const std::size_t ib = (i + 1) % m, ic = (i + 2) % m;
    const latlon& a = v[order[i]];
    const latlon& b = v[order[ib]];
    const latlon& cc = v[order[ic]];
    c = ib;
    --attempts;
    const double d = (cc.lon - a.lon) * (b.lat - a.lat) - (b.lon - a.lon) * (cc.lat - a.lat);
    if (d > 0.0) continue;  // a clockwise corner
    bool ear = true;
    // A corner without area is cut off at once, which gives a flat triangle but keeps collinear
    // points from blocking the rest.
    if (d != 0.0) {
      for (std::size_t k = 0; k < m && ear; ++k) {
        if (k == i || k == ib || k == ic) continue;
        const latlon& p = v[order[k]];
        // u and w are the weights of b and cc. With a (0,0), b (0,4), cc (4,4) and p (1,3), d is
        // -16, u is 0.5 and w 0.25: p is inside, so this is no ear. Points on the border do not
        // block.
        const double u = ((p.lat - a.lat) * (cc.lon - a.lon) - (cc.lat - a.lat) * (p.lon - a.lon)) / d;
        if (!(u > 0.0)) continue;
        const double w = ((b.lat - a.lat) * (p.lon - a.lon) - (p.lat - a.lat) * (b.lon - a.lon)) / d;
        if (w > 0.0 && u + w < 1.0) ear = false;
      }
    }
    if (!ear) continue;
    out.push_back({order[i], order[ib], order[ic]});
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(ib));
    --m;
    // C has moved down one place unless B sat before it at the end.
    c = ib < ic ? ic - 1 : ic;
    if (m == 2) return true;
    attempts = 2 * m;
  }
  return false;
}

template <class T>
std::vector<std::size_t> index_order(std::size_t n, sign_type orientation) {
  std::vector<std::size_t> order(n);
  // sign_negative is the counter-clockwise case and keeps the order; anything else is reversed, 3,
  // 2, 1, 0 for four points, since clip_ears turns down clockwise corners. The caller's word is
  // taken, not checked.
  for (std::size_t k = 0; k < n; ++k) order[k] = orientation == sign_negative ? k : n - 1 - k;
  return order;
}

// The positions from `from` forward to `to`, wrapping, both included.
std::vector<std::size_t> stretch(const std::vector<std::size_t>& order, std::size_t from, std::size_t to) {
  // With six positions, from 4 to 1 gives 4, 5, 0, 1.
  std::vector<std::size_t> r;
  const std::size_t m = order.size();
  for (std::size_t k = from;; k = (k + 1) % m) {
    r.push_back(order[k]);
    if (k == to) break;
  }
  return r;
}

// Splits a ring clipped to the box where it runs along the box boundary and
// another part of it touches that stretch, then clips ears part by part.
template <class T>
void triangulate_clipped(const T* v, const std::vector<std::size_t>& order, const latlon_range& box,
                         std::vector<triangle_index>& out) {
  const std::size_t m = order.size();
  if (m < 3) return;
  if (m > 3) {
    // Looks for a point lying exactly on the edge from i to b, other than its ends. Exact
    // comparison works as clipping assigns the bound itself to the coordinates it moves.
    auto search = [&](std::size_t i, std::size_t b, bool along_lat) -> std::optional<std::size_t> {
      const latlon& a = v[order[i]];
      const latlon& bb = v[order[b]];
      const double fixed = along_lat ? a.lat : a.lon;
      const double lo = along_lat ? std::fmin(a.lon, bb.lon) : std::fmin(a.lat, bb.lat);
      const double hi = along_lat ? std::fmax(a.lon, bb.lon) : std::fmax(a.lat, bb.lat);
      for (std::size_t k = (b + 1) % m; k != i; k = (k + 1) % m) {
        const latlon& p = v[order[k]];
        const double same = along_lat ? p.lat : p.lon;
        const double other = along_lat ? p.lon : p.lat;
        if (same == fixed && other >= lo && other <= hi) return k;
      }
      return std::nullopt;
    };
    for (std::size_t i = 0; i < m; ++i) {
      const std::size_t b = (i + 1) % m;
      const latlon& a = v[order[i]];
      const latlon& bb = v[order[b]];
      std::optional<std::size_t> k;
      if (a.lat == bb.lat && (a.lat == box.min.lat || a.lat == box.max.lat)) k = search(i, b, true);
      if (!k && a.lon == bb.lon && (a.lon == box.min.lon || a.lon == box.max.lon)) k = search(i, b, false);
      if (k) {
        // The edge from i to b passes through k, so it is dropped and k joins both parts: with m =
        // 6, i = 1, b = 2 and k = 4 these are 4, 5, 0, 1 and 2, 3, 4. Each is shorter than the
        // ring, which ends the recursion.
        triangulate_clipped(v, stretch(order, *k, i), box, out);
        triangulate_clipped(v, stretch(order, b, *k), box, out);
        return;
      }
    }
  }
  // A failed part gives back its partial triangles, while those of the other parts stay.
  const std::size_t before = out.size();
  if (!clip_ears(v, order, out)) out.resize(before);
}

}  // namespace

void latlon_line_t::simplify(latlon_line_t& out, double tolerance, double keep_length) const {
  if (size() < 3) {
    out = *this;
    return;
  }
  reducer<latlon, plane_chord> r(data(), size(), plane_chord{});
  r.open(tolerance);
  r.protect(keep_length);
  r.output(out);
}

void latlon_line_t::simplify_polygon(latlon_line_t& out, double tolerance, double keep_length) const {
  if (size() < 4) {
    out = *this;
    return;
  }
  reducer<latlon, plane_chord> r(data(), size(), plane_chord{});
  r.ring(tolerance);
  r.protect(keep_length);
  r.output(out);
}

bool latlon_line_t::triangulation(sign_type orientation, std::vector<triangle_index>& out) const {
  if (size() < 3) return false;
  out.clear();
  // The triangles hold indices into this line, whatever the order used for cutting.
  return clip_ears(data(), index_order<latlon>(size(), orientation), out);
}

// The box has to be the one the ring was clipped to, for the boundary test to find its edges.
void latlon_line_t::triangulation(sign_type orientation, const latlon_range& box,
                                  std::vector<triangle_index>& out) const {
  if (size() < 3) return;
  out.clear();
  triangulate_clipped(data(), index_order<latlon>(size(), orientation), box, out);
}

void latlonalt_line_t::simplify(latlonalt_line_t& out, double tolerance, bool use_altitude,
                                double keep_length) const {
  // In this branch altitude counts towards the distance and keep_length has no effect.
  if (use_altitude) {
    if (size() <= 2) {
      out = *this;
      return;
    }
    reducer<latlonalt, space_chord> r(data(), size(), space_chord{});
    r.open(tolerance);
    r.output(out);
    return;
  }
  if (size() < 3) {
    out = *this;
    return;
  }
  reducer<latlonalt, plane_chord> r(data(), size(), plane_chord{});
  r.open(tolerance);
  r.protect(keep_length);
  r.output(out);
}

void latlonalt_line_t::simplify_polygon(latlonalt_line_t& out, double tolerance, bool use_altitude,
                                        double keep_length) const {
  if (use_altitude) {
    if (size() <= 3) {
      out = *this;
      return;
    }
    reducer<latlonalt, space_chord> r(data(), size(), space_chord{});
    r.ring(tolerance);
    r.output(out);
    return;
  }
  if (size() < 4) {
    out = *this;
    return;
  }
  reducer<latlonalt, plane_chord> r(data(), size(), plane_chord{});
  r.ring(tolerance);
  r.protect(keep_length);
  r.output(out);
}

bool latlonalt_line_t::triangulation(sign_type orientation, std::vector<triangle_index>& out) const {
  if (size() < 3) return false;
  out.clear();
  return clip_ears(data(), index_order<latlonalt>(size(), orientation), out);
}

// The parts are found by latitude and longitude alone; altitude plays no role in the cutting.
void latlonalt_line_t::triangulation(sign_type orientation, const latlon_range& box,
                                     std::vector<triangle_index>& out) const {
  if (size() < 3) return;
  out.clear();
  triangulate_clipped(data(), index_order<latlonalt>(size(), orientation), box, out);
}

}  // namespace Kelo
