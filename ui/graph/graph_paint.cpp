// Fills, texts, custom backgrounds and legend swatches.
#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/graph/graph_container.h"
#include "ui/graph/graph_objects.h"
#include "ui/graph/style_draw.h"

namespace Kelo {

using namespace kwin;

// Linear blend between the two rows that bracket v, in whole percent. For v = 150, e is 50 between
// (76, 176, 90) and (152, 213, 136), giving (114, 194, 113). Intervals include their lower end
// only, so values below -10, from 9000 up, or NaN match no row and fall through to the grey at the
// end.
COLORREF elevation_ramp_color(double v) {
  struct row {
    double value;
    int r, g, b;
  };
  static const row ramp[] = {{-10, 128, 128, 128}, {-5, 192, 192, 192},  {0, 76, 176, 90},   {300, 152, 213, 136},
                             {600, 232, 222, 163}, {3000, 210, 161, 84}, {5000, 126, 89, 44}, {9000, 126, 89, 44}};
  for (std::size_t i = 0; i + 1 < std::size(ramp); ++i) {
    const row& lo = ramp[i];
    const row& hi = ramp[i + 1];
    if (lo.value <= v && v < hi.value) {
      const int e = int((v - lo.value) / (hi.value - lo.value) * 100);
      return RGB((lo.r * (100 - e) + hi.r * e) / 100, (lo.g * (100 - e) + hi.g * e) / 100,
                 (lo.b * (100 - e) + hi.b * e) / 100);
    }
  }
  return RGB(128, 128, 128);
}

namespace {

// Pixel runs of a polygon row by row (alternate filling), pixel centres.
void polygon_rows(const std::vector<POINT>& poly, int top, int bottom, const std::function<void(int, int, int)>& run) {
  std::vector<double> xs;
  for (int y = top; y < bottom; ++y) {
    xs.clear();
    const double cy = y + 0.5;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const POINT a = poly[i], b = poly[(i + 1) % poly.size()];
      // An edge counts when exactly one end lies at or above the row centre, so a vertex shared by
      // two edges is not counted twice. Horizontal edges are skipped here too, which keeps the
      // division below from having a zero divisor.
      if ((a.y + 0.5 <= cy) == (b.y + 0.5 <= cy)) continue;
      xs.push_back(a.x + 0.5 + (cy - a.y - 0.5) * double(b.x - a.x) / double(b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      // A pixel belongs to the run when its centre lies in the half-open span. Crossings at 2.5
      // and 5.5 give pixels 2, 3 and 4, so shapes sharing an edge do not overlap.
      const int x0 = int(std::ceil(xs[i] - 0.5)), x1 = int(std::ceil(xs[i + 1] - 0.5));
      if (x1 > x0) run(y, x0, x1);
    }
  }
}

// Checks the kind before the downcast; an absent object or one of another kind gives null.
gobject_graph_impl* series_of(const intrusive_ptr<graph_object_impl>& p) {
  return p && p->kind() == graph_kind::graph ? static_cast<gobject_graph_impl*>(p.get()) : nullptr;
}

}  // namespace

// Builds one outline in pixel coordinates from the series, then paints it either with pen and
// brush or, for the gradation, row by row. The first series is required, the second optional.
void gobject_fill_impl::draw(graph_draw_context& c) {
  if (!c.dc || m_fill_mode == 3) return;
  canvas& dc = *c.dc;
  gobject_graph_impl* a = series_of(m_graph_a);
  gobject_graph_impl* b = series_of(m_graph_b);
  if (!a) return;
  std::vector<POINT> P;
  if (m_polygon_mode || m_fill_mode == 0) {
    std::vector<POINT> Q;
    a->collect_points(c, P);
    if (b) b->collect_points(c, Q);
    if (P.empty() && Q.size() >= 2) P = {{Q.front().x, 0}, {Q.back().x, 0}};
    if (P.size() >= 2 && !Q.empty()) {
      // Both curves must start and end at the same x so that the sides are vertical. The shorter
      // one is extended level with its end point: with P over 10 to 90 and Q over 20 to 100, Q
      // gains a point at 10 and P one at 100.
      if (P.front().x < Q.front().x) Q.insert(Q.begin(), POINT{P.front().x, Q.front().y});
      else if (Q.front().x < P.front().x) P.insert(P.begin(), POINT{Q.front().x, P.front().y});
      if (P.back().x < Q.back().x) P.push_back({Q.back().x, P.back().y});
      else if (Q.back().x < P.back().x) Q.push_back({P.back().x, Q.back().y});
      // Q is appended backwards, so the outline runs out along P and returns along Q without
      // crossing itself at the ends.
      P.insert(P.end(), Q.rbegin(), Q.rend());
    }
  } else if (m_fill_mode == 1) {
    a->collect_points(c, P);
    if (P.size() >= 2) {
      const int first = P.front().x, last = P.back().x;
      // Closes the curve along the upper plot edge, right to left, so the area above it is filled.
      P.push_back({last, c.plot.top});
      P.push_back({first, c.plot.top});
    }
  } else if (m_fill_mode == 2) {
    a->collect_fill_polygon(c, P);
  }
  if (P.size() < 2) return;
  if (m_geographical_gradation && m_fill_mode == 2 && a->m_y_axis) {
    // Kept and put back after the runs, so the solid fills leave the background colour as it was.
    const COLORREF bk = dc.GetBkColor();
    const gobject_axis_impl& y = *a->m_y_axis;
    // One above the first row visited, so the first run always computes its colour. Later runs on
    // the same row reuse it, since the axis value depends on the row alone.
    int row = c.plot.top - 1;
    COLORREF colour = 0;
    polygon_rows(P, c.plot.top, c.plot.bottom, [&](int py, int x0, int x1) {
      if (py != row) row = py, colour = elevation_ramp_color(y.p2g(c, py));
      // Rows are already limited to the plot, but the outline may extend past its sides.
      x0 = std::max(x0, int(c.plot.left));
      x1 = std::min(x1, int(c.plot.right));
      if (x1 > x0) dc.FillSolidRect(RECT{x0, py, x1, py + 1}, colour);
    });
    dc.SetBkColor(bk);
    return;
  }
  // Widths are given for 96 dpi and count as at least 1: a width of 2 becomes 3 at 144 dpi.
  CPen pen(UINT(m_line_style.code1), std::max(m_line_style.code2, 1) * c.dpi / 96, style_rgb(m_line_style.color));
  CBrush brush;
  make_fill_brush(brush, m_fill_style);
  CPen* old_pen = dc.SelectObject(&pen);
  CBrush* old_brush = dc.SelectObject(&brush);
  dc.Polygon(P.data(), int(P.size()));
  // The previous objects go back before pen and brush are destroyed, as GDI objects must not be
  // deleted while selected.
  dc.SelectObject(old_pen);
  dc.SelectObject(old_brush);
}

void gobject_text_impl::draw(graph_draw_context& c) {
  if (!c.dc || !m_x_axis || !m_y_axis) return;
  canvas& dc = *c.dc;
  // The font has to be selected before the text is measured, because the alignment below uses that
  // extent.
  const LOGFONTW saved = dc.SelectFont(m_font.font(c.dpi));
  const int mode = dc.SetBkMode(TRANSPARENT);
  const SIZE e = dc.GetTextExtent(m_text);
  int x = m_x_axis->g2p(c, m_position.x), y = m_y_axis->g2p(c, m_position.y);
  switch (m_valign) {
    case 0: y -= e.cy; break;
    case 1: y -= e.cy / 2; break;
    // Here the position is in millimetres from the top of the canvas and replaces the axis result:
    // 10 at 96 dpi gives 37 + 2 = 39.
    case 3: y = int(c.dpi / 25.4 * m_position.y) + 2; break;
    default: break;
  }
  // 0 ends the text at the anchor and 1 centres it; other values start it there.
  if (m_halign == 0) x -= e.cx;
  else if (m_halign == 1) x -= e.cx / 2;
  const COLORREF text = dc.SetTextColor(m_text_color);
  dc.ExtTextOut(x, y, 0, nullptr, m_text);
  dc.SetTextColor(text);
  dc.SetBkMode(mode);
  dc.SelectFont(saved);
}

// The callback paints into a surface kept between draws, and the result is copied to the plot. Its
// coordinates start at 0, 0, not at the plot corner.
void gobject_custom_background_impl::draw(graph_draw_context& c) {
  if (!c.dc || !m_callback) return;
  const int w = c.plot.right - c.plot.left, h = c.plot.bottom - c.plot.top;
  if (w <= 0 || h <= 0) return;
  // Read before create can replace the surface, because the resized flag compares the plot with
  // the earlier size.
  const SIZE before = m_surface.size();
  // Recreated only when missing or too small in either direction; a larger one is reused, with its
  // earlier pixels still in it.
  if (!m_surface.GetSafeHdc() || before.cx < w || before.cy < h) m_surface.create(HWND{}, SIZE{w, h});
  custom_callback_func_params params;
  params.dc = &m_surface;
  params.size = {w, h};
  params.x_axis = gobject_axis(static_cast<gobject_axis_impl*>(m_x_axis.get()));
  params.y_axis = gobject_axis(static_cast<gobject_axis_impl*>(m_y_axis.get()));
  params.resized = !(before == SIZE{w, h});
  params.value = m_value;
  m_callback(params);
  c.dc->BitBlt(c.plot.left, c.plot.top, w, h, &m_surface, 0, 0, SRCCOPY);
}

// --- legends ---------------------------------------------------------------------------

void gobject_graph::draw_legend(canvas* dc, const RECT& r) const {
  gobject_graph_impl* g = impl();
  if (!g || !dc) return;
  // Shared by line and marker, so the marker sits on the line when style 2 draws both.
  const int mid = (r.top + r.bottom) / 2 - 1;
  const int style = g->m_graph_style;
  CPen pen;
  make_line_pen(pen, g->m_line_style, 96);
  CBrush brush;
  make_fill_brush(brush, g->m_fill_style);
  if (style == 1 || style == 2) {
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(r.left, mid);
    dc->LineTo(r.right - 1, mid);
    dc->SelectObject(old);
  }
  if (style == 3) {
    CPen* old = dc->SelectObject(&pen);
    CBrush* old_brush = dc->SelectObject(&brush);
    dc->Rectangle(r.left, r.top, r.right - 1, r.bottom);
    dc->SelectObject(old);
    dc->SelectObject(old_brush);
  }
  if (style == 0 || style == 2) {
    CPen marker_pen;
    make_line_pen(marker_pen, g->m_marker_line_style, 96);
    CPen* old = dc->SelectObject(&marker_pen);
    CBrush* old_brush = dc->SelectObject(&brush);
    draw_item_marker(dc, POINT{(r.left + r.right - 1) / 2, mid}, g->m_marker_style,
                     std::min(g->m_marker_size, int(r.bottom - r.top)));
    dc->SelectObject(old);
    dc->SelectObject(old_brush);
  }
}

void gobject_fill::draw_legend(canvas* dc, const RECT& r) const {
  gobject_fill_impl* f = impl();
  if (!f || !dc) return;
  const RECT box{r.left, r.top, r.right - 1, r.bottom - 1};
  CPen pen;
  make_line_pen(pen, f->m_line_style, 96);
  CPen* old = dc->SelectObject(&pen);
  if (f->m_geographical_gradation) {
    const int d = box.bottom - box.top;
    const COLORREF bk = dc->GetBkColor();
    for (int row = 0; row < d; ++row) {
      // Counts down so that high values are on top: with 20 rows the colours run from 1000 in the
      // first row to 50 in the last. An empty box skips the loop and so the division by d.
      const int count = d - row;
      dc->FillSolidRect(RECT{box.left, box.top + row, box.right, box.top + row + 1},
                        elevation_ramp_color(double(count) / d * 1000));
    }
    dc->SetBkColor(bk);
    CBrush hollow;
    // A null brush lets Rectangle draw the outline without covering the gradient.
    hollow.CreateBrushIndirect({BS_NULL, 0, 0});
    CBrush* old_brush = dc->SelectObject(&hollow);
    dc->Rectangle(box);
    dc->SelectObject(old_brush);
  } else {
    CBrush brush;
    make_fill_brush(brush, f->m_fill_style);
    CBrush* old_brush = dc->SelectObject(&brush);
    dc->Rectangle(box);
    dc->SelectObject(old_brush);
  }
  dc->SelectObject(old);
}

}  // namespace Kelo
