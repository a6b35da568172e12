/*
 * Turns mouse, wheel, key and timer events into selecting, dragging, inserting, scrolling and
 * zooming on the curve. A press is hit-tested and leaves its result in m_hover, which later
 * decides whether a drag moves points. While the button is down the points stay where they are and
 * m_drag_offset holds the pending move; the release applies it between the owner's before and
 * after calls. Auto-scroll, arrow keys and the wheel change the view, so they recompute that
 * offset. Undo has to run as BeginUndo, records added, EndUndo, since the selection is swapped in
 * at the end.
 */
#include "ui/graph/editable_graph_edit.h"

#include <algorithm>
#include <cmath>

#include "ui/base/keloview_resources.h"
#include "ui/controls/cursors.h"
#include "ui/controls/undo_manager.h"
#include "ui/graph/plane_geometry.h"

namespace Kelo {

using namespace kwin;

namespace {

// A point is hit inside the box from 4 pixels before it to 5 past it.
constexpr int hit_before = 4, hit_after = 5;
// A segment is hit nearer than this, in pixels.
constexpr double segment_hit_distance = 4;
// The pointer has to travel this far along x or y before points start to follow; a smaller
// movement during a click moves nothing.
constexpr int drag_threshold_pixels = 3;

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Compares identity, not coordinates, so two points at the same place are told apart.
editable_graph_points::const_iterator find_point(const editable_graph_points& list, const editable_graph_point& p) {
  return std::find_if(list.begin(), list.end(), [&](const editable_graph_point& q) { return q.get() == p.get(); });
}

CKeloString egraph_text(unsigned id) { return keloview_resources().getString(id); }

}  // namespace

CKeloEditableGraphEditor::CKeloEditableGraphEditor(IKeloEditableGraph& owner) : CKeloEditableGraphView(owner) {
  m_x_label.Init(egraph_text(keloview_text::egraphXAxisName), u"m");
  m_y_label.Init(egraph_text(keloview_text::egraphYAxisName), u"m");
  m_right_label.Init(egraph_text(keloview_text::egraphRightAxisName), u"");
  m_font.lfHeight = -12;
}

CKeloEditableGraphEditor::~CKeloEditableGraphEditor() = default;

std::u16string CKeloEditableGraphEditor::move_tooltip_title() {
  const CKeloString t = egraph_text(keloview_text::egraphMoveTooltip);
  return std::u16string(t.GetString(), std::size_t(t.GetLength()));
}

// --- hit tests ---------------------------------------------------------------------

bool CKeloEditableGraphEditor::point_hit(const KeloEGraphDrawContext& ctx, const point_2<double>& v,
                                         const POINT& p) const {
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
  const POINT q = g2p(ctx, v);
  // The box is half open: a point at pixel 100 is hit from 96 to 104.
  return p.x >= q.x - hit_before && p.x < q.x + hit_after && p.y >= q.y - hit_before && p.y < q.y + hit_after;
}

bool CKeloEditableGraphEditor::segment_hit(const KeloEGraphDrawContext& ctx, const rect_2<double>& box,
                                           const point_2<double>& a, const point_2<double>& b,
                                           const POINT& p) const {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
  auto inside = [&](const point_2<double>& q) {
    return q.x >= box.min.x && q.x <= box.max.x && q.y >= box.min.y && q.y <= box.max.y;
  };
  plane_segment s{a, b};
  // Clips when an end lies outside, so that a segment running far off the view is measured along
  // the part that shows.
  if (!(inside(a) && inside(b)) && !clip_segment(s, box)) return false;
  const POINT pa = g2p(ctx, s.min), pb = g2p(ctx, s.max);
  // Far outside the hit distance in either direction: no need to measure.
  const double reach = segment_hit_distance;
  if (p.x < std::min(pa.x, pb.x) - reach || p.x > std::max(pa.x, pb.x) + reach ||
      p.y < std::min(pa.y, pb.y) - reach || p.y > std::max(pa.y, pb.y) + reach)
    return false;
  const plane_segment px{{double(pa.x), double(pa.y)}, {double(pb.x), double(pb.y)}};
  // Strictly nearer than 4: for a level segment at y = 50 a click at 53 hits, while 54 passes the
  // box test above and fails here.
  return segment_distance(px, toPoint2d(p)) < segment_hit_distance;
}

// The first match in list order wins. On a miss hit is left as it was, so callers hand in a
// cleared record.
bool CKeloEditableGraphEditor::hittest_point(const POINT& p, hit_info& hit) const {
  const KeloEGraphDrawContext ctx(*this);
  const editable_graph_points& list = points();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!point_hit(ctx, (*it)->point(), p)) continue;
    hit.kind = hit_info::point;
    hit.first = *it;
    auto next = std::next(it);
    hit.second = next == list.end() ? editable_graph_point() : *next;
    return true;
  }
  return false;
}

