/*
 * Turns mouse messages on a tab control into tab reordering, and hands page dialogs a background
 * brush lined up with that control. WindowProc feeds press, move, release and capture loss into a
 * small state: pending after a press, dragging once the pointer has moved far enough, idle again
 * on release. While dragging, a move over another tab asks the parent for a swap; only a non-zero
 * answer moves the dragged index and the selection.
 */
#include "ui/controls/themed_tabs.h"

#include <wx/window.h>

#include <cstdlib>

#include "platform/ui/window_class.h"

namespace Kelo {

using namespace kwin;

namespace {
constexpr int drag_threshold = 4;  // pixels the pointer moves before a press drags
constexpr UINT TCM_SETCURSEL = 0x130C;
constexpr int CTLCOLOR_EDIT = 1, CTLCOLOR_DLG = 4, CTLCOLOR_STATIC = 6;

using kwin::point_of;
}  // namespace

bool IsAppThemed() { return false; }

CKeloThemedTabCtrl::CKeloThemedTabCtrl() = default;
CKeloThemedTabCtrl::~CKeloThemedTabCtrl() = default;

bool CKeloThemedTabCtrl::SubclassDlgItem(int id, const CWnd& parent) {
  CTabCtrl probe;
  if (!probe.CTabCtrl::SubclassDlgItem(id, parent)) return false;
  return SubclassWindow(probe.GetSafeHwnd());
}

void CKeloThemedTabCtrl::PreSubclassWindow() {
  CTabCtrl::PreSubclassWindow();
  UpdateBackgroundBrush();
}

void CKeloThemedTabCtrl::UpdateBackgroundBrush() {
  m_brush.DeleteObject();
  m_brushMade = false;
  // Without visual styles the pages keep the dialog colours: no brush.
  if (!IsAppThemed()) return;
}

// Sent, not posted: the record lives on this stack frame and the answer is needed at once.
// Non-zero means the parent has moved the items; without a parent the answer is false.
bool CKeloThemedTabCtrl::notifySwapTab(int from, int to) const {
  wxWindow* w = GetWxWindow();
  if (!w || !w->GetParent()) return false;
  NMKELOSWAPTAB n;
  n.hdr.hwndFrom = m_hWnd;
  n.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
  n.hdr.code = TCN_KELO_SWAPTAB;
  n.from = from;
  n.to = to;
  return kwin::SendMessage(handle_of(w->GetParent()), WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                           reinterpret_cast<LPARAM>(&n)) != 0;
}

// Only x counts, so the pointer may stray above or below the row. The right edge is exclusive, so
// neighbours sharing an edge never both match.
bool CKeloThemedTabCtrl::checkInner(int index, const POINT& pt) const {
  RECT r;
  if (!GetItemRect(index, r)) return false;
  return pt.x >= r.left && pt.x < r.right;
}

void CKeloThemedTabCtrl::StopDragging() {
  m_dragging = false;
  m_pending = false;
}

void CKeloThemedTabCtrl::OnLButtonDown(POINT pt) {
  const int hit = HitTest(pt);
  CTabCtrl::WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<unsigned>(pt.x), static_cast<unsigned>(pt.y)));
  if (!m_dragEnabled || hit < 0 || hit != GetCurSel()) return;
  m_pending = true;
  m_pressPoint = pt;
  m_draggedTab = hit;
  SetCapture(m_hWnd);
}

