/*
 * Two modal pickers turn clicks in the 3-D view into terrain locations and write them into an Info
 * structure that the caller passes by reference, so the caller reads the result there after the
 * controller terminates. A click is converted from screen to terrain, checked by an overridable
 * validity test, stored, shown through a marker and followed by a new guidance text. The single
 * picker can follow a drag while it holds the mouse capture; the series picker grows and shrinks a
 * list within its count limits. Both end through terminate(), whose first argument is false for an
 * accepted result and true for a cancelled one.
 */
#include "ui/map/point_controller.h"

#include "ui/controls/cursors.h"
#include "ui/map/map_texts.h"
#include "platform/ui/win_types.h"

namespace Kelo {

namespace {

// Compares exactly, with no tolerance: this is meant for a repeated click on one spot, not for
// points that are merely close.
bool same_location(const latlon& a, const latlon& b) { return a.lat == b.lat && a.lon == b.lon; }
}  // namespace

// ---- CKeloPointController

CKeloPointController::Info::Info(CKeloModule& m, const shape_marker_style& style, bool finish, bool drag_marker,
                                 const latlon* initial, bool acceptable)
    : module(&m),
      location(initial ? *initial : latlon{0, 0}),
      marker(gls_point::create(gls_render_order_2)),
      finish_on_click(finish),
      drag(drag_marker),
      has_initial(initial != nullptr),
      initial_acceptable(initial != nullptr && acceptable) {
  marker->set_marker_type(style.marker_type, style.marker_size);
  marker->set_color(marker_color(style.color), marker_color(style.frame_color));
}

// Only the marker is cleared; location and the flags keep their values.
void CKeloPointController::Info::clear() { marker->clear(); }

CKeloPointController::CKeloPointController(Info& info)
    : CKeloController(*info.module), m_info(info), m_hook(*info.module, this, false) {
  // A virtual call inside a constructor runs this class's version, so an override of
  // update_guidance() in a derived class first takes effect at a later call.
  update_guidance();
}

bool CKeloPointController::is_valid_location(const latlon&) const { return true; }

// Succeeds only with an active view, a terrain hit under the pixel and an accepted location.
// Position may already be overwritten when the validity test refuses it, so callers pick into a
// local and copy it on success.
bool CKeloPointController::pick(const point2i& point, latlonalt& position) const {
  const glview_ptr& view = active_view3d();
  return view && view->screen_to_latlonalt(point, position, view3d_active_pane) && is_valid_location(position);
}

void CKeloPointController::update_guidance() {
  // A picked location takes precedence over the initial one. The two Enter texts match the
  // condition under which OnKeyDown accepts Return.
  if (m_picked) {
    set_guidance(map_text::text(map_text::enterLocation));
  } else if (m_info.initial_acceptable) {
    set_guidance(map_text::text(map_text::firstLocationOrEnter));
  } else {
    set_guidance(map_text::text(map_text::firstLocation));
  }
}

// Enter or a double click can arrive while a drag is still held, so the capture and the scroll
// hook are ended here before the controller terminates.
void CKeloPointController::finish() {
  release_capture();
  m_hook.enable(false);
  terminate(false, false);
}

bool CKeloPointController::OnLButtonDown(std::uint32_t, point2i point) {
  // Clicks outside the view are reported as handled and change nothing.
  if (!pt_in_view(point)) return true;
  latlonalt position;
  if (!pick(point, position)) {
    tool_services().beep();
    return true;
  }
  m_info.clear();
  m_info.location = position;
  m_info.location_alt = position;
  m_info.point = point;
  // Without dragging the press itself is the result, so no marker is placed. With finish_on_click
  // and drag both set, the press starts the drag and OnLButtonUp finishes.
  if (m_info.finish_on_click && !m_info.drag) {
    finish();
    return true;
  }
  m_info.marker->set_point(active_view3d().get(), m_info.location);
  if (m_info.drag) {
    set_capture();
    m_hook.enable(true);
  }
  m_picked = true;
  // From here on m_picked permits Enter; the caller's initial location has been replaced.
  m_info.initial_acceptable = false;
  update_guidance();
  return true;
}

// Does nothing unless the capture set by OnLButtonDown is held, so plain mouse moves never alter
// the location. A failed pick keeps the last good location, without the beep that a click gives.
void CKeloPointController::drag_to(const point2i& point) {
  if (!has_capture() || !pt_in_view(point)) return;
  latlonalt position;
  if (!pick(point, position)) return;
  m_info.location = position;
  m_info.location_alt = position;
  m_info.point = point;
  m_info.marker->set_point(active_view3d().get(), m_info.location);
}

bool CKeloPointController::OnMouseMove(std::uint32_t, point2i point) {
  drag_to(point);
  return true;
}

// Takes the same path as a mouse move, so a held drag picks the terrain under the cursor again.
void CKeloPointController::OnUpdateEffect(point2i cursor) { drag_to(cursor); }

bool CKeloPointController::OnLButtonUp(std::uint32_t, point2i point) {
  bool handled = false;
  if (has_capture()) {
    // The release point is picked before the capture goes, because drag_to() ignores calls without
    // it.
    drag_to(point);
    release_capture();
    m_hook.enable(false);
    update_guidance();
    handled = true;
  }
  // Needs m_picked, so a release whose press found no valid location does not finish the
  // controller.
  if (m_info.finish_on_click && m_picked) {
    finish();
    handled = true;
  }
  return handled;
}

bool CKeloPointController::OnLButtonDblClk(std::uint32_t, point2i point) {
  if (pt_in_view(point)) finish();
  return true;
}

bool CKeloPointController::OnRButtonDown(std::uint32_t, point2i point) {
  if (pt_in_view(point)) terminate(true, false);
  return true;
}

bool CKeloPointController::OnKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  switch (key) {
    case kwin::VK_BACK:
    case kwin::VK_ESCAPE:
      // Stored before terminate() so that GetTermKey() can already tell which key cancelled. A
      // right click cancels too but leaves it at 0.
      m_term_key = key;
      terminate(true, false);
      return true;
    case kwin::VK_RETURN:
      // Return is consumed even when there is nothing to accept yet.
      if (m_picked || m_info.initial_acceptable) finish();
      return true;
    default:
      return false;
  }
}

