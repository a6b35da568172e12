#pragma once
// The polyline and polygon ring of the whole system: a growable array of
// latitude/longitude points. Whether it is open or closed is not stored; a
// ring does not repeat its first vertex. Plane operations take (latitude,
// longitude) in radians as (x, y), east to the right and north up.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <vector>

#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class CSpheroid;
class CTransverseMercator;
class latlon_line_t;

using triangle_index = triplet<std::size_t, std::size_t, std::size_t>;

class KELOBASE_API latlon_line_t : public std::vector<latlon> {
 public:
  // Classification of a segment against a box; the values combine as bits.
  enum judge_flag : int {
    judge_point = 0,      // the segment is a single point
    judge_outside = 1,    // wholly beyond one boundary line
    judge_touch_out = 2,  // one end on a boundary line, the other beyond it
    judge_cross = 4,      // crosses a boundary line
    judge_touch_in = 8,   // one end on a boundary line, the other inside or on it
    judge_inside = 16,    // strictly inside all four boundary lines
  };

  latlon_line_t() = default;
  latlon_line_t(const latlon* first, const latlon* last) : std::vector<latlon>(first, last) {}
  latlon_line_t(std::size_t n, const latlon& p) : std::vector<latlon>(n, p) {}
  latlon_line_t(std::initializer_list<latlon> points) : std::vector<latlon>(points) {}
  latlon_line_t(const latlon_line_t& line, const latlon_position& from, const latlon_position& to, bool closed) {
    init(line, from, to, closed);
  }

  using std::vector<latlon>::operator[];
  // The point of a position on segment index (the closing segment for n - 1).
  latlon operator[](const latlon_position& pos) const;
  // Index n (one past the last) gives vertex 0; nothing else is checked.
  const latlon& at(std::size_t i) const { return (*this)[i == size() ? 0 : i]; }
  latlon& at(std::size_t i) { return (*this)[i == size() ? 0 : i]; }

  latlon_position start_pos() const { return {0, 0.0}; }
  latlon_position end_pos() const { return empty() ? latlon_position(0, 0.0) : latlon_position(size() - 1, 1.0); }
  latlon_range get_bounds() const;
  bool init(const latlon_line_t& line, const latlon_position& from, const latlon_position& to, bool closed);
  void canonicalize();

  // Measures: plane lengths in radians, or metres with a spheroid.
  double length() const;
  double length(const CSpheroid& spheroid) const;
  double latlon_area() const;
  double distance(const latlon& p, latlon_position& pos, latlon& nearest, bool closed) const;
  double distance(const latlon& p, latlon_position& pos, bool closed) const;
  double distance(const latlon_position& from, const latlon_position& to, bool closed) const;
  double distance(const latlon_position& to, bool closed) const { return distance(start_pos(), to, closed); }
  double distance(const latlon_position& from, const latlon_position& to, const CSpheroid& spheroid,
                  bool closed) const;
  double distance(const latlon_position& to, const CSpheroid& spheroid, bool closed) const;

  bool advance(latlon_position& pos, double d) const;
  bool advance(latlon_position& pos, double d, const CSpheroid& spheroid) const;
  bool retreat(latlon_position& pos, double d) const { return advance(pos, -d); }
  bool retreat(latlon_position& pos, double d, const CSpheroid& spheroid) const { return advance(pos, -d, spheroid); }
  bool get_opposite_pos(const latlon_position& from, const latlon_position& other, latlon_position& out) const;

  bool split(const latlon& p, latlon_line_t& first, latlon_line_t& second) const;

  // Densification. The step must be positive and finite; any other step is
  // refused and nothing is produced.
  static void linearize(latlon_line_t& out, const latlon& a, const latlon& b, double step);
  static void linearize(latlon_line_t& out, const point_2<double>& a, const point_2<double>& b,
                        const CTransverseMercator& tm, double step);
  static latlon_line_t linearize(const latlon* points, std::size_t n, bool closed, double step);
  static latlon_line_t linearize(const latlon* points, std::size_t n, const CTransverseMercator& tm, bool closed,
                                 double step);
  static latlon_line_t linearize(const latlon_line_t& line, bool closed, double step) {
    return linearize(line.data(), line.size(), closed, step);
  }
  static latlon_line_t linearize(const latlon_line_t& line, const CTransverseMercator& tm, bool closed,
                                 double step) {
    return linearize(line.data(), line.size(), tm, closed, step);
  }
  latlon_line_t linearize(bool closed, double step) const { return linearize(data(), size(), closed, step); }
  latlon_line_t linearize(const CTransverseMercator& tm, bool closed, double step) const {
    return linearize(data(), size(), tm, closed, step);
  }

  // Ring predicates.
  sign_type orientation() const;
  void normalize_ccw();
  void normalize_cw();
  sign_type is_convex() const;
  bool contains(const latlon& p) const;
  bool is_points_duplicated() const;
  bool is_simple() const;
  bool intersection(const latlon& a, const latlon& b, latlon& out, sign_type mode, bool closed) const;
  bool check_polygon(const latlon& p, double tolerance) const;
  bool check_polygon() const;
  bool check_polygon_full(double tolerance) const;