bool CKeloEditableGraphEditor::hittest_line_seg(const POINT& p, hit_info& hit) const {
  const editable_graph_points& list = points();
  if (list.size() < 2) return false;
  const KeloEGraphDrawContext ctx(*this);
  const rect_2<double> box = p2g(ctx, ctx.graph_area);
  for (auto it = list.begin(), next = std::next(it); next != list.end(); ++it, ++next) {
    if (!segment_hit(ctx, box, (*it)->point(), (*next)->point(), p)) continue;
    hit.kind = hit_info::segment;
    hit.first = *it;
    hit.second = *next;
    return true;
  }
  return false;
}

bool CKeloEditableGraphEditor::hittest_selected_point(const POINT& p, hit_info& hit) const {
  const KeloEGraphDrawContext ctx(*this);
  for (const auto& r : m_selected) {
    if (!r.first || !point_hit(ctx, r.first->point(), p)) continue;
    hit.kind = hit_info::selected_point;
    hit.first = r.first;
    hit.second = nullptr;
    return true;
  }
  return false;
}

bool CKeloEditableGraphEditor::hittest_selected_line_seg(const POINT& p, hit_info& hit) const {
  const KeloEGraphDrawContext ctx(*this);
  const rect_2<double> box = p2g(ctx, ctx.graph_area);
  for (const auto& r : m_selected) {
    if (!r.first || !r.second || !segment_hit(ctx, box, r.first->point(), r.second->point(), p)) continue;
    hit.kind = hit_info::selected_segment;
    hit.first = r.first;
    hit.second = r.second;
    return true;
  }
  return false;
}

// The selection is tried first, so a selected point stays grabbable when others lie over it. With
// Ctrl held the caller skips that step, and a selected point comes back as a plain point that
// select can toggle off.
void CKeloEditableGraphEditor::hittest(const POINT& p, hit_info& hit, bool ignore_selection) const {
  hit.Clear();
  if (!m_selected.empty() && !ignore_selection) {
    if (IsPointSelectMode() ? hittest_selected_point(p, hit) : hittest_selected_line_seg(p, hit)) return;
  }
  hit_curve(p, hit);
}

namespace {

// The values a few pixels around the mouse: whatever lies wholly outside
// cannot be hit, so most of a long curve is passed over by comparisons.
struct value_window {
  double x0, x1, y0, y1;
  bool left_of(const point_2<double>& a) const { return a.x < x0; }
  bool right_of(const point_2<double>& a) const { return a.x > x1; }
  bool below(const point_2<double>& a) const { return a.y < y0; }
  bool above(const point_2<double>& a) const { return a.y > y1; }
  bool outside(const point_2<double>& a) const { return left_of(a) || right_of(a) || below(a) || above(a); }
  // Both ends beyond the same side.
  bool outside(const point_2<double>& a, const point_2<double>& b) const {
    return (left_of(a) && left_of(b)) || (right_of(a) && right_of(b)) || (below(a) && below(b)) ||
           (above(a) && above(b));
  }
};

}  // namespace

