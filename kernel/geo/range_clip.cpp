// Clipping polylines and polygons to a box, and the quick answers whether a
// shape meets or covers a box.

#include <algorithm>
#include <cmath>

#include "kernel/geo/latlon_line.h"

namespace Kelo {

namespace {

// The points must reach the box on all four sides (touching included).
template <class T>
bool reaches_box(const T* v, std::size_t n, const latlon_range& box) {
  // Different points may set the four flags, so true does not prove a meeting: a diagonal that
  // passes a corner gets through and is sorted out by the clipping. False means that the points
  // all lie beyond one side.
  bool lat_lo = false, lat_hi = false, lon_lo = false, lon_hi = false;
  for (std::size_t i = 0; i < n; ++i) {
    lat_lo = lat_lo || v[i].lat >= box.min.lat;
    lat_hi = lat_hi || v[i].lat <= box.max.lat;
    lon_lo = lon_lo || v[i].lon >= box.min.lon;
    lon_hi = lon_hi || v[i].lon <= box.max.lon;
  }
  return lat_lo && lat_hi && lon_lo && lon_hi;
}

// Gives y where the line through both ends reaches x = bound, e.g. cut(0, 10, 4, 30, 1) = 1 * 20 /
// 4 + 10 = 15. The ends must differ in x; the clipping passes ensure this by having one end beyond
// the bound and the other not.
double cut(double x1, double y1, double x2, double y2, double bound) {
  return (bound - x1) * (y2 - y1) / (x2 - x1) + y1;
}

// One Sutherland-Hodgman pass against one bound. `lower` bounds keep
// coordinates >= bound, upper ones <= bound; `on_lat` chooses the axis.
struct pass_bound {
  double value;
  bool on_lat;
  bool lower;

