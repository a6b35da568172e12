// Handles and the plain state of the implementation objects.
#include "ui/graph/graph_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ui/graph/graph_container.h"

namespace Kelo {

using namespace kwin;

// Carries out the calls made on chart handles by editing the implementation objects behind them. A
// typical setter fetches the implementation pointer, answers false when there is none, and then
// either compares, writes and asks for a redraw through change() or change_style(), or writes
// silently through store(). Redraw requests and coordinate queries travel from the object to its
// container through m_owner, and an object without one simply skips them. Groups and series point
// at each other with uncounted pointers, so the destructors on both sides undo the link before it
// can dangle.
graph_point_sink::~graph_point_sink() = default;
guide_text_handler_base::~guide_text_handler_base() = default;

// Rounds away from zero unless the fraction is below about 1e-8: 2.3 gives floor(3.29999999) = 3
// and -2.3 gives -3, while 2.0 gives floor(2.99999999) = 2. Adding slightly less than 1 keeps a
// value that is a tiny calculation error above a whole number from jumping to the next pixel.
int graph_round_pixel(double v) {
  constexpr double limit = 1 << 28;
  // NaN has to be caught before the clamp: its comparisons are false, so std::clamp would hand it
  // back unchanged, and converting NaN to int is undefined. It ends up at the low limit,
  // -268435456.
  if (std::isnan(v)) return -(1 << 28);
  const double r = v >= 0 ? std::floor(v + 0.99999999) : std::ceil(v - 0.99999999);
  // The clamp must precede the cast, because a double outside the int range has no defined
  // conversion. Both 1e12 and infinity become 268435456, which still leaves room to add up to
  // seven such values in a 32-bit int.
  return int(std::clamp(r, -limit, limit));
}

// --- implementation base -----------------------------------------------------

graph_object_impl::~graph_object_impl() = default;
// Neutral defaults for kinds that override nothing: no room taken, nothing drawn, nothing laid
// out. The group object lives entirely on these three.
void graph_object_impl::measure(SIZE& out, graph_draw_context&) { out = {0, 0}; }
void graph_object_impl::draw(graph_draw_context&) {}
void graph_object_impl::layout(graph_draw_context&) {}
// Const because it reaches through to the owner and leaves the object itself alone. An object can
// therefore be filled and styled before it has a container, without special handling in the
// setters.
void graph_object_impl::request_redraw() const {
  if (m_owner) m_owner->request_redraw();
}

// Free functions of the kind an intrusive pointer finds through the type of its argument. They
// take the base pointer, so one pair serves the derived implementations too.
void intrusive_ptr_add_ref(graph_object_impl* p) { p->add_ref(); }
void intrusive_ptr_release(graph_object_impl* p) { p->release_ref(); }

// The two directions differ here in m_x and in the escapement of the title font, 0 for an x axis
// and 900 for a y axis. The guide font starts with escapement 0 for both.
gobject_axis_impl::gobject_axis_impl(bool x_axis)
    : graph_object_impl(graph_kind::axis), m_title_font(90, x_axis ? 0 : 900), m_guide_font(90, 0), m_x(x_axis) {
  // The system colour is read once, at construction, and seeds the guide, axis and emphasis line
  // styles alike. Afterwards each style has its own setter.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const shape_line_style s{0, 1, {(unsigned char)GetRValue(face), (unsigned char)GetGValue(face),
                                  (unsigned char)GetBValue(face), 255}};
  m_guide_line_style = m_axis_line_style = m_emphasis_line_style = s;
}
gobject_axis_impl::~gobject_axis_impl() = default;

// The axes are stored as plain pointers without taking a count, so they have to outlive the
// series. Membership in a group is not decided here; m_group stays null until
// gobject_group::add_graph() sets it.
gobject_graph_impl::gobject_graph_impl(gobject_axis_impl* x, gobject_axis_impl* y, bool not_counted)
    : graph_object_impl(graph_kind::graph, not_counted), m_x_axis(x), m_y_axis(y) {}
gobject_graph_impl::~gobject_graph_impl() {
  // The group's map is keyed by the raw address of the series, so a dying series must take itself
  // out. Otherwise clear_members() or a group-wide bar setting would later write through a
  // dangling pointer.
  if (m_group) m_group->remove(this);
}
gobject_graph_pointarray_impl::~gobject_graph_pointarray_impl() = default;

gobject_fill_impl::gobject_fill_impl() : graph_object_impl(graph_kind::fill) {}
gobject_fill_impl::~gobject_fill_impl() = default;
gobject_text_impl::gobject_text_impl() : graph_object_impl(graph_kind::text) {}
gobject_text_impl::~gobject_text_impl() = default;
gobject_custom_background_impl::gobject_custom_background_impl() : graph_object_impl(graph_kind::background) {}
gobject_custom_background_impl::~gobject_custom_background_impl() = default;

