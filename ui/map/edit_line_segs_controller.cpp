/*
 * Lets the user work on a set of line segments in one of three ways: edit their ends, select whole
 * segments, or pick a single end. Mouse events are turned into positions and hit tests, whose
 * outcome changes the edited segment, the selection or the hover, and the Update methods then
 * bring the shapes into line. The segments belong to the caller's Info and are changed in place,
 * even during a drag. A completed drag leaves one undo record. State has to be changed before the
 * Update methods run, because they read it to choose styles and geometry.
 */
#include "ui/map/edit_line_segs_controller.h"

#include <cmath>

#include "kernel/geo/plane_segment.h"
#include "ui/controls/cursors.h"
#include "ui/controls/map_tool_services.h"
#include "ui/framework/handler_mgr.h"
#include "platform/ui/win_types.h"

namespace Kelo {


namespace {

// Mouse moves restart this delay, so the tip comes up once the mouse has rested for 100 ms.
constexpr std::uint32_t tooltip_delay_ms = 100;
// Half the side of the square around the cursor in which a tip stays up: a cursor at (100, 50)
// gives 92 to 108 across and 42 to 58 down.
constexpr int tooltip_margin = 8;

// The compound files each segment under index + 1: its null identity
// would address every item.
const void* segment_key(size_t index) { return reinterpret_cast<const void*>(index + 1); }

__gls_compound_line_style compound_style(const shape_line_style& s, size_t index) {
  __gls_compound_line_style r{};
  r.line_kind = s.code1;
  r.line_width = s.code2;
  r.line_color = s.color;
  r.key = segment_key(index);
  r.visible = 1;
  r.lod = glLOD();
  return r;
}

// One record of an end's move: playing it puts the saved position back and
// records the present one for the opposite direction.
class CEditLineSegsUndoInfo : public CKeloUndoInfoBaseImpl {
 public:
  // The target points into the caller's segment vector. The vector must not be resized or
  // reallocated while such records exist, or they would write to freed memory.
  CEditLineSegsUndoInfo(latlon* target, const latlon& saved) : m_target(target), m_saved(saved) {}
  void operator()(CKeloUndoSession& inverse) override {
    // The present position has to be recorded before it is overwritten. For an end moved from A to
    // B, undo stores B in the inverse session and writes A; redo then stores A and writes B.
    inverse.add(new CEditLineSegsUndoInfo(m_target, *m_target));
    *m_target = m_saved;
  }

