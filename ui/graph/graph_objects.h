/*
 * Declares two parallel class families: handles that are cheap to copy, and the _impl objects that
 * carry the state and the virtual drawing, measuring and hit-testing methods. A handle method
 * calls impl() to get from the stored base pointer to the right class and works on the public
 * fields there. Objects find their container through m_owner, a series refers to its two axes, and
 * a group and its series refer to each other. Painting passes a graph_draw_context through the
 * objects, while tick texts and tooltips use a handler interface and small records.
 */
#pragma once
// The retained chart objects of a graph control: value handles (one counted
// pointer each) over implementation objects owned by the control's
// container. Every change that affects the picture asks the container for
// a redraw. Operations on an empty handle do nothing and answer false, 0 or
// the empty value.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/value_types.h"
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/canvas.h"
#include "ui/controls/mem_dc.h"
#include "ui/graph/graph_context.h"
#include "ui/graph/graph_style.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Used through pointers in this header, so the name is enough and the container's own header need
// not be included.
class graph_data_container;
class gobject_axis;
class gobject_graph;
struct graph_tooltip_request;
struct guide_label_context;

// --- implementation objects ------------------------------------------------

enum class graph_kind { axis, graph, fill, text, background, group };

class KELOVIEW_API graph_object_impl : public reference_counter_impl<graph_object_impl> {
 public:
  // Virtual because counts are released through graph_object_impl pointers, whatever derived class
  // stands behind them.
  virtual ~graph_object_impl();
  // The room the object needs outside the plot (axes only).
  virtual void measure(kwin::SIZE& out, graph_draw_context& context);
  virtual void draw(graph_draw_context& context);
  virtual void layout(graph_draw_context& context);

  // Tells a holder of a base pointer which class is behind it. gobject_graph::impl() relies on it
  // before casting, and zorder() uses it to choose the list.
  graph_kind kind() const { return m_kind; }
  // Asks the owning container for a redraw (nothing without one).
  void request_redraw() const;

  // The state is public so that the handles can edit it. They add the null check and the redraw
  // request; code that writes a field directly has to see to both itself.
  bool m_visible = true;
  bool m_selected = false;
  std::u16string m_name;
  // A back pointer without ownership. Null is a legal state: redraw requests are then dropped,
  // zorder() has nothing to do and the pixel conversions of the axis handle answer 0.
  graph_data_container* m_owner = nullptr;

 protected:
  // The kind has to match the class being constructed, because casts elsewhere rely on it and it
  // has no setter. not_counted is handed to the counter base for objects whose lifetime must not
  // depend on references.
  explicit graph_object_impl(graph_kind kind, bool not_counted = false)
      : reference_counter_impl<graph_object_impl>(not_counted), m_kind(kind) {}

 private:
  graph_kind m_kind;
};

KELOVIEW_API void intrusive_ptr_add_ref(graph_object_impl* p);
KELOVIEW_API void intrusive_ptr_release(graph_object_impl* p);

// One class serves both directions; the constructor argument decides which one an object is.
// Scale, range and label settings sit side by side with the conversions between values and pixels
// that use them.
class KELOVIEW_API gobject_axis_impl : public graph_object_impl {
 public:
  gobject_axis_impl(bool x_axis);
  ~gobject_axis_impl() override;

  bool is_x() const { return m_x; }
  virtual void visible_range(double& min, double& max) const;
  // The mode accessors are virtual, and the handle uses them instead of the flags, so a derived
  // axis can react to a change or refuse it.
  virtual void set_reverse_mode(bool reverse) { m_reverse = reverse; }
  virtual bool is_reverse_mode() const { return m_reverse; }
  virtual void set_log_scale(bool log) { m_log_scale = log; }
  virtual bool is_log_scale() const { return m_log_scale; }
  // The pixel of the rightmost tick inside the plot (x axes; y axes 0).
  virtual int last_tick_position(graph_draw_context& context) const;
  // The zero line across the plot, when it is inside.
  virtual void draw_zero_line(graph_draw_context& context) const;
  // Answers a whole pixel while p2g() answers a double, so converting a value to a pixel and back
  // gives a nearby value, not necessarily the same one.
  virtual int g2p(const graph_draw_context& context, double value) const;
  virtual double p2g(const graph_draw_context& context, int pixel) const;
  virtual int g2ps(const graph_draw_context& context, double length) const;
  virtual bool hit_test(kwin::POINT point) const;