gobject_group_impl::gobject_group_impl() : graph_object_impl(graph_kind::group) {}
// Members hold no count on their group and may live longer. Their m_group links have to be cut
// here, or a series destroyed afterwards would call remove() on a dead group.
gobject_group_impl::~gobject_group_impl() { clear_members(); }

std::int64_t gobject_group_impl::index_of(const gobject_graph_impl* graph) const {
  // The map key is a pointer to non-const, so const is cast away just for the lookup; the series
  // is not modified.
  auto it = m_members.find(const_cast<gobject_graph_impl*>(graph));
  return it == m_members.end() ? -1 : std::int64_t(it->second);
}

// Keeps the indices free of gaps. With A=0, B=1 and C=2, removing A lowers B to 0 and C to 1,
// while removing C leaves the others as they are. A series that is not a member is ignored, so its
// own m_group is not touched either.
void gobject_group_impl::remove(gobject_graph_impl* graph) {
  auto it = m_members.find(graph);
  if (it == m_members.end()) return;
  // Copied first, because erase() invalidates the iterator and the index is still needed for the
  // renumbering below.
  const std::uint64_t index = it->second;
  m_members.erase(it);
  graph->m_group = nullptr;
  // The map is ordered by address and not by index, so the later members can sit anywhere in it
  // and the whole map has to be walked.
  for (auto& m : m_members)
    if (m.second > index) --m.second;
}

// Cuts the links from the series to the group before emptying the map, since the map is how the
// group finds those series.
void gobject_group_impl::clear_members() {
  for (auto& m : m_members) m.first->m_group = nullptr;
  m_members.clear();
}

// --- graph_object --------------------------------------------------------------

graph_object::~graph_object() = default;
// Dispatch follows the class of the handle, not the kind of the object behind it. A plain
// graph_object copied from a gobject_graph lands here and draws nothing.
void graph_object::draw_legend(canvas*, const RECT&) const {}

// The result says whether the handle holds an object, not whether something changed: setting the
// current value again answers true without asking for a redraw. The setters below follow the same
// convention.
bool graph_object::set_visible(bool visible) {
  graph_object_impl* p = get();
  if (!p) return false;
  if (p->m_visible != visible) {
    p->m_visible = visible;
    p->request_redraw();
  }
  return true;
}
bool graph_object::is_visible() const { return get() && get()->m_visible; }

bool graph_object::set_name(const char16_t* name) {
  graph_object_impl* p = get();
  if (!p) return false;
  // Null is replaced first, because constructing a std::u16string from a null pointer is
  // undefined.
  const std::u16string n = name ? name : u"";
  if (p->m_name != n) {
    p->m_name = n;
    p->request_redraw();
  }
  return true;
}
std::u16string graph_object::get_name() const { return get() ? get()->m_name : std::u16string(); }

namespace {
// Finds the object in one of the container's lists and moves it to the end for zorder_top or to
// the front for zorder_bottom. Answers whether the object was in the list, even if it already
// stood in the right place.
template <class L>
bool relink(L& list, graph_object_impl* p, graph_object::zorder_type z) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == p) {
      // splice() relinks the existing node, so the stored element is neither copied nor released.
      // Returning straight after the move matters too, as stepping on from the moved position
      // would no longer follow the original order.
      if (z == graph_object::zorder_top) list.splice(list.end(), list, it);
      else if (z == graph_object::zorder_bottom) list.splice(list.begin(), list, it);
      return true;
    }
  return false;
}
}  // namespace

// Series are reordered among series and fills among fills, since each kind has its own list. Other
// kinds, and objects without a container, have no order to change; the call still answers true for
// them but asks for no redraw.
bool graph_object::zorder(zorder_type z) {
  graph_object_impl* p = get();
  if (!p) return false;
  graph_data_container* c = p->m_owner;
  if (!c) return true;
  bool found = false;
  if (p->kind() == graph_kind::graph) found = relink(c->m_graphs, p, z);
  else if (p->kind() == graph_kind::fill) found = relink(c->m_fills, p, z);
  if (found) c->request_redraw();
  return true;
}

// The container is told about a real change only, and after m_selected has its new value, so it
// can read the current state from the object. Selecting an already selected object sends no second
// notification.
bool graph_object::set_selected(bool selected) {
  graph_object_impl* p = get();
  if (!p) return false;
  if (p->m_selected != selected) {
    p->m_selected = selected;
    p->request_redraw();
    if (p->m_owner) p->m_owner->notify_selected(p);
  }
  return true;
}
bool graph_object::is_selected() const { return get() && get()->m_selected; }

// --- setters ------------------------------------------------------------------