 private:
  latlon* m_target;
  latlon m_saved;
};

}  // namespace

// ---- LineSeg

double CKeloEditLineSegsController::LineSeg::Distance(const latlon& p) const { return segment_distance(start, end, p); }

// Returns the distance to the nearer end and sets which to 0 for the start or 1 for the end. Equal
// distances give 1.
double CKeloEditLineSegsController::LineSeg::DistanceEdge(const latlon& p, int& which) const {
  const double d0 = p.distance(start), d1 = p.distance(end);
  which = d0 < d1 ? 0 : 1;
  return which == 0 ? d0 : d1;
}

// ---- Info

CKeloEditLineSegsController::Info::Info(CKeloModule& m, const CKeloString& idle_text, const CKeloString& edit_text, unsigned f,
                       const std::vector<LineSeg>& segs, const shape_line_style& normal,
                       const shape_line_style& hovered, const shape_line_style& selected,
                       const shape_marker_style& markers, size_t max_selected, int limit)
    : module(&m),
      guidance(idle_text),
      edit_guidance(edit_text),
      flags(f),
      segments(segs),
      normal_style(normal),
      hover_style(hovered),
      selected_style(selected),
      marker_style(markers),
      max_selection(max_selected),
      undo_limit(limit) {}

CKeloEditLineSegsController::Info::~Info() = default;
// The defaults make every hook optional: nothing extra is redrawn, all segments can be selected,
// any selection is valid, leaving is allowed and there are no tips. A derived Info overrides those
// it needs.
void CKeloEditLineSegsController::Info::UpdateShape() {}
bool CKeloEditLineSegsController::Info::IsSelectable(size_t) { return true; }
bool CKeloEditLineSegsController::Info::Validate() { return true; }
bool CKeloEditLineSegsController::Info::CanTerminate() { return true; }
bool CKeloEditLineSegsController::Info::GetToolTipText(size_t, CKeloString&) { return false; }
// The index lets an override style segments individually; by default they share one style.
shape_line_style CKeloEditLineSegsController::Info::GetNormalLineStyle(size_t) { return normal_style; }

// ---- the controller

CKeloEditLineSegsController::CKeloEditLineSegsController(Info& info)
    : CKeloController(*info.module),
      m_info(info),
      m_hook(*info.module, this, false),
      m_compound(new gls_compound),
      m_tracker(gls_points::create(gls_render_order_2)),
      m_hover_line(new gls_polyline),
      m_move_line(new gls_polyline) {
  m_tracker->set_marker_type(0, 8);
  m_tracker->set_color(color_4<float>{1, 1, 1, 1}, color_4<float>{0, 0, 0, 1});
  m_hover_line->create(false, gls_render_order_0);
  m_move_line->create(false, gls_render_order_0);
  UpdateGuidance();
  // Creates the compound's content for the first time; before this call it holds no segments that
  // could be restyled.
  UpdateShape();
  m_undo.set_limit(info.undo_limit);
  if (tooltips()) {
    // The tip needs a parent window, which comes from the handler manager; without a manager it is
    // not created.
    if (CKeloHandlerMgr* mgr = module_handler_mgr(*info.module)) m_tooltip.create(mgr->window());
  }
}

CKeloEditLineSegsController::~CKeloEditLineSegsController() {
  // Stops a pending tip timer and hides a visible tip before the members they use are destroyed.
  if (tooltips()) kill_timer(tooltip_timer);
  hide_tooltip();
  m_compound->detach();
  m_tracker->detach();
  m_hover_line->detach();
  m_move_line->detach();
}

// False when there is no active 3-D view or the point has no position in it. The position must not
// be used then.
bool CKeloEditLineSegsController::to_position(const point2i& point, latlonalt& position) const {
  const glview_ptr& view = active_view3d();
  return view && view->screen_to_latlonalt(point, position, view3d_active_pane);
}

// Returns a reference into the caller's segments, so assigning to it moves the real end. The index
// is not checked, and any end value other than 0, including none, yields the segment's end.
latlon& CKeloEditLineSegsController::end_point(const Location& at) const {
  LineSeg& s = m_info.segments[at.index];
  return at.end == 0 ? s.start : s.end;
}

// Finds the nearest segment within the tolerance, limit included. The first candidate may lie
// exactly on the limit; later ones must be strictly nearer, so ties go to the lower index. With a
// tolerance of 5 and distances 5, 3 and 3, index 0 is taken first, index 1 replaces it and index 2
// does not.
bool CKeloEditLineSegsController::HitTestSegments(const std::vector<LineSeg>& segments, const latlon& p, double tolerance, bool pick,
                                 HitTestInfo& out) {
  out.Clear();
  double best = tolerance;
  for (size_t i = 0; i < segments.size(); ++i) {
    const LineSeg& s = segments[i];
    // Outside the segment's box grown by the tolerance both its body and its
    // ends lie farther: the exact distance is not needed.
    if (p.lat < std::min(s.start.lat, s.end.lat) - tolerance || p.lat > std::max(s.start.lat, s.end.lat) + tolerance ||
        p.lon < std::min(s.start.lon, s.end.lon) - tolerance || p.lon > std::max(s.start.lon, s.end.lon) + tolerance)
      continue;
    // Picking measures to the ends and reports which one was hit. Otherwise the distance to the
    // whole segment counts and the end stays none, which callers read as a hit on the body.
    if (pick) {
      int end = 0;
      const double d = s.DistanceEdge(p, end);
      if (d <= best && (!out || d < best)) best = d, out.index = i, out.end = static_cast<size_t>(end);
    } else {
      const double d = s.Distance(p);
      if (d <= best && (!out || d < best)) best = d, out.index = i;
    }
  }
  return static_cast<bool>(out);
}

bool CKeloEditLineSegsController::HitTest(const latlonalt& position, HitTestInfo& out) const {
  out.Clear();
  const glview_ptr& view = active_view3d();
  if (!view) return false;
  // Taken from the view at the position's own altitude, so the reach in map units follows the
  // current view.
  const double tolerance = 2 * view->pixel_span_at(8, position.alt, view3d_active_pane);
  // The ends of the segment being edited come first, even when another segment lies nearer, so its
  // handles can still be grabbed where lines cross or meet. Outside pick mode this is the one case
  // that reports an end.
  if (!pick_mode() && m_editing) {
    int end = 0;
    if (m_info.segments[m_editing.index].DistanceEdge(position, end) <= tolerance) {
      out.index = m_editing.index;
      out.end = static_cast<size_t>(end);
      return true;
    }
  }
  return HitTestSegments(m_info.segments, position, tolerance, pick_mode(), out);
}

shape_line_style CKeloEditLineSegsController::GetLineStyle(size_t index) const {
  if (selection_mode()) {
    return m_info.selection.count(index) ? m_info.selected_style : m_info.GetNormalLineStyle(index);
  }
  // While an end is dragged, the compound's copy of the segment is drawn with half its alpha,
  // since it still shows the old place; the move line shows the current one at full strength.
  if (index == m_editing.index) {
    shape_line_style s = m_info.selected_style;
    if (dragging()) s.color.alpha /= 2;
    return s;
  }
  return m_info.GetNormalLineStyle(index);
}

void CKeloEditLineSegsController::UpdateLineStyle(size_t index) {
  // StartEdit passes the previously edited index, which is none on the first edit.
  if (index == none || pick_mode()) return;
  m_compound->set_linestyle(segment_key(index), GetLineStyle(index));
}

// Rebuilds the whole compound from the segments. Needed whenever coordinates have changed, after a
// drag, an undo or a redo, as UpdateLineStyle alters the style alone. In pick mode it draws
// nothing and does not call the Info hook either.
void CKeloEditLineSegsController::UpdateShape() {
  if (pick_mode()) return;
  const glview_ptr& view = active_view3d();
  m_compound->clear();
  m_compound->create(gls_render_order_0);
  for (size_t i = 0; i < m_info.segments.size(); ++i) {
    const LineSeg& s = m_info.segments[i];
    m_compound->add_polyline(latlon_line_t{s.start, s.end}, compound_style(GetLineStyle(i), i));
  }
  m_compound->finish(view.get());
  UpdateTrackerShape();
  m_info.UpdateShape();
}

// Shows point markers on both ends of the edited segment, or hides them when none is edited.
void CKeloEditLineSegsController::UpdateTrackerShape() {
  if (pick_mode()) return;
  if (m_editing) {
    const LineSeg& s = m_info.segments[m_editing.index];
    const latlon ends[2] = {s.start, s.end};
    m_tracker->set_points(active_view3d().get(), ends, 2);
    m_tracker->set_visible(true);
  } else {
    m_tracker->set_visible(false);
  }
}

void CKeloEditLineSegsController::UpdateHoverShape() {
  if (pick_mode()) return;
  // The edited segment gets no hover line, as it already has the selected style and its markers.
  if (m_hover == none || m_hover == m_editing.index) {
    m_hover_line->set_visible(false);
    return;
  }
  const LineSeg& s = m_info.segments[m_hover];
  m_hover_line->set_linestyle(m_info.hover_style);
  m_hover_line->set_line(active_view3d().get(), latlon_line_t{s.start, s.end});
  m_hover_line->set_visible(true);
}

void CKeloEditLineSegsController::UpdateHover(size_t index) {
  // Moves within one segment end here, without setting the hover line again.
  if (index == m_hover) return;
  m_hover = index;
  UpdateHoverShape();
}

// Redraws just the moving line and the markers during a drag; the compound keeps the old geometry
// until OnLButtonUp rebuilds it.
void CKeloEditLineSegsController::UpdateMove() {
  if (pick_mode() || !m_editing) return;
  const LineSeg& s = m_info.segments[m_editing.index];
  m_move_line->set_linestyle(m_info.selected_style);
  m_move_line->set_line(active_view3d().get(), latlon_line_t{s.start, s.end});
  m_move_line->set_visible(true);
  UpdateTrackerShape();
}

void CKeloEditLineSegsController::UpdateGuidance() { set_guidance(m_editing ? m_info.edit_guidance : m_info.guidance); }

void CKeloEditLineSegsController::ClearSelected() {
  // The indices are moved out first because UpdateLineStyle looks them up in the selection: it
  // must be empty by then for them to get their normal style back. The clear is needed since a
  // moved-from set has no guaranteed content.
  const std::set<size_t> was = std::move(m_info.selection);
  m_info.selection.clear();
  for (size_t i : was) UpdateLineStyle(i);
}

bool CKeloEditLineSegsController::StartEdit(size_t index) {
  if (selection_mode() || index >= m_info.segments.size()) return false;
  const size_t previous = m_editing.index;
  // Changed before either segment is restyled, so that the previous one gets its normal style and
  // the new one the selected style. An end of none means that no handle is held yet.
  m_editing.index = index;
  m_editing.end = none;
  UpdateLineStyle(previous);
  UpdateLineStyle(index);
  UpdateTrackerShape();
  UpdateHoverShape();
  UpdateGuidance();
  return true;
}

bool CKeloEditLineSegsController::EndEdit() {
  if (selection_mode() || !m_editing) return false;
  // Kept because Clear forgets it, and the segment can be restyled only after that.
  const size_t index = m_editing.index;
  m_editing.Clear();
  UpdateLineStyle(index);
  m_move_line->set_visible(false);
  UpdateTrackerShape();
  UpdateHoverShape();
  UpdateGuidance();
  return true;
}

void CKeloEditLineSegsController::Term() {
  release_capture();
  terminate(false, false);
}

void CKeloEditLineSegsController::grab(const HitTestInfo& hit) {
  tool_services().set_cursor(LoadPointMoverOffCursor());
  m_editing.index = hit.index;
  m_editing.end = hit.end;
  // Set before UpdateLineStyle, which would otherwise not dim the segment. The origin is read
  // after m_editing is filled in, since end_point goes by it; OnLButtonUp compares with it and
  // stores it for undo.
  m_state |= dragging_bit;
  m_drag_origin = end_point(m_editing);
  UpdateLineStyle(hit.index);
  UpdateTrackerShape();
  UpdateHoverShape();
  UpdateGuidance();
  set_capture();
  m_hook.enable(true);
}

bool CKeloEditLineSegsController::OnLButtonDown(std::uint32_t, point2i point) {
  m_state &= ~pressed_outside_bit;
  // A press outside the view is remembered until the button is released, so that moving into the
  // view with the button held has no effect.
  if (!pt_in_view(point)) {
    m_state |= pressed_outside_bit;
    return false;
  }
  latlonalt position;
  if (!to_position(point, position)) {
    tool_services().beep();
    return false;
  }
  HitTestInfo hit;
  // Tested before EndEdit: the handles of the edited segment are found through m_editing, which
  // EndEdit clears. On a handle hit, grab sets it again.
  HitTest(position, hit);
  const bool ended = EndEdit();
  // A click on empty ground counts as handled only if it closed an edit.
  if (!hit) return ended;
  if (hit.end == none) {
    if (pick_mode()) return false;
    if (selection_mode()) {
      // With a limit of one, a click replaces the selection; clicking the selected segment clears
      // it and inserts it again. With a limit of 3 and three selected, a click on a fourth changes
      // nothing, while a click on a selected one removes it.
      if (m_info.max_selection == 1) ClearSelected();
      std::set<size_t>& selection = m_info.selection;
      if (selection.count(hit.index)) {
        selection.erase(hit.index);
      } else if (selection.size() < m_info.max_selection && m_info.IsSelectable(hit.index)) {
        selection.insert(hit.index);
      }
      UpdateLineStyle(hit.index);
      return true;
    }
    // Once the segment is being edited, a second hit test can report its ends. One press near an
    // end thus both opens the segment and starts dragging that end.
    StartEdit(hit.index);
    HitTestInfo end_hit;
    if (HitTest(position, end_hit) && end_hit.index == hit.index && end_hit.end != none) grab(end_hit);
    return true;
  }
  // The picked segment and end are left in the Info for the caller, and the controller finishes at
  // once.
  if (pick_mode()) {
    m_info.picked = hit;
    release_capture();
    terminate(false, false);
    return true;
  }
  grab(hit);
  return true;
}

void CKeloEditLineSegsController::hide_tooltip() {
  if (!m_tip_shown) return;
  m_tip_shown = false;
  m_tooltip.hide();
}

bool CKeloEditLineSegsController::OnMouseMove(std::uint32_t, point2i point) {
  if (tooltips()) {
    kill_timer(tooltip_timer);
    const kwin::RECT& r = m_tip.anchor_rect;
    // The right and bottom edges count as outside, as usual for a RECT.
    if (m_tip_shown && !(point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom))
      hide_tooltip();
  }
  latlonalt position;
  if ((m_state & pressed_outside_bit) || !pt_in_view(point) || !to_position(point, position)) return false;
  if (dragging()) {
    // Writes straight into the caller's segment, without altitude. Positions outside the view were
    // turned away above, so the end then stays where it last was.
    end_point(m_editing) = position;
    UpdateMove();
    return true;
  }
  HitTestInfo hit;
  HitTest(position, hit);
  if (pick_mode()) return false;
  // A segment that a click could not select gets no hover. With a limit of 3 and three selected,
  // the others stop reacting; with a limit of 1 they still do, as a click replaces the selection.
  // Selected ones react because a click removes them.
  if (hit && selection_mode() && !m_info.selection.count(hit.index)) {
    const bool full = m_info.max_selection != 1 && m_info.selection.size() >= m_info.max_selection;
    if (full || !m_info.IsSelectable(hit.index)) hit.Clear();
  }
  UpdateHover(hit.index);
  if (tooltips() && hit) set_timer(tooltip_timer, tooltip_delay_ms);
  return false;
}

bool CKeloEditLineSegsController::OnLButtonUp(std::uint32_t, point2i) {
  m_state &= ~pressed_outside_bit;
  // A release anywhere ends a drag (outside the view too), at the last
  // position the drag reached: a drag left running would follow the mouse
  // with no button held.
  if (!dragging()) return false;
  // Cleared before the rebuild, so that the segment is drawn with its full alpha at the new place.
  m_state &= ~dragging_bit;
  UpdateShape();
  m_move_line->set_visible(false);
  release_capture();
  m_hook.enable(false);
  latlon& moved = end_point(m_editing);
  // A press and release without movement leaves no undo step. The segment already holds the new
  // position, so the record carries the old one.
  if (!(moved == m_drag_origin)) {
    CKeloUndoSession session;
    session.add(new CEditLineSegsUndoInfo(&moved, m_drag_origin));
    m_undo.commit(session, false);
  }
  return true;
}

bool CKeloEditLineSegsController::OnTimer(std::uint64_t id) {
  if (id != tooltip_timer || !tooltips()) return false;
  // Stops the timer so that one rest of the mouse gives one tip.
  kill_timer(tooltip_timer);
  const point2i cursor = get_cursor_pos();
  latlonalt position;
  HitTestInfo hit;
  CKeloString text;
  // The cursor is read and tested again, since it may no longer be over the segment that started
  // the timer.
  if (to_position(cursor, position) && HitTest(position, hit) && m_info.GetToolTipText(hit.index, text)) {
    CKeloToolTipCtrl::tooltip_info tip;
    tip.text.assign(text.GetString(), static_cast<size_t>(text.GetLength()));
    tip.anchor_rect = {cursor.x - tooltip_margin, cursor.y - tooltip_margin, cursor.x + tooltip_margin,
                       cursor.y + tooltip_margin};
    tip.hover_rect = tip.anchor_rect;
    // Kept so that OnMouseMove can tell when the cursor leaves the square and hide the tip.
    m_tip = tip;
    m_tip_shown = true;
    m_tooltip.set_tooltip_info(tip);
  }
  return true;
}

bool CKeloEditLineSegsController::OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  switch (key) {
    case kwin::VK_BACK:
    case kwin::VK_ESCAPE:
      // The key counts as handled even when the Info refuses, so the controller just keeps
      // running.
      if (m_info.CanTerminate()) terminate(true, false);
      return true;
    case kwin::VK_RETURN:
      // Picking ends with a click on an end, so Enter is swallowed here. In selection mode a
      // selection that the Info rejects keeps the controller open.
      if (pick_mode()) return true;
      if (selection_mode() && !m_info.Validate()) return true;
      Term();
      return true;
    default:
      return CKeloController::OnKeyDown(key, repeat, flags);
  }
}

