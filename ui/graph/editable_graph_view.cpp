/*
 * Converts between graph values and pixels, and works out the view those conversions use: the
 * value at the lower left of the graph area, a pixels-per-unit scale for each axis and a zoom on
 * top. The fitting methods derive that view from the data bounds, which the owner may extend,
 * while rescale changes the zoom about a fixed pixel. Client size and margins must be set before a
 * fit, as they decide how many pixels it has. The right axis keeps an origin and scale of its own,
 * laid out for a drawing context. Changes to the view or the extra content end in refresh, which a
 * derived class turns into a repaint.
 */
#include "ui/graph/editable_graph_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/graph/graph_context.h"
#include "ui/graph/graph_scale.h"

namespace Kelo {

// Shared by all views that lack a list, and handed out by a non-const reference, so it has to stay
// empty.
editable_graph_points CKeloEditableGraphView::m_empty_points;

namespace {

constexpr double zoom_min = 0.01, zoom_max = 100;

// Guards divisors: a zero becomes 1, and other values, NaN included, pass through unchanged.
double nonzero(double d) { return d == 0 ? 1 : d; }

// A round range over (lo, hi); false keeps the caller's axis as it was.
bool nice_range(graph_range& out, double lo, double hi, int count) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
  return normalize_scale(out, lo, hi, count, false);
}

// A usable pixels-per-unit factor.
bool usable_scale(double s) { return std::isfinite(s) && s > 0; }

}  // namespace

KeloEGraphDrawContext::KeloEGraphDrawContext(const CKeloEditableGraphView& view)
    : client(view.client_rect()), size{view.client_rect().right, view.client_rect().bottom},
      graph_area(view.screen_graph_area()) {}

CKeloEditableGraphView::CKeloEditableGraphView(IKeloEditableGraph& owner) : m_owner(owner) {}
CKeloEditableGraphView::~CKeloEditableGraphView() = default;

// --- data ---------------------------------------------------------------------

void CKeloEditableGraphView::set_edit_data(editable_graph_points* points, editable_graph_points* reference,
                                           bool fit_now, bool reset_ranges) {
  // Only the pointers are kept, so the caller's lists must live until they are replaced or
  // cleared. The selection goes because it refers to points of the previous list.
  m_points = points;
  m_original = reference;
  m_selected.clear();
  if (reset_ranges) {
    const CValueRange<double> dx{-10000, 10000}, dy{-100, 10000};
    const rect_2<double> b = get_bounds();
    // Huge data may overflow the margin; the bounds themselves then serve.
    auto widen = [](const CValueRange<double>& d, double lo, double hi) {
      const double m = (hi - lo) * 0.05;
      double a = lo - m, c = hi + m;
      if (!std::isfinite(a) || !std::isfinite(c)) a = lo, c = hi;
      // The default range only ever grows: x data from 0 to 20000 has a margin of 1000, so
      // -10000..10000 becomes -10000..21000.
      return CValueRange<double>{std::min({d.minimum, a, c}), std::max({d.maximum, a, c})};
    };
    m_x_range = widen(dx, b.min.x, b.max.x);
    m_y_range = widen(dy, b.min.y, b.max.y);
  }
  m_owner.OnGraph_PointsChanged();
  if (fit_now) fit();
}

void CKeloEditableGraphView::clear_edit_data() {
  m_points = nullptr;
  m_original = nullptr;
  m_selected.clear();
  refresh();
}

// Points with a coordinate that is not finite cannot be placed, so they do
// not stretch the bounds.
rect_2<double> CKeloEditableGraphView::get_bounds(const editable_graph_points& points) {
  rect_2<double> r{{0, 0}, {0, 0}};
  bool any = false;
  for (const auto& p : points) {
    const point_2<double>& v = p->point();
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) continue;
    if (!any) {
      // The first finite point starts the bounds. Starting from the zero rectangle would pull (0,
      // 0) in, turning 5..9 into 0..9.
      r.min = r.max = v;
      any = true;
      continue;
    }
    r.min.x = std::min(r.min.x, v.x);
    r.min.y = std::min(r.min.y, v.y);
    r.max.x = std::max(r.max.x, v.x);
    r.max.y = std::max(r.max.y, v.y);
  }
  return r;
}