namespace {
// Stores a value and requests a redraw when it changed.
template <class T>
bool change(graph_object_impl* p, T& field, const T& value) {
  // This test has to come before field is looked at: for an empty handle, field refers to the
  // shared object from scratch(), which must stay unwritten.
  if (!p) return false;
  // Written as !(a == b) so that the type needs no more than operator==. NaN is unequal to itself,
  // so storing NaN again still counts as a change and asks for another redraw.
  if (!(field == value)) {
    field = value;
    p->request_redraw();
  }
  return true;
}
// The silent counterpart of change(): no comparison and no redraw request. A setter that uses it
// shows its effect at the next paint that happens for some other reason.
template <class T>
bool store(graph_object_impl* p, T& field, const T& value) {
  if (!p) return false;
  field = value;
  return true;
}
// Styles are compared with same_style() instead of operator==, which is why lines and fills have
// their own overloads next to the change() template.
bool change_style(graph_object_impl* p, shape_line_style& field, const shape_line_style& value) {
  if (!p) return false;
  if (!same_style(field, value)) {
    field = value;
    p->request_redraw();
  }
  return true;
}
bool change_style(graph_object_impl* p, shape_fill_style& field, const shape_fill_style& value) {
  if (!p) return false;
  if (!same_style(field, value)) {
    field = value;
    p->request_redraw();
  }
  return true;
}
// The style getters answer these for an empty handle. They are returned by value, so a caller that
// edits the result does not alter the constants.
const shape_line_style empty_line_style{0, 1, {0, 0, 0, 255}};
const shape_fill_style empty_fill_style{0, 40, {0, 0, 0, 255}};
// Passes the text on as a null-terminated string, so a text with an embedded null character would
// end there.
CKeloString cs(const std::u16string& s) { return CKeloString(s.c_str()); }
}  // namespace

// Declares the local a that the axis methods below work with. The definition has no semicolon of
// its own, so a use reads as the statement AXIS; and the name is removed again after the last axis
// method.
#define AXIS gobject_axis_impl* a = impl()

// A throwaway target for setters on an empty handle.
template <class T>
static T& scratch() {
  // One object per type, shared by the setters of that type. It exists so that the conditional
  // expression in a setter has an lvalue in both branches to bind to T&. The helpers return on a
  // null object before writing, so it keeps its initial value.
  static T t{};
  return t;
}

