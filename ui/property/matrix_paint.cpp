// Painting of the matrix control: headers, cells, check boxes and the frame
// of a fill drag; only the visible rows and columns are drawn.
#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/mem_dc.h"
#include "ui/property/matrix_impl.h"

namespace Kelo {

using namespace kwin;

namespace {

// Maps the control's alignment codes to DrawText flags: 3 centres, 4 goes right, and other values
// fall back to left. DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an
// ampersand in the text from turning into an underline.
UINT text_format(int align, bool ellipsis) {
  UINT f = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  f |= align == 3 ? DT_CENTER : align == 4 ? DT_RIGHT : DT_LEFT;
  if (ellipsis) f |= DT_END_ELLIPSIS;
  return f;
}

// An empty or inverted box draws nothing; a row three pixels high or less gives such a box. The
// enabled state picks the fill and tick colours, the highlight only the frame.
void draw_check_box(canvas& dc, const RECT& box, bool checked, bool highlighted, bool enabled) {
  if (box.right <= box.left || box.bottom <= box.top) return;
  const COLORREF frame = highlighted ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNSHADOW);
  dc.FillSolidRect(box, enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
  dc.Draw3dRect(box, frame, frame);
  if (!checked) return;
  const COLORREF mark = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
  // Offsets are ninths of the width. A default row of 18 gives s = 15 and the points (3, 6), (5,
  // 10) and (11, 3) from the box's corner.
  const int s = box.right - box.left;
  // A tick of three-pixel-thick strokes, scaled to the box.
  const int x0 = box.left + s * 2 / 9, y0 = box.top + s * 4 / 9;
  const int x1 = box.left + s * 4 / 9 - 1, y1 = box.top + s * 6 / 9;
  const int x2 = box.left + s * 7 / 9, y2 = box.top + s * 2 / 9;
  CPen pen(PS_SOLID, 1, mark);
  CPen* old = dc.SelectObject(&pen);
  // Each pass shifts the strokes down a pixel. LineTo leaves out its end point, so the last stroke
  // aims one pixel beyond (x2, y2).
  for (int k = 0; k < 3; ++k) {
    dc.MoveTo(x0, y0 + k);
    dc.LineTo(x1, y1 + k);
    dc.LineTo(x2 + 1, y2 + k - 1);
  }
  dc.SelectObject(old);
}

}  // namespace

bool CKeloMatrixCtrl::has_focus_or_editor() const {
  const HWND f = GetFocus();
  // With no focused window, a control that has no window of its own would otherwise match, null
  // against null.
  if (!f) return false;
  return f == GetSafeHwnd() || (m_edit.GetSafeHwnd() && f == m_edit.GetSafeHwnd());
}

void CKeloMatrixCtrl::draw_control(CKeloMemDC& dc) const {
  // The square between the scroll bars.
  const kwin::SIZE full = client_size();
  dc.FillSolidRect(RECT{0, 0, full.cx, full.cy}, GetSysColor(COLOR_BTNFACE));
  paint(dc, m_clientW, m_clientH);
}

// Stores the first visible row and column and the focus colour in m_impl before the passes that
// read them. Headers go before cells because the current cell's frame can reach one pixel into
// them, and the drag frame comes last to lie on top.
void CKeloMatrixCtrl::paint(canvas& dc, int width, int height) const {
  matrix_ctrl_impl& m = *m_impl;
  m.top_row = std::max(m_vbar.pos, 1);
  m.left_col = std::max(m_hbar.pos, 1);
  m.focus_color = has_focus_or_editor() ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNSHADOW);
  dc.SaveDC();
  dc.FillSolidRect(RECT{0, 0, width, height}, GetSysColor(COLOR_APPWORKSPACE));
  dc.SetBkMode(TRANSPARENT);
  paint_headers(dc, width, height);
  paint_cells(dc, width, height);
  if (m_dragging) paint_drag_frame(dc);
  dc.RestoreDC(-1);
}

