/*
 * Turns mouse drags and arrow keys into gripper positions on a shared track, and draws them.
 * slider_geometry does the arithmetic between values and pixels and is rebuilt from the client
 * rectangle for each use, so painting, hit tests and dragging agree. A user's move goes through
 * ask_parent(), where the parent may alter it, then store_position(), then notify(); the public
 * setters store without notifying. During a drag m_tracking holds the gripper's index, while
 * m_current remembers which gripper the arrow keys move.
 */
#include "ui/controls/slider_ctrl.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/wnd_class.h"

namespace Kelo {

using namespace kwin;

namespace {

const char16_t* const slider_class = u"KeloSliderCtrl";

using kwin::point_of;

// Right and bottom edges are outside, so a 9-pixel gripper takes exactly 9 columns and 9 rows of
// clicks.
bool contains(const RECT& r, const POINT& p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The 9 x 9 pentagons: K dark, S shadow, H highlight, F face, - untouched.
const char* const point_up[9] = {"----K----", "---KHK---", "--KHFSK--", "-KHFFFSK-", "KHFFFFFSK",
                                 "KHFFFFFSK", "KHFFFFFSK", "KSSSSSSSK", "KKKKKKKKK"};
const char* const point_down[9] = {"KKKKKKKKK", "KHHHHHHHK", "KHFFFFFSK", "KHFFFFFSK", "KHFFFFFSK",
                                   "-KSFFFSK-", "--KSFSK--", "---KSK---", "----K----"};

}  // namespace

// ---- geometry ----

RECT slider_geometry::track() const {
  // A client of 110 x 20 at the origin gives a track from 5 to 105 across and 8 to 12 down, with a
  // usable width of 98.
  RECT t = client;
  t.left += 5;
  t.right -= 5;
  const int centre = (client.top + client.bottom) / 2;
  t.top = centre - 2;
  t.bottom = centre + 2;
  return t;
}

double slider_geometry::fraction(int value) const {
  const double d = static_cast<double>(value) - track_min, D = static_cast<double>(track_max) - track_min;
  double f = 0;
  // The shift by 10 avoids the logarithm of 0 and puts the track's minimum at exactly 0. On a
  // track of 0 to 90 the value 22 gives log10(32) - 1, about 0.51, so the low values get half of
  // the track.
  if (log_scale)
    f = (std::log10(d + 10) - 1) / (std::log10(D + 10) - 1);
  else
    f = D != 0 ? d / D : 0;
  // A gripper left outside a narrowed track (the logarithm of a negative
  // number) stays at the end rather than becoming a NaN.
  if (!(f >= 0)) return 0;
  return f > 1 ? 1 : f;
}

RECT slider_geometry::gripper_rect(int value, int direction) const {
  const RECT t = track();
  const int w = usable_width();
  int e = static_cast<int>(w * fraction(value) + 0.5);
  // A very narrow client makes the usable width negative; the max() keeps the bounds of std::clamp
  // in order.
  e = std::clamp(e, 0, std::max(w, 0));
  RECT r;
  // The gripper's middle column is left + 4, which is the track's left + 1 + e, and value_at()
  // subtracts the same 1. On a track from 5 to 105 holding 0 to 100, the value 50 gives e = 49, a
  // rectangle from 51 to 60 and a tip at 55; a click at x = 55 gives 49 / 98 and so 50 again.
  r.left = t.left + e - 3;
  r.top = t.top - 6 + (direction == 1 ? 8 : 0);
  r.right = r.left + 9;
  r.bottom = r.top + 9;
  return r;
}

int slider_geometry::value_at(int x, int gripper_min, int gripper_max) const {
  const RECT t = track();
  // At either end the gripper's own limit is returned instead of a computed value, so rounding
  // cannot keep a drag from reaching it.
  if (x <= t.left + 1) return gripper_min;
  if (x >= t.right - 1) return gripper_max;
  const int w = usable_width();
  // A usable width of 0 or less does not reach this division: the two end tests then meet or
  // overlap and catch every x.
  const double tt = static_cast<double>(std::min(std::max(x - t.left - 1, 0), w)) / w;
  const double D = static_cast<double>(track_max) - track_min;
  // The inverse of fraction(). Halfway along a logarithmic track of 0 to 90 this is 10^1.5 - 10,
  // about 21.6, which rounds to 22.
  const double offset = log_scale ? std::pow(10.0, (std::log10(D + 10) - 1) * tt + 1) - 10 : D * tt;
  return static_cast<int>(track_min + offset + 0.5);
}

// ---- the control ----

CKeloSliderCtrl::CKeloSliderCtrl() {
  // The window class is given this brush's handle, so the brush is static and outlives the single
  // control.
  static const CBrush face(GetSysColor(COLOR_BTNFACE));
  KeloRegisterWndClass(slider_class, face.GetSafeHandle(), IDC_ARROW,
                       CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS, GetSysColor(COLOR_BTNFACE));
}

CKeloSliderCtrl::~CKeloSliderCtrl() = default;

bool CKeloSliderCtrl::create(const RECT& rect, HWND parent, UINT id) {
  return CreateEx(0, slider_class, u"slider", WS_CHILD | WS_VISIBLE, rect, parent, static_cast<int>(id));
}

slider_geometry CKeloSliderCtrl::geometry() const {
  slider_geometry g;
  g.client = GetSafeHwnd() ? GetClientRect() : RECT{};
  g.track_min = m_trackMin;
  g.track_max = m_trackMax;
  g.log_scale = m_log;
  return g;
}

void CKeloSliderCtrl::repaint() {
  if (GetWxWindow()) InvalidateRect(GetSafeHwnd(), nullptr, true);
}

// Hands the mouse back to the window that held it before the drag, if that still exists. A capture
// already lost to another window is left alone.
void CKeloSliderCtrl::end_capture() {
  if (GetCapture() == GetSafeHwnd()) {
    if (m_prevCapture && IsWindow(m_prevCapture))
      SetCapture(m_prevCapture);
    else
      ReleaseCapture();
  }
  m_prevCapture = HWND{};
}

void CKeloSliderCtrl::set_gripper_count(std::uint32_t n) {
  // A drag under way is dropped without notify_ended, since its gripper may not survive the
  // resize. Grippers that remain keep their settings; new ones start at the track's minimum with
  // the whole track as their range.
  if (GetSafeHwnd() && GetCapture() == GetSafeHwnd()) ReleaseCapture();
  m_tracking = -1;
  const gripper fresh{m_trackMin, m_trackMin, m_trackMax, 1, below};
  m_grippers.resize(n, fresh);
  if (m_current >= static_cast<int>(n)) m_current = -1;
  repaint();
}

bool CKeloSliderCtrl::set_all_range(int min, int max) {
  if (min >= max) return false;
  if (min == m_trackMin && max == m_trackMax) return true;
  // The grippers' own ranges and positions are not adjusted; one left outside the new track is
  // drawn at its end.
  m_trackMin = min;
  m_trackMax = max;
  repaint();
  return true;
}

bool CKeloSliderCtrl::set_range(std::uint32_t index, int min, int max, int step) {
  if (!valid(index) || max < min || step == 0) return false;
  gripper& g = m_grippers[index];
  // A negative step means keep the present one; 0 has been refused above, as ask_parent() divides
  // by the step.
  if (step > 0) g.step = step;
  g.minimum = std::max(min, m_trackMin);
  g.maximum = std::min(max, m_trackMax);
  // Clipping to the track can cross the limits: 120 to 150 on a track of 0 to 100 becomes 120 to
  // 100. The max() keeps the bounds of std::clamp ordered, and hit_test() passes over such a
  // gripper.
  store_position(static_cast<int>(index), std::clamp(g.position, g.minimum, std::max(g.minimum, g.maximum)), false);
  return true;
}

bool CKeloSliderCtrl::get_range(std::uint32_t index, int& min, int& max, int* step) const {
  if (!valid(index)) return false;
  min = m_grippers[index].minimum;
  max = m_grippers[index].maximum;
  if (step) *step = m_grippers[index].step;
  return true;
}

bool CKeloSliderCtrl::set_pos(std::uint32_t index, int value) {
  if (!valid(index)) return false;
  const gripper& g = m_grippers[index];
  // A value outside the gripper's range is moved to the nearer limit and still counts as success.
  store_position(static_cast<int>(index), std::clamp(value, g.minimum, std::max(g.minimum, g.maximum)), false);
  return true;
}

bool CKeloSliderCtrl::get_pos(std::uint32_t index, int& value) const {
  if (!valid(index)) return false;
  value = m_grippers[index].position;
  return true;
}

bool CKeloSliderCtrl::set_direction(std::uint32_t index, int dir) {
  if (!valid(index) || (dir != below && dir != above)) return false;
  if (m_grippers[index].direction != dir) {
    m_grippers[index].direction = dir;
    repaint();
  }
  return true;
}

int CKeloSliderCtrl::get_direction(std::uint32_t index) const { return valid(index) ? m_grippers[index].direction : 0; }

void CKeloSliderCtrl::set_log_scale(bool log) {
  if (m_log == log) return;
  m_log = log;
  repaint();
}

int CKeloSliderCtrl::hit_test(const POINT& point) const {
  const slider_geometry g = geometry();
  if (!g.has_room()) return -2;
  // Runs backwards because paint_into() draws in index order: where grippers overlap, the one on
  // top is hit.
  for (int i = static_cast<int>(m_grippers.size()) - 1; i >= 0; --i) {
    const gripper& gr = m_grippers[static_cast<std::size_t>(i)];
    // A gripper with no range to move in cannot be grabbed, and does not cover one beneath it.
    if (gr.minimum >= gr.maximum) continue;
    if (contains(g.gripper_rect(gr.position, gr.direction), point)) return i;
  }
  return -1;
}

// Gives the position to move to, which may differ from the one proposed. A parent that returns
// non-zero has its position + delta taken without snapping to the step; by setting delta to 0 it
// blocks the move, since the callers stop when the answer equals the current position.
int CKeloSliderCtrl::ask_parent(UINT code, int index, int position, int delta) {
  const HWND parent = GetSafeHwnd() ? GetParent(GetSafeHwnd()) : HWND{};
  if (!parent) return position + delta;
  const gripper& g = m_grippers[static_cast<std::size_t>(index)];
  NMKELOSLIDER rec;
  rec.hdr.hwndFrom = GetSafeHwnd();
  rec.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
  rec.hdr.code = code;
  rec.gripper = static_cast<std::uint32_t>(index);
  rec.position = position;
  rec.delta = delta;
  int result;
  if (kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&rec)) != 0) {
    result = rec.position + rec.delta;
  } else {
    result = position + delta;
    // Steps are counted from 0, not from the gripper's minimum: 40 plus 7 with a step of 5 gives
    // 47 - 2 = 45.
    if (g.step != 0) result -= result % g.step;
  }
  return std::clamp(result, g.minimum, std::max(g.minimum, g.maximum));
}

