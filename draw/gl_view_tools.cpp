// The defaults of the map tools' view operations, over the view's own
// hit test, viewport, camera and display parameters.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>


#include "draw/gl_view.h"

namespace Kelo {

namespace {
constexpr double earth_radius = 6370000.0;
// One scroll step moves the view by this many pixels.
constexpr double scroll_step_pixels = 8.0;
}  // namespace

// A map tool holds the mouse between its clicks in name only. A press in
// the view already keeps the moves and the release of its drag there; a
// pointer grab held from one click to the next would take the clicks meant
// for the menu bar and the panes, and scroll the map toward them, until the
// tool ended.
bool glview::set_capture() {
  if (!capture_window()) return false;
  m_tool_capture = true;
  return true;
}

bool glview::release_capture() {
  if (!m_tool_capture) return false;
  m_tool_capture = false;
  return true;
}

bool glview::has_capture() const { return m_tool_capture && capture_window(); }

bool glview::get_view_rect(rect2i& rect, view3d_pane_id pane) const {
  int left = 0, top = 0, right = 0, bottom = 0;
  if (!get_viewport(left, top, right, bottom, pane)) return false;
  rect = {left, top, right, bottom};
  return true;
}

namespace {

// Whether a point found in pane `at` answers a question about pane `asked`
// (-2 the active pane, another negative value any pane). The ground under
// the overview inset, which lies over the active pane, is not the active
// pane's: the map tools get no point there.
bool found_in_asked_pane(const glview& view, view3d_pane_id asked, view3d_pane_id at) {
  if (asked == view3d_active_pane) return at == view.active_pane();
  return asked < 0 || at == asked;
}

}  // namespace

bool glview::screen_to_latlonalt(const point2i& point, latlonalt& position, view3d_pane_id pane) const {
  latlonalt p;
  view3d_pane_id at = -1;
  if (!hit_test(view3d_point{point.x, point.y}, p, at)) return false;
  if (!found_in_asked_pane(*this, pane, at)) return false;
  if (!std::isfinite(p.lat) || !std::isfinite(p.lon) || !std::isfinite(p.alt)) return false;
  position = p;
  return true;
}

bool glview::screen_to_terrain(const point2i& point, latlon& position, view3d_pane_id pane) const {
  latlonalt p;
  if (!screen_to_latlonalt(point, p, pane)) return false;
  position = p;
  return true;
}

double glview::pixel_span(double pixels, view3d_pane_id pane) const {
  return pixels_to_metres(pixels, pane) / earth_radius;
}

double glview::pixel_span_at(double pixels, double altitude, view3d_pane_id pane) const {
  view3d_camera camera;
  int left = 0, top = 0, right = 0, bottom = 0;
  if (!get_camera(camera, pane) || !get_viewport(left, top, right, bottom, pane) || bottom <= top)
    return pixel_span(pixels, pane);
  // The eye's height over a point at that altitude below it.
  const double distance = std::max(camera.eye.alt - (earth_radius + altitude), 1.0);
  const double fovy = camera.fovy.value * std::numbers::pi / 180;
  const double metres = pixels * 2 * distance * std::tan(fovy / 2) / (bottom - top);
  return metres / earth_radius;
}

bool glview::hit_test(const point2i& point, ht_primitive_id& id, view3d_pane_id pane) const {
  latlonalt p;
  view3d_pane_id at = -1;
  id = ht_primitive_id{};
  if (!hit_test(view3d_point{point.x, point.y}, p, at)) return false;
  if (!found_in_asked_pane(*this, pane, at)) return false;
  id.kind = ht_primitive_id::terrain;
  id.pane = at;
  return true;
}

void glview::scroll_toward(double dx, double dy, const void*) {
  const double length = std::hypot(dx, dy);
  if (!(length > 0) || !std::isfinite(length)) return;
  camera_parameter3d camera;
  if (!get_camera(camera, view3d_active_pane)) return;
  const double step = pixel_span(scroll_step_pixels, view3d_active_pane);
  if (!(step > 0)) return;
  // Screen right and up turned by the camera's heading.
  const double h = camera.heading.value;
  const double east = (dx * std::cos(h) - dy * std::sin(h)) / length;
  const double north = (dx * std::sin(h) + dy * std::cos(h)) / length;
  const double half_pi = std::numbers::pi / 2;
  camera.location.lat = std::clamp(camera.location.lat + north * step, -half_pi + 1e-6, half_pi - 1e-6);
  camera.location.lon = std::remainder(camera.location.lon + east * step / std::max(std::cos(camera.location.lat), 1e-6),
                                       2 * std::numbers::pi);
  move_camera(camera, false, 0, 0, view3d_active_pane, true);
}

void glview::set_panel_text(int panel, const char16_t* text, size_t length) {
  if (panel < 0 || panel > 1) return;
  m_panel_text[panel] = text ? CKeloString(text, int(std::min<size_t>(length, std::numeric_limits<int>::max())))
                             : CKeloString();
  redraw();
}

void glview::clear_panel_text(int panel) {
  if (panel < 0 || panel > 1) return;
  m_panel_text[panel].Empty();
  redraw();
}

void glview::set_credit_text(const CKeloString& text) {
  if (text == m_credit_text) return;
  m_credit_text = text;
  redraw();
}

CKeloString glview::panel_text(int panel) const {
  return panel >= 0 && panel <= 1 ? m_panel_text[panel] : CKeloString();
}

uint32_t glview::display_flags() const {
  view3d_display_params params;
  return get_display_params(params) ? params.show_flags : 0;
}

bool glview::get_status_panel_info(int position, view3d_status_panel_info& info) const {
  if (position < 0 || position >= view3d_status_panel_count) return false;
  info = view3d_status_panel_info{};
  return false;
}

bool glview::renderToBitmap(const size2i& size, render_bitmap_context& context, render_bitmap_info& info,
                            const systime&, const systime*, view3d_pane_id pane) {
  info = render_bitmap_info{};
  if (!context.pixels() || size.cx <= 0 || size.cy <= 0 || size.cx > context.width() || size.cy > context.height())
    return false;
  view3d_pane_id ids[4] = {-1, -1, -1, -1};
  const int count = std::clamp(pane_ids(ids), 0, 4);
  if (pane >= 0 && std::find(ids, ids + count, pane) == ids + count) return false;
  view3d_surface surface{context.pixels(), size.cx, size.cy, context.stride(), context.pixel_aspect()};
  if (!render(surface, size, context.resolution())) return false;
  fill_render_report(size, pane, info);
  return true;
}

view3d_pane_id glview::active_pane() const {
  view3d_pane_id ids[4] = {-1, -1, -1, -1};
  const int count = std::clamp(pane_ids(ids), 0, 4);
  rect2i current, r;
  if (!get_view_rect(current, view3d_active_pane)) return 0;
  for (int i = 0; i < count; ++i)
    if (get_view_rect(r, ids[i]) && r.left == current.left && r.top == current.top && r.right == current.right &&
        r.bottom == current.bottom)
      return ids[i];
  return 0;
}

void glview::fill_render_report(const size2i& size, view3d_pane_id only, render_bitmap_info& info) const {
  view3d_pane_id ids[4] = {-1, -1, -1, -1};
  const int count = std::clamp(pane_ids(ids), 0, 4);
  rect2i window{0, 0, size.cx, size.cy}, current{0, 0, 0, 0};
  if (get_view_rect(current, view3d_active_pane) && current.right > current.left && current.bottom > current.top)
    window = current;
  const view3d_pane_id active = active_pane();
  // Pane rectangles are the window's, scaled to the picture.
  const double sx = double(size.cx) / (window.right - window.left);
  const double sy = double(size.cy) / (window.bottom - window.top);
  auto scaled_x = [&](int x) { return int(std::lround((x - window.left) * sx)); };
  auto scaled_y = [&](int y) { return int(std::lround((y - window.top) * sy)); };
  for (int i = 0; i < count && info.pane_count < render_bitmap_info::max_panes; ++i) {
    rect2i r;
    if ((only >= 0 && ids[i] != only) || !get_view_rect(r, ids[i])) continue;
    render_bitmap_info::pane_info& p = info.panes[info.pane_count];
    p.id = ids[i];
    p.rect = {scaled_x(r.left), scaled_y(r.top), scaled_x(r.right), scaled_y(r.bottom)};
    camera_parameter3d camera;
    if (get_camera(camera, ids[i])) {
      p.heading = camera.heading.value;
      p.a = camera.fovy.value * std::numbers::pi / 360;
      const double metres = pixels_to_metres(r.bottom - r.top, ids[i]);
      if (metres > 0 && std::tan(p.a) > 0) p.d = metres / (2 * std::tan(p.a));
    }
    if (ids[i] == active) info.active_pane = info.pane_count;
    ++info.pane_count;
  }
  for (int k = 0; k < 2; ++k) info.acknowledgement_mask[k] = acknowledgement_mask(k + 2);
}

uint32_t glview::acknowledgement_mask(int) const { return 0; }

bool render_bitmap_context::create(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  m_pixels.assign(size_t(width) * size_t(height) * 4, 0);
  m_width = width;
  m_height = height;
  return true;
}

}  // namespace Kelo
