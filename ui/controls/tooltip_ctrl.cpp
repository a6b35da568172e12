/*
 * Shows one popup whose contents, size and place are worked out together each time new information
 * is set. The information is measured into a layout, the layout gives the window's origin and
 * size, and painting later reads the stored copies of both, so measuring and drawing must use the
 * same font and bold setting. Three timers drive the delayed show, the delayed hide and the check
 * whether the mouse has left. Every hide ends in one method, which resets the state and then tells
 * the handler.
 */
#include "ui/controls/tooltip_ctrl.h"

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/ui_config.h"
#include "ui/controls/mem_dc.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr COLORREF grid_color = 0xEFCBC0;   // red 192, green 203, blue 239
constexpr COLORREF frame_color = 0xC86432;  // red 50, green 100, blue 200

std::u16string after_last_line_feed(const std::u16string& s) {
  const std::size_t at = s.rfind(u'\n');
  return at == std::u16string::npos ? s : s.substr(at + 1);
}

bool is_heading(const CKeloToolTipCtrl::tooltip_info_field& f) { return f.value.empty() && f.unit.empty(); }

LOGFONTW bold_of(LOGFONTW font) {
  font.lfWeight = 700;
  return font;
}

}  // namespace

void CKeloToolTipCtrl::tooltip_info::append_field(const std::u16string& label, const std::u16string& value,
                                                  const std::u16string& unit) {
  // "a\nb" is stored as "b", and a string ending in a line feed as an empty one. A row whose value
  // and unit both end up empty is treated as a heading.
  fields.push_back({after_last_line_feed(label), after_last_line_feed(value), after_last_line_feed(unit)});
}

bool CKeloToolTipCtrl::tooltip_info::operator==(const tooltip_info& o) const {
  if (id != o.id || anchor_rect != o.anchor_rect) return false;
  if (!text.empty() && !o.text.empty() && text == o.text) return true;
  // Two empty field lists do not count as equal, so an info with neither text nor fields differs
  // even from itself and is always set anew.
  if (fields.empty() || o.fields.empty() || fields.size() != o.fields.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const tooltip_info_field &a = fields[i], &b = o.fields[i];
    if (a.label != b.label || a.value != b.value || a.unit != b.unit) return false;
  }
  return true;
}

int CKeloToolTipCtrl::text_width(const std::u16string& text, bool bold, const line_width_fn& line_width) {
  int widest = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of(u"\r\n", start);
    const std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    // Empty lines count as 0 without calling line_width; the pair "\r\n" simply yields one such
    // line in between.
    widest = std::max(widest, line.empty() ? 0 : line_width(line, bold));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return widest;
}

// Headings run across all columns and are kept out of the label column. Example: label 40, value
// 30 and unit 10 give columns of 52 and 42 and a width of 52 + 42 + 10 + 6 = 110.
CKeloToolTipCtrl::layout CKeloToolTipCtrl::compute_layout(const tooltip_info& info, bool labels_bold, int line_height,
                                                           const line_width_fn& line_width,
                                                           const text_height_fn& text_height) {
  layout l;
  l.line_height = line_height;
  if (!info.text.empty()) {
    l.width = text_width(info.text, false, line_width);
    l.height = text_height(info.text, l.width);
    return l;
  }
  int heading = 0, label = 0, value_only = 0, value = 0, unit = 0;
  for (const tooltip_info_field& f : info.fields) {
    if (is_heading(f)) {
      heading = std::max(heading, text_width(f.label, labels_bold, line_width));
      continue;
    }
    label = std::max(label, text_width(f.label, false, line_width));
    if (f.unit.empty()) {
      value_only = std::max(value_only, text_width(f.value, false, line_width));
    } else {
      value = std::max(value, text_width(f.value, false, line_width));
      unit = std::max(unit, text_width(f.unit, false, line_width));
    }
  }
  l.label_column = label + 12;
  l.value_column = value + 12;
  l.unit_width = unit;
  // A value without a unit may also use the 2 pixel gap and the unit column. With value_only 80
  // and unit 10, the 10 + 2 + 42 = 54 available are too few, so the value column grows to 68.
  if (unit + 2 + l.value_column < value_only) l.value_column = value_only - unit - 2;
  l.width = l.label_column + l.value_column + unit + 6;
  // A heading wider than the table widens the label column only. With heading 150 and the width of
  // 110, the label column becomes 154 - 10 - 42 - 6 = 96 and the width 154.
  if (l.width < heading + 4) {
    l.label_column = heading + 4 - unit - l.value_column - 6;
    l.width = heading + 4;
  }
  // Rows are one pixel apart, with no gap after the last: three rows of line height 16 take 3 * 17
  // - 1 = 50.
  l.height = static_cast<int>(info.fields.size()) * (line_height + 1) - 1;
  return l;
}