  void measure(kwin::SIZE& out, graph_draw_context& context) override;
  void draw(graph_draw_context& context) override;
  void layout(graph_draw_context& context) override;

  // Half a pitch when the axis is "useful" (bars sit between ticks).
  double half_pitch() const { return m_usefulness != 0 ? m_pitch / 2 : 0.0; }
  // The first tick value and the last value ticks may reach.
  double first_tick() const;
  // Reaches two pitches past the range: with a first tick of 0, a range of 10 and a pitch of 1 the
  // limit is 12.
  double tick_limit() const { return first_tick() + m_range + 2 * m_pitch; }
  // Tick values whose pixels are inside [lo, hi] of the axis direction; the
  // loop stops when a step no longer advances or past one tick per pixel.
  std::vector<double> tick_values(const graph_draw_context& context) const;
  // The label text of a value (mode 0 tick label, 1 size probe, 2 tooltip).
  std::u16string label_text(double value, double previous, int mode, const guide_label_context* label) const;
  kwin::SIZE label_probe(kwin::canvas& dc, int dpi);
  std::u16string display_title_text() const;
  int automatic_precision(int start) const;

  // Holds a gobject_axis::axis_range_mode as a plain int, because that enum is declared further
  // down, inside the handle class. m_align, m_guide_text_align and m_usefulness are ints for the
  // same reason.
  int m_range_mode = 0;
  // A new axis starts at 0 and spans 10 units with a pitch of 1.
  double m_origin = 0, m_range = 10, m_pitch = 1;
  // A second set of the same three values. set_default_origin() and set_default_range() write here
  // and leave the live values above alone.
  double m_default_origin = 0, m_default_range = 10, m_default_pitch = 1;
  // Pixels per unit, as set_scale() calculates it, so 50 makes one unit 50 pixels long.
  double m_scale = 50;
  int m_align = 0;
  std::u16string m_title = u"Axis";
  std::u16string m_unit, m_tooltip_unit;
  // Separates "no tooltip unit given" from a given text. While it is false, get_tooltip_unit()
  // answers m_unit and m_tooltip_unit has no meaning.
  bool m_tooltip_unit_set = false;
  bool m_display_title = true, m_display_guide = true, m_display_guide_line = false,
       m_display_emphasis_guide_line = false;
  double m_tick_length = 1.5;
  int m_guide_text_align = 0;
  int m_guide_precision = 1;
  graph_font m_title_font, m_guide_font;
  kwin::COLORREF m_guide_text_color = 0, m_title_text_color = 0;
  double m_scroll_min = 0, m_scroll_max = 100;
  bool m_absolute_time = false;
  // Belongs with m_absolute_time and m_ms_per_unit; set_absolute_time() replaces the three
  // together.
  systime m_base_time = 0;
  double m_ms_per_unit = 1.0;
  // Naming the class here also declares it in the namespace, ahead of its definition below. The
  // axis does not own the handler and does not delete it.
  class guide_text_handler_base* m_guide_text_handler = nullptr;
  int m_usefulness = 0;
  // Together with m_scale_units, the pair from which set_scale(int, double) worked out m_scale.
  int m_scale_pixels = 1;
  double m_scale_units = 1.0;
  bool m_zero_line = false, m_zero_line_on_top = false;
  // CLR_INVALID is not a real colour; it marks that set_zero_line() has not supplied one yet.
  kwin::COLORREF m_zero_line_color = kwin::CLR_INVALID;
  shape_line_style m_guide_line_style, m_axis_line_style, m_emphasis_line_style;
  bool m_display_axis = true;
  kwin::RECT m_axis_area;
  bool m_edit_range = false;
  bool m_log_scale = false;
  double m_guide_text_scale = 1.0;

 private:
  void draw_x(graph_draw_context& context);
  void draw_y(graph_draw_context& context);
  // Set by the constructor and given no setter, so an axis keeps its direction for life.
  bool m_x;
  bool m_reverse = false;
};

class gobject_group_impl;

// The common part of a series: its axes, look, options and group link. How points are stored,
// collected and hit is left to derived classes. points() must answer one contiguous array, because
// gobject_graph::operator[] indexes it directly.
class KELOVIEW_API gobject_graph_impl : public graph_object_impl {
 public:
  // A series that is not counted lives for ever (the plot-edge stand-ins).
  gobject_graph_impl(gobject_axis_impl* x, gobject_axis_impl* y, bool not_counted = false);
  ~gobject_graph_impl() override;

