/*
 * Runs the life of a custom-drawn control: set-up, drawing into a memory surface, copying to the
 * window and handing messages to virtual handlers. Creation and dialog binding both end in
 * created_control, which sizes the surface before init_control runs. State changes only mark the
 * picture out of date and invalidate; the next paint calls draw_control if the mark is set, then
 * copies. SetRedraw(false) suspends the marking, and turning it on again draws afresh.
 */
#include "ui/controls/control_base.h"

#include <algorithm>

#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_ops.h"
#include "ui/base/app_services.h"
#include "ui/controls/mem_dc.h"
#include "ui/controls/wnd_class.h"

namespace Kelo {

using namespace kwin;

namespace {

using kwin::point_of;

}  // namespace

// m_memdc is the pointer used everywhere; m_own is set only when no surface was handed in. A
// shared surface is not owned and must outlive the control.
CKeloControlBase::CKeloControlBase(CKeloMemDC* sharedSurface) {
  if (sharedSurface) {
    m_memdc = sharedSurface;
  } else {
    m_own = std::make_unique<CKeloMemDC>();
    m_memdc = m_own.get();
  }
}

CKeloControlBase::~CKeloControlBase() {
  if (wxWindow* w = GetWxWindow()) {
    // The derived parts are already gone here, so the window is detached first to keep messages
    // during its destruction from reaching this object's handlers.
    Detach();
    w->Destroy();
  }
}

bool CKeloControlBase::create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  return CreateEx(0, class_name(), u"", style, rect, parent, static_cast<int>(id));
}

bool CKeloControlBase::register_class() {
  // CS_DBLCLKS is what makes the double-click handlers reachable; without it a second click
  // arrives as a plain button press.
  KeloRegisterWndClass(class_name(), nullptr, IDC_ARROW, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
  return true;
}

void CKeloControlBase::mark_and_invalidate() {
  // Changes made while redrawing is off leave no mark; SetRedraw(true) makes up for them.
  if (!m_redraw) return;
  m_needsDrawing = true;
  if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloControlBase::refresh(bool updateNow) {
  if (!m_redraw) return;
  mark_and_invalidate();
  if (updateNow && GetSafeHwnd()) UpdateWindow(GetSafeHwnd());
}

void CKeloControlBase::SetRedraw(bool redraw) {
  // The flag must change first, because mark_and_invalidate does nothing while it is off. Drawing
  // here does not wait for a window to exist.
  m_redraw = redraw;
  if (redraw) draw_control(*m_memdc);
  mark_and_invalidate();
  if (GetSafeHwnd()) UpdateWindow(GetSafeHwnd());
}

SIZE CKeloControlBase::get_border_size() const {
  // The client edge wins when a window has both border styles.
  if (GetExStyle() & WS_EX_CLIENTEDGE) return {GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE)};
  if (GetStyle() & WS_BORDER) return {GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER)};
  return {0, 0};
}

POINT CKeloControlBase::get_cursor_pos() const { return ScreenToClient(GetSafeHwnd(), GetCursorPos()); }

// Fills in the header and returns the parent's answer, or 0 without a parent or header. The header
// must be the first member of any larger record the parent is to read. The send is synchronous, so
// the record may live on the caller's stack.
std::int64_t CKeloControlBase::notify_parent(UINT code, NMHDR* header) const {
  const HWND parent = GetParent(GetSafeHwnd());
  if (!parent || !header) return 0;
  const int id = GetDlgCtrlID();
  header->hwndFrom = GetSafeHwnd();
  header->idFrom = static_cast<std::uintptr_t>(id);
  header->code = code;
  return kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(header));
}

void CKeloControlBase::start_timer(std::uintptr_t id, UINT ms) { SetTimer(GetSafeHwnd(), id, ms); }
void CKeloControlBase::stop_timer(std::uintptr_t id) { KillTimer(GetSafeHwnd(), id); }

void CKeloControlBase::grow_surface() {
  const SIZE have = m_memdc->size();
  // A surface that is already big enough is left alone. Otherwise a 300x100 surface and a 200x150
  // client give 300x150.
  if (have.cx >= m_client.cx && have.cy >= m_client.cy) return;
  // Keeps the larger extent in each direction, so that another control
  // sharing the surface still finds its own area.
  m_memdc->set_last_draw_wnd(GetSafeHwnd());
  m_memdc->create(GetSafeHwnd(), SIZE{std::max(have.cx, m_client.cx), std::max(have.cy, m_client.cy)});
}

// Reached from both WM_CREATE and PreSubclassWindow; the flag lets init_control run once,
// whichever comes first. The client size and surface are ready before it, so init_control may use
// both.
void CKeloControlBase::created_control() {
  if (m_created) return;
  m_created = true;
  const RECT r = GetClientRect();
  // At least 1x1, so that a window created with no area still asks for a valid surface.
  m_client = {std::max(r.width(), 1), std::max(r.height(), 1)};
  grow_surface();
  init_control();
  mark_and_invalidate();
  UpdateWindow(GetSafeHwnd());
}

// Binding to an existing window brings no WM_CREATE, so the set-up has to start here as well.
void CKeloControlBase::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  created_control();
}

void CKeloControlBase::paint() {
  wxDC* target = paint_dc(GetSafeHwnd());
  // Draws only when marked; a window merely uncovered is served by the copy alone. The mark is
  // cleared even without a target, since the surface is then up to date.
  if (m_needsDrawing) {
    draw_control(*m_memdc);
    m_needsDrawing = false;
  }
  if (!target) return;
  window_dc dc(*target);
  dc.BitBlt(0, 0, m_client.cx, m_client.cy, m_memdc, 0, 0, SRCCOPY);
}