  double coord(const latlon& p) const { return on_lat ? p.lat : p.lon; }
  bool outside(const latlon& p) const { return lower ? coord(p) < value : coord(p) > value; }
  // Moves p onto the bound along p -> q.
  void to_crossing(latlon& p, const latlon& q) const {
    if (on_lat) {
      // lon goes first because cut still needs the old lat. The bound is then assigned rather than
      // computed, so that later exact comparisons with the box hold.
      p.lon = cut(p.lat, p.lon, q.lat, q.lon, value);
      p.lat = value;
    } else {
      p.lat = cut(p.lon, p.lat, q.lon, q.lat, value);
      p.lon = value;
    }
  }
  void to_crossing(latlonalt& p, const latlonalt& q) const {
    // t must be taken before p changes, since coord(p) reads it. With p at 2, q at 6 and the bound
    // at 3, t is 0.25, and altitudes of 100 and 200 give 125.
    const double t = (value - coord(p)) / (coord(q) - coord(p));
    if (on_lat) {
      p.lon = p.lon + (q.lon - p.lon) * t;
      p.lat = value;
    } else {
      p.lat = p.lat + (q.lat - p.lat) * t;
      p.lon = value;
    }
    p.alt = p.alt + (q.alt - p.alt) * t;
  }
};

// The four passes in order: minimum latitude, maximum longitude, maximum
// latitude, minimum longitude.
void polygon_passes(const latlon_range& box, pass_bound (&passes)[4]) {
  passes[0] = {box.min.lat, true, true};
  passes[1] = {box.max.lon, false, false};
  passes[2] = {box.max.lat, true, false};
  passes[3] = {box.min.lon, false, true};
}

bool same_point(const latlon& a, const latlon& b) { return a == b; }
bool same_point(const latlonalt& a, const latlonalt& b) { return a == b; }

// The flag belongs to the edge that leaves the point, so when the same position comes again no
// point is added but the newer flag wins.
void emit(std::vector<latlonedge>& out, const latlonedge& e) {
  if (!out.empty() && same_point(static_cast<const latlon&>(out.back()), e))
    out.back().edge = e.edge;
  else
    out.push_back(e);
}

template <class T>
void emit(std::vector<T>& out, const T& p) {
  if (out.empty() || !same_point(out.back(), p)) out.push_back(p);
}

template <class T>
void set_flag_false(T&) {}
void set_flag_false(latlonedge& e) { e.edge = false; }

template <class T>
void run_pass(const pass_bound& b, const std::vector<T>& in, std::vector<T>& out) {
  out.clear();
  const std::size_t n = in.size();
  if (n == 0) return;
  for (std::size_t k = 0; k < n; ++k) {
    T e1 = in[k == 0 ? n - 1 : k - 1];
    T e2 = in[k];
    const bool o1 = b.outside(e1), o2 = b.outside(e2);
    if (o1 && o2) continue;
    if (o1) {
      b.to_crossing(e1, e2);
    } else if (o2) {
      b.to_crossing(e2, e1);
      // From the point where the ring leaves, the next edge runs along the bound to where it comes
      // back, so it is not an edge of the shape.
      set_flag_false(e2);
    }
    emit(out, e1);
    emit(out, e2);
  }
}

template <class T>
void clip_ring(std::vector<T>& work, const latlon_range& box, std::vector<T>& out) {
  pass_bound passes[4];
  polygon_passes(box, passes);
  std::vector<T> scratch;
  scratch.reserve(work.size() * 2);
  out.reserve(work.size() * 2);
  run_pass(passes[0], work, scratch);
  run_pass(passes[1], scratch, out);
  run_pass(passes[2], out, scratch);
  run_pass(passes[3], scratch, out);
  // run_pass opens with the last input point and ends on it too, so a ring that was not cut there
  // comes out closed. emit compares neighbours alone and leaves that repeat to be dropped here.
  if (!out.empty() && same_point(static_cast<const T&>(out.front()), static_cast<const T&>(out.back())))
    out.pop_back();
  if (out.size() <= 2) out.clear();
}

}  // namespace

// Clips each segment on its own and joins pieces that meet. In the output a true flag means that a
// visible edge leads to the next point, false that the piece ends there: a segment from latitude 0
// to 10 in a box from 2 to 4 gives (2, true), (4, false). The input must not lie in out, which is
// emptied first.
void trim_polyline(const latlon* points, std::size_t n, const latlon_range& box, std::vector<latlonedge>& out,
                   bool closed) {
  out.clear();
  if (n == 0 || !reaches_box(points, n, box)) return;
  if (n < (closed ? 3u : 2u)) return;
  auto segment = [&](latlon p1, latlon p2) {
    // Minimum latitude, minimum longitude, maximum latitude, maximum longitude.
    const pass_bound bounds[4] = {
        {box.min.lat, true, true}, {box.min.lon, false, true}, {box.max.lat, true, false}, {box.max.lon, false, false}};
    // Each bound tests the ends as the earlier bounds left them, so a segment that passes a corner
    // of the box outside is dropped at a later bound.
    for (const pass_bound& b : bounds) {
      const bool o1 = b.outside(p1), o2 = b.outside(p2);
      if (o1 && o2) return;
      if (o1)
        b.to_crossing(p1, p2);
      else if (o2)
        b.to_crossing(p2, p1);
    }
    if (out.empty() || static_cast<const latlon&>(out.back()) != p1)
      out.emplace_back(p1, true);
    else
      out.back().edge = true;
    if (static_cast<const latlon&>(out.back()) == p2)
      out.back().edge = false;
    else
      out.emplace_back(p2, false);
  };
  // The closing segment goes first, so that a ring wholly inside ends on the point it began with
  // and the repeat can be dropped below.
  if (closed) segment(points[n - 1], points[0]);
  for (std::size_t i = 0; i + 1 < n; ++i) segment(points[i], points[i + 1]);
  if (closed && !out.empty() && static_cast<const latlon&>(out.front()) == static_cast<const latlon&>(out.back()))
    out.pop_back();
  if (out.size() < 2) out.clear();
}

void trim_polygon(const latlon* points, std::size_t n, const latlon_range& box, std::vector<latlonedge>& out) {
  out.clear();
  if (n <= 2 || !reaches_box(points, n, box)) return;
  std::vector<latlonedge> work;
  work.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) work.emplace_back(points[i], true);
  clip_ring(work, box, out);
}