  virtual void collect_points(graph_draw_context& context, std::vector<kwin::POINT>& out) = 0;
  virtual void collect_fill_polygon(graph_draw_context& context, std::vector<kwin::POINT>& out) = 0;
  virtual void push_back(const point_2<double>& p, bool connected) = 0;
  virtual void push_back(const point_2<double>& p) = 0;
  virtual void append(const point_2<double>* points, const bool* flags, std::size_t n) = 0;
  virtual void append(const point_2<double>* points, std::size_t n) = 0;
  virtual void clear() = 0;
  virtual void reserve(std::size_t n, bool with_flags) = 0;
  virtual const point_2<double>* points() const = 0;
  // May be null even when there are points, so a caller has to test the pointer before reading a
  // flag.
  virtual const std::uint8_t* edges() const = 0;
  virtual std::size_t count() const = 0;
  virtual void get_data_range(double& x0, double& x1, double& y0, double& y1) const = 0;
  virtual bool get_y_data_range(double x0, double x1, double& y0, double& y1) const = 0;
  virtual bool hit_test(graph_draw_context& context, kwin::POINT point, graph_tooltip_request* request) = 0;

  // Plain pointers, in contrast to the counted links a fill keeps to its objects. Somebody else
  // has to keep the axes alive for as long as the series exists.
  gobject_axis_impl* m_x_axis;
  gobject_axis_impl* m_y_axis;
  std::u16string m_x_title, m_y_title;
  // Equals gobject_graph::style_line_markers. As in the axis, most options are ints because the
  // enums belong to handle classes that are declared later.
  int m_graph_style = 2;
  point_marker_type m_marker_style = marker_square;
  // set_marker_size() keeps this between 3 and 16; a direct write is not limited.
  int m_marker_size = 5;
  shape_line_style m_marker_line_style{0, 1, {0, 0, 255, 255}};
  shape_line_style m_line_style{0, 1, {0, 0, 255, 255}};
  shape_fill_style m_fill_style{0, 0, {0, 255, 255, 255}};
  int m_bar_gradation = 0;
  // Equals gobject_graph::order_after_fills, and it is also what get_draw_order() answers for an
  // empty handle.
  int m_draw_order = 1;
  // Equals gobject_graph::tooltip_on, so a new series has tooltips switched on without further
  // bits.
  int m_tooltip_opt = 1;
  double m_bar_width = 0;
  double m_bar_width_ratio = 0.5;
  // Not null exactly while the group's m_members has an entry for this series. Writing it by hand
  // would break that pairing, so membership should go through the group.
  gobject_group_impl* m_group = nullptr;
  bool m_sensitive = true;
  bool m_edge_mode = false;
  graph_font m_label_font;
  int m_marker_index_origin = -1;
};

// Keeps the points in one vector and the optional connection flags in a second one beside it. The
// inherited constructors keep the not_counted choice available.
class KELOVIEW_API gobject_graph_pointarray_impl : public gobject_graph_impl {
 public:
  using gobject_graph_impl::gobject_graph_impl;
  ~gobject_graph_pointarray_impl() override;

  void collect_points(graph_draw_context& context, std::vector<kwin::POINT>& out) override;
  void collect_fill_polygon(graph_draw_context& context, std::vector<kwin::POINT>& out) override;
  void push_back(const point_2<double>& p, bool connected) override;
  void push_back(const point_2<double>& p) override;
  void append(const point_2<double>* points, const bool* flags, std::size_t n) override;
  void append(const point_2<double>* points, std::size_t n) override;
  void clear() override;
  void reserve(std::size_t n, bool with_flags) override;
  // With no points, data() may or may not be null, so count() is the test for an empty series. The
  // address holds until the vector reallocates.
  const point_2<double>* points() const override { return m_points.data(); }
  // Flags are handed out only when there is one for each point. Three points with two flags, or no
  // points at all, give null, so a reader can index the flags with a point index without checking
  // the length.
  const std::uint8_t* edges() const override {
    return m_flags.size() == m_points.size() && !m_flags.empty() ? m_flags.data() : nullptr;
  }
  std::size_t count() const override { return m_points.size(); }
  void get_data_range(double& x0, double& x1, double& y0, double& y1) const override;
  bool get_y_data_range(double x0, double x1, double& y0, double& y1) const override;
  bool hit_test(graph_draw_context& context, kwin::POINT point, graph_tooltip_request* request) override;
  void draw(graph_draw_context& context) override;

