#pragma once
// The window-free part of the editable x-y graph: the borrowed point lists,
// the view state (origin, scale, zoom, right axis), the transforms between
// graph values and pixels, fitting and zooming, the editing ranges, the
// extra content and the point-list utilities. The window adds painting and
// input on top of it.
#include <map>
#include <set>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/win_types.h"
#include "ui/controls/item_list_ctrl.h"
#include "ui/graph/editable_graph_point.h"
#include "ui/graph/graph_style.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloEditableGraphView;

// One drawing pass (or one transform query): target, resolution and areas.
struct KELOVIEW_API KeloEGraphDrawContext {
  kwin::canvas* dc = nullptr;
  int dpi = 96;
  kwin::RECT client;
  kwin::SIZE size;
  kwin::RECT graph_area;
  int printing = 0;

  KeloEGraphDrawContext() = default;
  // Screen resolution, the view's client rectangle and graph area.
  explicit KeloEGraphDrawContext(const CKeloEditableGraphView& view);
  // A length given for 96 dpi at this context's resolution.
  int p2p(int v) const { return dpi * v / 96; }
  // A square of half size 3 (at 96 dpi) in the current pen and brush.
  void DrawPoint(const kwin::POINT& p) const;
  // A marker 4 pixels (at 96 dpi) in size.
  void DrawMarker(const kwin::POINT& p, point_marker_type type) const;
};

// Told about every change; implemented by the graph's owner.
class KELOVIEW_API IKeloEditableGraph {
 public:
  virtual void OnGraph_ScaleChanged(double zoom) = 0;
  virtual void OnGraph_SelectionChanged(bool point_mode, editable_graph_selection& selection) = 0;
  virtual void OnGraph_BeforeMovePoints(const editable_graph_selection& selection) = 0;
  virtual void OnGraph_AfterMovePoints(const editable_graph_selection& selection) = 0;
  virtual editable_graph_point OnGraph_InsertPoint(const editable_graph_point& before,
                                                   const point_2<double>& position) = 0;
  virtual bool OnGraph_DeletePoints(const editable_graph_selection& selection) = 0;
  virtual void OnGraph_DrawPoints(KeloEGraphDrawContext& ctx, const editable_graph_point& point,
                                  const kwin::POINT& pixel, bool edited) const = 0;
  virtual void OnGraph_Draw(KeloEGraphDrawContext& ctx) const = 0;
  virtual void OnGraph_PointsChanged() = 0;
  virtual bool OnGraph_GetPointLineStyle(const editable_graph_point& end, shape_line_style& style) const = 0;
  virtual void OnGraph_GetRightDataRange(CValueRange<double>& range) = 0;
  virtual void OnGraph_DrawRightData(KeloEGraphDrawContext& ctx) const = 0;
  virtual void OnGraph_GetExtDataBounds(rect_2<double>& bounds) const = 0;
  virtual bool OnGraph_GetXAxisText(CKeloString& text, double value) const = 0;
  virtual bool OnGraph_GetYAxisText(CKeloString& text, double value) const = 0;
  virtual void OnGraph_MouseMove(const kwin::POINT& pixel, const point_2<double>& value) = 0;

 protected:
  ~IKeloEditableGraph() = default;
};

class KELOVIEW_API CKeloEditableGraphView {
 public:
  // Edit flags.
  enum : int { edit_no_insert = 1, edit_no_delete = 2, edit_lock_y = 4, edit_lock_x = 8 };
  // Cursor modes.
  enum : int { cursor_point = 0, cursor_segment = 1, cursor_scroll = 2 };

  explicit CKeloEditableGraphView(IKeloEditableGraph& owner);
  virtual ~CKeloEditableGraphView();
  CKeloEditableGraphView(const CKeloEditableGraphView&) = delete;
  CKeloEditableGraphView& operator=(const CKeloEditableGraphView&) = delete;

  // --- data ---------------------------------------------------------------
  void set_edit_data(editable_graph_points* points, editable_graph_points* reference, bool fit, bool reset_ranges);
  void clear_edit_data();
  // Never null: a missing list reads as the shared empty one.
  editable_graph_points& points() const { return m_points ? *m_points : m_empty_points; }
  editable_graph_points& original_points() const { return m_original ? *m_original : m_empty_points; }

  // Data bounds: equal bounds are widened by 0.5 each way, and the owner may
  // widen them further; an empty curve gives the zero rectangle.
  rect_2<double> get_bounds() const;
  // The plain minimum and maximum (zero rectangle for an empty list).
  static rect_2<double> get_bounds(const editable_graph_points& points);