rect_2<double> CKeloEditableGraphView::get_bounds() const {
  const editable_graph_points& pts = points();
  rect_2<double> r = get_bounds(pts);
  if (pts.empty()) return r;
  // A flat curve at y = 3 gets 2.5..3.5. At magnitudes such as 1e17 adding 0.5 changes nothing, so
  // callers still have to cope with a zero width.
  if (r.min.x == r.max.x) r.min.x -= 0.5, r.max.x += 0.5;
  if (r.min.y == r.max.y) r.min.y -= 0.5, r.max.y += 0.5;
  m_owner.OnGraph_GetExtDataBounds(r);
  return r;
}

// --- view ----------------------------------------------------------------------

kwin::RECT CKeloEditableGraphView::screen_graph_area() const {
  return {m_margin_left, m_margin_top, m_client.cx - m_margin_right, m_client.cy - m_margin_bottom};
}

void CKeloEditableGraphView::set_margins(int left, int bottom, int top, int right) {
  m_margin_left = left;
  m_margin_bottom = bottom;
  m_margin_top = top;
  m_margin_right = right;
}

vector_2<double> CKeloEditableGraphView::fit_margins(const rect_2<double>& b) {
  const double w = b.max.x - b.min.x, h = b.max.y - b.min.y;
  return {w == 0 ? 1 : w * 0.05, h == 0 ? 1 : h * 0.05};
}

// Sets the scales alone and leaves origin and pitch as they are. With 550 usable pixels and data
// from 0 to 100, the margins make 110 units and the scale is 5. A window smaller than its margins
// gives no positive scale, so the old one stays.
void CKeloEditableGraphView::fit_scales(const rect_2<double>& b) {
  const vector_2<double> m = fit_margins(b);
  const double sx = (m_client.cx - m_margin_right - m_margin_left - 1) / ((b.max.x + m.x) - (b.min.x - m.x));
  const double sy = (m_client.cy - m_margin_top - m_margin_bottom - 1) / ((b.max.y + m.y) - (b.min.y - m.y));
  if (usable_scale(sx)) m_scale.x = sx;
  if (usable_scale(sy)) m_scale.y = sy;
}

void CKeloEditableGraphView::set_client_size(int width, int height) {
  m_client = {width, height};
  if (!m_fit_mode) return;
  const rect_2<double> b = get_bounds();
  // Both widths must be nonzero here, whereas fit goes ahead when just one of them is.
  if (b.max.x - b.min.x != 0 && b.max.y - b.min.y != 0) fit_scales(b);
}

namespace {

// One axis of a fit over [lo, hi] drawn across `pixels`; an axis whose round
// range fails keeps its origin, pitch and scale.
void fit_axis(double lo, double hi, int count, int pixels, double& origin, double& pitch, double& scale,
              double& span) {
  graph_range r;
  if (!nice_range(r, lo, hi, count)) return;
  const double s = pixels / (hi - lo);
  if (!usable_scale(s)) return;
  pitch = r.pitch;
  // The axis starts at lo itself, not at the round minimum. The round range supplies only the
  // pitch and the span, so the span can differ from hi - lo.
  origin = lo;
  scale = s;
  span = r.max - r.min;
}

}  // namespace

void CKeloEditableGraphView::fit_x_axis(const rect_2<double>& b, const vector_2<double>& m) {
  // One division is asked for per 100 pixels of client width, plus one: 850 pixels give 9.
  fit_axis(b.min.x - m.x, b.max.x + m.x, m_client.cx / 100 + 1, m_client.cx - m_margin_right - m_margin_left - 1,
           m_origin.x, m_pitch.x, m_scale.x, m_span.x);
}

