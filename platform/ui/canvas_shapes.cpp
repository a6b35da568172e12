// Pixels, lines, rectangles, ellipses and polygons of the canvas.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/ui/canvas_internal.h"

namespace kwin {

namespace {

using ops = canvas_ops;

// Picks between the two drawing routes: true sends the outline through the pixel walk, false
// through a cairo stroke. A width of 0 counts as one pixel, and PS_ALTERNATE takes the pixel walk
// at any width.
bool thin(const LOGPEN& pen) {
  const UINT style = pen.lopnStyle & PS_STYLE_MASK;
  return pen.lopnWidth.x <= 1 || style == PS_ALTERNATE;
}

// On and off lengths of a one-pixel styled pen, starting with "on".
const std::vector<int>& dash_pattern(UINT style) {
  // Static, because callers keep a reference to the returned vector.
  static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3},
      alternate{1, 1};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    case PS_ALTERNATE: return alternate;
    // PS_SOLID and other styles without dashes get the empty pattern, which dash_on reads as lit
    // everywhere and set_pen_stroke as no dashing.
    default: return solid;
  }
}

// Finds the pattern entry that holds pos; even entries are lit. With {18, 6} the period is 24: pos
// 50 becomes 2 and is on, pos 20 passes the first 18 and lands in the gap. pos must not be
// negative, as its remainder would fall into the first entry.
bool dash_on(const std::vector<int>& pattern, int pos) {
  if (pattern.empty()) return true;
  int period = 0;
  for (int v : pattern) period += v;
  pos %= period;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pos < pattern[i]) return i % 2 == 0;
    pos -= pattern[i];
  }
  return true;
}

// The pixels of a walk from a towards b, b left out (device coordinates).
template <class F>
void walk_line(POINT a, POINT b, F&& visit) {
  int x = a.x, y = a.y;
  const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  // Integer error stepping, with dy held negative. Since b is left out, joined segments paint
  // their shared point once, which matters under XOR. From (0,0) to (3,1) it visits (0,0), (1,0)
  // and (2,1).
  int err = dx + dy;
  while (!(x == b.x && y == b.y)) {
    visit(x, y);
    // Taken once before both tests: the x step changes err, and the y test has to see the value
    // from before it.
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

void set_pen_stroke(cairo_t* cr, const LOGPEN& pen) {
  const int w = std::max(1, pen.lopnWidth.x);
  cairo_set_line_width(cr, w);
  const UINT cap = pen.lopnStyle & PS_ENDCAP_MASK, join = pen.lopnStyle & PS_JOIN_MASK;
  cairo_set_line_cap(cr, cap == PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT
                         : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                          : join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                  : CAIRO_LINE_JOIN_ROUND);
  const auto& pattern = dash_pattern(pen.lopnStyle & PS_STYLE_MASK);
  if (!pattern.empty()) {
    std::vector<double> d;
    // Geometric pens scale the pattern by the width: PS_DOT at width 4 gives 12 on and 12 off.
    // Other pens keep the lengths as listed.
    for (int v : pattern) d.push_back(double(v) * ((pen.lopnStyle & PS_TYPE_MASK) == PS_GEOMETRIC ? w : 1));
    cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), 0);
  }
}

