/*
 * Turns mouse drags, the wheel and keys into new cameras and hands them to the host. press chooses
 * the drag's mode and keeps the camera and transform of that moment; motion computes grip and
 * orbit cameras from these, not from the previous step, so rounding does not build up. In scroll
 * mode motion only records the pointer, and repeated calls of tick move the pane. A drag lasts
 * until its own button is released, and other presses are refused meanwhile. wheel and press_key
 * start from the host's current camera instead.
 */
#include "draw/gl_navigation_input.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kelo::draw {

namespace {

// Holds the host by reference, so the function must not outlive it.
nav_ground nav_ground_of(const view_navigator::host& h, int pane) {
  return [&h, pane](const latlon& p) { return h.nav_ground(pane, p); };
}

}  // namespace

bool view_navigator::press(host& h, button b, bool ctrl, const view3d_point& at, const options& o) {
  if (m_mode != mode::none || b == right) return false;
  const int pane = h.nav_pane_at(at);
  if (pane < 0) return false;
  m_pane = pane;
  m_button = b;
  m_start = m_last = at;
  m_start_camera = h.nav_camera(pane);
  m_start_transform = h.nav_transform(pane);
  if (b == middle || ctrl) {
    m_mode = mode::orbit;
    return true;
  }
  if (!o.grip) {
    m_mode = mode::scroll;
    m_last_tick = std::chrono::steady_clock::now();
    return true;
  }
  // Only the ground can be grabbed.
  if (!h.nav_ground_point(pane, at.x + 0.5, at.y + 0.5, m_grabbed)) return false;
  // Set only after the grab succeeded: a press that finds no ground leaves no drag behind.
  m_mode = mode::grip;
  return true;
}

bool view_navigator::motion(host& h, const view3d_point& at) {
  if (m_mode == mode::none) return false;
  m_last = at;
  const nav_ground ground = nav_ground_of(h, m_pane);
  if (m_mode == mode::grip) {
    vec3 origin, direction;
    // The same half pixel as in press; without it the ground would jump at the first motion.
    m_start_transform.ray(at.x + 0.5, at.y + 0.5, origin, direction);
    gl_camera moved;
    if (!grab_to(m_start_camera, m_grabbed, origin, direction, ground, moved)) return false;
    h.nav_set_camera(m_pane, moved);
    return true;
  }
  if (m_mode == mode::orbit) {
    const double dx = at.x - m_start.x, dy = at.y - m_start.y;
    // Across the whole pane: half a turn; up or down it: a quarter.
    const double turn = dx * std::numbers::pi / std::max(m_start_transform.width, 1);
    // In a pane 600 pixels high, a dy of 200 adds 30 degrees; orbit clamps the sum.
    const double tilt = dy * std::numbers::pi / 2 / std::max(m_start_transform.height, 1);
    h.nav_set_camera(m_pane, orbit(m_start_camera, turn, tilt, ground));
    return true;
  }
  return false;  // drag mode moves on the clock
}

bool view_navigator::release(host& h, button b, const view3d_point& at) {
  if (m_mode == mode::none || b != m_button) return false;
  // A busy toolkit may merge or drop the motion just before the release.
  if (at.x != m_last.x || at.y != m_last.y) motion(h, at);
  // Scrolls for the time since the last tick; it has to come before the mode is cleared, or tick
  // would do nothing.
  if (m_mode == mode::scroll) tick(h, std::chrono::steady_clock::now());
  m_mode = mode::none;
  return true;
}

bool view_navigator::tick(host& h, std::chrono::steady_clock::time_point now) {
  if (m_mode != mode::scroll) return false;
  const double seconds = std::chrono::duration<double>(now - m_last_tick).count();
  // Advanced even while the pointer rests at its start, so that resting time does not count once
  // it moves.
  m_last_tick = now;
  const double dx = m_last.x - m_start.x, dy = m_last.y - m_start.y;
  if (seconds > 0 && (dx != 0 || dy != 0)) {
    // A stalled frame does not throw the view far.
    const double s = std::min(seconds, 0.1) * scroll_speed;
    scroll_by(h, m_pane, dx * s, dy * s);
  }
  return true;
}

bool view_navigator::wheel(host& h, int delta, const view3d_point& at, const options& o) {
  const int pane = h.nav_pane_at(at);
  if (pane < 0 || delta == 0) return false;
  // A delta of 60 is half a notch; through the power below, two halves zoom as far as one whole.
  const double notches = (o.wheel_reversed ? -delta : delta) / 120.0;
  const gl_camera camera = h.nav_camera(pane);
  // Zooms about the target if the call below finds no ground and leaves point unwritten.
  vec3 point = camera.target;
  h.nav_ground_point(pane, at.x + 0.5, at.y + 0.5, point);
  h.nav_set_camera(pane, zoom_toward(camera, point, std::pow(wheel_factor, notches), nav_ground_of(h, pane)));
  return true;
}

bool view_navigator::press_key(host& h, key k, bool shift) {
  const int pane = h.nav_active_pane();
  if (pane < 0) return false;
  const nav_ground ground = nav_ground_of(h, pane);
  const gl_camera camera = h.nav_camera(pane);
  if (k == key_zoom_in || k == key_zoom_out) {
    const double factor = k == key_zoom_in ? wheel_factor : 1 / wheel_factor;
    h.nav_set_camera(pane, zoom_toward(camera, camera.target, factor, ground));
    return true;
  }
  if (shift) {
    const double turn = k == key_left ? -key_turn : k == key_right ? key_turn : 0;
    const double tilt = k == key_up ? -key_tilt : k == key_down ? key_tilt : 0;
    h.nav_set_camera(pane, orbit(camera, turn, tilt, ground));
    return true;
  }
  const gl_transform t = h.nav_transform(pane);
  const double dx = k == key_left ? -t.width * key_step : k == key_right ? t.width * key_step : 0;
  const double dy = k == key_up ? -t.height * key_step : k == key_down ? t.height * key_step : 0;
  return scroll_by(h, pane, dx, dy);
}

// Brings the ground seen at (dx, dy) from the pane's centre to the centre: in a pane 800 wide with
// left 0, a dx of 80 takes the ground at x = 480 to x = 400. Without ground there, the camera
// stays and the result is false.
bool view_navigator::scroll_by(host& h, int pane, double dx, double dy) {
  const gl_transform t = h.nav_transform(pane);
  const double cx = t.left + t.width / 2.0, cy = t.top + t.height / 2.0;
  vec3 there;
  if (!h.nav_ground_point(pane, cx + dx, cy + dy, there)) return false;
  vec3 origin, direction;
  t.ray(cx, cy, origin, direction);
  gl_camera moved;
  if (!grab_to(h.nav_camera(pane), there, origin, direction, nav_ground_of(h, pane), moved)) return false;
  h.nav_set_camera(pane, moved);
  return true;
}

}  // namespace Kelo::draw
