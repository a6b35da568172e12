#pragma once
// The mouse, wheel and keys that move the view, as a person drives a globe:
//   left drag           grip mode (display flag 0x8000): the ground under the
//                       cursor follows it; drag mode: the view scrolls toward
//                       the cursor, the faster the further it is from where
//                       the button went down, while the button is held
//   middle drag,        turns (across) and tilts (up and down) about the
//   Ctrl + left drag    point the pane looks at
//   wheel               zooms toward the ground under the cursor; forward
//                       zooms in unless pan flag 2 reverses it
//   arrows              scroll an eighth of the pane
//   Shift + arrows      turn (left, right) and tilt (up, down)
//   PgUp, +  / PgDn, -  zoom in / out toward the pane's centre
// The view asks it only for input that no map tool took.
#include <chrono>

#include "draw/gl_navigation.h"
#include "draw/kelodraw_export.h"
#include "kernel/data/view3d.h"

namespace Kelo::draw {

class KELODRAW_API view_navigator {
 public:
  // What the navigator sees of the view's panes.
  class host {
   public:
    // The split pane under a window point; -1 for none.
    virtual int nav_pane_at(const view3d_point& point) const = 0;
    // The pane keys move.
    virtual int nav_active_pane() const = 0;
    virtual gl_transform nav_transform(int pane) const = 0;
    virtual gl_camera nav_camera(int pane) const = 0;
    // Moves the pane's camera at once and draws it again.
    virtual void nav_set_camera(int pane, const gl_camera& camera) = 0;
    virtual double nav_ground(int pane, const latlon& position) const = 0;
    // The ground (world space) under a window point of the pane.
    virtual bool nav_ground_point(int pane, double x, double y, vec3& world) const = 0;

   protected:
    ~host() = default;
  };
  enum button { left, middle, right };
  enum key { key_left, key_right, key_up, key_down, key_zoom_in, key_zoom_out };
  struct options {
    bool grip = true;             // display flag 0x8000
    bool wheel_reversed = false;  // pan flag 2: forward zooms out
  };
  static constexpr double wheel_factor = 0.8;  // one notch in; its inverse out
  static constexpr double key_step = 0.125;    // of the pane's size
  static constexpr double key_turn = 0.17453292519943295;  // 10 degrees
  static constexpr double key_tilt = 0.08726646259971647;  // 5 degrees
  static constexpr double scroll_speed = 2.0;  // pixels a second per pixel of offset

  // A button went down; true when the navigator takes the drag.
  bool press(host& h, button b, bool ctrl, const view3d_point& at, const options& o);
  // The mouse moved; true when it moved the camera.
  bool motion(host& h, const view3d_point& at);
  // A button came up at `at`; true when it ended a drag. The drag ends
  // where the button came up, even when the last motion never arrived.
  bool release(host& h, button b, const view3d_point& at);
  // The wheel turned by delta (120 a notch, positive forward).
  bool wheel(host& h, int delta, const view3d_point& at, const options& o);
  bool press_key(host& h, key k, bool shift);
  // Drag mode scrolls on with time; true while it does.
  bool tick(host& h, std::chrono::steady_clock::time_point now);
  bool dragging() const { return m_mode != mode::none; }
  bool scrolling() const { return m_mode == mode::scroll; }
  // Ends a drag without moving (the capture was lost).
  void cancel() { m_mode = mode::none; }

 private:
  enum class mode { none, grip, scroll, orbit };
  // Scrolls the pane by a window offset: the ground at centre + offset
  // comes to the centre.
  bool scroll_by(host& h, int pane, double dx, double dy);
  mode m_mode = mode::none;
  button m_button = left;
  int m_pane = -1;
  view3d_point m_start{0, 0}, m_last{0, 0};
  gl_camera m_start_camera;
  gl_transform m_start_transform;
  vec3 m_grabbed;
  std::chrono::steady_clock::time_point m_last_tick{};
};

}  // namespace Kelo::draw