void set_colour(cairo_t* cr, std::uint32_t v) {
  cairo_set_source_rgb(cr, ((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0);
}

// Strokes a path with the pen on a vector target, or through a mask on an image.
void stroke_path(canvas& c, const RECT& bounds, const std::function<void(cairo_t*)>& path) {
  const LOGPEN pen = c.GetCurrentPen();
  if ((pen.lopnStyle & PS_STYLE_MASK) == PS_NULL) return;
  canvas_target& t = ops::tg(c);
  if (!t.cr) return;
  // Path and pen settings travel together, so the context that path_runs draws on gets the same
  // width, caps, joins and dashes as a vector target.
  auto full = [&](cairo_t* cr) {
    path(cr);
    set_pen_stroke(cr, pen);
  };
  if (t.image) {
    // The stroke reaches beyond the path's own bounds, so the mask area grows by the whole pen
    // width plus 2: a pen 5 wide adds 7 pixels on each side.
    const int grow = std::max(1, pen.lopnWidth.x) + 2;
    std::vector<pixel_run> runs;
    ops::path_runs(c, {bounds.left - grow, bounds.top - grow, bounds.right + grow, bounds.bottom + grow}, full,
                   CAIRO_FILL_RULE_WINDING, true, runs);
    ops::fill_runs(c, runs, ops::pen_paint(c, to_pixel(pen.lopnColor)));
    return;
  }
  cairo_save(t.cr);
  ops::apply_clip(c);
  cairo_new_path(t.cr);
  full(t.cr);
  paint p = ops::pen_paint(c, to_pixel(pen.lopnColor));
  // Only R2_COPYPEN paints the pen's colour here. Any other mode draws white with the DIFFERENCE
  // operator, which turns each channel into 1 - dest whatever the pen's colour.
  if (p.rop2 == R2_COPYPEN) set_colour(t.cr, p.colour);
  else cairo_set_operator(t.cr, CAIRO_OPERATOR_DIFFERENCE), cairo_set_source_rgb(t.cr, 1, 1, 1);
  cairo_stroke(t.cr);
  cairo_restore(t.cr);
}

// Fills a path with the brush (image: through a mask; vector: directly).
void fill_path(canvas& c, const RECT& bounds, cairo_fill_rule_t rule, const std::function<void(cairo_t*)>& path) {
  const paint p = ops::brush_paint(c);
  if (p.kind == paint::none) return;
  canvas_target& t = ops::tg(c);
  if (!t.cr) return;
  std::vector<pixel_run> runs;
  if (t.image) {
    ops::path_runs(c, bounds, path, rule, false, runs);
    ops::fill_runs(c, runs, p);
    return;
  }
  // Vector targets: the runs of the mask would lose the outline; fill the path.
  cairo_save(t.cr);
  ops::apply_clip(c);
  cairo_new_path(t.cr);
  cairo_set_fill_rule(t.cr, rule);
  path(t.cr);
  cairo_path_t* saved = cairo_copy_path(t.cr);
  cairo_new_path(t.cr);
  // Reuse the run filler's sources through a one-run fill of the clip box.
  cairo_append_path(t.cr, saved);
  cairo_path_destroy(saved);
  // The figure becomes the clip, under the fill rule set above, and the rows below merely cover
  // its extents. That way fill_runs can paint hatches and patterns while the outline stays a true
  // vector edge.
  cairo_clip(t.cr);
  std::vector<pixel_run> box;
  double x0, y0, x1, y1;
  cairo_clip_extents(t.cr, &x0, &y0, &x1, &y1);
  // Rounded outwards so that partly covered edge pixels are not lost: extents of 2.5 to 7.2 give
  // rows 2 to 7.
  for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y) box.push_back({y, int(std::floor(x0)), int(std::ceil(x1))});
  // fill_runs saves and clips again inside this clip.
  const std::vector<pixel_run> local = std::move(box);
  cairo_t* cr = t.cr;
  (void)cr;
  ops::fill_runs(c, local, p);
  cairo_restore(t.cr);
}

// One-pixel pen pixels from a to b (b left out), styled and through the ROP.
void thin_line(canvas& c, POINT a, POINT b, int& style_pos) {
  const LOGPEN pen = c.GetCurrentPen();
  const UINT style = pen.lopnStyle & PS_STYLE_MASK;
  if (style == PS_NULL) return;
  const auto& pattern = dash_pattern(style);
  const paint on = ops::pen_paint(c, to_pixel(pen.lopnColor));
  // Gaps are painted only in opaque background mode; PS_ALTERNATE leaves its gaps untouched even
  // then, and a solid pen has none.
  const bool gaps = style != PS_ALTERNATE && on.opaque_bk && !pattern.empty();
  paint off = ops::pen_paint(c, to_pixel(c.GetBkColor()));
  std::vector<pixel_run> on_runs, off_runs;
  walk_line(a, b, [&](int x, int y) {
    // Counts unlit pixels too, and through the caller's variable, so the pattern runs on across
    // segments. With {3, 3}, a first segment of 4 pixels makes the next one start with the two
    // remaining gap pixels.
    const bool lit = dash_on(pattern, style_pos++);
    if (lit) on_runs.push_back({y, x, x + 1});
    else if (gaps) off_runs.push_back({y, x, x + 1});
  });
  ops::fill_runs(c, on_runs, on);
  if (gaps) ops::fill_runs(c, off_runs, off);
}

// Wide lines leave style_pos alone: each is a stroke of its own, so its dashes start afresh and
// its ends get caps, not joins with the neighbouring segment.
void pen_line(canvas& c, POINT a, POINT b, int& style_pos) {
  const LOGPEN pen = c.GetCurrentPen();
  if (thin(pen)) {
    thin_line(c, a, b, style_pos);
    return;
  }
  const RECT bounds{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
  stroke_path(c, bounds, [&](cairo_t* cr) {
    // Device coordinates name whole pixels; adding 0.5 runs the stroke through their centres.
    cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
    cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
  });
}

RECT normalised(int l, int t, int r, int b) { return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }

}  // namespace

COLORREF canvas::GetPixel(int x, int y) const {
  const POINT d = ops::to_device(*this, x, y);
  const SIZE s = target_size();
  // Tested before the pixels are touched, since the row and column below index the surface memory
  // directly. The clip region plays no part in reading.
  if (d.x < 0 || d.y < 0 || d.x >= s.cx || d.y >= s.cy) return CLR_INVALID;
  auto& self = const_cast<canvas&>(*this);
  ops::begin(self);
  cairo_surface_t* img = ops::tg(*this).image;
  // Cairo requires a flush before the surface memory is read directly, or pending drawing may be
  // missing from it.
  cairo_surface_flush(img);
  // The stride is in bytes, so the row offset is added before the cast to 32-bit pixels.
  const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(img) +
                                                           std::int64_t(cairo_image_surface_get_stride(img)) * d.y);
  return to_colorref(row[d.x]);
}

