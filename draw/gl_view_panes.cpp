// The GL view's panes: their layout by the pane style, the wide map, the
// active pane, and animated camera moves.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "draw/gl_view_impl.h"

namespace Kelo::draw {

namespace {
// The wide map: this share of the window's width and height, at most this
// many pixels, this far in from the corner (its frame lies in the margin),
// its icons and texts at this share of their size, and this many times the
// active pane's eye distance up, but never so far that the globe fills less
// than this share of its height (from a high eye the map would show a dot).
constexpr double wide_share = 0.25;
constexpr int wide_most_width = 320, wide_most_height = 240;
constexpr int wide_margin = 8;
constexpr float wide_label_scale = 0.75f;
constexpr double wide_range_factor = 8;
constexpr double wide_min_range = 20000;
constexpr double wide_globe_share = 0.9;
constexpr double wide_globe_radius = 6378137;

// The eye's distance from the ground at which the globe spans the share of
// a field of view (degrees).
double globe_filling_range(double fovy_degrees) {
  const double half = wide_globe_share * fovy_degrees / 2 * std::numbers::pi / 180;
  return wide_globe_radius / std::sin(half) - wide_globe_radius;
}
}  // namespace

int glview_impl::pane_of(view3d_pane_id pane) const {
  if (pane == view3d_active_pane) return m_active;
  return pane >= 0 && pane < pane_count ? int(pane) : -1;
}

int glview_impl::split_count() const {
  switch (m_settings.u8(0x14)) {
    case 1:
    case 2:
      return 2;
    case 3:
      return 4;
    default:
      return 1;
  }
}

bool glview_impl::shown(int pane) const {
  if (pane == view3d_wide_map_pane) return (m_display.show_flags & wide_map_flag) != 0;
  return pane >= 0 && pane < split_count();
}

bool glview_impl::is_pane_shown(view3d_pane_id pane) const {
  const int index = pane_of(pane);
  return index >= 0 && shown(index);
}

int glview_impl::pane_ids(view3d_pane_id (&ids)[4]) const {
  const int n = split_count();
  for (int i = 0; i < n; ++i) ids[i] = view3d::pane_id_from_index(i);
  return n;
}

void glview_impl::set_pane_style(int style) {
  if (style < 0 || style > 3) style = 0;
  if (style == m_settings.u8(0x14)) return;
  view3d_settings s = m_settings;
  s.set_u8(0x14, uint8_t(style));
  set_settings(s);
}

void glview_impl::set_display_params(const view3d_display_params& params) {
  const bool recolour = (params.show_flags ^ m_display.show_flags) & elevation_colors_flag;
  m_display = params;
  apply_buildings();
  if (recolour) {
    apply_elevation_colors();
    apply_sources();  // land use gives way to the elevation colours, or comes back
  }
  redraw();
}

glview_impl::pane_rect glview_impl::layout(int pane, int width, int height) const {
  pane_rect r;
  if (!shown(pane) || width <= 0 || height <= 0) return r;
  if (pane == view3d_wide_map_pane) {
    r.width = std::clamp(int(width * wide_share), 1, wide_most_width);
    r.height = std::clamp(int(height * wide_share), 1, wide_most_height);
    r.left = std::max(width - r.width - wide_margin, 0);
    r.top = std::max(height - r.height - wide_margin, 0);
    return r;
  }
  const int half_w = width / 2, half_h = height / 2;
  switch (m_settings.u8(0x14)) {
    case 1:  // one above the other
      r = {0, pane == 0 ? 0 : half_h, width, pane == 0 ? half_h : height - half_h};
      break;
    case 2:  // side by side
      r = {pane == 0 ? 0 : half_w, 0, pane == 0 ? half_w : width - half_w, height};
      break;
    case 3: {
      const bool right = pane & 1, lower = pane & 2;
      r = {right ? half_w : 0, lower ? half_h : 0, right ? width - half_w : half_w, lower ? height - half_h : half_h};
      break;
    }
    default:
      r = {0, 0, width, height};
  }
  return r;
}

glview_impl::pane_rect glview_impl::rect_of(int pane) const {
  const size2i s = client_size();
  return layout(pane, s.cx, s.cy);
}

view3d_pane_id glview_impl::pane_at(const view3d_point& point) const {
  // The wide map lies over the split panes.
  for (int pane : {int(view3d_wide_map_pane), 0, 1, 2, 3}) {
    const pane_rect r = rect_of(pane);
    if (r.width > 0 && point.x >= r.left && point.y >= r.top && point.x < r.left + r.width &&
        point.y < r.top + r.height)
      return pane;
  }
  return -1;
}

void glview_impl::mouse_pressed(const view3d_point& point) {
  const view3d_pane_id pane = pane_at(point);
  if (pane < 0 || pane == view3d_wide_map_pane || pane == m_active) return;
  m_active = pane;
  redraw();
}

void glview_impl::follow_active() {
  if (!shown(view3d_wide_map_pane)) return;
  const gl_camera& active = m_panes[m_active].camera;
  const latlonalt target = world_to_geodetic(active.target);
  gl_camera& wide = m_panes[view3d_wide_map_pane].camera;
  const double range = std::clamp(length(active.eye - active.target) * wide_range_factor, wide_min_range,
                                  globe_filling_range(wide.fovy_degrees));
  wide.look_from(target, std::numbers::pi / 2, 0, range);
}

scene_pane glview_impl::scene_pane_of(int pane, const pane_rect& r) const {
  scene_pane p;
  p.camera = m_panes[pane].camera;
  p.left = r.left;
  p.top = r.top;
  p.width = r.width;
  p.height = r.height;
  p.pane_bit = 1u << pane;
  p.terrain = layer_of(pane);
  p.surface_alpha = m_panes[pane].look.surface_alpha;
  p.pixel_aspect = m_pixel_aspect;
  if (pane == view3d_wide_map_pane) {
    // A small map from high up: its labels crowd, so they are smaller and
    // none covers another.
    p.labels.scale = wide_label_scale;
    p.labels.declutter = true;
  }
  return p;
}

gl_transform glview_impl::transform_of(int pane) const {
  pane_rect r = rect_of(pane);
  if (r.width <= 0 || r.height <= 0) r = {0, 0, 1, 1};
  return m_scene.transform(scene_pane_of(pane, r));
}

std::vector<scene_pane> glview_impl::frame_panes(int width, int height) {
  follow_active();
  update_layers();
  std::vector<scene_pane> out;
  const pane_rect wide = layout(view3d_wide_map_pane, width, height);
  for (int pane : {0, 1, 2, 3, int(view3d_wide_map_pane)}) {
    const pane_rect r = layout(pane, width, height);
    if (r.width <= 0 || r.height <= 0) continue;
    out.push_back(scene_pane_of(pane, r));
    // The wide map and its frame lie over the split panes: their labels
    // keep out of it rather than being cut by its edge.
    if (pane != view3d_wide_map_pane && wide.width > 0 && wide.height > 0)
      out.back().labels.keep_out = {float(wide.left - wide_map_frame), float(wide.top - wide_map_frame),
                                    float(wide.left + wide.width + wide_map_frame),
                                    float(wide.top + wide.height + wide_map_frame)};
  }
  return out;
}

void glview_impl::fly(int pane, const gl_camera& to, bool animated, int duration_ms) {
  pane_state& p = m_panes[pane];
  const double duration = duration_ms > 0 ? duration_ms : m_settings.f64(0x28);
  if (!animated || !(duration > 0) || !m_canvas) {
    p.flight.stop();
    p.camera = to;
    if (pane == m_active) follow_pane(pane, true);
    return;
  }
  // From where the camera is now, also in the middle of another flight.
  p.flight.start(p.camera, to, duration);
  p.flight_start = std::chrono::steady_clock::now();
}

bool glview_impl::animating() const {
  if (m_navigator.scrolling()) return true;
  for (const pane_state& p : m_panes)
    if (p.flight.active()) return true;
  return false;
}

bool glview_impl::animate(std::chrono::steady_clock::time_point now) {
  bool moving = m_navigator.tick(*this, now);
  for (int i = 0; i < int(std::size(m_panes)); ++i) {
    pane_state& p = m_panes[i];
    if (!p.flight.active()) continue;
    // The last step too asks for a frame: the one at the destination.
    p.camera = p.flight.at(std::chrono::duration<double, std::milli>(now - p.flight_start).count());
    if (i == m_active) follow_pane(i, !p.flight.active());
    moving = true;
  }
  return moving;
}

}  // namespace Kelo::draw