// Points first, in list order, then the first segment hit: one walk that
// gives what hittest_point and then hittest_line_seg would.
void CKeloEditableGraphEditor::hit_curve(const POINT& p, hit_info& hit) const {
  const editable_graph_points& list = points();
  if (list.empty()) return;
  const KeloEGraphDrawContext ctx(*this);
  const rect_2<double> box = p2g(ctx, ctx.graph_area);
  // Rounding moves a pixel by less than one: a margin of 7 covers the
  // point box (-4, +5) and the segment distance (4).
  constexpr int margin = 7;
  const double xa = dp2g_x(ctx, p.x - margin), xb = dp2g_x(ctx, p.x + margin);
  const double ya = dp2g_y(ctx, p.y - margin), yb = dp2g_y(ctx, p.y + margin);
  const value_window w{std::min(xa, xb), std::max(xa, xb), std::min(ya, yb), std::max(ya, yb)};
  // If the view gives no finite window, the filter is switched off and the exact tests decide
  // alone.
  const bool usable = std::isfinite(w.x0) && std::isfinite(w.x1) && std::isfinite(w.y0) && std::isfinite(w.y1);
  // A segment found is merely remembered, because a point further down the list still takes
  // precedence over it.
  hit_info segment;
  for (auto it = list.begin(); it != list.end(); ++it) {
    const point_2<double>& a = (*it)->point();
    auto next = std::next(it);
    if ((!usable || !w.outside(a)) && point_hit(ctx, a, p)) {
      hit.kind = hit_info::point;
      hit.first = *it;
      hit.second = next == list.end() ? editable_graph_point() : *next;
      return;
    }
    if (segment.kind == hit_info::nothing && next != list.end()) {
      const point_2<double>& b = (*next)->point();
      // Skipped when both ends lie beyond the same side. A segment that passes diagonally near the
      // pointer is let through to the exact test.
      if ((!usable || !w.outside(a, b)) && segment_hit(ctx, box, a, b, p)) {
        segment.kind = hit_info::segment;
        segment.first = *it;
        segment.second = *next;
      }
    }
  }
  if (segment.kind != hit_info::nothing) hit = segment;
}

// Builds the record for a known point: in point mode the point itself, in segment mode the segment
// that starts at it. The last point starts no segment, so there the result is false and hit is
// cleared.
bool CKeloEditableGraphEditor::hittest_point(const editable_graph_point& point, hit_info& hit) const {
  const editable_graph_points& list = points();
  auto it = find_point(list, point);
  if (it == list.end()) {
    hit.Clear();
    return false;
  }
  auto next = std::next(it);
  hit.first = point;
  hit.second = next == list.end() ? editable_graph_point() : *next;
  if (!IsPointSelectMode()) {
    if (!hit.second) {
      hit.Clear();
      return false;
    }
    hit.kind = hit_info::segment;
  } else {
    hit.kind = hit_info::point;
  }
  return true;
}

std::size_t CKeloEditableGraphEditor::GetPointIndex(const POINT& p) const {
  hit_info hit;
  if (!hittest_point(p, hit)) return std::size_t(-1);
  const editable_graph_points& list = points();
  return std::size_t(std::distance(list.begin(), find_point(list, hit.first)));
}

// --- selection ------------------------------------------------------------------------

void CKeloEditableGraphEditor::report_selection() { m_owner.OnGraph_SelectionChanged(IsPointSelectMode(), m_selected); }

void CKeloEditableGraphEditor::select(const hit_info& hit, bool toggle) {
  const bool selectable = hit.first && (!IsPointSelectMode() || hit.kind == hit_info::point);
  if (toggle) {
    if (!selectable) return;
    // The lookup leaves the second point null, here and in is_selected, so it relies on the set
    // ordering its records by the first point alone.
    auto it = m_selected.find({hit.first, nullptr});
    if (it != m_selected.end())
      m_selected.erase(it);
    else
      m_selected.insert({hit.first, hit.second});
  } else {
    const bool was_empty = m_selected.empty();
    m_selected.clear();
    if (selectable) m_selected.insert({hit.first, hit.second});
    // Clearing a selection that was already empty changes nothing, so the owner is not told.
    if (!selectable && was_empty) return;
  }
  report_selection();
  refresh();
}

void CKeloEditableGraphEditor::select(const rect_2<double>& r, bool toggle) {
  // With toggle the band adds to the selection, and nothing already in it is taken out. The owner
  // hears of it once, and only if a record was removed or added.
  bool changed = false;
  if (!toggle && !m_selected.empty()) {
    m_selected.clear();
    changed = true;
  }
  const editable_graph_points& list = points();
  auto inside = [&](const point_2<double>& q) {
    return q.x >= r.min.x && q.x <= r.max.x && q.y >= r.min.y && q.y <= r.max.y;
  };
  if (IsPointSelectMode()) {
    for (const auto& p : list)
      if (inside(p->point())) changed |= m_selected.insert({p, nullptr}).second;
  } else if (list.size() >= 2) {
    for (auto it = list.begin(), next = std::next(it); next != list.end(); ++it, ++next) {
      if (m_selected.count({*it, nullptr})) continue;
      plane_segment s{(*it)->point(), (*next)->point()};
      // A segment counts as soon as part of it lies in the band, even with both ends outside.
      if ((inside(s.min) && inside(s.max)) || clip_segment(s, r)) changed |= m_selected.insert({*it, *next}).second;
    }
  }
  if (changed) report_selection();
  refresh();
}

