// Legends on a printed page: measured, sorted tallest first, packed into
// columns from the page's right edge, each drawn on a white picture and
// copied to the printer.
#include <algorithm>
#include <climits>
#include <vector>

#include "ui/controls/print_layout.h"
#include "ui/graph/legend_print_context.h"
#include "ui/graph/multi_legend_ctrl.h"
#include "ui/property/property_value_typed.h"

using namespace kwin;

namespace Kelo {

namespace {

// One column during packing. used_bottom is the y reached so far and limit the y it may not pass;
// width grows to the widest legend put in.
struct column {
  int width;
  int used_bottom;
  int limit;
  std::vector<CKeloMultiLegendCtrl::LegendItemInfo*> items;
};

}  // namespace

// Only the first connector supplies the caption and the value, so the item must have at least one.
// The result includes the margins that print_item leaves around the text.
SIZE CKeloMultiLegendCtrl::print_size(const legend_item& item, CKeloMultiLegendPrintContext& pc) const {
  const CKeloLegendConnectorImpl& first = *item.connectors.front();
  SIZE size = pc.GetTextExtent(pc.m_sansSerif, CKeloString(caption_of(first).c_str()));
  const CKeloPropertyLegendValue* value = first.value();
  const legend_pattern_ptr pattern = value ? (**value).active_pattern() : legend_pattern_ptr();
  if (pattern && pattern->legend_count() > 0) {
    size.cy += pc.m_halfMmY;
    // The rows are measured with the serif font selected, and the previous font is put back
    // afterwards because pc is shared by all the items.
    CFont* previous = pc.m_pDC->SelectObject(&pc.m_serif);
    const size_t n_items = pattern->size(), count = std::min(pattern->legend_count(), n_items);
    for (size_t k = 0; k < count; ++k) {
      // Rows count back from the pattern's end: with 5 items and a legend count of 3, items 4, 3
      // and 2 are measured.
      const SIZE row = value->GetExtent(pc, *pattern, n_items - 1 - k);
      size.cx = std::max(size.cx, row.cx);
      size.cy += row.cy;
    }
    pc.m_pDC->SelectObject(previous);
  }
  size.cx += 2 * pc.m_1mmX;
  size.cy += pc.m_layout->ymm2px(1);
  return size;
}

// Points pc.m_pDC at an off-screen picture while the caption, rows and frame are drawn, then
// restores it and copies the picture to the printer. Coordinates up to the BitBlt are therefore
// relative to the picture, not the page.
void CKeloMultiLegendCtrl::print_item(canvas& printer, CKeloMultiLegendPrintContext& pc, const legend_item& item,
                                      const RECT& r) const {
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The product is taken in 64 bits so that it cannot overflow int. 8192 x 8192 pixels is exactly
  // the limit and still prints.
  if (w <= 0 || h <= 0 || (long long)w * h > 64LL * 1024 * 1024) return;  // no picture for it: skipped
  const CKeloLegendConnectorImpl& first = *item.connectors.front();
  image_canvas picture(w, h);
  canvas* saved = pc.m_pDC;
  pc.m_pDC = &picture;
  picture.SetTextColor(RGB(0, 0, 0));
  picture.SetBkColor(RGB(255, 255, 255));
  picture.SetBkMode(TRANSPARENT);
  picture.FillSolidRect(RECT{0, 0, w, h}, RGB(255, 255, 255));
  const CKeloString caption(caption_of(first).c_str());
  const SIZE ext = pc.GetTextExtent(pc.m_sansSerif, caption);
  pc.DrawTextW(pc.m_sansSerif, caption, RECT{pc.m_1mmX, 0, w - pc.m_1mmX, ext.cy}, 0);
  const CKeloPropertyLegendValue* value = first.value();
  const legend_pattern_ptr pattern = value ? (**value).active_pattern() : legend_pattern_ptr();
  if (pattern) value->Print(pc, RECT{pc.m_1mmX, ext.cy + pc.m_halfMmY, w - pc.m_1mmX, h - pc.m_halfMmY}, *pattern);
  // A line of 0.75 point, rounded to whole pixels: at 600 dpi 6.25 + 0.5 is cut to 6.
  const int pen_width = int(pc.vert_dpi() * 0.75 / 72 + 0.5);
  CPen pen(PS_SOLID, pen_width, RGB(0, 0, 0));
  CPen* old_pen = picture.SelectObject(&pen);
  // Without the null brush, Rectangle would fill its inside and cover the legend just drawn.
  picture.SelectStockObject(NULL_BRUSH);
  const int half = pen_width;
  // Inset by a whole pen width, so that the stroke, centred on the outline, is not cut off at the
  // picture's edge.
  picture.Rectangle(0 + half, ext.cy + pc.m_halfMmY / 2 + half, w - half, h - half);
  picture.SelectObject(old_pen);
  pc.m_pDC = saved;
  printer.BitBlt(r.left, r.top, w, h, &picture, 0, 0, SRCCOPY);
}

// Prints the items that have a connector in the given list. Everything is measured first, then the
// columns are packed, then the rectangles are fixed, and only then is anything drawn. On return
// page_rect ends left of the columns, and reserved, if given, holds its final place on the page.
void CKeloMultiLegendCtrl::print(canvas& printer, CKeloPrintLayout& layout, const connector_list& connectors,
                                 rect2i* reserved, int column_mm) {
  CKeloMultiLegendPrintContext pc(layout);
  image_canvas screen(1, 1);
  pc.m_pDC = &screen;
  // The columns keep pointers into this vector, so it must not grow or be reordered once packing
  // has begun.
  std::vector<LegendItemInfo> collected;
  for (legend_item& item : m_items) {
    const bool wanted = std::any_of(item.connectors.begin(), item.connectors.end(), [&](const legend_connector_ptr& c) {
      return std::find(connectors.begin(), connectors.end(), c) != connectors.end();
    });
    if (wanted && !item.connectors.empty()) collected.push_back({&item, print_size(item, pc), RECT{}});
  }
  if (collected.empty() && !reserved) return;
  // At equal height the wider legend goes first; full ties keep the order of the items.
  std::stable_sort(collected.begin(), collected.end(), [](const LegendItemInfo& a, const LegendItemInfo& b) {
    return a.size.cy != b.size.cy ? a.size.cy > b.size.cy : a.size.cx > b.size.cx;
  });
  // A positive column_mm makes low and high equal and so fixes the width: 50 mm at a horz_res of
  // 600 gives 1181 pixels. Otherwise widths may range from 40 to 50 mm.
  int low = int(column_mm * layout.horz_res / 25.4 + 0.5), high = low;
  if (column_mm <= 0) low = layout.xmm2px(40), high = layout.xmm2px(50);
  const auto clamp_width = [&](int w) { return std::max(low, std::min(w, high)); };
  const rect2i page = layout.page_rect;
  const int gap_x = pc.m_2mmX, gap_y = pc.m_2mmY;
  std::vector<column> columns;
  rect2i reserved_rect{0, 0, 0, 0};
  if (reserved) {
    const int width = clamp_width(reserved->right - reserved->left);
    const int h = std::min(reserved->bottom - reserved->top, page.bottom - page.top);
    // The reserved area takes the bottom of the first, rightmost column, so that column's limit
    // ends a gap above it. Legends may still fill the space over it.
    columns.push_back({width, page.top, page.bottom - gap_y - h, {}});
    reserved_rect = rect2i{page.right - width, page.bottom - h, page.right, page.bottom};
  }
  for (LegendItemInfo& info : collected) {
    const int width = clamp_width(info.size.cx);
    // First fit, from the right. On a page from 0 to 1000 with a gap of 20, heights 600, 500 and
    // 300 give two columns: 600 + 500 + 20 is too much, but 600 + 300 + 20 = 920 puts the third
    // under the first.
    auto it = std::find_if(columns.begin(), columns.end(), [&](const column& c) {
      return (long long)c.used_bottom + info.size.cy + gap_y <= c.limit;
    });
    if (it != columns.end()) {
      it->used_bottom += info.size.cy + gap_y;
      it->width = std::max(it->width, width);
      it->items.push_back(&info);
    } else {
      // A new column takes its legend without a height check; one taller than the page is cut at
      // the page's bottom when its rectangle is set.
      columns.push_back({width, page.top + info.size.cy, page.bottom, {&info}});
    }
  }
  int right = page.right;
  for (column& c : columns) {
    const int left = right - c.width;
    int top = page.top;
    for (LegendItemInfo* info : c.items) {
      info->rect = RECT{left, top, right, std::min(top + int(info->size.cy), page.bottom)};
      top += info->size.cy + gap_y;
    }
    right = left - gap_x;
  }
  // The remaining page ends one gap left of the last column: a page edge at 4000, one column of
  // 1000 and a gap of 50 leave 2950.
  if (!columns.empty()) layout.page_rect.right = right;
  if (reserved) *reserved = reserved_rect;
  for (const LegendItemInfo& info : collected) print_item(printer, pc, *info.item, info.rect);
}

}  // namespace Kelo
