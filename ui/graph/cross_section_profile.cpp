/*
 * Turns a polyline of positions into terrain samples and into the axis settings that show them.
 * The constructor densifies the line on a sphere and keeps two lengths, one along the sphere and
 * one on the ellipsoid. Sampling walks the first and reports distances scaled to the second;
 * marker_at goes the opposite way for a click. The free functions need no profile and choose round
 * axis ranges and the displayed unit.
 */
#include "ui/graph/cross_section_profile.h"

#include <cmath>

#include "kernel/geo/spheroid.h"
#include "ui/graph/graph_scale.h"

namespace Kelo {

const std::array<cross_section_pitch, 11>& cross_section_pitches() {
  // Keep the rows in falling order of metres: limit_pitch_index and choose_pitch search from the
  // back and stop at the first row that fits.
  static const std::array<cross_section_pitch, 11> table{{{10000, 9, 0},
                                                          {5000, 9, 0},
                                                          {1000, 9, 0},
                                                          {500, 9, 0},
                                                          {250, 10, 0},
                                                          {100, 11, 0},
                                                          {50, 12, 0},
                                                          {25, 13, 1},
                                                          {10, 13, 2},
                                                          {5, 12, 3},
                                                          {1, 12, 4}}};
  return table;
}

const sphere_3<point_3<double>>& cross_section_sphere() {
  static const sphere_3<point_3<double>> earth{{0, 0, 0}, 6370000.0};
  return earth;
}

cross_section_distance_unit distance_unit_for_step(double step) {
  return step >= 1000 ? cross_section_distance_unit{u"km", 0.001} : cross_section_distance_unit{u"m", 1.0};
}

cross_section_profile::cross_section_profile(const latlon_line_t& line) {
  // With fewer than two vertices the loop adds nothing, so m_arc stays empty and sample returns an
  // empty list.
  for (std::size_t i = 1; i < line.size(); ++i) sphere_arc_points(cross_section_sphere(), line[i - 1], line[i], m_arc);
  m_arc_length = polyline_length(m_arc);
  m_geodetic = line.size() >= 2 ? CSpheroid::GRS80().GeodeticDistance(line) : 0.0;
  // A NaN or infinite length would spread into the ratios between the two lengths; 0 makes
  // marker_at treat the line as missing.
  if (!std::isfinite(m_geodetic)) m_geodetic = 0;
}

int cross_section_profile::limit_pitch_index() const {
  const auto& pitches = cross_section_pitches();
  // A 30 km line needs 30000 steps at 1 m but 6000 at 5 m, so index 9 is returned.
  for (int i = static_cast<int>(pitches.size()) - 1; i >= 0; --i)
    if (m_arc_length / pitches[i].metres < cross_section_sample_limit) return i;
  return 0;
}

cross_section_profile::pitch_choice cross_section_profile::choose_pitch(double precision, int current) const {
  const auto& pitches = cross_section_pitches();
  const int limit = limit_pitch_index();
  int k = 0, allowed = limit;
  // A precision of 30 m passes over 1, 5, 10 and 25 and stops at 50 m, index 6. That index stays
  // allowed even if it is finer than the sample limit permits, so only the current choice of the
  // other branch can be cut back below.
  if (precision > 0) {
    k = static_cast<int>(pitches.size()) - 1;
    while (k > 0 && precision > pitches[k].metres) --k;
    allowed = std::max(limit, k);
  } else {
    k = std::clamp(current, 0, static_cast<int>(pitches.size()) - 1);
  }
  if (k > allowed) k = allowed;
  return {k, allowed};
}

latlon cross_section_profile::position_at_arc(double arc_distance, double* beyond) const {
  point_3<double> p{};
  const double rest = polyline_point_at(m_arc, arc_distance, p);
  if (beyond) *beyond = rest > 0 ? rest : 0;
  // Points between two arc points lie on a chord slightly inside the sphere, so z is divided by
  // the point's own radius.
  const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return r > 0 ? latlon(std::asin(p.z / r), std::atan2(p.y, p.x)) : latlon();
}

std::vector<cross_section_sample> cross_section_profile::sample(IKeloDemMgr& dem, int pitch_index,
                                                                const std::function<bool(std::size_t)>& progress) const {
  std::vector<cross_section_sample> out;
  if (m_arc.empty()) return out;
  const auto& pitches = cross_section_pitches();
  const cross_section_pitch& row = pitches[std::clamp(pitch_index, 0, static_cast<int>(pitches.size()) - 1)];
  dem.set_dem_info(row.level, row.category);
  // Distances shown are ellipsoid metres; the walk runs along the sphere.
  const double to_geodetic = m_arc_length > 1e-6 ? m_geodetic / m_arc_length : 0.0;
  const auto take = [&](double arc_distance, double distance) {
    const latlon pos = position_at_arc(arc_distance);
    const bool ground = dem.get_elevation_raw(pos) != dem_no_data;
    out.push_back({distance, dem.get_elevation(pos), pos, ground});
  };
  const std::size_t steps = static_cast<std::size_t>(m_arc_length / row.metres) + 1;
  out.reserve(std::min<std::size_t>(steps + 1, 2 * static_cast<std::size_t>(cross_section_sample_limit)));
  // Multiplying i by the pitch avoids accumulated rounding. A 2500 m arc at 1000 m gives 0, 1000
  // and 2000, then the end point; on a 2000 m arc the strict test stops after 1000, so the end is
  // not taken twice.
  for (std::size_t i = 0;; ++i) {
    const double s = static_cast<double>(i) * row.metres;
    if (!(s < m_arc_length)) break;
    take(s, s * to_geodetic);
    if (progress && !progress(out.size())) break;
  }
  take(m_arc_length, m_geodetic);
  return out;
}

cross_section_profile::marker cross_section_profile::marker_at(double x, double factor) const {
  // Without a line every click marks its start.
  if (!(x > 0) || !(factor > 0) || m_arc.empty() || !(m_geodetic > 1e-6)) x = 0;
  const double to_arc = m_geodetic > 1e-6 ? m_arc_length / m_geodetic : 0.0;
  const double to_geodetic = m_arc_length > 1e-6 ? m_geodetic / m_arc_length : 0.0;
  double beyond = 0;
  // With both lengths 2000 m and kilometres shown, a click at 2.5 becomes 2500 m of arc, 500 m
  // beyond the end, and the marker goes back to 2.0.
  const latlon pos = position_at_arc(factor > 0 ? x / factor * to_arc : 0, &beyond);
  return {x - beyond * to_geodetic * factor, pos};
}

graph_range elevation_axis_range(double min, double max, bool full_range) {
  const double margin = 0.05 * std::fabs(max - min);
  // The extra metre on each side keeps a flat profile from giving an empty range.
  double lower = min - margin - 1, upper = max + margin + 1;
  // Samples from 100 to 300 m give 89 to 311, and the lower bound then drops to 0. A profile that
  // crosses sea level already contains 0 and keeps both bounds.
  if (!full_range) {
    if (min >= 0) lower = 0;
    if (max < 0) upper = 0;
  }
  graph_range r;
  normalize_scale(r, lower, upper, 10, false);
  return r;
}

double setup_distance_axis(gobject_axis& x, double D, int mode, int client_width, const char16_t* title) {
  graph_range whole;
  if (!normalize_scale(whole, 0, D > 0 ? D : 1, 10, false)) whole = {0, 1, 1};
  const cross_section_distance_unit unit = distance_unit_for_step(whole.pitch);
  x.set_title(title);
  x.set_unit(unit.unit);
  if (mode == 1) {
    x.set_range_mode(gobject_axis::range_fixed_scale);
    // The step is in metres and the axis in displayed units: a 2000 m step gives a window of 2 km.
    const double window = unit.factor * whole.pitch;
    x.set_scale(std::max(client_width, 1), window);
    graph_range step;
    if (normalize_scale(step, 0, window, 10, false) && step.pitch > 0) x.set_pitch(step.pitch);
    x.set_scroll_range(0, D * unit.factor);
  } else {
    x.set_range_mode(gobject_axis::range_follow_plot);
    x.set_range(whole.max * unit.factor, whole.pitch * unit.factor);
  }
  x.set_guide_precision(2, false);
  x.set_origin(0);
  return unit.factor;
}

void fit_elevation_axis(gobject_axis& y, const gobject_graph& terrain, bool full_range) {
  const gobject_graph_impl* g = terrain.impl();
  if (!g || g->count() == 0) return;
  double x0 = 0, x1 = 0, lo = 0, hi = 0;
  g->get_data_range(x0, x1, lo, hi);
  const graph_range r = elevation_axis_range(lo, hi, full_range);
  // The axis takes a span and a start, not two ends.
  y.set_range(r.max - r.min, r.pitch);
  y.set_origin(r.min);
}

}  // namespace Kelo