void trim_polygon(const latlonedge* edges, std::size_t n, const latlon_range& box, std::vector<latlonedge>& out) {
  out.clear();
  if (n <= 2 || !reaches_box(edges, n, box)) return;
  // Flags that are already false are carried through, so a result can be clipped again by another
  // box without its cut edges turning into real ones.
  std::vector<latlonedge> work(edges, edges + n);
  clip_ring(work, box, out);
}

void trim_polygon(const latlon* points, std::size_t n, const latlon_range& box, std::vector<latlon>& points_out,
                  std::vector<bool>& flags_out) {
  std::vector<latlonedge> flagged;
  trim_polygon(points, n, box, flagged);
  points_out.resize(flagged.size());
  flags_out.resize(flagged.size());
  for (std::size_t i = 0; i < flagged.size(); ++i) {
    points_out[i] = flagged[i];
    flags_out[i] = flagged[i].edge;
  }
}

void trim_polygon(const latlon* points, std::size_t n, const latlon_range& box, std::vector<latlon>& out) {
  out.clear();
  if (n <= 2 || !reaches_box(points, n, box)) return;
  std::vector<latlon> work(points, points + n);
  clip_ring(work, box, out);
}

void trim_polygon(const latlonalt* points, std::size_t n, const latlon_range& box, std::vector<latlonalt>& out) {
  out.clear();
  if (n <= 2 || !reaches_box(points, n, box)) return;
  std::vector<latlonalt> work(points, points + n);
  clip_ring(work, box, out);
}

// ---- members ----------------------------------------------------------------

void latlon_line_t::trim_polyline(const latlon_range& box, std::vector<latlonedge>& out, bool closed) const {
  Kelo::trim_polyline(data(), size(), box, out, closed);
}

void latlon_line_t::trim_polygon(const latlon_range& box, std::vector<latlonedge>& out) const {
  Kelo::trim_polygon(data(), size(), box, out);
}

void latlon_line_t::trim_polygon(const latlon_range& box, std::vector<latlon>& out) const {
  Kelo::trim_polygon(data(), size(), box, out);
}

void latlon_line_t::trim_polygon(const latlon_range& box, std::vector<latlon>& points_out,
                                 std::vector<bool>& flags_out) const {
  Kelo::trim_polygon(data(), size(), box, points_out, flags_out);
}

double latlon_line_t::interpolate(double x1, double y1, double x2, double y2, double bound) {
  return cut(x1, y1, x2, y2, bound);
}

// Trims the segment in place to x >= bound, where x is the axis tested and y goes along. With
// bound 0, the segment from (-2, 0) to (2, 8) becomes (0, 4) to (2, 8) and gives judge_cross.
latlon_line_t::judge_flag latlon_line_t::judge_polygon_lower(double bound, double& x1, double& y1, double& x2,
                                                             double& y2) {
  // An end on the line with the other end inside keeps the whole segment:
  // shrinking it to that end would lose the part that runs into the box.
  if (x1 == bound) {
    if (x2 == bound) return judge_touch_in;
    if (x2 > bound) return judge_touch_in;
    x2 = bound;
    y2 = y1;
    return judge_touch_out;
  }
  if (x2 == bound) {
    if (x1 > bound) return judge_touch_in;
    x1 = bound;
    y1 = y2;
    return judge_touch_out;
  }
  // Neither end is on the bound from here on, so the two cuts below have ends on opposite sides
  // and cannot divide by zero.
  if (x1 < bound && x2 < bound) return judge_outside;
  if (x1 < bound) {
    y1 = cut(x1, y1, x2, y2, bound);
    x1 = bound;
    return judge_cross;
  }
  if (x2 < bound) {
    y2 = cut(x1, y1, x2, y2, bound);
    x2 = bound;
    return judge_cross;
  }
  return judge_inside;
}

