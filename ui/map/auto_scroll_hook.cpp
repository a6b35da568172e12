/*
 * Scrolls the view while the cursor is outside it. Mouse moves refresh the direction and start or
 * stop the timer; ticks scroll the active view by the last direction. m_running tells both paths
 * whether scrolling is on.
 */
#include "ui/map/auto_scroll_hook.h"

#include <cmath>

namespace Kelo {

CKeloAutoScrollHook::CKeloAutoScrollHook(CKeloModule& module, CKeloController* controller, bool enabled)
    : CKeloControllerHook(module, controller, enabled) {}

CKeloAutoScrollHook::~CKeloAutoScrollHook() { stop(); }

void CKeloAutoScrollHook::stop() {
  if (!m_running) return;
  m_running = false;
  kill_timer(timer_id);
}

void CKeloAutoScrollHook::enable(bool on) {
  if (!on) stop();
  CKeloControllerHook::enable(on);
}

bool CKeloAutoScrollHook::OnMouseMove(std::uint32_t, point2i p) {
  rect2i r{};
  if (!get_view_rect(r)) return false;
  const bool inside = r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
  if (!inside) {
    if (!m_running) {
      set_timer(timer_id, 1);  // runs on even when the system refuses it
      m_running = true;
    }
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Window y grows downward, so dy is turned round: a cursor straight above the view gives (0,
    // 1).
    double dx = double(p.x) - cx, dy = double(cy) - p.y;
    const double length = std::hypot(dx, dy);
    if (length != 0) dx /= length, dy /= length;
    m_direction = {dx, dy};
  } else if (m_running) {
    stop();
  }
  // The controller sees the move too.
  return false;
}

bool CKeloAutoScrollHook::OnTimer(std::uint64_t id) {
  if (id != timer_id) return false;
  if (m_running) {
    // A tick that arrives after stop() is still consumed by its id but scrolls nothing.
    if (const glview_ptr& view = active_view3d()) view->scroll_toward(m_direction.x, m_direction.y, this);
  }
  return true;
}

}  // namespace Kelo
