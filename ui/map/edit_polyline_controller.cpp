/*
 * Turns mouse and key events into edits of a vertex list, or into one picked point on the line. A
 * press runs HitTest and stores the result in m_current, moves change the position kept there, and
 * the release hands it to the adapter through OnUpdatePoint. Until then the adapter still holds
 * the old vertex and UpdateShape draws the dragged one in its place. UpdateShape also rebuilds the
 * box that HitTest checks first, so it has to run after a change to the vertices. Undo and redo
 * are passed to the adapter if it supports them.
 */
#include "ui/map/edit_polyline_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel/xml/handler_view.h"
#include "ui/controls/cursors.h"
#include "ui/graph/plane_geometry.h"
#include "ui/map/edit_polyline_data.h"
#include "ui/map/map_texts.h"
#include "platform/ui/win_types.h"

namespace Kelo {


namespace {

constexpr std::uint32_t mk_control = 0x0008;

CKeloEditPolyLineController::HitTestInfo no_hit() { return {}; }

// Exact comparison is enough here: HitTest copies the vertex into the hit, so a click without
// movement compares equal and causes no Move.
bool same_position(const latlon& a, const latlon& b) { return a.lat == b.lat && a.lon == b.lon; }
bool finite(const latlon& p) { return std::isfinite(p.lat) && std::isfinite(p.lon); }

}  // namespace

// ---- Info

CKeloEditPolyLineController::Info::Info(CKeloModule& m, EditMode edit_mode, DataInfo& adapter, const shape_line_style& line_style,
                       const color_4<float>& color1, const color_4<float>& color2, bool is_closed,
                       double floating_ratio)
    : module(&m), mode(edit_mode), data(&adapter), closed(is_closed) {
  // MoveVertices is folded into EditVertices with both options off, so the rest of the code tests
  // for two modes. Code that reads mode later will not find MoveVertices there.
  if (mode == MoveVertices) {
    insert_enabled = false;
    delete_enabled = false;
    mode = EditVertices;
  }
  markers = gls_points::create(gls_render_order_2);
  markers->set_color(color1, color2);
  polyline = intrusive_ptr<gls_polyline>(new gls_polyline);
  polyline->create(false, gls_render_order_0);
  polyline->set_linestyle(line_style);
  if (closed) polyline->set_close(true);
  polyline->set_floating_ratio(floating_ratio);
  pick_marker = gls_point::create(gls_render_order_2);
  pick_marker->set_color(color1, color2);
  pick_marker->set_marker_type(1, 16);
  pick_marker->set_floating_ratio(floating_ratio);
}

CKeloEditPolyLineController::Info::~Info() = default;

bool CKeloEditPolyLineController::Info::CanTerminate() const { return true; }

bool CKeloEditPolyLineController::Info::OnKeyDown(unsigned, bool&, bool&) { return false; }

// ---- the controller

CKeloEditPolyLineController::CKeloEditPolyLineController(Info& info)
    : CKeloController(*info.module), m_info(&info), m_hook(*info.module, this, false) {
  // Virtual calls made in a constructor reach this class's own versions, so an override in a
  // derived class does not run here. The UpdateShape call also sets the hit box that HitTest
  // needs.
  UpdateGuidance();
  UpdateShape(false);
}

CKeloEditPolyLineController::~CKeloEditPolyLineController() = default;

bool CKeloEditPolyLineController::CanTerminate() const { return m_info->CanTerminate(); }

// Tells whether one vertex can go and still leave a valid shape: at least 3 for a closed one, 2
// for an open one. A triangle gives 3 > 3, false; an open line of 3 points gives 3 > 2, true.
bool CKeloEditPolyLineController::removable_count() const {
  return m_info->data->Count() > (m_info->closed ? 3u : 2u);
}

bool CKeloEditPolyLineController::to_position(const point2i& point, latlonalt& position) const {
  const glview_ptr& view = active_view3d();
  return view && view->screen_to_latlonalt(point, position, view3d_active_pane);
}

void CKeloEditPolyLineController::UpdateGuidance() {
  if (m_info->mode == EditVertices) {
    set_guidance(map_text::text(m_info->insert_enabled && m_info->delete_enabled ? map_text::enterToConfirmOrDelete
                                                                                  : map_text::enterToConfirm));
  } else {
    set_guidance(map_text::text(m_info->picked ? map_text::designateLocationOrEnter : map_text::designateLocation));
  }
}

void CKeloEditPolyLineController::UpdateShape(bool) {
  const glview_ptr& view = active_view3d();
  // Works on a copy, so putting the dragged position into it leaves the adapter's vertices alone.
  latlon_line_t points = m_info->data->Points();
  if (m_info->mode == EditVertices && m_current.type == HitTestInfo::HitVertex && m_current.index < points.size())
    points[size_t(m_current.index)] = m_current.position;
  m_info->polyline->set_line(view.get(), points);
  if (m_info->mode == EditVertices) {
    const size_t count = std::min<size_t>(points.size(), std::numeric_limits<std::uint32_t>::max());
    m_info->markers->set_points(view.get(), points.data(), count);
  } else if (m_info->picked) {
    m_info->pick_marker->set_point(view.get(), m_info->picked_position);
    m_info->pick_marker->set_visible(true);
  } else {
    m_info->pick_marker->set_visible(false);
  }
  // The box is widened by 2 * r on each side, so that positions slightly outside the vertices can
  // still hit. With latitudes 10 to 11 and r = 0.01 it accepts 9.98 to 11.02. Without a view r is
  // 0 and the box stays tight.
  const double r = view ? view->pixel_span(5, view3d_active_pane) : 0.0;
  if (points.empty()) {
    // Holds nothing: every test against it fails.
    m_hit_range = latlon_range(1, 1, -1, -1);
  } else {
    m_hit_range = points.get_bounds();
    m_hit_range.min.lat -= 2 * r;
    m_hit_range.min.lon -= 2 * r;
    m_hit_range.max.lat += 2 * r;
    m_hit_range.max.lon += 2 * r;
  }
}

bool CKeloEditPolyLineController::HitTest(const latlonalt& position, HitTestInfo& hit) const {
  const glview_ptr& view = active_view3d();
  // Without a view the tolerance is 0 and nothing can hit: the vertex test is half-open and the
  // edge test is strict.
  const double t = 2 * (view ? view->pixel_span_at(8, position.alt, view3d_active_pane) : 0.0);
  hit.type = HitTestInfo::HitNone;
  hit.index = HitTestInfo::npos;
  // Written as a negated "inside" test so that a NaN coordinate, which fails every comparison, is
  // rejected too.
  if (!(position.lat >= m_hit_range.min.lat && position.lat <= m_hit_range.max.lat &&
        position.lon >= m_hit_range.min.lon && position.lon <= m_hit_range.max.lon))
    return false;
  const DataInfo& data = *m_info->data;
  if (m_info->mode == EditVertices) {
    const size_t n = data.Count();
    // Vertices are tried before edges, since a vertex also lies on its edges and would otherwise
    // be hard to grab. The first one within the tolerance wins, even if a later one is nearer.
    for (size_t i = 0; i < n; ++i) {
      const latlon& v = data[i];
      if (v.lat - t <= position.lat && position.lat < v.lat + t && v.lon - t <= position.lon &&
          position.lon < v.lon + t) {
        hit.type = HitTestInfo::HitVertex;
        hit.index = i;
        hit.position = v;
        return true;
      }
    }
  }
  latlon_position where;
  latlon nearest;
  // The sign of the distance is ignored. An edge hit sets index to the edge's first vertex and
  // leaves hit.position untouched.
  const double d = data.Distance(position, where, nearest, m_info->closed);
  if (t > std::fabs(d)) {
    hit.type = HitTestInfo::HitSegment;
    hit.index = where.index;
    return true;
  }
  return false;
}

// Inserts a vertex into the edge in m_current. The new one goes in at index + 1, between the
// edge's two ends. With Shift held it is placed and left; otherwise it becomes the current vertex
// and the same press goes on as a drag.
void CKeloEditPolyLineController::press_edge(const latlonalt& position) {
  DataInfo& data = *m_info->data;
  const size_t n = data.Count();
  const size_t index = size_t(m_current.index);
  if (index >= n || !m_info->insert_enabled) return;
  const view_window* window = hwnd();
  if (window && window->is_key_down(vk::SHIFT)) {
    // The perpendicular's foot on the edge's straight line; no drag.
    const latlon& a = data[index];
    // The modulo serves the closing edge: with 4 vertices, edge 3 runs from vertex 3 to vertex 0,
    // and the insertion at 4 appends.
    const latlon& b = data[(index + 1) % n];
    const plane_line l1 = plane_line_through({a.lon, a.lat}, {b.lon, b.lat});
    // Lines use x = longitude and y = latitude. The first line's normal serves as the second one's
    // direction, which makes them perpendicular. For an edge from (0, 0) to (4, 0) and a press at
    // (1, 2), the foot is (1, 0). It may lie beyond the edge's ends.
    const plane_line l2 = plane_line_along({l1.first, l1.second}, {position.lon, position.lat});
    point_2<double> foot;
    if (line_intersection(l1, l2, foot)) {
      const latlon at = data.Normalize(latlon{foot.y, foot.x});
      if (finite(at) && data.IsInsertable(index + 1, at, m_info->closed)) {
        data.Insert(index + 1, at);
      } else {
        tool_services().beep();
      }
    }
    m_current = no_hit();
  } else {
    const latlon at = data.Normalize(position);
    if (finite(at) && data.IsInsertable(index + 1, at, m_info->closed)) {
      // The insertion reaches the adapter at once, before any drag. Releasing without movement
      // adds no Move, and OnCancelMode leaves the new vertex where it was inserted.
      data.Insert(index + 1, at);
      m_current = {HitTestInfo::HitVertex, index + 1, at};
      set_capture();
      m_hook.enable(true);
    } else {
      tool_services().beep();
      m_current = no_hit();
    }
  }
  UpdateGuidance();
}

bool CKeloEditPolyLineController::OnLButtonDown(std::uint32_t flags, point2i point) {
  m_current = no_hit();
  if (!pt_in_view(point)) return true;
  latlonalt position;
  if (!to_position(point, position)) {
    tool_services().beep();
    return false;
  }
  DataInfo& data = *m_info->data;
  if (m_info->mode == PickPoint) {
    // In this mode HitTest skips vertices, so a hit is an edge. Distance is then asked again for
    // the nearest point on the line, which becomes the picked position; a later click replaces it.
    if (HitTest(position, m_current)) {
      latlon_position where;
      data.Distance(position, where, m_info->picked_position, m_info->closed);
      if (where.index != latlon_position::npos) {
        m_info->picked = true;
        m_info->pick_marker->set_visible(true);
        UpdateShape(false);
        UpdateGuidance();
      }
    }
    return true;
  }
  if (!HitTest(position, m_current)) return true;
  if (m_current.type == HitTestInfo::HitVertex) {
    const size_t index = size_t(m_current.index);
    data.OnPointClicked(index);
    if ((flags & mk_control) && m_info->delete_enabled) {
      // Both hits are dropped before the deletion because indices shift: once vertex 2 is gone,
      // the old vertex 3 answers to 2.
      m_current = no_hit();
      m_hover = no_hit();
      // The index is checked again because OnPointClicked has run in between and may have changed
      // the vertices. Too few vertices ends the click silently, while a refusal by the adapter
      // beeps.
      if (index < data.Count() && removable_count()) {
        if (data.IsDeletable(index, m_info->closed)) {
          data.Delete(index);
          UpdateShape(false);
        } else {
          tool_services().beep();
        }
      }
      return true;
    }
    set_capture();
    m_hook.enable(true);
    UpdateGuidance();
    return true;
  }
  press_edge(position);
  UpdateShape(false);
  return true;
}

bool CKeloEditPolyLineController::OnMouseMove(std::uint32_t, point2i point) {
  if (!pt_in_view(point)) return true;
  latlonalt position;
  if (!to_position(point, position)) return false;
  if (m_info->mode == EditVertices) {
    // During a drag m_hover is left as it was; the new position is kept in m_current and drawn,
    // and the redraw is skipped when nothing changed.
    if (m_current.type == HitTestInfo::HitVertex) {
      const latlon at = m_info->data->Normalize(position);
      if (finite(at) && m_current.index < m_info->data->Count() && !same_position(at, m_current.position)) {
        m_current.position = at;
        UpdateShape(true);
      }
    } else if (HitTest(position, m_hover) && m_hover.type == HitTestInfo::HitVertex) {
      m_hover.position = m_info->data->Normalize(m_hover.position);
    }
  } else {
    HitTest(position, m_hover);
  }
  return true;
}

void CKeloEditPolyLineController::end_drag() {
  release_capture();
  m_hook.enable(false);
}

bool CKeloEditPolyLineController::OnLButtonUp(std::uint32_t flags, point2i point) {
  if (m_info->mode != EditVertices || m_current.type != HitTestInfo::HitVertex) return false;
  // The hit is copied and m_current cleared before the edit, so an OnCancelMode arriving from here
  // on finds no drag. The final UpdateShape then draws the adapter's own vertices, and a refused
  // move shows as the vertex jumping back.
  HitTestInfo hit = m_current;
  m_current = no_hit();
  end_drag();
  UpdateGuidance();
  OnUpdatePoint(hit, flags, point);
  UpdateShape(false);
  return true;
}

bool CKeloEditPolyLineController::OnCancelMode() {
  // The mouse was taken away mid-drag: the vertex goes back, nothing is
  // edited.
  if (m_current.type != HitTestInfo::HitVertex) return false;
  m_current = no_hit();
  end_drag();
  UpdateGuidance();
  UpdateShape(false);
  return true;
}

void CKeloEditPolyLineController::OnUpdatePoint(HitTestInfo& hit, unsigned, point2i&) {
  DataInfo& data = *m_info->data;
  const size_t index = size_t(hit.index);
  if (hit.index >= data.Count() || same_position(data[index], hit.position)) return;
  if (data.IsMovable(index, hit.position, m_info->closed)) {
    data.Move(index, hit.position);
  } else {
    tool_services().beep();
  }
}

bool CKeloEditPolyLineController::OnLButtonDblClk(std::uint32_t, point2i) { return true; }

bool CKeloEditPolyLineController::OnRButtonDown(std::uint32_t, point2i) {
  if (m_info->mode != PickPoint) return true;
  // The first right click takes back the pick, and the next one cancels the tool without asking
  // CanTerminate.
  if (m_info->picked) {
    m_info->pick_marker->set_visible(false);
    m_info->picked = false;
    UpdateGuidance();
  } else {
    terminate(true, false);
  }
  return true;
}

bool CKeloEditPolyLineController::Term() {
  if (m_info->mode == PickPoint && !m_info->picked) return false;
  end_drag();
  terminate(false, false);
  return true;
}

bool CKeloEditPolyLineController::OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  bool end = false, cancel = false;
  // The Info sees the key first. If it asks to cancel but CanTerminate refuses, Term is called
  // instead and accepts the edit; in pick mode with no pick, Term leaves the tool running.
  if (m_info->OnKeyDown(key, end, cancel)) {
    if (end) {
      if (cancel && m_info->CanTerminate()) {
        terminate(true, false);
      } else {
        Term();
      }
    }
    return true;
  }
  switch (key) {
    case kwin::VK_BACK:
      // Backspace is left unhandled while editing vertices and cancels in pick mode alone.
      if (m_info->mode != PickPoint) return false;
      if (m_info->CanTerminate()) terminate(true, false);
      return true;
    case kwin::VK_RETURN:
      Term();
      return true;
    case kwin::VK_CONTROL:
      if (m_info->mode == EditVertices && m_hover.type == HitTestInfo::HitVertex && removable_count())
        tool_services().set_cursor(LoadCrossCursor());
      return true;
    case kwin::VK_ESCAPE:
      if (m_info->CanTerminate()) terminate(true, false);
      return true;
    default:
      return CKeloController::OnKeyDown(key, repeat, flags);
  }
}