// Uses the same hit test as a press, so the point-mover cursor appears just where pressing would
// grab an end.
bool CKeloEditLineSegsController::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) {
  latlonalt position;
  HitTestInfo hit;
  if (!to_position(get_cursor_pos(), position) || !HitTest(position, hit)) return false;
  if (hit.end != none) {
    tool_services().set_cursor(pick_mode() ? LoadArrowNormalCursor() : LoadPointMoverOffCursor());
    return true;
  }
  if (pick_mode()) return false;
  tool_services().set_cursor(LoadArrowNormalCursor());
  return true;
}

bool CKeloEditLineSegsController::CanUndo() const {
  const glview_ptr& view = active_view3d();
  // Refused while the mouse is captured, as during a drag: replaying a record then could move the
  // very end being dragged, whose origin is already saved.
  if (has_capture() && view && view->has_capture()) return false;
  return m_undo.can_undo();
}

bool CKeloEditLineSegsController::CanRedo() const {
  const glview_ptr& view = active_view3d();
  if (has_capture() && view && view->has_capture()) return false;
  return m_undo.can_redo();
}

bool CKeloEditLineSegsController::OnUndo() {
  if (!CanUndo()) return false;
  m_undo.undo(false);
  // Undo records change coordinates only, so the shapes and markers have to be rebuilt from the
  // segments afterwards.
  UpdateShape();
  return true;
}

bool CKeloEditLineSegsController::OnRedo() {
  if (!CanRedo()) return false;
  m_undo.redo(false);
  UpdateShape();
  return true;
}

}  // namespace Kelo