  // --- view ----------------------------------------------------------------
  // The client size in pixels; refits the scales while in fit mode.
  void set_client_size(int width, int height);
  // Margins in pixels (the window measures them from its font).
  void set_margins(int left, int bottom, int top, int right);
  void fit();
  void aspect_fit();
  // Display ratio y : x; a ratio not positive in both parts is refused.
  bool set_scale(const vector_2<double>& ratio);
  // Zooms about a pixel, keeping its value; zooms outside [0.01, 100] are ignored.
  void rescale(const kwin::POINT& anchor, double zoom);
  void calc_pitch();
  kwin::POINT graph_center() const;
  void set_y_axis_fixed_scale(bool fixed);
  void show_right_axis(bool show);
  // Lays the right axis over [min, max] for a drawing pass.
  void calc_right_axis(const KeloEGraphDrawContext& ctx, double min, double max);
  // Lays the y axis over the extra curves (y-fixed-scale mode).
  void calc_ext_graphs_axis(const KeloEGraphDrawContext& ctx);

  const point_2<double>& origin() const { return m_origin; }
  const vector_2<double>& pitch() const { return m_pitch; }
  const vector_2<double>& scale() const { return m_scale; }
  double base_scale() const { return m_zoom; }
  double right_origin() const { return m_right_origin; }
  double right_pitch() const { return m_right_pitch; }
  double right_scale() const { return m_right_scale; }
  bool right_axis_shown() const { return m_right_axis; }
  bool fit_mode() const { return m_fit_mode; }
  bool y_fixed_scale() const { return m_y_fixed_scale; }
  const vector_2<double>& span() const { return m_span; }
  kwin::RECT client_rect() const { return {0, 0, m_client.cx, m_client.cy}; }
  kwin::RECT screen_graph_area() const;
  int get_cursor_mode() const { return m_cursor_mode; }

  // --- transforms ----------------------------------------------------------
  int g2p_x(const KeloEGraphDrawContext& ctx, double x) const;
  int g2p_y(const KeloEGraphDrawContext& ctx, double y) const;
  int g2p_y_right(const KeloEGraphDrawContext& ctx, double y) const;
  kwin::POINT g2p(const KeloEGraphDrawContext& ctx, const point_2<double>& p) const;
  kwin::POINT g2p_right(const KeloEGraphDrawContext& ctx, const point_2<double>& p) const;
  double p2g_x(const KeloEGraphDrawContext& ctx, int px) const { return dp2g_x(ctx, px); }
  double p2g_y(const KeloEGraphDrawContext& ctx, int py) const { return dp2g_y(ctx, py); }
  double p2g_y_right(const KeloEGraphDrawContext& ctx, int py) const;
  double dp2g_x(const KeloEGraphDrawContext& ctx, double px) const;
  double dp2g_y(const KeloEGraphDrawContext& ctx, double py) const;
  point_2<double> p2g(const KeloEGraphDrawContext& ctx, const kwin::POINT& p) const;
  point_2<double> dp2g(const KeloEGraphDrawContext& ctx, const point_2<double>& p) const;
  point_2<double> p2g_right(const KeloEGraphDrawContext& ctx, const kwin::POINT& p) const;
  // (left, bottom) to (right, top): min below max.
  rect_2<double> p2g(const KeloEGraphDrawContext& ctx, const kwin::RECT& r) const;
  rect_2<double> p2g_right(const KeloEGraphDrawContext& ctx, const kwin::RECT& r) const;
  static point_2<double> toPoint2d(const kwin::POINT& p) { return {double(p.x), double(p.y)}; }

  // --- labels and styles -----------------------------------------------------
  void set_x_axis_label(const CKeloString& name, const CKeloString& unit);
  void set_y_axis_label(const CKeloString& name, const CKeloString& unit);
  void set_right_axis_label(const CKeloString& name, const CKeloString& unit);
  const KeloEditableGraphAxisLabel& xAxisLabel() const { return m_x_label; }
  const KeloEditableGraphAxisLabel& yAxisLabel() const { return m_y_label; }
  const KeloEditableGraphAxisLabel& rightAxisLabel() const { return m_right_label; }
  void set_edit_linestyle(const shape_line_style& s);
  void set_original_linestyle(const shape_line_style& s);
  const shape_line_style& edit_linestyle() const { return m_edit_style; }
  const shape_line_style& original_linestyle() const { return m_original_style; }

  // --- editing bounds ------------------------------------------------------------
  const CValueRange<double>& XRange() const { return m_x_range; }
  const CValueRange<double>& YRange() const { return m_y_range; }
  void SetXRange(const CValueRange<double>& r) { m_x_range = r; }
  void SetYRange(const CValueRange<double>& r) { m_y_range = r; }
  int GetEditFlags() const { return m_edit_flags; }
  void SetEditFlags(int flags) { m_edit_flags = flags; }