  // The polyline through a point sink (the context's, or the given one).
  void polyline(graph_draw_context& context, graph_point_sink& sink) const;

 private:
  void widen(const point_2<double>& p);
  void draw_markers(graph_draw_context& context) const;
  void draw_index_labels(graph_draw_context& context) const;
  void draw_bars(graph_draw_context& context) const;
  bool segment_test(graph_draw_context& context, kwin::POINT point, graph_tooltip_request* request) const;
  bool marker_test(graph_draw_context& context, kwin::POINT point, graph_tooltip_request* request) const;
  bool bar_test(graph_draw_context& context, kwin::POINT point, graph_tooltip_request* request) const;
  void tooltip(const point_2<double>& data, const point_2<double>& previous, kwin::POINT position,
               graph_tooltip_request* request) const;

  double m_x_min = 0, m_x_max = 0, m_y_min = 0, m_y_max = 0;
  std::vector<point_2<double>> m_points;
  // Runs parallel to m_points and has meaning only at the same length; edges() hides it otherwise.
  std::vector<std::uint8_t> m_flags;
};

// Copying a handle shares the object: a change made through one copy is seen through the others.
// The derived handles add methods but no data of their own.
class KELOVIEW_API graph_object : public intrusive_ptr<graph_object_impl> {
 public:
  enum zorder_type { zorder_top = 0, zorder_bottom = 1 };
  graph_object() = default;
  // Explicit, so that a raw pointer does not turn into a counted handle unnoticed, for instance in
  // a function call.
  explicit graph_object(graph_object_impl* p) : intrusive_ptr<graph_object_impl>(p) {}
  virtual ~graph_object();
  graph_object(const graph_object&) = default;
  // The declared destructor would keep the compiler from generating the move operations. Without
  // these defaults a move would fall back to a copy and count up and down for nothing.
  graph_object(graph_object&&) noexcept = default;
  graph_object& operator=(const graph_object&) = default;
  graph_object& operator=(graph_object&&) noexcept = default;

  // A legend swatch (series and fills only).
  virtual void draw_legend(kwin::canvas* dc, const kwin::RECT& rect) const;

  // Looks at the stored pointer alone. For a series handle that holds another kind of object this
  // is false although impl() answers null.
  bool empty() const { return get() == nullptr; }
  bool set_visible(bool visible);
  bool is_visible() const;
  bool set_name(const char16_t* name);
  std::u16string get_name() const;
  bool zorder(zorder_type z);
  bool set_selected(bool selected);
  bool is_selected() const;
};

class KELOVIEW_API gobject_fill_impl : public graph_object_impl {
 public:
  gobject_fill_impl();
  ~gobject_fill_impl() override;
  void draw(graph_draw_context& context) override;

  // Counted links: the fill keeps both objects alive, even after the other handles to them are
  // gone.
  intrusive_ptr<graph_object_impl> m_graph_a, m_graph_b;
  int m_fill_mode = 0;
  shape_line_style m_line_style{0, 1, {0, 0, 0, 255}};
  shape_fill_style m_fill_style{0, 0, {255, 255, 255, 255}};
  bool m_geographical_gradation = false;
  bool m_polygon_mode = false;
};

class KELOVIEW_API gobject_text_impl : public graph_object_impl {
 public:
  gobject_text_impl();
  ~gobject_text_impl() override;
  void draw(graph_draw_context& context) override;

  std::u16string m_text;
  graph_font m_font;
  point_2<double> m_position{0, 0};
  int m_valign = 1, m_halign = 1;
  kwin::COLORREF m_text_color = 0;
  // Printed pages leave texts out unless they ask to be printed.
  bool m_printed = false;
  // Uncounted and null at first, so code that uses a text has to allow for missing axes, and the
  // axes must outlive the text.
  gobject_axis_impl* m_x_axis = nullptr;
  gobject_axis_impl* m_y_axis = nullptr;
};