void CKeloEditableGraphEditor::select(bool point_mode, const editable_graph_selection& set) {
  if (&set != &m_selected) m_selected = set;
  m_owner.OnGraph_SelectionChanged(point_mode, m_selected);
  refresh();
}

bool CKeloEditableGraphEditor::release_select_all() {
  if (m_selected.empty()) return false;
  m_selected.clear();
  report_selection();
  refresh();
  return true;
}

bool CKeloEditableGraphEditor::is_selected(const editable_graph_point& p) const {
  return p && m_selected.count({p, nullptr}) != 0;
}

bool CKeloEditableGraphEditor::set_cursor_mode(int mode) {
  m_cursor_mode = mode;
  // Scrolling keeps the selection kind, so going from points to scrolling and back preserves the
  // selection. Changing between points and segments clears it, because the records then mean
  // something else.
  const int kind = mode == cursor_point ? 0 : mode == cursor_segment ? 1 : m_select_kind;
  if (kind != m_select_kind) {
    m_select_kind = kind;
    if (!m_selected.empty()) {
      m_selected.clear();
      report_selection();
    }
  }
  refresh();
  return true;
}

// --- mouse ----------------------------------------------------------------------------

bool CKeloEditableGraphEditor::on_lbutton_down(std::uint32_t flags, const POINT& p) {
  take_focus();
  if (m_cursor_mode == cursor_scroll) {
    if (!m_dragging) {
      m_last = p;
      m_dragging = true;
      capture_mouse(true);
      show_cursor(LoadGripOnCursor());
    }
    return true;
  }
  const KeloEGraphDrawContext ctx(*this);
  const bool ctrl = (flags & MK_CONTROL) != 0;
  hit_info hit;
  hittest(p, hit, ctrl);
  if (hit.kind == hit_info::nothing) {
    m_hover.Clear();
    if (!m_dragging) begin_drag(p, ctx, hit);
    return false;
  }
  if (hit.kind == hit_info::selected_point) {
    // The selection is left alone, so that the whole group moves with the grabbed point.
    m_hover = hit;
    begin_drag(p, ctx, hit);
    update_cursor(hit);
    return true;
  }
  if (hit.kind == hit_info::segment && IsPointSelectMode() && !(m_edit_flags & edit_no_insert)) {
    insert_on_segment(p, ctx, hit);
    return true;
  }
  select(hit, ctrl);
  // The freshly selected point can be dragged at once: the hover record
  // finds it selected.
  if (hit.kind == hit_info::point) begin_drag(p, ctx, hit);
  // Hit-tests again after select. A point just selected is now found as selected_point and can
  // move; one that Ctrl just took out is found as a plain point, and the drag then does nothing.
  update_cursor(p);
  return true;
}

void CKeloEditableGraphEditor::insert_on_segment(const POINT& click, const KeloEGraphDrawContext& ctx,
                                                 const hit_info& hit) {
  const point_2<double> a = hit.first->point(), b = hit.second->point();
  const POINT S = g2p(ctx, a), E = g2p(ctx, b);
  // Finds the foot of the perpendicular from the click to the segment's line, in pixels, as the
  // crossing of two lines. From (0,0) to (10,0) a click at (4,3) gives (4,0).
  const plane_line l = plane_line_through(toPoint2d(S), toPoint2d(E));
  const plane_line m = plane_line_along({l.first, l.second}, toPoint2d(click));
  const double d = l.first * m.second - l.second * m.first;
  point_2<double> at;
  // Both ends on the same pixel give no line to project on. The click is used then, or the common
  // position if the values are equal too.
  if (std::fabs(d) <= plane_tolerance) {
    at = (a.x != b.x || a.y != b.y) ? p2g(ctx, click) : a;
  } else {
    const double fx = (l.second * m.third - l.third * m.second) / d;
    const double fy = (l.third * m.first - l.first * m.third) / d;
    at = {dp2g_x(ctx, fx), dp2g_y(ctx, fy)};
  }
  release_select_all();
  // The owner creates the point and may refuse by returning null; the old selection is gone by
  // then either way.
  editable_graph_point made = m_owner.OnGraph_InsertPoint(hit.second, at);
  if (!made) {
    update_cursor(click);
    return;
  }
  m_owner.OnGraph_PointsChanged();
  hit_info h;
  if (hittest_point(made, h)) {
    select(h, false);
    begin_drag(click, ctx, h);
    // select has just put it in the selection, so the hover record must say so: update_drag and
    // the button release move points only for selected_point.
    h.kind = h.kind == hit_info::point ? hit_info::selected_point : hit_info::selected_segment;
    m_hover = h;
    update_cursor(h);
  }
}

