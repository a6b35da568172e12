#pragma once
// The editable x-y graph's behaviour without a window: hit tests, point and
// segment selection, rubber bands, dragging selected points within the
// editing ranges (axis locks, auto-scroll), insertion on a segment,
// deletion, numeric offsets, panning, wheel zoom, keys, the cursor rule,
// undo and redo, and the drawing of the whole picture onto a canvas. What
// only a window can do (capture, timer, cursor, tooltip, focus, key state)
// goes through protected hooks that do nothing here; the window fills them.
#include <cstdint>
#include <string>

#include "platform/ui/canvas.h"
#include "ui/controls/tooltip_ctrl.h"
#include "ui/graph/editable_graph_view.h"
#include "ui/graph/style_draw.h"

namespace Kelo {

class CKeloUndoManager;
class CKeloPrintDC;

// A print at a given scale: target, resolution, page, and the view's
// origin and pixels per graph unit on it.
struct KELOVIEW_API CKeloEditableGraphPrintInfo {
  kwin::canvas* dc = nullptr;
  int dpi = 96;
  kwin::RECT page{0, 0, 0, 0};
  kwin::SIZE size{0, 0};
  point_2<double> origin{0, 0};
  vector_2<double> scale{1, 1};
};

class KELOVIEW_API CKeloEditableGraphEditor : public CKeloEditableGraphView {
 public:
  using hit_info = KeloEditableGraphHittestInfo;
  enum : int { lock_none = 0, lock_x = 1, lock_y = 2 };
  static constexpr std::uintptr_t auto_scroll_timer = 1;

  explicit CKeloEditableGraphEditor(IKeloEditableGraph& owner);
  ~CKeloEditableGraphEditor() override;

  // --- input; each answers whether it took the event -------------------------
  bool on_lbutton_down(std::uint32_t flags, const kwin::POINT& p);
  bool on_lbutton_up(std::uint32_t flags, const kwin::POINT& p);
  bool on_mouse_move(std::uint32_t flags, const kwin::POINT& p);
  // The wheel at a client point (the window converts the screen point and
  // forwards to a partner first).
  bool wheel_zoom(std::int16_t delta, const kwin::POINT& client);
  bool on_keydown(std::uint64_t key);
  bool on_keyup(std::uint64_t key);
  // Applies the cursor rule to the hover record; false leaves the default.
  bool apply_cursor_rule();
  // One tick of the auto-scroll timer.
  void on_auto_scroll_timer();

  // --- selection ------------------------------------------------------------
  bool IsPointSelectMode() const { return m_select_kind == 0; }
  void select(const hit_info& hit, bool toggle);
  void select(const rect_2<double>& r, bool toggle);
  void select(bool point_mode, const editable_graph_selection& set);
  bool release_select_all();
  bool is_selected(const editable_graph_point& p) const;
  bool set_cursor_mode(int mode);

  // --- hit tests (fixed pixels at 96 dpi on the client and graph area) --------
  bool hittest_point(const kwin::POINT& p, hit_info& hit) const;
  bool hittest_line_seg(const kwin::POINT& p, hit_info& hit) const;
  bool hittest_selected_point(const kwin::POINT& p, hit_info& hit) const;
  bool hittest_selected_line_seg(const kwin::POINT& p, hit_info& hit) const;
  void hittest(const kwin::POINT& p, hit_info& hit, bool ignore_selection) const;
  bool hittest_point(const editable_graph_point& point, hit_info& hit) const;
  std::size_t GetPointIndex(const kwin::POINT& p) const;

  // --- editing ----------------------------------------------------------------
  void DeletePoints();
  void move_offset(const vector_2<double>& offset);
  void begin_drag(const kwin::POINT& click, const KeloEGraphDrawContext& ctx, const hit_info& hit);
  void update_drag();
  void apply_drag();
  void start_auto_scroll();
  void update_auto_scroll();
  void stop_auto_scroll();
  void update_tooltip(const kwin::POINT& p);
  void update_cursor(const kwin::POINT& p);
  void update_cursor(const hit_info& hit);

  // --- undo ----------------------------------------------------------------------
  // Plays one session; the result is the modified flag that session restores.
  bool Undo(CKeloUndoManager& manager, bool modified);
  bool Redo(CKeloUndoManager& manager, bool modified);
  void BeginUndo();
  void AddUndoSelection(const KeloEditableGraphSelectInfo& record);
  void EndUndo();

  // --- drawing -----------------------------------------------------------------------
  // The whole picture into the context (screen or print).
  void draw(KeloEGraphDrawContext& ctx) const;
  void draw_right_graph_line(KeloEGraphDrawContext& ctx, const std::list<point_2<double>>& points) const;
  // The font (LOGFONT of the UI face) and the margins for a resolution; dpi
  // below 1 means the screen's 9-point font.
  void calc_font_size(kwin::canvas& dc, int dpi);
  kwin::RECT calc_graph_area(kwin::canvas& dc, const kwin::RECT& rect);
  const kwin::LOGFONTW& font() const { return m_font; }
  // The scale number of a length of `pixels` shown at pixels_per_unit
  // (graph units taken as metres).
  static double reduced_scale(int dpi, double pixels_per_unit, int pixels);
  static double calc_reduced_scale(int dpi, int a, int b);

