// Painting the flex grid: the cached picture (cells, ruled lines, headers)
// and the focus layer (header highlight, selected cells, the selection
// frame and the drag-copy feedback).
#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/image_list.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/mem_dc.h"
#include "ui/property/flex_grid_ctrl.h"

namespace Kelo {

using namespace kwin;

namespace {

// Packs a stored red, green and blue triple into the COLORREF form that the canvas calls here
// take.
COLORREF colorref(const color_3<unsigned char>& c) { return RGB(c.red, c.green, c.blue); }

// Per channel (3 * colour + highlight) / 4.
COLORREF blend_highlight(COLORREF c) {
  // The highlight comes from the system colours on each call, so a theme change shows at the next
  // draw. Example: a channel of 100 under a highlight of 200 gives (300 + 200) / 4 = 125. The sums
  // are done in int and peak at 1020, so they cannot overflow a byte.
  const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
  return RGB((3 * GetRValue(c) + GetRValue(h)) / 4, (3 * GetGValue(c) + GetGValue(h)) / 4,
             (3 * GetBValue(c) + GetBValue(h)) / 4);
}

// The length is passed explicitly, so the copy does not depend on finding a terminator.
std::u16string text_of(const CKeloString& s) { return std::u16string(s.GetString(), std::size_t(s.GetLength())); }

}  // namespace

// ---- cells --------------------------------------------------------------------------------

namespace {

// Where a cell is painted, in canvas coordinates. For a merged block the rectangle is that of the
// whole block, whichever of its cells was asked for.
struct cell_place {
  RECT rect;
  KeloFlexGridPos data;  // the cell that supplies text, image, font and colour
};

}  // namespace

// Expects `at` to be the canvas position of the top left corner of cell `pos`. The four cell
// drawing functions all go through here, so merged blocks get the same geometry in the picture and
// in the focus layer.
static cell_place place_of(const CKeloFlexGridCell& cell, const KeloFlexGridCells& g, const POINT& at,
                           const KeloFlexGridPos& pos) {
  // Starts as an empty rectangle at `at`. The plain branch grows it by the column and row sizes,
  // and a missing header adds 0.
  cell_place p{{at.x, at.y, at.x, at.y}, pos};
  if (cell.is_union()) {
    const KeloFlexGridRange b = cell.union_info()->range;
    // The block's corner may lie left of or above `at`, outside the region being drawn; the region
    // clip set in draw_cells cuts off the surplus.
    const POINT tl = cell.union_top_left_pos(pos, at);
    const SIZE s = cell.union_bottom_right_size(nullptr);
    p.rect = {tl.x, tl.y, tl.x + s.cx, tl.y + s.cy};
    p.data = b.first();
  } else {
    const auto& rh = g.row_header(pos.row);
    const auto& ch = g.col_header(pos.col);
    p.rect.right += ch ? ch->pixels() : 0;
    p.rect.bottom += rh ? rh->pixels() : 0;
  }
  return p;
}

// The ruled lines lie inside the rectangle on its last row and column of pixels, so each cell
// draws two sides and its neighbours supply the others. A cell of 80 x 20 at (0, 0) gets lines at
// y = 19 and x = 79.
static void fill_with_lines(canvas& dc, const RECT& r, COLORREF back, bool lines) {
  dc.FillSolidRect(r, back);
  if (!lines) return;
  const int w = r.width(), h = r.height();
  dc.FillSolidRect(r.left, r.top + h - 1, w, 1, GetSysColor(COLOR_BTNFACE));
  dc.FillSolidRect(r.left + w - 1, r.top, 1, h, GetSysColor(COLOR_BTNFACE));
}

// The normal-mode cell pass. The background comes from the cell being visited, while image, text
// and font come from the data cell, which differs when a merged block is entered at a cell other
// than its first.
void CKeloFlexGridCell::draw(KeloFlexGridDrawContext& ctx, const POINT& at, const KeloFlexGridPos& pos) const {
  const CKeloFlexGridCtrl* grid = ctrl();
  if (!grid || !ctx.dc) return;
  const cell_place p = place_of(*this, *cells(), at, pos);
  fill_with_lines(*ctx.dc, p.rect, colorref(m_format->back), grid->get_config().grid_lines);
  const auto& src = cells()->at(p.data.row, p.data.col);
  if (!src) return;
  // A negative index means no image. The image goes in before the text, so the text lies over it.
  if (src->m_image >= 0)
    if (const CImageList* images = grid->m_container->image_list())
      images->Draw(ctx.dc, src->m_image, {p.rect.left, p.rect.top}, ILD_NORMAL);
  if (src->m_text.IsEmpty()) return;
  grid->draw_cell_text(*ctx.dc, src->m_text, p.rect, src->m_format->align, &*src->m_format);
}

// Needs its own pass after all the cells are filled: top and left lines lie one pixel outside the
// rectangle, where a neighbour's opaque fill would otherwise erase them.
void CKeloFlexGridCell::draw_lines(KeloFlexGridDrawContext& ctx, const POINT& at, const KeloFlexGridPos& pos) const {
  if (!ctx.dc || !m_lines || m_lines->flags == 0) return;
  const cell_place p = place_of(*this, *cells(), at, pos);
  const auto& src = cells()->at(p.data.row, p.data.col);
  // The cell's own flags decide only whether to go on; which sides are drawn comes from the data
  // cell.
  const int flags = src && src->m_lines ? src->m_lines->flags : 0;
  const RECT& r = p.rect;
  canvas& dc = *ctx.dc;
  // A top line shares its pixels with the bottom line of the cell above. For a cell spanning y =
  // 20 to 40 the top line is at 19 and the bottom line at 39, and the cell above, ending at 20,
  // also has its bottom line at 19.
  if (flags & KFGRL_TOP) {
    dc.MoveTo(r.left - 1, r.top - 1);
    dc.LineTo(r.right, r.top - 1);
  }
  if (flags & KFGRL_LEFT) {
    dc.MoveTo(r.left - 1, r.top - 1);
    dc.LineTo(r.left - 1, r.bottom);
  }
  if (flags & KFGRL_BOTTOM) {
    dc.MoveTo(r.left - 1, r.bottom - 1);
    dc.LineTo(r.right, r.bottom - 1);
  }
  if (flags & KFGRL_RIGHT) {
    dc.MoveTo(r.right - 1, r.top - 1);
    dc.LineTo(r.right - 1, r.bottom);
  }
}

// The virtual-mode pass. The derived class may replace the background, and it is asked about the
// visited cell, not the data cell of a merged block.
void CKeloFlexGridCell::draw_v(KeloFlexGridDrawContext& ctx, const POINT& at, const KeloFlexGridPos& pos) const {
  const CKeloFlexGridCtrl* grid = ctrl();
  if (!grid || !ctx.dc) return;
  const cell_place p = place_of(*this, *cells(), at, pos);
  fill_with_lines(*ctx.dc, p.rect, grid->on_back_color(pos.row, pos.col, colorref(m_format->back)),
                  grid->get_config().grid_lines);
  grid->draw_data_v(*ctx.dc, p.rect, p.data);
}

// Repaints a selected cell over the finished picture. The fill is opaque and covers the text
// already there, so the text has to be drawn again.
void CKeloFlexGridCell::draw_selected(KeloFlexGridDrawContext& ctx, const POINT& at, const KeloFlexGridPos& pos) const {
  const CKeloFlexGridCtrl* grid = ctrl();
  if (!grid || !ctx.dc) return;
  const cell_place p = place_of(*this, *cells(), at, pos);
  fill_with_lines(*ctx.dc, p.rect, blend_highlight(colorref(m_format->back)), grid->get_config().grid_lines);
  grid->draw_data_v(*ctx.dc, p.rect, p.data);
}

void CKeloFlexGridCtrl::draw_data_v(canvas& dc, const RECT& r, const KeloFlexGridPos& pos) const {
  const auto& cell = cells()->at(pos.row, pos.col);
  if (!cell) return;
  // The stored string is the starting value that get_disp_string may replace. A false return or an
  // empty result leaves only the background.
  CKeloString text = cell->get_string();
  if (!get_disp_string(pos.row, pos.col, text) || text.IsEmpty()) return;
  draw_cell_text(dc, text, r, get_data_align(pos.row, pos.col), &*cell->format());
}

// The low three bits of `align` hold one horizontal choice, compared as a value; the vertical and
// ellipsis settings are separate bits. Without a format the header font and the canvas's current
// text colour are used. Font and colour are put back at the end.
void CKeloFlexGridCtrl::draw_cell_text(canvas& dc, const CKeloString& text, const RECT& cell, int align,
                                       const CKeloFlexGridCellFormat* format) const {
  const std::u16string s = text_of(text);
  const int x = cell.left, y = cell.top, w = cell.width(), h = cell.height();
  RECT tr{x + 1, y + 1, x + w - 1, y + h - 1};
  UINT fmt = 0;
  if ((align & 7) == KFGA_CENTER) fmt |= DT_CENTER;
  else if ((align & 7) == KFGA_RIGHT) fmt |= DT_RIGHT;
  const COLORREF oldText = format ? dc.SetTextColor(colorref(format->text)) : dc.GetTextColor();
  const LOGFONTW oldFont = dc.SelectFont(flex_grid_logfont(format ? format->font : m_headerFont, ScreenDpi()));
  // DT_VCENTER works for single lines only, so the text is measured first and its rectangle is
  // centred by hand. With h = 20 and a text height of 12, top is y + (20 - 12 - 2) / 2 + 1 = y + 4
  // and bottom is y + 16.
  if (align & KFGA_MIDDLE) {
    RECT m{0, 0, w - 2, h - 2};
    dc.DrawText(s, &m, DT_CALCRECT | fmt);
    const int th = m.height();
    tr.top = y + (h - th - 2) / 2 + 1;
    tr.bottom = tr.top + th;
  } else if (align & KFGA_BOTTOM) {
    fmt |= DT_BOTTOM;
  }
  if (align & KFGA_ELLIPSIS) fmt |= DT_END_ELLIPSIS;
  dc.DrawText(s, &tr, fmt);
  dc.SelectFont(oldFont);
  dc.SetTextColor(oldText);
}

// ---- passes over the regions ---------------------------------------------------------------

void CKeloFlexGridCtrl::draw_cells(canvas& dc, CKeloFlexGridCell::draw_func_t fn, bool selected_only) const {
  const SIZE cl = client();
  const KeloFlexGridCells* g = cells();
  // The selected pass asks for the same widened regions as the frame passes. Each region is walked
  // from its origin, and both loops stop at the client edge even if the region's last row or
  // column lies further on.
  for (const region& rg : regions(selected_only ? 2 : 0, selected_only ? 1 : 0)) {
    // IntersectClipRect can only shrink the clip, so it is restored after each region; otherwise
    // the next region would be limited to its overlap with this one.
    dc.SaveDC();
    dc.IntersectClipRect(rg.clip);
    KeloFlexGridDrawContext ctx{&dc, rg.first_row, rg.first_col};
    int y = rg.origin.y;
    for (int r = rg.first_row; r <= rg.last_row && y < cl.cy; ++r) {
      const int h = row_px(r);
      int x = rg.origin.x;
      for (int c = rg.first_col; c <= rg.last_col && x < cl.cx; ++c) {
        const int w = col_px(c);
        const auto& cell = g->at(r, c);
        bool draw = cell.get() != nullptr;
        if (draw && cell->is_union()) {
          const KeloFlexGridRange b = cell->union_info()->range;
          // A merged block is drawn once per region, from its first cell inside that region. With
          // block rows 2 to 5 and a region starting at row 4, row 4 triggers the draw and place_of
          // steps back to the block's corner. A block that crosses into a second region is drawn
          // there too, each time clipped.
          draw = r == std::max(b.r1, rg.first_row) && c == std::max(b.c1, rg.first_col);
        }
        if (draw && selected_only) draw = use_selection_color({r, c});
        if (draw) ((*cell).*fn)(ctx, POINT{x, y}, KeloFlexGridPos{r, c});
        x += w;
      }
      y += h;
    }
    dc.RestoreDC(-1);
  }
}

// When an overlay exists, this yields the picture without the focus layer; paint_to shows the two
// combined.
void CKeloFlexGridCtrl::draw_control(CKeloMemDC& dc) const { render(dc); }

// Draws back to front: background, cells, line flags, headers, then the focus layer if there is no
// overlay to carry it.
void CKeloFlexGridCtrl::render(canvas& dc) const {
  ++m_renders;
  const SIZE whole = client_size();
  dc.FillSolidRect(0, 0, whole.cx, whole.cy, GetSysColor(COLOR_APPWORKSPACE));
  dc.SetBkMode(TRANSPARENT);
  // Must come before any pass: it rewrites the scroll position and the fixed sizes from which
  // draw_header takes its starting points.
  layout();
  if (get_config().virtual_mode) {
    draw_cells(dc, &CKeloFlexGridCell::draw_v, false);
  } else {
    draw_cells(dc, &CKeloFlexGridCell::draw, false);
    draw_cells(dc, &CKeloFlexGridCell::draw_lines, false);
  }
  if (get_config().header_visible) draw_header(dc, false);
  if (!m_overlay) {
    draw_focus(dc);
    draw_effect(dc);
  }
}

void CKeloFlexGridCtrl::paint_to(canvas& target) const {
  render(target);
  // Without an overlay, render has already drawn the focus layer, so it is added here only in the
  // other case.
  if (m_overlay) {
    draw_focus(target);
    draw_effect(target);
  }
}

// ---- headers ----------------------------------------------------------------------------------

CKeloString CKeloFlexGridCtrl::column_label(int col) {
  CKeloString s;
  if (col < 0) return s;
  if (col < 26) {
    s += char16_t(u'A' + col);
  } else {
    // Two letters cover columns 26 to 701. Column 26 gives 26 / 26 = 1 and remainder 0, so AA;
    // column 701 gives 26 and 25, so ZZ. The - 1 is there because the first letter counts from 1.
    s += char16_t(u'A' - 1 + col / 26);
    s += char16_t(u'A' + col % 26);
  }
  return s;
}

// Style 0 rules the bottom and right edges and adds the top and left ones while pressed. Style 1
// draws a raised edge that does not change when pressed. Any other style leaves the plain fill.
void CKeloFlexGridCtrl::draw_header_rect(canvas& dc, int x, int y, int w, int h, bool pressed, bool highlight) const {
  const auto hl = [&](COLORREF c) { return highlight ? blend_highlight(c) : c; };
  dc.FillSolidRect(x, y, w, h, hl(GetSysColor(COLOR_BTNFACE)));
  const int style = get_config().header_style;
  if (style == 0) {
    const COLORREF line = hl(GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(x, y + h - 1, w, 1, line);
    dc.FillSolidRect(x + w - 1, y, 1, h, line);
    if (pressed) {
      dc.FillSolidRect(x, y, w, 1, line);
      dc.FillSolidRect(x, y, 1, h, line);
    }
  } else if (style == 1) {
    dc.Draw3dRect(x, y, w, h, hl(GetSysColor(COLOR_BTNHIGHLIGHT)), GetSysColor(COLOR_BTNSHADOW));
  }
}

// A negative `col` means a row header and a negative `row` a column header. Normal mode makes its
// own numbers and letters; virtual mode asks the derived class for text, alignment and sort mark.
void CKeloFlexGridCtrl::draw_header_label(canvas& dc, int row, int col, int x, int y, int w, int h, bool pressed) const {
  if (!get_config().virtual_mode) {
    CKeloString label;
    if (col < 0) label.Format(u"%d", row + 1);
    else label = column_label(col);
    const std::u16string s = text_of(label);
    const SIZE e = dc.GetTextExtent(s);
    const RECT clip{x, y, x + w, y + h};
    // A label wider than its header starts left of it and loses both ends equally: w = 30 with a
    // text of 40 starts at x - 5, and the clip rectangle cuts 5 pixels from each side.
    dc.ExtTextOut(x + (w - e.cx) / 2, y + (h - e.cy) / 2, ETO_CLIPPED, &clip, s);
    return;
  }
  CKeloString label;
  get_label_string(row, col, label);
  const int align = get_label_align(row, col);
  const int mark = col >= 0 && row < 0 ? get_sort_mark(col) : 0;
  RECT tr{x + 2, y + 1, x + w - 2, y + h - 1};
  if (mark != 0) {
    // Reserves 12 pixels at the right for the sort mark; a header too narrow for that shows
    // neither mark nor text. With x = 0 and w = 80 the text ends at 66 and the mark is centred on
    // 72.
    tr.right -= 12;
    if (tr.right <= tr.left) return;
    const int cx = tr.right + 6, cy = (tr.top + tr.bottom) / 2;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    dc.FillSolidRect(cx - 1, cy, 3, 1, shadow);
    // Three bars of 1, 3 and 5 pixels form a small triangle. A positive mark puts the widest bar
    // at the bottom, so it points up; a negative one points down.
    dc.FillSolidRect(cx - 2, mark > 0 ? cy + 1 : cy - 1, 5, 1, shadow);
    dc.FillSolidRect(cx, mark > 0 ? cy - 1 : cy + 1, 1, 1, shadow);
  }
  // Moves the text one pixel down and right while pressed. The sort mark is already drawn and
  // stays in place.
  if (pressed) {
    tr.left += 1;
    tr.top += 1;
    tr.right += 1;
    tr.bottom += 1;
  }
  const std::u16string s = text_of(label);
  const auto draw_part = [&](const std::u16string& text, RECT r, int horizontal) {
    UINT fmt = 0;
    if (horizontal == KFGA_CENTER) fmt |= DT_CENTER;
    else if (horizontal == KFGA_RIGHT) fmt |= DT_RIGHT;
    if (align & KFGA_MIDDLE) {
      // DT_VCENTER would not centre text with line breaks, so such text is measured and placed by
      // hand: in a height of 38, a text of 24 moves down by 7.
      if (text.find(u'\n') != std::u16string::npos) {
        RECT m{0, 0, r.width() - 2, r.height()};
        dc.DrawText(text, &m, DT_CALCRECT | fmt);
        const int th = m.height();
        r.top = r.top + (r.height() - th) / 2;
        r.bottom = r.top + th;
      } else {
        fmt |= DT_SINGLELINE | DT_VCENTER;
      }
    } else if (align & KFGA_BOTTOM) {
      fmt |= DT_SINGLELINE | DT_BOTTOM;
    }
    if (align & KFGA_ELLIPSIS) fmt |= DT_END_ELLIPSIS;
    dc.SaveDC();
    dc.IntersectClipRect(r);
    dc.DrawText(text, &r, fmt);
    dc.RestoreDC(-1);
  };
  // A BEL character in a row label splits it into two parts that meet near the middle, the first
  // right-aligned and the second left-aligned, whatever horizontal alignment was asked for. With w
  // = 60 the first part ends at x + 28 and the second runs from x + 28 to x + 60.
  const std::size_t bel = col < 0 ? s.find(u'\x07') : std::u16string::npos;
  if (bel != std::u16string::npos) {
    const int half = std::max(w / 2 - 2, 0);
    draw_part(s.substr(0, bel), RECT{x, tr.top, x + half, tr.bottom}, KFGA_RIGHT);
    const int from = x + w - w / 2 - 2;
    draw_part(s.substr(bel + 1), RECT{from, tr.top, from + w / 2 + 2, tr.bottom}, KFGA_LEFT);
    return;
  }
  draw_part(s, tr, align & 7);
}

// Serves two layers. The full pass draws the corner and every header in view; the highlight pass
// repaints just the headers of selected rows and columns over them, and so must repeat their
// labels.
void CKeloFlexGridCtrl::draw_header(canvas& dc, bool highlight_only) const {
  const SIZE cl = client();
  const int hw = header_width_px(), hh = header_height_px();
  const int rows = row_size(), cols = col_size();
  // The fixed counts are capped, so a grid with fewer rows or columns than are fixed is not read
  // past its end.
  const int fr = std::min(m_fixedRow, rows), fc = std::min(m_fixedCol, cols);
  const LOGFONTW oldFont = dc.SelectFont(flex_grid_logfont(m_headerFont, ScreenDpi()));
  const COLORREF oldText = dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  if (!highlight_only)
    draw_header_rect(dc, 0, 0, hw, hh, m_mouseMode == 3 && m_pressedCol == -1 && m_headerPressed, false);
  const auto row_header = [&](int row, int y) {
    const bool hl = highlight_only;
    if (highlight_only && !is_selection_row(row)) return;
    draw_header_rect(dc, 0, y, hw, row_px(row), false, hl);
    draw_header_label(dc, row, -1, 0, y, hw, row_px(row), false);
  };
  int y = hh;
  // The loop step adds the height of the row just drawn before moving to the next; the other order
  // would place every header by its successor's size.
  for (int r = 0; r < fr && y < cl.cy; y += row_px(r), ++r) row_header(r, y);
  y = m_fixedHeight;
  // Scrolling rows start below the fixed ones, at the scroll position but not before the first row
  // that is not fixed, so no fixed row appears twice.
  for (int r = std::max(fr, m_top); r < rows && y < cl.cy; y += row_px(r), ++r) row_header(r, y);
  const auto col_header = [&](int col, int x) {
    if (highlight_only && !is_selection_col(col)) return;
    const bool pressed = get_config().virtual_mode && m_mouseMode == 3 && m_pressedCol == col && m_headerPressed;
    draw_header_rect(dc, x, 0, col_px(col), hh, pressed, highlight_only);
    draw_header_label(dc, -1, col, x, 0, col_px(col), hh, pressed);
  };
  int x = hw;
  for (int c = 0; c < fc && x < cl.cx; x += col_px(c), ++c) col_header(c, x);
  x = m_fixedWidth;
  for (int c = std::max(fc, m_left); c < cols && x < cl.cx; x += col_px(c), ++c) col_header(c, x);
  dc.SetTextColor(oldText);
  dc.SelectFont(oldFont);
}

// ---- the focus layer ---------------------------------------------------------------------------

bool CKeloFlexGridCtrl::has_focus_here() const {
  // The in-place editor counts as the grid, so opening it does not switch the selection to its
  // unfocused look.
  const HWND f = GetFocus();
  return f && (f == GetSafeHwnd() || (m_editor && f == m_editor->GetSafeHwnd()));
}

namespace {

// The screen rectangle of the part of a block met in a region, and which of
// the block's sides lie inside the region.
struct block_part {
  // While this is false, `rect` has no meaning and callers skip the region.
  bool met = false;
  RECT rect;
  bool top = false, left = false, bottom = false, right = false;
};

}  // namespace

// Adds up row and column sizes from the region's origin and joins the rectangles of the block's
// cells it meets, stopping at the client edge. The frame passes use the result to draw only the
// sides that belong to the region.
static block_part part_in_region(const CKeloFlexGridCtrl& grid, const KeloFlexGridRange& block, int first_row, int last_row,
                                 int first_col, int last_col, const POINT& origin, const SIZE& cl,
                                 int (CKeloFlexGridCtrl::*row_px)(int) const, int (CKeloFlexGridCtrl::*col_px)(int) const) {
  block_part part;
  int y = origin.y;
  for (int r = first_row; r <= last_row && y < cl.cy; ++r) {
    const int h = (grid.*row_px)(r);
    if (block.contains_row(r)) {
      int x = origin.x;
      for (int c = first_col; c <= last_col && x < cl.cx; ++c) {
        const int w = (grid.*col_px)(c);
        if (block.contains_col(c)) {
          const RECT cr{x, y, x + w, y + h};
          // The first cell met seeds the rectangle, so its initial value cannot take part in the
          // minimum and maximum below.
          if (!part.met) part.rect = cr;
          part.rect.left = std::min(part.rect.left, cr.left);
          part.rect.top = std::min(part.rect.top, cr.top);
          part.rect.right = std::max(part.rect.right, cr.right);
          part.rect.bottom = std::max(part.rect.bottom, cr.bottom);
          part.met = true;
        }
        x += w;
      }
    }
    y += h;
  }
  // Sides are judged by index. For block rows 3 to 8 in a region of rows 5 to 20, `top` is false
  // and `bottom` true, so no edge is drawn where the block merely continues out of the region.
  part.top = block.r1 >= first_row && block.r1 <= last_row;
  part.bottom = block.r2 >= first_row && block.r2 <= last_row;
  part.left = block.c1 >= first_col && block.c1 <= last_col;
  part.right = block.c2 >= first_col && block.c2 <= last_col;
  return part;
}

// Order matters: the selected cells' opaque fills would cover the frame if it were drawn first.
// The header highlight appears only with the focus, the selected cells and the frame with or
// without it.
void CKeloFlexGridCtrl::draw_focus(canvas& dc) const {
  const bool focused = has_focus_here();
  if (get_config().header_visible && focused) draw_header(dc, true);
  draw_cells(dc, &CKeloFlexGridCell::draw_selected, true);

  const KeloFlexGridSelection& sel = selection();
  // Only the first selection in the list gets a frame; others show through their cell colour
  // alone.
  const KeloFlexGridRange block = sel.range.normalized();
  if (!check_range(block)) return;
  // A lone editable cell follows the cursor style: 1 gives the thick frame, 2 the thin one,
  // anything else none. Larger or multiple selections and cells that cannot be edited get the thin
  // frame in every style.
  const bool single = m_selections.size() == 1 && block.cells() == 1 && can_edit(block.r1, block.c1);
  const int style = get_config().cursor_style;
  if (single && style != 1 && style != 2) return;
  const bool thick = single && style == 1;
  const COLORREF colour = focused ? RGB(0, 0, 0) : GetSysColor(COLOR_INACTIVECAPTION);
  const SIZE cl = client();
  // The frame reaches up to two pixels left of and above the block and at least one beyond its
  // right and bottom, so the regions are widened to keep their clips from cutting it.
  for (const region& rg : regions(2, 1)) {
    const block_part p = part_in_region(*this, block, rg.first_row, rg.last_row, rg.first_col, rg.last_col, rg.origin, cl,
                                        &CKeloFlexGridCtrl::row_px, &CKeloFlexGridCtrl::col_px);
    if (!p.met) continue;
    dc.SaveDC();
    dc.IntersectClipRect(rg.clip);
    const int x = p.rect.left, y = p.rect.top, w = p.rect.width(), h = p.rect.height();
    if (thick) {
      // Where the bottom right corner is in view, both edges stop short to set off a 5 x 5 square.
      // With x = 100 and w = 80 the bottom edge ends at pixel 175 and the square starts at 177,
      // leaving a one-pixel gap.
      const int k = p.bottom && p.right ? 5 : 0;
      if (p.top) dc.FillSolidRect(x - 1, y - 2, w + 2, 3, colour);
      if (p.left) dc.FillSolidRect(x - 2, y - 2, 3, h + 3, colour);
      if (p.bottom) dc.FillSolidRect(x - 1, y + h - 2, w + 2 - k, 3, colour);
      if (p.right) dc.FillSolidRect(x + w - 2, y - 2, 3, h + 3 - k, colour);
      if (k) dc.FillSolidRect(x + w - 3, y + h - 3, 5, 5, colour);
    } else {
      if (p.top) dc.FillSolidRect(x - 1, y - 1, w, 2, colour);
      if (p.left) dc.FillSolidRect(x - 1, y - 1, 2, h + 1, colour);
      if (p.bottom) dc.FillSolidRect(x - 1, y + h - 2, w, 2, colour);
      if (p.right) dc.FillSolidRect(x + w - 2, y - 1, 2, h + 1, colour);
    }
    dc.RestoreDC(-1);
  }
}

void CKeloFlexGridCtrl::draw_effect(canvas& dc) const {
  if (m_mouseMode != 4) return;
  // The drag-copy outline stays in the anchor's column, whatever column the current position has,
  // and works in both directions: anchor row 5 and current row 2 give rows 2 to 5.
  const KeloFlexGridRange block(std::min(m_anchor.row, m_current.row), m_anchor.col, std::max(m_anchor.row, m_current.row),
                                m_anchor.col);
  const COLORREF blue = RGB(0, 0, 255);
  const SIZE cl = client();
  for (const region& rg : regions(2, 1)) {
    const block_part p = part_in_region(*this, block, rg.first_row, rg.last_row, rg.first_col, rg.last_col, rg.origin, cl,
                                        &CKeloFlexGridCtrl::row_px, &CKeloFlexGridCtrl::col_px);
    if (!p.met) continue;
    dc.SaveDC();
    dc.IntersectClipRect(rg.clip);
    const int x = p.rect.left, y = p.rect.top, w = p.rect.width(), h = p.rect.height();
    if (p.top) dc.FillSolidRect(x - 1, y - 2, w + 2, 3, blue);
    if (p.left) dc.FillSolidRect(x - 2, y - 2, 3, h + 3, blue);
    if (p.bottom) dc.FillSolidRect(x - 1, y + h - 2, w + 2, 3, blue);
    if (p.right) dc.FillSolidRect(x + w - 2, y - 2, 3, h + 3, blue);
    dc.RestoreDC(-1);
  }
}

}  // namespace Kelo