  // Clipping to a box.
  void trim_polyline(const latlon_range& box, std::vector<latlonedge>& out, bool closed) const;
  void trim_polygon(const latlon_range& box, std::vector<latlonedge>& out) const;
  void trim_polygon(const latlon_range& box, std::vector<latlon>& out) const;
  void trim_polygon(const latlon_range& box, std::vector<latlon>& points_out, std::vector<bool>& flags_out) const;
  bool intersects_polygon(const latlon_range& box) const;
  bool intersects_polygon(const latlon_range& box, bool& inside) const;
  bool intersects_polyline(const latlon_range& box) const;
  bool contains_polygon(const latlon_range& box) const;

  // Reduction and triangulation.
  void simplify(latlon_line_t& out, double tolerance, double keep_length) const;
  void simplify_polygon(latlon_line_t& out, double tolerance, double keep_length) const;
  bool triangulation(sign_type orientation, std::vector<triangle_index>& out) const;
  void triangulation(sign_type orientation, const latlon_range& box, std::vector<triangle_index>& out) const;

  // Boolean operations of two rings, or a ring and a polyline.
  bool clip_polygon(const latlon_line_t& other, std::list<latlon_line_t>& out, sign_type orientation) const;
  bool merge_polygon(const latlon_line_t& other, std::list<latlon_line_t>& out, sign_type orientation) const;
  bool clip_merge_polygon(const latlon_line_t& other, std::list<latlon_line_t>& clipped,
                          std::list<latlon_line_t>& merged, sign_type orientation) const;
  bool clip_polyline(const latlon_line_t& polyline, std::list<latlon_line_t>& out, sign_type orientation) const;
  bool split_polygon(const latlon_line_t& polyline, std::list<latlon_line_t>& out) const;

 private:
  friend class latlon_line_probe;  // lets the tests reach the segment judge

  static double interpolate(double x1, double y1, double x2, double y2, double bound);
  static judge_flag judge_polygon(const latlon_range& box, const latlon& a, const latlon& b);
  static judge_flag judge_polygon_lower(double bound, double& x1, double& y1, double& x2, double& y2);
  static judge_flag judge_polygon_upper(double bound, double& x1, double& y1, double& x2, double& y2);
  int judge_edges(const latlon_range& box, bool closing) const;
};

class KELOBASE_API latlonalt_line_t : public std::vector<latlonalt> {
 public:
  latlonalt_line_t() = default;
  latlonalt_line_t(const latlonalt* first, const latlonalt* last) : std::vector<latlonalt>(first, last) {}
  latlonalt_line_t(std::size_t n, const latlonalt& p) : std::vector<latlonalt>(n, p) {}
  latlonalt_line_t(std::initializer_list<latlonalt> points) : std::vector<latlonalt>(points) {}

  latlon_range get_bounds() const;
  double distance(const latlon& p, latlon_position& pos, latlon& nearest, bool closed) const;
  double distance(const latlon& p, latlon_position& pos, bool closed) const;
  void canonicalize();

  sign_type orientation() const;
  bool contains(const latlon& p) const;

  void simplify(latlonalt_line_t& out, double tolerance, bool use_altitude, double keep_length) const;
  void simplify_polygon(latlonalt_line_t& out, double tolerance, bool use_altitude, double keep_length) const;
  bool triangulation(sign_type orientation, std::vector<triangle_index>& out) const;
  void triangulation(sign_type orientation, const latlon_range& box, std::vector<triangle_index>& out) const;
};

class KELOBASE_API latloncolor_line_t : public std::vector<latloncolor> {
 public:
  latloncolor_line_t() = default;
  latloncolor_line_t(const latloncolor* first, const latloncolor* last) : std::vector<latloncolor>(first, last) {}

  latlon_range get_bounds() const;
  // Smallest distance to the segments; -1 without a segment.
  double distance(const latlon& p, bool closed) const;
};

// Clipping to a box; every output is cleared first. A point on the box's
// boundary counts as inside.
KELOBASE_API void trim_polyline(const latlon* points, std::size_t n, const latlon_range& box,
                                std::vector<latlonedge>& out, bool closed);
KELOBASE_API void trim_polygon(const latlon* points, std::size_t n, const latlon_range& box,
                               std::vector<latlonedge>& out);
KELOBASE_API void trim_polygon(const latlonedge* edges, std::size_t n, const latlon_range& box,
                               std::vector<latlonedge>& out);
KELOBASE_API void trim_polygon(const latlon* points, std::size_t n, const latlon_range& box,
                               std::vector<latlon>& points_out, std::vector<bool>& flags_out);
KELOBASE_API void trim_polygon(const latlon* points, std::size_t n, const latlon_range& box,
                               std::vector<latlon>& out);
KELOBASE_API void trim_polygon(const latlonalt* points, std::size_t n, const latlon_range& box,
                               std::vector<latlonalt>& out);

}  // namespace Kelo
