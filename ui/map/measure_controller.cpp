/*
 * Lets the user draw a line, polygon or rectangle on the 3-D view and measures its sides as it
 * grows. Clicks pass through add and add_core, and in rectangle mode on to add_corner, into the
 * points and distances of Info. From there move shows the part that follows the cursor, remove
 * steps back, and term checks the shape and ends the tool. Sides already fixed live in
 * Info::distances, while m_current and m_total hold the labels of the moving part.
 */
#include "ui/map/measure_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/foundation/text_utils.h"
#include "kernel/geo/spheroid.h"
#include "kernel/geo/transverse_mercator.h"
#include "kernel/geo/world_projection.h"
#include "kernel/xml/handler_view.h"
#include "ui/controls/cursors.h"
#include "ui/framework/module.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/map/index_map_pane.h"
#include "ui/map/map_texts.h"
#include "ui/map/sphere_interpolate.h"
#include "platform/ui/win_types.h"

namespace Kelo {


namespace {

constexpr double utm_latitude_limit = 1.4660765716752369;  // 84 degrees
using std::numbers::pi;

color_4<unsigned char> byte_color(const color_4<float>& c) {
  // Components are clamped first, since the cast would not keep a larger value: 1.2 gives 255, and
  // 0.5 gives 127.5, rounded to 128.
  auto b = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {b(c.red), b(c.green), b(c.blue), b(c.alpha)};
}

const CSpheroid& grs80() { return CSpheroid::GRS80(); }

// Adds 2 pi to the smaller longitude when the two lie more than pi apart.
void unwrap(latlon& a, latlon& b) {
  // With 179 and -179 degrees the gap is 358, so -179 becomes 181 and the two lie 2 apart.
  if (std::fabs(a.lon - b.lon) > pi) (a.lon < b.lon ? a.lon : b.lon) += 2 * pi;
}

rect_2<double> ordered(const point_2<double>& p, const point_2<double>& q) {
  return {{std::min(p.x, q.x), std::min(p.y, q.y)}, {std::max(p.x, q.x), std::max(p.y, q.y)}};
}

}  // namespace

// ---- CKeloDistanceInfo

CKeloDistanceInfo::CKeloDistanceInfo(const intrusive_ptr<view3d>& view, const color_4<float>& color,
                                     const color_4<float>& back_color, double distance, const latlon& position,
                                     bool with_label)
    : m_distance(distance) {
  // The distance is kept even without a label, because calc_distance sums it all the same.
  if (!with_label) return;
  m_label = gls_text::create(gls_render_order_2);
  m_label->set_text_color(byte_color(color));
  // On its plate the label reads over the measured line, whatever its colour.
  m_label->set_back_color(byte_color(back_color));
  const CKeloString text = format_distance(distance, true);
  m_label->set_text(view.get(), latlonalt(position, 0.0), text.GetString());
}

void CKeloDistanceInfo::clear() {
  // A cleared entry adds 0 to a total; update_distance relies on this for m_current.
  m_distance = 0;
  if (m_label) m_label->clear();
  m_label = nullptr;
}

// ---- Info

CKeloMeasureController::Info::Info(CKeloModule& m, int f, const shape_line_style& style, const color_4<float>& color,
                       const color_4<float>& back_color, bool is_closed, size_t min, size_t max, bool extrude, double,
                       int mask, unsigned zone)
    : module(&m),
      label_color(color),
      label_back_color(back_color),
      closed(is_closed),
      min_count(min),
      max_count(max),
      flags(f),
      pane_mask(mask),
      utm_zone(zone) {
  init(style, extrude);
}

CKeloMeasureController::Info::Info(CKeloModule& m, int f, const latlon_line_t& initial, const shape_line_style& style,
                       const color_4<float>& color, const color_4<float>& back_color, bool is_closed, size_t min,
                       size_t max, bool extrude, double height, int mask, unsigned zone)
    : Info(m, f, style, color, back_color, is_closed, min, max, extrude, height, mask, zone) {
  points = initial;
  // Tells the controller's constructor to keep these points; without the flag it empties them.
  if (!initial.empty()) flags |= InitialLine;
}

void CKeloMeasureController::Info::init(const shape_line_style& style, bool extrude) {
  // Has to come first, since the overview set here is used at the end of this method.
  init_index_map_ctrl();
  // A polygon needs three points and a line two, whatever the caller asked for. The maximum
  // follows, with 0 for no limit: a polygon given 1 and 2 ends up with 3 and 3.
  if (closed && min_count <= 2) {
    min_count = 3;
  } else if (min_count < 2) {
    min_count = 2;
  }
  if (max_count != 0 && max_count < min_count) max_count = min_count;
  // A rectangle needs a closed shape with room for four corners, so a limit of 3 rules it out.
  if (!closed || (max_count != 0 && max_count < 4)) flags |= NoRectangle;
  // Leaves at most one of the two checks on: PolygonCheck for a closed shape, SelfCrossCheck for
  // an open one.
  flags &= closed ? ~SelfCrossCheck : ~PolygonCheck;
  polyline = intrusive_ptr<gls_polyline>(new gls_polyline);
  polyline->create(false, gls_render_order_0);
  polyline->set_linestyle(style);
  if (extrude) polyline->set_extrude(true);
  polyline->set_pane_mask(static_cast<std::uint32_t>(pane_mask));
  if (overview) {
    overview->clear_line();
    overview->set_line_close(false);
    overview->set_line_style(style);
  }
}

CKeloMeasureController::Info::~Info() {
  // The base's own: a derived Info is gone by now.
  Info::clear_line();
}

// Leaves overview null when the flag is off or there is no UI manager; the drawing methods test
// for that.
void CKeloMeasureController::Info::init_index_map_ctrl() {
  overview = nullptr;
  if (!(flags & ShowOnOverview)) return;
  if (CKeloUIManager* ui = module->ui_mgr()) overview = &ui->index_map_ctrl();
}

void CKeloMeasureController::Info::update_line(const intrusive_ptr<view3d>& view, const latlon& cursor) {
  // Works on a copy: the cursor position is drawn as the last point but does not become part of
  // the result.
  latlon_line_t line = points;
  line.push_back(cursor);
  polyline->set_line(view.get(), line);
  if (overview) overview->set_line(line);
}

void CKeloMeasureController::Info::update_line(const intrusive_ptr<view3d>& view, const latlon_line_t& line) {
  polyline->set_line(view.get(), line);
  if (overview) overview->set_line(line);
}

void CKeloMeasureController::Info::clear_line() {
  polyline->clear();
  if (overview) overview->clear_line();
}

void CKeloMeasureController::Info::set_line_close(bool close) {
  polyline->set_close(close);
  if (overview) overview->set_line_close(close);
}

// Empty notifications; the controller calls them after points has changed, so points already shows
// the new state.
void CKeloMeasureController::Info::OnAddPoint(const latlon&) {}
void CKeloMeasureController::Info::OnRemovePoint() {}
void CKeloMeasureController::Info::OnSetPoints(const latlon_line_t&) {}
void CKeloMeasureController::Info::OnClearPoints() {}

void CKeloMeasureController::Info::clear() {
  points.clear();
  for (CKeloDistanceInfo& d : distances) d.clear();
  distances.clear();
  clear_line();
  set_line_close(false);
}

double CKeloMeasureController::Info::calc_distance() const {
  double sum = 0;
  for (const CKeloDistanceInfo& d : distances) sum += d.distance();
  return sum;
}

double CKeloMeasureController::Info::calc_area(bool& valid) const {
  // Longitudes made continuous first: a polygon across the 180-degree
  // meridian would otherwise be measured around the whole earth.
  latlon_line_t ring = points;
  for (size_t i = 1; i < ring.size(); ++i) {
    // std::remainder gives the shorter way round: from 179 to -179 degrees the difference is -358,
    // the step 2 and the new longitude 181. The predecessor is already adjusted, so the correction
    // carries on along the ring.
    const double step = std::remainder(ring[i].lon - ring[i - 1].lon, 2 * pi);
    ring[i].lon = ring[i - 1].lon + step;
  }
  return grs80().GeodeticArea(ring, &valid);
}

// ---- the controller

CKeloMeasureController::CKeloMeasureController(Info& info, bool show_guidance)
    : CKeloController(*info.module), m_info(info), m_hook(*info.module, this, false) {
  if (has_flag(InitialLine)) {
    m_info.update_line(active_view3d());
  } else {
    // Distances of an earlier measurement are not touched here; they stay until the first new
    // point clears them in add_core or add_corner.
    m_info.points.clear();
    m_info.OnClearPoints();
  }
  if (has_flag(RectangleFirst) && !has_flag(NoRectangle) && !shape_in_progress()) {
    m_rect_mode = true;
    m_corner_count = 0;
    update_guidance();
  }
  if (show_guidance) update_guidance();
}

CKeloMeasureController::~CKeloMeasureController() = default;

bool CKeloMeasureController::ctrl_down() const {
  const view_window* window = hwnd();
  return window && window->is_key_down(vk::CONTROL);
}

bool CKeloMeasureController::to_location(const point2i& point, latlon& location) const {
  const glview_ptr& view = active_view3d();
  latlonalt position;
  if (!view || !view->screen_to_latlonalt(point, position, view3d_active_pane)) return false;
  location = position;
  return true;
}

void CKeloMeasureController::switch_rect_mode(bool on) {
  // Makes no checks of its own, unlike set_rect_mode, so callers first make sure that no shape is
  // begun.
  m_rect_mode = on;
  m_corner_count = 0;
  update_guidance();
}

bool CKeloMeasureController::set_rect_mode(bool on) {
  if (on && has_flag(NoRectangle)) return false;
  if (!on && has_flag(RectangleFirst)) return false;
  if (m_rect_mode == on) return true;
  if (shape_in_progress()) return false;
  switch_rect_mode(on);
  return true;
}

void CKeloMeasureController::update_guidance() {
  using namespace map_text;
  if (m_rect_mode) {
    set_guidance(text(m_corner_count == 0 ? rectStartPoint : m_corner_count == 1 ? rectEndPoint : dblclkOrEnter));
    return;
  }
  const size_t n = m_info.points.size();
  const size_t min = m_info.min_count, max = m_info.max_count;
  if (n == 0) {
    set_guidance(text(m_info.distances.empty() ? startPoint : startPointOrEsc));
  } else if (n < min) {
    // With a minimum and maximum of 2 and one point set, the next point is the last, hence
    // endPoint. With a minimum of 3, no maximum and two points set, a double click can finish,
    // because its first click adds the third point.
    set_guidance(text(max == n + 1 ? endPoint : min == n + 1 ? nextPointOrDblclk : nextPoint));
  } else if (max != 0 && n >= max) {
    set_guidance(text(dblclkOrEnter));
  } else {
    set_guidance(text(nextPointOrDblclkOrEnter));
  }
}

CKeloDistanceInfo CKeloMeasureController::side(double length, const latlon& label_at) const {
  return CKeloDistanceInfo(active_view3d(), m_info.label_color, m_info.label_back_color, length, label_at,
                           !has_flag(NoSideLabels));
}

void CKeloMeasureController::update_distance(const latlon& from, const latlon& to, const point2i* cursor, bool commit) {
  const latlon mid = sphere_midpoint(from, to);
  const double d = grs80().GeodeticDistance(from, to);
  // The moving side is dropped first, so a side that is being committed cannot be counted twice in
  // a total.
  m_current.clear();
  if (commit) {
    m_info.distances.push_back(side(d, mid));
  } else if (d > 0) {
    // A side of zero length gets no label, and m_current stays at 0.
    m_current = side(d, mid);
  }
  if (has_flag(NoTotalLabel) || !cursor) return;
  latlon at = to;
  latlon terrain;
  const glview_ptr& view = active_view3d();
  // Puts the label 10 pixels right of the cursor and 10 above it, or at the end of the side where
  // that spot misses the terrain.
  if (view && view->screen_to_terrain({cursor->x + 10, cursor->y - 10}, terrain, view3d_active_pane)) at = terrain;
  m_total.clear();
  m_total = CKeloDistanceInfo(view, m_info.label_color, m_info.label_back_color,
                              m_info.calc_distance() + m_current.distance(), at, true);
}

bool CKeloMeasureController::add(const point2i& point) {
  const bool allowed = m_rect_mode ? m_corner_count != 2
                                   : m_info.max_count == 0 || m_info.points.size() < m_info.max_count;
  latlon location;
  if (!allowed || !to_location(point, location)) {
    tool_services().beep();
    return false;
  }
  return add_core(point, location);
}

bool CKeloMeasureController::add_core(const point2i&, const latlon& where) {
  latlon location = where;
  if (!normalize_point(location, false)) {
    tool_services().beep();
    return false;
  }
  if (m_rect_mode) return add_corner(location);
  latlon_line_t& points = m_info.points;
  if (points.empty()) {
    m_info.clear();
    hide_information();
  } else if (location == points.back()) {
    // Repeating the last point is ignored without a beep, as when a double click delivers the same
    // spot twice.
    return true;
  }
  // Clicking the first point again is refused, since term adds the closing side itself.
  if (has_flag(PolygonCheck) && ((!points.empty() && location == points.front()) || !check_polygon(location))) {
    tool_services().beep();
    return false;
  }
  if (has_flag(SelfCrossCheck) && !check_polygon(location)) {
    tool_services().beep();
    return false;
  }
  points.push_back(location);
  m_info.OnAddPoint(location);
  m_info.update_line(active_view3d());
  const size_t n = points.size();
  if (n >= 2) update_distance(points[n - 2], points[n - 1], nullptr, true);
  set_capture();
  m_hook.enable(true);
  update_guidance();
  return true;
}

bool CKeloMeasureController::add_corner(const latlon& location) {
  // A corner level with the first in latitude or longitude is ignored without a beep; this also
  // covers a repeated click on the same spot.
  if (m_corner_count > 0 && (location.lat == m_corners[0].lat || location.lon == m_corners[0].lon)) return true;
  if (m_corner_count == 0) {
    m_info.clear();
    m_info.set_line_close(true);
    hide_information();
  }
  m_corners[m_corner_count++] = location;
  if (m_corner_count == 2 && (!line_from_diagonal(m_corners[0], m_corners[1]) || !can_terminate())) {
    tool_services().beep();
    // Back to one corner, so the second keeps following the cursor and can be placed again.
    m_corner_count = 1;
    return false;
  }
  set_capture();
  m_hook.enable(true);
  update_guidance();
  return true;
}

// Builds the rectangle with the diagonal a to b in one of three ways: along latitude and
// longitude, on the UTM grid, or on a plane centred on the diagonal's middle. Each branch fills
// the corners, four side lengths with their label positions, and the outline to draw; the common
// tail passes them on to Info and the screen. A refusal returns before the tail, so the last
// accepted outline and labels stay.
bool CKeloMeasureController::line_from_diagonal(latlon a, latlon b) {
  latlon_line_t& corners = m_info.points;
  corners.resize(4);
  latlon label_at[4];
  double length[4];
  latlon_line_t shown;
  if (has_flag(LatLonRectangle) || has_flag(UtmRectangle)) unwrap(a, b);
  if (has_flag(LatLonRectangle)) {
    rect_2<double> rect{{a.lon, a.lat}, {b.lon, b.lat}};
    if (!fixup_rect(rect)) return false;
    corners[0] = {a.lat, a.lon};
    corners[1] = {a.lat, b.lon};
    corners[2] = {b.lat, b.lon};
    corners[3] = {b.lat, a.lon};
    for (int i = 0; i < 4; ++i) {
      const latlon& p = corners[size_t(i)];
      // Side i runs from corner i - 1 to corner i; (i + 3) % 4 makes corner 3 the one before
      // corner 0.
      const latlon& q = corners[size_t((i + 3) % 4)];
      // A plain mean works because unwrap made the longitudes continuous. It may pass 180 degrees,
      // for example 181 from 179 and 183, and the tail brings it back to -179.
      label_at[i] = (p + q) * 0.5;
      length[i] = grs80().GeodeticDistance(p, q);
    }
    shown = corners;
  } else if (has_flag(UtmRectangle)) {
    CTmUTM utm(1, false);
    // A zone that Init does not accept is replaced by the origin nearest to the middle of the
    // diagonal.
    if (!utm.Init(m_info.utm_zone, false)) utm.Init(CTmUTM::NearestOrigin((a + b) * 0.5), false);
    rect_2<double> rect = ordered(utm.bl2xy(a), utm.bl2xy(b));
    if (!fixup_rect(rect)) return false;
    latlon four[4];
    if (!utm.CheckValid(rect, four)) return false;
    for (int i = 0; i < 4; ++i) corners[size_t(i)] = four[i];
    const double xm = (rect.min.x + rect.max.x) / 2, ym = (rect.min.y + rect.max.y) / 2;
    // In this branch side 0 is the one at the smallest y, followed by the largest x, the largest y
    // and the smallest x, and the lengths below keep that order. They are measured on the grid,
    // not as geodesics like those of the other branches.
    label_at[0] = utm.xy2bl({xm, rect.min.y});
    label_at[1] = utm.xy2bl({rect.max.x, ym});
    label_at[2] = utm.xy2bl({xm, rect.max.y});
    label_at[3] = utm.xy2bl({rect.min.x, ym});
    length[0] = length[2] = rect.max.x - rect.min.x;
    length[1] = length[3] = rect.max.y - rect.min.y;
    shown = utm.split(rect);
  } else {
    const latlon centre = sphere_midpoint(a, b);
    const proj_azeq plane(3185000, 3185000, {centre.lat}, {centre.lon}, {pi});
    point_2<double> pa, pb;
    if (!plane.bl2xy(a, pa, false) || !plane.bl2xy(b, pb, false)) return false;
    rect_2<double> rect = ordered(pa, pb);
    if (!fixup_rect(rect)) return false;
    const point_2<double> xy[4] = {
        {rect.min.x, rect.min.y}, {rect.max.x, rect.min.y}, {rect.max.x, rect.max.y}, {rect.min.x, rect.max.y}};
    for (int i = 0; i < 4; ++i) plane.xy2bl(xy[i], corners[size_t(i)], true);
    for (int i = 0; i < 4; ++i) {
      const latlon& p = corners[size_t(i)];
      const latlon& q = corners[size_t((i + 3) % 4)];
      label_at[i] = sphere_midpoint(p, q);
      length[i] = grs80().GeodeticDistance(p, q);
    }
    shown = corners;
  }
  m_info.update_line(active_view3d(), shown);
  auto& distances = m_info.distances;
  // Surplus entries are cleared before resize discards them, so their labels are emptied and not
  // just released.
  for (size_t i = 4; i < distances.size(); ++i) distances[i].clear();
  distances.resize(4);
  for (int i = 0; i < 4; ++i) {
    label_at[i].normalize_pi();
    distances[size_t(i)].clear();
    distances[size_t(i)] = side(length[i], label_at[i]);
  }
  m_info.OnSetPoints(corners);
  return true;
}

void CKeloMeasureController::move(const point2i& point) {
  latlon location;
  if (m_rect_mode) {
    if (m_corner_count != 1 || !to_location(point, location) || !normalize_point(location, true)) return;
    line_from_diagonal(m_corners[0], location);
    after_move();
    return;
  }
  const latlon_line_t& points = m_info.points;
  if (points.empty() || (m_info.max_count != 0 && points.size() >= m_info.max_count)) return;
  if (!to_location(point, location) || !normalize_point(location, true)) return;
  m_info.update_line(active_view3d(), location);
  update_distance(points.back(), location, &point, false);
  after_move();
}

void CKeloMeasureController::clear_shown() {
  m_current.clear();
  m_total.clear();
  m_info.clear_line();
}

bool CKeloMeasureController::common_end() {
  release_capture();
  m_hook.enable(false);
  // Rectangle mode that came from Ctrl ends here if the key is already up; while it is still down,
  // OnKeyUp does it.
  if (!ctrl_down() && !has_flag(RectangleFirst) && m_rect_mode && m_corner_count <= 0) switch_rect_mode(false);
  after_move();
  update_guidance();
  return true;
}

bool CKeloMeasureController::remove(const point2i& point) {
  if (m_rect_mode) {
    if (m_corner_count == 0) {
      terminate(true, true);
      return false;
    }
    // From two corners to one, the rectangle follows the cursor again; move needs the count to be
    // 1 by then. From one to none, everything is cleared.
    if (--m_corner_count == 1) {
      move(point);
      update_guidance();
      return true;
    }
    clear_shown();
    for (CKeloDistanceInfo& d : m_info.distances) d.clear();
    m_info.distances.clear();
    m_info.points.clear();
    m_info.OnClearPoints();
    return common_end();
  }
  latlon_line_t& points = m_info.points;
  if (points.empty()) {
    terminate(true, true);
    return false;
  }
  points.pop_back();
  m_info.OnRemovePoint();
  // Taking away the last of three drawn points takes the second of two sides with it; a single
  // point has no side to remove.
  if (!m_info.distances.empty()) {
    m_info.distances.back().clear();
    m_info.distances.pop_back();
  }
  if (!points.empty()) {
    m_info.update_line(active_view3d());
    move(point);
    update_guidance();
    return true;
  }
  clear_shown();
  return common_end();
}

bool CKeloMeasureController::rectangle_passes_check() const {
  const latlon_line_t& p = m_info.points;
  if (p.size() != 4) return false;
  // Neighbouring corners must differ, so a rectangle without width or height fails.
  for (size_t i = 0; i < 4; ++i)
    if (p[i] == p[(i + 3) % 4]) return false;
  return true;
}

void CKeloMeasureController::finish_capture() {
  m_current.clear();
  m_total.clear();
  release_capture();
  m_hook.enable(false);
  terminate(false, false);
}

bool CKeloMeasureController::term() {
  if (m_rect_mode) {
    // on_term_finalize comes last, so it runs once the other checks have passed.
    if (m_corner_count != 2 || (has_flag(PolygonCheck) && !rectangle_passes_check()) || !can_terminate() ||
        !on_term_finalize()) {
      tool_services().beep();
      return false;
    }
    finish_capture();
    return true;
  }
  latlon_line_t& points = m_info.points;
  if (points.size() < m_info.min_count || (has_flag(PolygonCheck) && !check_polygon()) || !can_terminate() ||
      !on_term_finalize()) {
    tool_services().beep();
    return false;
  }
  // Redraws from the points alone, which removes the stretch to the cursor.
  m_info.update_line(active_view3d());
  if (m_info.closed) {
    m_info.set_line_close(true);
    // The closing side joins the list: after three clicks there are three distances.
    if (points.front() != points.back()) update_distance(points.front(), points.back(), nullptr, true);
  }
  finish_capture();
  return true;
}

bool CKeloMeasureController::on_term_finalize() { return true; }
bool CKeloMeasureController::check_polygon() const { return check_polygon_core(m_info.points); }
bool CKeloMeasureController::check_polygon(const latlon& location) const { return check_polygon_core(m_info.points, location); }
bool CKeloMeasureController::check_polygon_core(const latlon_line_t& points) const { return points.check_polygon(); }
bool CKeloMeasureController::check_polygon_core(const latlon_line_t& points, const latlon& location) const {
  return points.check_polygon(location, 1e-10);
}
bool CKeloMeasureController::fixup_rect(rect_2<double>&) const { return true; }
void CKeloMeasureController::after_move() {}
bool CKeloMeasureController::can_terminate() const { return true; }

bool CKeloMeasureController::normalize_point(latlon& location, bool clamp) {
  if (!m_rect_mode) return true;
  if (has_flag(LatLonRectangle) && (m_info.flags & MeshLevelMask)) {
    normalize_mic_mesh(location, m_info.flags & MeshLevelMask);
  } else if (has_flag(UtmRectangle) && std::fabs(location.lat) > utm_latitude_limit) {
    // A click beyond the limit is refused, while a mouse move is held at the limit so that the
    // rectangle keeps following.
    if (!clamp) return false;
    location.lat = std::copysign(utm_latitude_limit, location.lat);
  }
  return true;
}

void CKeloMeasureController::normalize_mic_mesh(latlon& location, int level_bits) {
  double lat_step = 0, lon_step = 0;  // thousandths of an arc-second
  switch (level_bits) {
    // 2400000 thousandths are 2400 seconds or 40 minutes of latitude, and 3600000 are 1 degree of
    // longitude. The next levels are 5 by 7.5 minutes and 30 by 45 seconds.
    case 0x100: lat_step = 2400000, lon_step = 3600000; break;
    case 0x200: lat_step = 300000, lon_step = 450000; break;
    case 0x300: lat_step = 30000, lon_step = 45000; break;
    default: return;
  }
  auto snap = [](double c, double step) {
    const double s = step / 3600000 * pi / 180;
    double r = std::fmod(c, s);
    // fmod keeps the sign of c. With a step of 1 degree, -0.3 gives a remainder of 0.7, and -0.3 -
    // 0.7 + 1 snaps to 0, the nearest line.
    if (r < 0) r += s;
    return c - r + (r >= s / 2 ? s : 0);
  };
  location.lat = snap(location.lat, lat_step);
  location.lon = snap(location.lon, lon_step);
}

// ---- messages

bool CKeloMeasureController::OnKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  switch (key) {
    case kwin::VK_BACK: {
      const view_window* window = hwnd();
      remove(window ? window->cursor_client_pos() : point2i{0, 0});
      return true;
    }
    case kwin::VK_RETURN:
      term();
      return true;
    case kwin::VK_CONTROL:
      // A repeated key-down finds the mode already on, and a shape already begun keeps the mode it
      // has.
      if (!has_flag(NoRectangle) && !m_rect_mode && !shape_in_progress()) switch_rect_mode(true);
      return false;
    case kwin::VK_ESCAPE:
      terminate(true, has_flag(EscapeForces));
      return true;
    default:
      return false;
  }
}