POINT CKeloToolTipCtrl::window_origin(const layout& l, const tooltip_info& info, bool at_order, POINT p,
                                      tt_pos placement) {
  const int w = l.width + 4, h = l.height + 4;
  if (!at_order) {
    // Centres the window, 2 pixels of margin included, over the anchor but never left of the
    // owner's client area. An anchor from 100 to 200 and a width of 60 give x = 300 / 2 - 30 - 2 =
    // 118, so the window spans 118 to 182.
    const int x = std::max(0, (info.anchor_rect.left + info.anchor_rect.right - l.width) / 2 - 2);
    return {x, info.anchor_rect.top - h};
  }
  switch (placement) {
    case tt_top_left: return {p.x - w, p.y - h};
    case tt_top_right: return {p.x, p.y - h};
    case tt_bottom_left: return {p.x - w, p.y};
    // tt_bottom_right, and any number outside the enumeration, puts the window's top-left corner
    // at the point.
    default: return p;
  }
}

void CKeloToolTipCtrl::paint(canvas& dc, const RECT& r, const tooltip_info& info, const layout& l, bool grid_lines,
                             bool labels_bold, const LOGFONTW& font) {
  // The old colour, font and background mode are saved here and put back before the frame is
  // drawn, so the caller's canvas keeps its settings.
  const COLORREF old_text = dc.SetTextColor(GetSysColor(COLOR_INFOTEXT));
  const LOGFONTW old_font = dc.SelectFont(font);
  dc.FillSolidRect(r, GetSysColor(COLOR_INFOBK));
  const int old_mode = dc.SetBkMode(TRANSPARENT);
  if (!info.text.empty()) {
    RECT t{r.left + 2, r.top + 2, r.right, r.bottom};
    dc.DrawText(info.text, &t, 0);
  } else {
    const int step = l.line_height + 1;
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
      const tooltip_info_field& f = info.fields[i];
      const int y = 2 + static_cast<int>(i) * step;
      const bool heading = is_heading(f);
      if (heading && labels_bold) dc.SelectFont(bold_of(font));
      dc.TextOut(2, y, f.label);
      if (heading && labels_bold) dc.SelectFont(font);
      if (heading) continue;
      if (!f.unit.empty()) {
        // Values with a unit are right-aligned so that they end at one edge, with the units
        // starting 2 pixels further right. Left alignment must return before the unit is drawn.
        const UINT old_align = dc.SetTextAlign(TA_RIGHT);
        dc.TextOut(l.label_column + 6 + l.value_column, y, f.value);
        dc.SetTextAlign(old_align);
        dc.TextOut(l.label_column + l.value_column + 8, y, f.unit);
      } else {
        dc.TextOut(l.label_column + 6, y, f.value);
      }
    }
    if (grid_lines && !info.fields.empty()) {
      for (std::size_t i = 1; i < info.fields.size(); ++i) {
        // The line falls into the one-pixel gap between rows: with line height 16, row 0 covers y
        // 2 to 17 and the first line is at 18.
        const int y = 2 + static_cast<int>(i) * step - 1;
        dc.FillSolidRect(RECT{r.left, y, r.right, y + 1}, grid_color);
      }
      const int x = l.label_column + 2;
      dc.FillSolidRect(RECT{x, r.top, x + 1, r.bottom}, grid_color);
    }
  }
  dc.SetBkMode(old_mode);
  dc.SetTextColor(old_text);
  dc.SelectFont(old_font);
  // Drawn last, because the fill and the grid lines reach the edges of r and would cover the
  // frame.
  const CBrush frame(frame_color);
  dc.FrameRect(r, &frame);
}

CKeloToolTipCtrl::~CKeloToolTipCtrl() { m_handler = nullptr; }

bool CKeloToolTipCtrl::create(HWND owner) {
  if (!IsWindow(owner)) return false;
  register_class();
  m_owner = owner;
  m_visible = false;
  if (!CreateEx(0, class_name(), u"", WS_POPUP, RECT{}, owner, 0)) return false;
  SetPopupMouseTransparent(GetSafeHwnd(), true);
  return true;
}