COLORREF canvas::SetPixel(int x, int y, COLORREF color) {
  const POINT d = ops::to_device(*this, x, y);
  // A pixel outside the target or the clip region reports CLR_INVALID instead of the colour.
  // Inside, the colour is written as it is, whatever raster mode is selected.
  if (ops::clip_rects(*this, {d.x, d.y, d.x + 1, d.y + 1}).empty()) return CLR_INVALID;
  ops::fill_runs(*this, {{d.y, d.x, d.x + 1}}, ops::solid_paint(*this, to_pixel(color), R2_COPYPEN));
  return color;
}

POINT canvas::MoveTo(int x, int y) {
  // A new figure starts its dashes from the first "on" length; the LineTo calls that follow
  // continue from there.
  m_state->style_pos = 0;
  return std::exchange(m_state->pos, POINT{x, y});
}

POINT canvas::GetCurrentPosition() const { return m_state->pos; }

bool canvas::LineTo(int x, int y) {
  // The position is kept in logical units and converted on each call, so changing an origin
  // between two calls moves the start point as well.
  const POINT a = ops::to_device(*this, m_state->pos.x, m_state->pos.y), b = ops::to_device(*this, x, y);
  pen_line(*this, a, b, m_state->style_pos);
  m_state->pos = {x, y};
  return true;
}

bool canvas::Polyline(const POINT* points, int count) {
  if (!points || count < 2) return false;
  // Uses its own dash counter and neither reads nor moves the current position. The counter spans
  // the segments, so thin dashes continue round the corners.
  int style = 0;
  for (int i = 1; i < count; ++i)
    pen_line(*this, ops::to_device(*this, points[i - 1].x, points[i - 1].y), ops::to_device(*this, points[i].x, points[i].y),
             style);
  return true;
}