// Reports only: delta stays 0 and the parent's answer is ignored.
void CKeloSliderCtrl::notify(UINT code, int index, int position) {
  const HWND parent = GetSafeHwnd() ? GetParent(GetSafeHwnd()) : HWND{};
  if (!parent || index < 0) return;
  NMKELOSLIDER rec;
  rec.hdr.hwndFrom = GetSafeHwnd();
  rec.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
  rec.hdr.code = code;
  rec.gripper = static_cast<std::uint32_t>(index);
  rec.position = position;
  kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&rec));
}

// The result tells whether the value changed, even if no pixel did, so callers can use it to
// decide on notify_changed. Before the window exists the client is empty, there is no room, and
// the value is just stored.
bool CKeloSliderCtrl::store_position(int index, int value, bool updateNow) {
  gripper& g = m_grippers[static_cast<std::size_t>(index)];
  if (value == g.position) return false;
  const slider_geometry geo = geometry();
  if (!geo.has_room()) {
    // Kept for when the track has room: the caller's success is honest.
    g.position = value;
    return true;
  }
  const RECT before = geo.gripper_rect(g.position, g.direction);
  g.position = value;
  const RECT after = geo.gripper_rect(g.position, g.direction);
  // Neighbouring values can share a pixel on a short track, and then nothing needs repainting.
  if (before == after) return true;
  InvalidateRect(GetSafeHwnd(), &before, true);
  InvalidateRect(GetSafeHwnd(), &after, false);
  if (updateNow) UpdateWindow(GetSafeHwnd());
  return true;
}