bool CKeloPointController::OnKeyUp(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }

void CKeloPointController::OnPostStart() {
  // The initial location is marked whether or not it is acceptable; that flag only decides if
  // Enter may take it unchanged.
  if (m_info.has_initial) m_info.marker->set_point(active_view3d().get(), m_info.location);
}

bool CKeloPointController::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) {
  tool_services().set_cursor(LoadPlusCursor());
  return true;
}

// ---- CKeloPointsController

CKeloPointsController::Info::Info(CKeloModule& m, const shape_marker_style& style, size_t min, size_t max)
    : module(&m), markers(gls_points::create(gls_render_order_2)), min_count(min), max_count(max) {
  markers->set_marker_type(style.marker_type, style.marker_size);
  markers->set_color(marker_color(style.color), marker_color(style.frame_color));
}

void CKeloPointsController::Info::clear() { markers->clear(); }

// Rebuilds the markers from the whole list, so it must follow each change to points. An empty list
// leaves the markers cleared.
void CKeloPointsController::Info::update_shape(const glview_ptr& view) {
  markers->clear();
  if (!points.empty()) markers->set_points(view.get(), points.data(), points.size());
}

CKeloPointsController::CKeloPointsController(Info& info)
    : CKeloController(*info.module), m_info(info), m_hook(*info.module, this, false) {
  update_guidance();
}

bool CKeloPointsController::is_valid_location(const latlon&) const { return true; }

bool CKeloPointsController::add_location(const latlon& location) {
  // Only the last point is compared: A, A is refused, while A, B, A is accepted and can return to
  // its start.
  if (!m_info.points.empty() && same_location(m_info.points.back(), location)) return false;
  if (m_info.max_count != 0 && m_info.points.size() >= m_info.max_count) return false;
  m_info.points.push_back(location);
  return true;
}

void CKeloPointsController::update_guidance() {
  const size_t n = m_info.points.size();
  if (n == 0) {
    set_guidance(map_text::text(map_text::firstLocation));
  } else if (n == m_info.max_count) {
    // The empty list is handled first, so a max_count of 0, meaning no limit, can't match here.
    // Testing the maximum before the minimum gives the Enter-only text when both are 2 and two
    // points exist.
    set_guidance(map_text::text(map_text::enterLocation));
  } else if (n < m_info.min_count) {
    set_guidance(map_text::text(map_text::nextLocation));
  } else {
    set_guidance(map_text::text(map_text::nextLocationOrEnter));
  }
}

bool CKeloPointsController::OnLButtonDown(std::uint32_t, point2i point) {
  if (!pt_in_view(point)) return true;
  const glview_ptr& view = active_view3d();
  latlonalt position;
  if (!view || !view->screen_to_latlonalt(point, position, view3d_active_pane) || !is_valid_location(position)) {
    tool_services().beep();
    return true;
  }
  // A refused point, a repeat or one past the limit, is ignored without a beep. After an accepted
  // one the capture and hook stay on between clicks until finish() or until take_back() removes
  // the last point.
  if (add_location(position)) {
    set_capture();
    m_info.update_shape(active_view3d());
    update_guidance();
    m_hook.enable(true);
  }
  return true;
}

void CKeloPointsController::finish() {
  // A minimum above the maximum could never be reached, so the maximum then counts: min 5 and max
  // 3 require 3 points, while min 2 and max 0 require 2.
  const size_t required = m_info.max_count != 0 && m_info.min_count >= m_info.max_count ? m_info.max_count
                                                                                         : m_info.min_count;
  // Too few points beep and leave the controller running with its list intact.
  if (m_info.points.size() < required) {
    tool_services().beep();
    return;
  }
  release_capture();
  m_hook.enable(false);
  terminate(false, false);
}

// Undoes one point for Backspace or a right click. With nothing left to undo it cancels, passing
// true as the second argument of terminate() where Escape passes false.
void CKeloPointsController::take_back() {
  if (m_info.points.empty()) {
    terminate(true, true);
    return;
  }
  m_info.points.pop_back();
  if (m_info.points.empty()) {
    release_capture();
    m_hook.enable(false);
  }
  m_info.update_shape(active_view3d());
  update_guidance();
}

bool CKeloPointsController::OnLButtonDblClk(std::uint32_t, point2i point) {
  if (pt_in_view(point)) finish();
  return true;
}

bool CKeloPointsController::OnRButtonDown(std::uint32_t, point2i point) {
  if (pt_in_view(point)) take_back();
  return true;
}

bool CKeloPointsController::OnKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  switch (key) {
    case kwin::VK_RETURN: finish(); return true;
    case kwin::VK_BACK: take_back(); return true;
    case kwin::VK_ESCAPE: terminate(true, false); return true;
    default: return false;
  }
}

bool CKeloPointsController::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) {
  tool_services().set_cursor(LoadPlusCursor());
  return true;
}

}  // namespace Kelo
