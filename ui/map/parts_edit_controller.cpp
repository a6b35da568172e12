/*
 * Lets the user drag a placed model across the terrain, turn it and raise it. A button press
 * hit-tests the footprint and the two grips and remembers the grab; mouse moves then change the
 * shared Info, write the new place to the model, and call update_shape, which reads the model back
 * and redraws the markers. The Info is held by reference, so it must outlive the controller, and
 * its raise carries over to whoever uses it next. Angles are radians, except the heading in Info,
 * which is in degrees.
 */
#include "ui/map/parts_edit_controller.h"

#include <cmath>
#include <numbers>

#include "kernel/geo/globe.h"
#include "ui/controls/cursors.h"
#include "ui/controls/map_tool_services.h"
#include "platform/ui/win_types.h"

namespace Kelo {


namespace {

// This is 180 / pi, for converting between the model's heading in radians and Info's in degrees.
constexpr double degrees_per_radian = 57.29577951308232;

using vec = point_3<double>;
vec operator+(const vec& a, const vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec operator*(const vec& a, double k) { return {a.x * k, a.y * k, a.z * k}; }

double plane_distance(const latlon& a, const latlon& b) { return a.distance(b); }

}  // namespace

CKeloPartsEditController::Info::Info(CKeloModule& m, gls_parts& model, const color_4<float>& line, const color_4<float>& marker,
                       const color_4<float>& marker_back)
    : module(&m),
      footprint_markers(gls_points::create(gls_render_order_2)),
      rotate_grip(gls_point::create(gls_render_order_2)),
      height_grip(gls_point::create(gls_render_order_2)),
      outline(new gls_polyline),
      line_color(line),
      marker_color(marker),
      marker_back_color(marker_back),
      parts(&model) {
  footprint_markers->set_marker_type(0, 8);
  footprint_markers->set_color(marker, marker_back);
  rotate_grip->set_marker_type(0, 8);
  rotate_grip->set_color(color_4<float>{0, 1, 0, 1}, marker_back);
  height_grip->set_marker_type(0, 8);
  height_grip->set_color(color_4<float>{1, 1, 0, 1}, marker_back);
  outline->create(false, gls_render_order_0);
  // The footprint holds four corners without repeating the first, so the line has to close itself.
  outline->set_close(true);
  outline->set_color(line.red, line.green, line.blue, line.alpha);
  for (auto& p : bounds) p = {0, 0, 0};
}

void CKeloPartsEditController::Info::clear() {
  footprint_markers->clear();
  outline->clear();
  rotate_grip->clear();
  height_grip->clear();
  height_offset = 0;
}

// Returns false and leaves corners untouched when the model has no bounds or no place.
bool CKeloPartsEditController::placed_corners(const gls_parts& parts, point_3<double> (&corners)[8]) {
  gls_parts_bounds b;
  gls_parts_place place;
  if (!parts.get_bounds(b) || !parts.get_place(place)) return false;
  // The model's axes on the sphere: x east and y north turned by the
  // heading, z up.
  const latlonalt& at = place.position;
  vector_3<double> u{0, 0, 0};
  bl2g(at, u);
  const vec up{u.x, u.y, u.z};
  const vec east{-std::sin(at.lon), std::cos(at.lon), 0};
  // North is up crossed with east. At latitude and longitude 0, up is (1, 0, 0) and east (0, 1,
  // 0), which gives north (0, 0, 1).
  const vec north{up.y * east.z - up.z * east.y, up.z * east.x - up.x * east.z, up.x * east.y - up.y * east.x};
  const double c = std::cos(place.heading), s = std::sin(place.heading);
  // The heading turns counterclockwise from east: at 90 degrees the model's x points north and its
  // y points west.
  const vec x = east * c + north * s, y = north * c + east * -s;
  const vec origin = up * (kGlobeRadius + at.alt);
  for (int i = 0; i < 8; ++i) {
    // 0-3 the bottom ring, 4-7 the top ring above it.
    const int ring = i % 4;
    // The ring runs (min, min), (max, min), (max, max), (min, max). This order makes the footprint
    // a loop that does not cross itself and puts corners 0 and 2 on a diagonal, which the
    // constructor relies on for the radius.
    const double px = ring == 1 || ring == 2 ? b.max.x : b.min.x;
    const double py = ring >= 2 ? b.max.y : b.min.y;
    const double pz = i >= 4 ? b.max.z : b.min.z;
    corners[i] = origin + x * (px * place.scale) + y * (py * place.scale) + up * (pz * place.scale);
  }
  return true;
}

void CKeloPartsEditController::read_bounds() {
  placed_corners(*m_info.parts, m_info.bounds);
  for (int i = 0; i < 8; ++i) g2bl(m_info.bounds[i], m_info.bounds_alt[i]);
}

CKeloPartsEditController::CKeloPartsEditController(Info& info)
    : CKeloController(*info.module), m_info(info), m_hook(*info.module, this, false) {
  read_bounds();
  const double dlon = std::fabs(info.bounds_alt[0].lon - info.bounds_alt[2].lon);
  const double dlat = std::fabs(info.bounds_alt[0].lat - info.bounds_alt[2].lat);
  // The larger of the two extents is taken once, here, so the grips keep their distance while the
  // model turns.
  info.radius = dlon > dlat ? dlon : dlat;
  update_shape();
}

void CKeloPartsEditController::update_shape() {
  gls_parts_place place;
  m_info.parts->get_place(place);
  m_info.place = place.position;
  // Info keeps the altitude without the raise. A model at 120 with a raise of 20 is stored as 100,
  // and OnMouseMove adds the raise again before it places the model.
  m_info.place.alt -= m_info.height_offset;
  m_info.heading.value = place.heading * degrees_per_radian;
  read_bounds();
  m_info.footprint.clear();
  for (int i = 0; i < 4; ++i) m_info.footprint.push_back(m_info.bounds_alt[i]);
  view3d* view = active_view3d().get();
  m_info.footprint_markers->set_points(view, m_info.footprint);
  m_info.outline->set_line(view, m_info.footprint);
  const double h = place.heading, r = m_info.radius;
  // The rotation grip circles the place at one radius, due east at heading 0 and due north at 90
  // degrees.
  m_info.rotate_position = {m_info.place.lat + r * std::sin(h), m_info.place.lon + r * std::cos(h)};
  // The height grip slides east with the raise: one radius away at 0, two radii away at 50.
  m_info.height_position = {m_info.place.lat, m_info.place.lon + r + r * m_info.height_offset / 50};
  m_info.rotate_grip->set_point(view, m_info.rotate_position);
  m_info.height_grip->set_point(view, m_info.height_position);
}

bool CKeloPartsEditController::hittest(const latlonalt& position, hittest_info& out) const {
  // Clearing the result first means a miss reports none, which also resets the hover state.
  out = {};
  const glview_ptr& view = active_view3d();
  if (!view) return false;
  const double t = view->pixel_span_at(8, position.alt, view3d_active_pane);
  const latlon at = position;
  // The grips are tried before the footprint, and rotation before height, so the earlier test wins
  // where they overlap. The reach is twice the span of 8 pixels, which ties it to the screen and
  // not to the ground.
  if (plane_distance(at, m_info.rotate_position) <= 2 * t) {
    out.type = hittest_info::rotate;
  } else if (plane_distance(at, m_info.height_position) <= 2 * t) {
    out.type = hittest_info::height;
  } else if (m_info.footprint.contains(at)) {
    out.type = hittest_info::move;
    // The offset keeps the grabbed spot under the cursor. With the place at 0.50 and the press at
    // 0.52 it is -0.02, so dragging to 0.55 puts the place at 0.53.
    out.offset = m_info.place - position;
  } else {
    return false;
  }
  out.position = position;
  return true;
}

bool CKeloPartsEditController::to_position(const point2i& point, latlonalt& position) const {
  const glview_ptr& view = active_view3d();
  return view && view->screen_to_latlonalt(point, position, view3d_active_pane);
}

bool CKeloPartsEditController::OnLButtonDown(std::uint32_t, point2i point) {
  m_grab = {};
  // A press outside the view counts as handled but starts no drag; one that finds no position
  // beeps and is passed on.
  if (!pt_in_view(point)) return true;
  latlonalt position;
  if (!to_position(point, position)) {
    tool_services().beep();
    return false;
  }
  if (hittest(position, m_grab)) {
    // Capture and auto-scroll last as long as the grab; OnLButtonUp ends both.
    set_capture();
    m_hook.enable(true);
  }
  return true;
}

bool CKeloPartsEditController::OnMouseMove(std::uint32_t, point2i point) {
  latlonalt position;
  if (!pt_in_view(point) || !to_position(point, position)) return false;
  latlonalt& place = m_info.place;
  switch (m_grab.type) {
    case hittest_info::move:
      place.lat = position.lat + m_grab.offset.lat;
      place.lon = position.lon + m_grab.offset.lon;
      place.alt = position.alt + m_info.height_offset;
      break;
    case hittest_info::rotate:
      // Reverses the rotation grip's formula in update_shape: a cursor straight north of the place
      // gives 90 degrees.
      m_info.heading.value = std::atan2(position.lat - place.lat, position.lon - place.lon) * degrees_per_radian;
      place.alt = position.alt + m_info.height_offset;
      break;
    case hittest_info::height:
      // Reverses the height grip's formula: a cursor two radii east gives 50, one radius gives 0,
      // and anything nearer lowers the model.
      m_info.height_offset = (position.lon - place.lon - m_info.radius) * 50 / m_info.radius;
      // The full raise can be added on every move without piling up, because update_shape takes it
      // off again.
      place.alt = place.alt + m_info.height_offset;
      break;
    default:
      // With no grab the move just refreshes the hover state that OnSetCursor reads.
      hittest(position, m_hover);
      return true;
  }
  gls_parts_place placed;
  // Starting from the current place preserves the fields this tool does not edit, such as the
  // scale. The tilt is set to 0, so a drag levels the model.
  m_info.parts->get_place(placed);
  placed.position = place;
  placed.heading = m_info.heading.value / degrees_per_radian;
  placed.tilt = 0;
  m_info.parts->set_place(active_view3d().get(), placed);
  // Must follow set_place, since it reads the place back from the model.
  update_shape();
  return true;
}

void CKeloPartsEditController::OnUpdateEffect(point2i) {}

bool CKeloPartsEditController::OnLButtonUp(std::uint32_t, point2i) {
  // Without a grab nothing was captured, so there is nothing to release.
  if (m_grab.type == hittest_info::none) return false;
  m_grab = {};
  update_shape();
  release_capture();
  m_hook.enable(false);
  return true;
}

bool CKeloPartsEditController::OnLButtonDblClk(std::uint32_t, point2i) { return true; }
bool CKeloPartsEditController::OnRButtonDown(std::uint32_t, point2i) { return true; }

bool CKeloPartsEditController::OnKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  switch (key) {
    case kwin::VK_BACK:
    case kwin::VK_ESCAPE: terminate(true, false); return true;
    case kwin::VK_RETURN:
      // Return may arrive in the middle of a drag, so the capture and auto-scroll end before the
      // tool does.
      release_capture();
      m_hook.enable(false);
      terminate(false, false);
      return true;
    default: return false;
  }
}

bool CKeloPartsEditController::OnKeyUp(std::uint32_t key, std::uint32_t, std::uint32_t) { return key == kwin::VK_CONTROL; }

bool CKeloPartsEditController::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) {
  // The hover state stands still during a drag, so the cursor keeps the shape it had when the grip
  // was picked.
  switch (m_hover.type) {
    case hittest_info::move: tool_services().set_cursor(LoadMoverCursor()); break;
    case hittest_info::rotate: tool_services().set_cursor(LoadPlusCursor()); break;
    case hittest_info::height: tool_services().set_cursor(LoadPointMoverOffCursor()); break;
    default: tool_services().set_cursor(LoadArrowNormalCursor()); break;
  }
  return true;
}

}  // namespace Kelo