latlon_line_t::judge_flag latlon_line_t::judge_polygon_upper(double bound, double& x1, double& y1, double& x2,
                                                             double& y2) {
  // Negating x and the bound turns an upper limit into a lower one; y needs no change. Ends 3 and
  // 8 against 5 become -3 and -8 against -5, and the second returns as 5.
  double nx1 = -x1, nx2 = -x2;
  const judge_flag f = judge_polygon_lower(-bound, nx1, y1, nx2, y2);
  x1 = -nx1;
  x2 = -nx2;
  return f;
}

latlon_line_t::judge_flag latlon_line_t::judge_polygon(const latlon_range& box, const latlon& a, const latlon& b) {
  if (a == b) return judge_point;
  double lat1 = a.lat, lon1 = a.lon, lat2 = b.lat, lon2 = b.lon;
  // Each step sees the segment as the previous steps left it.
  judge_flag got[4];
  got[0] = judge_polygon_lower(box.min.lon, lon1, lat1, lon2, lat2);
  if (got[0] == judge_outside) return judge_outside;
  got[1] = judge_polygon_lower(box.min.lat, lat1, lon1, lat2, lon2);
  if (got[1] == judge_outside) return judge_outside;
  got[2] = judge_polygon_upper(box.max.lon, lon1, lat1, lon2, lat2);
  if (got[2] == judge_outside) return judge_outside;
  got[3] = judge_polygon_upper(box.max.lat, lat1, lon1, lat2, lon2);
  if (got[3] == judge_outside) return judge_outside;
  int bits = 0;
  for (judge_flag f : got) bits |= f;
  if (bits & judge_touch_out) return judge_touch_out;
  if (bits & judge_cross) return judge_cross;
  if (bits & judge_touch_in) return judge_touch_in;
  return judge_inside;
}

int latlon_line_t::judge_edges(const latlon_range& box, bool closing) const {
  const std::size_t n = size();
  const latlon_line_t& v = *this;
  int bits = 0;
  for (std::size_t i = 1; i < n; ++i) bits |= judge_polygon(box, v[i - 1], v[i]);
  if (closing && n > 0 && v[n - 1] != v[0]) bits |= judge_polygon(box, v[n - 1], v[0]);
  return bits;
}

bool latlon_line_t::intersects_polygon(const latlon_range& box) const {
  const int bits = judge_edges(box, true);
  // With all edges off the box, it lies wholly inside or wholly outside the ring, so one corner
  // decides.
  if (bits == judge_outside) return contains(box.min);
  return bits != 0;
}

bool latlon_line_t::intersects_polygon(const latlon_range& box, bool& inside) const {
  inside = false;
  if (size() < 2) return false;
  const int bits = judge_edges(box, false);
  if (bits == 0) return false;
  if (bits == judge_outside) return contains(box.min);
  // Touching the bound from inside is still inside; an edge beyond the box, across it or touching
  // from beyond is not. A box surrounded by the ring has already returned above with inside left
  // false.
  inside = (bits & (judge_outside | judge_touch_out | judge_cross)) == 0;
  return true;
}

bool latlon_line_t::intersects_polyline(const latlon_range& box) const {
  if (size() < 2) return false;
  // Compares by size: it relies on the flags that count as a meeting having greater values than
  // judge_outside.
  return judge_edges(box, false) > judge_outside;
}

bool latlon_line_t::contains_polygon(const latlon_range& box) const {
  // A box touched by an edge gets another bit and is therefore not counted as contained.
  return judge_edges(box, true) == judge_outside && contains(box.min);
}

}  // namespace Kelo