void CKeloEditableGraphEditor::begin_drag(const POINT& click, const KeloEGraphDrawContext& ctx, const hit_info& hit) {
  // m_last stays at the press for the whole point drag and is what the threshold and Shift measure
  // from; m_current follows the pointer.
  m_last = m_current = click;
  // Kept in graph values, so scrolling or zooming in the middle of a drag does not lose the start.
  m_drag_start = p2g(ctx, click);
  m_grab = hit.first ? hit.first->point() : m_drag_start;
  m_dragging = true;
  m_drag_offset = {0, 0};
  m_threshold = drag_threshold_pixels;
  m_axis_lock = lock_none;
  m_band = !hit.first;
  capture_mouse(true);
  refresh();
}

bool CKeloEditableGraphEditor::on_mouse_move(std::uint32_t, const POINT& p) {
  const KeloEGraphDrawContext ctx(*this);
  if (m_cursor_mode == cursor_scroll && m_dragging) {
    // The origin moves against the pointer, which keeps the value under it in place: at 10 pixels
    // per unit, 50 pixels to the right lower origin.x by 5.
    m_origin.y -= p2g_y(ctx, p.y) - p2g_y(ctx, m_last.y);
    m_origin.x -= p2g_x(ctx, p.x) - p2g_x(ctx, m_last.x);
    m_last = p;
    apply_link_ctrl();
    refresh();
  } else if (m_dragging) {
    m_current = p;
    update_drag();
    // Called on each move of a drag; the timer is stopped again by the first tick that finds the
    // pointer inside the graph area.
    start_auto_scroll();
    refresh();
  } else {
    // The hover record is refreshed only while no drag runs, because during one it says what was
    // grabbed.
    hittest(p, m_hover, false);
  }
  m_owner.OnGraph_MouseMove(p, p2g(ctx, p));
  return true;
}

void CKeloEditableGraphEditor::update_drag() {
  // Worked out afresh on every call, so the lock follows the Shift key during the drag.
  m_axis_lock = lock_none;
  if (m_cursor_mode != cursor_point || !m_dragging || m_hover.kind != hit_info::selected_point) return;
  if (m_threshold > 0) {
    // A movement of 2 pixels both ways is ignored, 3 in one direction is enough. The threshold
    // then drops to 0, so coming back near the start moves the points too.
    if (std::abs(m_current.x - m_last.x) < m_threshold && std::abs(m_current.y - m_last.y) < m_threshold) return;
    m_threshold = 0;
  }
  const KeloEGraphDrawContext ctx(*this);
  const point_2<double> now = p2g(ctx, m_current);
  double dx = now.x - m_drag_start.x, dy = now.y - m_drag_start.y;
  // The fixed locks of the edit flags come before Shift, and lock_y before lock_x.
  if (m_edit_flags & edit_lock_y) {
    m_axis_lock = lock_y;
    dy = 0;
  } else if (m_edit_flags & edit_lock_x) {
    m_axis_lock = lock_x;
    dx = 0;
  } else if (key_held(VK_SHIFT)) {
    // Shift holds the axis with the smaller movement in pixels; a tie holds y.
    if (std::abs(m_current.x - m_last.x) < std::abs(m_current.y - m_last.y)) {
      m_axis_lock = lock_x;
      dx = 0;
    } else {
      m_axis_lock = lock_y;
      dy = 0;
    }
  }
  if (!m_selected.empty()) {
    rect_2<double> box{{0, 0}, {0, 0}};
    bool any = false;
    for (const auto& r : m_selected) {
      const point_2<double>& q = r.first->point();
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
      if (!any) {
        box.min = box.max = q;
        any = true;
        continue;
      }
      box.min = {std::min(box.min.x, q.x), std::min(box.min.y, q.y)};
      box.max = {std::max(box.max.x, q.x), std::max(box.max.y, q.y)};
    }
    if (any) {
      // The bounding box limits the move, so the group stops as a whole and keeps its shape. With
      // a maximum of 10, a box from 4 to 8 and dy = 5, dy becomes 2. The minimum is tested last
      // and wins if the box is larger than the range.
      if (m_y_range.maximum <= box.max.y + dy) dy = m_y_range.maximum - box.max.y;
      if (m_y_range.minimum > box.min.y + dy) dy = m_y_range.minimum - box.min.y;
      if (m_x_range.maximum <= box.max.x + dx) dx = m_x_range.maximum - box.max.x;
      if (m_x_range.minimum > box.min.x + dx) dx = m_x_range.minimum - box.min.x;
    }
  }
  m_drag_offset = {finite_or(dx, 0), finite_or(dy, 0)};
  update_tooltip(m_current);
}