bool CKeloMeasureController::OnKeyUp(std::uint32_t key, std::uint32_t, std::uint32_t) {
  // A rectangle with its first corner placed outlives the release of Ctrl.
  if (key == kwin::VK_CONTROL && !has_flag(RectangleFirst) && m_rect_mode && m_corner_count <= 0) switch_rect_mode(false);
  return false;
}

bool CKeloMeasureController::OnLButtonDown(std::uint32_t, point2i point) {
  if (!pt_in_view(point)) {
    m_pressing = false;
    return true;
  }
  // While there are no points the press itself places one; after that a press just arms
  // OnLButtonUp, which adds the point.
  if (!m_info.points.empty()) {
    m_pressing = true;
    set_capture();
    m_hook.enable(true);
  } else {
    add(point);
  }
  return true;
}

bool CKeloMeasureController::OnLButtonUp(std::uint32_t, point2i point) {
  const glview_ptr& view = active_view3d();
  // The release counts when the press was made in the view and the capture is still held;
  // OnCancelMode and a press outside the view reset m_pressing. The release that ends a double
  // click adds nothing, because OnLButtonDblClk does not set the flag.
  if (m_pressing && has_capture() && view && view->has_capture() && pt_in_view(point)) add(point);
  m_pressing = false;
  return true;
}

bool CKeloMeasureController::OnLButtonDblClk(std::uint32_t, point2i point) {
  // The first click of the pair has already added its point, so term sees the full shape.
  if (pt_in_view(point)) term();
  return true;
}

bool CKeloMeasureController::OnRButtonDown(std::uint32_t, point2i point) {
  if (pt_in_view(point)) remove(point);
  return true;
}

bool CKeloMeasureController::OnMouseMove(std::uint32_t, point2i point) {
  move(point);
  return true;
}

void CKeloMeasureController::OnUpdateEffect(point2i cursor) { move(cursor); }

bool CKeloMeasureController::OnCancelMode() {
  m_pressing = false;
  return true;
}

bool CKeloMeasureController::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) {
  tool_services().set_cursor(LoadPlusCursor());
  return true;
}

}  // namespace Kelo