void CKeloEditableGraphView::fit() {
  const rect_2<double> b = get_bounds();
  if (b.max.x - b.min.x == 0 && b.max.y - b.min.y == 0) return;
  const vector_2<double> m = fit_margins(b);
  fit_x_axis(b, m);
  fit_axis(b.min.y - m.y, b.max.y + m.y, m_client.cy / 100 + 1, m_client.cy - m_margin_top - m_margin_bottom - 1,
           m_origin.y, m_pitch.y, m_scale.y, m_span.y);
  m_zoom = 1;
  m_owner.OnGraph_ScaleChanged(1.0);
  // From here on set_client_size recomputes the scales on a resize, until another view change
  // clears the flag.
  m_fit_mode = true;
  apply_link_ctrl();
  refresh();
}

void CKeloEditableGraphView::aspect_fit() {
  const rect_2<double> b = get_bounds();
  if (b.max.x - b.min.x == 0 && b.max.y - b.min.y == 0) return;
  const vector_2<double> m = fit_margins(b);
  fit_x_axis(b, m);
  // Sharing the x scale makes one unit equally long in both directions. Fit mode goes off below,
  // since a resize would otherwise fit y separately again.
  m_scale.y = m_scale.x;
  m_pitch.y = m_pitch.x;
  m_span.y = m_span.x;
  m_zoom = 1;
  m_fit_mode = false;
  const kwin::RECT area = screen_graph_area();
  // Centres the data vertically. Data 20 units high in 300 pixels at scale 10 sees 30 units, so
  // the origin moves down by (20 - 30) / 2 = -5. Taller data is cut equally at top and bottom.
  const double oy = (b.min.y - m.y) + ((b.max.y + m.y) - (b.min.y - m.y) - area.height() / nonzero(m_scale.x)) / 2;
  if (std::isfinite(oy)) m_origin.y = oy;
  m_owner.OnGraph_ScaleChanged(1.0);
  apply_link_ctrl();
  refresh();
}

bool CKeloEditableGraphView::set_scale(const vector_2<double>& ratio_in) {
  // A ratio that is not positive in both parts gives no scale to show.
  if (!(ratio_in.x > 0 && ratio_in.y > 0) || !std::isfinite(ratio_in.x) || !std::isfinite(ratio_in.y)) return false;
  const rect_2<double> b = get_bounds();
  const vector_2<double> m = fit_margins(b);
  const double W = (b.max.x + m.x) - (b.min.x - m.x), H = (b.max.y + m.y) - (b.min.y - m.y);
  if (!std::isfinite(W) || !std::isfinite(H)) return false;
  m_zoom = 1;
  vector_2<double> ratio = ratio_in;
  const double len = std::hypot(ratio.x, ratio.y);
  // Only the proportion counts: (3, 4) becomes (0.6, 0.8).
  if (len != 0) ratio = {ratio.x / len, ratio.y / len};
  double sx, sy;
  // The axis with the smaller part is fitted to the window and the other follows from it. For a
  // ratio of 1 to 2 with x fitted at 5 pixels per unit, y gets 10 and may run past the window.
  if (ratio.x <= ratio.y) {
    sx = (m_client.cx - m_margin_right - m_margin_left - 1) / W;
    sy = ratio.y / ratio.x * sx;
  } else {
    sy = (m_client.cy - m_margin_top - m_margin_bottom - 1) / H;
    sx = ratio.x / ratio.y * sy;
  }
  if (usable_scale(sx) && usable_scale(sy)) m_scale = {sx, sy};
  m_fit_mode = false;
  calc_pitch();
  const kwin::RECT area = screen_graph_area();
  if (W != 0) m_origin.x = (b.min.x - m.x) + (W - area.width() / nonzero(this->sx())) / 2;
  if (H != 0) m_origin.y = (b.min.y - m.y) + (H - area.height() / nonzero(this->sy())) / 2;
  m_owner.OnGraph_ScaleChanged(1.0);
  refresh();
  apply_link_ctrl();
  return true;
}