  // --- printing (fonts and margins follow the target; the view comes back) ---
  // A job on the print document: one page fitted to the data under a title.
  bool print(CKeloPrintDC& printer, const CKeloString& document, const CKeloString& title);
  // Fitted to the page (title on top when not empty); printing marks on.
  bool draw_print(kwin::canvas& dc, const std::u16string& title, int dpi, kwin::SIZE page);
  // Fitted into an area of a canvas.
  void draw_print(kwin::canvas& dc, int dpi, const kwin::RECT& area, kwin::SIZE size);
  // At the requested origin and scale instead of fitting.
  void draw_print(const CKeloEditableGraphPrintInfo& info);

  // --- state ------------------------------------------------------------------------
  bool dragging() const { return m_dragging; }
  int axis_lock() const { return m_axis_lock; }
  const vector_2<double>& drag_offset() const { return m_drag_offset; }
  const point_2<double>& grabbed_point() const { return m_grab; }
  const hit_info& hover() const { return m_hover; }
  bool auto_scrolling() const { return m_auto_scroll; }
  int drag_threshold() const { return m_threshold; }
  kwin::POINT drag_start_pixel() const { return m_last; }
  kwin::POINT current_pixel() const { return m_current; }
  const point_2<double>& drag_start_value() const { return m_drag_start; }
  // The text of the drag tooltip's first line.
  static std::u16string move_tooltip_title();

 protected:
  // --- window services: nothing without a window ---------------------------------
  virtual void capture_mouse(bool /*capture*/) {}
  virtual void set_auto_scroll_timer(bool /*on*/) {}
  virtual void show_cursor(kwin::HICON /*cursor*/) {}
  virtual void show_tooltip(const CKeloToolTipCtrl::tooltip_info& /*info*/) {}
  virtual void hide_tooltip(int /*delay_ms*/) {}
  virtual bool key_held(kwin::UINT /*vk*/) const { return false; }
  virtual void take_focus() {}
  // Repaints the cached picture now (wheel zoom).
  virtual void redraw_now() {}
  virtual void suspend_redraw(bool /*suspend*/) {}

  // The drawing parts, in the order draw runs them.
  void draw_guide(KeloEGraphDrawContext& ctx) const;
  void draw_vertical_lines(KeloEGraphDrawContext& ctx) const;
  void draw_ext_graphs(KeloEGraphDrawContext& ctx) const;
  void draw_ext_graph(KeloEGraphDrawContext& ctx, const std::vector<point_2<double>>& points, bool values) const;
  void draw_graph_line(KeloEGraphDrawContext& ctx, const editable_graph_points& list, bool edited) const;
  void draw_graph_point(KeloEGraphDrawContext& ctx, const editable_graph_points& list, bool edited) const;
  void draw_graph_select_line(KeloEGraphDrawContext& ctx) const;
  void draw_graph_select_point(KeloEGraphDrawContext& ctx) const;
  void draw_graph_drag_line(KeloEGraphDrawContext& ctx) const;
  void draw_graph_drag_point(KeloEGraphDrawContext& ctx) const;
  void draw_text_boxs(KeloEGraphDrawContext& ctx) const;
  void draw_legend(KeloEGraphDrawContext& ctx, kwin::SIZE extent, int index,
                   const CKeloEditableGraphExtGraphData& data) const;
  void draw_scale_labels(KeloEGraphDrawContext& ctx) const;
  // Fits the data to the context's graph area for the pass, then draws.
  void draw_print(KeloEGraphDrawContext& ctx);
  kwin::RECT less_margins(const kwin::RECT& r) const;
  // Fonts and margins for the target; the page less them is the graph area.
  KeloEGraphDrawContext print_context(kwin::canvas& dc, int dpi, const kwin::RECT& page, kwin::SIZE size);
  class print_scope;

  bool m_dragging = false;
  kwin::POINT m_last{0, 0};     // pan: last position; drag: start position
  kwin::POINT m_current{0, 0};
  point_2<double> m_drag_start{0, 0};
  point_2<double> m_grab{0, 0};
  int m_threshold = 0;
  vector_2<double> m_drag_offset{0, 0};
  int m_axis_lock = lock_none;
  bool m_auto_scroll = false;
  bool m_band = false;  // the drag is a rubber band
  hit_info m_hover;
  editable_graph_selection m_undo_selection;
  kwin::LOGFONTW m_font;

 private:
  // Kind 1 or 2 from a fresh context.
  bool point_hit(const KeloEGraphDrawContext& ctx, const point_2<double>& v, const kwin::POINT& p) const;
  bool segment_hit(const KeloEGraphDrawContext& ctx, const rect_2<double>& box, const point_2<double>& a,
                   const point_2<double>& b, const kwin::POINT& p) const;
  void hit_curve(const kwin::POINT& p, hit_info& hit) const;
  void insert_on_segment(const kwin::POINT& click, const KeloEGraphDrawContext& ctx, const hit_info& hit);
  void report_selection();
};

}  // namespace Kelo