bool CKeloEditPolyLineController::OnKeyUp(std::uint32_t key, std::uint32_t, std::uint32_t) {
  if (key != kwin::VK_CONTROL || m_info->mode != EditVertices) return false;
  if (m_hover.type == HitTestInfo::HitVertex) tool_services().set_cursor(LoadPointMoverOffCursor());
  return true;
}

bool CKeloEditPolyLineController::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) {
  kwin::HCURSOR cursor = LoadArrowNormalCursor();
  const point2i point = get_cursor_pos();
  latlonalt position;
  // A local hit is used, so choosing a cursor does not disturb m_hover or a drag in m_current.
  HitTestInfo hit;
  if (pt_in_view(point) && to_position(point, position) && HitTest(position, hit)) {
    if (m_info->mode == PickPoint) {
      cursor = LoadCrossCursor();
    } else if (hit.type == HitTestInfo::HitVertex) {
      const view_window* window = hwnd();
      const bool ctrl = window && window->is_key_down(vk::CONTROL);
      cursor = ctrl && removable_count() ? LoadCrossCursor() : LoadPointMoverOffCursor();
    } else if (m_info->insert_enabled) {
      cursor = LoadPointSelectorCursor();
    }
  }
  tool_services().set_cursor(cursor);
  return true;
}

void CKeloEditPolyLineController::OnUpdateEffect(point2i) {}

// Undo is optional for an adapter: the cast gives null when it does not implement IUndoable, and
// the four undo methods then return false.
CKeloEditPolyLineController::IUndoable* CKeloEditPolyLineController::undoable() const { return dynamic_cast<IUndoable*>(m_info->data); }

bool CKeloEditPolyLineController::OnUndo() {
  // Refused while the mouse is captured, since changing the vertices mid-drag could make the index
  // in m_current point to another vertex.
  if (has_capture()) return false;
  IUndoable* u = undoable();
  if (!u) return false;
  u->OnUndo();
  UpdateShape(false);
  return true;
}

bool CKeloEditPolyLineController::OnRedo() {
  if (has_capture()) return false;
  IUndoable* u = undoable();
  if (!u) return false;
  u->OnRedo();
  UpdateShape(false);
  return true;
}

bool CKeloEditPolyLineController::CanUndo() const {
  if (has_capture()) return false;
  const IUndoable* u = undoable();
  return u && u->CanUndo();
}

bool CKeloEditPolyLineController::CanRedo() const {
  if (has_capture()) return false;
  const IUndoable* u = undoable();
  return u && u->CanRedo();
}

}  // namespace Kelo