bool gobject_axis::set_origin(double v) { AXIS; return change(a, a ? a->m_origin : scratch<double>(), v); }
double gobject_axis::get_origin() const { AXIS; return a ? a->m_origin : 0; }
// Range and pitch are compared and stored together, so changing both costs one redraw request and
// no paint can fall between the two writes.
bool gobject_axis::set_range(double range, double pitch) {
  AXIS;
  if (!a) return false;
  if (a->m_range != range || a->m_pitch != pitch) {
    a->m_range = range;
    a->m_pitch = pitch;
    a->request_redraw();
  }
  return true;
}
// When the answer is false, both output arguments keep what the caller had in them.
bool gobject_axis::get_range(double& range, double& pitch) const {
  AXIS;
  if (!a) return false;
  range = a->m_range;
  pitch = a->m_pitch;
  return true;
}
// !(pitch > 0) also refuses NaN, which a test for pitch <= 0 would let through. False can
// therefore mean a refused value here, not just an empty handle.
bool gobject_axis::set_pitch(double pitch) {
  AXIS;
  if (!a || !(pitch > 0)) return false;
  return change(a, a->m_pitch, pitch);
}
double gobject_axis::get_pitch() const { AXIS; return a ? a->m_pitch : 0; }
// The scale is the number of pixels per unit: 100 pixels for 4.0 units store 25. The quotient
// alone decides whether something changed, so a following call with 50 and 2.0 is no change and
// leaves the stored pair at 100 and 4.0.
bool gobject_axis::set_scale(int pixels, double units) {
  AXIS;
  if (!a) return false;
  const double scale = pixels / units;
  if (scale != a->m_scale) {
    a->m_scale = scale;
    a->m_scale_units = units;
    a->m_scale_pixels = pixels;
    a->request_redraw();
  }
  return true;
}
// Replaces the quotient alone; m_scale_pixels and m_scale_units keep what the two-argument
// overload stored.
bool gobject_axis::set_scale(double scale) { AXIS; return change(a, a ? a->m_scale : scratch<double>(), scale); }
// An empty handle reads as 1.0 here, which is neither 0 nor the 50 a new axis starts with.
double gobject_axis::get_scale() const { AXIS; return a ? a->m_scale : 1.0; }
// Reads and writes through the virtual accessors instead of m_reverse, so an axis class that
// overrides them keeps control. set_log_scale() does the same for its flag.
bool gobject_axis::set_reverse_mode(bool reverse) {
  AXIS;
  if (!a) return false;
  if (a->is_reverse_mode() != reverse) {
    a->set_reverse_mode(reverse);
    a->request_redraw();
  }
  return true;
}
bool gobject_axis::is_reverse_mode() const { AXIS; return a && a->is_reverse_mode(); }
bool gobject_axis::set_default_origin(double v) { AXIS; return store(a, a ? a->m_default_origin : scratch<double>(), v); }
double gobject_axis::get_default_origin() const { AXIS; return a ? a->m_default_origin : 1.0; }
// The defaults are kept apart from the live range, which this call does not alter; hence no redraw
// request.
bool gobject_axis::set_default_range(double range, double pitch) {
  AXIS;
  if (!a) return false;
  a->m_default_range = range;
  a->m_default_pitch = pitch;
  return true;
}
bool gobject_axis::get_default_range(double& range, double& pitch) const {
  AXIS;
  if (!a) return false;
  range = a->m_default_range;
  pitch = a->m_default_pitch;
  return true;
}
bool gobject_axis::enable_edit_range(bool enable) { AXIS; return store(a, a ? a->m_edit_range : scratch<bool>(), enable); }
bool gobject_axis::is_edit_range_enabled() const { AXIS; return a && a->m_edit_range; }
bool gobject_axis::set_log_scale(bool log) {
  AXIS;
  if (!a) return false;
  if (a->is_log_scale() != log) {
    a->set_log_scale(log);
    a->request_redraw();
  }
  return true;
}
bool gobject_axis::is_log_scale() const { AXIS; return a && a->is_log_scale(); }
bool gobject_axis::set_title(const char16_t* t) {
  AXIS;
  return change(a, a ? a->m_title : scratch<std::u16string>(), std::u16string(t ? t : u""));
}
CKeloString gobject_axis::get_title() const { AXIS; return a ? cs(a->m_title) : CKeloString(); }
bool gobject_axis::set_unit(const char16_t* u) {
  AXIS;
  return change(a, a ? a->m_unit : scratch<std::u16string>(), std::u16string(u ? u : u""));
}
CKeloString gobject_axis::get_unit() const { AXIS; return a ? cs(a->m_unit) : CKeloString(); }
CKeloString gobject_axis::get_display_title_text() const { AXIS; return a ? cs(a->display_title_text()) : CKeloString(); }
// Null is ignored here, whereas set_unit() turns null into a text of its own. The flag records
// that a separate unit was given, and no handle method resets it.
bool gobject_axis::set_tooltip_unit(const char16_t* u) {
  AXIS;
  if (!a) return false;
  if (u) {
    a->m_tooltip_unit_set = true;
    a->m_tooltip_unit = u;
  }
  return true;
}
// Falls back to the axis unit until set_tooltip_unit() has received a text. With the unit set to
// mm and no tooltip unit, the answer is mm, and a later set_unit() changes it too.
CKeloString gobject_axis::get_tooltip_unit() const {
  AXIS;
  if (!a) return CKeloString();
  return cs(a->m_tooltip_unit_set ? a->m_tooltip_unit : a->m_unit);
}
bool gobject_axis::set_display_title(bool v) { AXIS; return change(a, a ? a->m_display_title : scratch<bool>(), v); }
bool gobject_axis::get_display_title() const { AXIS; return a && a->m_display_title; }
// The escapement is limited rather than refused: 1200 is stored as 900 and -1800 as -900. The
// redraw depends on what set() answers, while the method itself answers true for a non-empty
// handle.
bool gobject_axis::set_title_font(const char16_t* face, double points, int escapement) {
  AXIS;
  if (!a) return false;
  if (a->m_title_font.set(face, points, std::clamp(escapement, -900, 900), false)) a->request_redraw();
  return true;
}
bool gobject_axis::set_title_text_color(COLORREF c) { AXIS; return change(a, a ? a->m_title_text_color : scratch<COLORREF>(), c); }
bool gobject_axis::set_display_guide(bool v) { AXIS; return change(a, a ? a->m_display_guide : scratch<bool>(), v); }
bool gobject_axis::get_display_guide() const { AXIS; return a && a->m_display_guide; }
bool gobject_axis::set_display_guide_line(bool v) { AXIS; return change(a, a ? a->m_display_guide_line : scratch<bool>(), v); }
bool gobject_axis::get_display_guide_line() const { AXIS; return a && a->m_display_guide_line; }
bool gobject_axis::set_display_emphasis_guide_line(bool v) {
  AXIS;
  return change(a, a ? a->m_display_emphasis_guide_line : scratch<bool>(), v);
}
bool gobject_axis::get_display_emphasis_guide_line() const { AXIS; return a && a->m_display_emphasis_guide_line; }
bool gobject_axis::set_guide_font(const char16_t* face, double points, int escapement) {
  AXIS;
  if (!a) return false;
  if (a->m_guide_font.set(face, points, std::clamp(escapement, -900, 900), false)) a->request_redraw();
  return true;
}
bool gobject_axis::set_guide_text_color(COLORREF c) { AXIS; return change(a, a ? a->m_guide_text_color : scratch<COLORREF>(), c); }
// The axis stores the alignment as int. The conversion is needed for the template as well, because
// change() deduces T from both the field and the value and the two must agree.
bool gobject_axis::set_guide_text_align(axis_text_align align) {
  AXIS;
  return change(a, a ? a->m_guide_text_align : scratch<int>(), int(align));
}
// With automatic set, the given number is just the start handed to automatic_precision(), and its
// answer is what gets stored. This happens once, so a later set_range() or set_pitch() does not
// work the precision out again.
bool gobject_axis::set_guide_precision(int precision, bool automatic) {
  AXIS;
  if (!a) return false;
  return change(a, a->m_guide_precision, automatic ? a->automatic_precision(precision) : precision);
}
int gobject_axis::get_guide_precision() const { AXIS; return a ? a->m_guide_precision : 0; }
// The pointer is stored without ownership. The handler must stay alive until another one, or null,
// replaces it or the axis is gone.
bool gobject_axis::set_guide_text_handler(guide_text_handler* h) {
  AXIS;
  return store(a, a ? a->m_guide_text_handler : scratch<guide_text_handler_base*>(), h);
}
bool gobject_axis::set_guide_text_scale(double s) { AXIS; return change(a, a ? a->m_guide_text_scale : scratch<double>(), s); }
double gobject_axis::get_guide_text_scale() const { AXIS; return a ? a->m_guide_text_scale : 1.0; }
bool gobject_axis::set_align(axis_align align) { AXIS; return store(a, a ? a->m_align : scratch<int>(), int(align)); }
int gobject_axis::get_align() const { AXIS; return a ? a->m_align : 0; }
bool gobject_axis::set_range_mode(axis_range_mode m) { AXIS; return change(a, a ? a->m_range_mode : scratch<int>(), int(m)); }
int gobject_axis::get_range_mode() const { AXIS; return a ? a->m_range_mode : 0; }
bool gobject_axis::set_scroll_range(double min, double max) {
  AXIS;
  if (!a) return false;
  a->m_scroll_min = min;
  a->m_scroll_max = max;
  return true;
}
bool gobject_axis::get_scroll_range(double& min, double& max) const {
  AXIS;
  if (!a) return false;
  min = a->m_scroll_min;
  max = a->m_scroll_max;
  return true;
}
bool gobject_axis::set_axis_usefulness(axis_usefulness u) { AXIS; return change(a, a ? a->m_usefulness : scratch<int>(), int(u)); }
// The switch, the base time and the factor are treated as one setting: a difference in one of them
// stores all three and asks for a single redraw. The times are compared through value().
bool gobject_axis::set_absolute_time(bool on, const systime& base, double ms_per_unit) {
  AXIS;
  if (!a) return false;
  if (a->m_absolute_time != on || a->m_base_time.value() != base.value() || a->m_ms_per_unit != ms_per_unit) {
    a->m_absolute_time = on;
    a->m_base_time = base;
    a->m_ms_per_unit = ms_per_unit;
    a->request_redraw();
  }
  return true;
}
// Visibility, colour and stacking are compared as a unit too, so a colour change counts even while
// the line is switched off.
bool gobject_axis::set_zero_line(bool show, COLORREF color, bool on_top) {
  AXIS;
  if (!a) return false;
  if (a->m_zero_line != show || a->m_zero_line_color != color || a->m_zero_line_on_top != on_top) {
    a->m_zero_line = show;
    a->m_zero_line_color = color;
    a->m_zero_line_on_top = on_top;
    a->request_redraw();
  }
  return true;
}
shape_line_style gobject_axis::get_guide_line_style() const { AXIS; return a ? a->m_guide_line_style : empty_line_style; }
bool gobject_axis::set_guide_line_style(const shape_line_style& s) {
  AXIS;
  return change_style(a, a ? a->m_guide_line_style : scratch<shape_line_style>(), s);
}
shape_line_style gobject_axis::get_guide_line_emphasis_style() const {
  AXIS;
  return a ? a->m_emphasis_line_style : empty_line_style;
}
bool gobject_axis::set_guide_line_emphasis_style(const shape_line_style& s) {
  AXIS;
  return change_style(a, a ? a->m_emphasis_line_style : scratch<shape_line_style>(), s);
}
shape_line_style gobject_axis::get_axis_line_style() const { AXIS; return a ? a->m_axis_line_style : empty_line_style; }
bool gobject_axis::set_axis_line_style(const shape_line_style& s) {
  AXIS;
  return change_style(a, a ? a->m_axis_line_style : scratch<shape_line_style>(), s);
}
bool gobject_axis::set_display_axis(bool v) { AXIS; return change(a, a ? a->m_display_axis : scratch<bool>(), v); }
bool gobject_axis::get_display_axis() const { AXIS; return a && a->m_display_axis; }
// Passes v as its own predecessor, mode 0 and no label geometry, which asks for the text a tick
// label would show at this value.
CKeloString gobject_axis::get_value_string(double v) const {
  AXIS;
  return a ? cs(a->label_text(v, v, 0, nullptr)) : CKeloString();
}
// Converting needs the geometry that the container's query_context() supplies. Without a container
// the answer is 0, which cannot be told from a genuine pixel 0, so the caller has to know that the
// axis is attached.
int gobject_axis::g2p(double v) const {
  AXIS;
  if (!a || !a->m_owner) return 0;
  return a->g2p(a->m_owner->query_context(), v);
}
int gobject_axis::g2ps(double v) const {
  AXIS;
  if (!a || !a->m_owner) return 0;
  return a->g2ps(a->m_owner->query_context(), v);
}
double gobject_axis::p2g(int pixel) const {
  AXIS;
  if (!a || !a->m_owner) return 0;
  return a->p2g(a->m_owner->query_context(), pixel);
}
#undef AXIS