void CKeloSliderCtrl::on_lbutton_down(const POINT& p) {
  // The focus has to come first: WM_SETFOCUS resets m_current, which would otherwise wipe out the
  // gripper chosen below.
  SetFocus(GetSafeHwnd());
  const int hit = hit_test(p);
  if (hit >= 0) {
    m_tracking = m_current = hit;
    m_lastX = p.x;
    m_prevCapture = SetCapture(GetSafeHwnd());
    return;
  }
  // A click beside the grippers moves a lone gripper there; with several it would be unclear which
  // one is meant.
  if (hit == -2 || m_grippers.size() != 1) return;
  m_tracking = m_current = 0;
  const RECT r = geometry().gripper_rect(m_grippers[0].position, m_grippers[0].direction);
  // The drag is taken to start at the gripper's centre, so that the direction test in
  // on_mouse_move() sees the click as a move from there. The capture must be set before that call,
  // which would otherwise end the drag at once.
  m_lastX = (r.left + r.right) / 2;
  m_prevCapture = SetCapture(GetSafeHwnd());
  on_mouse_move(MK_LBUTTON, p);
}

void CKeloSliderCtrl::on_mouse_move(UINT flags, const POINT& p) {
  if (m_tracking < 0) return;
  // The button was released unseen or another window took the capture. m_tracking is cleared
  // before the parent is told, so a mouse move arriving meanwhile finds no drag.
  if (!(flags & MK_LBUTTON) || GetCapture() != GetSafeHwnd()) {
    const int ended = m_tracking;
    m_tracking = -1;
    notify(notify_ended, ended, m_grippers[static_cast<std::size_t>(ended)].position);
    return;
  }
  if (p.x == m_lastX) return;
  const gripper& g = m_grippers[static_cast<std::size_t>(m_tracking)];
  const int value = std::clamp(geometry().value_at(p.x, g.minimum, g.maximum), g.minimum, std::max(g.minimum, g.maximum));
  if (value == g.position) return;
  // Moves against the mouse's direction are left alone.
  if ((p.x < m_lastX && value > g.position) || (p.x > m_lastX && value < g.position)) return;
  // Kept in a local because the parent may reset m_tracking while it handles the message, for
  // instance through set_gripper_count().
  const int index = m_tracking;
  const int answer = ask_parent(notify_proposed, index, g.position, value - g.position);
  if (answer == m_grippers[static_cast<std::size_t>(index)].position) return;
  // Advances only with an accepted move, so refused small ones add up: with a step of 10, a
  // gripper at 40 stays while the mouse shows 47 and moves once it shows 50.
  m_lastX = p.x;
  if (store_position(index, answer, true)) notify(notify_changed, index, answer);
}

