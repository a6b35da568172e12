/*
 * Runs drop-down panels that are not activated and still end when the user turns elsewhere. Popup
 * places the created window by its anchor, captures the mouse and puts the panel on a shared list,
 * whose event filter offers it the keys. A press outside is turned into a loss of activation,
 * which posts WM_CLOSE. The slider panel answers that message, Enter and Escape by telling its
 * notify window; the window itself stays until DestroyPanel is called.
 */
#include "ui/controls/popup_panel.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/window.h>

#include <algorithm>
#include <vector>

#include "kernel/foundation/syslog.h"
#include "platform/ui/canvas.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/controls/wnd_class.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr const char16_t* panel_class = u"WC_KeloPopupPanel";
constexpr UINT CS_DROPSHADOW = 0x20000;

bool inside(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The shown panels, the last shown first to hear a key. The toolkit gives a
// popup no keyboard focus, so the keys reach the window the user worked in:
// they are offered to the panel before any window sees them.
class popup_keys : public wxEventFilter {
 public:
  popup_keys() { wxEvtHandler::AddFilter(this); }
  ~popup_keys() override { wxEvtHandler::RemoveFilter(this); }
  // The list does not own its panels, so DestroyPanel must take them out. Removing first keeps a
  // panel shown twice from being listed twice and moves it to the end, where keys are offered.
  void add(CKeloPopupPanel* panel) {
    remove(panel);
    m_shown.push_back(panel);
  }
  void remove(CKeloPopupPanel* panel) { std::erase(m_shown, panel); }
  int FilterEvent(wxEvent& event) override {
    const wxEventType t = event.GetEventType();
    if (m_shown.empty() || (t != wxEVT_CHAR_HOOK && t != wxEVT_KEY_DOWN)) return Event_Skip;
    // The cast holds because both event types let through carry a wxKeyEvent. Only the last panel
    // is asked; a key it declines goes on as usual.
    const UINT vk = VirtualKey(static_cast<wxKeyEvent&>(event).GetKeyCode());
    CKeloPopupPanel* panel = m_shown.back();
    return vk && panel->PreTranslateMessage(WM_KEYDOWN, vk, 1) ? Event_Processed : Event_Skip;
  }

 private:
  std::vector<CKeloPopupPanel*> m_shown;
};

popup_keys& shown_popups() {
  static popup_keys* keys = new popup_keys;  // lives as long as the toolkit's filter list
  return *keys;
}

}  // namespace

POINT popup_origin(const RECT& anchor, const SIZE& size, const RECT& work) {
  const bool have_work = work.right > work.left && work.bottom > work.top;
  POINT at{anchor.left, anchor.bottom};
  if (!have_work) return at;
  // With the work area ending at 1080 and an anchor from 980 to 1000, a popup 100 high would reach
  // 1100, so it opens at 980 - 100 = 880. One 80 high only touches the edge and flips too.
  if (size.cy + at.y >= work.bottom) at.y = anchor.top - size.cy;
  at.x = std::max(anchor.left, work.left);
  if (size.cx + at.x >= work.right) at.x = anchor.right - size.cx;
  return at;
}

CKeloPopupPanel::CKeloPopupPanel() {
  static const CBrush menu(GetSysColor(COLOR_MENU));
  KeloRegisterWndClass(panel_class, menu.GetSafeHandle(), IDC_ARROW,
                       CS_DROPSHADOW | CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, GetSysColor(COLOR_MENU));
}

CKeloPopupPanel::~CKeloPopupPanel() { DestroyPanel(); }

// May be called again: after Detach there is no window and the call stops at the null check. The
// capture check and the hiding need the handle, so they come before Detach.
void CKeloPopupPanel::DestroyPanel() {
  shown_popups().remove(this);
  wxWindow* w = GetWxWindow();
  if (!w) return;
  if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
  ShowWindow(GetSafeHwnd(), SW_HIDE);  // the popup around it too
  Detach();
  if (wxTheApp)
    wxTheApp->ScheduleForDestruction(w);
  else
    w->Destroy();
}

