/*
 * Lets the user drag the sides and corners of a rectangle on the map. The rectangle is kept as a
 * min/max pair in one of three coordinate systems: longitude and latitude, a UTM zone, or an
 * azimuthal plane around its own center. InitRect derives it from the given outline. A press on an
 * edge stores the hit in m_grab, each mouse move passes through UpdateRectangle, and UpdateShape
 * turns an accepted rectangle back into four corners, the drawn line and eight handles. The
 * rectangle, zone and center in m_info belong together and must change together.
 */
#include "ui/map/edit_rectangle_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/geo/transverse_mercator.h"
#include "kernel/geo/world_projection.h"
#include "kernel/xml/handler_view.h"
#include "ui/controls/cursors.h"
#include "ui/map/map_texts.h"
#include "ui/map/sphere_interpolate.h"

namespace Kelo {


namespace {

using std::numbers::pi;
constexpr double latlon_minimum = 1.5698587127158557e-10;  // about 1 mm
// The smallest width and height in the two plane systems, which keeps a dragged edge from meeting
// the opposite one.
constexpr double plane_minimum = 0.001;
constexpr double utm_latitude_limit = 1.4660765716752369;  // 84 degrees
constexpr std::uint32_t key_enter = 13, key_escape = 27;

proj_azeq azimuthal_plane(const latlon& center) { return proj_azeq(3185000, 3185000, {center.lat}, {center.lon}, {pi}); }

// Does not report whether the projection succeeded; UpdateRectangle calls bl2xy itself because it
// has to know.
point_2<double> project(const proj_azeq& plane, const latlon& p) {
  point_2<double> xy{0, 0};
  plane.bl2xy(p, xy, true);
  return xy;
}

latlon unproject(const proj_azeq& plane, const point_2<double>& xy) {
  latlon p{0, 0};
  plane.xy2bl(xy, p, true);
  return p;
}

// Into (-pi, pi]; -pi itself becomes pi.
double wrap_pi(double x) {
  if (x <= -pi || x > pi) {
    // fmod keeps the sign and leaves a value between -2 pi and 2 pi, so a single correction is
    // enough: 10 becomes 3.717 and then -2.566.
    x = std::fmod(x, 2 * pi);
    if (x <= -pi) x += 2 * pi;
    if (x > pi) x -= 2 * pi;
  }
  return x;
}

// xy must not be empty, as the first point seeds the result; both callers check n > 0.
rect_2<double> bounds_of(const std::vector<point_2<double>>& xy) {
  rect_2<double> r{xy[0], xy[0]};
  for (const point_2<double>& p : xy) {
    r.min.x = std::min(r.min.x, p.x), r.min.y = std::min(r.min.y, p.y);
    r.max.x = std::max(r.max.x, p.x), r.max.y = std::max(r.max.y, p.y);
  }
  return r;
}

bool same_rect(const rect_2<double>& a, const rect_2<double>& b) {
  return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

}  // namespace

CKeloEditRectangleController::Info::Info(CKeloModule& m, int f, const latlon_line_t& initial, const shape_line_style& style,
                       int pane_mask, unsigned utm_zone)
    : module(&m), flags(f), outline(initial), zone(utm_zone) {
  polyline = intrusive_ptr<gls_polyline>(new gls_polyline);
  polyline->create(false, gls_render_order_0);
  polyline->set_linestyle(style);
  polyline->set_pane_mask(static_cast<std::uint32_t>(pane_mask));
  polyline->set_close(true);
  handles = gls_points::create(gls_render_order_2);
  handles->set_color(color_4<float>{1, 1, 1, 1}, color_4<float>{0, 0, 0, 1});
  handles->set_marker_type(0, 8);
  handles->set_pane_mask(static_cast<std::uint32_t>(pane_mask));
}

CKeloEditRectangleController::CKeloEditRectangleController(Info& info)
    : CKeloController(*info.module), m_info(&info), m_hook(*info.module, this, false) {
  InitRect();
}

CKeloEditRectangleController::~CKeloEditRectangleController() = default;

// Four points are read in the order UpdateShape writes them, so in the plane systems points 0 and
// 2 are the min and max corners. Other counts give the bounding box of the points.
void CKeloEditRectangleController::InitRect() {
  const latlon_line_t& p = m_info->outline;
  const size_t n = p.size();
  rect_2<double>& rect = m_info->rect;
  if (is_latlon()) {
    if (n == 0) return;
    const latlon_range b(p.data(), n);
    double x0 = b.min.lon, x1 = b.max.lon;
    // Longitudes more than pi apart: the rectangle runs across the
    // 180-degree meridian, from the larger to the smaller plus 2 pi.
    if (x1 - x0 > pi) x0 = b.max.lon, x1 = b.min.lon + 2 * pi;
    rect = {{x0, b.min.lat}, {x1, b.max.lat}};
    return;
  }
  if (is_utm()) {
    CTmUTM utm(1, false);
    // When Init refuses the stored zone, one is chosen from the outline and written back, so the
    // later steps use the same zone.
    if (!utm.Init(m_info->zone, false)) {
      if (n == 4) {
        // Each diagonal has its own midpoint, and near a zone border the two can fall into
        // different zones.
        const unsigned a = CTmUTM::NearestZone((p[0] + p[2]) * 0.5);
        const unsigned b = CTmUTM::NearestZone((p[1] + p[3]) * 0.5);
        unsigned chosen = b;
        if (a != b) {
          // The zone in which the plane corner (east of 2, north of 0) lands
          // nearer to point 1.
          auto miss = [&](unsigned zone) {
            const CTmUTM z(zone, false);
            const point_2<double> q0 = z.bl2xy(p[0]), q2 = z.bl2xy(p[2]);
            return z.xy2bl(point_2<double>{q2.x, q0.y}).distance(p[1]);
          };
          if (miss(a) < miss(b)) chosen = a;
        }
        m_info->zone = chosen;
      } else {
        m_info->zone = CTmUTM::NearestZone(n ? latlon_range(p.data(), n).center() : latlon{0, 0});
      }
      utm.Init(m_info->zone, false);
    }
    if (n == 4) {
      rect = {utm.bl2xy(p[0]), utm.bl2xy(p[2])};
    } else if (n > 0) {
      std::vector<point_2<double>> xy;
      for (const latlon& q : p) xy.push_back(utm.bl2xy(q));
      rect = bounds_of(xy);
    }
    return;
  }
  latlon& center = m_info->center;
  if (n == 4) {
    // A plain mean of longitudes 3.0 and -3.0 would be 0, on the far side of the globe; the
    // midpoint on the sphere avoids that.
    center = sphere_midpoint(p[0], p[2]);
  } else {
    center = n ? latlon_range(p.data(), n).center() : latlon{0, 0};
  }
  center.normalize_pi();
  const proj_azeq plane = azimuthal_plane(center);
  if (n == 4) {
    rect = {project(plane, p[0]), project(plane, p[2])};
  } else if (n > 0) {
    std::vector<point_2<double>> xy;
    for (const latlon& q : p) xy.push_back(project(plane, q));
    rect = bounds_of(xy);
  } else {
    rect = {{0, 0}, {0, 0}};
  }
}

// The first UpdateShape call also reduces the outline to exactly four corners, even if nothing is
// dragged.
void CKeloEditRectangleController::OnStart() {
  CKeloController::OnStart();
  UpdateShape();
  UpdateGuidance();
}

void CKeloEditRectangleController::UpdateGuidance() { set_guidance(map_text::text(map_text::enterToConfirm)); }

bool CKeloEditRectangleController::NormalizePoint(latlon& position) {
  if (is_utm()) position.lat = std::clamp(position.lat, -utm_latitude_limit, utm_latitude_limit);
  return true;
}

// A false result would make UpdateRectangle drop the move, and a change to the argument would
// become part of the new rectangle. This version accepts every rectangle as it is.
bool CKeloEditRectangleController::FixupRect(rect_2<double>&) { return true; }

void CKeloEditRectangleController::BeginDrag() {
  set_capture();
  m_hook.enable(true);
}

// Also runs from OnCancelMode, where no drag may be active or the capture may be gone, hence the
// test before the release.
void CKeloEditRectangleController::EndDrag() {
  m_grab = {};
  if (has_capture()) release_capture();
  m_hook.enable(false);
}

bool CKeloEditRectangleController::to_position(const point2i& point, latlonalt& position) const {
  const glview_ptr& view = active_view3d();
  return view && view->screen_to_latlonalt(point, position, view3d_active_pane);
}

// Adds one bit for each axis at most, so opposite edges are never held together and a corner gives
// two bits, such as West and South. On a rectangle narrower than the tolerance, West and South
// win.
void CKeloEditRectangleController::UpdateHitTestInfo(const point_2<double>& p, const point_2<double>& t, HitTestInfo& hit) const {
  double x0 = m_info->rect.min.x, x1 = m_info->rect.max.x;
  // A stored edge can lie beyond pi: 3.283 wraps to -3.0 and then matches a cursor at that
  // longitude.
  if (is_latlon()) x0 = wrap_pi(x0), x1 = wrap_pi(x1);
  const rect_2<double>& r = m_info->rect;
  if (std::fabs(p.x - x0) <= t.x) {
    hit.edges |= HitTestInfo::West;
  } else if (std::fabs(p.x - x1) <= t.x) {
    hit.edges |= HitTestInfo::East;
  }
  if (std::fabs(p.y - r.min.y) <= t.y) {
    hit.edges |= HitTestInfo::South;
  } else if (std::fabs(p.y - r.max.y) <= t.y) {
    hit.edges |= HitTestInfo::North;
  }
}

bool CKeloEditRectangleController::HitTest(const point2i& point, HitTestInfo& hit) {
  // UpdateHitTestInfo only adds bits, so those of an earlier test must go first.
  hit.edges = 0;
  latlonalt position;
  if (!pt_in_view(point) || !to_position(point, position)) return false;
  const glview_ptr& view = active_view3d();
  // Twice the span of 8 pixels at the altitude under the cursor. It is used as an angle, so the
  // plane systems below convert it by projecting a point t north and t east of their origin.
  const double t = 2 * view->pixel_span_at(8, position.alt, view3d_active_pane);
  if (is_latlon()) {
    UpdateHitTestInfo({position.lon, position.lat}, {t, t}, hit);
  } else if (is_utm()) {
    CTmUTM utm(1, false);
    utm.Init(m_info->zone, false);
    const latlon origin = utm.Origin();
    const point_2<double> o = utm.bl2xy(latlon{origin.lat + t, origin.lon + t});
    const point_2<double> tol{o.x - utm.Offset().x, o.y - utm.Offset().y};
    UpdateHitTestInfo(utm.bl2xy(position), tol, hit);
  } else {
    const proj_azeq plane = azimuthal_plane(m_info->center);
    const point_2<double> o = project(plane, m_info->center + latlon{t, t});
    UpdateHitTestInfo(project(plane, position), {std::fabs(o.x), std::fabs(o.y)}, hit);
  }
  return hit.edges != 0;
}

void CKeloEditRectangleController::update_edges(rect_2<double>& r, const point_2<double>& p, double minimum) const {
  if (m_grab.edges & HitTestInfo::West) {
    // The edge stops just short of its opposite and never crosses it: with r.max.x at 10, a
    // pointer at 12 gives 9.999.
    r.min.x = std::min(p.x, r.max.x - minimum);
  } else if (m_grab.edges & HitTestInfo::East) {
    r.max.x = std::max(p.x, r.min.x + minimum);
  }
  if (m_grab.edges & HitTestInfo::South) {
    r.min.y = std::min(p.y, r.max.y - minimum);
  } else if (m_grab.edges & HitTestInfo::North) {
    r.max.y = std::max(p.y, r.min.y + minimum);
  }
}

// Works on a copy and stores it only after every check has passed, so a rejected position leaves
// the last good rectangle in place.
bool CKeloEditRectangleController::UpdateRectangle(latlon position) {
  if (!NormalizePoint(position)) return false;
  rect_2<double> r = m_info->rect;
  if (is_latlon()) {
    double lon = position.lon;
    const int edges = m_grab.edges;
    if (edges & (HitTestInfo::West | HitTestInfo::East)) {
      const double edge = edges & HitTestInfo::West ? r.min.x : r.max.x;
      // Picks the turn of the longitude that lies nearest the held edge: with the edge at 3.1, a
      // pointer at -3.1 counts as 3.183, so the drag carries on across the meridian.
      if (lon - edge > pi) {
        lon -= 2 * pi;
      } else if (lon - edge < -pi) {
        lon += 2 * pi;
      }
      if (edges & HitTestInfo::West) {
        // The width stays between the minimum and pi. InitRect takes any span above pi as one that
        // crosses the meridian, so a wider rectangle would not be read back the same.
        r.min.x = std::max(std::min(lon, r.max.x - latlon_minimum), r.max.x - pi);
      } else {
        r.max.x = std::min(std::max(lon, r.min.x + latlon_minimum), r.min.x + pi);
      }
      // Shifts the rectangle by a full turn once all of it lies beyond the meridian: 3.2 to 3.5
      // becomes -3.083 to -2.783. One that still straddles the meridian stays.
      if (r.min.x > pi) {
        r.min.x -= 2 * pi, r.max.x -= 2 * pi;
      } else if (r.max.x < -pi) {
        r.min.x += 2 * pi, r.max.x += 2 * pi;
      }
    }
    if (edges & HitTestInfo::South) {
      r.min.y = std::min(position.lat, r.max.y - latlon_minimum);
    } else if (edges & HitTestInfo::North) {
      r.max.y = std::max(position.lat, r.min.y + latlon_minimum);
    }
  } else if (is_utm()) {
    const CTmUTM utm(m_info->zone, false);
    update_edges(r, utm.bl2xy(position), plane_minimum);
    latlon corners[4];
    if (!utm.CheckValid(r, corners)) return false;
  } else {
    point_2<double> xy;
    if (!azimuthal_plane(m_info->center).bl2xy(position, xy, true)) return false;
    update_edges(r, xy, plane_minimum);
  }
  // FixupRect comes before the comparison because it may change r; an unchanged rectangle needs no
  // redraw.
  if (!FixupRect(r) || same_rect(r, m_info->rect)) return false;
  m_info->rect = r;
  UpdateShape();
  return true;
}

void CKeloEditRectangleController::UpdateShape() {
  latlon_line_t& c = m_info->outline;
  c.resize(4);
  latlon m[4];
  rect_2<double>& r = m_info->rect;
  latlon_line_t shown;
  if (is_latlon()) {
    // Counterclockwise from the southwest corner, with m[i] halfway between corner i and the next,
    // so m[3] lies between 3 and 0.
    c[0] = {r.min.y, r.min.x};
    c[1] = {r.min.y, r.max.x};
    c[2] = {r.max.y, r.max.x};
    c[3] = {r.max.y, r.min.x};
    for (int i = 0; i < 4; ++i) m[i] = (c[size_t(i)] + c[size_t((i + 1) % 4)]) * 0.5;
    shown = c;
  } else if (is_utm()) {
    const CTmUTM utm(m_info->zone, false);
    // The middles are taken in the plane, where the edges are straight, and only then converted.
    const double xm = (r.min.x + r.max.x) / 2, ym = (r.min.y + r.max.y) / 2;
    const point_2<double> corner_xy[4] = {{r.min.x, r.min.y}, {r.max.x, r.min.y}, {r.max.x, r.max.y}, {r.min.x, r.max.y}};
    const point_2<double> mid_xy[4] = {{xm, r.min.y}, {r.max.x, ym}, {xm, r.max.y}, {r.min.x, ym}};
    for (int i = 0; i < 4; ++i) {
      c[size_t(i)] = utm.xy2bl(corner_xy[i]);
      c[size_t(i)].normalize_pi();
      m[i] = utm.xy2bl(mid_xy[i]);
      m[i].normalize_pi();
    }
    shown = utm.split(r);
  } else {
    // The rectangle is relative to the center, so both corners must be read with the old plane
    // before the center moves, then projected onto the new one. An x range of -100 to 300 becomes
    // about -200 to 200.
    const proj_azeq old_plane = azimuthal_plane(m_info->center);
    c[0] = unproject(old_plane, r.min);
    c[2] = unproject(old_plane, r.max);
    m_info->center = sphere_midpoint(c[0], c[2]);
    const proj_azeq plane = azimuthal_plane(m_info->center);
    r = {project(plane, c[0]), project(plane, c[2])};
    c[1] = unproject(plane, {r.max.x, r.min.y});
    c[3] = unproject(plane, {r.min.x, r.max.y});
    for (int i = 0; i < 4; ++i) m[i] = sphere_midpoint(c[size_t(i)], c[size_t((i + 1) % 4)]);
    shown = c;
  }
  const glview_ptr& view = active_view3d();
  m_info->polyline->set_line(view.get(), shown);
  const latlon handles[8] = {c[0], c[1], c[2], c[3], m[0], m[1], m[2], m[3]};
  m_info->handles->set_points(view.get(), handles, 8);
}

bool CKeloEditRectangleController::OnLButtonDown(std::uint32_t, point2i point) {
  if (!HitTest(point, m_grab)) return false;
  BeginDrag();
  return true;
}

// Returns true during a drag even if the rectangle did not change; without a held edge the move is
// not handled.
bool CKeloEditRectangleController::OnMouseMove(std::uint32_t, point2i point) {
  if (m_grab.edges == 0) return false;
  latlonalt position;
  if (!clamp_to_view(point) || !to_position(point, position)) return false;
  UpdateRectangle(position);
  return true;
}

// Repeats the move for the given cursor, so a held edge is placed again without a mouse message.
void CKeloEditRectangleController::OnUpdateEffect(point2i cursor) { OnMouseMove(0, cursor); }

bool CKeloEditRectangleController::OnLButtonUp(std::uint32_t, point2i) {
  if (m_grab.edges == 0) return false;
  EndDrag();
  return true;
}

bool CKeloEditRectangleController::OnCancelMode() {
  EndDrag();
  return true;
}

bool CKeloEditRectangleController::OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  if (key == key_enter || key == key_escape) {
    // The first argument is true only for Escape, which sets cancelling apart from confirming with
    // Enter.
    terminate(key == key_escape, false);
    return true;
  }
  return CKeloController::OnKeyDown(key, repeat, flags);
}

bool CKeloEditRectangleController::OnSetCursor(view_window* window, std::uint32_t, std::uint32_t) {
  const view_window* w = window ? window : hwnd();
  // A local result is used, so testing for the cursor does not disturb the edges held in m_grab.
  HitTestInfo hit;
  if (!w || !HitTest(w->cursor_client_pos(), hit)) return false;
  int direction = 0;
  switch (hit.edges) {
    case 1: case 4: direction = 2; break;
    case 2: case 8: direction = 0; break;
    case 3: case 12: direction = 3; break;
    default: direction = 1; break;  // 6, 9
  }
  double h = 0;
  camera_parameter3d camera;
  const glview_ptr& view = active_view3d();
  if (view && view->get_camera(camera, view3d_active_pane)) h = camera.heading.value;
  h = std::fmod(-h, 2 * pi);
  if (h < 0) h += 2 * pi;
  // Turns the arrow with the camera in steps of 45 degrees; arrows repeat after 180, hence the
  // remainder by 4. At a heading of 90 degrees h is 270, the step is 6, and a west edge with
  // direction 2 gives index 0, the north-south arrow.
  const int index = (int(std::floor((h * 57.29577951308232 + 22.5) / 45)) + direction) % 4;
  static kwin::HICON (*const loaders[4])() = {LoadSizeNSCursor, LoadSizeNWSECursor, LoadSizeWECursor,
                                                      LoadSizeNESWCursor};
  tool_services().set_cursor(loaders[index]());
  return true;
}

}  // namespace Kelo