void CKeloEditableGraphView::rescale(const kwin::POINT& anchor, double zoom) {
  // Written as a negated test so that NaN is ignored too.
  if (!(zoom >= zoom_min && zoom <= zoom_max)) return;
  const KeloEGraphDrawContext ctx(*this);
  // The value under the anchor has to be read before the zoom changes. With the area's left edge
  // at 0, scale 1 and origin 0, pixel 100 shows 100; at zoom 2 it would show 50, so the origin
  // moves by 50 and the pixel shows 100 again. With a fixed y scale the zoom leaves y alone and
  // its correction is zero.
  const point_2<double> before = p2g(ctx, anchor);
  m_fit_mode = false;
  m_zoom = zoom;
  m_owner.OnGraph_ScaleChanged(zoom);
  const point_2<double> after = p2g(ctx, anchor);
  m_origin.x += before.x - after.x;
  m_origin.y += before.y - after.y;
  calc_pitch();
  m_redraw_pending = true;
  refresh();
}

// Chooses the pitch from the range now visible, so it depends on origin, scale and zoom being up
// to date. An axis whose range fails keeps its pitch.
void CKeloEditableGraphView::calc_pitch() {
  graph_range r;
  if (nice_range(r, m_origin.x, m_origin.x + (m_client.cx - m_margin_left) / nonzero(sx()), m_client.cx / 100 + 1))
    m_pitch.x = r.pitch;
  if (nice_range(r, m_origin.y, m_origin.y + (m_client.cy - m_margin_bottom) / nonzero(sy()), m_client.cy / 100 + 1))
    m_pitch.y = r.pitch;
}

kwin::POINT CKeloEditableGraphView::graph_center() const {
  // The middle of the graph area, not of the client: margins of 40 and 16 in a width of 216 give x
  // = 120.
  return {(m_margin_left + m_client.cx - m_margin_right) / 2, (m_margin_top + m_client.cy - m_margin_bottom) / 2};
}

void CKeloEditableGraphView::set_y_axis_fixed_scale(bool fixed) {
  m_y_fixed_scale = fixed;
  refresh();
}

void CKeloEditableGraphView::show_right_axis(bool show) {
  m_right_axis = show;
  // The right margin takes the left one's width to make room for the axis. That changes the
  // graph's width, hence the new fit in fit mode.
  m_margin_right = show ? m_margin_left : 16;
  if (m_fit_mode) fit();
  refresh();
}

namespace {

// An axis over [min, max] with a 5 % margin: its origin, pitch and scale
// (pixels per unit over the given height).
struct laid_axis {
  double origin, pitch, scale;
};

laid_axis lay_axis(double min, double max, int count, int height) {
  // Nearly equal limits would give almost no range, so they get half a unit on each side.
  const double m = std::fabs(max - min) < 1e-5 ? 0.5 : (max - min) * 0.05;
  graph_range r;
  laid_axis a{0, 0.1, 1};
  if (nice_range(r, min - m, max + m, count)) {
    // Unlike fit_axis, this starts at the round minimum and scales over the whole round range:
    // 0..10 across 400 pixels gives 40 pixels per unit.
    a.origin = r.min;
    a.pitch = r.pitch;
  } else {
    // Without a usable range the axis shows 0 to 1, matching the default origin and pitch above.
    r = {0, 1, 1};
  }
  a.scale = height / nonzero(r.max - r.min);
  return a;
}

}  // namespace

void CKeloEditableGraphView::calc_right_axis(const KeloEGraphDrawContext& ctx, double min, double max) {
  const int h = ctx.graph_area.height();
  // The height is first brought to 96 dpi, so paper and screen get similar divisions: 1200 pixels
  // at 300 dpi equal 384, giving 1 + 3 = 4.
  const laid_axis a = lay_axis(min, max, 1 + int(h * 96.0 / nonzero(ctx.dpi) / 100), h);
  m_right_origin = a.origin;
  m_right_pitch = a.pitch;
  m_right_scale = a.scale;
}