  // --- extra content ---------------------------------------------------------------
  void append_ext_graph(const CKeloString& key, const CKeloString& name, const std::vector<point_2<double>>& points,
                        const shape_line_style& style, int step, bool values);
  void remove_ext_graph(const CKeloString& key);
  bool set_ext_graph_points(const CKeloString& key, const std::vector<point_2<double>>& points);
  void remove_all_ext();
  void append_vertical_line(double x, const shape_line_style& style);
  void remove_all_vertical_line();
  void append_text_box(const point_2<double>& position, const CKeloString& text, std::uint32_t background);
  void remove_all_text_box();
  const std::map<CKeloString, CKeloEditableGraphExtGraphData>& ext_graphs() const { return m_ext; }
  const std::vector<KeloEditableGraphVerticalLine>& vertical_lines() const { return m_vlines; }
  const std::vector<KeloEditableGraphTextBox>& text_boxes() const { return m_text_boxes; }

  // --- linking ---------------------------------------------------------------------------
  // The partner's x axis follows this view's.
  void set_link_ctrl(CKeloEditableGraphView* other, bool flag);
  void apply_link_ctrl();
  CKeloEditableGraphView* link_ctrl() const { return m_link; }
  bool link_flag() const { return m_link_flag; }

  const editable_graph_selection& selected() const { return m_selected; }

  // --- point-list utilities ------------------------------------------------------------------
  static void set_work_flag(editable_graph_points& points, bool flag);
  // True when some points are flagged and they form one unbroken run.
  static bool check_consecutive_flags(const editable_graph_points& points);
  // Moves the curve so its first point is at (0, 0).
  static void normalize_position(editable_graph_points& points);
  // Maps the curve into the unit square by its bounds.
  static void normalize(editable_graph_points& points);
  static void enum_unique_x(const editable_graph_points& points, std::set<double>& xs);
  // Linear interpolation, flat beyond the ends.
  static bool get_y(const editable_graph_points& points, double x, double& y);
  // True when every x is strictly above the one before (false when empty).
  static bool is_x_monotonically(const editable_graph_points& points);
  // Blends two curves by arc length: t 0 gives a, t 1 gives b.
  static bool merge(const editable_graph_points& a, const editable_graph_points& b, double t,
                    polyline_2<point_2<double>>& out);

 protected:
  // Marks the picture stale; the window repaints.
  virtual void refresh() {}

  IKeloEditableGraph& m_owner;
  editable_graph_points* m_points = nullptr;
  editable_graph_points* m_original = nullptr;
  point_2<double> m_origin{0, 0};
  vector_2<double> m_pitch{100, 100};
  vector_2<double> m_scale{1.0, 1.0};
  vector_2<double> m_span{0, 0};
  double m_right_origin = 0, m_right_pitch = 0.1, m_right_scale = 1.0;
  double m_zoom = 1.0;
  int m_cursor_mode = cursor_scroll;
  int m_select_kind = 0;
  editable_graph_selection m_selected;
  bool m_fit_mode = false;
  bool m_redraw_pending = false;
  kwin::SIZE m_client;
  int m_margin_left = 0, m_margin_bottom = 0, m_margin_top = 0, m_margin_right = 16;
  bool m_right_axis = false;
  shape_line_style m_edit_style{0, 0, {0, 0, 0, 255}};
  shape_line_style m_original_style{0, 0, {0, 0, 0, 255}};
  CKeloEditableGraphView* m_link = nullptr;
  bool m_link_flag = false;
  KeloEditableGraphAxisLabel m_x_label, m_y_label, m_right_label;
  bool m_y_fixed_scale = false;
  std::map<CKeloString, CKeloEditableGraphExtGraphData> m_ext;
  std::vector<KeloEditableGraphVerticalLine> m_vlines;
  std::vector<KeloEditableGraphTextBox> m_text_boxes;
  CValueRange<double> m_x_range{-10000, 10000};
  CValueRange<double> m_y_range{-100, 10000};
  int m_edit_flags = 0;

  static editable_graph_points m_empty_points;

 protected:
  double sx() const { return m_scale.x * m_zoom; }
  double sy() const { return m_y_fixed_scale ? m_scale.y : m_scale.y * m_zoom; }
  // The 5 % margins fit uses, 1 for a zero width.
  static vector_2<double> fit_margins(const rect_2<double>& b);
  void fit_scales(const rect_2<double>& b);
  void fit_x_axis(const rect_2<double>& b, const vector_2<double>& m);
};

}  // namespace Kelo
