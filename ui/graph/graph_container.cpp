// The container: object lists, redraw requests, layout, painting order,
// the series search and the tooltip builder.
#include "ui/graph/graph_container.h"

#include <algorithm>

namespace Kelo {

using namespace kwin;

graph_container_events::~graph_container_events() = default;

namespace {
gobject_graph_pointarray_impl top_marker(nullptr, nullptr, true);
gobject_graph_pointarray_impl bottom_marker(nullptr, nullptr, true);
bool is_edge(const graph_object_impl* p) { return p == &top_marker || p == &bottom_marker; }
// Truncates rather than rounds: 10 mm at 96 dpi is 37.8 and gives 37 pixels.
int mm_px(double millimetres, int dpi) { return int(millimetres * dpi / 25.4); }
}  // namespace

const gobject_graph& graph_top_x_axis() {
  static const gobject_graph handle(&top_marker);
  return handle;
}
const gobject_graph& graph_bottom_x_axis() {
  static const gobject_graph handle(&bottom_marker);
  return handle;
}

// The owner may be null. Each use of m_events tests for that, so a container without a control
// still lays out and paints.
graph_data_container::graph_data_container(graph_container_events* owner) : m_events(owner) {}

graph_data_container::~graph_data_container() {
  // Handles that outlive the control must not reach it any more.
  auto detach = [](auto& list) {
    for (auto& h : list)
      if (h.get()) h.get()->m_owner = nullptr;
  };
  detach(m_x_axes), detach(m_y_axes), detach(m_graphs), detach(m_fills), detach(m_backgrounds), detach(m_texts),
      detach(m_groups);
}

// --- objects --------------------------------------------------------------------------

gobject_axis graph_data_container::create_x_axis() {
  // The flag tells an x axis from a y axis. The list and the caller hold handles to the same
  // object, so later changes through the returned handle affect what is painted.
  gobject_axis a(new gobject_axis_impl(true));
  a.get()->m_owner = this;
  m_x_axes.push_back(a);
  request_redraw();
  return a;
}

gobject_axis graph_data_container::create_y_axis() {
  gobject_axis a(new gobject_axis_impl(false));
  a.get()->m_owner = this;
  m_y_axes.push_back(a);
  request_redraw();
  return a;
}

gobject_graph graph_data_container::create_graph(gobject_axis& x, gobject_axis& y) {
  // A graph gets both axes or none. If either handle is empty, the graph is still listed and
  // returned but has no axes, and no redraw is requested because it adds nothing to the picture.
  const bool both = x.impl() && y.impl();
  gobject_graph g(new gobject_graph_pointarray_impl(both ? x.impl() : nullptr, both ? y.impl() : nullptr));
  g.get()->m_owner = this;
  m_graphs.push_back(g);
  if (both) request_redraw();
  return g;
}

gobject_fill graph_data_container::create_fill(const gobject_graph& a, const gobject_graph& b) {
  // Two handles to the same object, or two empty ones, enclose no area. The caller gets an empty
  // handle and nothing is listed.
  if (a.get() == b.get()) return gobject_fill();
  gobject_fill f(new gobject_fill_impl());
  gobject_fill_impl* p = f.impl();
  p->m_owner = this;
  // Mode 0 fills between two series, 1 between a series and the top edge, 2 between a series and
  // the bottom edge, and 3 marks a fill that lacks a usable pair. The order of the arguments does
  // not matter for an edge: the bottom edge as a and a series as b stores the series in m_graph_a
  // with mode 2.
  const bool ea = is_edge(a.get()), eb = is_edge(b.get());
  if (!ea && !eb) {
    p->m_graph_a = a.get();
    p->m_graph_b = b.get();
    p->m_fill_mode = a.get() && b.get() ? 0 : 3;
  } else if (ea && eb) {
    p->m_fill_mode = 3;
  } else {
    const gobject_graph& series = ea ? b : a;
    const graph_object_impl* edge = ea ? a.get() : b.get();
    p->m_graph_a = series.get();
    p->m_fill_mode = !series.get() ? 3 : edge == &top_marker ? 1 : 2;
  }
  m_fills.push_back(f);
  request_redraw();
  return f;
}

gobject_custom_background graph_data_container::create_custom_background(gobject_axis& x, gobject_axis& y) {
  gobject_custom_background b(new gobject_custom_background_impl());
  b.impl()->m_owner = this;
  // Unlike create_graph and create_text, this takes each axis as it comes, so one may be null
  // while the other is set.
  b.impl()->m_x_axis = x.get();
  b.impl()->m_y_axis = y.get();
  m_backgrounds.push_back(b);
  request_redraw();
  return b;
}

gobject_text graph_data_container::create_text(gobject_axis& x, gobject_axis& y) {
  gobject_text t(new gobject_text_impl());
  t.impl()->m_owner = this;
  // A text is tied to both axes or to neither. With one empty handle both links are left at their
  // initial values.
  if (x.impl() && y.impl()) {
    t.impl()->m_x_axis = x.impl();
    t.impl()->m_y_axis = y.impl();
  }
  m_texts.push_back(t);
  request_redraw();
  return t;
}

// No redraw is requested because painting does not visit groups.
gobject_group graph_data_container::create_group() {
  gobject_group g(new gobject_group_impl());
  g.impl()->m_owner = this;
  m_groups.push_back(g);
  return g;
}

void graph_data_container::remove_graph(const gobject_graph& g) {
  // Handles are compared by the object they refer to, so any handle to the graph will do. The
  // three remove functions do not request a redraw; the old picture stays until the next paint.
  m_graphs.remove_if([&](const gobject_graph& h) { return h.get() == g.get(); });
}
void graph_data_container::remove_text(const gobject_text& t) {
  m_texts.remove_if([&](const gobject_text& h) { return h.get() == t.get(); });
}
void graph_data_container::remove_group(const gobject_group& g) {
  m_groups.remove_if([&](const gobject_group& h) { return h.get() == g.get(); });
}

void graph_data_container::clear() {
  m_x_axes.clear(), m_y_axes.clear(), m_graphs.clear(), m_fills.clear(), m_backgrounds.clear(), m_texts.clear(),
      m_groups.clear();
  // The scroll axis is a separate handle. Without this reset it would go on referring to an axis
  // that has left the lists.
  m_hscroll_axis = gobject_axis();
  request_redraw();
}

// --- state -------------------------------------------------------------------------------

void graph_data_container::set_redraw(bool redraw) {
  if (m_redraw == redraw) return;
  m_redraw = redraw;
  if (redraw) request_redraw();
}

void graph_data_container::request_redraw() {
  if (!m_redraw) return;
  // The flag must be set before the owner is told, since a paint that happens inside
  // invalidate_and_update would otherwise reuse the old layout. The scroll calls come last so that
  // they can work from the new one.
  m_layout_dirty = true;
  if (!m_events) return;
  m_events->invalidate_and_update();
  m_events->recalc_scroll_info();
  m_events->change_scroll_pos();
}

// Margins are kept in millimetres and converted in make_context, so one setting serves both screen
// and printer resolution. The new values show after the next layout; none is requested here.
void graph_data_container::set_margin(double left, double top, double right, double bottom) {
  m_margin_left = left, m_margin_top = top, m_margin_right = right, m_margin_bottom = bottom;
}

void graph_data_container::notify_selected(graph_object_impl* object) {
  if (!m_events) return;
  gobject_graph handle(object);
  m_events->OnSelectedChanged(handle);
}

graph_draw_context graph_data_container::make_context(canvas* dc, SIZE size, int dpi, bool printing) const {
  graph_draw_context c;
  c.dc = dc;
  c.size = size;
  c.dpi = dpi;
  c.printing = printing;
  c.margin_left = mm_px(m_margin_left, dpi);
  c.margin_top = mm_px(m_margin_top, dpi);
  c.margin_right = mm_px(m_margin_right, dpi);
  c.margin_bottom = mm_px(m_margin_bottom, dpi);
  // The plot is the one from the last layout, so a context made between paints matches the picture
  // on screen.
  c.plot = m_plot;
  return c;
}

// Searches work with the canvas and size kept by the last paint_container call that had remember
// set. One such paint must come first, and the canvas is passed on by pointer, so it must still
// exist when a search runs. The 96 dpi match those used for painting there.
graph_draw_context graph_data_container::query_context() const { return make_context(m_last_dc, m_last_size, 96); }

// --- layout and painting ---------------------------------------------------------------------

void graph_data_container::layout(graph_draw_context& c) {
  const int gap = int(c.dpi / 25.4 * 2);
  RECT plot{c.margin_left, c.margin_top, c.size.cx - c.margin_right, c.size.cy - c.margin_bottom};
  int widest = 0;
  bool first_bottom = true, first_top = true;
  for (auto& h : m_x_axes) {
    gobject_axis_impl* a = h.impl();
    if (!a || !a->m_visible) continue;
    SIZE room;
    a->measure(room, c);
    widest = std::max(widest, int(room.cx));
    bool& first = a->m_align == 0 ? first_bottom : first_top;
    // The first axis on a side touches the plot and needs no gap; further ones do. At 96 dpi the
    // gap is 7 pixels, so two bottom axes 30 pixels high take 30 + 37 = 67.
    const int h_room = first ? room.cy : room.cy + gap;
    first = false;
    if (a->m_align == 0) plot.bottom -= h_room;
    else plot.top += h_room;
  }
  const int right_edge = plot.right;
  int shift_left = 0, shift_right = 0;
  for (auto& h : m_y_axes) {
    gobject_axis_impl* a = h.impl();
    if (!a || !a->m_visible) continue;
    SIZE room;
    a->measure(room, c);
    // Here the gap is added for the first axis too, so a single left axis 40 pixels wide moves the
    // plot by 47.
    if (a->m_align == 0) shift_left += room.cx + gap;
    else shift_right += room.cx + gap;
  }
  // The rightmost tick where it falls in this plot, not in the last one:
  // measured in the last one, a plot moved left to make room for the
  // label would find the room already there and move back on the next
  // pass, cutting the label at the window's edge.
  RECT inner{plot.left + shift_left, plot.top, plot.right - shift_right, plot.bottom};
  graph_draw_context probe = c;
  probe.plot = inner;
  int last_tick = 0;
  for (auto& h : m_x_axes) {
    gobject_axis_impl* a = h.impl();
    if (!a || !a->m_visible) continue;
    // The trial layout works on the real axis object, so scale and range are saved and put back.
    // Otherwise the final layout below would start from the trial's values.
    const double scale = a->m_scale, range = a->m_range;
    a->layout(probe);
    last_tick = std::max(last_tick, a->last_tick_position(probe));
    a->m_scale = scale, a->m_range = range;
  }
  // Keeps the last x label inside the right margin. With right_edge at 790, a widest label of 60
  // and the last tick at 750, the sum 810 is too large and the plot gives up 60 pixels.
  if (widest + last_tick > right_edge) inner.right -= widest;
  plot = inner;
  c.plot = plot;
  m_plot = plot;
  // Hidden axes took no room above but are laid out as well, because visible graphs may still be
  // scaled by them.
  for (auto& h : m_x_axes)
    if (h.get()) h.get()->layout(c);
  for (auto& h : m_y_axes)
    if (h.get()) h.get()->layout(c);
}

void graph_data_container::draw_axes(graph_draw_context& c) {
  // Must equal the gap used in layout, or stacked axes would not fit the room reserved for them.
  const int gap = int(c.dpi / 25.4 * 2);
  bool first_bottom = true, first_top = true;
  int bottom_end = 0, top_end = 0;
  for (auto& h : m_x_axes) {
    gobject_axis_impl* a = h.impl();
    if (!a || !a->m_visible) continue;
    if (a->m_align == 0) {
      // The cursor carries the stacking: an axis starts drawing there and leaves its outer end in
      // it. If the plot ends at 500 and the first axis at 530, the next one starts at 537 at 96
      // dpi. Top axes stack upwards, so the gap is subtracted.
      c.x_cursor = first_bottom ? c.plot.bottom : bottom_end + gap;
      first_bottom = false;
      a->draw(c);
      bottom_end = c.x_cursor;
    } else {
      c.x_cursor = first_top ? c.plot.top : top_end - gap;
      // Reached when the plot has no height left. The axis is skipped with first_top still set, so
      // it does not count as the innermost one.
      if (c.x_cursor >= c.plot.bottom) continue;
      first_top = false;
      a->draw(c);
      top_end = c.x_cursor;
    }
  }
  bool first_left = true, first_right = true;
  int left_end = 0, right_end = 0;
  for (auto& h : m_y_axes) {
    gobject_axis_impl* a = h.impl();
    if (!a || !a->m_visible) continue;
    if (a->m_align == 0) {
      // Despite its name, y_cursor is a horizontal position: y axes stack sideways, to the left
      // from the plot's left edge and to the right from its right edge.
      c.y_cursor = first_left ? c.plot.left : left_end - gap;
      first_left = false;
      a->draw(c);
      left_end = c.y_cursor;
    } else {
      c.y_cursor = first_right ? c.plot.right : right_end + gap;
      if (c.y_cursor <= c.plot.left) continue;
      first_right = false;
      a->draw(c);
      right_end = c.y_cursor;
    }
  }
}

// With remember set, the canvas and size also become the basis for later searches. A new size
// alone does not mark the layout dirty, so request_redraw has to come before a paint at another
// size.
void graph_data_container::paint_container(canvas* dc, SIZE size, bool remember) {
  if (!dc) return;
  if (remember) {
    m_last_dc = dc;
    m_last_size = size;
  }
  graph_draw_context c = make_context(dc, size, 96, false);
  paint(c, remember);
}

void graph_data_container::paint(graph_draw_context& c, bool) {
  canvas& dc = *c.dc;
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  dc.FillSolidRect(RECT{0, 0, c.size.cx, c.size.cy}, window);
  if (m_layout_dirty || c.printing) {
    // Two passes are needed because layout measures the axes before laying them out. The first
    // pass measures with old scales, and the second repeats it with the scales just found. Graphs
    // follow afterwards, since they depend on the finished plot and axes.
    layout(c);
    layout(c);
    for (auto& g : m_graphs)
      if (g.get()) g.get()->layout(c);
    if (!c.printing) {
      m_layout_dirty = false;
      if (m_events) m_events->recalc_scroll_info();
    }
  }
  c.plot = m_plot;
  const RECT plot = m_plot;
  // The right and bottom of a rectangle are exclusive. For a plot of {50, 20, 450, 320} the
  // background covers x from 51 to 449 and leaves the frame lines alone, while the series area
  // with m_clipping covers 50 to 450, so a curve running along the edge is not cut.
  const RECT background{plot.left + 1, plot.top + 1, plot.right, plot.bottom};
  const RECT series = m_clipping ? RECT{plot.left, plot.top, plot.right + 1, plot.bottom + 1} : background;
  auto clip_to = [&](const RECT& r) {
    CRgn rgn;
    rgn.CreateRectRgnIndirect(r);
    dc.SelectClipRgn(&rgn);
  };
  clip_to(background);
  for (auto& b : m_backgrounds)
    if (b.get() && b.get()->m_visible) b.get()->draw(c);
  // Axis labels lie outside the plot, so clipping must be off while the axes are drawn.
  dc.SelectClipRgn(nullptr);
  dc.SetBkColor(window);
  draw_axes(c);
  c.plot = plot;
  // Order decides what covers what: series of draw order 0, then fills, then series of draw order
  // 1 on top of them. A plot without width or height skips all three.
  if (plot.right > plot.left && plot.bottom > plot.top) {
    clip_to(series);
    for (auto& g : m_graphs)
      if (g.impl() && g.impl()->m_visible && g.impl()->m_draw_order == 0) g.get()->draw(c);
    clip_to(background);
    for (auto& f : m_fills)
      if (f.get() && f.get()->m_visible) f.get()->draw(c);
    clip_to(series);
    for (auto& g : m_graphs)
      if (g.impl() && g.impl()->m_visible && g.impl()->m_draw_order == 1) g.get()->draw(c);
    dc.SelectClipRgn(nullptr);
  }
  // These zero lines come after the series and fills so that curves do not hide them. Texts follow
  // last and unclipped, so they may reach beyond the plot.
  for (auto* list : {&m_x_axes, &m_y_axes})
    for (auto& h : *list) {
      gobject_axis_impl* a = h.impl();
      if (a && a->m_zero_line && a->m_zero_line_on_top) a->draw_zero_line(c);
    }
  for (auto& t : m_texts)
    if (t.get() && t.get()->m_visible) t.get()->draw(c);
}

// --- search and tooltips -------------------------------------------------------------------

gobject_graph graph_data_container::find_graph(POINT point, int key, graph_tooltip_request* request) {
  bool any_selected = false;
  if (request) {
    auto scan = [&](const auto& list) {
      for (const auto& h : list)
        if (h.get() && h.get()->m_selected) any_selected = true;
    };
    scan(m_x_axes), scan(m_y_axes), scan(m_graphs), scan(m_fills), scan(m_backgrounds), scan(m_texts);
  }
  graph_draw_context c = query_context();
  for (int pass = 0; pass < 2; ++pass)
    for (auto it = m_graphs.rbegin(); it != m_graphs.rend(); ++it) {
      gobject_graph_impl* g = it->impl();
      if (!g || (pass == 0) != (g->m_graph_style == 0)) continue;
      if (!g->m_visible || !g->m_sensitive || g->count() == 0 || g->m_draw_order != key) continue;
      if (request) {
        const int opt = g->m_tooltip_opt & 3;
        // The low two bits decide on tooltips: 0 gives none and 2 gives one just for a selected
        // graph. Moreover, once any object is selected, be it an axis or a text, unselected graphs
        // stay silent.
        if (opt == 0 || (opt == 2 && !g->m_selected) || (any_selected && !g->m_selected)) continue;
      }
      if (g->hit_test(c, point, request)) return *it;
    }
  return gobject_graph();
}

void graph_data_container::build_tooltip(const gobject_graph_impl& g, const point_2<double>& data,
                                         const point_2<double>& previous, POINT position,
                                         graph_tooltip_request* request) {
  // Without a place for the result or without both axes there is nothing to build, and the owner
  // is not asked either.
  if (!request || !request->info || !g.m_x_axis || !g.m_y_axis) return;
  graph_tooltip_info info;
  info.graph = gobject_graph(const_cast<gobject_graph_impl*>(&g));
  info.point = data;
  info.position = position;
  const gobject_axis_impl& x = *g.m_x_axis;
  const gobject_axis_impl& y = *g.m_y_axis;
  // A title set on the series wins over the axis title. For units a flag decides instead of
  // emptiness, so a tooltip unit deliberately set to nothing hides the axis unit.
  info.x_title = (g.m_x_title.empty() ? x.m_title : g.m_x_title).c_str();
  info.x_value = x.label_text(data.x, previous.x, 2, nullptr).c_str();
  info.x_unit = (x.m_tooltip_unit_set ? x.m_tooltip_unit : x.m_unit).c_str();
  info.y_title = (g.m_y_title.empty() ? y.m_title : g.m_y_title).c_str();
  info.y_value = y.label_text(data.y, previous.y, 2, nullptr).c_str();
  info.y_unit = (y.m_tooltip_unit_set ? y.m_tooltip_unit : y.m_unit).c_str();
  // The owner sees the finished texts and may change them or supply the extra field. The output
  // must therefore be filled after this call, not before.
  if (m_events) m_events->OnDisplayToolTip(info);
  CKeloToolTipCtrl::tooltip_info& out = *request->info;
  auto u16 = [](const CKeloString& s) { return std::u16string(s.GetString()); };
  // Bit 0x100 shares the option word with the tooltip mode tested in find_graph. It puts the
  // series name on a line of its own, ahead of the values.
  if ((g.m_tooltip_opt & 0x100) && !g.m_name.empty()) out.append_field(g.m_name, u"", u"");
  out.append_field(u16(info.x_title), u16(info.x_value), u16(info.x_unit));
  out.append_field(u16(info.y_title), u16(info.y_value), u16(info.y_unit));
  // The extra line needs both a title and a value; its unit may be empty.
  if (!info.extra_title.IsEmpty() && !info.extra_value.IsEmpty())
    out.append_field(u16(info.extra_title), u16(info.extra_value), u16(info.extra_unit));
}

}  // namespace Kelo
