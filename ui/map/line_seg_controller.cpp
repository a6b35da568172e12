/*
 * Turns mouse and key input into the two points of the caller's Info, which also holds the
 * drawables. Info::count drives the behaviour: at 0 a click places the start, at 1 points[1]
 * trails the cursor until a click fixes it, at 2 a click can grab an end. The message handlers
 * pass to Add, Move, Remove and Term, and changed points reach the screen through
 * Info::UpdateLine. Capture and the auto-scroll hook are switched on together in Add and off
 * together in end_drag.
 */
#include "ui/map/line_seg_controller.h"

#include "ui/controls/cursors.h"
#include "ui/map/map_texts.h"
#include "platform/ui/win_types.h"

namespace Kelo {


namespace {
}  // namespace

CKeloLineSegController::Info::Info(CKeloModule& m, const shape_line_style& style, const PointInfo& start, const PointInfo& end,
                       IValidator* check, int pane_mask)
    : module(&m), polyline(new gls_polyline), validator(check) {
  polyline->create(false, gls_render_order_0);
  polyline->set_linestyle(style);
  polyline->set_pane_mask(static_cast<std::uint32_t>(pane_mask));
  InitPointInfo(0, start, pane_mask);
  InitPointInfo(1, end, pane_mask);
}

CKeloLineSegController::Info::~Info() = default;

void CKeloLineSegController::Info::InitPointInfo(int index, const PointInfo& point, int pane_mask) {
  captions[index] = point.caption;
  // A null marker is how UpdateLine knows that this end has none.
  if (point.marker_type == no_marker) return;
  intrusive_ptr<gls_point> marker = gls_point::create(gls_render_order_2);
  marker->set_pane_mask(static_cast<std::uint32_t>(pane_mask));
  marker->set_color(point.color, point.back_color);
  marker->set_marker_type(point.marker_type, point.marker_size);
  // Hidden until UpdateLine finds this end counted as placed.
  marker->set_visible(false);
  markers[index] = marker;
}

void CKeloLineSegController::Info::UpdateLine(const intrusive_ptr<view3d>& view) {
  if (count == 0) {
    polyline->clear();
  } else {
    // At a count of 1 the second point is the loose end, so points[1] must hold a usable position
    // before the first redraw; Add and Move see to that.
    polyline->set_line(view.get(), latlon_line_t{points[0], points[1]});
  }
  for (int i = 0; i < 2; ++i) {
    if (!markers[i]) continue;
    if (i < count) {
      markers[i]->set_point(view.get(), points[i]);
      markers[i]->set_visible(true);
    } else {
      markers[i]->set_visible(false);
    }
  }
}

CKeloLineSegController::CKeloLineSegController(Info& info)
    : CKeloController(*info.module), m_info(info), m_hook(*info.module, this, false) {
  UpdateGuidance();
}

CKeloLineSegController::~CKeloLineSegController() = default;

bool CKeloLineSegController::can_terminate() const { return true; }

void CKeloLineSegController::UpdateGuidance() {
  // The count doubles as the index of the end to place next: 0 picks the start caption, 1 the end
  // caption. At 2 it would run past the array, hence the separate text.
  if (m_info.count < 2) {
    set_guidance(m_info.captions[m_info.count]);
  } else {
    set_guidance(map_text::text(map_text::enterLocation));
  }
}

void CKeloLineSegController::redraw() {
  const glview_ptr& view = active_view3d();
  m_info.UpdateLine(intrusive_ptr<view3d>(view.get()));
}

void CKeloLineSegController::end_drag() {
  release_capture();
  m_hook.enable(false);
}

bool CKeloLineSegController::to_position(const point2i& point, latlonalt& position) const {
  const glview_ptr& view = active_view3d();
  return view && view->screen_to_latlonalt(point, position, view3d_active_pane);
}

int CKeloLineSegController::HitTest(const latlonalt& position) const {
  const glview_ptr& view = active_view3d();
  if (!view) return -1;
  const double t = view->pixel_span_at(8, position.alt, view3d_active_pane);
  for (int i = 0; i < m_info.count; ++i) {
    latlon_range box(m_info.points[i], m_info.points[i]);
    box.inflate(2 * t, 2 * t);
    if (box.contains(position)) return i;
  }
  return -1;
}

void CKeloLineSegController::Add(const point2i& point) {
  latlonalt position;
  if (!to_position(point, position)) {
    tool_services().beep();
    return;
  }
  if (m_info.count == 2) {
    // A click away from both ends sets both fields to -1, which grabs nothing and leaves the
    // segment as it is.
    m_grabbed = m_hover = HitTest(position);
    if (m_grabbed >= 0) {
      set_capture();
      m_hook.enable(true);
      tool_services().set_cursor(LoadPointMoverOffCursor());
    }
  } else {
    const latlon at = position;
    // A second click on the start (a double click) would make the segment
    // degenerate.
    if (m_info.count > 0 && at == m_info.points[m_info.count - 1]) return;
    m_info.points[m_info.count++] = at;
    // Seeds the loose end with the start, so the redraw below does not draw a line to an old
    // points[1].
    if (m_info.count == 1) m_info.points[1] = at;
    redraw();
    if (m_info.count == 2) {
      end_drag();
      // The cursor is on the end just placed, so it counts as hovered before the next mouse move.
      m_hover = 1;
      tool_services().set_cursor(LoadPointMoverOffCursor());
    } else {
      set_capture();
      m_hook.enable(true);
    }
  }
  UpdateGuidance();
}

void CKeloLineSegController::Move(const point2i& point) {
  if (m_info.count == 0) return;
  latlonalt position;
  if (!to_position(point, position)) return;
  if (m_info.count == 2) {
    if (m_grabbed >= 0) {
      m_info.points[m_grabbed] = position;
    } else {
      m_hover = HitTest(position);
    }
  } else {
    // The loose end moves while the count stays 1, so its marker stays hidden.
    m_info.points[1] = position;
  }
  redraw();
}

void CKeloLineSegController::Remove(const point2i& point) {
  // Taking back a point during a drag would leave m_grabbed naming an end that is no longer
  // placed.
  if (m_grabbed >= 0) return;
  if (m_info.count == 0) {
    terminate(true, false);
    return;
  }
  // From 2 to 1 the end becomes loose again and Move puts it under the cursor; from 1 to 0 the
  // redraw wipes the line and hides the markers.
  --m_info.count;
  m_hover = -1;
  if (m_info.count > 0) {
    Move(point);
  } else {
    redraw();
    end_drag();
  }
  UpdateGuidance();
}

void CKeloLineSegController::Term() {
  if (m_info.count < 2) {
    tool_services().beep();
    return;
  }
  redraw();
  end_drag();
  // A refusal leaves both points in place and the tool running, so the user can drag an end and
  // press Enter again.
  if (m_info.validator && !m_info.validator->IsValid(m_info.points[0], m_info.points[1])) return;
  terminate(false, false);
}

bool CKeloLineSegController::OnLButtonDown(std::uint32_t, point2i point) {
  if (!pt_in_view(point)) return false;
  Add(point);
  return true;
}

bool CKeloLineSegController::OnLButtonUp(std::uint32_t, point2i) {
  if (m_grabbed >= 0) {
    m_grabbed = -1;
    end_drag();
  }
  return true;
}

bool CKeloLineSegController::OnRButtonDown(std::uint32_t, point2i point) {
  if (pt_in_view(point)) Remove(point);
  return true;
}

bool CKeloLineSegController::OnMouseMove(std::uint32_t, point2i point) {
  Move(point);
  return true;
}

void CKeloLineSegController::OnUpdateEffect(point2i cursor) { Move(cursor); }

bool CKeloLineSegController::OnCancelMode() {
  m_grabbed = -1;
  m_hook.enable(false);
  return true;
}

bool CKeloLineSegController::OnKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  switch (key) {
    case kwin::VK_BACK: Remove(get_cursor_pos()); return true;
    case kwin::VK_RETURN: Term(); return true;
    case kwin::VK_ESCAPE: terminate(true, false); return true;
    default: return false;
  }
}

bool CKeloLineSegController::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) {
  const bool over_end = m_info.count == 2 && (m_grabbed >= 0 || m_hover >= 0);
  tool_services().set_cursor(over_end ? LoadPointMoverOffCursor() : LoadPlusCursor());
  return true;
}

}  // namespace Kelo
