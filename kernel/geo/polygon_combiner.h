#pragma once
// Unites edge-matched polygons (grid cells, parcels, tiles of a coverage)
// into the outlines of their union: edges met in both directions cancel,
// anti-parallel overlaps are trimmed first, and what remains is chained into
// rings. Points are compared within a tolerance throughout.

#include <cmath>
#include <iterator>
#include <list>
#include <map>
#include <stdexcept>
#include <utility>

#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/geo/plane_segment.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

template <class P>
class polygon_combiner_2 {
 public:
  struct nearly_less {
    double tolerance = 1e-10;
    bool operator()(const P& a, const P& b) const {
      if (polygon_combiner_2::equal(a, b, tolerance)) return false;
      return a.x < b.x || (a.x == b.x && a.y < b.y);
    }
  };
  using edge_map = std::multimap<P, P, nearly_less>;

  explicit polygon_combiner_2(double tolerance) : m_tolerance(tolerance) {}
  polygon_combiner_2() = default;

  void clear() { m_edges.clear(); }

  static bool equal(const P& a, const P& b, double tolerance) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
  }

  // Thins the ring (points within the tolerance of the line through their
  // neighbours go) and appends its edges, the closing one first.
  template <class It>
  void add_ring(It first, It last) {
    std::list<P> ring(first, last);
    for (auto it = ring.begin(); it != ring.end() && ring.size() >= 3;) {
      const P& prev = it == ring.begin() ? ring.back() : *std::prev(it);
      const P& next = std::next(it) == ring.end() ? ring.front() : *std::next(it);
      const line_coefficients l = line_equation(to_latlon(prev), to_latlon(next));
      const double d = std::fabs(l.value(to_latlon(*it))) / std::sqrt(l.a * l.a + l.b * l.b);
      if (d <= m_tolerance)
        it = ring.erase(it);
      else
        ++it;
    }
    if (ring.size() <= 2) return;
    append({ring.back(), ring.front()});
    for (auto it = ring.begin(); std::next(it) != ring.end(); ++it) append({*it, *std::next(it)});
  }

  // The union's rings into out (cleared first); true when every edge could
  // be chained and at least one ring came out.
  template <class Ring>
  bool chain(std::list<Ring>& out, Ring (*make)(const std::list<P>&)) {
    out.clear();
    add_extra_edges();
    edge_map map(nearly_less{m_tolerance});
    insert_edges(map);
    while (!map.empty()) {
      std::list<P> ring;
      auto first = map.begin();
      ring.push_back(first->first);
      P c = first->second;
      map.erase(first);
      if (map.empty()) return false;
      for (;;) {
        ring.push_back(c);
        auto [lo, hi] = map.equal_range(c);
        if (lo == hi) return false;
        const P& before = *std::prev(ring.end(), 2);
        const double din_x = c.x - before.x, din_y = c.y - before.y;
        auto best = lo;
        double best_angle = -INFINITY;
        for (auto it = lo; it != hi; ++it) {
          const double dx = it->second.x - c.x, dy = it->second.y - c.y;
          const double angle = std::atan2(dy * din_x - dx * din_y, dy * din_y + dx * din_x);
          if (angle > best_angle) {
            best_angle = angle;
            best = it;
          }
        }
        c = best->second;
        map.erase(best);
        if (equal(c, ring.front())) break;
        if (map.empty()) return false;
      }
      out.push_back(make(ring));
    }
    return !out.empty();
  }

  std::size_t edge_count() const { return m_edges.size(); }

 private:
  struct edge {
    P from;
    P to;
    bool fresh = false;  // made by the trimming; not taken up again as E1
  };

  static latlon to_latlon(const P& p) { return {p.x, p.y}; }
  bool equal(const P& a, const P& b) const { return equal(a, b, m_tolerance); }
  bool on_segment(const P& q, const P& a, const P& b) const {
    return segment_distance(to_latlon(a), to_latlon(b), to_latlon(q)) < m_tolerance;
  }

  void append(const edge& e) {
    if (m_edges.size() >= m_edges.max_size()) throw std::length_error("list too long");
    m_edges.push_back(e);
  }

  typename edge_map::iterator find(edge_map& map, const P& key, const P& value) const {
    auto [lo, hi] = map.equal_range(key);
    for (auto it = lo; it != hi; ++it)
      if (equal(it->second, value)) return it;
    return map.end();
  }

  // Points that fall together are replaced by the first of them seen, so
  // that no two keys of the map are equal within the tolerance: the
  // tolerant order is then consistent and lookups cannot miss a near key
  // that sorts on the far side of a third point.
  class snapper {
   public:
    explicit snapper(double tolerance) : m_tolerance(tolerance) {}
    P operator()(const P& p) {
      for (auto it = m_by_x.lower_bound(p.x - m_tolerance); it != m_by_x.end() && it->first < p.x + m_tolerance;
           ++it)
        if (polygon_combiner_2::equal(it->second, p, m_tolerance)) return it->second;
      m_by_x.emplace(p.x, p);
      return p;
    }

   private:
    double m_tolerance;
    std::multimap<double, P> m_by_x;
  };

  void insert_edges(edge_map& map) const {
    snapper snap(m_tolerance);
    for (const edge& e : m_edges) {
      if (equal(e.from, e.to)) continue;
      const P from = snap(e.from), to = snap(e.to);
      auto reverse = find(map, to, from);
      if (reverse != map.end()) {
        map.erase(reverse);
        continue;
      }
      map.emplace_hint(map.upper_bound(from), from, to);
    }
  }

  // Trims edges that overlap in opposite directions, so that the shared
  // stretch disappears from both and only the parts outside it remain.
  void add_extra_edges() {
    for (auto& e : m_edges) e.fresh = false;
    for (auto i1 = m_edges.begin(); i1 != m_edges.end();) {
      if (i1->fresh) {
        ++i1;
        continue;
      }
      bool e1_gone = false;
      for (auto i2 = std::next(i1); i2 != m_edges.end() && !e1_gone;) {
        const P p = i1->from, q = i1->to, r = i2->from, s = i2->to;
        if (equal(p, s) && equal(q, r)) {
          m_edges.erase(i2);
          e1_gone = true;
          break;
        }
        const double cr = (s.y - r.y) * (q.x - p.x) - (s.x - r.x) * (q.y - p.y);
        const double dt = (s.y - r.y) * (q.y - p.y) + (s.x - r.x) * (q.x - p.x);
        const double theta = std::atan2(cr, dt);
        const double delta = theta >= 0 ? theta - M_PI : theta + M_PI;
        if (!(std::fabs(delta) <= m_tolerance)) {
          ++i2;
          continue;
        }
        const int u = (on_segment(r, p, q) ? 1 : 0) | (on_segment(s, p, q) ? 2 : 0);
        const int v = (on_segment(p, r, s) ? 1 : 0) | (on_segment(q, r, s) ? 2 : 0);
        switch (v * 4 + u) {
          case 1 * 4 + 1:
            if (!equal(p, r)) {
              *i1 = {r, q};
              *i2 = {p, s};
            }
            ++i2;
            break;
          case 1 * 4 + 3:
            i2 = m_edges.erase(i2);
            *i1 = {r, q};
            break;
          case 2 * 4 + 2:
            if (!equal(q, s)) {
              *i1 = {p, s};
              *i2 = {r, q};
            }
            ++i2;
            break;
          case 2 * 4 + 3:
            i2 = m_edges.erase(i2);
            *i1 = {p, s};
            break;
          case 3 * 4 + 1:
            *i2 = {p, s};
            e1_gone = true;
            break;
          case 3 * 4 + 2:
            *i2 = {r, q};
            e1_gone = true;
            break;
          case 3 * 4 + 3:
            m_edges.erase(i2);
            e1_gone = true;
            break;
          case 3 * 4 + 0:
            *i2 = {r, q};
            m_edges.insert(std::next(i2), edge{p, s, false});
            e1_gone = true;
            break;
          case 0 * 4 + 3:
            i2 = m_edges.erase(i2);
            *i1 = {p, s};
            m_edges.insert(std::next(i1), edge{r, q, true});
            break;
          default:
            ++i2;
            break;
        }
      }
      if (e1_gone)
        i1 = m_edges.erase(i1);
      else
        ++i1;
    }
  }

  std::list<edge> m_edges;
  double m_tolerance = 1e-10;
};

class KELOBASE_API latlon_polygon_combiner : public polygon_combiner_2<point_2<double>> {
 public:
  explicit latlon_polygon_combiner(double tolerance) : polygon_combiner_2<point_2<double>>(tolerance) {}
  latlon_polygon_combiner() = default;

  void add(const latlon_line_t& polygon);
  bool get_result(std::list<latlon_line_t>& out);
};

}  // namespace Kelo
