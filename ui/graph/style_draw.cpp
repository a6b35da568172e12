/*
 * Paints small samples of lines, fills, colours and markers, and makes the texts shown beside
 * them. Style structs are unpacked into GDI pens and brushes: code1 selects the pen style or fill
 * type, code2 the width or hatch. Short overloads forward to the functions that do the drawing.
 * Pens and brushes are locals that leave the canvas before they are destroyed, and the background
 * colour is put back after solid fills, but the background mode may stay transparent after a call.
 * A null canvas draws nothing.
 */
#include "ui/graph/style_draw.h"

#include <algorithm>
#include <cstdio>

#include "ui/base/keloview_resources.h"

namespace Kelo {

using namespace kwin;

namespace {

// Shared placement of a name: transparent, 2 pixels in, centred vertically,
// clipped to the rectangle, in the current text colour and font. Returns
// the text's width.
int place_name(canvas* dc, const RECT& rect, const std::u16string& text) {
  dc->SetBkMode(TRANSPARENT);
  const SIZE s = dc->GetTextExtent(text);
  dc->ExtTextOut(rect.left + 2, rect.top + (rect.height() - s.cy) / 2, ETO_CLIPPED, &rect, text);
  // The width leaves out the 2 pixel inset, so callers that place something after the name must
  // allow for it.
  return s.cx;
}

// A rectangle narrower than twice d comes out inverted, which is why callers compare left and
// right before or after using it.
RECT deflate(const RECT& r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// Selects a pen and a brush for one drawing and restores what was there.
class selected {
 public:
  // Declare this after the pen and brush it selects: locals are destroyed in reverse order, so the
  // old objects go back into the canvas before the new ones are deleted. GDI objects must not be
  // deleted while selected.
  selected(canvas* dc, CPen* pen, CBrush* brush) : m_dc(dc) {
    if (pen) m_pen = dc->SelectObject(pen), m_has_pen = true;
    if (brush) m_brush = dc->SelectObject(brush), m_has_brush = true;
  }
  ~selected() {
    // The flags decide, not the saved pointers, so a null returned by SelectObject is handed back
    // as well.
    if (m_has_pen) m_dc->SelectObject(m_pen);
    if (m_has_brush) m_dc->SelectObject(m_brush);
  }

 private:
  canvas* m_dc;
  CPen* m_pen = nullptr;
  CBrush* m_brush = nullptr;
  bool m_has_pen = false, m_has_brush = false;
};

// A rectangle of a brush; the brush origin (0, 2) lines hatches up with the
// style panels' cells.
void hatched_rectangle(canvas* dc, const RECT& r, CPen* pen, CBrush* brush) {
  selected s(dc, pen, brush);
  // The origin is canvas state, so the old one is kept and set again for whatever is drawn next.
  const POINT old = dc->SetBrushOrg(0, 2);
  dc->Rectangle(r);
  dc->SetBrushOrg(old.x, old.y);
}

}  // namespace

void draw_styled_polyline(canvas* dc, const POINT* points, int count, int pen_style, int width, COLORREF color) {
  // Limiting the style to 0 to 15 keeps it from setting any of the pen flag bits combined with it
  // below.
  if (!dc || !points || pen_style > 15 || pen_style < 0 || count < 2) return;
  const LOGBRUSH brush{BS_SOLID, color, 0};
  CPen pen;
  // Flat caps stop a wide line at its end points instead of letting it stick out by half its
  // width. A width of 0 or less is drawn as 1.
  if (!pen.CreatePen(UINT(pen_style) | PS_GEOMETRIC | PS_ENDCAP_FLAT, std::max(1, width), &brush)) return;
  selected s(dc, &pen, nullptr);
  dc->MoveTo(points[0]);
  for (int i = 1; i < count; ++i) dc->LineTo(points[i]);
}

void draw_line(canvas* dc, const POINT* points, int count, const shape_line_style& style) {
  draw_styled_polyline(dc, points, count, style.code1, style.code2, style_rgb(style.color));
}

void draw_item_line(canvas* dc, const RECT& rect, const shape_line_style& style) {
  // With 4 pixels kept clear at each end, a rectangle 8 wide draws nothing and one 9 wide is the
  // first to get a line.
  if (!dc || rect.left + 4 >= rect.right - 4) return;
  dc->SetBkMode(TRANSPARENT);
  const int middle = (rect.top + rect.bottom) / 2;
  const POINT p[] = {{rect.left + 4, middle}, {rect.right - 4, middle}};
  draw_line(dc, p, 2, style);
}

void draw_styled_frame(canvas* dc, const RECT& rect, int pen_style, int width, COLORREF color) {
  if (!dc || pen_style > 15 || pen_style < 0) return;
  const LOGBRUSH brush{BS_SOLID, color, 0};
  CPen pen;
  if (!pen.CreatePen(UINT(pen_style) | PS_GEOMETRIC, std::max(1, width), &brush)) return;
  CBrush hollow;
  // Rectangle fills with the selected brush, so a null brush is needed to keep what is already
  // painted inside the frame.
  hollow.CreateBrushIndirect({BS_NULL, 0, 0});
  selected s(dc, &pen, &hollow);
  dc->Rectangle(rect);
}

void draw_item_rect(canvas* dc, const RECT& rect, const shape_line_style& line, const shape_fill_style& fill) {
  if (!dc || rect.left >= rect.right) return;
  RECT cell = deflate(rect, 2);
  cell.right -= 1;
  // The background colour is saved around the fill so that the caller's later text and hatches do
  // not pick up the fill colour. The frame comes last and lies over the edge of the fill.
  const COLORREF bk = dc->GetBkColor();
  dc->FillSolidRect(cell, style_rgb(fill.color));
  dc->SetBkColor(bk);
  draw_styled_frame(dc, cell, line.code1, line.code2, style_rgb(line.color));
}

void draw_item_rect(canvas* dc, const RECT& rect, const shape_line_style& line, const color_4<unsigned char>& from,
                    const color_4<unsigned char>& to, bool vertical, DR_BORDER_TYPE border) {
  if (!dc) return;
  RECT cell = rect;
  switch (border) {
    case dr_border_frame:
      // A rectangle from 0 to 20 both ways gives a cell from 2 to 19; the frame drawn at the end
      // starts one pixel earlier, from 1 to 19, so it surrounds the gradient.
      cell = deflate(rect, 1);
      cell.left += 1;
      cell.top += 1;
      break;
    case dr_border_none: break;
    case dr_border_top_gap: cell.top += 2; break;
    case dr_border_bottom_gap: cell.bottom -= 1; break;
  }
  if (rect.left >= rect.right) return;
  // A rectangle gradient: the colour runs from the first vertex's to the
  // second's across the cell (16-bit components c x 256, shown as c).
  const COLORREF bk = dc->GetBkColor();
  const int extent = vertical ? cell.height() : cell.width();
  // An empty cell has an extent of 0 or less, so the loop does not run and nothing is divided by
  // zero.
  for (int i = 0; i < extent; ++i) {
    // From 0 to 255 over 100 strips, strip 50 gives 65280 * 50 / 100 = 32640, shifted to 127.
    // Strip 0 has exactly the first colour, while strip 99 reaches 252, just short of the second.
    auto mix = [&](int a, int b) { return (a * 256 + (b * 256 - a * 256) * i / extent) >> 8; };
    const COLORREF c = RGB(mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue));
    if (vertical) dc->FillSolidRect(RECT{cell.left, cell.top + i, cell.right, cell.top + i + 1}, c);
    else dc->FillSolidRect(RECT{cell.left + i, cell.top, cell.left + i + 1, cell.bottom}, c);
  }
  dc->SetBkColor(bk);
  if (border == dr_border_frame) {
    const RECT frame{cell.left - 1, cell.top - 1, cell.right, cell.bottom};
    draw_styled_frame(dc, frame, line.code1, line.code2, style_rgb(line.color));
  }
}

// Turns the two codes into one number: 0 solid, 1 empty, 2 to 7 for hatches 0 to 5. Codes 2 and 3
// give 5; a combination outside these gives -1, for which fill_pattern_name returns an empty text.
int fill_pattern_key(const shape_fill_style& fill) {
  if (fill.code1 == 0 || fill.code1 == 1) return fill.code1;
  if (fill.code1 == 2 && fill.code2 >= 0 && fill.code2 <= 5) return fill.code2 + 2;
  return -1;
}

std::u16string fill_pattern_name(int key) {
  if (key < 0 || key > 7) return {};
  // The key is added to the first id, so the eight fill name ids must stay consecutive and in key
  // order.
  return keloview_resources().getString(keloview_text::fillSolid + unsigned(key)).GetString();
}

std::u16string line_pattern_name(int pen_style) {
  // The table is indexed by pen style, so its order is fixed by the styles 0 to 5; the ids
  // themselves need not be consecutive.
  static const unsigned ids[] = {keloview_text::lineSolid, keloview_text::lineDash, keloview_text::lineDot,
                                 keloview_text::lineDashDot, keloview_text::lineDashDotDot, keloview_text::lineNone};
  if (pen_style < 0 || pen_style > 5) return {};
  return keloview_resources().getString(ids[pen_style]).GetString();
}

std::u16string line_width_text(int width) {
  char buf[32];
  // Width 0 reads "1px" to agree with the drawing functions, which raise it to 1.
  std::snprintf(buf, sizeof buf, "%dpx", width == 0 ? 1 : width);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

std::u16string style_color_name(COLORREF color) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%u, %u, %u", GetRValue(color), GetGValue(color), GetBValue(color));
  // Widening char by char is enough because the text holds only ASCII digits, commas and blanks.
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

// The pattern is painted in the colour passed in, not in fill.color, so a caller can show a fill
// in another colour.
void draw_fill_style_rect(canvas* dc, const RECT& rect, const shape_fill_style& fill, COLORREF color, bool with_name) {
  if (!dc) return;
  RECT inner = deflate(rect, 1);
  if (inner.left >= inner.right) return;
  // The pattern starts 3 pixels after the name: inner already begins 1 pixel in and moves on by
  // the name's width plus 4, while the name itself begins 2 pixels in. An empty fill returns only
  // after this, so its name still appears.
  if (with_name) inner.left += place_name(dc, rect, fill_pattern_name(fill_pattern_key(fill))) + 4;
  if (fill.code1 == 1) return;
  if (fill.code1 == 2) {
    // No hatch brush for a hatch above 5: nothing is drawn.
    if (fill.code2 < 0 || fill.code2 > 5) return;
    CBrush brush;
    if (!brush.CreateHatchBrush(fill.code2, color)) return;
    CPen null_pen;
    // The null pen keeps Rectangle from drawing an outline around the hatch.
    null_pen.CreatePen(PS_NULL, 0, COLORREF(0));
    hatched_rectangle(dc, inner, &null_pen, &brush);
    return;
  }
  const COLORREF bk = dc->GetBkColor();
  dc->FillSolidRect(inner, color);
  dc->SetBkColor(bk);
}

void draw_styled_fill(canvas* dc, const RECT& rect, const shape_line_style& line, const shape_fill_style& fill) {
  if (!dc) return;
  const RECT inner = deflate(rect, 1);
  if (inner.left >= inner.right) return;
  CPen pen;
  if (!pen.CreatePen(UINT(line.code1), line.code2, style_rgb(line.color))) return;
  CBrush brush;
  if (fill.code1 == 1) {
    brush.CreateBrushIndirect({BS_NULL, 0, 0});
  } else if (fill.code1 == 2) {
    // Leaving here drops the outline too, since pen and brush are used in a single Rectangle call.
    if (fill.code2 < 0 || fill.code2 > 5) return;
    if (!brush.CreateHatchBrush(fill.code2, style_rgb(fill.color))) return;
    // hatched_rectangle selects the pen and brush itself, so this path returns before the
    // selection below.
    hatched_rectangle(dc, inner, &pen, &brush);
    return;
  } else {
    brush.CreateSolidBrush(style_rgb(fill.color));
  }
  selected s(dc, &pen, &brush);
  dc->Rectangle(inner);
}

void draw_item_fill(canvas* dc, const RECT& rect, const shape_fill_style& fill) {
  draw_fill_style_rect(dc, rect, fill, style_rgb(fill.color), false);
}

void draw_item_fill(canvas* dc, const RECT& rect, const shape_line_style& line, const shape_fill_style& fill) {
  draw_styled_fill(dc, rect, line, fill);
}

void fill_halftone(canvas* dc, const RECT& rect, COLORREF fore, COLORREF back) {
  if (!dc) return;
  // The parity of x + y gives a checkerboard tied to canvas coordinates, so neighbouring areas
  // join without a seam. Each pixel is a separate call, which suits small swatches only.
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) dc->SetPixel(x, y, ((x + y) & 1) ? back : fore);
}

void draw_item_color(canvas* dc, const RECT& rect, const color_4<unsigned char>& color, bool with_name, bool disabled) {
  if (!dc) return;
  dc->SetBkMode(TRANSPARENT);
  RECT swatch = rect;
  // The swatch is at most twice as wide as it is high: a rectangle of 160 by 16 gets a swatch of
  // 32, and the name has the span from 36 to 152.
  swatch.right = std::min(rect.right, rect.left + 2 * rect.height());
  const COLORREF rgb = style_rgb(color);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF bk = dc->GetBkColor();
  if (!disabled) {
    dc->FillSolidRect(swatch, rgb);
  } else {
    fill_halftone(dc, swatch, rgb, shadow);
  }
  // The four edges are one pixel strips painted over the swatch, so they must follow the fill.
  dc->FillSolidRect(RECT{swatch.left, swatch.top, swatch.right, swatch.top + 1}, shadow);
  dc->FillSolidRect(RECT{swatch.left, swatch.bottom - 1, swatch.right, swatch.bottom}, shadow);
  dc->FillSolidRect(RECT{swatch.left, swatch.top, swatch.left + 1, swatch.bottom}, shadow);
  dc->FillSolidRect(RECT{swatch.right - 1, swatch.top, swatch.right, swatch.bottom}, shadow);
  dc->SetBkColor(bk);
  if (!with_name) return;
  const RECT box{swatch.right + 4, rect.top, rect.right - 8, rect.bottom};
  const std::u16string name = style_color_name(rgb);
  // Either branch leaves the caller's text colour in text, because SetTextColor returns the
  // previous one; the last line can therefore restore it in both cases.
  const COLORREF text = disabled ? dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT)) : dc->GetTextColor();
  const SIZE s = dc->GetTextExtent(name);
  dc->ExtTextOut(box.left, box.top + (box.height() - s.cy) / 2, ETO_CLIPPED, &box, name);
  dc->SetTextColor(text);
}

