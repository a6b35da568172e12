/*
 * Paints the small samples shown in list cells: lines, fills, plain colours, check boxes and
 * markers. Apart from the check box, which is drawn at a fixed size, a style that means "none" is
 * shown as a centred text instead of a sample. Line, fill and marker shapes come from the hooks in
 * GetSwatchPainter(); where a hook is not set, the line and fill samples still get their white
 * framed box.
 */
#include "ui/controls/item_list_swatches.h"

#include <algorithm>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/swatch_draw_hook.h"
#include "ui/controls/sysconf.h"

namespace Kelo {

using namespace kwin;

namespace {

COLORREF style_rgb(const color_4<unsigned char>& c) { return RGB(c.red, c.green, c.blue); }

void frame(canvas& dc, const RECT& box) {
  CBrush b(KeloGetSysConf().btn_shadow);
  dc.FrameRect(box, &b);
}

}  // namespace

bool item_swatch_box(const RECT& cell, RECT& box) {
  const int centre = (cell.top + cell.bottom) / 2;
  box = {cell.left + 5, centre - 6, cell.right - 5, centre + 6};
  return box.left < box.right;
}

void draw_none_text(canvas& dc, const RECT& box) {
  const CKeloString s = keloview_resources().getString(keloview_text::noneText);
  RECT r = box;
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength())), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void draw_line_style_swatch(canvas& dc, const RECT& cell, const shape_line_style& style) {
  RECT box;
  if (!item_swatch_box(cell, box)) return;
  if (style.code1 == 5) return draw_none_text(dc, box);
  dc.FillSolidRect(box, RGB(255, 255, 255));
  frame(dc, box);
  // The line keeps 4 clear of each side, so a box of 8 or less stays empty.
  if (box.left + 4 < box.right - 4 && GetSwatchPainter().polyline) {
    const int y = (box.top + box.bottom) / 2;
    const POINT line[2] = {{box.left + 4, y}, {box.right - 4, y}};
    GetSwatchPainter().polyline(&dc, line, 2, style.code1, style.code2, style_rgb(style.color));
  }
}

void draw_fill_style_swatch(canvas& dc, const RECT& cell, const shape_fill_style& style) {
  RECT box;
  if (!item_swatch_box(cell, box)) return;
  if (style.code1 == 1) return draw_none_text(dc, box);
  dc.FillSolidRect(box, RGB(255, 255, 255));
  frame(dc, box);
  if (GetSwatchPainter().fill) GetSwatchPainter().fill(&dc, box, style, style_rgb(style.color), false);
}

// Takes only the colour and the "none" code from the fill style; a pattern is not shown.
void draw_color_swatch(canvas& dc, const RECT& cell, const shape_fill_style& style) {
  RECT box;
  if (!item_swatch_box(cell, box)) return;
  if (style.code1 == 1) return draw_none_text(dc, box);
  dc.FillSolidRect(box, style_rgb(style.color));
  frame(dc, box);
}

void draw_check_swatch(canvas& dc, const RECT& cell, bool checked) {
  const int saved = dc.SaveDC();
  // Cuts the fixed 14-unit box off short of the cell's right edge in narrow columns; RestoreDC
  // lifts the clip again.
  dc.IntersectClipRect(RECT{cell.left, cell.top, cell.right - 3, cell.bottom});
  const int x = std::max<int>(cell.left, (cell.left + cell.right) / 2 - 7);
  const int y = std::max<int>(cell.top, (cell.top + cell.bottom) / 2 - 7);
  const RECT box{x, y, x + 14, y + 14};
  dc.FillSolidRect(box, GetSysColor(COLOR_WINDOW));
  CBrush b(GetSysColor(COLOR_BTNSHADOW));
  dc.FrameRect(box, &b);
  if (checked) {
    const COLORREF c = GetSysColor(COLOR_WINDOWTEXT);
    // The tick is made of one-wide, three-high bars: three stepping down, then five stepping up to
    // the right.
    for (int k = 0; k < 3; ++k) dc.FillSolidRect(RECT{x + 3 + k, y + 6 + k, x + 4 + k, y + 9 + k}, c);
    for (int k = 0; k < 5; ++k) dc.FillSolidRect(RECT{x + 6 + k, y + 7 - k, x + 7 + k, y + 10 - k}, c);
  }
  dc.RestoreDC(saved);
}

void draw_marker_swatch(canvas& dc, const RECT& cell, int marker) {
  const RECT r{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
  if (marker == 11) {
    RECT box;
    if (item_swatch_box(cell, box)) draw_none_text(dc, box);
    return;
  }
  if (marker < 0 || marker > 10) return;
  // Half the inner height, at most 6: a cell 9 high gives 3. The centre is then held at least this
  // far from the left and top edges.
  const int size = std::min((r.bottom - r.top) / 2, 6);
  const POINT centre{std::max<int>(r.left + size, (r.left + r.right) / 2),
                     std::max<int>(r.top + size, (r.top + r.bottom) / 2)};
  if (GetSwatchPainter().marker) GetSwatchPainter().marker(dc, centre, marker, size);
}

}  // namespace Kelo