// --- gobject_graph --------------------------------------------------------------

gobject_graph_impl* gobject_graph::impl() const {
  // The handle accepts a pointer to the base class, so the kind is checked before the cast. A
  // handle that holds another kind behaves as empty in the series methods, although empty() says
  // false and the methods of graph_object still work on it.
  graph_object_impl* p = get();
  return p && p->kind() == graph_kind::graph ? static_cast<gobject_graph_impl*>(p) : nullptr;
}

#define GRAPH gobject_graph_impl* g = impl()

// Wraps the uncounted axis pointer of the series in a new handle. A handle obtained this way may
// be kept like one obtained elsewhere.
gobject_axis gobject_graph::get_x_axis() const { GRAPH; return g ? gobject_axis(g->m_x_axis) : gobject_axis(); }
gobject_axis gobject_graph::get_y_axis() const { GRAPH; return g ? gobject_axis(g->m_y_axis) : gobject_axis(); }
bool gobject_graph::set_graph_style(graph_style s) {
  GRAPH;
  if (!g) return false;
  if (g->m_graph_style != s) {
    g->m_graph_style = s;
    // A new style drops the selection. The flag is written directly, so the container gets no
    // notify_selected() call as it would from set_selected(false).
    g->m_selected = false;
    g->request_redraw();
  }
  return true;
}
int gobject_graph::get_graph_style() const { GRAPH; return g ? g->m_graph_style : 0; }
bool gobject_graph::set_marker_style(point_marker_type t) {
  GRAPH;
  return change(g, g ? g->m_marker_style : scratch<point_marker_type>(), t);
}
point_marker_type gobject_graph::get_marker_style() const { GRAPH; return g ? g->m_marker_style : point_marker_type(11); }
// Sizes outside 3 to 16 are clamped, not refused: 1 becomes 3 and 40 becomes 16. The clamp comes
// before the comparison, so asking for 1 while the size is already 3 causes no redraw.
bool gobject_graph::set_marker_size(int size) {
  GRAPH;
  return change(g, g ? g->m_marker_size : scratch<int>(), std::clamp(size, 3, 16));
}
int gobject_graph::get_marker_size() const { GRAPH; return g ? g->m_marker_size : 0; }
bool gobject_graph::set_marker_line_style(const shape_line_style& s) {
  GRAPH;
  return change_style(g, g ? g->m_marker_line_style : scratch<shape_line_style>(), s);
}
shape_line_style gobject_graph::get_marker_line_style() const { GRAPH; return g ? g->m_marker_line_style : empty_line_style; }
bool gobject_graph::set_line_style(const shape_line_style& s) {
  GRAPH;
  return change_style(g, g ? g->m_line_style : scratch<shape_line_style>(), s);
}
shape_line_style gobject_graph::get_line_style() const { GRAPH; return g ? g->m_line_style : empty_line_style; }
bool gobject_graph::set_fill_style(const shape_fill_style& s) {
  GRAPH;
  return change_style(g, g ? g->m_fill_style : scratch<shape_fill_style>(), s);
}
shape_fill_style gobject_graph::get_fill_style() const { GRAPH; return g ? g->m_fill_style : empty_fill_style; }
bool gobject_graph::set_bar_gradation(graph_bar_gradation b) {
  GRAPH;
  return change(g, g ? g->m_bar_gradation : scratch<int>(), int(b));
}
// Asks for a redraw per point. For a block of points append() needs just one request.
bool gobject_graph::push_back(const point_2<double>& p) {
  GRAPH;
  if (!g) return false;
  g->push_back(p);
  g->request_redraw();
  return true;
}
bool gobject_graph::push_back(const point_2<double>& p, bool connected) {
  GRAPH;
  if (!g) return false;
  g->push_back(p, connected);
  g->request_redraw();
  return true;
}
// A null pointer or a count of 0 adds nothing, but the call still asks for a redraw and answers
// true.
bool gobject_graph::append(const point_2<double>* points, std::size_t n) {
  GRAPH;
  if (!g) return false;
  if (points && n) g->append(points, n);
  g->request_redraw();
  return true;
}
bool gobject_graph::append(const point_2<double>* points, const bool* flags, std::size_t n) {
  GRAPH;
  if (!g) return false;
  if (points && flags && n) g->append(points, flags, n);
  g->request_redraw();
  return true;
}
bool gobject_graph::clear() {
  GRAPH;
  if (!g) return false;
  g->clear();
  return true;
}
bool gobject_graph::reserve(std::size_t n, bool with_flags) {
  GRAPH;
  if (!g) return false;
  g->reserve(n, with_flags);
  return true;
}
std::size_t gobject_graph::count() const { GRAPH; return g ? g->count() : 0; }
// Points into the storage of the series itself. Adding points may move that storage, so the
// pointer has to be fetched again after a push_back() or append().
const point_2<double>* gobject_graph::points() const { GRAPH; return g ? g->points() : nullptr; }
const std::uint8_t* gobject_graph::edges() const { GRAPH; return g ? g->edges() : nullptr; }
// False means an empty handle and nothing else here, while false from get_y_data_range() can also
// be the answer of the series itself.
bool gobject_graph::get_data_range(double& x0, double& x1, double& y0, double& y1) const {
  GRAPH;
  if (!g) return false;
  g->get_data_range(x0, x1, y0, y1);
  return true;
}
bool gobject_graph::get_y_data_range(const double& x0, const double& x1, double& y0, double& y1) const {
  GRAPH;
  return g && g->get_y_data_range(x0, x1, y0, y1);
}
bool gobject_graph::set_draw_order(graph_draw_order o) { GRAPH; return store(g, g ? g->m_draw_order : scratch<int>(), int(o)); }
int gobject_graph::get_draw_order() const { GRAPH; return g ? g->m_draw_order : 1; }
bool gobject_graph::set_tooltip_opt(int o) { GRAPH; return store(g, g ? g->m_tooltip_opt : scratch<int>(), o); }
int gobject_graph::get_tooltip_opt() const { GRAPH; return g ? g->m_tooltip_opt : 0; }
bool gobject_graph::set_x_title(const char16_t* t) {
  GRAPH;
  return store(g, g ? g->m_x_title : scratch<std::u16string>(), std::u16string(t ? t : u""));
}
// The text belongs to the series: the pointer holds until the next set_x_title() or the end of the
// object. An empty handle gives null, not an empty text.
const char16_t* gobject_graph::get_x_title() const { GRAPH; return g ? g->m_x_title.c_str() : nullptr; }
bool gobject_graph::set_y_title(const char16_t* t) {
  GRAPH;
  return store(g, g ? g->m_y_title : scratch<std::u16string>(), std::u16string(t ? t : u""));
}
const char16_t* gobject_graph::get_y_title() const { GRAPH; return g ? g->m_y_title.c_str() : nullptr; }
bool gobject_graph::set_bar_width(double w) { GRAPH; return change(g, g ? g->m_bar_width : scratch<double>(), w); }
double gobject_graph::get_bar_width() const { GRAPH; return g ? g->m_bar_width : 0; }
bool gobject_graph::set_bar_width_ratio(double r) { GRAPH; return change(g, g ? g->m_bar_width_ratio : scratch<double>(), r); }
double gobject_graph::get_bar_width_ratio() const { GRAPH; return g ? g->m_bar_width_ratio : 0; }
bool gobject_graph::set_sensitive(bool v) { GRAPH; return store(g, g ? g->m_sensitive : scratch<bool>(), v); }
bool gobject_graph::is_sensitive() const { GRAPH; return g && g->m_sensitive; }
bool gobject_graph::set_edge_mode(bool v) { GRAPH; return store(g, g ? g->m_edge_mode : scratch<bool>(), v); }
bool gobject_graph::get_edge_mode() const { GRAPH; return g && g->m_edge_mode; }
bool gobject_graph::set_marker_index_origin(int o) {
  GRAPH;
  return change(g, g ? g->m_marker_index_origin : scratch<int>(), o);
}
int gobject_graph::get_marker_index_origin() const { GRAPH; return g ? g->m_marker_index_origin : -1; }
#undef GRAPH