// The full definition has to wait until gobject_axis is complete, since it holds two of those
// handles by value. The function type needs no more than the name.
struct custom_callback_func_params;
using custom_callback_func = void (*)(custom_callback_func_params&);

class KELOVIEW_API gobject_custom_background_impl : public graph_object_impl {
 public:
  gobject_custom_background_impl();
  ~gobject_custom_background_impl() override;
  void draw(graph_draw_context& context) override;

  CKeloMemDC m_surface;
  // Counted, unlike the axis pointers of a text or a series, so the background itself keeps its
  // axes alive.
  intrusive_ptr<graph_object_impl> m_x_axis, m_y_axis;
  custom_callback_func m_callback = nullptr;
  // The caller's own number, stored next to the callback and not interpreted by the setter.
  std::int64_t m_value = 0;
};

// Pure bookkeeping: it overrides none of the drawing methods and so takes no part in the picture
// itself.
class KELOVIEW_API gobject_group_impl : public graph_object_impl {
 public:
  gobject_group_impl();
  ~gobject_group_impl() override;
  // The member's index, or -1.
  std::int64_t index_of(const gobject_graph_impl* graph) const;
  void remove(gobject_graph_impl* graph);
  void clear_members();

  // Maps each member to its position in joining order. The positions run from 0 to size() - 1
  // without gaps, which remove() restores after a member leaves. The keys carry no count, so a
  // group does not keep its series alive.
  std::map<gobject_graph_impl*, std::uint64_t> m_members;
};

// --- records ----------------------------------------------------------------

struct graph_range {
  double min = 0, max = 0, pitch = 0;
};

// Describes the place a label is meant for. It travels by pointer and can be absent:
// get_value_string() passes null to label_text().
struct KELOVIEW_API guide_label_context {
  int index = 0;
  int label_width = 0, label_height = 0;
  double pitch_pixels = 0;
  // 96 is the Windows value for a display at 100 percent scaling.
  int dpi = 96;
};

// --- handles ------------------------------------------------------------------

// Supplies tick label texts: mode 0 tick label, 1 width probe, 2 tooltip.
class KELOVIEW_API guide_text_handler_base {
 public:
  virtual ~guide_text_handler_base();
  // The axis arrives as a handle, so an implementation can ask it for its unit, precision or
  // range. The text is returned through the last argument.
  virtual bool get_guide_text(const gobject_axis& axis, int mode, double value, double previous,
                              const guide_label_context* context, CKeloString& text) = 0;
};

class KELOVIEW_API gobject_axis : public graph_object {
 public:
  enum axis_range_mode { range_follow_plot = 0, range_fixed_scale = 1 };
  enum axis_align { align_normal = 0, align_opposite = 1 };
  enum axis_text_align { text_align_normal = 0, text_align_rotated = 1 };
  // half_pitch() tests for nonzero only, so usefulness_hidden yields half a pitch just as
  // usefulness_bars does.
  enum axis_usefulness { usefulness_none = 0, usefulness_bars = 1, usefulness_hidden = 2 };
  using guide_text_handler = guide_text_handler_base;

  gobject_axis() = default;
  explicit gobject_axis(gobject_axis_impl* p) : graph_object(p) {}
  // The cast is unchecked because the constructor accepts nothing but an axis object. Being const
  // protects the handle, not the object: the result can be written through, which is how the const
  // methods share the same access.
  gobject_axis_impl* impl() const { return static_cast<gobject_axis_impl*>(get()); }