void draw_line_pattern_item(canvas* dc, const RECT& rect, int pen_style, int width, COLORREF color, bool with_name) {
  if (!dc || rect.left + 4 >= rect.right - 4) return;
  dc->SetBkMode(TRANSPARENT);
  const int w = with_name ? place_name(dc, rect, line_pattern_name(pen_style)) : 0;
  const int middle = (rect.top + rect.bottom) / 2;
  // The line begins 2 pixels after the name, whose own 2 pixel inset is not part of w. Without a
  // name w is 0 and both margins are 4.
  const POINT p[] = {{rect.left + w + 4, middle}, {rect.right - 4, middle}};
  draw_styled_polyline(dc, p, 2, pen_style, width, color);
}

void draw_line_width_item(canvas* dc, const RECT& rect, int width) {
  if (!dc) return;
  dc->SetBkMode(TRANSPARENT);
  const int w = place_name(dc, rect, line_width_text(width));
  const int middle = (rect.top + rect.bottom) / 2;
  const LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
  CPen pen;
  if (!pen.CreatePen(PS_SOLID | PS_GEOMETRIC | PS_ENDCAP_FLAT, std::max(1, width), &brush)) return;
  selected s(dc, &pen, nullptr);
  // The sample is black whatever the style's colour, as only the width is being shown.
  dc->MoveTo(rect.left + w + 4, middle);
  dc->LineTo(rect.right - 4, middle);
}

