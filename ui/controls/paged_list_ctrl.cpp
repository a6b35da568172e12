/*
 * Draws a table that shows one page of rows at a time below a gradient header. The control stores
 * counts, page and selection but no cell contents: draw_control asks the parent for each cell by
 * notification, either for its text or, in custom-draw mode, to paint it. Drawing and hit testing
 * share row_bounds and rows_on_page, so a click selects the row drawn at that spot. set_items
 * works out the page count from the rows per page in force at that moment, so
 * set_item_count_per_page belongs before it.
 */
#include "ui/controls/paged_list_ctrl.h"

#include <algorithm>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/mem_dc.h"

namespace Kelo {

using namespace kwin;

// The control's whole state. page counts from 0, and selected is an index into the full list
// rather than the page, with -1 for no selection. value is not interpreted here; it is passed back
// to the parent with every cell request.
struct CKeloPagedListCtrl::impl {
  struct column {
    std::u16string title;
    double weight = 0;
    int width = 0;  // pixels, computed at each header drawing
  };
  std::vector<column> columns;
  int label_height = 16;
  unsigned per_page = 1;
  unsigned count = 0;
  unsigned pages = 0;
  unsigned page = 0;
  int selected = -1;
  std::int64_t value = 0;
  COLORREF background = GetSysColor(COLOR_WINDOW);
  COLORREF header_text = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF header_bottom = GetSysColor(COLOR_BTNFACE);
  COLORREF header_top = GetSysColor(COLOR_BTNFACE);
  COLORREF grid = GetSysColor(COLOR_BTNSHADOW);
  COLORREF item_text = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF selected_text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  // Borrowed, not owned: the font must stay alive as long as the control may draw with it.
  const CFont* font = nullptr;
  bool custom_draw = false;
  CKeloPagedListCtrl* owner = nullptr;

  // Row bounds of the n-th row of the page, as drawn and hit-tested.
  void row_bounds(int clientHeight, unsigned n, int& top, int& bottom) const {
    // Both edges are rounded from the same exact height, so rows meet without gaps. With a client
    // height of 116, a header of 16 and 3 rows, the rows span 16 to 49, 49 to 83 and 83 to 116.
    const double h = double(clientHeight - label_height) / per_page;
    top = int(label_height + n * h + 0.5);
    bottom = int(label_height + (n + 1) * h + 0.5);
  }
  unsigned rows_on_page() const {
    // The 64-bit product cannot overflow. With 25 items and 10 per page, page 2 starts at item 20
    // and has 5 rows.
    const std::uint64_t first = std::uint64_t(page) * per_page;
    if (first >= count) return 0;
    return unsigned(std::min<std::uint64_t>(per_page, count - first));
  }
};

namespace {

COLORREF average(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}
// Half as bright as average() of the same colours, which makes the selection's frame darker than
// its fill.
COLORREF quarter_sum(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 4, (GetGValue(a) + GetGValue(b)) / 4, (GetBValue(a) + GetBValue(b)) / 4);
}
COLORREF halved(COLORREF c) { return RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2); }

void hline(CDC& dc, int x0, int x1, int y, COLORREF c) { dc.FillSolidRect(RECT{x0, y, x1, y + 1}, c); }
void vline(CDC& dc, int x, int y0, int y1, COLORREF c) { dc.FillSolidRect(RECT{x, y0, x + 1, y1}, c); }

}  // namespace

// Rounds the running edges rather than each share, so the rounding error does not add up. Weights
// 1, 1, 1 in a width of 100 give edges 33, 67 and 100, hence widths 33, 34 and 33. When the
// weights add up to 0, each width is 0.
std::vector<int> paged_list_column_widths(const std::vector<double>& weights, int width) {
  double S = 0;
  for (double w : weights) S += w;
  std::vector<int> out;
  double x = 0;
  for (double w : weights) {
    const double share = S != 0 ? w / S * width : 0;
    out.push_back(int(x + share + 0.5) - int(x + 0.5));
    x += share;
  }
  return out;
}

CKeloPagedListCtrl::CKeloPagedListCtrl(CKeloMemDC* sharedSurface)
    : CKeloControlBase(sharedSurface), m_impl(std::make_unique<impl>()) {
  m_impl->owner = this;
  register_class();
}