void CKeloMatrixCtrl::draw_header_cell(canvas& dc, int x, int y, int w, int h, const std::u16string& text, int align,
                                       COLORREF face, COLORREF light, COLORREF shadow) const {
  dc.FillSolidRect(RECT{x, y, x + w, y + h}, face);
  dc.Draw3dRect(RECT{x, y, x + w, y + h}, light, shadow);
  dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  RECT r{x + 3, y, x + w - 4, y + h};
  dc.DrawText(text, &r, text_format(align, m_impl->end_ellipsis));
}

void CKeloMatrixCtrl::paint_headers(canvas& dc, int width, int height) const {
  matrix_ctrl_impl& m = *m_impl;
  m.header_face = m.header_light = GetSysColor(COLOR_BTNFACE);
  m.header_shadow = GetSysColor(COLOR_BTNSHADOW);
  m.header_font.ensure_font();
  const LOGFONTW old = dc.SelectFont(m.header_font.font.LogFont());
  const COLORREF curFace = matrix_light_blend(m.focus_color, m.header_face);
  const COLORREF curShadow = matrix_half_blend(m.focus_color, m.header_shadow);
  const int W0 = m.row_header_width, H0 = m.col_header_height;
  draw_header_cell(dc, 0, 0, W0, H0, m.corner.text, m.corner.align, m.header_face, m.header_light, m.header_shadow);
  // The counts are rebuilt in each paint and take in only rows and columns that fit whole. With a
  // height of 100, H0 = 20 and rows of 18, the fifth row starts at 92 and is drawn, but it ends at
  // 110, so visible_rows is 4.
  m.visible_rows = m.visible_cols = 0;
  int y = H0;
  for (int r = m.top_row; r <= m.row_count && y < height; ++r) {
    const matrix_header* h = find_header(true, r);
    // A row without a header entry is drawn 18 high with empty text; columns below fall back to a
    // width of 50.
    const int rh = h ? h->size : 18;
    const bool cur = r == m.cur_row;
    draw_header_cell(dc, 0, y, W0, rh, h ? h->text : std::u16string(), h ? h->header_align : 3,
                     cur ? curFace : m.header_face, cur ? curFace : m.header_light, cur ? curShadow : m.header_shadow);
    if (y + rh <= height) ++m.visible_rows;
    y += rh;
  }
  int x = W0;
  for (int c = m.left_col; c <= m.col_count && x < width; ++c) {
    const matrix_header* h = find_header(false, c);
    const int cw = h ? h->size : 50;
    const bool cur = c == m.cur_col;
    draw_header_cell(dc, x, 0, cw, H0, h ? h->text : std::u16string(), h ? h->header_align : 3,
                     cur ? curFace : m.header_face, cur ? curFace : m.header_light, cur ? curShadow : m.header_shadow);
    if (x + cw <= width) ++m.visible_cols;
    x += cw;
  }
  dc.SelectFont(old);
  const_cast<CKeloMatrixCtrl*>(this)->calc_scroll();
}