bool CKeloPopupPanel::Create(const RECT& rect, HWND owner) {
  // One pixel of border around the client area.
  const RECT outer{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1};
  return CreateEx(0, panel_class, u"", WS_POPUP | WS_BORDER, outer, owner, 0);
}

void CKeloPopupPanel::Popup(const RECT& anchor) {
  const RECT window = GetWindowRect();
  const SIZE size{window.width(), window.height()};
  RECT work;
  if (!MonitorWorkArea(anchor, work)) work = RECT{};
  const POINT at = popup_origin(anchor, size, work);
  // A failed move returns before the capture and the key list are touched, so a panel that was not
  // placed holds neither.
  if (!SetWindowPos(GetSafeHwnd(), HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOZORDER)) {
    KeloSysLog(syslog_error, "CKeloPopupPanel::popup: SetWindowPos: %d\n", 0);
    return;
  }
  // Popups are never activated: the panel holds the mouse instead, so that
  // a press anywhere else ends it as a change of activation would, and
  // hears the keys first.
  SetCapture(GetSafeHwnd());
  shown_popups().add(this);
}

void CKeloPopupPanel::paint() {
  wxDC* target = paint_dc(GetSafeHwnd());
  if (!target) return;
  window_dc dc(*target);
  const RECT client = GetClientRect();
  const COLORREF back = m_backColor != no_color ? m_backColor : GetSysColor(COLOR_MENU);
  dc.FillSolidRect(client, back);
  // The border a toolkit popup does not draw.
  const CBrush frame(GetSysColor(COLOR_WINDOWFRAME));
  dc.FrameRect(client, &frame);
}

void CKeloPopupPanel::on_held_press(UINT msg, WPARAM flags, const POINT& point) {
  const RECT client = GetClientRect();
  if (!inside(client, point)) {
    // Losing the activation.
    ReleaseCapture();
    SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    return;
  }
  // The capture brings presses meant for a child to the panel, so they are handed on here, with
  // the point converted through screen coordinates to the child's own. The first visible child
  // under it takes the press; without one nothing happens.
  for (HWND child : GetChildWindows(GetSafeHwnd())) {
    CWnd c;
    c.UseHandle(child);
    if (!c.IsWindowVisible()) continue;
    const RECT r = c.GetWindowRect();
    const POINT screen = ClientToScreen(GetSafeHwnd(), point);
    if (!inside(r, screen)) continue;
    const POINT local = ScreenToClient(child, screen);
    kwin::SendMessage(child, msg, flags,
                      MAKELPARAM(static_cast<unsigned>(local.x) & 0xFFFF, static_cast<unsigned>(local.y) & 0xFFFF));
    return;
  }
}

LRESULT CKeloPopupPanel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ACTIVATE: {
      const LRESULT r = CKeloSyncActiveWnd<CWnd>::WindowProc(msg, wParam, lParam);
      // Posted rather than sent, so the panel is not closed in the middle of handling the
      // activation.
      if (LOWORD(wParam) == WA_INACTIVE) PostMessage(WM_CLOSE);
      return r;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(); return 0;
    case WM_LBUTTONDOWN:
      if (GetCapture() == GetSafeHwnd()) {
        // While the mouse is captured, points left of or above the panel are negative. The signed
        // 16-bit casts keep them so: 0xFFF6 becomes -10, not 65526.
        on_held_press(msg, wParam,
                      POINT{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)});
        return 0;
      }
      break;
    default: break;
  }
  return CKeloSyncActiveWnd<CWnd>::WindowProc(msg, wParam, lParam);
}

// ---- the popup slider ----

void CKeloPopupSlider::report(WPARAM what, LPARAM detail) {
  // The notify window is not owned and must stay valid while it is set here. Sending waits for the
  // receiver, so a record passed in detail need only live through this call.
  if (m_notifyWnd && m_notifyWnd->GetSafeHwnd()) m_notifyWnd->SendMessage(m_notifyMsg, what, detail);
}