CKeloPagedListCtrl::~CKeloPagedListCtrl() = default;

void CKeloPagedListCtrl::init_control() {
  SetWindowStyleBits(GetSafeHwnd(), GetStyle() | WS_BORDER, GetExStyle());
}

void CKeloPagedListCtrl::on_setfont(const void* font) {
  m_impl->font = static_cast<const CFont*>(font);
  CDC dc;
  if (m_impl->font) dc.SelectObject(const_cast<CFont*>(m_impl->font));
  // The header height follows the font, replacing a height set earlier: a sample 16 pixels high
  // gives int(22.4) = 22.
  m_impl->label_height = int(dc.GetTextExtent(std::u16string(u"\u30421")).cy * 1.4);
  refresh();
}

void CKeloPagedListCtrl::appned_column(const char16_t* title, double weight) {
  // The width stays 0 until the next drawing computes it from the weights.
  m_impl->columns.push_back({title ? title : u"", weight, 0});
  refresh();
}

void CKeloPagedListCtrl::set_items(unsigned count, std::int64_t value) {
  // Clearing first drops the old selection, which would otherwise point into the new items; a
  // count of 0 leaves the list empty.
  clear_items();
  if (count == 0) return;
  impl& d = *m_impl;
  d.count = count;
  // Rounds up: 25 items at 10 per page give (25 + 9) / 10 = 3 pages. The 64-bit sum keeps a very
  // large count from wrapping.
  d.pages = unsigned((std::uint64_t(count) + d.per_page - 1) / d.per_page);
  d.page = 0;
  d.value = value;
  refresh();
}

void CKeloPagedListCtrl::clear_items() {
  impl& d = *m_impl;
  d.count = d.pages = d.page = 0;
  d.selected = -1;
  refresh();
}

void CKeloPagedListCtrl::set_label_height(int height) {
  if (height == m_impl->label_height) return;
  m_impl->label_height = height;
  refresh();
}

void CKeloPagedListCtrl::set_item_count_per_page(int count) {
  // 0 would divide by zero in the row arithmetic.
  if (count == 0 || unsigned(count) == m_impl->per_page) return;
  m_impl->per_page = unsigned(count);
  refresh();
}

void CKeloPagedListCtrl::set_colors(COLORREF background, COLORREF headerText, COLORREF headerBottom,
                                    COLORREF headerTop, COLORREF grid, COLORREF itemText, COLORREF selectedText) {
  impl& d = *m_impl;
  d.background = background;
  d.header_text = headerText;
  d.header_bottom = headerBottom;
  d.header_top = headerTop;
  d.grid = grid;
  d.item_text = itemText;
  d.selected_text = selectedText;
  refresh();
}

void CKeloPagedListCtrl::enable_custom_draw(bool enable) {
  m_impl->custom_draw = enable;
  refresh();
}

// Without a selection, -1 comes back as the largest unsigned value.
unsigned CKeloPagedListCtrl::get_selected_index() const { return unsigned(m_impl->selected); }
// Changing the page keeps the selection, so the selected item may lie on another page. With 10 per
// page, page 1 shows items 10 to 19.
bool CKeloPagedListCtrl::is_visible_selected() const {
  const impl& d = *m_impl;
  if (d.selected < 0) return false;
  const std::uint64_t first = std::uint64_t(d.page) * d.per_page;
  return std::uint64_t(d.selected) >= first && std::uint64_t(d.selected) < first + d.per_page;
}
unsigned CKeloPagedListCtrl::get_page_count() const { return m_impl->pages; }
unsigned CKeloPagedListCtrl::get_page() const { return m_impl->page; }
bool CKeloPagedListCtrl::can_move_prev_page() const { return m_impl->page > 0; }
// Adding to page instead of subtracting from pages keeps this right for an empty list, where pages
// is 0 and an unsigned pages - 1 would wrap.
bool CKeloPagedListCtrl::can_move_next_page() const { return m_impl->page + 1 < m_impl->pages; }

void CKeloPagedListCtrl::move_prev_page() {
  if (!can_move_prev_page()) return;
  --m_impl->page;
  refresh();
}

void CKeloPagedListCtrl::move_next_page() {
  if (!can_move_next_page()) return;
  ++m_impl->page;
  refresh();
}

