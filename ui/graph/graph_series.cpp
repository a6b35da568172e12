// Point-array series: data, polyline, markers, index labels, bars and hit tests.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ui/graph/graph_container.h"
#include "ui/graph/graph_objects.h"
#include "ui/graph/marker_renderer.h"
#include "ui/graph/plane_clip.h"
#include "ui/graph/style_draw.h"

namespace Kelo {

using namespace kwin;

namespace {

// False when either coordinate is NaN or infinite. The largest double still counts as finite,
// which the full-height line in polyline relies on.
bool finite(const point_2<double>& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The visible part of both axes in data units. Both ends are inclusive, so a point exactly on the
// edge is inside, and a NaN coordinate fails the comparisons and is outside.
struct windows {
  double x0, x1, y0, y1;
  bool inside(const point_2<double>& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

windows data_windows(const gobject_axis_impl& x, const gobject_axis_impl& y) {
  windows w;
  x.visible_range(w.x0, w.x1);
  y.visible_range(w.y0, w.y1);
  return w;
}

std::u16string number_text(int v) {
  // 16 bytes hold the longest 32-bit value, "-2147483648", which takes 11 characters and the
  // terminator. Digits and the minus sign are ASCII, so widening char by char is enough.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", v);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

// The polygon trimmed to a box (one edge at a time).
std::vector<point_2<double>> trim_to_box(std::vector<point_2<double>> poly, const windows& w) {
  // Keeps the side of one edge for which in() holds. Each vertex b is looked at with its
  // predecessor a, and vertex 0 has the last one as predecessor, so the closing edge is cut too.
  // Entering adds the crossing and then b, staying inside adds b, leaving adds only the crossing.
  auto pass = [&](auto in, auto cross) {
    std::vector<point_2<double>> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const point_2<double>& a = poly[(i + poly.size() - 1) % poly.size()];
      const point_2<double>& b = poly[i];
      const bool ia = in(a), ib = in(b);
      if (ib) {
        if (!ia) out.push_back(cross(a, b));
        out.push_back(b);
      } else if (ia) {
        out.push_back(cross(a, b));
      }
    }
    poly.swap(out);
  };
  // Crossing of segment a-b with the vertical x = e. From (0,0) to (4,8) with e = 1 this gives y =
  // 0 + 8 * 1 / 4 = 2. It is called only when a and b lie on different sides, so b.x - a.x is not
  // zero.
  auto at_x = [](double e) {
    return [e](const point_2<double>& a, const point_2<double>& b) {
      return point_2<double>{e, a.y + (b.y - a.y) * (e - a.x) / (b.x - a.x)};
    };
  };
  auto at_y = [](double e) {
    return [e](const point_2<double>& a, const point_2<double>& b) {
      return point_2<double>{a.x + (b.x - a.x) * (e - a.y) / (b.y - a.y), e};
    };
  };
  if (poly.empty()) return poly;
  // Each pass works on the result of the one before. An empty polygon means nothing is left to
  // cut, so the remaining passes are skipped.
  pass([&](const point_2<double>& p) { return p.x >= w.x0; }, at_x(w.x0));
  if (!poly.empty()) pass([&](const point_2<double>& p) { return p.y >= w.y0; }, at_y(w.y0));
  if (!poly.empty()) pass([&](const point_2<double>& p) { return p.x <= w.x1; }, at_x(w.x1));
  if (!poly.empty()) pass([&](const point_2<double>& p) { return p.y <= w.y1; }, at_y(w.y1));
  return poly;
}

}  // namespace

// --- data -------------------------------------------------------------------------

void gobject_graph_pointarray_impl::widen(const point_2<double>& p) {
  // The first point sets the range instead of extending it, otherwise the zeros left by clear()
  // would count as data. Callers must therefore widen before they store the point.
  if (m_points.empty()) {
    m_x_min = m_x_max = p.x;
    m_y_min = m_y_max = p.y;
    return;
  }
  m_x_min = std::min(m_x_min, p.x), m_x_max = std::max(m_x_max, p.x);
  m_y_min = std::min(m_y_min, p.y), m_y_max = std::max(m_y_max, p.y);
}

void gobject_graph_pointarray_impl::push_back(const point_2<double>& p, bool connected) {
  m_flags.push_back(connected ? 1 : 0);
  widen(p);
  m_points.push_back(p);
}

void gobject_graph_pointarray_impl::push_back(const point_2<double>& p) {
  widen(p);
  m_points.push_back(p);
}

// Stores a flag for each point first, then leaves the points and the range to the overload without
// flags.
void gobject_graph_pointarray_impl::append(const point_2<double>* points, const bool* flags, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) m_flags.push_back(flags[i] ? 1 : 0);
  append(points, n);
}

void gobject_graph_pointarray_impl::append(const point_2<double>* points, std::size_t n) {
  m_points.reserve(m_points.size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    widen(points[i]);
    m_points.push_back(points[i]);
  }
}

void gobject_graph_pointarray_impl::clear() {
  // An empty series returns before the redraw request, so repeated clearing costs no repaint.
  if (m_points.empty()) return;
  m_points.clear();
  m_flags.clear();
  m_x_min = m_x_max = m_y_min = m_y_max = 0;
  request_redraw();
}

void gobject_graph_pointarray_impl::reserve(std::size_t n, bool with_flags) {
  m_points.reserve(n);
  if (with_flags) m_flags.reserve(n);
}

void gobject_graph_pointarray_impl::get_data_range(double& x0, double& x1, double& y0, double& y1) const {
  x0 = m_x_min, x1 = m_x_max, y0 = m_y_min, y1 = m_y_max;
}

// Finds the y range of what shows between x0 and x1, for fitting the y axis to an x window. The
// result false means there is nothing to fit, and y0 and y1 may then still hold their inverted
// start values.
bool gobject_graph_pointarray_impl::get_y_data_range(double x0, double x1, double& y0, double& y1) const {
  // Starts inverted, with y0 at the largest double and y1 at its negative, so the first point
  // inside replaces both.
  y0 = std::numeric_limits<double>::max();
  y1 = -y0;
  int inside = 0;
  std::size_t only = 0;
  for (std::size_t i = 0; i < m_points.size(); ++i) {
    const point_2<double>& p = m_points[i];
    if (p.x >= x0 && p.x <= x1) {
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      ++inside;
      only = i;
    }
  }
  // Only the styles that draw a line also look at points outside the window, because their
  // segments can cross it.
  const bool lines = m_graph_style == 1 || m_graph_style == 2;
  if (!lines) return inside > 0;
  // With a single point inside, the line runs from it to its neighbours, so their y values are
  // included. With points y = 2, 5, 9 and only the middle one inside, the range becomes 2 to 9
  // instead of the flat 5 to 5.
  if (inside == 1) {
    if (only > 0) y0 = std::min(y0, m_points[only - 1].y), y1 = std::max(y1, m_points[only - 1].y);
    if (only + 1 < m_points.size()) y0 = std::min(y0, m_points[only + 1].y), y1 = std::max(y1, m_points[only + 1].y);
    return true;
  }
  if (inside > 1) return true;
  if (m_points.size() < 2) return false;
  // No point is inside, but a segment may still pass over the whole window. Such a segment must
  // contain x0, so the first one that does gives the range. Points at x = 0 and x = 10 serve a
  // window of 4 to 6 this way.
  for (std::size_t j = 1; j < m_points.size(); ++j) {
    const double a = m_points[j - 1].x, b = m_points[j].x;
    if (std::min(a, b) <= x0 && x0 <= std::max(a, b)) {
      y0 = std::min(m_points[j - 1].y, m_points[j].y);
      y1 = std::max(m_points[j - 1].y, m_points[j].y);
      return true;
    }
  }
  return false;
}

// --- polyline -----------------------------------------------------------------------

void gobject_graph_pointarray_impl::polyline(graph_draw_context& c, graph_point_sink& sink) const {
  // Shared by drawing and by collect_points: the sink decides whether the pixels are painted or
  // gathered.
  if (m_points.empty() || !m_x_axis || !m_y_axis) return;
  const gobject_axis_impl& ax = *m_x_axis;
  const gobject_axis_impl& ay = *m_y_axis;
  const windows w = data_windows(ax, ay);
  const double big = std::numeric_limits<double>::max();
  // Two points at the same x with y at plus and minus the largest double stand for a vertical line
  // over the full height. It is drawn straight from the window's bottom to its top, as the
  // difference of those two values would overflow to infinity in any interpolation.
  if (m_points.size() == 2 && m_points[0].x == m_points[1].x && m_points[0].x >= w.x0 && m_points[0].x <= w.x1 &&
      ((m_points[0].y == big && m_points[1].y == -big) || (m_points[0].y == -big && m_points[1].y == big))) {
    const int x = ax.g2p(c, m_points[0].x);
    sink.move_to(x, ay.g2p(c, w.y0));
    sink.line_to(x, ay.g2p(c, w.y1));
    return;
  }
  const std::uint8_t* flags = edges();
  const rect_2<double> box{{w.x0, w.y0}, {w.x1, w.y1}};
  const std::size_t n = m_points.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // Edge i joins points i and i + 1. In edge mode the flag of its first point alone decides;
    // otherwise both end points must be flagged, so one cleared flag removes the edges on both
    // sides of that point.
    if (flags && !(flags[i] && (m_edge_mode || flags[i + 1]))) continue;
    point_2<double> a = m_points[i], b = m_points[i + 1];
    // A point without a finite value breaks the line.
    if (!finite(a) || !finite(b)) continue;
    // Clipping happens in data units, before the conversion to integer pixels, so far-away points
    // do not produce huge coordinates. The rectangle only carries the two end points: min is the
    // start and max the end, whichever is larger.
    if (!(w.inside(a) && w.inside(b))) {
      rect_2<double> s{a, b};
      if (!clip_segment(s, box)) continue;
      a = s.min, b = s.max;
    }
    const int x0 = ax.g2p(c, a.x), y0 = ay.g2p(c, a.y), x1 = ax.g2p(c, b.x), y1 = ay.g2p(c, b.y);
    // Segments that fall on a single pixel are dropped, which thins out dense data.
    if (x0 == x1 && y0 == y1) continue;
    // Each segment starts with its own move, so skipped edges leave gaps instead of being bridged.
    sink.move_to(x0, y0);
    sink.line_to(x1, y1);
  }
}

void gobject_graph_pointarray_impl::collect_points(graph_draw_context& c, std::vector<POINT>& out) {
  collect_points_func sink(out);
  polyline(c, sink);
}

// Builds the area between the line and the bottom of the window. Points without a finite value are
// left out and their neighbours joined, and the flags play no part here.
void gobject_graph_pointarray_impl::collect_fill_polygon(graph_draw_context& c, std::vector<POINT>& out) {
  if (m_points.empty() || !m_x_axis || !m_y_axis) return;
  const windows w = data_windows(*m_x_axis, *m_y_axis);
  std::vector<point_2<double>> poly;
  poly.reserve(m_points.size() + 2);
  for (const auto& p : m_points)
    if (finite(p)) poly.push_back(p);
  if (poly.empty()) return;
  const double first_x = poly.front().x, last_x = poly.back().x;
  // Closes the outline along the bottom, going back from the last x to the first. Points (1,5) and
  // (3,7) over y0 = 0 become (1,5), (3,7), (3,0), (1,0).
  poly.push_back({last_x, w.y0});
  poly.push_back({first_x, w.y0});
  for (const auto& p : trim_to_box(std::move(poly), w)) out.push_back({m_x_axis->g2p(c, p.x), m_y_axis->g2p(c, p.y)});
}

// --- drawing -------------------------------------------------------------------------

void gobject_graph_pointarray_impl::draw(graph_draw_context& c) {
  if (!m_visible || !c.dc || !m_x_axis || !m_y_axis) return;
  canvas& dc = *c.dc;
  auto line = [&] {
    draw_funcs sink(&dc);
    // The selection highlight is for the screen only; a printed series keeps its normal look.
    if (m_selected && !c.printing) {
      shape_line_style wide = m_line_style;
      // The line is drawn twice, first 2 pixels wider in its own colour, then at its own width in
      // the inverted colour on top, which leaves a border of the original colour. A width below 1
      // is drawn as 1, so 3 gives the same margin.
      wide.code2 = m_line_style.code2 < 1 ? 3 : m_line_style.code2 + 2;
      CPen pen1, pen2;
      make_line_pen(pen1, wide, 96);
      shape_line_style inner = m_line_style;
      inner.color.red ^= 255, inner.color.green ^= 255, inner.color.blue ^= 255;
      make_line_pen(pen2, inner, 96);
      CPen* old = dc.SelectObject(&pen1);
      polyline(c, sink);
      dc.SelectObject(&pen2);
      polyline(c, sink);
      // The previous pen goes back before pen1 and pen2 leave scope, since a GDI object must not
      // be destroyed while it is selected.
      dc.SelectObject(old);
    } else {
      CPen pen;
      make_line_pen(pen, m_line_style, c.dpi);
      CPen* old = dc.SelectObject(&pen);
      polyline(c, sink);
      dc.SelectObject(old);
    }
  };
  switch (m_graph_style) {
    case 0: draw_markers(c); break;
    case 1: line(); break;
    case 2:
      // The line comes first so that the markers lie on top of it.
      line();
      draw_markers(c);
      break;
    case 3: draw_bars(c); break;
    default: break;
  }
}

void gobject_graph_pointarray_impl::draw_markers(graph_draw_context& c) const {
  if (m_points.empty()) return;
  canvas& dc = *c.dc;
  // Scales from 96 dpi in whole numbers: size 5 at 120 dpi gives 600 / 96 = 6.
  const int size = c.dpi != 96 ? m_marker_size * c.dpi / 96 : m_marker_size;
  // Markers at the plot's edge stay whole: the clip grows by their size.
  const int saved = dc.SaveDC();
  RECT box;
  if (dc.GetClipBox(&box) != NULLREGION) {
    const int grow = c.dpi / 96 + size;
    CRgn rgn;
    rgn.CreateRectRgn(box.left - grow, box.top - grow, box.right + grow, box.bottom + grow);
    dc.SelectClipRgn(&rgn);
  }
  shape_line_style line = m_marker_line_style;
  line.code2 = std::max(line.code2, 1) * c.dpi / 96;
  const CKeloMarkerRenderer renderer(m_marker_style, size, line, m_fill_style, c.dpi / 96);
  const windows w = data_windows(*m_x_axis, *m_y_axis);
  const std::uint8_t* flags = edges();
  for (std::size_t i = 0; i < m_points.size(); ++i) {
    // Markers need only the flag of their own point, unlike edges, which may need two.
    if (flags && !flags[i]) continue;
    const point_2<double>& p = m_points[i];
    // This test also drops points with a NaN coordinate, so no separate check for finite values is
    // needed.
    if (!w.inside(p)) continue;
    renderer.Draw(dc, {m_x_axis->g2p(c, p.x), m_y_axis->g2p(c, p.y)});
  }
  // Removes the clip before the labels, which stand above their markers and may reach beyond the
  // plot.
  dc.SelectClipRgn(nullptr);
  if (m_marker_index_origin >= 0) draw_index_labels(c);
  dc.RestoreDC(saved);
}

void gobject_graph_pointarray_impl::draw_index_labels(graph_draw_context& c) const {
  canvas& dc = *c.dc;
  // Works on a copy because font() stores the built font in the object, and this method is const.
  graph_font font = m_label_font;
  const LOGFONTW saved = dc.SelectFont(font.font(c.dpi));
  const int mode = dc.SetBkMode(TRANSPARENT);
  const COLORREF text = dc.SetTextColor(RGB(0, 0, 0));
  const windows w = data_windows(*m_x_axis, *m_y_axis);
  const std::uint8_t* flags = edges();
  bool any = false;
  // Holds the last label written and is read only once any is true.
  RECT last;
  for (std::size_t i = 0; i < m_points.size(); ++i) {
    if (flags && !flags[i]) continue;
    const point_2<double>& p = m_points[i];
    if (!w.inside(p)) continue;
    // The number follows the position in the array, so skipped points still count: with origin 1
    // the third point is labelled 3 even when the second is hidden.
    const std::u16string s = number_text(m_marker_index_origin + int(i));
    const SIZE e = dc.GetTextExtent(s);
    const int px = m_x_axis->g2p(c, p.x), py = m_y_axis->g2p(c, p.y);
    // Centred on the point, with its lower edge one text height above it. For a 21 x 12 text at
    // (50,100) the box runs from 40 to 61 across and from 76 to 88 down.
    const RECT box{px - e.cx / 2, py - 2 * e.cy, px - e.cx / 2 + e.cx, py - e.cy};
    // Compares only with the last label written, not with earlier ones, and boxes that merely
    // touch do not overlap. In a dense series this thins the labels out from left to right when x
    // ascends.
    const bool overlaps = any && box.left < last.right && last.left < box.right && box.top < last.bottom &&
                          last.top < box.bottom;
    if (overlaps) continue;
    dc.ExtTextOut(box.left, box.top, 0, nullptr, s);
    last = box;
    any = true;
  }
  dc.SetTextColor(text);
  dc.SetBkMode(mode);
  dc.SelectFont(saved);
}

namespace {
struct bar_geometry {
  int w, t, k;
  double E, base;
};
}  // namespace

// Draws a rectangle per point, either outlined and filled or as a gradient. The geometry is worked
// out again in bar_test, so a change here needs the matching change there.
void gobject_graph_pointarray_impl::draw_bars(graph_draw_context& c) const {
  if (m_points.empty()) return;
  canvas& dc = *c.dc;
  const gobject_axis_impl& ax = *m_x_axis;
  const gobject_axis_impl& ay = *m_y_axis;
  shape_line_style line = m_line_style;
  line.code2 = std::max(line.code2, 1);
  // Selection shows as an inverted outline colour; the fill stays as it is.
  if (m_selected) line.color.red ^= 255, line.color.green ^= 255, line.color.blue ^= 255;
  CPen pen;
  make_line_pen(pen, line, c.dpi);
  CBrush brush;
  make_fill_brush(brush, m_fill_style);
  // The pen and brush are selected after this save, so RestoreDC takes them out again before they
  // are destroyed.
  const int saved = dc.SaveDC();
  RECT box;
  if (dc.GetClipBox(&box) != NULLREGION) {
    // Unless the y axis is reversed, bars stay off the lowest pixel row of the clip area.
    if (!ay.is_reverse_mode()) box.bottom -= 1;
    CRgn rgn;
    rgn.CreateRectRgnIndirect(box);
    dc.SelectClipRgn(&rgn);
  }
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  const windows win = data_windows(ax, ay);
  // m_bar_width is half a bar's width in data units; when it is not set, a bar takes one pitch of
  // the axis.
  const double width = m_bar_width > 0 ? 2 * m_bar_width : ax.m_pitch;
  const int o = ax.g2ps(c, width);
  const int w = int(o * m_bar_width_ratio + 0.5);
  const int t = ax.g2p(c, 0), k = ax.g2p(c, ax.m_origin + ax.m_range);
  // Bars that leave the window are extended a tenth of its height past the edge, so their end
  // lines fall outside it. For a window of 20 to 120, E is 10: the base lies at 10 and a value of
  // 500 is drawn up to 130. When the window reaches down to 0 or below, bars stand on 0.
  const double E = (win.y1 - win.y0) / 10;
  const double base = win.y0 > 0 ? win.y0 - E : 0;
  // Position of this series within its bar group; -1 without a group, which leaves the bar
  // undivided.
  const std::int64_t j = m_group ? m_group->index_of(this) : -1;
  const std::int64_t members = m_group ? std::int64_t(m_group->m_members.size()) : 0;
  bool have_prev = false;
  int prev = 0;
  const COLORREF bk = dc.GetBkColor();
  const COLORREF fill = style_rgb(m_fill_style.color);
  for (const point_2<double>& p : m_points) {
    if (!finite(p) || p.x < win.x0 || p.x > win.x1) continue;
    const int cx = ax.g2p(c, p.x);
    const double top_value = p.y > win.y1 ? win.y1 + E : p.y;
    int left = cx - w / 2, right = cx + 1 + (w - w / 2);
    // On a normal axis larger values have smaller pixel rows, on a reversed one it is the other
    // way round, so min and max sort the two ends. The extra 1 is there because Rectangle leaves
    // out its bottom row.
    const int pa = ay.g2p(c, top_value), pb = ay.g2p(c, base);
    const int top = std::min(pa, pb), bottom = std::max(pa, pb) + 1;
    if (m_bar_gradation == 0 && w > 1) {
      // Rounding can put neighbouring bars one pixel apart or one pixel over each other. A left
      // edge that misses the last column of the previous bar by exactly one pixel is moved onto
      // it, so both share one outline. With prev = 104, a left of 103 or 105 becomes 104.
      if (have_prev && std::abs(left - prev) == 1) left = prev;
      else if (std::abs(left - t) == 1) left = t;
      if (std::abs(right - (t + 1)) == 1) right = t + 1;
      else if (std::abs(right - (k + 1)) == 1) right = k;
    }
    int l = left, r = right;
    if (j >= 0 && members > 0) {
      // Divides the bar evenly among the group's series. For 10 to 31 and three members the parts
      // are 10-17, 17-24 and 24-31, each starting where the one before ends. A part that shrinks
      // to nothing still gets one pixel.
      l = int(left + j * (right - left) / members);
      r = int(left + (j + 1) * (right - left) / members);
      if (l == r) ++r;
    }
    if (m_bar_gradation == 0) {
      dc.Rectangle(l, top, r, bottom);
      // Takes the right edge of the whole bar, not of this member's part, since the next left edge
      // is compared before it is divided.
      prev = right - 1;
      have_prev = true;
      continue;
    }
    const int d = r - l;
    // Paints ever narrower rectangles over each other, each one column further in on both sides
    // and lighter than the last. With d = 10 and a channel of 100 the outermost gets 100 and i = 4
    // gets (1000 + 1020) / 14 = 144.
    for (int i = 0; i < d / 2; ++i) {
      auto ch = [&](unsigned v) { return (d * int(v) + i * 255) / (d + i); };
      dc.FillSolidRect(RECT{l + i, top, l + i + (d - 2 * i + 1), bottom},
                       RGB(ch(GetRValue(fill)), ch(GetGValue(fill)), ch(GetBValue(fill))));
    }
    // Frames the gradient with four one-pixel strips in the plain fill colour.
    dc.FillSolidRect(RECT{l, top, l + d + 1, top + 1}, fill);
    dc.FillSolidRect(RECT{l, bottom - 1, l + d + 1, bottom}, fill);
    dc.FillSolidRect(RECT{l, top, l + 1, top + (bottom - top + 1)}, fill);
    dc.FillSolidRect(RECT{l + d, top, l + d + 1, top + (bottom - top + 1)}, fill);
  }
  dc.SetBkColor(bk);
  dc.RestoreDC(saved);
}

// --- hit tests -------------------------------------------------------------------------

bool gobject_graph_pointarray_impl::hit_test(graph_draw_context& c, POINT point, graph_tooltip_request* request) {
  if (!m_x_axis || !m_y_axis) return false;
  switch (m_graph_style) {
    case 0: return marker_test(c, point, request);
    case 1: return segment_test(c, point, request);
    case 2:
      // With this option a tooltip is given for markers only, not for places on the line between
      // them. A plain hit test without a request still accepts the line.
      if (request && (m_tooltip_opt & 0x200)) return marker_test(c, point, request);
      return segment_test(c, point, request) || marker_test(c, point, request);
    case 3: return bar_test(c, point, request);
    default: return false;
  }
}

// Measures in pixels, so the tolerance is the same at any zoom, and uses the same flag rule as
// polyline so that undrawn edges cannot be hit.
bool gobject_graph_pointarray_impl::segment_test(graph_draw_context& c, POINT point, graph_tooltip_request* request) const {
  const std::uint8_t* flags = edges();
  const point_2<double> q{double(point.x), double(point.y)};
  bool found = false;
  double best = 0;
  std::size_t best_i = 0;
  point_2<double> best_near{0, 0}, best_a{0, 0}, best_b{0, 0};
  for (std::size_t i = 0; i + 1 < m_points.size(); ++i) {
    if (flags && !(flags[i] && (m_edge_mode || flags[i + 1]))) continue;
    if (!finite(m_points[i]) || !finite(m_points[i + 1])) continue;
    const point_2<double> a{double(m_x_axis->g2p(c, m_points[i].x)), double(m_y_axis->g2p(c, m_points[i].y))};
    const point_2<double> b{double(m_x_axis->g2p(c, m_points[i + 1].x)), double(m_y_axis->g2p(c, m_points[i + 1].y))};
    point_2<double> near{0, 0};
    const double d = segment_nearest(a, b, q, near);
    // The nearest place must lie within 4 pixels in each direction. Among those that do, the
    // closest segment wins, and the earlier one on a tie.
    if (std::fabs(near.x - q.x) > 4 || std::fabs(near.y - q.y) > 4) continue;
    if (!found || d < best) {
      found = true;
      best = d;
      best_i = i;
      best_near = near;
      best_a = a;
      best_b = b;
    }
  }
  if (!found) return false;
  double f = 0;
  // How far along the segment the nearest place lies, measured in the direction with the larger
  // extent, where rounding to whole pixels matters least. A segment that shrinks to one pixel
  // keeps f = 0.
  if (std::fabs(best_b.y - best_a.y) < std::fabs(best_b.x - best_a.x)) f = (best_near.x - best_a.x) / (best_b.x - best_a.x);
  else if (best_b.y != best_a.y) f = (best_near.y - best_a.y) / (best_b.y - best_a.y);
  if (!std::isfinite(f) || f < 0) f = 0;
  if (f > 1) f = 1;
  const point_2<double>& s = m_points[best_i];
  const point_2<double>& e = m_points[best_i + 1];
  // Carries the fraction over to data units. If f = 0.25 between x = 2 and x = 6, the tooltip
  // shows x = 0.75 * 2 + 0.25 * 6 = 3.
  const point_2<double> data{(1 - f) * s.x + f * e.x, (1 - f) * s.y + f * e.y};
  tooltip(data, data, POINT{int(std::lround(best_near.x)), int(std::lround(best_near.y))}, request);
  return true;
}

bool gobject_graph_pointarray_impl::marker_test(graph_draw_context& c, POINT point, graph_tooltip_request* request) const {
  const std::uint8_t* flags = edges();
  for (std::size_t i = 0; i < m_points.size(); ++i) {
    if (flags && !flags[i]) continue;
    if (!finite(m_points[i])) continue;
    const int px = m_x_axis->g2p(c, m_points[i].x), py = m_y_axis->g2p(c, m_points[i].y);
    // A fixed box of 10 x 10 pixels, whatever the marker's size; at px = 50 it covers 45 to 54.
    // The first point in array order wins where boxes overlap.
    if (point.x >= px - 5 && point.x < px + 5 && point.y >= py - 5 && point.y < py + 5) {
      tooltip(m_points[i], m_points[i], POINT{px, point.y - 5}, request);
      return true;
    }
  }
  return false;
}

bool gobject_graph_pointarray_impl::bar_test(graph_draw_context& c, POINT point, graph_tooltip_request* request) const {
  const gobject_axis_impl& ax = *m_x_axis;
  const gobject_axis_impl& ay = *m_y_axis;
  const windows win = data_windows(ax, ay);
  const double width = m_bar_width > 0 ? 2 * m_bar_width : ax.m_pitch;
  const int w = int((ax.g2p(c, width) - ax.g2p(c, 0)) * m_bar_width_ratio + 0.5);
  const double E = (win.y1 - win.y0) / 10;
  const double base = win.y0 > 0 ? win.y0 - E : 0;
  const std::int64_t j = m_group ? m_group->index_of(this) : -1;
  const std::int64_t members = m_group ? std::int64_t(m_group->m_members.size()) : 0;
  for (std::size_t i = 0; i < m_points.size(); ++i) {
    const point_2<double>& p = m_points[i];
    if (!finite(p)) continue;
    const int cx = ax.g2p(c, p.x);
    const double top_value = p.y > win.y1 ? win.y1 + E : p.y;
    // The target reaches one pixel further right, and below two further down, than the bar that
    // draw_bars computes.
    int left = cx - w / 2, right = cx + (w - w / 2) + 2;
    const int pa = ay.g2p(c, top_value), pb = ay.g2p(c, base);
    const int top = std::min(pa, pb), bottom = std::max(pa, pb) + 1 + 2;
    if (j >= 0 && members > 0) {
      const int l = int(left + j * (right - left) / members);
      int r = int(left + (j + 1) * (right - left) / members);
      if (l == r) ++r;
      left = l, right = r;
    }
    if (point.x >= left && point.x < right && point.y >= top && point.y < bottom) {
      // The previous point goes along for the tooltip; the first bar has none and passes itself.
      tooltip(p, i ? m_points[i - 1] : m_points[0], POINT{(left + right) / 2, (top + bottom) / 2}, request);
      return true;
    }
  }
  return false;
}

void gobject_graph_pointarray_impl::tooltip(const point_2<double>& data, const point_2<double>& previous,
                                            POINT position, graph_tooltip_request* request) const {
  // A null request asks only whether something was hit. Otherwise the position is filled in every
  // time, the content only when the request wants it and an owner is there to build it.
  if (!request) return;
  request->position = position;
  if (request->info && m_owner) m_owner->build_tooltip(*this, data, previous, position, request);
}

}  // namespace Kelo