void CKeloEditableGraphEditor::apply_drag() {
  for (const auto& r : m_selected) {
    const point_2<double>& q = r.first->point();
    r.first->set_point({q.x + m_drag_offset.x, q.y + m_drag_offset.y});
  }
}

void CKeloEditableGraphEditor::update_tooltip(const POINT&) {
  CKeloToolTipCtrl::tooltip_info info;
  auto u16 = [](const CKeloString& s) { return std::u16string(s.GetString(), std::size_t(s.GetLength())); };
  info.append_field(u" ", move_tooltip_title(), u" ");
  info.append_field(u16(m_x_label.name), u16(FormatCString(u"%.3f", m_drag_offset.x)), u16(m_x_label.unit));
  info.append_field(u16(m_y_label.name), u16(FormatCString(u"%.3f", m_drag_offset.y)), u16(m_y_label.unit));
  // An empty rectangle at the bottom of the left margin, so the tooltip has a fixed anchor instead
  // of following the pointer. The fields show the offset, not the position.
  info.anchor_rect = {m_margin_left, m_client.cy, m_margin_left, m_client.cy};
  show_tooltip(info);
}

void CKeloEditableGraphEditor::start_auto_scroll() {
  if (m_auto_scroll) return;
  m_auto_scroll = true;
  set_auto_scroll_timer(true);
}

void CKeloEditableGraphEditor::stop_auto_scroll() {
  if (!m_auto_scroll) return;
  m_auto_scroll = false;
  set_auto_scroll_timer(false);
}

void CKeloEditableGraphEditor::update_auto_scroll() {
  const RECT area = screen_graph_area();
  if (m_current.x >= area.left && m_current.x < area.right && m_current.y >= area.top && m_current.y < area.bottom) {
    stop_auto_scroll();
    return;
  }
  const KeloEGraphDrawContext ctx(*this);
  const double xl = p2g_x(ctx, area.left), xr = p2g_x(ctx, area.right);
  const double yb = p2g_y(ctx, area.bottom), yt = p2g_y(ctx, area.top);
  const point_2<double> m = p2g(ctx, m_current);
  double sx = 0, sy = 0;
  // One fifth of the overshoot per tick, so going further out scrolls faster: 5 units past the
  // edge scroll by 1.
  if (m_current.x >= area.right) sx = (m.x - xr) / 5;
  else if (m_current.x < area.left) sx = (m.x - xl) / 5;
  if (m_current.y >= area.bottom) sy = (m.y - yb) / 5;
  else if (m_current.y < area.top) sy = (m.y - yt) / 5;
  // Scrolling may go one pitch beyond the data. With a range of 0 to 100, a pitch of 10 and 50
  // units in view, the origin is no longer raised once it reaches 60, nor lowered once it is at
  // -10.
  if (sx > 0 ? !(m_origin.x < m_x_range.maximum + m_pitch.x - (xr - xl)) : !(m_origin.x > m_x_range.minimum - m_pitch.x))
    sx = 0;
  if (sy > 0 ? !(m_origin.y < m_y_range.maximum + m_pitch.y - (yt - yb)) : !(m_origin.y > m_y_range.minimum - m_pitch.y))
    sy = 0;
  m_origin.y += finite_or(sy, 0);
  m_origin.x += finite_or(sx, 0);
  // The pointer may be still, but the value under it has changed, so the offset has to be computed
  // again.
  update_drag();
}