int CKeloPagedListCtrl::label_height() const { return m_impl->label_height; }
unsigned CKeloPagedListCtrl::items_per_page() const { return m_impl->per_page; }
unsigned CKeloPagedListCtrl::item_count() const { return m_impl->count; }
int CKeloPagedListCtrl::column_count() const { return int(m_impl->columns.size()); }
int CKeloPagedListCtrl::column_width(int column) const {
  if (column < 0 || std::size_t(column) >= m_impl->columns.size()) return 0;
  return m_impl->columns[std::size_t(column)].width;
}

// Paints from back to front: background, header, titles, then each row with its cells, grid lines
// and selection frame. Although const, it stores the new column widths in impl, where the cell
// loop and column_width read them. The context's font is put back at the end because the surface
// may be shared with other controls.
void CKeloPagedListCtrl::draw_control(CKeloMemDC& memdc) const {
  impl& d = *m_impl;
  CDC& dc = memdc;
  const SIZE client = client_size();
  const int W = client.cx;
  dc.FillSolidRect(RECT{0, 0, client.cx, client.cy}, d.background);
  const LOGFONTW saved = dc.GetCurrentFont();
  if (d.font) dc.SelectObject(const_cast<CFont*>(d.font));
  dc.SetBkMode(TRANSPARENT);

  // Header: a gradient in bands of at most 8 pixels, later bands on top.
  const int H = d.label_height;
  if (H > 0) {
    // A height of 20 gives 20 bands starting one pixel apart; a height of 100 gives 32 bands
    // starting 3 pixels apart.
    const int n = H <= 32 ? H : 32;
    const int step = H <= 32 ? 1 : H / 32;
    for (int i = 0; i < n; ++i) {
      const int y = i * step;
      const int h = std::min(H - y, 8);
      if (h <= 0) continue;
      // Band 0 has exactly the top colour. i stops at n - 1, so the last band only comes close to
      // the bottom colour.
      auto mix = [&](int top, int bottom) { return ((n - i) * top + i * bottom) / n; };
      const COLORREF c = RGB(mix(GetRValue(d.header_top), GetRValue(d.header_bottom)),
                             mix(GetGValue(d.header_top), GetGValue(d.header_bottom)),
                             mix(GetBValue(d.header_top), GetBValue(d.header_bottom)));
      dc.FillSolidRect(RECT{0, y, W, y + h}, c);
    }
  }
  std::vector<double> weights;
  for (const auto& c : d.columns) weights.push_back(c.weight);
  double S = 0;
  for (double w : weights) S += w;
  const std::vector<int> widths = paged_list_column_widths(weights, W);
  const COLORREF light = average(d.header_bottom, RGB(255, 255, 255));
  const COLORREF shadow = halved(d.header_bottom);
  double x = 0;
  for (std::size_t i = 0; i < d.columns.size(); ++i) {
    impl::column& c = d.columns[i];
    const double share = S != 0 ? c.weight / S * W : 0;
    // Rounded the same way as in paged_list_column_widths, so right is also the next column's
    // left.
    const int left = int(x + 0.5), right = left + widths[i];
    c.width = widths[i];
    if (H > 0) {
      dc.Draw3dRect(left, 0, int(share + 0.5), H, light, shadow);
      RECT calc{left, 0, right, H};
      // DT_CALCRECT draws nothing and only resizes the rectangle. The measured height then centres
      // the title: 16 pixels in a header of 30 start at 7.
      dc.DrawText(c.title, &calc, DT_CENTER | DT_CALCRECT);
      const int th = calc.bottom - calc.top;
      RECT t{left, (H - th) / 2, right, (H - th) / 2 + th};
      // A dark copy one pixel down and to the right goes first, so that the title drawn over it
      // looks raised.
      RECT emboss{t.left + 1, t.top + 1, t.right + 1, t.bottom + 1};
      dc.SetTextColor(halved(d.header_top));
      dc.DrawText(c.title, &emboss, DT_CENTER);
      dc.SetTextColor(d.header_text);
      dc.DrawText(c.title, &t, DT_CENTER);
    }
    x += share;
  }

  // Items of the current page.
  const unsigned rows = d.rows_on_page();
  const HWND parent = GetParent(GetSafeHwnd());
  for (unsigned r = 0; r < rows; ++r) {
    const int item = int(std::uint64_t(d.page) * d.per_page + r);
    int top = 0, bottom = 0;
    d.row_bounds(client.cy, r, top, bottom);
    const bool selected = item == d.selected;
    if (selected) dc.FillSolidRect(RECT{0, top, W, bottom}, average(d.background, GetSysColor(COLOR_HIGHLIGHT)));
    dc.SetTextColor(selected ? d.selected_text : d.item_text);
    int cx = 0;
    for (std::size_t col = 0; col < d.columns.size(); ++col) {
      const int w = d.columns[col].width;
      const RECT cell{cx, top, cx + w, bottom};
      if (d.custom_draw) {
        // The parent paints through rec.dc during the notification. The record is a local, so its
        // pointer must not be kept.
        KeloPagedListCustomDraw rec;
        rec.dc = &dc;
        rec.cell = cell;
        rec.item = item;
        rec.column = int(col);
        rec.page = d.page;
        rec.page_count = d.pages;
        rec.value = d.value;
        notify_parent(KPLN_CUSTOMDRAW, &rec.hdr);
      } else if (parent) {
        KeloPagedListGetText rec;
        rec.item = item;
        rec.column = int(col);
        rec.page = d.page;
        rec.page_count = d.pages;
        rec.value = d.value;
        // An answer of 0 leaves the cell without text.
        if (notify_parent(KPLN_GETTEXT, &rec.hdr) != 0) {
          RECT calc{cell.left + 4, cell.top, cell.right - 4, cell.bottom - 4};
          dc.DrawText(rec.text, &calc, DT_END_ELLIPSIS | DT_CALCRECT | DT_SINGLELINE);
          const int th = calc.bottom - calc.top;
          // The text is centred in the cell less 4 pixels at the bottom. For a cell from 16 to 49,
          // avail is 29, and a text 15 high runs from 23 to 38.
          const int avail = (cell.bottom - 4) - cell.top;
          RECT t{cell.left + 4, cell.top + (avail - th) / 2, cell.right - 4, cell.top + (avail - th) / 2 + th};
          dc.DrawText(rec.text, &t, DT_END_ELLIPSIS | DT_SINGLELINE);
        }
      }
      // This line lies on the first pixel row of the row below, so that row's selection fill,
      // painted later, covers it.
      hline(dc, cell.left, cell.right + 1, bottom, d.grid);
      vline(dc, cell.right, top, bottom, d.grid);
      cx += w;
    }
    // Drawn after the cells so that grid lines do not cut through it; two nested one-pixel frames
    // make a border two pixels thick.
    if (selected) {
      const COLORREF frame = quarter_sum(d.background, GetSysColor(COLOR_HIGHLIGHT));
      CBrush b(frame);
      dc.FrameRect(RECT{0, top, W, bottom + 1}, &b);
      dc.FrameRect(RECT{1, top + 1, W - 1, bottom}, &b);
    }
  }
  dc.SelectFont(saved);
}