// The defaults decline the message. WindowProc passes the result on for keys, timers, the wheel
// and the cursor, and ignores it for buttons, moves, scrolling and focus.
bool CKeloControlBase::on_keydown(std::uint64_t, std::int64_t) { return false; }
bool CKeloControlBase::on_keyup(std::uint64_t, std::int64_t) { return false; }
bool CKeloControlBase::on_lbutton_down(std::uint32_t, const POINT&) { return false; }
bool CKeloControlBase::on_lbutton_up(std::uint32_t, const POINT&) { return false; }
bool CKeloControlBase::on_lbutton_dblclk(std::uint32_t, const POINT&) { return false; }
bool CKeloControlBase::on_rbutton_down(std::uint32_t, const POINT&) { return false; }
bool CKeloControlBase::on_rbutton_up(std::uint32_t, const POINT&) { return false; }
bool CKeloControlBase::on_rbutton_dblclk(std::uint32_t, const POINT&) { return false; }
bool CKeloControlBase::on_hscroll(std::uint32_t, std::uint32_t) { return false; }
bool CKeloControlBase::on_vscroll(std::uint32_t, std::uint32_t) { return false; }
bool CKeloControlBase::on_mouse_wheel(std::uint32_t, std::int16_t, POINT) { return false; }
bool CKeloControlBase::on_set_focus(HWND) {
  // Repainting lets draw_control show the focus state. An override that skips the base must
  // invalidate by itself.
  mark_and_invalidate();
  return true;
}
bool CKeloControlBase::on_kill_focus(HWND) {
  mark_and_invalidate();
  return true;
}
bool CKeloControlBase::on_mouse_move(std::uint32_t, const POINT&) { return false; }
bool CKeloControlBase::on_setcursor(HWND window, UINT hitTest, UINT message) {
  // Packs hit test and message back into one lParam, so that the default handling can choose the
  // cursor.
  return DefWindowProc(GetSafeHwnd(), WM_SETCURSOR, static_cast<WPARAM>(window.value), MAKELPARAM(hitTest, message)) != 0;
}
bool CKeloControlBase::on_timer(std::uint64_t) { return false; }
void CKeloControlBase::on_setfont(const void*) {}

LRESULT CKeloControlBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto flags = static_cast<std::uint32_t>(wParam);
  switch (msg) {
    case WM_CREATE:
      // The base goes first; its -1 refuses the window, and no set-up must run then.
      if (CWnd::WindowProc(msg, wParam, lParam) == -1) return -1;
      created_control();
      return 0;
    case WM_PAINT: paint(); return 0;
    case WM_SIZE:
      // Width is in the low word and height in the high word: 0x00C80140 is 320 by 200. Unlike at
      // creation, a size of 0 is kept.
      m_client = {static_cast<int>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                  static_cast<int>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
      if (GetSafeHwnd()) grow_surface();
      mark_and_invalidate();
      UpdateWindow(GetSafeHwnd());
      return 0;
    // Claims the background as erased: the paint covers the whole client area, and erasing first
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: on_lbutton_down(flags, point_of(lParam)); return 0;
    case WM_LBUTTONUP: on_lbutton_up(flags, point_of(lParam)); return 0;
    case WM_LBUTTONDBLCLK: on_lbutton_dblclk(flags, point_of(lParam)); return 0;
    case WM_RBUTTONDOWN: on_rbutton_down(flags, point_of(lParam)); return 0;
    case WM_RBUTTONUP: on_rbutton_up(flags, point_of(lParam)); return 0;
    case WM_RBUTTONDBLCLK: on_rbutton_dblclk(flags, point_of(lParam)); return 0;
    case WM_MOUSEMOVE: on_mouse_move(flags, point_of(lParam)); return 0;
    case WM_HSCROLL: on_hscroll(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_VSCROLL: on_vscroll(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_MOUSEWHEEL:
      // The high word is signed: 0xFF88 is a delta of -120, towards the user.
      return on_mouse_wheel(LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam)), point_of(lParam)) ? 1 : 0;
    case WM_SETFOCUS:
      on_set_focus(HWND{static_cast<std::uint32_t>(wParam)});
      UpdateWindow(GetSafeHwnd());
      return 0;
    case WM_KILLFOCUS:
      on_kill_focus(HWND{static_cast<std::uint32_t>(wParam)});
      UpdateWindow(GetSafeHwnd());
      return 0;
    case WM_SETCURSOR:
      return on_setcursor(HWND{static_cast<std::uint32_t>(wParam)}, LOWORD(static_cast<std::uintptr_t>(lParam)),
                          HIWORD(static_cast<std::uintptr_t>(lParam)))
                 ? 1
                 : 0;
    case WM_ENABLE: mark_and_invalidate(); return 0;
    case WM_ENTERMENULOOP: KeloAppServices().NotifyMenuLoop(false); return 0;
    case WM_EXITMENULOOP: KeloAppServices().NotifyMenuLoop(true); return 0;
    case WM_SETFONT: on_setfont(reinterpret_cast<const void*>(wParam)); return 0;
    // Keys and timers: a handler that takes the message consumes it.
    case WM_KEYDOWN: return on_keydown(wParam, lParam) ? 1 : 0;
    case WM_KEYUP: return on_keyup(wParam, lParam) ? 1 : 0;
    case WM_TIMER: return on_timer(wParam) ? 1 : 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace Kelo