  bool set_origin(double v);
  double get_origin() const;
  bool set_range(double range, double pitch);
  bool get_range(double& range, double& pitch) const;
  bool set_pitch(double pitch);
  double get_pitch() const;
  bool set_scale(int pixels, double units);
  bool set_scale(double scale);
  double get_scale() const;
  bool set_reverse_mode(bool reverse);
  bool is_reverse_mode() const;
  bool set_default_origin(double v);
  double get_default_origin() const;
  bool set_default_range(double range, double pitch);
  bool get_default_range(double& range, double& pitch) const;
  bool enable_edit_range(bool enable);
  bool is_edit_range_enabled() const;
  bool set_log_scale(bool log);
  bool is_log_scale() const;
  bool set_title(const char16_t* title);
  CKeloString get_title() const;
  bool set_unit(const char16_t* unit);
  CKeloString get_unit() const;
  CKeloString get_display_title_text() const;
  bool set_tooltip_unit(const char16_t* unit);
  CKeloString get_tooltip_unit() const;
  bool set_display_title(bool v);
  bool get_display_title() const;
  bool set_title_font(const char16_t* face, double points, int escapement);
  bool set_title_text_color(kwin::COLORREF c);
  bool set_display_guide(bool v);
  bool get_display_guide() const;
  bool set_display_guide_line(bool v);
  bool get_display_guide_line() const;
  bool set_display_emphasis_guide_line(bool v);
  bool get_display_emphasis_guide_line() const;
  bool set_guide_font(const char16_t* face, double points, int escapement);
  bool set_guide_text_color(kwin::COLORREF c);
  bool set_guide_text_align(axis_text_align align);
  bool set_guide_precision(int precision, bool automatic);
  int get_guide_precision() const;
  bool set_guide_text_handler(guide_text_handler* handler);
  bool set_guide_text_scale(double scale);
  double get_guide_text_scale() const;
  bool set_align(axis_align align);
  int get_align() const;
  bool set_range_mode(axis_range_mode mode);
  int get_range_mode() const;
  bool set_scroll_range(double min, double max);
  bool get_scroll_range(double& min, double& max) const;
  bool set_axis_usefulness(axis_usefulness u);
  bool set_absolute_time(bool on, const systime& base, double ms_per_unit);
  bool set_zero_line(bool show, kwin::COLORREF color, bool on_top);
  shape_line_style get_guide_line_style() const;
  bool set_guide_line_style(const shape_line_style& s);
  shape_line_style get_guide_line_emphasis_style() const;
  bool set_guide_line_emphasis_style(const shape_line_style& s);
  shape_line_style get_axis_line_style() const;
  bool set_axis_line_style(const shape_line_style& s);
  bool set_display_axis(bool v);
  bool get_display_axis() const;
  CKeloString get_value_string(double v) const;
  // With the geometry of the last on-screen paint.
  int g2p(double v) const;
  int g2ps(double v) const;
  double p2g(int pixel) const;
};

class KELOVIEW_API gobject_graph : public graph_object {
 public:
  enum graph_style { style_markers = 0, style_line = 1, style_line_markers = 2, style_bars = 3 };
  enum graph_bar_gradation { bar_plain = 0, bar_shaded = 1 };
  enum graph_draw_order { order_before_fills = 0, order_after_fills = 1 };
  // The low values choose when tooltips appear, and the two high ones are bits to add. For
  // example, tooltip_on | tooltip_name is 0x101. The setter takes an int because such a sum is not
  // one of the enumerators.
  enum graph_tooltip_opt {
    tooltip_none = 0, tooltip_on = 1, tooltip_selected = 2, tooltip_name = 0x100, tooltip_markers = 0x200
  };

  gobject_graph() = default;
  // Takes the base type, so a pointer of unknown kind can be wrapped and then tested through
  // impl().
  explicit gobject_graph(graph_object_impl* p) : graph_object(p) {}
  gobject_graph_impl* impl() const;

  void draw_legend(kwin::canvas* dc, const kwin::RECT& rect) const override;

  gobject_axis get_x_axis() const;
  gobject_axis get_y_axis() const;
  bool set_graph_style(graph_style s);
  int get_graph_style() const;
  bool set_marker_style(point_marker_type t);
  point_marker_type get_marker_style() const;
  bool set_marker_size(int size);
  int get_marker_size() const;
  bool set_marker_line_style(const shape_line_style& s);
  shape_line_style get_marker_line_style() const;
  bool set_line_style(const shape_line_style& s);
  shape_line_style get_line_style() const;
  bool set_fill_style(const shape_fill_style& s);
  shape_fill_style get_fill_style() const;
  bool set_bar_gradation(graph_bar_gradation g);
  bool push_back(const point_2<double>& p);
  bool push_back(const point_2<double>& p, bool connected);
  bool append(const point_2<double>* points, std::size_t n);
  bool append(const point_2<double>* points, const bool* flags, std::size_t n);
  bool clear();
  bool reserve(std::size_t n, bool with_flags);
  std::size_t count() const;
  const point_2<double>* points() const;
  const std::uint8_t* edges() const;
  // There is no check: the handle must hold a series and i must be below count(). The reference
  // points into the series and shares the lifetime limits of points().
  const point_2<double>& operator[](std::size_t i) const { return points()[i]; }
  bool get_data_range(double& x0, double& x1, double& y0, double& y1) const;
  bool get_y_data_range(const double& x0, const double& x1, double& y0, double& y1) const;
  bool set_draw_order(graph_draw_order order);
  int get_draw_order() const;
  bool set_tooltip_opt(int opt);
  int get_tooltip_opt() const;
  bool set_x_title(const char16_t* t);
  // Null for an empty handle, so test it before building a string from it. The axis titles are
  // returned as string objects instead.
  const char16_t* get_x_title() const;
  bool set_y_title(const char16_t* t);
  const char16_t* get_y_title() const;
  bool set_bar_width(double w);
  double get_bar_width() const;
  bool set_bar_width_ratio(double r);
  double get_bar_width_ratio() const;
  bool set_sensitive(bool v);
  bool is_sensitive() const;
  bool set_edge_mode(bool v);
  bool get_edge_mode() const;
  bool set_marker_index_origin(int origin);
  int get_marker_index_origin() const;
};

