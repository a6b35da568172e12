// Positions, measures, cutting and densification of polylines and rings.

#include "kernel/geo/latlon_line.h"

#include <cmath>
#include <limits>

#include "kernel/geo/plane_segment.h"
#include "kernel/geo/spheroid.h"
#include "kernel/geo/transverse_mercator.h"

namespace Kelo {

namespace {

// At t = 0 the result is exactly a; at t = 1 rounding may leave it a last bit away from b.
latlon lerp(const latlon& a, const latlon& b, double t) {
  return {a.lat + t * (b.lat - a.lat), a.lon + t * (b.lon - a.lon)};
}

// Nearest point over the segments, the closing one first on a ring; shared
// by the lines of plain and of three-member points.
template <class T>
double nearest_on_line(const T* v, std::size_t n, const latlon& p, latlon_position& pos, latlon& nearest,
                       bool closed) {
  // With fewer than two points no segment is visited, so pos stays cleared, nearest is not written
  // and the result is -1.
  pos.clear();
  double best = -1.0;
  auto visit = [&](std::size_t i, const latlon& a, const latlon& b) {
    latlon f;
    const double d = segment_nearest_point(a, b, p, f);
    // Only a strictly smaller distance replaces the best one, so the segment visited first wins a
    // tie. A vertex shared by segments 0 and 1 is reported as the end of segment 0, and split()
    // counts on that.
    if (best < 0.0 || best > d) {
      best = d;
      nearest = f;
      pos.init(i, a, b, f);
    }
  };
  if (n >= 2) {
    // The closing segment carries the index of its start, n - 1, the same numbering that
    // operator[] and the ring walks use.
    if (closed) visit(n - 1, v[n - 1], v[0]);
    for (std::size_t i = 0; i + 1 < n; ++i) visit(i, v[i], v[i + 1]);
  }
  return best;
}

// A step count for densifying a distance; false when the step is unusable.
bool step_count(double dist, double step, std::size_t& k) {
  // Written as a negation so that a NaN step is refused as well.
  if (!(step > 0.0) || !std::isfinite(step)) return false;
  // Rounding up keeps each piece no longer than step: a distance of 10 with step 3 gives 4 pieces
  // of 2.5.
  const double q = std::ceil(dist / step);
  // The bound keeps the conversion below defined, since casting a double too large for the integer
  // type is not.
  if (!std::isfinite(q) || q >= static_cast<double>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
  k = static_cast<std::size_t>(q);
  return true;
}

// Lets the whole-line functions refuse a bad step even for a single point, where no segment would
// test it.
bool usable_step(double step) { return step > 0.0 && std::isfinite(step); }

}  // namespace

latlon latlon_line_t::operator[](const latlon_position& pos) const {
  // A position on segment size() - 1 lies on the closing segment and ends at vertex 0. The index
  // is not checked and has to be below size().
  const std::size_t j = pos.index + 1 == size() ? 0 : pos.index + 1;
  return lerp((*this)[pos.index], (*this)[j], pos.fraction);
}

latlon_range latlon_line_t::get_bounds() const { return latlon_range(data(), size()); }

bool latlon_line_t::init(const latlon_line_t& line, const latlon_position& from, const latlon_position& to,
                         bool closed) {
  latlon_line_t result;
  const std::size_t n = line.size();
  const std::size_t i1 = from.index, i2 = to.index;
  if (closed) {
    // Bad positions empty this line as well as returning false, so the old content does not
    // survive a failure.
    if (n < 2 || i1 >= n || i2 >= n) {
      clear();
      return false;
    }
    result.push_back(line[from]);
    // With `to` ahead on the same segment there are no vertices between. With `to` behind, the
    // path goes round the ring: for n = 4, from (1, 0.8) to (1, 0.2) passes vertices 2, 3, 0 and
    // 1.
    if (!(i1 == i2 && to.fraction >= from.fraction)) {
      if (i2 > i1) {
        for (std::size_t k = i1 + 1; k <= i2; ++k) result.push_back(line[k]);
      } else {
        for (std::size_t k = i1 + 1; k < n; ++k) result.push_back(line[k]);
        for (std::size_t k = 0; k <= i2; ++k) result.push_back(line[k]);
      }
    }
    result.push_back(line[to]);
  } else {
    // n == 0 is tested first because n - 1 would wrap. An open line has segments 0 to n - 2.
    if (n == 0 || i1 >= n - 1 || i2 >= n - 1) {
      clear();
      return false;
    }
    result.push_back(line[from]);
    if (i1 < i2) {
      for (std::size_t k = i1 + 1; k <= i2; ++k) result.push_back(line[k]);
    } else if (i1 > i2) {
      // Going backwards, the vertices passed are i1 down to i2 + 1: from segment 3 to segment 1
      // these are 3 and 2. The result runs from `from` to `to`, against the order of the line.
      for (std::size_t k = i1; k > i2; --k) result.push_back(line[k]);
    }
    result.push_back(line[to]);
  }
  // `line` may be this very line: the result is built apart and swapped in.
  swap(result);
  return true;
}

void latlon_line_t::canonicalize() {
  for (latlon& p : *this) p.canonicalize();
}

double latlon_line_t::length() const {
  double d = 0.0;
  // i + 1 < size() also holds up for an empty line, where size() - 1 would wrap. The closing
  // segment of a ring is not counted.
  for (std::size_t i = 0; i + 1 < size(); ++i) d += (*this)[i].distance((*this)[i + 1]);
  return d;
}

double latlon_line_t::length(const CSpheroid& spheroid) const { return spheroid.GeodeticDistance(*this); }

double latlon_line_t::latlon_area() const {
  const std::size_t n = size();
  if (n < 3) return 0.0;
  double s = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    // Adding n before subtracting keeps the unsigned index from wrapping at k = 0 and 1.
    const latlon& prev = (*this)[(k + n - 1) % n];
    const latlon& prev2 = (*this)[(k + n - 2) % n];
    // Shoelace sum: the longitude of each vertex times the latitude difference of its two
    // neighbours. The unit square sums to 2 in size, and half of that is 1. The sign, which
    // depends on the direction of the ring, is dropped below.
    s += prev.lon * (prev2.lat - (*this)[k].lat);
  }
  return std::fabs(s) * 0.5;
}

double latlon_line_t::distance(const latlon& p, latlon_position& pos, latlon& nearest, bool closed) const {
  return nearest_on_line(data(), size(), p, pos, nearest, closed);
}

double latlon_line_t::distance(const latlon& p, latlon_position& pos, bool closed) const {
  latlon nearest;
  return distance(p, pos, nearest, closed);
}

double latlon_line_t::distance(const latlon_position& from, const latlon_position& to, bool closed) const {
  const std::size_t n = size();
  const std::size_t i1 = from.index, i2 = to.index;
  const latlon_line_t& v = *this;
  double d = 0.0;
  if (!closed) {
    // An unusable position gives 0, the same answer as two equal positions.
    if (n == 0 || i1 >= n - 1 || i2 >= n - 1) return 0.0;
    const latlon p1 = v[from], p2 = v[to];
    if (i1 == i2) return p1.distance(p2);
    if (i1 < i2) {
      // The path is the rest of the first segment, the whole segments between, and the start of
      // the last one.
      d += p1.distance(v[i1 + 1]);
      for (std::size_t k = i1 + 1; k < i2; ++k) d += v[k].distance(v[k + 1]);
      d += v[i2].distance(p2);
    } else {
      d += p1.distance(v[i1]);
      // i1 is above i2 here and so at least 1, which keeps i1 - 1 from wrapping.
      for (std::size_t k = i1 - 1; k > i2; --k) d += v[k + 1].distance(v[k]);
      d += v[i2 + 1].distance(p2);
    }
    return d;
  }
  if (n < 2 || i1 >= n || i2 >= n) return 0.0;
  const latlon p1 = v[from], p2 = v[to];
  // A ring is measured in its forward direction only. If `to` lies behind `from` on the same
  // segment, the path is nearly the whole ring, so swapping the arguments changes the result.
  if (i1 == i2 && from.fraction <= to.fraction) return p1.distance(p2);
  auto segment = [&](std::size_t k) { return v[k].distance(v.at(k + 1)); };
  d += p1.distance(v.at(i1 + 1));
  if (i2 > i1) {
    for (std::size_t k = i1 + 1; k < i2; ++k) d += segment(k);
  } else {
    // From segment 2 to segment 0 with n = 4, this adds segment 3, the second loop adds nothing,
    // and the last term starts at vertex 0.
    for (std::size_t k = i1 + 1; k < n; ++k) d += segment(k);
    for (std::size_t k = 0; k < i2; ++k) d += segment(k);
  }
  return d + v[i2].distance(p2);
}

double latlon_line_t::distance(const latlon_position& from, const latlon_position& to, const CSpheroid& spheroid,
                               bool closed) const {
  return spheroid.GeodeticDistance(*this, from, to, closed);
}

double latlon_line_t::distance(const latlon_position& to, const CSpheroid& spheroid, bool closed) const {
  return spheroid.GeodeticDistance(*this, to, closed);
}

namespace {

// The walk along an open line, with the segment measure as a parameter: the
// plane distance or a geodesic one. `place` sets a position from the
// distance already covered from V[i] on segment i.
template <class Measure>
bool walk(const latlon_line_t& v, latlon_position& pos, double d, Measure measure) {
  const std::size_t n = v.size();
  // A position off the line returns false and is left as it was.
  if (n == 0 || pos.index >= n - 1) return false;
  if (d == 0.0) return true;
  std::size_t i = pos.index;
  // Copied before pos is changed, because the distances are measured from the starting point.
  const latlon p = v[pos];
  auto place = [&](std::size_t k, double covered) { pos.init(k, measure(v[k], v[k + 1]), covered); };
  if (d > 0.0) {
    double rest = measure(p, v[i + 1]);
    // Strictly less, so landing exactly on an inner vertex moves on to the next segment at
    // fraction 0.
    if (d < rest) {
      place(i, measure(v[i], p) + d);
      return true;
    }
    for (;;) {
      // The line is used up: pos stops at the last vertex and false is returned, also when d
      // reaches that vertex exactly.
      if (i >= n - 2) {
        pos.index = i;
        pos.fraction = 1.0;
        return false;
      }
      ++i;
      pos.index = i;
      d -= rest;
      const double len = measure(v[i], v[i + 1]);
      // With segment lengths 2, 3 and 4, going 3 from the middle of segment 0 uses 1 there and
      // leaves 2, which gives index 1 and fraction 2/3. Segments without length are passed over.
      if (d < len) {
        place(i, d);
        return true;
      }
      rest = len;
    }
  }
  double e = -d;
  double back = measure(p, v[i]);
  // The remaining distance is turned into one from the start of the segment, as place() expects.
  // Landing exactly on an inner vertex gives the end of the previous segment, fraction 1.
  if (back > e) {
    place(i, back - e);
    return true;
  }
  for (;;) {
    // Tested before the decrement, since the index is unsigned.
    if (i == 0) {
      pos.index = 0;
      pos.fraction = 0.0;
      return false;
    }
    --i;
    pos.index = i;
    e -= back;
    back = measure(v[i], v[i + 1]);
    if (back > e) {
      place(i, back - e);
      return true;
    }
  }
}

}  // namespace

bool latlon_line_t::advance(latlon_position& pos, double d) const {
  // The step is a plane distance in radians here, while the spheroid overload uses its geodesic
  // measure.
  return walk(*this, pos, d, [](const latlon& a, const latlon& b) { return a.distance(b); });
}

bool latlon_line_t::advance(latlon_position& pos, double d, const CSpheroid& spheroid) const {
  return walk(*this, pos, d, [&](const latlon& a, const latlon& b) { return spheroid.GeodeticDistance(a, b); });
}

bool latlon_line_t::get_opposite_pos(const latlon_position& from, const latlon_position& other,
                                     latlon_position& out) const {
  const double d = distance(from, other, false);
  out = from;
  // Moves away from `other` by the same path length: with `from` at 5 and `other` at 8 along the
  // line, the result is at 2. It is false when the line ends first.
  return advance(out, from < other ? -d : d);
}

bool latlon_line_t::split(const latlon& p, latlon_line_t& first, latlon_line_t& second) const {
  latlon_position pos;
  latlon nearest;
  // Fraction 0 can only be the first vertex of the line, where nothing would be left for the first
  // part.
  if (distance(p, pos, nearest, false) < 0.0 || pos.fraction <= 0.0) return false;
  const std::size_t a = pos.index;
  // At fraction 1 the split falls on vertex a + 1, which p then replaces: four vertices split at
  // vertex 2 give v0, v1, p and p, v3. Inside segment 1 they give v0, v1, p and p, v2, v3.
  const std::size_t c = pos.fraction >= 1.0 ? a + 2 : a + 1;
  if (c >= size()) return false;
  latlon_line_t f(data(), data() + a + 1);
  // p itself goes into both parts, not the nearest point on the line, so a p off the line bends
  // it.
  f.push_back(p);
  latlon_line_t s;
  s.reserve(size() - c + 1);
  s.push_back(p);
  s.insert(s.end(), begin() + static_cast<std::ptrdiff_t>(c), end());
  // Both parts are complete before either output changes, so an output may be this very line.
  first.swap(f);
  second.swap(s);
  return true;
}

namespace {

bool densify(latlon_line_t& out, const latlon& a, const latlon& b, double step) {
  std::size_t k = 0;
  if (!step_count(a.distance(b), step, k)) return false;
  // Coinciding ends add no point but are not an error; returning here also avoids a division by
  // zero.
  if (k == 0) return true;
  out.reserve(out.size() + k);
  const latlon delta = (b - a) / static_cast<double>(k);
  latlon p = a;
  for (std::size_t i = 0; i < k; ++i) {
    // Adds the start and the inner points but not b: latitude 0 to 1 with step 0.3 adds 0, 0.25,
    // 0.5 and 0.75. The caller or the next segment supplies the end.
    out.push_back(p);
    p += delta;
  }
  return true;
}

bool densify(latlon_line_t& out, const point_2<double>& a, const point_2<double>& b, const CTransverseMercator& tm,
             double step) {
  std::size_t k = 0;
  // The step is in the units of the projected plane, and the points are evenly spaced there rather
  // than in latitude and longitude.
  if (!step_count(std::hypot(b.x - a.x, b.y - a.y), step, k)) return false;
  if (k == 0) return true;
  out.reserve(out.size() + k);
  const double dx = (b.x - a.x) / static_cast<double>(k), dy = (b.y - a.y) / static_cast<double>(k);
  point_2<double> p = a;
  for (std::size_t i = 0; i < k; ++i) {
    out.push_back(tm.xy2bl(p));
    p.x += dx;
    p.y += dy;
  }
  return true;
}

// The whole line through `segment` (k -> k + 1, or the closing one for
// n - 1); a step that no segment can use refuses the whole line.
template <class Segment>
latlon_line_t densify_line(const latlon* points, std::size_t n, bool closed, Segment segment) {
  latlon_line_t out;
  if (n == 0) return out;
  for (std::size_t k = 0; k + 1 < n; ++k)
    if (!segment(out, k, k + 1)) return {};
  // On a ring the closing segment adds the last vertex as its start, and the first vertex is not
  // repeated. A single point takes the other branch and is kept.
  if (closed && n > 1) {
    if (!segment(out, n - 1, 0)) return {};
  } else {
    out.push_back(points[n - 1]);
  }
  return out;
}

}  // namespace

void latlon_line_t::linearize(latlon_line_t& out, const latlon& a, const latlon& b, double step) {
  // Appends to out without clearing it, so segments can be chained. An unusable step leaves out as
  // it was.
  densify(out, a, b, step);
}

void latlon_line_t::linearize(latlon_line_t& out, const point_2<double>& a, const point_2<double>& b,
                              const CTransverseMercator& tm, double step) {
  densify(out, a, b, tm, step);
}

latlon_line_t latlon_line_t::linearize(const latlon* points, std::size_t n, bool closed, double step) {
  if (!usable_step(step)) return {};
  return densify_line(points, n, closed, [&](latlon_line_t& out, std::size_t i, std::size_t j) {
    return densify(out, points[i], points[j], step);
  });
}

latlon_line_t latlon_line_t::linearize(const latlon* points, std::size_t n, const CTransverseMercator& tm,
                                       bool closed, double step) {
  if (!usable_step(step) || n == 0) return {};
  std::vector<point_2<double>> xy(n);
  // Each vertex is projected once, though two segments share it.
  for (std::size_t k = 0; k < n; ++k) xy[k] = tm.bl2xy(points[k]);
  return densify_line(points, n, closed, [&](latlon_line_t& out, std::size_t i, std::size_t j) {
    return densify(out, xy[i], xy[j], tm, step);
  });
}

// ---- lines of three-member points -----------------------------------------

latlon_range latlonalt_line_t::get_bounds() const {
  latlon_range r;
  if (empty()) return r;
  // The box constructor for arrays steps by the size of a latlon, so it cannot run over these
  // larger elements.
  r.min = r.max = (*this)[0];
  for (const latlonalt& p : *this) r |= p;
  return r;
}

double latlonalt_line_t::distance(const latlon& p, latlon_position& pos, latlon& nearest, bool closed) const {
  return nearest_on_line(data(), size(), p, pos, nearest, closed);
}

double latlonalt_line_t::distance(const latlon& p, latlon_position& pos, bool closed) const {
  latlon nearest;
  return distance(p, pos, nearest, closed);
}

void latlonalt_line_t::canonicalize() {
  // The loop variable has the full type, so the altitude is rounded too.
  for (latlonalt& p : *this) p.canonicalize();
}

latlon_range latloncolor_line_t::get_bounds() const {
  latlon_range r;
  if (empty()) return r;
  r.min = r.max = (*this)[0];
  for (const latloncolor& p : *this) r |= p;
  return r;
}

double latloncolor_line_t::distance(const latlon& p, bool closed) const {
  const std::size_t n = size();
  // -1 means there is no segment to measure, as in the other distance searches.
  if (n < 2) return -1.0;
  const latloncolor_line_t& v = *this;
  // On a ring the closing segment sets the first best value; on an open line the -1 makes the
  // first segment do so.
  double best = closed ? segment_distance(v[n - 1], v[0], p) : -1.0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double d = segment_distance(v[i], v[i + 1], p);
    if (best < 0.0 || d < best) best = d;
  }
  return best;
}

}  // namespace Kelo