// Outline and inside use the pen and brush the caller has selected. An unknown type draws nothing.
void draw_item_marker(canvas* dc, const POINT& centre, point_marker_type type, int n) {
  if (!dc) return;
  const int x = centre.x, y = centre.y;
  // Rounds 0.8 n to the nearest whole number: n 5 gives 4 and n 4 gives 3. Circles and the diamond
  // use n itself, the other shapes s.
  const int s = int(n * 0.8 + 0.5);
  auto line = [&](int x0, int y0, int x1, int y1) {
    dc->MoveTo(x0, y0);
    dc->LineTo(x1, y1);
  };
  auto polygon = [&](std::initializer_list<POINT> pts) { dc->Polygon(pts.begin(), int(pts.size())); };
  switch (type) {
    // Rectangle, Ellipse and LineTo leave out their far edge or last point, so the extra 1 makes
    // the marker symmetrical: with s 4 it covers x - 4 to x + 4.
    case marker_square: dc->Rectangle(x - s, y - s, x + s + 1, y + s + 1); break;
    case marker_x_cross:
      line(x - s, y - s, x + s + 1, y + s + 1);
      line(x - s, y + s, x + s + 1, y - s - 1);
      break;
    case marker_triangle_up: polygon({{x, y - s - 1}, {x + s, y + s - 1}, {x - s, y + s - 1}}); break;
    case marker_triangle_down: polygon({{x, y + s}, {x + s, y - s}, {x - s, y - s}}); break;
    case marker_trapezoid_up:
      // The short side is drawn in by s / 2 at each end: with s 4 the top runs from x - 2 to x + 2
      // and the base from x - 4 to x + 4.
      polygon({{x - s + s / 2, y - s}, {x + s - s / 2, y - s}, {x + s, y + s - 1}, {x - s, y + s - 1}});
      break;
    case marker_trapezoid_down:
      polygon({{x - s, y - s}, {x + s, y - s}, {x + s - s / 2, y + s - 1}, {x - s + s / 2, y + s - 1}});
      break;
    case marker_circle: dc->Ellipse(x - n, y - n, x + n + 1, y + n + 1); break;
    case marker_square_x:
      dc->Rectangle(x - s, y - s, x + s + 1, y + s + 1);
      // The diagonals need no extra pixel here, as the point LineTo leaves out lies on the
      // square's outline.
      line(x - s, y - s, x + s, y + s);
      line(x - s, y + s, x + s, y - s);
      break;
    case marker_double_circle:
      dc->Ellipse(x - n, y - n, x + n + 1, y + n + 1);
      // The inner circle has radius n - n / 2 in whole numbers, so n 5 gives 3.
      dc->Ellipse(x - n + n / 2, y - n + n / 2, x + n + 1 - n / 2, y + n + 1 - n / 2);
      break;
    case marker_plus:
      line(x - s, y, x + s + 1, y);
      line(x, y - s, x, y + s + 1);
      break;
    case marker_diamond: polygon({{x, y - n}, {x + n, y}, {x, y + n}, {x - n, y}}); break;
    default: break;
  }
}

}  // namespace Kelo