void CKeloSliderCtrl::on_lbutton_up() {
  const int ended = m_tracking;
  if (GetCapture() == GetSafeHwnd()) {
    // The capture is given back before the parent hears of the end, so one that its handler takes
    // is not undone here.
    end_capture();
    if (ended >= 0) notify(notify_ended, ended, m_grippers[static_cast<std::size_t>(ended)].position);
  }
  m_tracking = -1;
}

void CKeloSliderCtrl::on_key(UINT vk, bool down) {
  if (vk != VK_LEFT && vk != VK_RIGHT) return;
  // A lone gripper needs no choosing. Among several, the keys move the one last clicked, and do
  // nothing if none has been clicked since the focus arrived.
  if (m_grippers.size() < 2) {
    if (m_grippers.empty()) return;
    m_current = 0;
  }
  if (m_current < 0) return;
  const int index = m_current;
  const gripper& g = m_grippers[static_cast<std::size_t>(index)];
  // Key repeat sends many downs but one up, so the parent gets a single end for the whole run,
  // even if nothing moved.
  if (!down) {
    notify(notify_ended, index, g.position);
    return;
  }
  const int target = std::clamp(vk == VK_LEFT ? g.position - g.step : g.position + g.step, g.minimum,
                                std::max(g.minimum, g.maximum));
  if (target == g.position) return;
  const int answer = ask_parent(notify_proposed, index, g.position, target - g.position);
  if (answer != m_grippers[static_cast<std::size_t>(index)].position && store_position(index, answer, true))
    notify(notify_changed, index, answer);
}

