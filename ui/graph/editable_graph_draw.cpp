// Drawing the editable x-y graph: grid, ticks and labels, the extra curves,
// the reference and edited curves, selection and drag marks, text boxes,
// and on paper the reduced-scale labels or the legend.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "kernel/foundation/fonts.h"
#include "ui/graph/editable_graph_edit.h"
#include "ui/graph/plane_geometry.h"
#include "ui/graph/style_draw.h"

namespace Kelo {

using namespace kwin;

namespace {

// COLORREF keeps red in its low byte, so 0x0000FF is red for the selection and 0xFF0000 on the
// next line is blue for the axis-lock guide.
constexpr COLORREF selection_color = 0x0000FF;
constexpr COLORREF guide_line_color = 0xFF0000;

std::u16string u16(const CKeloString& s) { return std::u16string(s.GetString(), std::size_t(s.GetLength())); }

bool finite_point(const point_2<double>& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool inside(const rect_2<double>& box, const point_2<double>& q) {
  return q.x >= box.min.x && q.x <= box.max.x && q.y >= box.min.y && q.y <= box.max.y;
}

// Clips a segment to the visible box; false when nothing of it shows.
bool visible_part(const rect_2<double>& box, point_2<double>& a, point_2<double>& b) {
  // The clipped ends are tested for finiteness again at the end, because arithmetic on huge values
  // can overflow. A segment wholly inside the box keeps its exact ends.
  if (!finite_point(a) || !finite_point(b)) return false;
  if (inside(box, a) && inside(box, b)) return true;
  plane_segment s{a, b};
  if (!clip_segment(s, box)) return false;
  a = s.min;
  b = s.max;
  return finite_point(a) && finite_point(b);
}

// Consecutive segments drawn as one polyline while they join.
class polyline_run {
 public:
  explicit polyline_run(canvas& dc) : m_dc(dc) {}
  // What is still pending is drawn with the pen selected at this moment, so a run has to be
  // destroyed before its pen is put back. The callers create the run inside the function and the
  // pen outside it.
  ~polyline_run() { flush(); }
  void add(POINT a, POINT b) {
    if (a.x == b.x && a.y == b.y) return;
    // A segment that starts where the last one ended extends the run; otherwise the run is drawn
    // and a new one begins. (0,0)-(5,5) then (5,5)-(9,2) gives one polyline of three points, and
    // (20,0)-(30,0) after that starts a second.
    if (m_points.empty() || m_points.back().x != a.x || m_points.back().y != a.y) {
      flush();
      m_points.push_back(a);
    }
    m_points.push_back(b);
  }
  void flush() {
    if (m_points.size() >= 2) m_dc.Polyline(m_points.data(), int(m_points.size()));
    m_points.clear();
  }

 private:
  canvas& m_dc;
  std::vector<POINT> m_points;
};

// A tick loop's values from the first tick at or below origin, stopping
// when a step no longer moves the value or after more ticks than pixels.
template <class Body>
void for_ticks(double origin, double pitch, int extent, Body body) {
  if (!std::isfinite(origin) || !std::isfinite(pitch) || !(pitch > 0)) return;
  // fmod keeps the sign of origin: with a pitch of 5, an origin of 7 starts at 5, just before the
  // view, and an origin of -7 starts at -5, already in it. Callers therefore skip ticks that fall
  // before the area instead of stopping there.
  double v = origin - std::fmod(origin, pitch);
  const long cap = std::max(extent, 0) + 3L;
  for (long i = 0; i < cap; ++i) {
    if (!body(v)) return;
    const double next = v + pitch;
    // Far from zero a small pitch is lost to rounding, for example 1e17 + 1 gives 1e17 again, and
    // the loop would then repeat one tick until the cap.
    if (!(next > v)) return;
    v = next;
  }
}

int clamp_int(double v) {
  // NaN becomes 0 and other values are clamped first, because converting a double outside the
  // range of int is undefined behaviour.
  if (!(v == v)) return 0;
  return int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}

struct font_scope {
  canvas& dc;
  LOGFONTW saved;
  font_scope(canvas& d, const LOGFONTW& f) : dc(d), saved(d.SelectFont(f)) {}
  ~font_scope() { dc.SelectFont(saved); }
};

struct pen_scope {
  canvas& dc;
  CPen pen;
  CPen* saved;
  pen_scope(canvas& d, UINT style, int width, COLORREF color) : dc(d), pen(style, width, color) {
    saved = dc.SelectObject(&pen);
  }
  pen_scope(canvas& d, const shape_line_style& s) : dc(d) {
    make_line_pen(pen, s);
    saved = dc.SelectObject(&pen);
  }
  // The destructor body runs before the pen member is destroyed, so the canvas has its old pen
  // back by the time this one goes.
  ~pen_scope() { dc.SelectObject(saved); }
};

}  // namespace

// --- the context's marks ------------------------------------------------------------

void KeloEGraphDrawContext::DrawPoint(const POINT& p) const {
  if (!dc) return;
  // r is 3 at 96 dpi, and the + 1 below makes up for the exclusive right and bottom edges, giving
  // a 7 pixel square centred on p.
  const int r = dpi * 3 / 96;
  dc->Rectangle(p.x - r, p.y - r, p.x + r + 1, p.y + r + 1);
}

void KeloEGraphDrawContext::DrawMarker(const POINT& p, point_marker_type type) const {
  if (dc) draw_item_marker(dc, p, type, dpi * 4 / 96);
}

// --- fonts and margins ---------------------------------------------------------------

void CKeloEditableGraphEditor::calc_font_size(canvas& dc, int dpi) {
  LOGFONTW f;
  const int d = dpi < 1 ? 96 : dpi;
  // A point size on the screen; a cell height for a given resolution.
  f.lfHeight = dpi < 1 ? -(9 * 96 / 72) : int(d / 72.0 * 9);
  f.lfCharSet = KeloGetUIFontCharSet();
  const std::u16string face = KeloGetUIFontFaceName();
  const std::size_t n = std::min<std::size_t>(face.size(), 31);
  std::copy_n(face.begin(), n, f.lfFaceName);
  f.lfFaceName[n] = 0;
  m_font = f;
  SIZE ext;
  {
    font_scope fs(dc, m_font);
    ext = dc.GetTextExtent(u"10000.000");
  }
  const int t = d * 4 / 96;
  // The arguments run left, bottom, top, right. At 96 dpi the top margin is 5 + 2 * 12 = 29
  // pixels, and the right one is 16 unless the right axis needs room for its numbers.
  set_margins(ext.cx + t, 3 * ext.cy + t, d * 5 / 96 + 2 * (d * 9 / 72), m_right_axis ? ext.cx + t : d * 16 / 96);
}

RECT CKeloEditableGraphEditor::calc_graph_area(canvas& dc, const RECT& rect) {
  // A question about the device: the screen's font and margins stay.
  const LOGFONTW font = m_font;
  const int saved[4] = {m_margin_left, m_margin_bottom, m_margin_top, m_margin_right};
  calc_font_size(dc, 96);
  // Reads the margin fields that calc_font_size has just changed, so the area has to be taken
  // before they are put back.
  const RECT area{rect.left + m_margin_left, rect.top + m_margin_top, rect.right - m_margin_right,
                  rect.bottom - m_margin_bottom};
  m_font = font;
  set_margins(saved[0], saved[1], saved[2], saved[3]);
  return area;
}

double CKeloEditableGraphEditor::reduced_scale(int dpi, double pixels_per_unit, int pixels) {
  // Units shown divided by metres on the device. At 254 dpi (10 pixels per mm) and 100 pixels per
  // unit, 1000 pixels show 10 units on 0.1 m, which gives 100. The 0.5 makes a later cut to an
  // integer round. Zero pixels give NaN, which clamp_int turns into 0.
  return pixels / pixels_per_unit / (pixels / (dpi / 25.4) / 1000) + 0.5;
}

double CKeloEditableGraphEditor::calc_reduced_scale(int dpi, int a, int b) {
  // Here a cancels out and b acts as the pixels per unit: at 254 dpi b = 100 is 0.01 m, so the
  // result is 100. No half is added, and a zero a gives NaN.
  return 1 / (a / (dpi / 25.4) / 1000 * b / a);
}

// --- the picture -------------------------------------------------------------------------

void CKeloEditableGraphEditor::draw(KeloEGraphDrawContext& ctx) const {
  if (!ctx.dc) return;
  canvas& dc = *ctx.dc;
  auto* self = const_cast<CKeloEditableGraphEditor*>(this);
  const int bx = g2p_x(ctx, 0), by = g2p_y(ctx, 0);
  // Ties brush patterns, which repeat every 8 pixels, to the position of value zero, so that a
  // hatch moves with the graph when it is scrolled.
  dc.SetBrushOrg(bx % 8, by % 8);
  // Starts as 0 to 1 so that the range holds usable numbers if the owner leaves it alone.
  CValueRange<double> right{0, 1};
  m_owner.OnGraph_GetRightDataRange(right);
  self->calc_right_axis(ctx, right.minimum, right.maximum);
  self->calc_ext_graphs_axis(ctx);

  draw_guide(ctx);
  draw_vertical_lines(ctx);
  {
    // The owner draws clipped to the graph area. RestoreDC(-1) returns to the state just saved,
    // which undoes the clip along with canvas state the owner changed.
    dc.SaveDC();
    dc.IntersectClipRect(ctx.graph_area);
    font_scope fs(dc, m_font);
    m_owner.OnGraph_Draw(ctx);
    dc.RestoreDC(-1);
  }
  draw_ext_graphs(ctx);
  {
    // The order of the blocks sets what covers what: reference curve, edited curve, selected
    // segments, then the edited points, so that point marks stay visible over the red lines.
    pen_scope ref(dc, m_original_style);
    draw_graph_line(ctx, original_points(), false);
    draw_graph_point(ctx, original_points(), false);
  }
  {
    pen_scope edit(dc, m_edit_style);
    draw_graph_line(ctx, points(), true);
  }
  {
    pen_scope sel(dc, PS_SOLID, 0, selection_color);
    draw_graph_select_line(ctx);
  }
  {
    pen_scope edit(dc, m_edit_style);
    draw_graph_point(ctx, points(), true);
  }
  if (m_right_axis) m_owner.OnGraph_DrawRightData(ctx);
  draw_text_boxs(ctx);
  const RECT& a = ctx.graph_area;
  if (m_dragging && m_hover.kind == hit_info::selected_point) {
    // lock_x holds x fixed, so its guide is the vertical line through the grabbed point's old
    // position; lock_y gives the horizontal one.
    if (m_axis_lock == lock_x)
      dc.FillSolidRect(g2p_x(ctx, m_grab.x), a.top + 1, 1, a.bottom - a.top - 1, guide_line_color);
    else if (m_axis_lock == lock_y)
      dc.FillSolidRect(a.left + 1, g2p_y(ctx, m_grab.y), a.right - a.left - 1, 1, guide_line_color);
    {
      // The points keep their old positions until the button is released, so the dotted curve and
      // the shifted marks are a preview of the move.
      pen_scope dot(dc, PS_DOT, 0, 0);
      draw_graph_drag_line(ctx);
    }
    pen_scope sel(dc, PS_SOLID, 0, selection_color);
    draw_graph_drag_point(ctx);
  } else {
    pen_scope sel(dc, PS_SOLID, 0, selection_color);
    draw_graph_select_point(ctx);
  }
  if (ctx.printing) {
    if (!m_link || m_link_flag) {
      draw_scale_labels(ctx);
    } else {
      // The legend of the extra curves: sized by the longest name.
      font_scope fs(dc, m_font);
      // Length is counted in characters. The size measured for this one name serves all rows of
      // the legend, which lines them up at one left edge.
      const CKeloEditableGraphExtGraphData* longest = nullptr;
      for (const auto& [key, data] : m_ext)
        if (!longest || data.m_name.GetLength() > longest->m_name.GetLength()) longest = &data;
      if (longest) {
        const SIZE ext = dc.GetTextExtent(u16(longest->m_name));
        int i = 0;
        for (const auto& [key, data] : m_ext) draw_legend(ctx, ext, i++, data);
      }
    }
  }
}

void CKeloEditableGraphEditor::draw_guide(KeloEGraphDrawContext& ctx) const {
  canvas& dc = *ctx.dc;
  const RECT& a = ctx.graph_area;
  const RECT& c = ctx.client;
  const int t = ctx.dpi * 4 / 96, g = ctx.dpi * 5 / 96;
  COLORREF grid, frame;
  // Paper gets fixed grey and black, and its margins stay unpainted. On the screen four bands
  // cover the client around the graph area and leave the area itself alone.
  if (ctx.printing) {
    grid = 0x808080;
    frame = 0;
  } else {
    grid = GetSysColor(COLOR_BTNFACE);
    frame = GetSysColor(COLOR_BTNSHADOW);
    dc.FillSolidRect(RECT{c.left, c.top, a.left, c.bottom}, grid);
    dc.FillSolidRect(RECT{c.left, a.bottom, c.right, c.bottom}, grid);
    dc.FillSolidRect(RECT{a.right, c.top, c.right, c.bottom}, grid);
    dc.FillSolidRect(RECT{c.left, c.top, c.right, a.top}, grid);
  }
  dc.Draw3dRect(a.left, a.top, a.right - a.left + 1, a.bottom - a.top + 1, frame, frame);
  font_scope fs(dc, m_font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(0);
  // Height of the last label drawn. The titles further down are placed by it, and it stays 0 when
  // no tick falls in view.
  int lh = 0;
  CKeloString text;
  if (m_scale.x > 0)
    for_ticks(m_origin.x, m_pitch.x, a.right - a.left, [&](double v) {
      const int p = g2p_x(ctx, v);
      // Ticks run to the right, so the first one past the area ends the loop, while one left of it
      // is merely skipped. Grid lines are left out at the frame, but the tick and its label are
      // still drawn there.
      if (p > a.right) return false;
      if (p >= a.left) {
        if (p > a.left && p < a.right - 1) dc.FillSolidRect(p, a.top + 1, 1, a.bottom - a.top - 1, grid);
        dc.FillSolidRect(p, a.bottom + 1, 1, t, frame);
        if (!m_owner.OnGraph_GetXAxisText(text, v)) text = FormatCString(u"%.3f", v);
        const SIZE e = dc.GetTextExtent(u16(text));
        dc.TextOut(p - e.cx / 2, a.bottom + g + 1, u16(text));
        lh = e.cy;
      }
      return true;
    });
  // Drawn after the grid so that the zero line lies over it; it also runs through the tick length
  // below the area.
  const int x0 = g2p_x(ctx, 0);
  if (x0 >= a.left && x0 <= a.right) dc.FillSolidRect(x0, a.top + 1, 1, a.bottom + t - (a.top + 1), frame);
  if (m_scale.y > 0)
    for_ticks(m_origin.y, m_pitch.y, a.bottom - a.top, [&](double v) {
      const int p = g2p_y(ctx, v);
      // Pixels shrink as values grow, so the loop climbs and ends above pixel row 0; ticks between
      // there and the area are passed over by the next test.
      if (p < 0) return false;
      if (p >= a.top && p <= a.bottom) {
        if (p > a.top && p < a.bottom - 1) dc.FillSolidRect(a.left + 1, p, a.right - a.left - 1, 1, grid);
        dc.FillSolidRect(a.left - t, p, t, 1, frame);
        if (!m_owner.OnGraph_GetYAxisText(text, v)) text = FormatCString(u"%.3f", v);
        const SIZE e = dc.GetTextExtent(u16(text));
        dc.TextOut(a.left - t - e.cx, p - e.cy / 2, u16(text));
        lh = e.cy;
      }
      return true;
    });
  const int y0 = g2p_y(ctx, 0);
  if (y0 >= a.top && y0 <= a.bottom) dc.FillSolidRect(a.left - t, y0, a.right - (a.left - t), 1, frame);
  const int right_margin = c.right - a.right, left_margin = a.left - c.left;
  if (m_right_axis) {
    if (m_right_scale > 0)
      for_ticks(m_right_origin, m_right_pitch, a.bottom - a.top, [&](double v) {
        const int p = g2p_y_right(ctx, v);
        if (p < 0) return false;
        if (p >= a.top && p <= a.bottom) {
          dc.FillSolidRect(a.right, p, t, 1, frame);
          const std::u16string s = u16(FormatCString(u"%.3f", v));
          const SIZE e = dc.GetTextExtent(s);
          dc.TextOut(a.right + t, p - e.cy / 2, s);
          lh = e.cy;
        }
        return true;
      });
    const std::u16string title = u16(m_right_label.text);
    const SIZE e = dc.GetTextExtent(title);
    dc.TextOut(c.right + (right_margin - e.cx) / 2 - right_margin - ctx.dpi * 3 / 96 + 1,
               c.top + (t + lh - e.cy - 1) / 2 + 2, title);
  }
  {
    const std::u16string title = u16(m_y_label.text);
    const SIZE e = dc.GetTextExtent(title);
    // When the title plus 16 pixels is wider than the margin, it is centred in that width instead,
    // so it starts 9 pixels from the left edge and runs on over the graph side rather than off the
    // window.
    dc.TextOut(c.left + (std::max(int(e.cx) + 16, left_margin) - e.cx - 1) / 2 + 2, c.top + (t + lh - e.cy - 1) / 2 + 2,
               title);
  }
  {
    const std::u16string title = u16(m_x_label.text);
    const SIZE e = dc.GetTextExtent(title);
    const int d3 = ctx.dpi * 3 / 96, d6 = ctx.dpi * 6 / 96;
    dc.TextOut(c.right - right_margin - left_margin - t + 1 + (left_margin + t - d3 - e.cx) / 2,
               c.bottom - lh - d6 + 1 + (lh + d6 - d3 - e.cy) / 2, title);
  }
}

void CKeloEditableGraphEditor::draw_vertical_lines(KeloEGraphDrawContext& ctx) const {
  const RECT& a = ctx.graph_area;
  for (const auto& l : m_vlines) {
    if (!std::isfinite(l.x)) continue;
    const int px = g2p_x(ctx, l.x);
    if (px < a.left || px > a.right) continue;
    pen_scope pen(*ctx.dc, l.style);
    ctx.dc->MoveTo(px, a.top + 1);
    ctx.dc->LineTo(px, a.bottom - 1);
  }
}

void CKeloEditableGraphEditor::draw_ext_graphs(KeloEGraphDrawContext& ctx) const {
  font_scope fs(*ctx.dc, m_font);
  for (const auto& [key, data] : m_ext) {
    pen_scope pen(*ctx.dc, data.m_line_style);
    draw_ext_graph(ctx, data.m_points, data.m_step == 1 && data.m_values);
  }
}

void CKeloEditableGraphEditor::draw_ext_graph(KeloEGraphDrawContext& ctx, const std::vector<point_2<double>>& pts,
                                              bool values) const {
  if (pts.size() < 2) return;
  canvas& dc = *ctx.dc;
  // Clipping is done in graph values, before the conversion to pixels, so a point far off the view
  // does not turn into a huge pixel coordinate.
  const rect_2<double> box = p2g(ctx, ctx.graph_area);
  polyline_run run(dc);
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    point_2<double> a = pts[i], b = pts[i + 1];
    if (!visible_part(box, a, b)) continue;
    const POINT pa = g2p(ctx, a), pb = g2p(ctx, b);
    if (pa.x == pb.x && pa.y == pb.y) continue;
    run.add(pa, pb);
    // The stored values are compared, not the clipped ends, so rounding in the clip cannot hide a
    // level segment. The number stands centred over the visible part.
    if (values && pts[i].y == pts[i + 1].y) {
      const std::u16string s = u16(FormatCString(u"%.*g", 15, pts[i].y));
      const SIZE e = dc.GetTextExtent(s);
      dc.TextOut((pa.x + pb.x) / 2 - e.cx / 2, pa.y - e.cy, s);
    }
  }
}

void CKeloEditableGraphEditor::draw_graph_line(KeloEGraphDrawContext& ctx, const editable_graph_points& list,
                                               bool edited) const {
  if (list.size() < 2) return;
  canvas& dc = *ctx.dc;
  const rect_2<double> box = p2g(ctx, ctx.graph_area);
  polyline_run run(dc);
  for (auto it = list.begin(), next = std::next(it); next != list.end(); ++it, ++next) {
    point_2<double> a = (*it)->point(), b = (*next)->point();
    if (!visible_part(box, a, b)) continue;
    const POINT pa = g2p(ctx, a), pb = g2p(ctx, b);
    if (pa.x == pb.x && pa.y == pb.y) continue;
    shape_line_style style{0, 1, {0, 0, 0, 255}};
    // The owner may give the segment that ends at *next its own style. The run so far is flushed
    // first, while the ordinary pen is still selected, which also keeps the drawing in curve
    // order.
    if (edited && m_owner.OnGraph_GetPointLineStyle(*next, style)) {
      run.flush();
      pen_scope pen(dc, style);
      dc.MoveTo(pa);
      dc.LineTo(pb);
      continue;
    }
    run.add(pa, pb);
  }
}

void CKeloEditableGraphEditor::draw_graph_point(KeloEGraphDrawContext& ctx, const editable_graph_points& list,
                                                bool edited) const {
  const RECT& a = ctx.graph_area;
  for (const auto& p : list) {
    if (!finite_point(p->point())) continue;
    const POINT q = g2p(ctx, p->point());
    if (q.x < a.left || q.x > a.right || q.y < a.top || q.y > a.bottom) continue;
    m_owner.OnGraph_DrawPoints(ctx, p, q, edited);
  }
}

void CKeloEditableGraphEditor::draw_graph_select_line(KeloEGraphDrawContext& ctx) const {
  if (IsPointSelectMode() || m_selected.empty()) return;
  const rect_2<double> box = p2g(ctx, ctx.graph_area);
  for (const auto& r : m_selected) {
    // A record without a second point has no segment to draw. The rest are drawn singly because
    // the set's order need not follow the curve.
    if (!r.first || !r.second) continue;
    point_2<double> a = r.first->point(), b = r.second->point();
    if (!visible_part(box, a, b)) continue;
    const POINT pa = g2p(ctx, a), pb = g2p(ctx, b);
    if (pa.x == pb.x && pa.y == pb.y) continue;
    ctx.dc->MoveTo(pa);
    ctx.dc->LineTo(pb);
  }
}

namespace {

void mark_points(const CKeloEditableGraphView& view, KeloEGraphDrawContext& ctx, const editable_graph_selection& sel,
                 const vector_2<double>& offset) {
  const RECT& a = ctx.graph_area;
  for (const auto& r : sel) {
    // The offset is in graph values and is added before the conversion to pixels: zero for a plain
    // selection, m_drag_offset during a drag. The first point of a record must not be null.
    const point_2<double> v{r.first->point().x + offset.x, r.first->point().y + offset.y};
    if (!finite_point(v)) continue;
    const POINT q = view.g2p(ctx, v);
    if (q.x < a.left || q.x > a.right || q.y < a.top || q.y > a.bottom) continue;
    ctx.DrawPoint(q);
  }
}

}  // namespace

void CKeloEditableGraphEditor::draw_graph_select_point(KeloEGraphDrawContext& ctx) const {
  if (!IsPointSelectMode() || m_selected.empty()) return;
  mark_points(*this, ctx, m_selected, {0, 0});
}

void CKeloEditableGraphEditor::draw_graph_drag_point(KeloEGraphDrawContext& ctx) const {
  mark_points(*this, ctx, m_selected, m_drag_offset);
}

void CKeloEditableGraphEditor::draw_graph_drag_line(KeloEGraphDrawContext& ctx) const {
  const editable_graph_points& list = points();
  if (list.size() < 2) return;
  const rect_2<double> box = p2g(ctx, ctx.graph_area);
  auto shifted = [&](const editable_graph_point& p, bool& moved) {
    moved = is_selected(p);
    const point_2<double>& q = p->point();
    return moved ? point_2<double>{q.x + m_drag_offset.x, q.y + m_drag_offset.y} : q;
  };
  polyline_run run(*ctx.dc);
  for (auto it = list.begin(), next = std::next(it); next != list.end(); ++it, ++next) {
    bool ma = false, mb = false;
    point_2<double> a = shifted(*it, ma), b = shifted(*next, mb);
    // With points 1 to 4 and just 2 selected, 1-2 and 2-3 are drawn stretched to the moved point
    // as one polyline, and 3-4 is left out because nothing in it moves.
    if (!(ma || mb) || !visible_part(box, a, b)) continue;
    run.add(g2p(ctx, a), g2p(ctx, b));
  }
}

void CKeloEditableGraphEditor::draw_text_boxs(KeloEGraphDrawContext& ctx) const {
  canvas& dc = *ctx.dc;
  const RECT& a = ctx.graph_area;
  font_scope fs(dc, m_font);
  bool have_previous = false, lift_next = true;
  int previous_right = 0;
  CBrush frame(RGB(0, 0, 0));
  for (const auto& box : m_text_boxes) {
    if (!std::isfinite(box.position.x)) continue;
    const int px = g2p_x(ctx, box.position.x);
    if (px < a.left || px > a.right) continue;
    const std::u16string s = u16(box.text);
    const SIZE e = dc.GetTextExtent(s);
    RECT r{px - e.cx / 2 - 2, a.top - e.cy - 3, px + e.cx / 2, a.top - 1};
    // A box is compared with the one drawn before it. Three boxes overlapping in a chain give
    // down, up, down: the lift flag flips at each overlap and is set again after a gap.
    if (have_previous && r.left < previous_right) {
      // Every second overlapping box goes up a row.
      if (lift_next) {
        r.top -= e.cy + 2;
        r.bottom -= e.cy + 2;
      }
      lift_next = !lift_next;
    } else {
      lift_next = true;
    }
    dc.FillSolidRect(r, box.background);
    dc.FrameRect(r, &frame);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0);
    dc.TextOut(r.left + 2, r.top + 2, s);
    previous_right = r.right;
    have_previous = true;
  }
}

void CKeloEditableGraphEditor::draw_legend(KeloEGraphDrawContext& ctx, SIZE ext, int index,
                                           const CKeloEditableGraphExtGraphData& data) const {
  canvas& dc = *ctx.dc;
  const RECT& a = ctx.graph_area;
  const int d = ctx.dpi * 2 / 96;
  // At 96 dpi with a.right = 500 and a longest name of 60 pixels, the names start at 438 and the
  // line sample runs from 420 to 436.
  const int x = a.right - ext.cx - d, y = a.top + d + index * ext.cy;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(0);
  dc.TextOut(x, y, u16(data.m_name));
  pen_scope pen(dc, data.m_line_style);
  dc.MoveTo(x - d - ctx.dpi * 16 / 96, y + ext.cy / 2);
  dc.LineTo(x - d, y + ext.cy / 2);
}

void CKeloEditableGraphEditor::draw_scale_labels(KeloEGraphDrawContext& ctx) const {
  canvas& dc = *ctx.dc;
  const RECT& a = ctx.graph_area;
  font_scope fs(dc, m_font);
  // Zoom times scale is the pixels per unit. reduced_scale has already added 0.5, so the cut to
  // int rounds: 249.7 arrives as 250.2 and becomes 250.
  const int sx = clamp_int(reduced_scale(ctx.dpi, m_zoom * m_scale.x, a.right - a.left));
  const int sy = clamp_int(reduced_scale(ctx.dpi, m_zoom * m_scale.y, a.bottom - a.top));
  const std::u16string tx = u16(FormatCString(u"%s: 1 / %d", m_x_label.name.GetString(), sx));
  const std::u16string ty = u16(FormatCString(u"%s: 1 / %d", m_y_label.name.GetString(), sy));
  const SIZE ex = dc.GetTextExtent(tx), ey = dc.GetTextExtent(ty);
  const int h = std::max(ex.cy, ey.cy);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(0);
  dc.TextOut(a.right - ex.cx, a.bottom - 2 * h, tx);
  dc.TextOut(a.right - ey.cx, a.bottom - h, ty);
}

void CKeloEditableGraphEditor::draw_right_graph_line(KeloEGraphDrawContext& ctx,
                                                     const std::list<point_2<double>>& pts) const {
  if (pts.size() < 2 || !ctx.dc) return;
  // The box is in right-axis values, so it has to go with g2p_right; the left mapping would clip
  // at the wrong places. The lines use whatever pen the caller has selected.
  const rect_2<double> box = p2g_right(ctx, ctx.graph_area);
  for (auto it = pts.begin(), next = std::next(it); next != pts.end(); ++it, ++next) {
    point_2<double> a = *it, b = *next;
    if (!visible_part(box, a, b)) continue;
    const POINT pa = g2p_right(ctx, a), pb = g2p_right(ctx, b);
    if (pa.x == pb.x && pa.y == pb.y) continue;
    ctx.dc->MoveTo(pa);
    ctx.dc->LineTo(pb);
  }
}

}  // namespace Kelo