void CKeloThemedTabCtrl::OnMouseMove(POINT pt) {
  if (m_pending && !m_dragging) {
    // Both distances must stay under 4 to remain a press: a move of (3, 3) waits, (4, 0) starts
    // the drag.
    if (std::abs(pt.x - m_pressPoint.x) < drag_threshold && std::abs(pt.y - m_pressPoint.y) < drag_threshold) return;
    m_pending = false;
    m_dragging = true;
    m_inside = checkInner(m_draggedTab, pt);
  }
  if (!m_dragging) return;
  if (!m_inside) m_inside = checkInner(m_draggedTab, pt);
  const int hit = HitTest(pt);
  if (hit < 0 || hit == m_draggedTab) return;
  int target = hit;
  // With tabs of unequal width the pointer may sit outside the dragged tab after a swap; going
  // straight to the hit tab could then swap the two back and forth.
  if (!m_inside) {
    // Only the direct neighbour, once the pointer is far enough into it.
    RECT dragged, neighbour;
    if (!GetItemRect(m_draggedTab, dragged)) return;
    const int width = dragged.width();
    if (hit < m_draggedTab) {
      target = m_draggedTab - 1;
      if (!GetItemRect(target, neighbour) || !(pt.x < neighbour.left + width - 5)) return;
    } else {
      target = m_draggedTab + 1;
      // With the dragged tab 40 wide and the neighbour at 140 to 240, x must reach 240 - 40 + 5 =
      // 205; after the swap the dragged tab covers 200 to 240, so the pointer is 5 pixels inside
      // it.
      if (!GetItemRect(target, neighbour) || !(pt.x >= neighbour.right - width + 5)) return;
    }
  }
  if (!notifySwapTab(m_draggedTab, target)) return;
  m_draggedTab = target;
  // Measured after the parent has moved the items, so the rectangle at target is the dragged tab's
  // new place.
  m_inside = checkInner(target, pt);
  SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(target), 0);
}

LRESULT CKeloThemedTabCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: {
      const LRESULT r = CTabCtrl::WindowProc(msg, wParam, lParam);
      UpdateBackgroundBrush();
      return r;
    }
    case WM_LBUTTONDOWN: OnLButtonDown(point_of(lParam)); return 0;
    case WM_MOUSEMOVE: {
      const LRESULT r = CTabCtrl::WindowProc(msg, wParam, lParam);
      OnMouseMove(point_of(lParam));
      return r;
    }
    case WM_LBUTTONUP: {
      const LRESULT r = CTabCtrl::WindowProc(msg, wParam, lParam);
      const bool held = GetCapture() == m_hWnd;
      // State is cleared before the capture goes, so a WM_CAPTURECHANGED caused by ReleaseCapture
      // finds nothing left to stop.
      StopDragging();
      if (held) ReleaseCapture();
      return r;
    }
    case WM_CAPTURECHANGED: StopDragging(); return 0;
    default: return CTabCtrl::WindowProc(msg, wParam, lParam);
  }
}

CKeloThemedTabDialog::CKeloThemedTabDialog(CKeloThemedTabCtrl& tabs, const char16_t* templateName, wxWindow* parent,
                                           bool layout)
    : CKeloDialog(templateName, parent, layout), m_tabs(tabs) {}

CKeloThemedTabDialog::CKeloThemedTabDialog(CKeloThemedTabCtrl& tabs, unsigned templateId, wxWindow* parent,
                                           bool layout)
    : CKeloDialog(templateId, parent, layout), m_tabs(tabs) {}

CKeloThemedTabDialog::CKeloThemedTabDialog(CKeloThemedTabCtrl& tabs, bool layout)
    : CKeloDialog(layout), m_tabs(tabs) {}

const CBrush* CKeloThemedTabDialog::OnCtlColor(HWND control, int kind, POINT* brushOrigin) const {
  const CBrush* brush = m_tabs.GetBrush();
  if (!brush) return nullptr;
  if (!(kind == CTLCOLOR_EDIT || kind == CTLCOLOR_STATIC || (kind == CTLCOLOR_DLG && m_colorSelf))) return nullptr;
  // The pattern lines up with the tab control's own picture.
  wxWindow* c = window_of(control);
  wxWindow* t = m_tabs.GetWxWindow();
  if (brushOrigin && c && t) {
    // A control 20 right of and 40 below the tab control gets the origin (-20, -40), so its corner
    // shows the pattern's point (20, 40).
    const wxPoint offset = c->GetScreenPosition() - t->GetScreenPosition();
    *brushOrigin = POINT{-offset.x, -offset.y};
  }
  return brush;
}

}  // namespace Kelo