// Overwrites the main y axis, not the right one, and does nothing unless the y scale is fixed.
void CKeloEditableGraphView::calc_ext_graphs_axis(const KeloEGraphDrawContext& ctx) {
  if (!m_y_fixed_scale) return;
  double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
  bool any = false;
  for (const auto& [key, data] : m_ext)
    for (const auto& p : data.m_points) {
      if (!std::isfinite(p.y)) continue;
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
      any = true;
    }
  // With no finite value the limits collapse to 0, and lay_axis opens them to -0.5..0.5.
  if (!any) lo = hi = 0;
  const int h = ctx.graph_area.height();
  const laid_axis a = lay_axis(lo, hi, std::max(3, 1 + int(h * 96.0 / nonzero(ctx.dpi) / 100)), h);
  m_origin.y = a.origin;
  m_pitch.y = a.pitch;
  m_scale.y = a.scale;
}

// --- transforms -------------------------------------------------------------------
// The evaluation order fixes the last bits of the results.

int CKeloEditableGraphView::g2p_x(const KeloEGraphDrawContext& ctx, double x) const {
  // The origin's value falls on the left edge of the graph area: with left 50, scale 2, zoom 1 and
  // origin 10, the value 30 lands on 50 - 20 + 60 = 90.
  return graph_round_pixel((ctx.graph_area.left - sx() * m_origin.x) + (m_scale.x * x) * m_zoom);
}

int CKeloEditableGraphView::g2p_y(const KeloEGraphDrawContext& ctx, double y) const {
  // Pixels grow downwards, so y is measured up from the bottom edge. sy() drops the zoom when the
  // scale is fixed, and the value's term below must do the same or the two would drift apart.
  const double base = ctx.graph_area.bottom + sy() * m_origin.y;
  return graph_round_pixel(m_y_fixed_scale ? base - m_scale.y * y : base - (m_scale.y * y) * m_zoom);
}

int CKeloEditableGraphView::g2p_y_right(const KeloEGraphDrawContext& ctx, double y) const {
  // The zoom plays no part here, so zooming the main axes leaves the right axis where it is.
  return graph_round_pixel((m_right_scale * m_right_origin + ctx.graph_area.bottom) - m_right_scale * y);
}

kwin::POINT CKeloEditableGraphView::g2p(const KeloEGraphDrawContext& ctx, const point_2<double>& p) const {
  return {g2p_x(ctx, p.x), g2p_y(ctx, p.y)};
}

kwin::POINT CKeloEditableGraphView::g2p_right(const KeloEGraphDrawContext& ctx, const point_2<double>& p) const {
  return {g2p_x(ctx, p.x), g2p_y_right(ctx, p.y)};
}

double CKeloEditableGraphView::dp2g_x(const KeloEGraphDrawContext& ctx, double px) const {
  // The inverse of g2p_x without its rounding, so a value sent to a pixel and back can differ by
  // what the rounding took. A zero scale divides by 1 instead.
  return (px - (ctx.graph_area.left - sx() * m_origin.x)) / nonzero(sx());
}

double CKeloEditableGraphView::dp2g_y(const KeloEGraphDrawContext& ctx, double py) const {
  return (sy() * m_origin.y + ctx.graph_area.bottom - py) / nonzero(sy());
}

double CKeloEditableGraphView::p2g_y_right(const KeloEGraphDrawContext& ctx, int py) const {
  return (m_right_scale * m_right_origin + ctx.graph_area.bottom - py) / nonzero(m_right_scale);
}

point_2<double> CKeloEditableGraphView::p2g(const KeloEGraphDrawContext& ctx, const kwin::POINT& p) const {
  return {p2g_x(ctx, p.x), p2g_y(ctx, p.y)};
}

point_2<double> CKeloEditableGraphView::dp2g(const KeloEGraphDrawContext& ctx, const point_2<double>& p) const {
  return {dp2g_x(ctx, p.x), dp2g_y(ctx, p.y)};
}

point_2<double> CKeloEditableGraphView::p2g_right(const KeloEGraphDrawContext& ctx, const kwin::POINT& p) const {
  return {p2g_x(ctx, p.x), p2g_y_right(ctx, p.y)};
}

rect_2<double> CKeloEditableGraphView::p2g(const KeloEGraphDrawContext& ctx, const kwin::RECT& r) const {
  return {{p2g_x(ctx, r.left), p2g_y(ctx, r.bottom)}, {p2g_x(ctx, r.right), p2g_y(ctx, r.top)}};
}

