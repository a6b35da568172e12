#pragma once
// Kelo::graph_data_container: the per-control owner of the chart objects.
// It keeps one list per kind (later entries drawn over earlier ones), the
// margins, the plot rectangle of the last layout and the geometry of the
// last on-screen paint for coordinate queries; it creates the objects,
// paints them, finds the series under a point and builds their tooltips.
// The window that shows it reaches it through graph_container_events.
#include <list>

#include "ui/controls/tooltip_ctrl.h"
#include "ui/graph/graph_objects.h"
#include "ui/keloview_export.h"

namespace Kelo {

// What the container asks of the window that shows it.
class KELOVIEW_API graph_container_events {
 public:
  virtual ~graph_container_events();
  // Invalidate the client area without erasing and paint at once.
  virtual void invalidate_and_update() {}
  virtual void recalc_scroll_info() {}
  virtual void change_scroll_pos() {}
  virtual void OnSelectedChanged(gobject_graph&) {}
  virtual void OnDisplayToolTip(graph_tooltip_info&) {}
};

struct graph_tooltip_request {
  CKeloToolTipCtrl::tooltip_info* info = nullptr;
  kwin::POINT position;
};

// Stand-ins for the plot's top edge and its bottom in create_fill.
KELOVIEW_API const gobject_graph& graph_top_x_axis();
KELOVIEW_API const gobject_graph& graph_bottom_x_axis();

class KELOVIEW_API graph_data_container {
 public:
  explicit graph_data_container(graph_container_events* owner = nullptr);
  ~graph_data_container();
  graph_data_container(const graph_data_container&) = delete;
  graph_data_container& operator=(const graph_data_container&) = delete;

  // --- objects ----------------------------------------------------------
  gobject_axis create_x_axis();
  gobject_axis create_y_axis();
  gobject_graph create_graph(gobject_axis& x, gobject_axis& y);
  gobject_fill create_fill(const gobject_graph& a, const gobject_graph& b);
  gobject_custom_background create_custom_background(gobject_axis& x, gobject_axis& y);
  gobject_text create_text(gobject_axis& x, gobject_axis& y);
  gobject_group create_group();
  void remove_graph(const gobject_graph& g);
  void remove_text(const gobject_text& t);
  void remove_group(const gobject_group& g);
  // Empties every list, releases the scroll axis and redraws.
  void clear();

  // --- state ---------------------------------------------------------------
  void set_redraw(bool redraw);
  bool get_redraw() const { return m_redraw; }
  // A redraw request: layout dirty, invalidate, paint, scroll bar.
  void request_redraw();
  rect_2<double> margin() const { return {{m_margin_left, m_margin_top}, {m_margin_right, m_margin_bottom}}; }
  void set_margin(double left, double top, double right, double bottom);
  void set_clipping(bool clip) { m_clipping = clip; }
  bool clipping() const { return m_clipping; }
  bool layout_dirty() const { return m_layout_dirty; }
  const kwin::RECT& plot_rect() const { return m_plot; }
  graph_container_events* events() const { return m_events; }
  bool m_tooltips_enabled = true;
  gobject_axis m_hscroll_axis;

  // --- drawing ---------------------------------------------------------------
  // A context for the surface at the given resolution (margins in pixels).
  graph_draw_context make_context(kwin::canvas* dc, kwin::SIZE size, int dpi = 96, bool printing = false) const;
  // The context of coordinate queries: the last on-screen paint at 96 dpi.
  graph_draw_context query_context() const;
  // The two-pass plot layout, then every axis's scale layout.
  void layout(graph_draw_context& context);
  void draw_axes(graph_draw_context& context);
  // Paints everything; with remember, keeps the surface for coordinate queries.
  void paint_container(kwin::canvas* dc, kwin::SIZE size, bool remember);
  // Paints at a resolution (printing: the layout always runs).
  void paint(graph_draw_context& context, bool remember);

  // --- hit tests -----------------------------------------------------------
  // The topmost hit series of that draw order, or an empty handle.
  gobject_graph find_graph(kwin::POINT point, int draw_order, graph_tooltip_request* request);
  // Builds a series' tooltip into the request (and lets the owner edit it).
  void build_tooltip(const gobject_graph_impl& graph, const point_2<double>& data, const point_2<double>& previous,
                     kwin::POINT position, graph_tooltip_request* request);

  // Lists in drawing order.
  std::list<gobject_axis> m_x_axes, m_y_axes;
  std::list<gobject_graph> m_graphs;
  std::list<gobject_fill> m_fills;
  std::list<gobject_custom_background> m_backgrounds;
  std::list<gobject_text> m_texts;
  std::list<gobject_group> m_groups;

 private:
  friend class graph_object;
  void notify_selected(graph_object_impl* object);

  graph_container_events* m_events;
  double m_margin_left = 3.0, m_margin_top = 3.0, m_margin_right = 3.0, m_margin_bottom = 3.0;
  bool m_clipping = true;
  bool m_redraw = true;
  bool m_layout_dirty = true;
  kwin::RECT m_plot;
  kwin::canvas* m_last_dc = nullptr;
  kwin::SIZE m_last_size;
};

// The elevation ramp colour of a value in metres (grey outside -10 .. 9000).
KELOVIEW_API kwin::COLORREF elevation_ramp_color(double metres);

}  // namespace Kelo
