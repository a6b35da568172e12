// The GL view moved by hand: the navigator's view of the panes, and the
// input the canvas hands on once the map tools have had it.
#include "draw/gl_view_impl.h"
#include "kernel/xml/handler_manager.h"

namespace Kelo::draw {

namespace {
constexpr uint32_t view_nav_grip_flag = 0x8000;
constexpr uint32_t view_nav_synchronised_flag = 0x20000;
constexpr uint16_t view_nav_wheel_reversed = 2;
}  // namespace

void glview_impl::follow_pane(int pane, bool move_ended) {
  // Synchronised panes take the moved one's camera: with synchronisation
  // flags when it moves, else once a move has ended.
  if (!(m_display.show_flags & view_nav_synchronised_flag) || pane < 0 || pane >= split_count()) return;
  if (!move_ended && m_display.sync_flags == 0) return;
  for (int other = 0; other < split_count(); ++other) {
    if (other == pane) continue;
    m_panes[other].flight.stop();
    m_panes[other].camera = m_panes[pane].camera;
  }
}

view_navigator::options glview_impl::navigation_options() const {
  view_navigator::options o;
  o.grip = (m_display.show_flags & view_nav_grip_flag) != 0;
  o.wheel_reversed = (m_display.pan_flags & view_nav_wheel_reversed) != 0;
  return o;
}

bool glview_impl::tool_running() const { return m_handlers && m_handlers->active_controller(); }

int glview_impl::nav_pane_at(const view3d_point& point) const {
  // The wide map follows the active pane and is not moved itself.
  const view3d_pane_id pane = pane_at(point);
  return pane >= 0 && pane < 4 ? int(pane) : -1;
}

void glview_impl::nav_set_camera(int pane, const gl_camera& camera) {
  pane_state& p = m_panes[pane];
  p.flight.stop();
  p.camera = camera;
  // A drag ends on its release; a notch of the wheel or a key is a move.
  follow_pane(pane, !m_navigator.dragging());
  if (m_navigator.dragging()) m_nav_dragged = pane;
  redraw();
}

bool glview_impl::nav_ground_point(int pane, double x, double y, vec3& world) const {
  const gl_transform t = transform_of(pane);
  if (!t.inside(x, y)) return false;
  vec3 origin, direction;
  t.ray(x, y, origin, direction);
  double d = 0;
  const terrain_layer* layer = layer_of(pane);
  if (!(layer && layer->cache.intersect(origin, direction, d)) && !intersect_ellipsoid(origin, direction, 0, d))
    return false;
  world = origin + direction * d;
  return true;
}

bool glview_impl::navigate_press(view_navigator::button b, bool ctrl, const view3d_point& at) {
  return m_navigator.press(*this, b, ctrl, at, navigation_options());
}

bool glview_impl::navigate_motion(const view3d_point& at) { return m_navigator.motion(*this, at); }

bool glview_impl::navigate_release(view_navigator::button b, const view3d_point& at) {
  const bool ended = m_navigator.release(*this, b, at);
  if (ended && m_nav_dragged >= 0) {
    follow_pane(m_nav_dragged, true);
    redraw();
  }
  if (ended) m_nav_dragged = -1;
  return ended;
}

bool glview_impl::navigate_wheel(int delta, const view3d_point& at) {
  return m_navigator.wheel(*this, delta, at, navigation_options());
}

bool glview_impl::navigate_key(view_navigator::key k, bool shift) { return m_navigator.press_key(*this, k, shift); }

}  // namespace Kelo::draw
