// Utilities over a whole curve for the owners of editable curves.
#include <cmath>
#include <map>

#include "ui/graph/editable_graph_view.h"

namespace Kelo {

void CKeloEditableGraphView::set_work_flag(editable_graph_points& points, bool flag) {
  for (auto& p : points) p->set_work_flag(flag);
}

// True only when the flagged points form one unbroken run; with none flagged it is false. Flags
// 0110 pass, while 0101 fails at the second run because the gap has already set ended.
bool CKeloEditableGraphView::check_consecutive_flags(const editable_graph_points& points) {
  bool seen = false, ended = false;
  for (const auto& p : points) {
    if (p->get_work_flag()) {
      if (ended) return false;
      seen = true;
    } else if (seen) {
      ended = true;
    }
  }
  return seen;
}

void CKeloEditableGraphView::normalize_position(editable_graph_points& points) {
  if (points.empty()) return;
  // This must be a copy: the loop moves the front point to the origin first, and a reference to it
  // would then subtract zero from the points that follow.
  const point_2<double> o = points.front()->point();
  if (o.x == 0 && o.y == 0) return;
  for (auto& p : points) {
    const point_2<double>& v = p->point();
    p->set_point({v.x - o.x, v.y - o.y});
  }
}

void CKeloEditableGraphView::normalize(editable_graph_points& points) {
  const rect_2<double> b = get_bounds(points);
  const double w = b.max.x - b.min.x, h = b.max.y - b.min.y;
  for (auto& p : points) {
    const point_2<double>& v = p->point();
    // Maps each axis onto 0 to 1, so x values 2, 4, 6 become 0, 0.5, 1. An axis without extent is
    // divided by 1 instead, which puts its values at 0.
    p->set_point({(v.x - b.min.x) / (w == 0 ? 1 : w), (v.y - b.min.y) / (h == 0 ? 1 : h)});
  }
}

void CKeloEditableGraphView::enum_unique_x(const editable_graph_points& points, std::set<double>& xs) {
  for (const auto& p : points) xs.insert(p->point().x);
}

bool CKeloEditableGraphView::get_y(const editable_graph_points& points, double x, double& y) {
  // NaN fails every comparison below and would otherwise come out as the last point's y.
  if (points.empty() || std::isnan(x)) return false;
  auto it = points.begin();
  const point_2<double>& first = (*it)->point();
  if (x < first.x) {
    y = first.y;
    return true;
  }
  for (auto next = std::next(it); next != points.end(); it = next++) {
    const point_2<double>& a = (*it)->point();
    const point_2<double>& b = (*next)->point();
    // The first segment that spans x decides. Between (0,0) and (2,4), x = 0.5 gives 1. A vertical
    // segment matched first has no single y and gives false; an x that no segment spans takes the
    // last y.
    if (a.x <= x && x <= b.x) {
      const double dx = b.x - a.x;
      if (dx <= 0) return false;
      y = a.y + (x - a.x) / dx * (b.y - a.y);
      return true;
    }
  }
  y = points.back()->point().y;
  return true;
}

bool CKeloEditableGraphView::is_x_monotonically(const editable_graph_points& points) {
  if (points.empty()) return false;
  auto it = points.begin();
  // Writing the test as a negated "greater" rejects equal x values and NaN alike. A single point
  // passes.
  for (auto next = std::next(it); next != points.end(); it = next++)
    if (!((*next)->point().x > (*it)->point().x)) return false;
  return true;
}

namespace {

using vertices = std::vector<point_2<double>>;

double seg_length(const point_2<double>& a, const point_2<double>& b) { return std::hypot(b.x - a.x, b.y - a.y); }

double total_length(const vertices& v) {
  double t = 0;
  for (size_t i = 1; i < v.size(); ++i) t += seg_length(v[i - 1], v[i]);
  return t;
}

// The point at arc-length parameter s (0 start, 1 end).
point_2<double> point_at(const vertices& v, double total, double s) {
  // Needs at least one vertex, which merge ensures by returning early for empty curves.
  if (v.size() < 2 || !(total > 0)) return v.front();
  double d = s * total;
  for (size_t i = 1; i < v.size(); ++i) {
    const double len = seg_length(v[i - 1], v[i]);
    if (d <= len) {
      const double f = len > 0 ? d / len : 0;
      return {v[i - 1].x + (v[i].x - v[i - 1].x) * f, v[i - 1].y + (v[i].y - v[i - 1].y) * f};
    }
    d -= len;
  }
  // Reached when rounding leaves a little distance over after the last segment.
  return v.back();
}

vertices copy_points(const editable_graph_points& points) {
  vertices v;
  v.reserve(points.size());
  for (const auto& p : points) v.push_back(p->point());
  return v;
}

}  // namespace

// An empty curve has no points to blend and gives false with an empty result.
bool CKeloEditableGraphView::merge(const editable_graph_points& a, const editable_graph_points& b, double t,
                                   polyline_2<point_2<double>>& out) {
  out.clear();
  const vertices A = copy_points(a), B = copy_points(b);
  if (A.empty() || B.empty()) return false;
  const double la = total_length(A), lb = total_length(B);
  struct entry {
    bool from_a;
    point_2<double> p;
  };
  // Keyed by arc-length parameter, so the vertices of both curves come out in order along the
  // path. emplace keeps the first entry for a key, so where both curves have a vertex at the same
  // parameter, the one from a stays and a single output point results.
  std::map<double, entry> params;
  // A curve of no length puts every vertex at parameter 0, keeping the keys
  // numbers so the map stays ordered.
  auto add_interior = [&params](const vertices& v, double total, bool from_a) {
    double run = 0;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
      run += seg_length(v[i - 1], v[i]);
      const double s = total > 0 ? run / total : 0;
      if (std::isfinite(s)) params.emplace(s, entry{from_a, v[i]});
    }
  };
  add_interior(A, la, true);
  add_interior(B, lb, false);
  params.emplace(0.0, entry{true, A.front()});
  params.emplace(1.0, entry{true, A.back()});
  out.reserve(params.size());
  for (const auto& [s, e] : params) {
    // The curve that owns the vertex supplies it exactly; the other is sampled at the same
    // parameter. With a = (0,0), (8,0) and b = (0,0), (1,0), (1,3), b's corner has s = 1/4, a
    // gives (2,0) there, and t = 0.5 yields (1.5,0).
    const point_2<double> pa = e.from_a ? e.p : point_at(A, la, s);
    const point_2<double> pb = e.from_a ? point_at(B, lb, s) : e.p;
    out.push_back({pa.x * (1 - t) + pb.x * t, pa.y * (1 - t) + pb.y * t});
  }
  return true;
}

}  // namespace Kelo