void CKeloToolTipCtrl::set_tooltip_info(const tooltip_info& info, bool at_order_position) {
  if (!GetWxWindow()) return;
  // A pending hide is cancelled even when the same info is set again; otherwise the tooltip would
  // vanish although it is still wanted.
  stop_timer(timer_delayed_hide);
  m_hidePending = false;
  if (m_visible && info == m_last) return;
  // Set before the window appears: with a show delay it means "wanted", and on_timer would ignore
  // the delayed show without it.
  m_visible = true;
  m_last = info;

  CDC dc;
  const LOGFONTW& font = uiConfig().UIFont().LogFont();
  dc.SelectFont(font);
  TEXTMETRICW tm;
  dc.GetTextMetrics(&tm);
  const auto line_width = [&dc, &font](const std::u16string& line, bool bold) {
    dc.SelectFont(bold ? bold_of(font) : font);
    const int w = dc.GetTextExtent(line).cx;
    // The normal font is selected again after each measurement because text_height measures with
    // whatever font the dc holds.
    dc.SelectFont(font);
    return w;
  };
  const auto text_height = [&dc](const std::u16string& text, int width) {
    RECT r{0, 0, width, 0};
    return dc.DrawText(text, &r, DT_CALCRECT);
  };
  m_layout = compute_layout(info, m_labelsBold, tm.tmHeight, line_width, text_height);

  const POINT origin = ClientToScreen(
      m_owner, window_origin(m_layout, info, at_order_position, m_orderPosition, m_orderPlacement));
  // With a delay the window is only moved and sized here, and timer_delayed_show makes it visible.
  // The 4 extra pixels are the margin of 2 on each side that paint leaves.
  SetWindowPos(GetSafeHwnd(), HWND_TOP, origin.x, origin.y, m_layout.width + 4, m_layout.height + 4,
               SWP_NOACTIVATE | (m_delayShow <= 0 ? SWP_SHOWWINDOW : 0));
  refresh();
  m_hoverRect = info.hover_rect;
  if (m_autoHide) start_timer(timer_auto_hide, 1000);
  if (m_delayShow > 0)
    start_timer(timer_delayed_show, static_cast<UINT>(m_delayShow));
  else
    stop_timer(timer_delayed_show);
}

void CKeloToolTipCtrl::hide(bool delayed, int ms) {
  if (!GetWxWindow() || !m_visible) return;
  if (!delayed) return hide_now();
  // A second delayed request does not restart the running delay, while an immediate hide still
  // goes through. A negative delay counts as 0.
  if (m_hidePending) return;
  m_hidePending = true;
  start_timer(timer_delayed_hide, static_cast<UINT>(std::max(ms, 0)));
}

void CKeloToolTipCtrl::set_auto_hide(bool autoHide) {
  m_autoHide = autoHide;
  // Also stopped when turned on: the timer starts again only when set_tooltip_info accepts new
  // information.
  stop_timer(timer_auto_hide);
}

void CKeloToolTipCtrl::hide_now() {
  ShowWindow(GetSafeHwnd(), SW_HIDE);
  m_visible = false;
  stop_timer(timer_auto_hide);
  stop_timer(timer_delayed_hide);
  stop_timer(timer_delayed_show);
  m_hidePending = false;
  // Called last, with state and timers already reset, so the handler sees is_visible() false and
  // can show the tooltip again without this method undoing it.
  if (m_handler) m_handler->on_hidden(*this);
}

bool CKeloToolTipCtrl::on_timer(std::uint64_t id) {
  if (!GetWxWindow() || !m_visible) return false;
  switch (id) {
    case timer_auto_hide: {
      if (m_handler && !m_handler->allow_auto_hide(*this)) return true;
      RECT area = m_hoverRect;
      // An empty hover rectangle, such as the default one, stands for the owner's whole client
      // area. Right and bottom edges count as outside.
      if (area.left >= area.right) {
        CWnd owner;
        owner.UseHandle(m_owner);
        area = owner.GetClientRect();
      }
      const POINT p = ScreenToClient(m_owner, GetCursorPos());
      if (p.x < area.left || p.x >= area.right || p.y < area.top || p.y >= area.bottom) hide_now();
      return true;
    }
    case timer_delayed_hide: hide_now(); return true;
    case timer_delayed_show:
      // SW_SHOWNA shows the window without activating it; the timer is then stopped so that it
      // acts once.
      ShowWindow(GetSafeHwnd(), SW_SHOWNA);
      stop_timer(timer_delayed_show);
      return true;
    default: return false;
  }
}

void CKeloToolTipCtrl::draw_control(CKeloMemDC& dc) const {
  const SIZE s = client_size();
  paint(dc, RECT{0, 0, s.cx, s.cy}, m_last, m_layout, m_gridLines, m_labelsBold, uiConfig().UIFont().LogFont());
}

LRESULT CKeloToolTipCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Hands mouse hits on to the windows below, so the tooltip does not take clicks meant for them.
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return CKeloControlBase::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