void CKeloMatrixCtrl::paint_cells(canvas& dc, int width, int height) const {
  const matrix_ctrl_impl& m = *m_impl;
  m.cell_font.ensure_font();
  const LOGFONTW oldFont = dc.SelectFont(m.cell_font.font.LogFont());
  CPen grid(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  CPen* oldPen = dc.SelectObject(&grid);
  // Stricter than the test behind focus_color: while the edit box has the focus, the current cell
  // keeps the highlight colour but its check box frame does not.
  const bool focused = has_focus_or_editor() && GetFocus() == GetSafeHwnd();
  const bool enabled = !GetSafeHwnd() || IsWindowEnabled();
  int y = m.col_header_height;
  for (int r = m.top_row; r <= m.row_count && y < height; ++r) {
    const int h = get_height(r);
    int x = m.row_header_width;
    const auto& row = m.rows[std::size_t(r - 1)];
    for (int c = m.left_col; c <= m.col_count && x < width; ++c) {
      const int w = get_width(c);
      const matrix_cell& cl = row[std::size_t(c - 1)];
      dc.FillSolidRect(RECT{x, y, x + w, y + h}, cl.back_color);
      dc.SelectObject(&grid);
      dc.MoveTo(x, y + h - 1);
      dc.LineTo(x + w - 1, y + h - 1);
      dc.LineTo(x + w - 1, y - 1);
      const bool current = r == m.cur_row && c == m.cur_col;
      if (current) {
        const COLORREF F = matrix_half_blend(m.focus_color, cl.back_color);
        // Moves each channel of the frame colour halfway to white, so 100 becomes 177 and the fill
        // is never darker than the frame.
        const COLORREF fill = RGB((GetRValue(F) + 255) / 2, (GetGValue(F) + 255) / 2, (GetBValue(F) + 255) / 2);
        // Starts a pixel early to cover the neighbours' grid lines on the left and above. Cells
        // drawn later begin at x + w or y + h, so they leave the frame intact.
        const RECT box{x - 1, y - 1, x + w, y + h};
        dc.FillSolidRect(box, fill);
        dc.Draw3dRect(box, F, F);
        if (!cl.readonly) dc.FillSolidRect(RECT{x + w - 4, y + h - 4, x + w, y + h}, RGB(0, 0, 0));
      }
      dc.SetTextColor(cl.text_color);
      const int type = resolved_cell_type(r, c);
      const int align = resolved_align(r, c);
      if (type == cell_text) {
        RECT tr{x + 3, y + 1, x + w - 4, y + h - 2};
        dc.DrawText(cl.text, &tr, text_format(align, m.end_ellipsis));
      } else if (type == cell_check) {
        const int s = h - 3;
        // For w = 50 and h = 18, s is 15 and the box starts at x + 17 when centred, x + 30 when
        // right and x + 3 when left.
        const int bx = align == align_center ? x + 3 + (w - 6 - s) / 2 : align == align_right ? x + w - 5 - s : x + 3;
        // Only the exact text "true" counts as checked.
        draw_check_box(dc, RECT{bx, y + 1, bx + s, y + 1 + s}, cl.text == u"true", current && focused,
                       enabled && !cl.readonly);
      }
      x += w;
    }
    y += h;
  }
  dc.SelectObject(oldPen);
  dc.SelectFont(oldFont);
}

// Frames the rectangle that spans the source and target cells, whichever way the drag went. If
// either cell has no rectangle, nothing is drawn.
void CKeloMatrixCtrl::paint_drag_frame(canvas& dc) const {
  RECT a, b;
  if (!get_cell_rect(m_dragSrcRow, m_dragSrcCol, a) || !get_cell_rect(m_dragDstRow, m_dragDstCol, b)) return;
  const RECT u{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
  const int clipL = std::max(u.left, m_impl->row_header_width), clipT = std::max(u.top, m_impl->col_header_height);
  const int clipR = std::min(u.right, m_clientW), clipB = std::min(u.bottom, m_clientH);
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT), paper = GetSysColor(COLOR_WINDOW);
  auto inner = [&](int x, int y) { return x >= u.left + 3 && x < u.right - 3 && y >= u.top + 3 && y < u.bottom - 3; };
  for (int y = clipT; y < clipB; ++y)
    for (int x = clipL; x < clipR; ++x) {
      if (inner(x, y)) {
        // The loop's ++x then lands on u.right - 3, where the right edge begins: with edges at 100
        // and 200, x jumps from 103 to 196 and goes on at 197.
        x = std::max(x, u.right - 4);  // skip to the right edge of the frame
        continue;
      }
      dc.SetPixel(x, y, ((x + y) & 1) ? paper : ink);
    }
}

}  // namespace Kelo