void CKeloSliderCtrl::paint_into(canvas& dc, bool focus, bool enabled) const {
  const slider_geometry g = geometry();
  const COLORREF face = m_backColor != 0xFFFFFFFF ? m_backColor : GetSysColor(COLOR_BTNFACE);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
  // Disabled colours move one shade lighter; dark must take the shadow colour before that is
  // overwritten.
  if (!enabled) {
    dark = shadow;
    shadow = face;
  }
  dc.FillSolidRect(g.client, face);
  if (g.has_room()) {
    const RECT t = g.track();
    dc.Draw3dRect(t, shadow, highlight);
    dc.FillSolidRect(t.left + 1, t.top + 1, t.width() - 3, 1, dark);
    for (const gripper& gr : m_grippers) {
      const RECT r = g.gripper_rect(gr.position, gr.direction);
      const char* const* rows = gr.direction == above ? point_down : point_up;
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
          const char c = rows[y][x];
          // Skipped pixels let the track show around the gripper's point.
          if (c == '-') continue;
          const COLORREF colour = c == 'K' ? dark : c == 'S' ? shadow : c == 'H' ? highlight : face;
          dc.SetPixel(r.left + x, r.top + y, colour);
        }
    }
  }
  if (focus) dc.DrawFocusRect(g.client);
}

LRESULT CKeloSliderCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      if (wxDC* target = paint_dc(GetSafeHwnd())) {
        window_dc dc(*target);
        paint_into(dc, GetFocus() == GetSafeHwnd(), IsWindowEnabled());
      }
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // the paint covers the whole client
    // Without this a dialog would use the arrow keys to move the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (wParam != VK_LEFT && wParam != VK_RIGHT) return 0;
      on_key(static_cast<UINT>(wParam), msg == WM_KEYDOWN);
      return 1;
    case WM_LBUTTONDOWN: on_lbutton_down(point_of(lParam)); return 0;
    case WM_MOUSEMOVE: on_mouse_move(static_cast<UINT>(wParam), point_of(lParam)); return 0;
    case WM_LBUTTONUP: on_lbutton_up(); return 0;
    case WM_CANCELMODE: {
      const int ended = m_tracking;
      // Unlike end_capture(), this does not pass the capture back to its earlier holder, as the
      // system wants the mouse free.
      if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
      m_prevCapture = HWND{};
      m_tracking = -1;
      if (ended >= 0) notify(notify_ended, ended, m_grippers[static_cast<std::size_t>(ended)].position);
      return 0;
    }
    case WM_SETFOCUS:
      m_current = -1;
      repaint();
      return 0;
    case WM_KILLFOCUS:
    case WM_ENABLE: repaint(); return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace Kelo