// --- fill, text, background, group ------------------------------------------------

bool gobject_fill::set_line_style(const shape_line_style& s) {
  auto* f = impl();
  return change_style(f, f ? f->m_line_style : scratch<shape_line_style>(), s);
}
shape_line_style gobject_fill::get_line_style() const { return impl() ? impl()->m_line_style : empty_line_style; }
bool gobject_fill::set_fill_style(const shape_fill_style& s) {
  auto* f = impl();
  return change_style(f, f ? f->m_fill_style : scratch<shape_fill_style>(), s);
}
shape_fill_style gobject_fill::get_fill_style() const { return impl() ? impl()->m_fill_style : empty_fill_style; }
bool gobject_fill::set_geographical_gradation(bool v) {
  auto* f = impl();
  return change(f, f ? f->m_geographical_gradation : scratch<bool>(), v);
}
bool gobject_fill::set_polygon_mode(bool v) {
  auto* f = impl();
  return change(f, f ? f->m_polygon_mode : scratch<bool>(), v);
}
bool gobject_fill::get_polygon_mode() const { return impl() && impl()->m_polygon_mode; }
int gobject_fill::get_fill_mode() const { return impl() ? impl()->m_fill_mode : 3; }

// Unlike the axis fonts, the escapement is passed on unclamped, and bold can be chosen.
bool gobject_text::set_font(const char16_t* face, double points, int escapement, bool bold) {
  auto* t = impl();
  if (!t) return false;
  if (t->m_font.set(face, points, escapement, bold)) t->request_redraw();
  return true;
}
bool gobject_text::set_text_color(COLORREF c) {
  auto* t = impl();
  return change(t, t ? t->m_text_color : scratch<COLORREF>(), c);
}
bool gobject_text::set_text(const char16_t* text) {
  auto* t = impl();
  return change(t, t ? t->m_text : scratch<std::u16string>(), std::u16string(text ? text : u""));
}
bool gobject_text::set_position(const point_2<double>& p) {
  auto* t = impl();
  if (!t) return false;
  if (t->m_position.x != p.x || t->m_position.y != p.y) {
    t->m_position = p;
    t->request_redraw();
  }
  return true;
}
bool gobject_text::set_valign(int v) {
  auto* t = impl();
  return change(t, t ? t->m_valign : scratch<int>(), v);
}
bool gobject_text::set_halign(int h) {
  auto* t = impl();
  return change(t, t ? t->m_halign : scratch<int>(), h);
}