bool canvas::Rectangle(int left, int top, int right, int bottom) {
  const RECT r = ops::to_device(*this, normalised(left, top, right, bottom));
  const LOGPEN pen = m_state->core.pen;
  const UINT style = pen.lopnStyle & PS_STYLE_MASK;
  const paint brush = ops::brush_paint(*this);
  std::vector<pixel_run> runs;
  if (style == PS_NULL) {
    // Without a pen the figure is one pixel smaller at the right and bottom.
    ops::rect_runs({r.left, r.top, r.right - 1, r.bottom - 1}, runs);
    ops::fill_runs(*this, runs, brush);
    return true;
  }
  if (thin(pen)) {
    // The brush gets only the interior, as the pen owns the border pixels. For 0,0,10,6 that is
    // columns 1 to 8 of rows 1 to 4.
    ops::rect_runs({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, runs);
    ops::fill_runs(*this, runs, brush);
    // With no width or height, right - 1 or bottom - 1 would lie before the left or top edge and
    // the outline would land outside the figure.
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return true;
    int s = 0;
    const POINT p[] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    // The four-leg walk would go down and back over a single column or row, painting pixels twice,
    // and would draw nothing for a 1 by 1 figure. The strip is filled once instead, without
    // dashes.
    if (r.right - r.left == 1 || r.bottom - r.top == 1) {
      std::vector<pixel_run> edge;
      ops::rect_runs(r, edge);
      ops::fill_runs(*this, edge, ops::pen_paint(*this, to_pixel(pen.lopnColor)));
      return true;
    }
    // Each leg leaves out its end, which the next leg starts with, so no border pixel is painted
    // twice. A 10 by 6 figure takes 9 + 5 + 9 + 5 = 28 pixels.
    for (int i = 0; i < 4; ++i) thin_line(*this, p[i], p[(i + 1) % 4], s);
    return true;
  }
  // Wide pens: centred on the figure's outline, or inside it for PS_INSIDEFRAME.
  const double inset = style == PS_INSIDEFRAME ? pen.lopnWidth.x / 2.0 : 0.5;
  ops::rect_runs({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, runs);
  ops::fill_runs(*this, runs, brush);
  stroke_path(*this, r, [&](cairo_t* cr) {
    // For a figure from 0 to 20 and a pen 4 wide, PS_INSIDEFRAME insets the path to 2..18 and the
    // stroke fills 0..20. Other styles run at 0.5..19.5 and spill outside.
    cairo_rectangle(cr, r.left + inset, r.top + inset, (r.right - r.left) - 2 * inset, (r.bottom - r.top) - 2 * inset);
  });
  return true;
}

bool canvas::Ellipse(int left, int top, int right, int bottom) {
  const RECT r = ops::to_device(*this, normalised(left, top, right, bottom));
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return true;
  const LOGPEN pen = m_state->core.pen;
  const UINT style = pen.lopnStyle & PS_STYLE_MASK;
  auto path = [r](cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
    cairo_scale(cr, (r.right - r.left) / 2.0, (r.bottom - r.top) / 2.0);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Restoring the matrix before the stroke keeps the pen width unscaled; the path itself
    // survives cairo_restore.
    cairo_restore(cr);
  };
  canvas_target& t = ops::tg(*this);
  if (!t.image || !thin(pen)) {
    fill_path(*this, r, CAIRO_FILL_RULE_WINDING, path);
    stroke_path(*this, r, path);
    return true;
  }
  // On an image: the covered pixels, the outline being those with a
  // neighbour outside (the figure is convex: one run per row).
  std::vector<pixel_run> runs;
  RECT bounds = r;
  ops::path_runs(*this, bounds, path, CAIRO_FILL_RULE_WINDING, false, runs);
  if (runs.empty()) return true;
  std::vector<std::pair<int, int>> rows(r.bottom - r.top, {0, 0});
  // Unchecked index: rows has one entry for each row of r, so this relies on path_runs staying
  // within the bounds it was given. Rows without a run keep {0, 0} and are skipped below.
  for (const pixel_run& run : runs) rows[run.y - r.top] = {run.x0, run.x1};
  std::vector<pixel_run> inner, outline;
  for (int i = 0; i < int(rows.size()); ++i) {
    const auto [x0, x1] = rows[i];
    if (x1 <= x0) continue;
    const int y = r.top + i;
    auto covered = [&](int row, int x) {
      // Rows beyond the figure count as uncovered, which makes its top and bottom rows outline
      // throughout.
      if (row < 0 || row >= int(rows.size())) return false;
      return x >= rows[row].first && x < rows[row].second;
    };
    int x = x0;
    while (x < x1) {
      // Splits the row into stretches of one kind. If it covers 2..9, the row above 4..7 and the
      // row below more than both, the outline gets 2..3 and 8..9 and the interior 4..7.
      const bool edge = x == x0 || x == x1 - 1 || !covered(i - 1, x) || !covered(i + 1, x);
      int e = x + 1;
      while (e < x1 && (e == x1 - 1 || !covered(i - 1, e) || !covered(i + 1, e)) == edge) ++e;
      (edge ? outline : inner).push_back({y, x, e});
      x = e;
    }
  }
  ops::fill_runs(*this, inner, ops::brush_paint(*this));
  // A thin outline on an image is drawn unbroken, whatever the dash style. Without a pen the brush
  // takes these pixels too, so the figure keeps its full size.
  if (style != PS_NULL) ops::fill_runs(*this, outline, ops::pen_paint(*this, to_pixel(pen.lopnColor)));
  else ops::fill_runs(*this, outline, ops::brush_paint(*this));
  return true;
}

bool canvas::Polygon(const POINT* points, int count) {
  if (!points || count < 2) return false;
  std::vector<POINT> d;
  // Starts inside out, so the first point sets all four sides.
  RECT bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int i = 0; i < count; ++i) {
    d.push_back(ops::to_device(*this, points[i].x, points[i].y));
    bounds = {std::min(bounds.left, d.back().x), std::min(bounds.top, d.back().y), std::max(bounds.right, d.back().x + 1),
              std::max(bounds.bottom, d.back().y + 1)};
  }
  const cairo_fill_rule_t rule = m_state->core.poly_fill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
  fill_path(*this, bounds, rule, [&](cairo_t* cr) {
    cairo_move_to(cr, d[0].x + 0.5, d[0].y + 0.5);
    for (std::size_t i = 1; i < d.size(); ++i) cairo_line_to(cr, d[i].x + 0.5, d[i].y + 0.5);
    cairo_close_path(cr);
  });
  const LOGPEN pen = m_state->core.pen;
  if (thin(pen)) {
    int s = 0;
    // The modulo closes the figure: with three points the last leg runs from d[2] to d[0]. The
    // shared counter carries the dashes round the corners.
    for (std::size_t i = 0; i < d.size(); ++i) thin_line(*this, d[i], d[(i + 1) % d.size()], s);
  } else {
    // One closed path, so that the corners get the pen's joins, unlike the separate strokes of
    // pen_line.
    stroke_path(*this, bounds, [&](cairo_t* cr) {
      cairo_move_to(cr, d[0].x + 0.5, d[0].y + 0.5);
      for (std::size_t i = 1; i < d.size(); ++i) cairo_line_to(cr, d[i].x + 0.5, d[i].y + 0.5);
      cairo_close_path(cr);
    });
  }
  return true;
}

void canvas::FillRect(const RECT& r, const CBrush* brush) {
  if (!brush || !brush->GetSafeHandle()) return;
  canvas_core& k = m_state->core;
  const LOGBRUSH b = k.brush;
  auto pattern = k.pattern;
  const int rop = k.rop2;
  // The brush is lent to the canvas state so that brush_paint can build the paint from it. A paint
  // holds its tile by plain pointer, so the old values go back only after fill_runs has returned.
  k.brush = brush->LogBrush();
  k.pattern = brush->Pattern();
  k.rop2 = R2_COPYPEN;
  std::vector<pixel_run> runs;
  ops::rect_runs(ops::to_device(*this, r), runs);
  ops::fill_runs(*this, runs, ops::brush_paint(*this));
  k.brush = b;
  k.pattern = std::move(pattern);
  k.rop2 = rop;
}

void canvas::FillSolidRect(const RECT& r, COLORREF color) {
  // The background colour stays changed afterwards: later opaque text and pen gaps use it.
  m_state->core.bk = color;
  std::vector<pixel_run> runs;
  ops::rect_runs(ops::to_device(*this, normalised(r.left, r.top, r.right, r.bottom)), runs);
  ops::fill_runs(*this, runs, ops::solid_paint(*this, to_pixel(color), R2_COPYPEN));
}

void canvas::FrameRect(const RECT& r, const CBrush* brush) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  FillRect({r.left, r.top, r.right, r.top + 1}, brush);
  FillRect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
  // The sides leave out the first and last rows, which the two calls above have already painted.
  FillRect({r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush);
  FillRect({r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush);
}

void canvas::Draw3dRect(const RECT& r, COLORREF top_left, COLORREF bottom_right) {
  const int x = r.left, y = r.top, cx = r.right - r.left, cy = r.bottom - r.top;
  FillSolidRect(RECT{x, y, x + cx - 1, y + 1}, top_left);
  FillSolidRect(RECT{x, y, x + 1, y + cy - 1}, top_left);
  // The bottom-right colour owns the top-right and bottom-left corners: in a 10 by 6 frame the top
  // edge stops at column 8 and the left edge at row 4. The background colour is left as
  // bottom_right.
  FillSolidRect(RECT{x + cx - 1, y, x + cx, y + cy}, bottom_right);
  FillSolidRect(RECT{x, y + cy - 1, x + cx, y + cy}, bottom_right);
}

void canvas::InvertRect(const RECT& r) {
  std::vector<pixel_run> runs;
  ops::rect_runs(ops::to_device(*this, normalised(r.left, r.top, r.right, r.bottom)), runs);
  // R2_NOT ignores the paint's colour, so 0 is only a filler; a second call on the same rectangle
  // restores the pixels.
  ops::fill_runs(*this, runs, ops::solid_paint(*this, 0, R2_NOT));
}

void canvas::DrawFocusRect(const RECT& r) {
  const RECT d = ops::to_device(*this, r);
  if (d.right <= d.left || d.bottom <= d.top) return;
  std::vector<pixel_run> runs;
  auto dot = [&](int x, int y) {
    // The dots follow absolute device coordinates, so the same rectangle yields the same pixels
    // each time and a second XOR call erases the first.
    if (((x + y) & 1) == 0) runs.push_back({y, x, x + 1});
  };
  for (int x = d.left; x < d.right; ++x) {
    dot(x, d.top);
    // A frame one pixel high has a single row; adding it twice would XOR its dots away again. The
    // corners are likewise left to this loop.
    if (d.bottom - 1 > d.top) dot(x, d.bottom - 1);
  }
  for (int y = d.top + 1; y < d.bottom - 1; ++y) {
    dot(d.left, y);
    if (d.right - 1 > d.left) dot(d.right - 1, y);
  }
  ops::fill_runs(*this, runs, ops::solid_paint(*this, 0xFFFFFF, R2_XORPEN));
}

bool canvas::PatBlt(int x, int y, int width, int height, DWORD rop) {
  int rop2;
  switch (rop) {
    case PATCOPY: rop2 = R2_COPYPEN; break;
    case PATINVERT: rop2 = R2_XORPEN; break;
    case DSTINVERT: rop2 = R2_NOT; break;
    case BLACKNESS: rop2 = R2_BLACK; break;
    case WHITENESS: rop2 = R2_WHITE; break;
    // Other raster operations are refused before anything is drawn.
    default: return false;
  }
  std::vector<pixel_run> runs;
  // Negative sizes extend to the left or upwards: x 10 with width -4 covers 6 to 9.
  ops::rect_runs(ops::to_device(*this, normalised(x, y, x + width, y + height)), runs);
  paint p = ops::brush_paint(*this);
  // Inversion, black and white do not depend on the brush, so the kind is forced to solid and they
  // still paint when the brush is null.
  if (rop != PATCOPY && rop != PATINVERT) p.kind = paint::solid;
  p.rop2 = rop2;
  ops::fill_runs(*this, runs, p);
  return true;
}

}  // namespace kwin
