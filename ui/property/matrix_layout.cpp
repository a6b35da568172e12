// The matrix control's layout: cell rectangles, scroll bars, making a cell
// visible, moving the current cell and hit-testing.
#include <wx/scrolbar.h>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/system_metrics.h"

#include "ui/property/matrix_impl.h"

namespace Kelo {

using namespace kwin;

// The size left for headers and cells. Negative sizes become 0, so the layout loops simply find no
// room.
void CKeloMatrixCtrl::set_client_extent(int width, int height) {
  m_clientW = std::max(width, 0);
  m_clientH = std::max(height, 0);
}

// Rows (columns) from `first` whose far edge still lies inside the client area.
int CKeloMatrixCtrl::count_page(bool vertical, int first) const {
  const matrix_ctrl_impl& m = *m_impl;
  const int limit = vertical ? m_clientH : m_clientW;
  int at = vertical ? m.col_header_height : m.row_header_width;
  const int count = vertical ? m.row_count : m.col_count;
  int n = 0;
  // With a header of 16, a client height of 100 and rows of 20, the edges fall at 36, 56, 76, 96
  // and 116, so four rows count. An edge exactly on the limit still counts.
  for (int i = std::max(first, 1); i <= count; ++i) {
    at += vertical ? get_height(i) : get_width(i);
    if (at > limit) break;
    ++n;
  }
  return n;
}

void CKeloMatrixCtrl::set_scroll(bool vertical, const matrix_scroll_info& info) {
  matrix_scroll_info s = info;
  if (s.max < s.min) s.max = s.min;
  // A page can be at most the whole range, which keeps the highest position below from falling
  // under the minimum.
  s.page = std::clamp(s.page, 0, s.max - s.min + 1);
  // As a scroll bar does: the position stays within [min, max - page + 1].
  const int top = s.max - std::max(s.page - 1, 0);
  // For a range of 1 to 100 and a page of 10 the highest position is 91, which shows rows 91 to
  // 100.
  s.pos = std::clamp(s.pos, s.min, std::max(top, s.min));
  (vertical ? m_vbar : m_hbar) = s;
  sync_native_scroll(vertical);
}

// Copies the stored state to the native bar, if there is one. The native bar counts from 0, so
// position 1 in a range starting at 1 is sent as 0. When a page covers the whole range the bar is
// disabled.
void CKeloMatrixCtrl::sync_native_scroll(bool vertical) {
  auto* bar = dynamic_cast<wxScrollBar*>(window_of(vertical ? m_vsb : m_hsb));
  if (!bar) return;
  const matrix_scroll_info& s = vertical ? m_vbar : m_hbar;
  const int range = s.max - s.min + 1, page = std::max(s.page, 1);
  bar->SetScrollbar(s.pos - s.min, page, range, page, true);
  bar->Enable(page < range);
}

void CKeloMatrixCtrl::make_scroll_bars() {
  wxWindow* w = GetWxWindow();
  // The bars are made once; a second call finds the vertical one and leaves.
  if (!w || window_of(m_vsb)) return;
  auto make = [&](bool vertical) {
    // The bar is a child of the control's window, and wxWidgets destroys it with its parent, so
    // nothing here deletes it.
    auto* bar = new wxScrollBar(w, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                vertical ? wxSB_VERTICAL : wxSB_HORIZONTAL);
    // The bar's codes become the scroll messages' codes; positions count
    // from the bar's minimum.
    const std::pair<wxEventTypeTag<wxScrollEvent>, UINT> codes[] = {
        {wxEVT_SCROLL_LINEUP, 0}, {wxEVT_SCROLL_LINEDOWN, 1}, {wxEVT_SCROLL_PAGEUP, 2},
        {wxEVT_SCROLL_PAGEDOWN, 3}, {wxEVT_SCROLL_THUMBTRACK, 5}};
    for (const auto& [type, code] : codes)
      bar->Bind(type, [this, vertical, code = code](wxScrollEvent& e) {
        const matrix_scroll_info& s = vertical ? m_vbar : m_hbar;
        // Turns the native position back into a row or column number: 4 becomes 5 when the minimum
        // is 1.
        const int track = e.GetPosition() + s.min;
        if (vertical)
          vscroll(code, track);
        else
          hscroll(code, track);
      });
    return handle_of(bar);
  };
  m_vsb = make(true);
  m_hsb = make(false);
  const wxSize size = w->GetClientSize();
  // Needs both handles set, because place_scroll_bars gives the cells the full area when either
  // bar is missing.
  place_scroll_bars(size.x, size.y);
  sync_native_scroll(true);
  sync_native_scroll(false);
}

void CKeloMatrixCtrl::place_scroll_bars(int width, int height) {
  wxWindow* v = window_of(m_vsb);
  wxWindow* h = window_of(m_hsb);
  if (!v || !h) {
    set_client_extent(width, height);
    return;
  }
  const int tv = GetSystemMetrics(SM_CXVSCROLL), th = GetSystemMetrics(SM_CYHSCROLL);
  // With bars 17 pixels thick, a client area of 300 by 200 leaves 283 by 183 for the cells. The
  // corner where the bars would meet belongs to neither.
  const int w = std::max(width - tv, 0), hh = std::max(height - th, 0);
  v->SetSize(w, 0, tv, hh);
  h->SetSize(0, hh, w, th);
  set_client_extent(w, hh);
}

int CKeloMatrixCtrl::get_top_row() const { return m_impl->top_row; }
int CKeloMatrixCtrl::get_left_col() const { return m_impl->left_col; }

bool CKeloMatrixCtrl::set_top_row(int row) {
  row = std::max(row, 1);
  // With no rows the limit is still 1, so an empty matrix keeps row 1 as its first row.
  row = std::min(row, std::max(m_impl->row_count, 1));
  m_impl->top_row = row;
  matrix_scroll_info s = m_vbar;
  s.pos = row;
  set_scroll(true, s);
  repaint();
  return true;
}

bool CKeloMatrixCtrl::set_left_col(int col) {
  col = std::max(col, 1);
  col = std::min(col, std::max(m_impl->col_count, 1));
  m_impl->left_col = col;
  matrix_scroll_info s = m_hbar;
  s.pos = col;
  set_scroll(false, s);
  repaint();
  return true;
}

// Takes the position as given, without limiting it, and calls on_selchanged even if the cell is
// the same as before; move_current does neither.
void CKeloMatrixCtrl::set_pos(int row, int col) {
  const int oldRow = m_impl->cur_row, oldCol = m_impl->cur_col;
  m_impl->cur_row = row;
  m_impl->cur_col = col;
  ensurevisible(row, col);
  on_selchanged(row, col, oldRow, oldCol);
  repaint();
}

void CKeloMatrixCtrl::get_pos(int& row, int& col) const {
  row = m_impl->cur_row;
  col = m_impl->cur_col;
}

// Returns false when the cell is already well inside the view or does not exist. True means the
// scroll step was taken, even if set_scroll's limits then left the position as it was. drag_move
// uses the result to decide whether to start its timer.
bool CKeloMatrixCtrl::ensurevisible(int row, int col) {
  if (!is_cell(row, col)) return false;
  matrix_scroll_info v = m_vbar, h = m_hbar;
  const int vpage = std::max(v.page, 1), hpage = std::max(h.page, 1);
  const int top = v.pos, left = h.pos;
  // With the top at 1 and a page of 10, rows 1 to 9 pass; row 10 moves the top to 10 - 10 + 2 = 2.
  if (top <= row && row < top + vpage - 1 && left <= col && col < left + hpage - 1) return false;
  // The last fully visible row counts as not visible: a cell reached there
  // scrolls one row further, so that it ends up above the bottom row.
  if (row < top)
    v.pos = row;
  else if (row >= top + vpage - 1)
    v.pos = vpage > 1 ? row - vpage + 2 : row;
  if (col < left) {
    h.pos = col;
  } else if (col > left + hpage - 1) {
    // Column widths differ, so the new first column is found by trying each one from about a page
    // back until the target fits completely. With a header of 50, a client width of 250, columns
    // of 60 and a page of 3, column 5 gives first column 3, whose edges fall at 110, 170 and 230.
    // If the column is too wide to fit at all, the position stays.
    for (int f = std::max(col - hpage + 1, 1); f <= h.max; ++f) {
      int x = m_impl->row_header_width;
      int before = 0;
      bool fits = false;
      for (int c = f; c <= col && x < m_clientW; ++c) {
        x += get_width(c);
        if (x > m_clientW) break;
        if (c == col)
          fits = true;
        else
          ++before;
      }
      if (fits) {
        h.pos = f;
        // The page becomes the number of whole columns shown before the target, which is 2 in that
        // case.
        if (before > 0) h.page = before;
        break;
      }
    }
  }
  set_scroll(true, v);
  set_scroll(false, h);
  // Taken from the bars after set_scroll, which may have limited the requested positions.
  m_impl->top_row = m_vbar.pos;
  m_impl->left_col = m_hbar.pos;
  repaint();
  return true;
}

void CKeloMatrixCtrl::move_current(int drow, int dcol, bool jump) {
  matrix_ctrl_impl& m = *m_impl;
  const int oldRow = m.cur_row, oldCol = m.cur_col;
  long long r = m.cur_row, c = m.cur_col;
  if (jump) {
    // Multiplying by the count overshoots on purpose, and the limits below bring it to the edge:
    // from row 5 of 100, a step of 1 gives 105 and ends at 100. The 64-bit type keeps a page step
    // times the row count from overflowing.
    r += static_cast<long long>(drow) * m.row_count;
    c += static_cast<long long>(dcol) * m.col_count;
  } else {
    r += drow;
    c += dcol;
  }
  // The upper limit is applied last, so with no rows the result is 0 and not 1.
  r = std::min<long long>(std::max<long long>(r, 1), m.row_count);
  c = std::min<long long>(std::max<long long>(c, 1), m.col_count);
  m.cur_row = static_cast<int>(r);
  m.cur_col = static_cast<int>(c);
  ensurevisible(m.cur_row, m.cur_col);
  if (m.cur_row != oldRow || m.cur_col != oldCol) on_selchanged(m.cur_row, m.cur_col, oldRow, oldCol);
  repaint();
}

bool CKeloMatrixCtrl::get_cell_rect(int row, int col, RECT& rect) const {
  const matrix_ctrl_impl& m = *m_impl;
  rect = RECT{};
  // Row 0 asks for a column header's rectangle.
  if (row == 0 && col >= 1 && col <= m.col_count) {
    int left = m.row_header_width;
    for (int c = m.left_col; c < col; ++c) left += get_width(c);
    rect = RECT{left, 0, left + get_width(col), m.col_header_height};
    return true;
  }
  if (!is_cell(row, col)) return false;
  int top = m.col_header_height;
  // Cells above the first shown row get positions before the header edge: with the first row 5,
  // rows of 20 and a header of 16, row 3 starts at 16 - 40 = -24.
  if (row >= m.top_row)
    for (int r = m.top_row; r < row; ++r) top += get_height(r);
  else
    for (int r = row; r < m.top_row; ++r) top -= get_height(r);
  int left = m.row_header_width;
  if (col >= m.left_col)
    for (int c = m.left_col; c < col; ++c) left += get_width(c);
  else
    for (int c = col; c < m.left_col; ++c) left -= get_width(c);
  rect = RECT{left, top, left + get_width(col), top + get_height(row)};
  // A cell of zero width or height gives false, although the rectangle has been filled in.
  return rect.right > rect.left && rect.bottom > rect.top;
}

matrix_hittest_info CKeloMatrixCtrl::hittest(POINT p) const {
  const matrix_ctrl_impl& m = *m_impl;
  const int W0 = m.row_header_width, H0 = m.col_header_height;
  matrix_hittest_info hit;
  if (p.x < W0 && p.y < H0) {
    // The last 4 pixels of the corner are the handle for resizing the row header.
    hit.kind = p.x >= W0 - 4 ? hit_row_header_border : hit_corner;
    return hit;
  }
  if (p.x < W0) {
    int y = H0;
    for (int r = m.top_row; r <= m.row_count && y < m_clientH; ++r) {
      const int h = get_height(r);
      if (p.y >= y && p.y < y + h) return {hit_row_header, r, 0};
      y += h;
    }
    return hit;
  }
  if (p.y < H0) {
    int x = W0;
    for (int c = m.left_col; c <= m.col_count && x < m_clientW; ++c) {
      const int w = get_width(c);
      // Tested before the header itself, so an edge at 110 is caught from 106 to 114, including
      // the first pixels of the next column. Going from left to right, the left column wins where
      // two borders overlap.
      if (std::abs(p.x - (x + w)) <= 4) return {hit_col_border, 0, c};
      if (p.x >= x && p.x < x + w) return {hit_col_header, 0, c};
      x += w;
    }
    return hit;
  }
  int y = H0;
  for (int r = m.top_row; r <= m.row_count && y < m_clientH; ++r) {
    const int h = get_height(r);
    if (p.y >= y && p.y < y + h) {
      int x = W0;
      for (int c = m.left_col; c <= m.col_count && x < m_clientW; ++c) {
        const int w = get_width(c);
        if (p.x >= x && p.x < x + w) {
          if (resolved_cell_type(r, c) == cell_check) {
            // The box is 7 pixels smaller than the row: 13 in a row of 20. In a cell 80 wide it
            // starts at x + 3 on the left, x + 33 centred and x + 62 on the right.
            const int s = h - 7;
            const int a = resolved_align(r, c);
            const int bx = a == align_center ? x + 3 + (w - 6 - s) / 2 : a == align_right ? x + w - 5 - s : x + 3;
            const int by = y + 3;
            if (p.x >= bx && p.x < bx + s && p.y >= by && p.y < by + s) return {hit_check, r, c};
          }
          const matrix_cell* cl = cell(r, c);
          // The fill handle is the 4 by 4 pixel corner at the bottom right. Read-only cells have
          // none, so the same spot counts as the cell.
          if (!cl->readonly && p.x >= x + w - 4 && p.y >= y + h - 4) return {hit_fill_handle, r, c};
          return {hit_cell, r, c};
        }
        x += w;
      }
      return hit;
    }
    y += h;
  }
  return hit;
}

// Always finds a cell, unlike hittest, so a drag can go on outside the cells.
bool CKeloMatrixCtrl::hittest_drag_target(POINT p, matrix_hittest_info& hit) const {
  const matrix_ctrl_impl& m = *m_impl;
  auto axis = [&](bool vertical) {
    const int origin = vertical ? m.col_header_height : m.row_header_width;
    const int first = vertical ? m.top_row : m.left_col;
    const int count = vertical ? m.row_count : m.col_count;
    const int limit = vertical ? m_clientH : m_clientW;
    const int at = vertical ? p.y : p.x;
    int found = 0;
    if (at < origin) {
      // Over the header or beyond it, the target is one before the first shown row or column,
      // which makes ensurevisible scroll back by one.
      found = first - 1;
    } else {
      int pos = origin;
      int last = first - 1;
      for (int i = first; i <= count && pos < limit; ++i) {
        const int size = vertical ? get_height(i) : get_width(i);
        if (at >= pos && at < pos + size) {
          found = i;
          break;
        }
        last = i;
        pos += size;
      }
      // Past the last row or column shown, the target is the next one, which scrolls forward.
      // Starting found at 0 works as "not found" because indexes count from 1.
      if (!found) found = last + 1;
    }
    return std::clamp(found, 1, std::max(count, 1));
  };
  hit.kind = hit_cell;
  hit.row = axis(true);
  hit.col = axis(false);
  return true;
}

// Rebuilds both ranges from the row and column counts, with the stored visible counts as pages, so
// those must be current before the call. The positions are kept, but set_scroll pulls them back if
// the range has shrunk.
void CKeloMatrixCtrl::calc_scroll() {
  matrix_scroll_info v = m_vbar, h = m_hbar;
  v.min = h.min = 1;
  v.max = std::max(m_impl->row_count, 1);
  h.max = std::max(m_impl->col_count, 1);
  v.page = m_impl->visible_rows;
  h.page = m_impl->visible_cols;
  set_scroll(true, v);
  set_scroll(false, h);
}

int CKeloMatrixCtrl::fully_visible_rows() const { return m_impl->visible_rows; }
int CKeloMatrixCtrl::fully_visible_cols() const { return m_impl->visible_cols; }

}  // namespace Kelo