void CKeloEditableGraphEditor::on_auto_scroll_timer() {
  update_auto_scroll();
  refresh();
}

bool CKeloEditableGraphEditor::on_lbutton_up(std::uint32_t flags, const POINT& p) {
  if (m_cursor_mode == cursor_scroll) {
    if (m_dragging) {
      capture_mouse(false);
      m_dragging = false;
      show_cursor(LoadGripOffCursor());
    }
    return true;
  }
  if (!m_dragging) return false;
  stop_auto_scroll();
  capture_mouse(false);
  m_dragging = false;
  hide_tooltip(1000);
  if (m_hover.kind == hit_info::selected_point) {
    // A click that stayed under the threshold has a zero offset and skips the before and after
    // calls; OnGraph_PointsChanged is called in both cases.
    if (m_drag_offset.x != 0 || m_drag_offset.y != 0) {
      m_owner.OnGraph_BeforeMovePoints(m_selected);
      apply_drag();
      m_owner.OnGraph_AfterMovePoints(m_selected);
    }
    m_drag_offset = {0, 0};
    update_cursor(p);
    m_owner.OnGraph_PointsChanged();
    refresh();
  } else if (m_band) {
    // Only a drag begun on nothing is a band: a Ctrl+click that took a
    // point out of the selection must not put it back.
    const KeloEGraphDrawContext ctx(*this);
    // The start is held in values, so the band still begins at the same place in the graph after
    // auto-scrolling.
    const point_2<double> a = m_drag_start, b = p2g(ctx, m_current);
    const rect_2<double> r{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    select(r, (flags & MK_CONTROL) != 0);
  }
  return false;
}

bool CKeloEditableGraphEditor::wheel_zoom(std::int16_t delta, const POINT& client) {
  suspend_redraw(true);
  // Two notches double or halve the zoom. The sign of delta alone counts, not its size.
  const double zoom = delta > 0 ? m_zoom * std::sqrt(2.0) : m_zoom / std::sqrt(2.0);
  rescale(client, zoom);
  // In a drag the zoom changes the value under the pointer, so the offset is recomputed before the
  // redraw.
  update_drag();
  suspend_redraw(false);
  redraw_now();
  refresh();
  apply_link_ctrl();
  refresh();
  return true;
}

// --- keys --------------------------------------------------------------------------------

bool CKeloEditableGraphEditor::on_keydown(std::uint64_t key) {
  switch (key) {
    case VK_SHIFT:
      if (m_cursor_mode == cursor_point && m_dragging) {
        // Applies the lock at once, without waiting for a mouse move.
        update_drag();
        refresh();
      }
      return false;
    case VK_CONTROL:
      if (!m_dragging && ((m_cursor_mode == cursor_point && m_hover.kind != hit_info::segment) ||
                          m_cursor_mode == cursor_segment))
        show_cursor(LoadBlackArrowCursor());
      return false;
    // Counts as handled only if there was a selection to clear.
    case VK_ESCAPE: return release_select_all();
    case VK_LEFT:
    case VK_RIGHT:
      m_origin.x += (key == VK_LEFT ? -1 : 1) * m_pitch.x / 10;
      update_drag();
      refresh();
      apply_link_ctrl();
      return true;
    case VK_UP:
    case VK_DOWN:
      m_origin.y += (key == VK_UP ? 1 : -1) * m_pitch.y / 10;
      update_drag();
      refresh();
      return true;
    case VK_DELETE: DeletePoints(); return true;
    default: return false;
  }
}

bool CKeloEditableGraphEditor::on_keyup(std::uint64_t key) {
  if (key == VK_CONTROL) {
    if (!m_dragging && ((m_cursor_mode == cursor_point && m_hover.kind != hit_info::segment) ||
                        m_cursor_mode == cursor_segment))
      show_cursor(LoadArrowNormalCursor());
  } else if (key == VK_SHIFT && m_cursor_mode == cursor_point && m_dragging) {
    update_drag();
    refresh();
  }
  return false;
}

// --- cursors ------------------------------------------------------------------------------

bool CKeloEditableGraphEditor::apply_cursor_rule() {
  const bool ctrl = key_held(VK_CONTROL);
  if (m_cursor_mode == cursor_point) {
    switch (m_hover.kind) {
      case hit_info::selected_point: show_cursor(ctrl ? LoadBlackArrowCursor() : LoadPointMoverOffCursor()); return true;
      case hit_info::point: show_cursor(LoadBlackArrowCursor()); return true;
      case hit_info::segment:
        if (!(m_edit_flags & edit_no_insert)) {
          show_cursor(LoadPointSelectorCursor());
          return true;
        }
        // A segment that takes no new point falls through to the plain choice between the Ctrl
        // arrow and the normal one.
        break;
      default: break;
    }
  } else if (m_cursor_mode == cursor_scroll) {
    show_cursor(LoadGripOffCursor());
    return true;
  } else if (m_cursor_mode == cursor_segment && m_hover.kind == hit_info::segment) {
    show_cursor(LoadBlackArrowCursor());
    return true;
  }
  if (ctrl) {
    show_cursor(LoadBlackArrowCursor());
    return true;
  }
  show_cursor(LoadArrowNormalCursor());
  return false;
}

void CKeloEditableGraphEditor::update_cursor(const POINT& p) {
  hittest(p, m_hover, false);
  apply_cursor_rule();
}

// Takes the record as given, without a hit test, for callers that already know what lies under the
// pointer.
void CKeloEditableGraphEditor::update_cursor(const hit_info& hit) {
  m_hover = hit;
  apply_cursor_rule();
}

// --- editing --------------------------------------------------------------------------------

void CKeloEditableGraphEditor::DeletePoints() {
  if ((m_edit_flags & edit_no_delete) || !IsPointSelectMode() || m_selected.empty() || m_dragging) return;
  // The owner removes the points; if it declines, the selection stays.
  if (!m_owner.OnGraph_DeletePoints(m_selected)) return;
  // Tested again because the owner may have emptied the selection itself during the call.
  if (!m_selected.empty()) {
    m_selected.clear();
    report_selection();
    refresh();
  }
  // The hover record may still hold a deleted point.
  m_hover.Clear();
  m_owner.OnGraph_PointsChanged();
  refresh();
}

void CKeloEditableGraphEditor::move_offset(const vector_2<double>& offset) {
  // Unlike a drag, the offset is applied as given, without limiting it to the data ranges. Zero
  // and non-finite offsets end here, before the owner is told anything.
  if (offset.x == 0 && offset.y == 0) return;
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
  m_owner.OnGraph_BeforeMovePoints(m_selected);
  for (const auto& r : m_selected) {
    const point_2<double>& q = r.first->point();
    r.first->set_point({q.x + offset.x, q.y + offset.y});
  }
  m_owner.OnGraph_AfterMovePoints(m_selected);
  m_owner.OnGraph_PointsChanged();
  refresh();
}

// --- undo -------------------------------------------------------------------------------------

void CKeloEditableGraphEditor::BeginUndo() { m_undo_selection.clear(); }

void CKeloEditableGraphEditor::AddUndoSelection(const KeloEditableGraphSelectInfo& record) {
  // Collected apart from m_selected, which this leaves as it was until EndUndo.
  m_undo_selection.insert(record);
}

void CKeloEditableGraphEditor::EndUndo() {
  m_selected.clear();
  // After the clear, the swap takes over the collected records and leaves m_undo_selection empty.
  // If none were added, nothing is selected afterwards.
  m_selected.swap(m_undo_selection);
  m_hover.Clear();
  report_selection();
  refresh();
}

bool CKeloEditableGraphEditor::Undo(CKeloUndoManager& manager, bool modified) {
  BeginUndo();
  manager.undo(modified);
  // Comes before EndUndo, so the owner hears of the restored points before it gets the selection
  // that refers to them.
  m_owner.OnGraph_PointsChanged();
  EndUndo();
  return manager.is_modified();
}

bool CKeloEditableGraphEditor::Redo(CKeloUndoManager& manager, bool modified) {
  BeginUndo();
  manager.redo(modified);
  m_owner.OnGraph_PointsChanged();
  EndUndo();
  return manager.is_modified();
}

}  // namespace Kelo
