// The flex grid window: settings, layout, scroll bars, hit-testing, mouse
// handling, column fitting and the notifications to the parent.
#include "ui/property/flex_grid_ctrl.h"

#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/scrolbar.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>

#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/cursors.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/mem_dc.h"

// Runs the grid window: it keeps the settings, works out which rows and columns are on screen, and
// turns mouse, keyboard and scroll input into selections, edits and column widths. layout()
// derives the top row, left column, fixed area and scroll ranges from the scroll positions, and
// hit-testing, cell rectangles and scrolling read those stored results. Changes mark the drawing
// surface stale through request_redraw(), and the next WM_PAINT redraws that surface and copies it
// to the window. A mouse gesture is a mode number set on button down, followed in on_mouse_move()
// and closed in on_lbutton_up(). Derived classes supply texts, edit permission and header clicks
// through virtual methods whose defaults give a read-only grid.
wxDEFINE_EVENT(Kelo::EVT_KFGN_SELCHANGING, Kelo::KeloFlexGridEvent);
wxDEFINE_EVENT(Kelo::EVT_KFGN_SELCHANGED, Kelo::KeloFlexGridEvent);

namespace Kelo {

using namespace kwin;

// A free function, so code that knows the control only by pointer can ask for a redraw. A null
// pointer is ignored.
void flex_grid_request_redraw(CKeloFlexGridCtrl* ctrl) {
  if (ctrl) ctrl->request_redraw();
}

// The scroll bars: toolkit scroll bars laid over the right and bottom edges
// of the window, their events turned into the classic scroll codes.
struct CKeloFlexGridCtrl::bars {
  // Null until sync_scroll_bars() first needs the bar. The bars are children of the grid window,
  // which destroys them, so these pointers own nothing.
  wxScrollBar* v = nullptr;
  wxScrollBar* h = nullptr;
};

namespace {

// The returned codes drive the switches in on_vscroll() and on_hscroll(). A code without a case
// there leaves the position as it is.
UINT scroll_code(wxEventType t) {
  if (t == wxEVT_SCROLL_LINEUP) return SB_LINEUP;
  if (t == wxEVT_SCROLL_LINEDOWN) return SB_LINEDOWN;
  if (t == wxEVT_SCROLL_PAGEUP) return SB_PAGEUP;
  if (t == wxEVT_SCROLL_PAGEDOWN) return SB_PAGEDOWN;
  if (t == wxEVT_SCROLL_THUMBTRACK) return SB_THUMBTRACK;
  if (t == wxEVT_SCROLL_THUMBRELEASE) return SB_THUMBPOSITION;
  if (t == wxEVT_SCROLL_TOP) return SB_TOP;
  if (t == wxEVT_SCROLL_BOTTOM) return SB_BOTTOM;
  return 8;  // end scroll
}

// The highest position is the one where the last page is fully in view. With max 99 and page 20 it
// is 99 - 19 = 80. When the content is smaller than the page the limit becomes 0, so the view
// cannot scroll at all.
int clamp_scroll(const CKeloFlexGridCtrl::scroll_state& s, int pos) {
  const int hi = std::max(0, s.max - std::max(s.page - 1, 0));
  return std::clamp(pos, 0, hi);
}

}  // namespace

// The selection list starts with one element, because the mouse code reads front() and back()
// without checking for an empty list. The overlay may be null; refresh_focus() and WM_PAINT then
// work on the main surface alone.
CKeloFlexGridCtrl::CKeloFlexGridCtrl(CKeloMemDC* surface, KeloFlexGridCells* cells, CKeloMemDC* overlay)
    : CKeloControlBase(surface),
      m_container(std::make_unique<CKeloFlexGridContainer>(this, cells)),
      m_selections(1),
      m_headerFont(shape_font_style::ui_default()),
      m_overlay(overlay),
      m_bars(std::make_unique<bars>()) {
  register_class();
}

// The editor goes first, while the grid window still exists. Detach() separates this object from
// its window before the window is destroyed, and the window takes its scroll bar children with it.
CKeloFlexGridCtrl::~CKeloFlexGridCtrl() {
  destroy_editor();
  if (wxWindow* w = GetWxWindow()) {
    Detach();
    w->Destroy();
  }
}

// ---- settings -----------------------------------------------------------------------

void CKeloFlexGridCtrl::init_control() {
  // Clipping the children keeps painting of the grid from running over the scroll bars and the
  // editor, which are windows laid on top of it.
  SetWindowStyleBits(GetSafeHwnd(), GetStyle() | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, GetExStyle());
  KeloFlexGridConfig& c = m_container->config();
  c.header_visible = true;
  c.grid_lines = true;
  // Sizes are in points, at 72 to the inch. At 96 dpi 54 points are 72 pixels, and the height of
  // 13.5 points is 18 pixels.
  c.header_width = 54.0f;
  c.header_height = 13.5f;
  c.header_style = 1;
  c.selection_mode = 0;
  c.cursor_style = 1;
  m_headerFont = shape_font_style::ui_default();
  m_top = m_left = 0;
  // Redraw is off while the container is emptied and sized, so these steps cause no paint of a
  // half-built grid. Since request_redraw() does not mark the surface stale in that time, m_stale
  // is set by hand at the end.
  SetRedraw(false);
  m_container->clear();
  m_container->resize(8, 8);
  SetRedraw(true);
  m_stale = true;
}

// Replaces the whole configuration, header sizes included, so a width the user dragged is lost
// unless the caller started from the current settings.
void CKeloFlexGridCtrl::set_config(const KeloFlexGridConfig& config) {
  m_container->config() = config;
  request_redraw();
}

// The container is cleared before it takes the new size, so callers fill the grid after this call
// and not before it.
void CKeloFlexGridCtrl::resize(int rows, int cols) {
  m_container->clear();
  m_container->resize(rows, cols);
  request_redraw();
}

// Negative counts become 0. There is no upper limit here, because the row count may change later;
// layout(), regions() and hittest() each cut the value down to the rows that exist.
bool CKeloFlexGridCtrl::set_fixed_row(int n) {
  if (n != m_fixedRow) {
    m_fixedRow = std::max(n, 0);
    request_redraw();
  }
  return true;
}

bool CKeloFlexGridCtrl::set_fixed_col(int n) {
  if (n != m_fixedCol) {
    m_fixedCol = std::max(n, 0);
    request_redraw();
  }
  return true;
}

// The size is in points. An index out of range is ignored, and so is a row without a header
// object.
void CKeloFlexGridCtrl::set_height(int row, float points) {
  if (row < 0 || row >= row_size()) return;
  if (const auto& h = cells()->row_header(row)) h->set_size(points);
}

void CKeloFlexGridCtrl::set_width(int col, float points) {
  if (col < 0 || col >= col_size()) return;
  if (const auto& h = cells()->col_header(col)) h->set_size(points);
}

void CKeloFlexGridCtrl::set_header_font(const shape_font_style& font) {
  m_headerFont = font;
  request_redraw();
}

// Applies op to each cell of the range, both ends included, and returns false only when a corner
// lies outside the grid. A valid range in which nothing changed still returns true, so the result
// does not tell whether a cell was altered.
template <class Op>
bool CKeloFlexGridCtrl::set_range(const KeloFlexGridRange& range, Op op) {
  if (!check_range(range)) return false;
  bool changed = false;
  ++m_quietCells;  // one redraw for the whole range
  // op stands on the left of the || so that it runs for every cell. With the operands swapped, the
  // first changed cell would stop the rest from being set.
  for (int r = range.r1; r <= range.r2; ++r)
    for (int c = range.c1; c <= range.c2; ++c) changed = op(KeloFlexGridPos{r, c}) || changed;
  --m_quietCells;
  // Redraws asked for while m_quietCells was raised only set this flag. It is dropped because the
  // line below asks for the redraw itself, based on what op reported.
  m_cellRedrawWanted = false;
  if (changed) request_redraw(false);
  if (GetSafeHwnd()) UpdateWindow(GetSafeHwnd());
  return true;
}

bool CKeloFlexGridCtrl::set_back_color(const KeloFlexGridRange& range, color_3<unsigned char> color) {
  return set_range(range, [&](const KeloFlexGridPos& p) { return m_container->set_back_color(p, color); });
}
bool CKeloFlexGridCtrl::set_fore_color(const KeloFlexGridRange& range, color_3<unsigned char> color) {
  return set_range(range, [&](const KeloFlexGridPos& p) { return m_container->set_fore_color(p, color); });
}
bool CKeloFlexGridCtrl::set_align(const KeloFlexGridRange& range, int align) {
  return set_range(range, [&](const KeloFlexGridPos& p) { return m_container->set_align(p, align); });
}
bool CKeloFlexGridCtrl::set_font(const KeloFlexGridRange& range, shape_font_style font) {
  return set_range(range, [&](const KeloFlexGridPos& p) { return m_container->set_font(p, font); });
}
bool CKeloFlexGridCtrl::set_string(const KeloFlexGridRange& range, const CKeloString& text) {
  // renew_cell() is used instead of at(), whose result can be null, so the text has a cell to go
  // into.
  return set_range(range, [&](const KeloFlexGridPos& p) { return m_container->renew_cell(p)->set_string(text); });
}
bool CKeloFlexGridCtrl::set_image(const KeloFlexGridRange& range, int image) {
  return set_range(range, [&](const KeloFlexGridPos& p) { return m_container->set_image(p, image); });
}
bool CKeloFlexGridCtrl::set_lines(const KeloFlexGridRange& range, int flags) {
  return set_range(range, [&](const KeloFlexGridPos& p) { return m_container->set_lines(p, flags); });
}

bool CKeloFlexGridCtrl::union_cells(const KeloFlexGridRange& range) {
  if (!check_range(range) || !m_container->union_cells(range)) return false;
  request_redraw();
  return true;
}

// Returns true for any valid range, even when it held no united cells; a redraw is asked for only
// if something was released.
bool CKeloFlexGridCtrl::release_union_cells(const KeloFlexGridRange& range) {
  if (!check_range(range)) return false;
  if (m_container->release_union_cells(range)) request_redraw();
  return true;
}

bool CKeloFlexGridCtrl::check_position(const KeloFlexGridPos& p) const {
  return p.row >= 0 && p.row < row_size() && p.col >= 0 && p.col < col_size();
}

// Tests the two corners only, which is enough because the cells between two valid corners are
// valid as well.
bool CKeloFlexGridCtrl::check_range(const KeloFlexGridRange& r) const {
  return check_position(r.first()) && check_position(r.second());
}

// In virtual mode get_disp_string() receives the stored text and may replace it. The default
// leaves it alone and returns true, so the stored text comes back; a false result gives an empty
// string. Outside virtual mode the derived class is not asked.
CKeloString CKeloFlexGridCtrl::cell_text(int row, int col) const {
  if (!check_position({row, col})) return {};
  const auto& cell = cells()->at(row, col);
  CKeloString text = cell ? cell->get_string() : CKeloString();
  if (get_config().virtual_mode && !get_disp_string(row, col, text)) return {};
  return text;
}

// ---- the derived class's operations: defaults ---------------------------------------

bool CKeloFlexGridCtrl::get_label_string(int, int, CKeloString&) const { return true; }
int CKeloFlexGridCtrl::get_label_align(int, int) const { return KFGA_CENTER | KFGA_MIDDLE; }
// True means the text is usable. As the default does not touch the string, the caller keeps
// whatever it passed in.
bool CKeloFlexGridCtrl::get_disp_string(int, int, CKeloString&) const { return true; }
bool CKeloFlexGridCtrl::get_is_empty(int, int) const { return true; }
int CKeloFlexGridCtrl::get_data_align(int, int) const { return KFGA_LEFT | KFGA_MIDDLE; }
// While this returns false, hittest() does not report the drag handle, so a drag copy cannot begin
// either.
bool CKeloFlexGridCtrl::can_edit(int, int) const { return false; }
// A second gate after can_edit(): on_lbutton_down() needs both to return true before it starts a
// drag copy.
bool CKeloFlexGridCtrl::on_start_edit(int, int) const { return false; }
void CKeloFlexGridCtrl::on_before_edit(int, int, CKeloEditCtrl*) const {}
bool CKeloFlexGridCtrl::on_validate_edit(int, int, CKeloString&, std::int64_t&) const { return true; }
void CKeloFlexGridCtrl::on_apply_edit(int, int, const CKeloString&, std::int64_t) {}
void CKeloFlexGridCtrl::on_end_edit(const std::vector<bool>&, std::int64_t) {}
void CKeloFlexGridCtrl::on_keydown(std::uint64_t, std::int64_t, bool& handled) { handled = false; }
int CKeloFlexGridCtrl::get_sort_mark(int) const { return 0; }
void CKeloFlexGridCtrl::on_click_column_header(int) {}
// True makes on_lbutton_down() ignore presses on column headers and on the corner, so
// on_click_column_header() is not reached. A sortable grid has to override both.
bool CKeloFlexGridCtrl::no_sort_header() const { return true; }
COLORREF CKeloFlexGridCtrl::on_back_color(int, int, COLORREF color) const { return color; }

// ---- redraw ---------------------------------------------------------------------------

void CKeloFlexGridCtrl::request_redraw(bool update) {
  if (m_quietCells > 0) {
    m_cellRedrawWanted = true;
    return;
  }
  if (redraw_enabled()) {
    m_stale = true;
    if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
  }
  if (update && GetSafeHwnd()) UpdateWindow(GetSafeHwnd());
}

// The cheap path for selection changes. With an overlay, WM_PAINT draws the focus on a fresh copy
// of the surface, so the cells need not be drawn again and m_stale stays as it is. Without one the
// surface itself has to be redrawn.
void CKeloFlexGridCtrl::refresh_focus() {
  if (!m_overlay) {
    if (!redraw_enabled()) return;
    m_stale = true;
  }
  if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

// ---- layout ---------------------------------------------------------------------------

int CKeloFlexGridCtrl::row_px(int row) const {
  const auto& h = cells()->row_header(row);
  return h ? h->pixels() : 0;
}

int CKeloFlexGridCtrl::col_px(int col) const {
  const auto& h = cells()->col_header(col);
  return h ? h->pixels() : 0;
}

int CKeloFlexGridCtrl::header_width_px() const {
  return get_config().header_visible ? flex_grid_pixels(get_config().header_width) : 0;
}

int CKeloFlexGridCtrl::header_height_px() const {
  return get_config().header_visible ? flex_grid_pixels(get_config().header_height) : 0;
}

// The window area without the scroll bars. It depends on the shown flags that layout() sets, so
// before the first layout, or in the middle of one, it can describe an earlier state.
SIZE CKeloFlexGridCtrl::client() const {
  SIZE s = client_size();
  if (m_vscroll.shown) s.cx = std::max(0, s.cx - GetSystemMetrics(SM_CXVSCROLL));
  if (m_hscroll.shown) s.cy = std::max(0, s.cy - GetSystemMetrics(SM_CYHSCROLL));
  return s;
}

// Recomputes the stored geometry from the scroll positions, the header sizes and the window size.
// It is const but writes members, as the results are a cache. The steps build on each other: the
// fixed area limits the space for cells, that space decides the bars, and the bars decide the page
// sizes and the clamped positions.
void CKeloFlexGridCtrl::layout() const {
  const KeloFlexGridCells* g = cells();
  const KeloFlexGridConfig& cfg = get_config();
  const int rows = g->row_size(), cols = g->col_size();
  const int fixedRow = std::min(m_fixedRow, rows), fixedCol = std::min(m_fixedCol, cols);

  // 1. The first scrollable row and column on screen.
  if (cfg.virtual_mode) {
    // In virtual mode the vertical position counts rows, not pixels, so no walk over a possibly
    // huge number of rows is needed. The result can be less than the number of fixed rows, which
    // is why later code takes the larger of the two.
    m_top = std::max(0, std::min(m_vscroll.pos, rows - 1));
  } else {
    int sum = 0;
    for (int r = fixedRow; r < rows; ++r) {
      // Picks the first row that starts at or after the position, so the view always begins on a
      // whole row. With rows of 18 pixels and position 20 the starts are 0, 18 and 36, and the
      // third scrollable row becomes the top.
      if (sum >= m_vscroll.pos) {
        m_top = r;
        break;
      }
      sum += row_px(r);
    }
  }
  {
    // Columns are scrolled in pixels in both modes, with the same rounding up to a whole column.
    int sum = 0;
    for (int c = fixedCol; c < cols; ++c) {
      if (sum >= m_hscroll.pos) {
        m_left = c;
        break;
      }
      sum += col_px(c);
    }
  }
  // 2. The fixed area.
  m_fixedHeight = header_height_px();
  for (int r = 0; r < fixedRow; ++r) m_fixedHeight += row_px(r);
  m_fixedWidth = header_width_px();
  for (int c = 0; c < fixedCol; ++c) m_fixedWidth += col_px(c);

  // 3. Positions of the scrollable rows and columns, and the totals.
  double vtotal = 0, htotal = 0;
  if (cfg.virtual_mode) {
    const auto& h0 = rows > 0 ? g->row_header(0) : CKeloFlexGridContainer::row_header_ptr();
    // Every row is taken to be as high as row 0, so the total is a product and the other row
    // headers are not visited. The arithmetic is in double because the product may exceed an int.
    vtotal = rows > 0 && h0 ? double(rows) * h0->size() : 0;
  } else {
    for (int r = fixedRow; r < rows; ++r)
      if (const auto& h = g->row_header(r)) {
        // Positions are in points and start at 0 with the first row after the fixed ones.
        // scroll_row() turns them back into a pixel scroll position.
        h->position() = float(vtotal);
        vtotal += h->size();
      }
  }
  for (int c = fixedCol; c < cols; ++c)
    if (const auto& h = g->col_header(c)) {
      h->position() = float(htotal);
      htotal += h->size();
    }
  // Points to pixels at 96 dpi, capped so that the conversion to int cannot overflow. 200 million
  // rows of 13.5 points give 3.6e9 pixels, which becomes 2000000000.
  const auto px = [](double points) { return points * 1.3333333333333333 > 2e9 ? 2000000000 : int(points * 1.3333333333333333); };
  const int vpx = px(vtotal), hpx = px(htotal);

  // 4. The area left for scrollable cells, and the bars it needs.
  const SIZE border = get_border_size();
  const SIZE whole = client_size();
  int availW = whole.cx - 2 * border.cx - m_fixedWidth;
  int availH = whole.cy - 2 * border.cy - m_fixedHeight;
  // One bar can force the other. With 200 by 100 pixels free, content of 210 by 95 and bars 17
  // thick, the height fits at first; the width does not, so the horizontal bar leaves 83, and 95
  // now needs the vertical bar too. No further round is needed, as both bars are then on.
  bool vbar = vpx > availH, hbar = false;
  if (vbar) availW -= GetSystemMetrics(SM_CXVSCROLL);
  if (hpx > availW) {
    hbar = true;
    availH -= GetSystemMetrics(SM_CYHSCROLL);
    if (!vbar && vpx > availH) {
      vbar = true;
      availW -= GetSystemMetrics(SM_CXVSCROLL);
    }
  }
  m_vscroll.shown = vbar;
  m_hscroll.shown = hbar;
  m_availWidth = availW;
  m_availHeight = availH;
  // Read only now, because client() subtracts the bars according to the shown flags set just
  // above.
  const SIZE cl = client();

  // 5. Fully visible rows and columns.
  m_visibleRows = 0;
  int y = m_fixedHeight;
  for (int r = std::max(fixedRow, m_top); r < rows && y < availH; ++r) {
    y += row_px(r);
    if (y <= availH) ++m_visibleRows;
  }
  m_bottom = y;
  m_visibleCols = 0;
  int x = m_fixedWidth;
  for (int c = std::max(fixedCol, m_left); c < cols && x < availW; ++c) {
    x += col_px(c);
    if (x <= cl.cx) ++m_visibleCols;
  }
  m_right = x;

  // 6. The scroll bars.
  m_hscroll.max = hpx;
  m_hscroll.page = std::max(availW - 1, 0);
  if (cfg.virtual_mode) {
    // Positions run from 0 to the last row and the page is the number of rows that fit. For 100
    // rows and a page of 20 the highest position is 99 - 19 = 80, which shows rows 80 to 99. A
    // first row of no height falls back to 18 pixels and avoids a division by zero.
    m_vscroll.max = std::max(rows - 1, 0);
    const int h0 = rows > 0 ? row_px(0) : 0;
    m_vscroll.page = std::max(0, (cl.cy - m_fixedHeight) / (h0 > 0 ? h0 : 18));
  } else {
    m_vscroll.max = vpx;
    m_vscroll.page = std::max(availH, 0);
  }
  // The positions are clamped last, since the limits depend on the new max and page. This pulls
  // the view back when the grid shrinks or the window grows.
  m_vscroll.pos = clamp_scroll(m_vscroll, m_vscroll.pos);
  m_hscroll.pos = clamp_scroll(m_hscroll, m_hscroll.pos);
  sync_scroll_bars();
}

void CKeloFlexGridCtrl::sync_scroll_bars() const {
  wxWindow* w = GetWxWindow();
  if (!w) return;
  // The scroll handlers change the control, while this method is const because layout() is, so the
  // callbacks need a non-const pointer.
  auto* self = const_cast<CKeloFlexGridCtrl*>(this);
  const SIZE whole = client_size();
  const int vw = GetSystemMetrics(SM_CXVSCROLL), hh = GetSystemMetrics(SM_CYHSCROLL);
  const auto place = [&](wxScrollBar*& bar, bool vertical, const scroll_state& s) {
    // A bar that is no longer needed is hidden and kept, so its event bindings are made only once.
    if (!s.shown) {
      if (bar && bar->IsShown()) bar->Hide();
      return;
    }
    if (!bar) {
      bar = new wxScrollBar(w, wxID_ANY, wxDefaultPosition, wxDefaultSize, vertical ? wxSB_VERTICAL : wxSB_HORIZONTAL);
      bar->Bind(wxEVT_SCROLL_LINEUP, [self, vertical](wxScrollEvent& e) {
        vertical ? self->on_vscroll(scroll_code(e.GetEventType()), e.GetPosition())
                 : self->on_hscroll(scroll_code(e.GetEventType()), e.GetPosition());
      });
      for (auto t : {wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                     wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
        bar->Bind(t, [self, vertical](wxScrollEvent& e) {
          vertical ? self->on_vscroll(scroll_code(e.GetEventType()), e.GetPosition())
                   : self->on_hscroll(scroll_code(e.GetEventType()), e.GetPosition());
        });
    }
    // When both bars show, each stops short of the other and the bottom right corner stays free.
    const wxRect r = vertical ? wxRect(whole.cx - vw, 0, vw, whole.cy - (m_hscroll.shown ? hh : 0))
                              : wxRect(0, whole.cy - hh, whole.cx - (m_vscroll.shown ? vw : 0), hh);
    if (bar->GetRect() != r) bar->SetSize(r);
    // The toolkit wants a count as its range, hence max + 1, and its highest position is range
    // minus thumb. With max 99 and page 20 that is 100 - 20 = 80, the same limit clamp_scroll()
    // gives. The page is at least 1 so that the thumb has a size.
    bar->SetScrollbar(s.pos, std::max(s.page, 1), s.max + 1, std::max(s.page, 1), false);
    if (!bar->IsShown()) bar->Show();
  };
  place(m_bars->v, true, m_vscroll);
  place(m_bars->h, false, m_hscroll);
}

void CKeloFlexGridCtrl::set_scroll_pos(bool vertical, int pos) {
  scroll_state& s = vertical ? m_vscroll : m_hscroll;
  s.pos = clamp_scroll(s, pos);
}

// ---- scrolling ------------------------------------------------------------------------

bool CKeloFlexGridCtrl::on_vscroll(std::uint32_t code, std::uint32_t position) {
  if (!end_edit(false, false)) return false;
  SetFocus(GetSafeHwnd());
  const bool virt = get_config().virtual_mode;
  int pos = m_vscroll.pos;
  switch (code) {
    case SB_LINEUP:
      if (virt) --pos;
      else if (m_top > 0) pos -= row_px(m_top - 1);
      break;
    case SB_LINEDOWN:
      if (virt) ++pos;
      else if (m_top < row_size()) pos += row_px(m_top);
      break;
    // A page step is half a page, so half of what was visible stays in view: 150 pixels for a page
    // of 300, or 10 rows for a virtual page of 20.
    case SB_PAGEUP: pos -= m_vscroll.page * 5 / 10; break;
    case SB_PAGEDOWN: pos += m_vscroll.page * 5 / 10; break;
    case SB_THUMBTRACK: pos = int(position); break;
    default: return true;
  }
  set_scroll_pos(true, pos);
  request_redraw();
  return true;
}

// Works like on_vscroll(), but the position is in pixels in virtual mode too, so a line step
// always uses a column width.
bool CKeloFlexGridCtrl::on_hscroll(std::uint32_t code, std::uint32_t position) {
  if (!end_edit(false, false)) return false;
  SetFocus(GetSafeHwnd());
  int pos = m_hscroll.pos;
  switch (code) {
    case SB_LINEUP:
      if (m_left > 0) pos -= col_px(m_left - 1);
      break;
    case SB_LINEDOWN:
      if (m_left < col_size()) pos += col_px(m_left);
      break;
    case SB_PAGEUP: pos -= m_hscroll.page * 5 / 10; break;
    case SB_PAGEDOWN: pos += m_hscroll.page * 5 / 10; break;
    case SB_THUMBTRACK: pos = int(position); break;
    default: return true;
  }
  set_scroll_pos(false, pos);
  request_redraw();
  return true;
}

bool CKeloFlexGridCtrl::on_mouse_wheel(std::uint32_t, std::int16_t delta, POINT) {
  if (!end_edit(false, false)) return true;
  // Each wheel message moves three rows, and only the sign of delta matters. scroll_row() ignores
  // a target past the last row, so a step that would overshoot the end does nothing.
  if (delta < 0) scroll_row(m_top + 3);
  else if (delta > 0) scroll_row(std::max(0, m_top - 3));
  request_redraw();
  return true;
}

// Makes the given row the first scrollable one. It stores the position in the unit of the current
// mode, a row index or pixels, and leaves the redraw to the caller. The pixel form relies on the
// positions the last layout stored.
void CKeloFlexGridCtrl::scroll_row(int row) {
  if (row < 0 || row >= row_size() || row == m_top) return;
  if (get_config().virtual_mode) {
    m_vscroll.pos = row;
  } else {
    const auto& h = cells()->row_header(row);
    m_vscroll.pos = h ? flex_grid_pixels(h->position()) : 0;
  }
  m_vscroll.pos = clamp_scroll(m_vscroll, m_vscroll.pos);
  // The layout takes the top row from the position; keep it now too.
  m_top = row;
}

void CKeloFlexGridCtrl::scroll_col(int col) {
  if (col < 0 || col >= col_size() || col == m_left) return;
  const auto& h = cells()->col_header(col);
  m_hscroll.pos = clamp_scroll(m_hscroll, h ? flex_grid_pixels(h->position()) : 0);
  m_left = col;
}

// ---- regions and hit-testing ------------------------------------------------------------

std::vector<CKeloFlexGridCtrl::region> CKeloFlexGridCtrl::regions(int wl, int wr) const {
  const SIZE c = client();
  const int hw = header_width_px(), hh = header_height_px();
  const int fw = m_fixedWidth, fh = m_fixedHeight;
  const int rows = row_size(), cols = col_size();
  const int fr = std::min(m_fixedRow, rows), fc = std::min(m_fixedCol, cols);
  const int top = std::max(fr, m_top), left = std::max(fc, m_left);
  std::vector<region> out;
  if (fr > 0 && fc > 0) out.push_back({0, fr - 1, 0, fc - 1, {hw, hh}, {hw - wl, hh - wl, fw + wr, fh + wr}});
  if (fr > 0) out.push_back({0, fr - 1, left, cols - 1, {fw, hh}, {fw - wl, hh - wl, c.cx + wr, fh + wr}});
  if (fc > 0) out.push_back({top, rows - 1, 0, fc - 1, {hw, fh}, {hw - wl, fh - wl, fw + wr, c.cy + wr}});
  out.push_back({top, rows - 1, left, cols - 1, {fw, fh}, {fw - wl, fh - wl, c.cx + wr, c.cy + wr}});
  return out;
}

namespace {

bool inside(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// Finds the rectangle by walking the visible cells part by part, so it returns false for a cell
// scrolled out of view. The result is not cut to the window: a cell at the edge is returned with
// its full size. It needs an up-to-date layout.
bool CKeloFlexGridCtrl::get_cell_bound(int row, int col, RECT& out) const {
  if (!check_position({row, col})) return false;
  const SIZE cl = client();
  for (const region& rg : regions()) {
    int y = rg.origin.y;
    for (int r = rg.first_row; r <= rg.last_row && y < cl.cy; ++r) {
      const int h = row_px(r);
      int x = rg.origin.x;
      for (int c = rg.first_col; c <= rg.last_col && x < cl.cx; ++c) {
        const int w = col_px(c);
        const auto& cell = cells()->at(r, c);
        if (cell && cell->is_union()) {
          const KeloFlexGridRange b = cell->union_info()->range;
          // A united block is measured once per part, at its first cell there. If a block covers
          // rows 2 to 5 and the part starts at row 4, the test is made at row 4, and
          // union_top_left_pos() finds the true corner from that cell's place.
          if (r == std::max(b.r1, rg.first_row) && c == std::max(b.c1, rg.first_col) && b.contains(KeloFlexGridPos{row, col})) {
            const POINT tl = cell->union_top_left_pos({r, c}, {x, y});
            const SIZE s = cell->union_bottom_right_size(nullptr);
            out = {tl.x, tl.y, tl.x + s.cx, tl.y + s.cy};
            return true;
          }
        } else if (r == row && c == col) {
          out = {x, y, x + w, y + h};
          return true;
        }
        x += w;
      }
      y += h;
    }
  }
  return false;
}

// Tests in order of priority, because the targets overlap: the drag handle lies over cells, and
// the column edges lie over headers. The info is reset first, so callers may read its code even
// after a false result. Points over the scroll bars are outside.
bool CKeloFlexGridCtrl::hittest(const POINT& p, KeloFlexGridHittestInfo& info) const {
  info = {};
  const SIZE cl = client();
  if (p.x < 0 || p.y < 0 || p.x >= cl.cx || p.y >= cl.cy) return false;
  const int rows = row_size(), cols = col_size();
  // 1. The drag-copy handle.
  const KeloFlexGridSelection& sel = selection();
  RECT r;
  if (rows > 0 && cols > 0 && sel.range.cells() == 1 && m_selections.size() == 1 &&
      can_edit(sel.range.r1, sel.range.c1) && get_cell_bound(sel.range.r1, sel.range.c1, r)) {
    // The handle is a square of 7 by 7 pixels around the cell's bottom right corner: for a corner
    // at x 100 it takes 97 to 103.
    if (p.x >= r.right - 3 && p.x < r.right + 4 && p.y >= r.bottom - 3 && p.y < r.bottom + 4) {
      info.code = KeloFlexGridHittestInfo::drag_handle;
      info.pos = {sel.range.r1, sel.range.c1};
      return true;
    }
  }
  // 2. Headers.
  if (get_config().header_visible) {
    const int hw = header_width_px(), hh = header_height_px();
    // Column edges cannot be grabbed while the editor is open, so no width drag starts under it.
    const bool edges = !m_editor;
    // The right edge of the row header, reported as column -1. on_mouse_move() and
    // adjust_cell_widths() take a negative column to mean the header width. This must come before
    // the corner test, which would otherwise claim the inner part of the band.
    if (edges && p.y < hh && p.x >= hw - 4 && p.x <= hw + 2) {
      info = {KeloFlexGridHittestInfo::col_edge, {-1, -1}};
      return true;
    }
    if (p.x < hw && p.y < hh) {
      info = {KeloFlexGridHittestInfo::corner, {-1, -1}};
      return true;
    }
    if (p.x < hw) {
      const int fr = std::min(m_fixedRow, rows);
      int y = hh;
      // The fixed rows are walked from below the header, then the scrolling rows from below the
      // fixed area, as the two index ranges need not adjoin.
      for (int row = 0; row < fr && y < cl.cy; y += row_px(row), ++row)
        if (p.y >= y && p.y < y + row_px(row)) {
          info = {KeloFlexGridHittestInfo::row_header, {row, -1}};
          return true;
        }
      y = m_fixedHeight;
      for (int row = std::max(fr, m_top); row < rows && y < cl.cy; y += row_px(row), ++row)
        if (p.y >= y && p.y < y + row_px(row)) {
          info = {KeloFlexGridHittestInfo::row_header, {row, -1}};
          return true;
        }
    }
    if (p.y < hh) {
      const int fc = std::min(m_fixedCol, cols);
      int edge = -2;
      int area = -2;
      const auto visit = [&](int col, int x) {
        const int right = x + col_px(col);
        if (edges && p.x >= right - 4 && p.x <= right + 2) {
          // Taking the last one lets the user pull a collapsed column open again. If column 3 ends
          // at 200 and column 4 has no width, both edges lie at 200 and the drag takes column 4.
          edge = col;  // the last of several edges in the band
          return;
        }
        if (edge == -2 && area == -2 && p.x >= x && p.x < right) area = col;
      };
      int x = hw;
      for (int col = 0; col < fc && x < cl.cx; x += col_px(col), ++col) visit(col, x);
      x = m_fixedWidth;
      for (int col = std::max(fc, m_left); col < cols && x < cl.cx; x += col_px(col), ++col) visit(col, x);
      if (edge != -2) {
        info = {KeloFlexGridHittestInfo::col_edge, {-1, edge}};
        return true;
      }
      if (area != -2) {
        info = {KeloFlexGridHittestInfo::col_header, {-1, area}};
        return true;
      }
    }
  }
  // 3. The cells, region by region.
  for (const region& rg : regions()) {
    if (!inside(rg.clip, p)) continue;
    int y = rg.origin.y;
    for (int row = rg.first_row; row <= rg.last_row && y < cl.cy; ++row) {
      const int h = row_px(row);
      int x = rg.origin.x;
      for (int col = rg.first_col; col <= rg.last_col && x < cl.cx; ++col) {
        const int w = col_px(col);
        const auto& cell = cells()->at(row, col);
        RECT cr{x, y, x + w, y + h};
        bool test = true;
        if (cell && cell->is_union()) {
          const KeloFlexGridRange b = cell->union_info()->range;
          test = row == std::max(b.r1, rg.first_row) && col == std::max(b.c1, rg.first_col);
          if (test) {
            const POINT tl = cell->union_top_left_pos({row, col}, {x, y});
            const SIZE s = cell->union_bottom_right_size(nullptr);
            cr = {tl.x, tl.y, tl.x + s.cx, tl.y + s.cy};
          }
        }
        if (test && inside(cr, p)) {
          // For a united block this is its first cell in the part, which need not be the block's
          // own top left cell when that is scrolled away.
          info = {KeloFlexGridHittestInfo::cell, {row, col}};
          return true;
        }
        x += w;
      }
      y += h;
    }
  }
  return false;
}

// ---- mouse ------------------------------------------------------------------------------

bool CKeloFlexGridCtrl::on_lbutton_down(std::uint32_t flags, const POINT& point) {
  SetFocus(GetSafeHwnd());
  if (!end_edit(false, false)) return true;
  KeloFlexGridHittestInfo hit;
  if (!hittest(point, hit)) return true;
  switch (hit.code) {
    case KeloFlexGridHittestInfo::corner:
    case KeloFlexGridHittestInfo::col_header:
      if (m_mouseMode == 0 && !no_sort_header()) {
        // A press on the corner stores column -1, and on_click_column_header() later receives that
        // value.
        m_pressedCol = hit.pos.col;
        m_mouseMode = 3;
        m_headerPressed = true;
        request_redraw();
        SetCapture(GetSafeHwnd());
      }
      break;
    case KeloFlexGridHittestInfo::cell: {
      const bool shift = (flags & MK_SHIFT) != 0, ctrl = (flags & MK_CONTROL) != 0;
      m_shiftExtend = false;
      if (shift) {
        // The block keeps the start of the latest selection as its anchor and stretches to the
        // clicked cell, without a set_selection() call.
        const KeloFlexGridPos anchor = m_selections.back().range.first();
        if (m_selections.size() > 1) pop_back_selection_list();
        m_anchor = anchor;
        KeloFlexGridSelection& cur = m_selections.front();
        cur.pos = anchor;
        cur.range = KeloFlexGridRange(anchor, hit.pos);
        m_shiftExtend = true;
        refresh_focus();
      } else if (ctrl) {
        append_selection_list(selection().range);
        append_selection_list(KeloFlexGridRange(hit.pos));
        // A refused selection leaves before the mode, the capture and the timer are set, so no
        // gesture is left half started.
        if (!set_selection(hit.pos)) return true;
        m_anchor = selection().range.first();
      } else {
        clear_selection_list();
        if (!set_selection(hit.pos)) return true;
        m_anchor = selection().range.first();
      }
      // Until the pointer moves, the block stays as the selection shaped it.
      m_current = shift ? hit.pos : selection().range.second();
      m_mouseMode = 2;
      SetCapture(GetSafeHwnd());
      start_timer(select_timer, 100);
      break;
    }
    case KeloFlexGridHittestInfo::col_edge:
      if (m_mouseMode == 0) {
        m_pressedCol = hit.pos.col;
        m_mouseMode = 1;
        SetCapture(GetSafeHwnd());
      }
      break;
    case KeloFlexGridHittestInfo::drag_handle: {
      const KeloFlexGridPos f = selection().pos;
      // Editing is checked before the drag, since the copy on release writes into cells.
      if (m_mouseMode == 0 && can_edit(f.row, f.col) && on_start_edit(f.row, f.col)) {
        m_mouseMode = 4;
        m_anchor = selection().range.first();
        m_current = selection().range.second();
        SetCapture(GetSafeHwnd());
        start_timer(drag_timer, 100);
      }
      break;
    }
    default: break;
  }
  return true;
}

bool CKeloFlexGridCtrl::on_mouse_move(std::uint32_t, const POINT& point) {
  const bool captured = GetCapture() == GetSafeHwnd();
  switch (m_mouseMode) {
    case 1: {
      // If the capture was lost or the header was hidden during the drag, the gesture ends here,
      // and the last width set stays.
      if (!captured || !get_config().header_visible) {
        if (captured) ReleaseCapture();
        m_mouseMode = 0;
        break;
      }
      // Keeps the edge at least 2 pixels inside the visible area, so that it can be grabbed again
      // after the release.
      const int x = std::min(int(point.x), client().cx - 2);
      if (m_pressedCol < 0) {
        m_container->config().header_width = float(x < 1 ? 0 : x) * 72.0f / 96.0f;
        request_redraw();
      } else if (m_pressedCol < col_size()) {
        RECT r;
        int left = 0;
        // The column's left edge: its cell rectangle, or the walk of the header row.
        if (get_cell_bound(std::max(m_top, std::min(m_fixedRow, row_size())), m_pressedCol, r)) {
          left = r.left;
        } else {
          left = m_fixedWidth;
          for (int c = std::max(m_fixedCol, m_left); c < m_pressedCol; ++c) left += col_px(c);
        }
        // Pixels to points at 96 dpi: a pointer at 196 and a left edge at 100 give 96 pixels, or
        // 72 points. A pointer left of the edge gives width 0, not a negative one.
        if (const auto& h = cells()->col_header(m_pressedCol)) h->set_size(float(std::max(x - left, 0)) * 72.0f / 96.0f);
      }
      break;
    }
    case 2: {
      KeloFlexGridHittestInfo hit;
      // Work is done only when the pointer enters another cell. Only the far end of the range
      // moves and the start stays, so r2 may be less than r1 while dragging upwards;
      // on_lbutton_up() builds the final block from m_anchor and m_current.
      if (hittest(point, hit) && hit.code == KeloFlexGridHittestInfo::cell && !(hit.pos == m_current)) {
        m_current = hit.pos;
        m_selections.front().range.r2 = hit.pos.row;
        m_selections.front().range.c2 = hit.pos.col;
        refresh_focus();
      }
      break;
    }
    case 3: {
      if (!captured) break;
      KeloFlexGridHittestInfo hit;
      // The header looks pressed only while the pointer is over the one that was pressed, so
      // moving away before the release cancels the click.
      const bool over = hittest(point, hit) &&
                        (hit.code == KeloFlexGridHittestInfo::corner || hit.code == KeloFlexGridHittestInfo::col_header) &&
                        hit.pos.col == m_pressedCol;
      if (over != m_headerPressed) {
        m_headerPressed = over;
        request_redraw();
      }
      break;
    }
    case 4: {
      if (!captured) break;
      KeloFlexGridHittestInfo hit;
      if (hittest(point, hit) && hit.code == KeloFlexGridHittestInfo::cell && !(hit.pos == m_current)) {
        m_current = hit.pos;
        refresh_focus();
      }
      break;
    }
    default: break;
  }
  return true;
}

// Ends the gesture that on_lbutton_down() began. In each case the mode goes back to 0 before any
// callback or copy runs, so that code does not find a gesture still in progress.
bool CKeloFlexGridCtrl::on_lbutton_up(std::uint32_t flags, const POINT&) {
  switch (m_mouseMode) {
    case 1:
      ReleaseCapture();
      m_mouseMode = 0;
      break;
    case 2: {
      ReleaseCapture();
      stop_timer(select_timer);
      m_mouseMode = 0;
      const KeloFlexGridRange block(m_anchor, m_current);
      // A block made with Shift or Ctrl joins the selection list; a plain drag replaces the range
      // of the front entry.
      if (m_shiftExtend || (flags & MK_CONTROL)) {
        m_shiftExtend = false;
        append_selection_list(block);
      } else {
        m_selections.front().range = block;
        request_redraw(false);
      }
      break;
    }
    case 3: {
      ReleaseCapture();
      m_mouseMode = 0;
      if (m_headerPressed) {
        // Cleared before the callback, so a redraw made inside it shows the header released.
        m_headerPressed = false;
        on_click_column_header(m_pressedCol);
      }
      request_redraw(false);
      break;
    }
    case 4: {
      ReleaseCapture();
      m_mouseMode = 0;
      stop_timer(drag_timer);
      // The copy stays in the anchor's column, whatever column the pointer ended in. The rows are
      // put in order, so a drag from row 5 up to row 2 covers rows 2 to 5.
      const int col = m_anchor.col;
      drag_copy(selection().pos, KeloFlexGridRange(std::min(m_anchor.row, m_current.row), col,
                                                   std::max(m_anchor.row, m_current.row), col));
      request_redraw(false);
      break;
    }
    default: break;
  }
  return true;
}

bool CKeloFlexGridCtrl::on_lbutton_dblclk(std::uint32_t flags, const POINT& point) {
  SetFocus(GetSafeHwnd());
  KeloFlexGridHittestInfo hit;
  if (!hittest(point, hit)) return true;
  switch (hit.code) {
    case KeloFlexGridHittestInfo::corner:
    // The second press of a quick pair arrives as a double click. Treating it as an ordinary press
    // makes every fast click on a header count.
    case KeloFlexGridHittestInfo::col_header: return on_lbutton_down(flags, point);
    case KeloFlexGridHittestInfo::cell:
      if (set_selection(hit.pos)) start_edit(hit.pos.row, hit.pos.col, false, &point, false);
      break;
    case KeloFlexGridHittestInfo::col_edge:
      // A double click on an edge fits that column to its content, or the row header when the
      // column is -1.
      if (!m_editor) adjust_cell_widths(hit.pos.col);
      break;
    default: break;
  }
  return true;
}

bool CKeloFlexGridCtrl::on_setcursor(HWND window, UINT hitTest, UINT message) {
  wxWindow* w = GetWxWindow();
  if (window != GetSafeHwnd() || !w) return CKeloControlBase::on_setcursor(window, hitTest, message);
  KeloFlexGridHittestInfo hit;
  // The result is not checked: after a miss the info is in its reset state, which leads to the
  // arrow below.
  hittest(get_cursor_pos(), hit);
  const wxCursor* c = nullptr;
  if (hit.code == KeloFlexGridHittestInfo::col_edge) c = ToolkitCursor(LoadSizeWECursor());
  else if (hit.code == KeloFlexGridHittestInfo::drag_handle) c = ToolkitCursor(LoadSPlusCursor());
  w->SetCursor(c ? *c : wxCursor(wxCURSOR_ARROW));
  return true;
}

bool CKeloFlexGridCtrl::on_set_focus(HWND) {
  request_redraw(false);
  return true;
}

bool CKeloFlexGridCtrl::on_kill_focus(HWND) {
  request_redraw(false);
  return true;
}

// ---- fitting ----------------------------------------------------------------------------

void CKeloFlexGridCtrl::adjust_cell_widths(int col) {
  const int rows = row_size();
  // Held by a unique_ptr so that the normal cursor returns on each way out, the Escape exits
  // included.
  std::unique_ptr<wxBusyCursor> busy;
  if (rows > 10000) busy = std::make_unique<wxBusyCursor>();
  CDC dc;
  // Measures each line of a text by itself. For the last line find() gives npos, and substr() then
  // takes all that is left.
  const auto widest_line = [&](const CKeloString& text) {
    int widest = 0;
    const std::u16string s(text.GetString(), std::size_t(text.GetLength()));
    std::size_t start = 0;
    while (true) {
      const std::size_t end = s.find(u'\n', start);
      widest = std::max(widest, int(dc.GetTextExtent(s.substr(start, end - start)).cx));
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
    return widest;
  };
  // Looks at the key only at rows 8191, 16383 and so on, to keep the loop fast. An abort returns
  // before the width is stored, so the old one stays.
  const auto escape = [&](int row) { return (row & 8191) == 8191 && IsKeyDown(VK_ESCAPE); };
  if (col < 0) {
    dc.SelectFont(flex_grid_logfont(m_headerFont, ScreenDpi()));
    int widest = 0;
    for (int row = 0; row < rows; ++row) {
      if (escape(row)) return;
      CKeloString label;
      get_label_string(row, -1, label);
      const std::u16string s(label.GetString(), std::size_t(label.GetLength()));
      // A label with this character is two texts side by side. Both parts are measured and 4
      // pixels are added between them.
      const std::size_t bel = s.find(u'\x07');
      if (bel != std::u16string::npos)
        widest = std::max(widest, int(dc.GetTextExtent(s.substr(0, bel)).cx + dc.GetTextExtent(s.substr(bel + 1)).cx + 4));
      else
        widest = std::max(widest, widest_line(label));
    }
    m_container->config().header_width = float(std::max(8, widest)) * 72.0f / 96.0f;
    request_redraw();
    return;
  }
  dc.SelectFont(flex_grid_logfont(m_headerFont, ScreenDpi()));
  CKeloString label;
  get_label_string(-1, col, label);
  int widest = std::max(8, widest_line(label));
  // The font of the cell in row 0 stands for the whole column. If that cell does not exist, the
  // header font stays selected.
  if (rows > 0 && col < col_size())
    if (const auto& c0 = cells()->at(0, col)) dc.SelectFont(flex_grid_logfont(c0->format()->font, ScreenDpi()));
  for (int row = 0; row < rows; ++row) {
    if (escape(row)) return;
    CKeloString text;
    if (get_disp_string(row, col, text)) widest = std::max(widest, widest_line(text));
  }
  if (col < col_size())
    if (const auto& h = cells()->col_header(col)) h->set_size(float(widest + 4) * 72.0f / 96.0f);
}

// ---- notifications and messages ------------------------------------------------------------

bool CKeloFlexGridCtrl::notify(UINT code, const KeloFlexGridSelection& old_sel, const KeloFlexGridSelection& new_sel) {
  wxWindow* w = GetWxWindow();
  wxWindow* parent = w ? w->GetParent() : nullptr;
  if (!parent) return false;
  KeloFlexGridEvent e(code == KFGN_SELCHANGING ? EVT_KFGN_SELCHANGING : EVT_KFGN_SELCHANGED, GetDlgCtrlID());
  e.SetEventObject(w);
  e.notify.hdr.hwndFrom = GetSafeHwnd();
  e.notify.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
  e.notify.hdr.code = code;
  e.notify.old_selection = old_sel;
  e.notify.new_selection = new_sel;
  parent->GetEventHandler()->ProcessEvent(e);
  bool refused = !e.IsAllowed() || e.GetInt() != 0;
  // A parent of the library's own windows hears WM_NOTIFY as well.
  if (object_of(GetParent(GetSafeHwnd()))) {
    KeloFlexGridNotify n = e.notify;
    // notify_parent() stands first in the || so that the parent gets the message even when the
    // event was already refused.
    refused = notify_parent(code, &n.hdr) != 0 || refused;
  }
  return refused;
}

LRESULT CKeloFlexGridCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      // Taken before anything is drawn. The surface is brought up to date even when no target
      // comes back, and only the copy to the window is skipped.
      wxDC* target = paint_dc(GetSafeHwnd());
      if (m_stale) {
        draw_control(get_memdc());
        m_stale = false;
      }
      if (!target) return 0;
      window_dc dc(*target);
      const SIZE c = client_size();
      if (m_overlay) {
        // The overlay only grows. It is created anew when the window outgrows it and reused at its
        // larger size otherwise.
        if (m_overlay->width() < c.cx || m_overlay->height() < c.cy) m_overlay->create(GetSafeHwnd(), c);
        // The clean surface is copied in first, which wipes the focus and effect drawn last time;
        // the finished picture then reaches the window in one copy, without flicker.
        m_overlay->BitBlt(0, 0, c.cx, c.cy, &get_memdc(), 0, 0, SRCCOPY);
        draw_focus(*m_overlay);
        draw_effect(*m_overlay);
        dc.BitBlt(0, 0, c.cx, c.cy, m_overlay, 0, 0, SRCCOPY);
      } else {
        dc.BitBlt(0, 0, c.cx, c.cy, &get_memdc(), 0, 0, SRCCOPY);
      }
      return 0;
    }
    case WM_SIZE:
    // Both change what the surface must show, so it is marked stale, and the base class still
    // handles the message.
    case WM_ENABLE: m_stale = true; break;
    // Claims arrows, Tab and the other keys for the grid; a dialog would otherwise use them to
    // move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_CHAR: {
      const KeloFlexGridPos f = selection().pos;
      // Codes below 0x20 are control characters such as Tab and Enter and do not open the editor,
      // nor does a key pressed together with Ctrl.
      if (check_position(f) && !IsKeyDown(VK_CONTROL) && wParam >= 0x20) {
        start_edit(f.row, f.col, false, nullptr, true);
        // start_edit() may decline, for instance in a cell that cannot be edited, so the editor is
        // checked before the character is handed over. Without one the message goes on to the base
        // class.
        if (m_editor) {
          // The typed character becomes the editor's first content.
          m_editor->ReplaceSel(std::u16string(1, static_cast<char16_t>(wParam)));
          return 1;
        }
      }
      break;
    }
    default: break;
  }
  return CKeloControlBase::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