// Selects the row under p, repaints, then sends the parent the given code with the item's index in
// the full list. The selection is stored before the notification, so a parent that asks for it in
// its handler gets the new one. A point on the header or below the last row changes nothing and
// sends nothing; the result is true either way.
bool CKeloPagedListCtrl::hit_item(const POINT& p, UINT code) {
  impl& d = *m_impl;
  const SIZE client = client_size();
  const unsigned rows = d.rows_on_page();
  for (unsigned r = 0; r < rows; ++r) {
    int top = 0, bottom = 0;
    d.row_bounds(client.cy, r, top, bottom);
    // The bottom edge is excluded, so a click on the edge shared by two rows selects only the
    // lower one.
    if (p.x >= 0 && p.x < client.cx && p.y >= top && p.y < bottom) {
      d.selected = int(std::uint64_t(d.page) * d.per_page + r);
      refresh();
      KeloPagedListItem rec;
      rec.item = d.selected;
      notify_parent(code, &rec.hdr);
      return true;
    }
  }
  return true;
}

bool CKeloPagedListCtrl::on_lbutton_down(std::uint32_t, const POINT& point) { return hit_item(point, KPLN_CLICK); }
bool CKeloPagedListCtrl::on_lbutton_dblclk(std::uint32_t, const POINT& point) { return hit_item(point, KPLN_DBLCLK); }

}  // namespace Kelo