// Asks for no redraw, because the flag matters for printed pages and not for the picture on
// screen.
bool gobject_text::set_printed(bool printed) {
  auto* t = impl();
  if (!t) return false;
  t->m_printed = printed;
  return true;
}

// The function and its value are replaced together. The callback is a plain function pointer and
// cannot carry state, so value is the place for the caller's own context.
bool gobject_custom_background::set_callback_function(custom_callback_func callback, std::int64_t value) {
  auto* b = impl();
  if (!b) return false;
  b->m_callback = callback;
  b->m_value = value;
  return true;
}

// Membership is recorded twice, in the group's map and in the series' m_group, and both must
// agree. A series that is already in a group, this one included, is refused, so it cannot get a
// second index or leave a stale entry behind.
bool gobject_group::add_graph(const gobject_graph& graph) {
  gobject_group_impl* g = impl();
  gobject_graph_impl* s = graph.impl();
  if (!g || !s || s->m_group) return false;
  // Since C++17 the right side of an assignment is evaluated first, so size() is read before
  // operator[] inserts the new key. The first series gets 0 and the second gets 1.
  g->m_members[s] = g->m_members.size();
  s->m_group = g;
  return true;
}
// Comparing m_group with this group refuses a series that belongs to another group or to none.
bool gobject_group::remove_graph(const gobject_graph& graph) {
  gobject_group_impl* g = impl();
  gobject_graph_impl* s = graph.impl();
  if (!g || !s || s->m_group != g) return false;
  g->remove(s);
  return true;
}
bool gobject_group::clear() {
  gobject_group_impl* g = impl();
  if (!g) return false;
  g->clear_members();
  return true;
}
std::size_t gobject_group::count() const { return impl() ? impl()->m_members.size() : 0; }
bool gobject_group::set_bar_width(double w) {
  gobject_group_impl* g = impl();
  if (!g) return false;
  // A temporary handle per member reuses the comparison and redraw request of the series setter.
  // That setter does not touch the map, so the loop stays valid.
  for (auto& m : g->m_members) gobject_graph(m.first).set_bar_width(w);
  return true;
}
bool gobject_group::set_bar_width_ratio(double r) {
  gobject_group_impl* g = impl();
  if (!g) return false;
  for (auto& m : g->m_members) gobject_graph(m.first).set_bar_width_ratio(r);
  return true;
}

}  // namespace Kelo
