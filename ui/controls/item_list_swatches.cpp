#include "ui/controls/item_list_swatches.h"

#include <algorithm>

#include "platform/ui/system_metrics.h"
#include "ui/controls/sysconf.h"
#include "ui/framework/keloview_resources.h"
#include "platform/ui/gdi_objects.h"

namespace Kelo {

using namespace kwin;

namespace {

COLORREF style_rgb(const color_4<unsigned char>& c) { return RGB(c.red, c.green, c.blue); }

// Until the style-drawing routines are in the library: a flat-ended pen of
// the pattern, a fill by kind, and the markers as plain shapes.
void styled_line(canvas& dc, POINT a, POINT b, int pattern, int width, COLORREF colour) {
  if (pattern < 0 || pattern > 15) return;
  const LOGBRUSH brush{BS_SOLID, colour, 0};
  CPen pen;
  if (!pen.CreatePen(UINT(pattern) | PS_GEOMETRIC | PS_ENDCAP_FLAT, std::max(1, width), &brush)) return;
  CPen* old = dc.SelectObject(&pen);
  dc.MoveTo(a);
  dc.LineTo(b);
  dc.SelectObject(old);
}

void fill_box(canvas& dc, const RECT& box, const shape_fill_style& fill) {
  const RECT inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  if (inner.left >= inner.right || fill.code1 == 1) return;
  if (fill.code1 == 2) {
    if (fill.code2 < 0 || fill.code2 > 5) return;
    CBrush b(fill.code2, style_rgb(fill.color));
    dc.FillRect(inner, &b);
    return;
  }
  dc.FillSolidRect(inner, style_rgb(fill.color));
}

void marker_shape(canvas& dc, POINT c, int marker, int size) {
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CBrush brush(RGB(255, 255, 255));
  CPen* op = dc.SelectObject(&pen);
  CBrush* ob = dc.SelectObject(&brush);
  const int s = size;
  switch (marker) {
    case 6: dc.Ellipse(c.x - s, c.y - s, c.x + s + 1, c.y + s + 1); break;
    case 2: { const POINT p[3] = {{c.x, c.y - s}, {c.x + s, c.y + s}, {c.x - s, c.y + s}}; dc.Polygon(p, 3); break; }
    case 3: { const POINT p[3] = {{c.x - s, c.y - s}, {c.x + s, c.y - s}, {c.x, c.y + s}}; dc.Polygon(p, 3); break; }
    case 10: { const POINT p[4] = {{c.x, c.y - s}, {c.x + s, c.y}, {c.x, c.y + s}, {c.x - s, c.y}}; dc.Polygon(p, 4); break; }
    case 1: dc.MoveTo(c.x - s, c.y - s); dc.LineTo(c.x + s + 1, c.y + s + 1); dc.MoveTo(c.x + s, c.y - s); dc.LineTo(c.x - s - 1, c.y + s + 1); break;
    case 9: dc.MoveTo(c.x - s, c.y); dc.LineTo(c.x + s + 1, c.y); dc.MoveTo(c.x, c.y - s); dc.LineTo(c.x, c.y + s + 1); break;
    default: dc.Rectangle(c.x - s, c.y - s, c.x + s + 1, c.y + s + 1); break;
  }
  dc.SelectObject(op);
  dc.SelectObject(ob);
}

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
  if (box.left + 4 < box.right - 4) {
    const int y = (box.top + box.bottom) / 2;
    styled_line(dc, {box.left + 4, y}, {box.right - 4, y}, style.code1, style.code2, style_rgb(style.color));
  }
}

void draw_fill_style_swatch(canvas& dc, const RECT& cell, const shape_fill_style& style) {
  RECT box;
  if (!item_swatch_box(cell, box)) return;
  if (style.code1 == 1) return draw_none_text(dc, box);
  dc.FillSolidRect(box, RGB(255, 255, 255));
  frame(dc, box);
  fill_box(dc, box, style);
}

void draw_color_swatch(canvas& dc, const RECT& cell, const shape_fill_style& style) {
  RECT box;
  if (!item_swatch_box(cell, box)) return;
  if (style.code1 == 1) return draw_none_text(dc, box);
  dc.FillSolidRect(box, style_rgb(style.color));
  frame(dc, box);
}

void draw_check_swatch(canvas& dc, const RECT& cell, bool checked) {
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(RECT{cell.left, cell.top, cell.right - 3, cell.bottom});
  const int x = std::max<int>(cell.left, (cell.left + cell.right) / 2 - 7);
  const int y = std::max<int>(cell.top, (cell.top + cell.bottom) / 2 - 7);
  const RECT box{x, y, x + 14, y + 14};
  dc.FillSolidRect(box, GetSysColor(COLOR_WINDOW));
  CBrush b(GetSysColor(COLOR_BTNSHADOW));
  dc.FrameRect(box, &b);
  if (checked) {
    const COLORREF c = GetSysColor(COLOR_WINDOWTEXT);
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
  const int size = std::min((r.bottom - r.top) / 2, 6);
  const POINT centre{std::max<int>(r.left + size, (r.left + r.right) / 2),
                     std::max<int>(r.top + size, (r.top + r.bottom) / 2)};
  marker_shape(dc, centre, marker, size);
}

}  // namespace Kelo
