// The multi-legend control on the screen: layout, hit testing, mouse,
// scrolling and the pattern menu.
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/window.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/wx_text.h"
#include "ui/base/ui_config.h"
#include "ui/controls/flat_controls.h"
#include "ui/controls/mem_dc.h"
#include "ui/graph/multi_legend_ctrl.h"
#include "ui/property/property_value_typed.h"

using namespace kwin;

namespace Kelo {

namespace {

// These are the Win32 scroll code numbers, because on_vscroll passes its code unchanged to the
// switch in vscroll.
constexpr UINT SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBTRACK = 5;

COLORREF brighter(COLORREF c) {
  // Raises a channel by a fifth and caps it at eight bits: 200 becomes 240, and 240 becomes 255
  // instead of 288.
  const auto up = [](int v) { return std::min(v * 12 / 10, 255); };
  return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

void hline(canvas& dc, int x0, int x1, int y, COLORREF color) { dc.FillSolidRect(RECT{x0, y, x1, y + 1}, color); }

}  // namespace

std::u16string& legend_setting_caption() {
  // One string shared by all callers; writing through the returned reference changes the entry in
  // every menu built later.
  static std::u16string caption = u"legendSetting";
  return caption;
}

SIZE CKeloMultiLegendCtrl::view_size() const {
  if (!GetSafeHwnd()) return m_viewSize;
  SIZE s = client_size();
  // The scroll bar is a child window lying over the client area, so its width is taken off here to
  // keep captions and buttons clear of it.
  if (scroll_bar_visible()) s.cx = std::max(0, int(s.cx - GetSystemMetrics(SM_CXVSCROLL)));
  return s;
}

bool CKeloMultiLegendCtrl::scroll_bar_visible() const {
  const wxWindow* bar = window_of(m_scrollBar);
  return bar && bar->IsShown();
}

int CKeloMultiLegendCtrl::content_height() const {
  long long range = 0;
  // Counts the current height of a sliding legend, not its full one, so the range follows the
  // animation.
  for (const legend_item& item : m_items) range += m_rowHeight + item.height;
  return int(std::min<long long>(range, INT_MAX));
}

void CKeloMultiLegendCtrl::sync_scroll_bar() {
  wxWindow* w = GetWxWindow();
  if (!w) return;
  // The bar is made on the first call that finds a window, and starts hidden until the legends
  // need it.
  auto* bar = dynamic_cast<wxScrollBar*>(window_of(m_scrollBar));
  if (!bar) {
    bar = new wxScrollBar(w, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    bar->Hide();
    // The bar's events become the scroll codes of the control.
    const std::pair<wxEventTypeTag<wxScrollEvent>, UINT> codes[] = {
        {wxEVT_SCROLL_LINEUP, SB_LINEUP},     {wxEVT_SCROLL_LINEDOWN, SB_LINEDOWN},
        {wxEVT_SCROLL_PAGEUP, SB_PAGEUP},     {wxEVT_SCROLL_PAGEDOWN, SB_PAGEDOWN},
        {wxEVT_SCROLL_THUMBTRACK, SB_THUMBTRACK}, {wxEVT_SCROLL_THUMBRELEASE, SB_THUMBTRACK}};
    // Releasing the thumb is handled like dragging it, so the position at release is applied too.
    for (const auto& [type, code] : codes)
      bar->Bind(type, [this, code = code](wxScrollEvent& e) { vscroll(code, e.GetPosition(), 1); });
    m_scrollBar = handle_of(bar);
  }
  const SIZE client = client_size();
  m_scrollRange = content_height();
  const bool needed = m_scrollRange > client.cy && client.cy > 0;
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  // Pulls the position back when legends shrink: with 900 of content in a 400 high window, 600
  // becomes 500. When everything fits it returns to 0.
  m_scrollPos = needed ? std::max(0, std::min(m_scrollPos, m_scrollRange - client.cy)) : 0;
  if (needed) {
    bar->SetSize(std::max(0, int(client.cx - width)), 0, width, client.cy);
    // The page step is half the window, the same distance vscroll moves for a page, and at least
    // 1.
    bar->SetScrollbar(m_scrollPos, client.cy, m_scrollRange, std::max(1, client.cy * 5 / 10));
  }
  if (bar->IsShown() != needed) bar->Show(needed);
}

void CKeloMultiLegendCtrl::redraw() {
  if (GetSafeHwnd() && redraw_enabled()) refresh();
}

void CKeloMultiLegendCtrl::init_control() {
  // A one pixel image is enough here, as it only serves to measure the font. Row height is the
  // text height plus 2, so 15 gives 17.
  image_canvas probe(1, 1);
  probe.SelectFont(uiConfig().UILogFont());
  TEXTMETRICW tm;
  probe.GetTextMetrics(&tm);
  m_rowHeight = tm.tmHeight + 2;
}

std::u16string CKeloMultiLegendCtrl::caption_of(const CKeloLegendConnectorImpl& c) const {
  const std::u16string name(c.name().GetString(), size_t(c.name().GetLength()));
  if (!c.value()) return name;
  const CLegendValue& legend = **c.value();
  const legend_pattern_ptr p = legend.active_pattern();
  // The pattern name is added in brackets, as in "name[pattern]", only when there is something to
  // choose: two or more patterns, or a setting dialog that is not disabled.
  if (!p || (legend.patterns().size() < 2 && c.is_disable_setting())) return name;
  const CKeloString& pn = p->get_name();
  return name + u"[" + std::u16string(pn.GetString(), size_t(pn.GetLength())) + u"]";
}

void CKeloMultiLegendCtrl::draw_control(CKeloMemDC& dc) const {
  // Comes before view_size, whose width depends on whether the bar is showing.
  const_cast<CKeloMultiLegendCtrl*>(this)->sync_scroll_bar();
  paint(dc, view_size());
}

void CKeloMultiLegendCtrl::paint(canvas& dc, SIZE client) const {
  const COLORREF work = GetSysColor(COLOR_APPWORKSPACE), face = GetSysColor(COLOR_BTNFACE);
  dc.FillSolidRect(RECT{0, 0, client.cx, client.cy},
                   RGB((GetRValue(work) + 2 * GetRValue(face)) / 3, (GetGValue(work) + 2 * GetGValue(face)) / 3,
                       (GetBValue(work) + 2 * GetBValue(face)) / 3));
  const int old_mode = dc.SetBkMode(TRANSPARENT);
  const LOGFONTW old_font = dc.SelectFont(uiConfig().UILogFont());
  // Starts above the top edge by the scrolled distance; draw_legend returns where the next legend
  // begins.
  int y = -m_scrollPos;
  long long range = 0;
  for (const legend_item& item : m_items) {
    y = draw_legend(dc, y, item, client);
    range += m_rowHeight + item.height;
  }
  dc.SelectFont(old_font);
  dc.SetBkMode(old_mode);
  // Without a window sync_scroll_bar returns early, so painting has to store the range that
  // vscroll limits the position with.
  const_cast<CKeloMultiLegendCtrl*>(this)->m_scrollRange = int(std::min<long long>(range, INT_MAX));
}

int CKeloMultiLegendCtrl::draw_legend(canvas& dc, int y, const legend_item& item, SIZE client) const {
  // Worked out before any early return, so a legend that is skipped or has no rows still moves the
  // next one down correctly.
  const int next = y + m_rowHeight + item.height;
  if (y >= client.cy || item.connectors.empty()) return next;
  const CKeloLegendConnectorImpl& first = *item.connectors.front();
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const RECT bar{0, y, client.cx, y + m_rowHeight};
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  dc.FillSolidRect(bar, item.state == state_hidden ? brighter(face) : face);
  hline(dc, bar.left, bar.right, y, shadow);
  hline(dc, bar.left, bar.right, y + m_rowHeight, shadow);

  int caption_right = bar.right;
  if (first.has_pattern_button()) {
    // A square inside the caption bar: with row height 17 and width 200 it spans 184 to 199,
    // leaving a pixel for the frame.
    const RECT b{bar.right - m_rowHeight + 1, y + 1, bar.right - 1, y + m_rowHeight - 1};
    caption_right = b.left;
    if (m_hover.item == &item.connectors && m_hover.part == part_button) {
      const flat_colors fc = flat_colors::current();
      dc.FillSolidRect(b, fc.hover_back);
      hline(dc, b.left - 1, b.right + 1, b.top - 1, fc.highlight_frame);
      hline(dc, b.left - 1, b.right + 2, b.bottom, fc.highlight_frame);
      dc.FillSolidRect(RECT{b.left - 1, b.top - 1, b.left, b.bottom}, fc.highlight_frame);
      dc.FillSolidRect(RECT{b.right, b.top - 1, b.right + 1, b.bottom}, fc.highlight_frame);
    }
    const int cx = b.left + (b.right - b.left - 5) / 2, cy = b.top + (b.bottom - b.top - 5) / 2;
    // Three lines of 5, 3 and 1 pixels form an arrow pointing down.
    hline(dc, cx + 1, cx + 6, cy + 4, RGB(0, 0, 0));
    hline(dc, cx + 2, cx + 5, cy + 5, RGB(0, 0, 0));
    hline(dc, cx + 3, cx + 4, cy + 6, RGB(0, 0, 0));
  }
  RECT text{bar.left + 2, y + 2, caption_right - 2, bar.bottom};
  if (text.right - text.left > 4) {
    const COLORREF old = dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc.DrawText(caption_of(first), &text, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc.SetTextColor(old);
  }

  const CKeloPropertyLegendValue* value = first.value();
  const legend_pattern_ptr pattern = value ? (**value).active_pattern() : legend_pattern_ptr();
  if (item.state == state_hidden || !pattern || pattern->legend_count() == 0) return next;
  dc.FillSolidRect(RECT{bar.left, y + m_rowHeight + 1, client.cx, y + m_rowHeight + 1 + item.height},
                   GetSysColor(COLOR_WINDOW));
  hline(dc, bar.left, client.cx, y + m_rowHeight + item.height, shadow);
  dc.SaveDC();
  // Rows are placed as if fully open; clipping to the current height is what makes them appear or
  // vanish during a slide.
  dc.IntersectClipRect(RECT{0, y, client.cx, y + m_rowHeight + item.height});
  const COLORREF old = dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  const size_t size = pattern->size(), count = std::min(pattern->legend_count(), size);
  const int bottom = std::min<long long>(y + (long long)m_rowHeight + item.height, client.cy);
  for (size_t k = 0; k < count; ++k) {
    // Rows run from the last element to the first. With size 5 and a legend count of 4, elements
    // 4, 3, 2 and 1 are drawn and element 0 is left out.
    const size_t n = size - 1 - k;
    const int top = y + m_rowHeight * int(k + 1);
    if (top >= bottom) break;  // clipped away: the rows below need no drawing
    int shift = 0;
    if (item.state == state_opening) {
      const long long span = std::min<long long>(16LL * (long long)(n + 1) + client.cx, INT_MAX);
      // Opening rows also slide in from the right, the upper ones ahead. At step 16 and width 200,
      // element 3 is still 68 pixels off and element 0 is 92. A closing legend does not shift.
      shift = std::max(0, client.cx - int(item.step * span * 0.03125));
    }
    value->DrawItem(dc, RECT{bar.left + shift, top, client.cx + shift, top + m_rowHeight}, *pattern, n);
  }
  dc.SetTextColor(old);
  dc.RestoreDC(-1);
  return next;
}

CKeloMultiLegendCtrl::hittest_info CKeloMultiLegendCtrl::hit_test(POINT p, bool with_rows) const {
  const SIZE client = view_size();
  int y = -m_scrollPos;
  const auto inside = [&](const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
  for (const legend_item& item : m_items) {
    if (item.connectors.empty()) continue;
    const RECT bar{0, y, client.cx, y + m_rowHeight};
    auto* list = const_cast<connector_list*>(&item.connectors);
    if (inside(bar)) {
      // Tested before the caption, since the button lies inside the bar. The area is the full row
      // height and reaches the right edge, slightly more than the button drawn.
      const RECT b{client.cx - m_rowHeight + 1, y, client.cx, y + m_rowHeight};
      if (item.connectors.front()->has_pattern_button() && inside(b)) return {list, part_button, b};
      return {list, part_caption, bar};
    }
    y += m_rowHeight;
    const CKeloPropertyLegendValue* value = item.connectors.front()->value();
    const legend_pattern_ptr pattern = value ? (**value).active_pattern() : legend_pattern_ptr();
    const int full = full_rows_height(item);
    if (pattern && pattern->legend_count() > 0 && item.state != state_hidden) {
      const RECT rows{0, y, client.cx, y + full};
      // Rows count only when the caller asks for them and the legend is fully shown, so a click
      // during a slide does not reach them.
      if (with_rows && item.state == state_shown && inside(rows)) return {list, part_rows, rows};
      y += full;
    }
  }
  return {};
}

bool CKeloMultiLegendCtrl::on_mouse_move(std::uint32_t, const POINT& point) {
  const hittest_info hit = hit_test(point, false);
  // Item and part are compared, not the rectangle, so moving within one part causes no redraw.
  if (!(hit == m_hover)) {
    if (GetSafeHwnd()) {
      // While the button is highlighted the mouse is captured, so that leaving the window is still
      // noticed and the highlight is removed.
      if (hit.item && hit.part == part_button)
        SetCapture(GetSafeHwnd());
      else
        ReleaseCapture();
    }
    m_hover = hit;
    redraw();
  }
  return true;
}

bool CKeloMultiLegendCtrl::on_lbutton_dblclk(std::uint32_t, const POINT& point) {
  const hittest_info hit = hit_test(point, false);
  if (legend_item* item = item_of_list(hit.item)) {
    // A legend that is still opening counts as open, so a double click during the slide reverses
    // it.
    const bool open = item->state == state_shown || item->state == state_opening;
    start_animation(*item, open ? state_closing : state_opening);
  }
  return true;
}

bool CKeloMultiLegendCtrl::on_lbutton_down(std::uint32_t, const POINT& point) {
  const hittest_info hit = hit_test(point, true);
  if (!hit.item || hit.item->empty()) return true;
  CKeloLegendConnectorImpl& first = *hit.item->front();
  if (hit.part == part_rows) {
    first.clicked();
    return true;
  }
  if (hit.part != part_button || !first.value()) return true;
  // Set before the menu opens, because legends may be removed while it is up; choose_from_menu
  // clears it.
  m_menuGroup = hit.item;
  wxMenu menu;
  const CLegendValue& legend = **first.value();
  // Entry ids are the index plus 1, leaving 0 for no choice, and end at 999, just below
  // setting_menu_id.
  for (size_t i = 0; i < legend.patterns().size() && i < 999; ++i) {
    // A null pattern gets a blank entry instead of being skipped, which keeps ids and indices in
    // step.
    const CKeloString& name = legend.patterns()[i] ? legend.patterns()[i]->get_name() : CKeloString();
    wxMenuItem* entry = menu.AppendCheckItem(int(i + 1), to_wx_text(std::u16string(name.GetString(), size_t(name.GetLength()))));
    entry->Check(i == legend.get_active());
  }
  if (!first.is_disable_setting()) {
    menu.AppendSeparator();
    menu.Append(int(setting_menu_id), to_wx_text(legend_setting_caption()));
  }
  m_hover = {};
  redraw();
  unsigned chosen = 0;
  if (wxWindow* w = GetWxWindow()) {
    // Blocks until the menu closes. Dismissing it gives wxID_NONE, passed on as 0 so that
    // choose_from_menu still runs and resets the menu mark.
    const int id = w->GetPopupMenuSelectionFromUser(menu, view_size().cx, hit.rect.bottom);
    chosen = id == wxID_NONE ? 0 : unsigned(id);
  }
  choose_from_menu(*hit.item, chosen);
  return true;
}

void CKeloMultiLegendCtrl::vscroll(std::uint32_t code, int track, double lines) {
  const int page = view_size().cy;
  int pos = m_scrollPos;
  switch (code) {
    // Adding 0.5 rounds to whole pixels; three lines of 17 move by 51.
    case SB_LINEUP: pos -= int(m_rowHeight * lines + 0.5); break;
    case SB_LINEDOWN: pos += int(m_rowHeight * lines + 0.5); break;
    case SB_PAGEUP: pos -= page * 5 / 10; break;
    case SB_PAGEDOWN: pos += page * 5 / 10; break;
    case SB_THUMBTRACK: pos = track; break;
    default: break;
  }
  // The lower limit is applied last: when the content is shorter than the page, the upper limit is
  // negative and the result must still be 0.
  m_scrollPos = std::max(0, std::min(pos, m_scrollRange - page));
  if (auto* bar = dynamic_cast<wxScrollBar*>(window_of(m_scrollBar))) bar->SetThumbPosition(m_scrollPos);
  if (GetSafeHwnd()) refresh(true);
}

bool CKeloMultiLegendCtrl::on_vscroll(std::uint32_t code, std::uint32_t position) {
  vscroll(code, int(position), 1);
  return true;
}

bool CKeloMultiLegendCtrl::on_mouse_wheel(std::uint32_t, std::int16_t delta, POINT point) {
  if (GetSafeHwnd()) {
    const RECT r = GetWindowRect();
    // The point is compared with the window's own rectangle; outside it the wheel is reported as
    // not handled.
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) return false;
  }
  if (m_wheelLines == 0) return false;
  // A wheel notch is 120, so 3 lines per notch scroll 3, and a finer delta of 40 scrolls 1. The
  // division is in integers and drops fractions of a line.
  vscroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0, std::abs(m_wheelLines * delta / 120));
  return true;
}

}  // namespace Kelo
