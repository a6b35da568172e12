/*
 * Keeps the list behaviour shared by the style popups: item geometry, hover and press tracking,
 * painting and modal ending. Item rectangles come from one formula, which hit testing, repainting
 * and the anchors of second panels share. A press records the item, moves only toggle its pressed
 * look, and a release inside it reaches on_item_click, where the subclass ends the panel or opens
 * another one beside it. Painting asks the subclass for count, selection and content on each pass.
 */
#include "ui/graph/style_panel_base.h"

#include <wx/window.h>

#include <cstdlib>

#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/ui_config.h"

namespace Kelo {

using namespace kwin;

namespace {

wxWindow* wx_of(CWnd* w) { return w ? w->GetWxWindow() : nullptr; }

// lfHeight may be negative, hence the abs: -12 gives 16, and so does 0 through the fallback of 12.
int ui_item_height() {
  const int h = uiConfig().UIFont().LogFont().lfHeight;
  return std::abs(h ? h : 12) + 4;
}

// Right and bottom edges are excluded, so a point on the border of two stacked items hits just the
// lower one.
bool inside(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

CKeloStratumPanelBase::CKeloStratumPanelBase(const POINT& at, CWnd* owner, int width)
    : CKeloPropertyPanel(at, wx_of(owner)), m_width(width > 0 ? width : 120), m_itemHeight(ui_item_height()) {}

CKeloStratumPanelBase::CKeloStratumPanelBase(const RECT& anchor, int alignment, CWnd* owner, int width)
    : CKeloPropertyPanel(anchor, alignment, wx_of(owner)),
      m_width(width > 0 ? width : 120),
      m_itemHeight(ui_item_height()) {}

// Five items of 16 at width 120 give 124 by 86; the last item ends at 82.
SIZE CKeloStratumPanelBase::calc_win_size() { return {m_width + 4, get_item_count() * m_itemHeight + 6}; }

void CKeloStratumPanelBase::item_rect(int index, RECT& out) const {
  out = {1, index * m_itemHeight + 2, m_width + 1, (index + 1) * m_itemHeight + 2};
}

void CKeloStratumPanelBase::item_invalidate(int index, bool) {
  // Callers may pass -1 for "no item", as on_mousemove does with an empty hover.
  if (index < 0) return;
  RECT r;
  item_rect(index, r);
  invalidate(&r);
}

void CKeloStratumPanelBase::end_dialog(bool cancel) {
  m_result = cancel ? IDCANCEL : IDOK;
  if (GetSafeHwnd()) EndDialog(m_result);
}

int CKeloStratumPanelBase::hit_item(const POINT& p) const {
  const int n = get_item_count();
  for (int i = 0; i < n; ++i) {
    RECT r;
    item_rect(i, r);
    if (inside(r, p)) return i;
  }
  return -1;
}

void CKeloStratumPanelBase::on_lbuttondown(UINT, const POINT& p) {
  const int i = hit_item(p);
  if (i < 0) return;
  m_pressedIndex = m_pressedInsideIndex = i;
  // Hover is painted over the pressed look, so it has to go while the button is down.
  m_hoverIndex = -1;
  item_invalidate(i, false);
}

void CKeloStratumPanelBase::on_mousemove(UINT, const POINT& p) {
  if (m_pressedIndex >= 0) {
    RECT r;
    item_rect(m_pressedIndex, r);
    const int now = inside(r, p) ? m_pressedIndex : -1;
    if (now != m_pressedInsideIndex) {
      m_pressedInsideIndex = now;
      item_invalidate(m_pressedIndex, false);
    }
    return;
  }
  const int i = hit_item(p);
  if (i == m_hoverIndex) return;
  item_invalidate(m_hoverIndex, false);
  item_invalidate(i, false);
  m_hoverIndex = i;
}

void CKeloStratumPanelBase::on_lbuttonup(UINT, const POINT& p) {
  const int pressed = m_pressedIndex;
  if (pressed < 0) return;
  // Cleared before the click is reported, because on_item_click may run a second panel modally and
  // this one must not still count as pressed meanwhile.
  m_pressedIndex = m_pressedInsideIndex = -1;
  RECT r;
  item_rect(pressed, r);
  if (!inside(r, p)) return;
  item_invalidate(pressed, false);
  on_item_click(pressed);
}

void CKeloStratumPanelBase::on_paint(CDC& dc) {
  const COLORREF menuText = GetSysColor(COLOR_MENUTEXT);
  m_selectedPaintIndex = get_selected_index();
  const int n = get_item_count();
  for (int i = 0; i < n; ++i) {
    RECT r;
    item_rect(i, r);
    COLORREF text = menuText;
    const bool checked = i == m_selectedPaintIndex, pressed = i == m_pressedInsideIndex;
    if (checked || pressed) {
      // The checked look: a light highlight, darker while pressed, framed.
      const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
      // Blends towards white: a highlight channel of 0 becomes 191 when checked (765 / 4) and 127
      // when pressed (255 / 2).
      const int keep = pressed ? 2 : 4;
      auto mix = [keep](int c) { return (c + 255 * (keep - 1)) / keep; };
      dc.FillSolidRect(r, RGB(mix(GetRValue(h)), mix(GetGValue(h)), mix(GetBValue(h))));
      CBrush frame(h);
      dc.FrameRect(r, &frame);
    }
    // Comes after the checked look and covers it, frame included.
    if (i == m_hoverIndex) {
      dc.FillSolidRect(r, GetSysColor(COLOR_HIGHLIGHT));
      text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    const COLORREF old = dc.SetTextColor(text);
    const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    draw_item(&dc, inner, i);
    dc.SetTextColor(old);
  }
}

RECT CKeloStratumPanelBase::item_screen_rect(int index) const {
  RECT r;
  item_rect(index, r);
  const POINT a = ClientToScreen(surface(), POINT{r.left, r.top});
  const POINT b = ClientToScreen(surface(), POINT{r.right, r.bottom});
  return {a.x, a.y, b.x, b.y};
}

std::intptr_t CKeloStratumPanelBase::run_beside(CKeloPropertyPanel& panel) {
  const std::intptr_t result = panel.DoModal();
  // The second panel held the mouse; a press outside this one ends it again.
  if (surface()) SetCapture(surface());
  // Forgets the old hover so that the next mouse move works it out afresh.
  m_hoverIndex = -1;
  return result;
}

}  // namespace Kelo