rect_2<double> CKeloEditableGraphView::p2g_right(const KeloEGraphDrawContext& ctx, const kwin::RECT& r) const {
  return {{p2g_x(ctx, r.left), p2g_y_right(ctx, r.bottom)}, {p2g_x(ctx, r.right), p2g_y_right(ctx, r.top)}};
}

// --- labels and styles --------------------------------------------------------------

void CKeloEditableGraphView::set_x_axis_label(const CKeloString& name, const CKeloString& unit) {
  m_x_label.Init(name, unit);
  refresh();
}
void CKeloEditableGraphView::set_y_axis_label(const CKeloString& name, const CKeloString& unit) {
  m_y_label.Init(name, unit);
  refresh();
}
void CKeloEditableGraphView::set_right_axis_label(const CKeloString& name, const CKeloString& unit) {
  m_right_label.Init(name, unit);
  refresh();
}
void CKeloEditableGraphView::set_edit_linestyle(const shape_line_style& s) {
  m_edit_style = s;
  refresh();
}
void CKeloEditableGraphView::set_original_linestyle(const shape_line_style& s) {
  m_original_style = s;
  refresh();
}

// --- extra content -----------------------------------------------------------------------

void CKeloEditableGraphView::append_ext_graph(const CKeloString& key, const CKeloString& name,
                                              const std::vector<point_2<double>>& points,
                                              const shape_line_style& style, int step, bool values) {
  // emplace leaves an existing key untouched, so the old curve has to go first for the new one to
  // replace it.
  m_ext.erase(key);
  CKeloEditableGraphExtGraphData d;
  d.m_line_style = style;
  d.m_step = step;
  d.m_values = values;
  d.m_name = name;
  d.set_points(points);
  m_ext.emplace(key, std::move(d));
  refresh();
}

void CKeloEditableGraphView::remove_ext_graph(const CKeloString& key) {
  m_ext.erase(key);
  refresh();
}

bool CKeloEditableGraphView::set_ext_graph_points(const CKeloString& key, const std::vector<point_2<double>>& points) {
  // Replaces the points alone and keeps the curve's name, style and step. An unknown key changes
  // nothing and gives false.
  auto it = m_ext.find(key);
  if (it == m_ext.end()) return false;
  it->second.set_points(points);
  refresh();
  return true;
}

void CKeloEditableGraphView::remove_all_ext() {
  m_ext.clear();
  refresh();
}

void CKeloEditableGraphView::append_vertical_line(double x, const shape_line_style& style) {
  // Lines add up, even at an x that already has one.
  m_vlines.push_back({x, style});
  refresh();
}

void CKeloEditableGraphView::remove_all_vertical_line() {
  m_vlines.clear();
  refresh();
}

void CKeloEditableGraphView::append_text_box(const point_2<double>& position, const CKeloString& text,
                                             std::uint32_t background) {
  m_text_boxes.push_back({position, text, background});
  refresh();
}

void CKeloEditableGraphView::remove_all_text_box() {
  m_text_boxes.clear();
  refresh();
}

// --- linking ---------------------------------------------------------------------------------

void CKeloEditableGraphView::set_link_ctrl(CKeloEditableGraphView* other, bool flag) {
  // The partner is not owned, so it must be unlinked before it is destroyed. Nothing is copied
  // until apply_link_ctrl runs.
  m_link = other;
  m_link_flag = flag;
}

void CKeloEditableGraphView::apply_link_ctrl() {
  if (!m_link || m_link == this) return;
  m_link->m_origin.x = m_origin.x;
  m_link->m_scale.x = m_scale.x;
  m_link->m_pitch.x = m_pitch.x;
  m_link->m_span.x = m_span.x;
  // The zoom goes along because the x factor is scale times zoom. It therefore also affects the
  // partner's y axis, unless that has a fixed scale.
  m_link->m_zoom = m_zoom;
  // Refreshes the partner without calling its apply_link_ctrl, so two views linked to each other
  // do not loop.
  m_link->refresh();
}

}  // namespace Kelo