void CKeloPopupSlider::DestroyPanel() {
  // The slider's window is a child of the panel's and goes with it, so the slider object lets go
  // of it first.
  m_slider.Detach();
  CKeloPopupPanel::DestroyPanel();
}

void CKeloPopupSlider::SetRange(int min, int max) {
  int lo = 0, hi = 0;
  m_slider.get_all_range(lo, hi);
  if (min < max && (lo != min || hi != max)) {
    m_slider.set_all_range(min, max);
    if (m_slider.GetSafeHwnd()) InvalidateRect(m_slider.GetSafeHwnd(), nullptr, false);
  }
  int gmin = 0, gmax = 0, step = 1;
  // The step is read back first so that a new range keeps it.
  if (m_slider.get_range(0, gmin, gmax, &step)) m_slider.set_range(0, min, max, step);
}

void CKeloPopupSlider::SetPos(int pos) { m_slider.set_pos(0, pos); }

int CKeloPopupSlider::GetPos() const {
  int pos = 0;
  return m_slider.get_pos(0, pos) ? pos : 0;
}

void CKeloPopupSlider::SetBackColor(COLORREF color) {
  CKeloPopupPanel::SetBackColor(color);
  m_slider.set_back_color(color);
}

bool CKeloPopupSlider::PreTranslateMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_KEYDOWN) return false;
  if (wParam == VK_RETURN) {
    report(notify_end, MAKELPARAM(0, 0));
    return true;
  }
  if (wParam == VK_ESCAPE) {
    report(notify_end, MAKELPARAM(1, 0));
    return true;
  }
  return false;
}

LRESULT CKeloPopupSlider::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      const LRESULT r = CKeloPopupPanel::WindowProc(msg, wParam, lParam);
      if (r == -1) return r;
      const RECT client = GetClientRect();
      const RECT window = GetWindowRect();
      // The window grows by 4 each way while the slider takes the old client size from (2, 2): at
      // 200 by 20 it ends at (202, 22), leaving a margin of 2 on every side.
      SetWindowPos(GetSafeHwnd(), HWND_TOP, 0, 0, window.width() + 4, window.height() + 4,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (!m_slider.CreateEx(0, u"KeloSliderCtrl", u"slider", WS_CHILD | WS_VISIBLE,
                             RECT{2, 2, 2 + client.width(), 2 + client.height()}, GetSafeHwnd(), 1))
        return -1;
      if (GetBackColor() == no_color) m_slider.set_back_color(GetSysColor(COLOR_MENU));
      m_slider.set_gripper_count(1);
      int lo = 0, hi = 100;
      m_slider.get_all_range(lo, hi);
      // A whole range of -5 to 200 gives the gripper 0 to 100. The position is then reset to 0, so
      // SetPos has to follow the creation.
      m_slider.set_range(0, std::max(lo, 0), std::min(hi, 100), 1);
      m_slider.set_pos(0, 0);
      kwin::SetFocus(m_slider.GetSafeHwnd());
      return r;
    }
    case WM_CLOSE: report(notify_end, MAKELPARAM(0, 1)); return 0;
    case WM_KEYDOWN:
      if (PreTranslateMessage(msg, wParam, lParam)) return 1;
      break;
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      // The id 1 is the one the slider was created with. The repaint is forced at once so that the
      // slider keeps up with a drag.
      if (h && h->code == CKeloSliderCtrl::notify_changed && h->idFrom == 1) {
        report(notify_moved, lParam);
        if (m_slider.GetSafeHwnd()) {
          InvalidateRect(m_slider.GetSafeHwnd(), nullptr, false);
          UpdateWindow(m_slider.GetSafeHwnd());
        }
        return 1;
      }
      break;
    }
    default: break;
  }
  return CKeloPopupPanel::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