class KELOVIEW_API gobject_fill : public graph_object {
 public:
  gobject_fill() = default;
  explicit gobject_fill(gobject_fill_impl* p) : graph_object(p) {}
  gobject_fill_impl* impl() const { return static_cast<gobject_fill_impl*>(get()); }
  void draw_legend(kwin::canvas* dc, const kwin::RECT& rect) const override;
  bool set_line_style(const shape_line_style& s);
  shape_line_style get_line_style() const;
  bool set_fill_style(const shape_fill_style& s);
  shape_fill_style get_fill_style() const;
  bool set_geographical_gradation(bool v);
  bool set_polygon_mode(bool v);
  bool get_polygon_mode() const;
  // Can be read but not set through the handle; the class has no matching setter.
  int get_fill_mode() const;
};

class KELOVIEW_API gobject_text : public graph_object {
 public:
  gobject_text() = default;
  explicit gobject_text(gobject_text_impl* p) : graph_object(p) {}
  gobject_text_impl* impl() const { return static_cast<gobject_text_impl*>(get()); }
  bool set_font(const char16_t* face, double points, int escapement, bool bold);
  bool set_text_color(kwin::COLORREF c);
  bool set_text(const char16_t* text);
  bool set_position(const point_2<double>& p);
  bool set_valign(int v);
  bool set_halign(int h);
  bool set_printed(bool printed);
};

// Passed to the callback by reference. The two axis members are handles, so they hold their own
// counts while the record exists.
struct KELOVIEW_API custom_callback_func_params {
  CKeloScreenDC* dc = nullptr;
  kwin::SIZE size;
  gobject_axis x_axis, y_axis;
  bool resized = false;
  std::int64_t value = 0;
};

class KELOVIEW_API gobject_custom_background : public graph_object {
 public:
  gobject_custom_background() = default;
  explicit gobject_custom_background(gobject_custom_background_impl* p) : graph_object(p) {}
  gobject_custom_background_impl* impl() const { return static_cast<gobject_custom_background_impl*>(get()); }
  bool set_callback_function(custom_callback_func callback, std::int64_t value);
};

// Ties series together for shared bar settings and gives each an index. The group is a relation
// and not an owner: series must be kept alive elsewhere and leave by themselves when destroyed.
class KELOVIEW_API gobject_group : public graph_object {
 public:
  gobject_group() = default;
  explicit gobject_group(gobject_group_impl* p) : graph_object(p) {}
  gobject_group_impl* impl() const { return static_cast<gobject_group_impl*>(get()); }
  bool add_graph(const gobject_graph& graph);
  bool remove_graph(const gobject_graph& graph);
  bool clear();
  std::size_t count() const;
  // Acts on the current members once. The group stores no width, so a series added later keeps its
  // own.
  bool set_bar_width(double w);
  bool set_bar_width_ratio(double r);
};

// What the tooltip of a series shows; the owner may change any string.
struct KELOVIEW_API graph_tooltip_info {
  // A handle, so the series stays alive for as long as the record does.
  gobject_graph graph;
  point_2<double> point{0, 0};
  kwin::POINT position;
  CKeloString x_title, x_value, x_unit, y_title, y_value, y_unit, extra_title, extra_value, extra_unit;
};

}  // namespace Kelo
