/*
 * The window side of the chart control: it turns window messages and scroll bar events into calls
 * on the container m_container, which lays out, paints and hit-tests the graph objects. Painting
 * goes to the surface m_back and is then copied to the window; coordinate queries and hit tests
 * use what that paint left in the container. The mouse state (click, zoom band, cursor) is kept by
 * m_logic, and m_scroll holds the scroll position from which the scroll axis gets its origin.
 * DrawDC draws the same objects on another surface, changing axes and margins for the time of the
 * call and then putting them back.
 */
#include "ui/graph/graph_ctrl.h"

#include <wx/scrolbar.h>

#include <cstdint>
#include <vector>

#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/cursors.h"
#include "ui/controls/drawing_surfaces.h"
#include "ui/controls/tooltip_ctrl.h"
#include "ui/controls/wnd_class.h"

namespace Kelo {

using namespace kwin;

namespace {

const char16_t* const graph_ctrl_class = u"KeloGraphCtrl";

using kwin::point_of;

// Right and bottom are exclusive: with a rectangle from 0 to 100, x = 99 is inside and x = 100 is
// not.
bool inside(POINT p, const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Moves each channel one sixth of the way to white in integer arithmetic: 0 becomes 42, 120
// becomes 142 and 255 stays 255.
COLORREF lightened(COLORREF c) {
  const auto mix = [](unsigned v) { return (5 * v + 255) / 6; };
  return RGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
}

// An if chain because wx event types are values assigned at run time, which a switch cannot take
// as case labels.
graph_hscroll scroll_code(wxEventType t) {
  if (t == wxEVT_SCROLL_LINEUP) return graph_hscroll::line_left;
  if (t == wxEVT_SCROLL_LINEDOWN) return graph_hscroll::line_right;
  if (t == wxEVT_SCROLL_PAGEUP) return graph_hscroll::page_left;
  if (t == wxEVT_SCROLL_PAGEDOWN) return graph_hscroll::page_right;
  if (t == wxEVT_SCROLL_THUMBTRACK) return graph_hscroll::thumb_track;
  if (t == wxEVT_SCROLL_THUMBRELEASE) return graph_hscroll::thumb_position;
  return graph_hscroll::other;
}

// The classic scroll bar codes.
graph_hscroll sb_code(UINT sb) {
  switch (sb) {
    case 0: return graph_hscroll::line_left;
    case 1: return graph_hscroll::line_right;
    case 2: return graph_hscroll::page_left;
    case 3: return graph_hscroll::page_right;
    case 4: return graph_hscroll::thumb_position;
    case 5: return graph_hscroll::thumb_track;
    default: return graph_hscroll::other;
  }
}

// The application's prompt, installed when the library starts, and the one
// a test put in place (null: the application's).
graph_range_prompt*& graph_ctrl_application_prompt() {
  static graph_range_prompt* application = nullptr;
  return application;
}

// Takes precedence in axis_range_popup; while it is null, the application's prompt is used.
graph_range_prompt*& graph_ctrl_range_prompt() {
  static graph_range_prompt* current = nullptr;
  return current;
}

}  // namespace

graph_range_prompt::~graph_range_prompt() = default;

// Returns the prompt that was in place so that the caller can put it back. Only the pointer is
// stored, so the prompt must stay alive while it is installed.
graph_range_prompt* set_graph_range_prompt(graph_range_prompt* prompt) {
  graph_range_prompt* before = graph_ctrl_range_prompt();
  graph_ctrl_range_prompt() = prompt;
  return before;
}

void set_application_graph_range_prompt(graph_range_prompt* prompt) { graph_ctrl_application_prompt() = prompt; }

// A shared surface is only pointed to, so it has to outlive the control; without one the control
// paints on m_own. The class is registered here because Create needs it by name.
CKeloGraphCtrl::CKeloGraphCtrl(CKeloMemDC* shared) : m_container(this), m_back(shared ? shared : &m_own) {
  KeloRegisterWndClass(graph_ctrl_class, nullptr, IDC_ARROW, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_GLOBALCLASS);
}

CKeloGraphCtrl::~CKeloGraphCtrl() = default;

bool CKeloGraphCtrl::Create(const RECT& rect, HWND parent, DWORD style, DWORD ex_style) {
  return CreateEx(ex_style, graph_ctrl_class, u"", style, rect, parent, 0);
}

// Takes the place of a dialog's placeholder control. The placeholder's rectangle comes in screen
// coordinates and is converted to the parent's client coordinates. The placeholder is hidden, not
// destroyed, and only once the new window exists, so a failure leaves the dialog as it was.
bool CKeloGraphCtrl::Create(UINT placeholder_id, HWND parent, DWORD style, DWORD ex_style) {
  const HWND holder = kwin::GetDlgItem(parent, static_cast<int>(placeholder_id));
  if (!holder) return false;
  CWnd view;
  view.UseHandle(holder);
  const RECT screen = view.GetWindowRect();
  const POINT tl = ScreenToClient(parent, {screen.left, screen.top});
  const RECT rect{tl.x, tl.y, tl.x + screen.width(), tl.y + screen.height()};
  if (!Create(rect, parent, style, ex_style)) return false;
  // Inserted directly behind the placeholder in the window order, which is also the dialog's tab
  // order.
  SetWindowPos(GetSafeHwnd(), holder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(holder, SW_HIDE);
  return true;
}

// Converts with the geometry of the last on-screen paint, so the answer matches what the user
// sees. An empty axis handle gives 0.0 for its coordinate.
point_2<double> CKeloGraphCtrl::get_point(POINT p, const gobject_axis& x, const gobject_axis& y) const {
  const graph_draw_context c = m_container.query_context();
  return {x.impl() ? x.impl()->p2g(c, p.x) : 0.0, y.impl() ? y.impl()->p2g(c, p.y) : 0.0};
}

// Draws title, axes, series, fills and printable texts for a surface of any size and resolution.
// It works on the live axes, so the state saved at the start must be restored before every return;
// an early exit in between would leave the on-screen graph with the print scales.
bool CKeloGraphCtrl::DrawDC(canvas& dc, int dpi, SIZE size, const char16_t* title, int title_size, bool fit,
                            const rect_2<double>* margins) {
  struct kept_axis {
    gobject_axis_impl* axis;
    double scale;
    int range_mode;
    double origin;
  };
  std::vector<kept_axis> kept;
  for (auto* list : {&m_container.m_x_axes, &m_container.m_y_axes})
    for (auto& h : *list)
      if (gobject_axis_impl* a = h.impl()) kept.push_back({a, a->m_scale, a->m_range_mode, a->m_origin});
  const rect_2<double> kept_margin = m_container.margin();
  // With fit, each axis goes to range mode 0. Otherwise an axis in mode 1 is rescaled so that its
  // m_scale_units span the surface: 300 units on a width of 2400 give a scale of 8. The test for a
  // positive value also prevents a division by zero.
  for (const kept_axis& k : kept) {
    gobject_axis_impl* a = k.axis;
    if (fit) {
      a->m_range_mode = 0;
    } else if (a->m_range_mode == 1 && a->m_scale_units > 0) {
      a->m_scale = (a->is_x() ? size.cx : size.cy) / a->m_scale_units;
    }
  }
  if (margins) m_container.set_margin(margins->min.x, margins->min.y, margins->max.x, margins->max.y);
  graph_draw_context c = m_container.make_context(&dc, size, dpi, true);
  if (title && *title) {
    graph_font font(title_size, 0);
    const LOGFONTW before = dc.GetCurrentFont();
    dc.SelectFont(font.font(dpi));
    // title_size is in tenths of a point, 72 points to the inch: 120 at 600 dpi gives 12 * 600 /
    // 72 = 100 pixels. The top margin grows by this height before the layout, so the plot starts
    // below the title.
    const int h = static_cast<int>(title_size / 10.0 * dpi / 72);
    RECT r{c.margin_left, c.margin_top, size.cx - c.margin_right, c.margin_top + h};
    // Unclipped: the font's cell is taller than its size.
    dc.DrawText(title, -1, &r, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
    dc.SelectFont(before);
    c.margin_top += h;
  }
  m_container.layout(c);
  m_container.layout(c);
  for (auto& g : m_container.m_graphs)
    if (g.get()) g.get()->layout(c);
  // c.plot is a copy, so it is fetched from the container after the layout and again after the
  // axes are drawn.
  c.plot = m_container.plot_rect();
  m_container.draw_axes(c);
  c.plot = m_container.plot_rect();
  const RECT plot = c.plot;
  if (plot.right > plot.left && plot.bottom > plot.top) {
    // The fills stay inside the plot's edge lines, while clipped series may touch them. For a plot
    // from 10 to 110, the fills cover pixels 11 to 109 and the series 10 to 110, since a region
    // excludes its right and bottom edges.
    const RECT background{plot.left + 1, plot.top + 1, plot.right, plot.bottom};
    const RECT series = m_container.clipping() ? RECT{plot.left, plot.top, plot.right + 1, plot.bottom + 1} : background;
    const auto clip_to = [&](const RECT& r) {
      CRgn rgn;
      rgn.CreateRectRgnIndirect(r);
      dc.SelectClipRgn(&rgn);
    };
    // Stacking order: series of draw order 0, then the fills, then series of draw order 1 on top.
    // The clip is removed afterwards because the texts may lie outside the plot.
    clip_to(series);
    for (auto& g : m_container.m_graphs)
      if (g.impl() && g.impl()->m_visible && g.impl()->m_draw_order == 0) g.get()->draw(c);
    clip_to(background);
    for (auto& f : m_container.m_fills)
      if (f.get() && f.get()->m_visible) f.get()->draw(c);
    clip_to(series);
    for (auto& g : m_container.m_graphs)
      if (g.impl() && g.impl()->m_visible && g.impl()->m_draw_order == 1) g.get()->draw(c);
    dc.SelectClipRgn(nullptr);
  }
  // Notes that belong to what the graph shows (a note on missing data).
  for (auto& t : m_container.m_texts)
    if (t.impl() && t.impl()->m_visible && t.impl()->m_printed) t.get()->draw(c);
  for (const kept_axis& k : kept) {
    k.axis->m_scale = k.scale;
    k.axis->m_range_mode = k.range_mode;
    k.axis->m_origin = k.origin;
  }
  m_container.set_margin(kept_margin.min.x, kept_margin.min.y, kept_margin.max.x, kept_margin.max.y);
  // The layout above left the other surface's plot rectangle in the container, and hit tests read
  // it, so the window has to be laid out again.
  m_container.request_redraw();
  return true;
}

bool CKeloGraphCtrl::set_hscroll_axis(gobject_axis& axis) {
  m_container.m_hscroll_axis = axis;
  recalc_scroll_info();
  return true;
}

// The empty axis alone makes sync_scroll_bar hide the bar; resetting m_scroll keeps no position of
// the old axis.
void CKeloGraphCtrl::clear_hscroll_axis() {
  m_container.m_hscroll_axis = gobject_axis();
  m_scroll = {0, 0, 1, 0};
  sync_scroll_bar();
}

void CKeloGraphCtrl::recalc_scroll_info() {
  if (const gobject_axis_impl* a = m_container.m_hscroll_axis.impl()) m_scroll = graph_ctrl_logic::scroll_info(*a);
  sync_scroll_bar();
}

// The scroll bar is a child inside the client area, so its height is taken off while it is shown:
// 300 with a bar of 17 leaves 283. A window lower than its bar gives 0, never a negative height.
SIZE CKeloGraphCtrl::graph_client() const {
  const RECT r = GetClientRect();
  const int bar = m_hbar && m_hbar->IsShown() ? m_hbar->GetSize().y : 0;
  return SIZE{r.width(), std::max(r.height() - bar, 0)};
}

// The bar is needed only if the range exceeds one page: with a page of 400, a max of 999 shows it
// and a max of 399 does not. It is created on first need, as a child that the wx window destroys.
void CKeloGraphCtrl::sync_scroll_bar() {
  wxWindow* w = GetWxWindow();
  if (!w) return;
  const bool shown = m_container.m_hscroll_axis.impl() && m_scroll.max + 1 > m_scroll.page;
  if (!shown) {
    if (m_hbar && m_hbar->IsShown()) {
      // Hidden before the redraw, so that graph_client already returns the full height when the
      // graph is painted.
      m_hbar->Hide();
      m_container.request_redraw();
    }
    return;
  }
  if (!m_hbar) {
    m_hbar = new wxScrollBar(w, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    for (auto t : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                   wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE})
      m_hbar->Bind(t, [this](wxScrollEvent& e) { hscroll(scroll_code(e.GetEventType()), e.GetPosition()); });
  }
  const RECT r = GetClientRect();
  const int h = GetSystemMetrics(SM_CYHSCROLL);
  const wxRect place(0, r.height() - h, r.width(), h);
  const bool was_shown = m_hbar->IsShown();
  if (m_hbar->GetRect() != place) m_hbar->SetSize(place);
  // The wx bar counts from 0, so m_scroll.min is subtracted: min 100, max 499 and pos 150 give
  // thumb 50 in a range of 400. Code that sets the thumb elsewhere must apply the same offset.
  m_hbar->SetScrollbar(m_scroll.pos - m_scroll.min, m_scroll.page, m_scroll.max - m_scroll.min + 1, m_scroll.page);
  if (!was_shown) {
    m_hbar->Show();
    m_container.request_redraw();
  }
}

// Derives the origin from m_scroll.pos. OnChangeScrollPos runs only if the origin really differs,
// so a call that moves nothing notifies nobody.
void CKeloGraphCtrl::change_scroll_pos() {
  gobject_axis axis = m_container.m_hscroll_axis;
  if (!axis.impl()) return;
  const double origin = graph_ctrl_logic::origin_at(*axis.impl(), m_scroll.pos);
  if (origin != axis.get_origin()) {
    axis.set_origin(origin);
    OnChangeScrollPos(axis);
  }
}

// The new position is clamped before use, and the thumb is set only when it differs from the bar's
// own. Redrawing is off while the origin changes and OnChangeScrollPos runs, so the graph is not
// painted halfway through.
void CKeloGraphCtrl::hscroll(graph_hscroll code, int track) {
  if (!m_container.m_hscroll_axis.impl()) return;
  m_scroll.pos = graph_ctrl_logic::clamp_position(graph_ctrl_logic::hscroll_position(code, m_scroll, track), m_scroll);
  if (m_hbar && m_hbar->GetThumbPosition() != m_scroll.pos - m_scroll.min)
    m_hbar->SetThumbPosition(m_scroll.pos - m_scroll.min);
  m_container.set_redraw(false);
  change_scroll_pos();
  m_container.set_redraw(true);
}

// The move is relative to the current position, and 0 means that no scrolling is needed. Without a
// scroll axis nothing happens.
void CKeloGraphCtrl::ensure_visible_x(double x) {
  const gobject_axis_impl* a = m_container.m_hscroll_axis.impl();
  if (!a) return;
  const int move = graph_ctrl_logic::ensure_visible_move(*a, x, m_scroll);
  if (move == 0) return;
  m_scroll.pos = graph_ctrl_logic::clamp_position(m_scroll.pos + move, m_scroll);
  if (m_hbar) m_hbar->SetThumbPosition(m_scroll.pos - m_scroll.min);
  change_scroll_pos();
}

// The container may ask for a redraw before the window exists; such a request is dropped here.
void CKeloGraphCtrl::invalidate_and_update() {
  if (!GetWxWindow()) return;
  InvalidateRect(GetSafeHwnd(), nullptr, false);
  UpdateWindow(GetSafeHwnd());
}

// Paints the whole graph in normal mode, and in zoom mode until a drag starts. During a drag only
// the band is drawn, over the graph that m_back still holds from the last full paint, so m_back
// must keep its pixels between paints.
void CKeloGraphCtrl::paint() {
  wxDC* target = paint_dc(GetSafeHwnd());
  if (!target) return;
  const SIZE client = graph_client();
  if (client.cx <= 0 || client.cy <= 0) return;
  m_back->create(GetSafeHwnd(), client);
  m_back->set_last_draw_wnd(GetSafeHwnd());
  window_dc dc(*target);
  const int mode = m_logic.cursor_mode();
  if (mode == graph_ctrl_logic::mode_normal || (mode == graph_ctrl_logic::mode_zoom && !m_logic.dragging())) {
    m_container.paint_container(m_back, client, true);
    dc.BitBlt(0, 0, client.cx, client.cy, m_back, 0, 0, SRCCOPY);
    return;
  }
  if (mode != graph_ctrl_logic::mode_zoom) return;
  // The band over a copy of the graph, which is not painted again.
  CKeloScreenDC copy;
  if (!copy.create(client)) return;
  copy.BitBlt(0, 0, client.cx, client.cy, m_back, 0, 0, SRCCOPY);
  const RECT band = graph_ctrl_logic::normalized(m_logic.band());
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // The band is blended over the graph, which shows through it.
  CKeloAlphaDC alpha;
  if (alpha.create(client)) {
    // The same grey is passed to fill_alpha below; change both together.
    alpha.FillSolidRect(RECT{0, 0, client.cx, client.cy}, RGB(0xC0, 0xC0, 0xC0));
    alpha.FillSolidRect(band, lightened(highlight));
    CBrush outline(highlight);
    alpha.FrameRect(RECT{band.left, band.top, band.right + 1, band.bottom + 1}, &outline);
    // The band's corners are inclusive, hence the + 1, and the result is cut to the client area: a
    // right corner of 640 in a width of 640 gives 640, not 641. A band wholly outside becomes
    // empty and is not blended.
    RECT b{std::max<int>(band.left, 0), std::max<int>(band.top, 0), std::min<int>(band.right + 1, client.cx),
           std::min<int>(band.bottom + 1, client.cy)};
    if (b.right > b.left && b.bottom > b.top && alpha.fill_alpha(200, RGB(0xC0, 0xC0, 0xC0), b)) {
      BLENDFUNCTION blend;
      blend.SourceConstantAlpha = 200;
      blend.AlphaFormat = AC_SRC_ALPHA;
      copy.AlphaBlend(b.left, b.top, b.width(), b.height(), &alpha, b.left, b.top, b.width(), b.height(), blend);
    }
  }
  dc.BitBlt(0, 0, client.cx, client.cy, &copy, 0, 0, SRCCOPY);
}

// Earlier selections are dropped before the hit test. Series of draw order 1 are tried first
// because they are drawn on top. OnClick is called only if no series was hit.
void CKeloGraphCtrl::selection_click(POINT p) {
  for (auto* list : {&m_container.m_x_axes, &m_container.m_y_axes})
    for (auto& a : *list) a.set_selected(false);
  for (auto& g : m_container.m_graphs) g.set_selected(false);
  for (auto& f : m_container.m_fills) f.set_selected(false);
  for (auto& b : m_container.m_backgrounds) b.set_selected(false);
  for (auto& t : m_container.m_texts) t.set_selected(false);
  gobject_graph hit;
  if (inside(p, m_container.plot_rect())) {
    hit = m_container.find_graph(p, 1, nullptr);
    if (hit.empty()) hit = m_container.find_graph(p, 0, nullptr);
  }
  if (!hit.empty()) hit.set_selected(true);
  else OnClick(0, p);
}

// The search yields the axis object, but changing the range takes a handle, so the lists are
// walked again for the matching one. A cancelled prompt, an axis without range information or
// values that cannot be read leave the range unchanged.
void CKeloGraphCtrl::axis_range_popup(POINT p) {
  gobject_axis_impl* found = range_popup_axis(m_container.m_x_axes, m_container.m_y_axes, p);
  if (!found) return;
  gobject_axis axis;
  for (auto* list : {&m_container.m_x_axes, &m_container.m_y_axes})
    for (auto& h : *list)
      if (h.impl() == found) axis = h;
  graph_range_prompt* const installed = graph_ctrl_range_prompt() ? graph_ctrl_range_prompt() : graph_ctrl_application_prompt();
  if (!installed) return;
  graph_range_prompt& prompt = *installed;
  const graph_range_prompt::choice chosen =
      prompt.choose(*this, ClientToScreen(GetSafeHwnd(), p), axis_range_resettable(*found));
  if (chosen == graph_range_prompt::reset_range) {
    reset_axis_range(axis);
    return;
  }
  if (chosen != graph_range_prompt::set_range) return;
  const resource_mgr& texts = keloview_resources();
  const CKeloString title(found->m_title.c_str());
  std::optional<CAxisRangeInfo> info =
      CAxisRangeInfo::for_axis(*found, texts.getString(keloview_text::axisRangeLow),
                               texts.getString(keloview_text::axisRangeHigh),
                               texts.formatString(keloview_text::axisRangeCaption, title.GetString()));
  if (!info) return;
  CKeloString values[2];
  if (!prompt.ask(*this, *info, values[0], values[1])) return;
  double low = 0, high = 0;
  if (info->read(values, low, high)) apply_axis_range(axis, low, high);
}

// The tooltip window is created on the first call; if that fails, the pointer is reset so that the
// next mouse move tries again.
void CKeloGraphCtrl::show_tooltip(POINT p) {
  if (!m_tooltip) {
    m_tooltip = std::make_unique<CKeloToolTipCtrl>();
    if (!m_tooltip->create(GetSafeHwnd())) {
      m_tooltip.reset();
      return;
    }
    m_tooltip->set_delay_show_interval(250);
    m_tooltip->set_labels_bold(true);
  }
  if (m_container.m_tooltips_enabled && inside(p, m_container.plot_rect())) {
    CKeloToolTipCtrl::tooltip_info info;
    graph_tooltip_request request{&info, {}};
    gobject_graph hit = m_container.find_graph(p, 1, &request);
    if (hit.empty()) hit = m_container.find_graph(p, 0, &request);
    if (!hit.empty()) {
      // An empty rectangle at the position found by the hit test, so the tooltip is anchored to a
      // point.
      info.anchor_rect = RECT{request.position.x, request.position.y, request.position.x, request.position.y};
      m_tooltip->set_tooltip_info(info);
      return;
    }
  }
  // Mouse moves arrive in quick succession; checking for a pending hide keeps them from requesting
  // it again each time.
  if (m_tooltip->is_visible() && !m_tooltip->is_hide_pending()) m_tooltip->hide(true, 500);
}

LRESULT CKeloGraphCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const RECT& plot = m_container.plot_rect();
  switch (msg) {
    case WM_PAINT: paint(); return 0;
    // Reported as erased, because paint copies a complete image and erasing first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
      const POINT p = point_of(lParam);
      switch (m_logic.left_down(p, (wParam & MK_CONTROL) != 0, plot)) {
        case graph_press::select_click: selection_click(p); break;
        case graph_press::click: OnClick(static_cast<UINT>(wParam), p); break;
        case graph_press::band_started:
          // The capture keeps mouse messages coming while the band is dragged outside the window,
          // including the button release that ends it.
          SetCapture(GetSafeHwnd());
          InvalidateRect(GetSafeHwnd(), nullptr, false);
          break;
        case graph_press::none: break;
      }
      break;
    }
    case WM_MOUSEMOVE:
      if (m_logic.cursor_mode() == graph_ctrl_logic::mode_normal) show_tooltip(point_of(lParam));
      if (m_logic.mouse_move(point_of(lParam), plot)) InvalidateRect(GetSafeHwnd(), nullptr, false);
      break;
    case WM_RBUTTONUP:
      if (m_logic.right_up_opens_popup()) axis_range_popup(point_of(lParam));
      return 0;
    case WM_HSCROLL:
      // The position is the signed high word, so a value such as 0xFFFF arrives as -1.
      hscroll(sb_code(LOWORD(wParam)), static_cast<std::int16_t>(HIWORD(wParam)));
      break;
    case WM_SETCURSOR: {
      const POINT p = ScreenToClient(GetSafeHwnd(), GetCursorPos());
      if (m_logic.zoom_cursor_at(p, plot))
        if (const wxCursor* c = ToolkitCursor(LoadLPlusCursor())) {
          GetWxWindow()->SetCursor(*c);
          // A nonzero result stops further processing, which would set the default cursor again.
          return 1;
        }
      break;
    }
    case WM_LBUTTONUP:
      // left_up returns a band only when there is a zoom to carry out; other releases go on to the
      // default handling.
      if (const auto band = m_logic.left_up()) {
        if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
        OnZoom(*band);
        InvalidateRect(GetSafeHwnd(), nullptr, false);
      }
      break;
    case WM_SIZE:
      // The bar comes first because its height decides the area left for the graph. The origin is
      // then derived again from the scroll position.
      sync_scroll_bar();
      m_container.request_redraw();
      change_scroll_pos();
      break;
    default: break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
