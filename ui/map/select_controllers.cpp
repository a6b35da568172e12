/*
 * Two mouse tools that pick things on the 3-D view; in both, terminate's first argument is true
 * for a cancel and false for an ordinary end. The first needs one press: the view's hit test fills
 * the caller's record and the tool ends. The second turns the cursor position into a terrain
 * location, packs both into a HitQuery and lets the caller's SelectInfo judge it. Clicks, Enter
 * and take-backs go to that same SelectInfo, whose answers either end the tool or keep it running
 * with its guidance refreshed.
 */
#include "ui/map/select_controllers.h"

#include "ui/controls/cursors.h"
#include "ui/map/map_texts.h"
#include "platform/ui/win_types.h"

namespace Kelo {

namespace {
constexpr std::uint32_t mk_lbutton = 1;
}  // namespace

// ---- CKeloSelectController

CKeloSelectController::CKeloSelectController(Info& info)
    : CKeloController(*info.module), m_info(info), m_hook(*info.module, this, false) {}

// An ordinary end that picks nothing itself: the record keeps what it held. Capture and scroll
// hook are let go before terminate.
void CKeloSelectController::finish() {
  release_capture();
  m_hook.enable(false);
  terminate(false, false);
}

// A press is used up even when it misses or falls outside the view, so it goes no further than
// this tool.
bool CKeloSelectController::OnLButtonDown(std::uint32_t, point2i point) {
  if (!pt_in_view(point)) return true;
  const glview_ptr& view = active_view3d();
  ht_primitive_id hit{};
  // A miss leaves the caller's record as it was and the tool running.
  if (view && view->hit_test(point, hit, view3d_active_pane)) {
    *m_info.result = hit;
    terminate(false, false);
  }
  return true;
}

bool CKeloSelectController::OnLButtonUp(std::uint32_t, point2i) { return false; }

bool CKeloSelectController::OnLButtonDblClk(std::uint32_t, point2i point) {
  if (pt_in_view(point)) finish();
  return true;
}

bool CKeloSelectController::OnKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  switch (key) {
    case kwin::VK_BACK:
    case kwin::VK_ESCAPE: terminate(true, false); return true;
    case kwin::VK_RETURN: finish(); return true;
    default: return false;
  }
}

bool CKeloSelectController::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) {
  tool_services().set_cursor(LoadPlusCursor());
  return true;
}

// ---- CKeloSelectObjectController

CKeloSelectObjectController::SelectInfo::~SelectInfo() = default;
bool CKeloSelectObjectController::SelectInfo::OnEnter() { return false; }
bool CKeloSelectObjectController::SelectInfo::OnBack() { return true; }
CKeloString CKeloSelectObjectController::SelectInfo::GetGuidanceText() {
  return map_text::text(map_text::selectObject);
}

CKeloSelectObjectController::CKeloSelectObjectController(Info& info, SelectInfo& select)
    : CKeloController(*info.module), m_select(select) {}

void CKeloSelectObjectController::OnStart() {
  CKeloController::OnStart();
  UpdateGuidance();
}

// Remembers the last text, so it can be called after any step and sets the guidance only when the
// wording changed.
void CKeloSelectObjectController::UpdateGuidance() {
  const CKeloString text = m_select.GetGuidanceText();
  if (text == m_guidance) return;
  m_guidance = text;
  set_guidance(text);
}

// location may be used only after true; without a view, or off the terrain, the answer is false.
bool CKeloSelectObjectController::to_location(const point2i& point, latlon& location) const {
  const glview_ptr& view = active_view3d();
  return view && view->screen_to_terrain(point, location, view3d_active_pane);
}

bool CKeloSelectObjectController::HitTest(const point2i& point, const latlon& location) const {
  const glview_ptr& view = active_view3d();
  if (!view) return false;
  // The tolerance follows the view: if 5 pixels span 0.01 there, the query carries 0.02.
  const HitQuery query{point, location, 2 * view->pixel_span(5, view3d_active_pane), view3d_active_pane};
  return m_select.IsHit(query);
}

// OnHover hears of hits and misses alike, but only for points in the view and on the terrain.
void CKeloSelectObjectController::hover(const point2i& point) {
  latlon location;
  if (pt_in_view(point) && to_location(point, location)) m_select.OnHover(HitTest(point, location));
}

bool CKeloSelectObjectController::OnMouseMove(std::uint32_t keys, point2i point) {
  if (!(keys & mk_lbutton)) hover(point);
  return false;  // hooks and defaults see the move too
}

void CKeloSelectObjectController::OnUpdateEffect(point2i cursor) { hover(cursor); }

// Off the terrain the press beeps; on the terrain but beside every object it is silently passed
// on.
bool CKeloSelectObjectController::OnLButtonDown(std::uint32_t, point2i point) {
  if (!pt_in_view(point)) return false;
  latlon location;
  if (!to_location(point, location)) {
    tool_services().beep();
    return false;
  }
  if (!HitTest(point, location)) return false;
  if (m_select.OnSelect()) {
    terminate(false, false);
  } else {
    UpdateGuidance();
  }
  return true;
}

// True only when the tool was cancelled; after a mere step back the event counts as unhandled.
bool CKeloSelectObjectController::back() {
  if (m_select.OnBack()) {
    terminate(true, false);
    return true;
  }
  UpdateGuidance();
  return false;
}

bool CKeloSelectObjectController::OnRButtonDown(std::uint32_t, point2i) { return back(); }

bool CKeloSelectObjectController::OnKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  switch (key) {
    case kwin::VK_BACK: return back();
    case kwin::VK_RETURN:
      if (m_select.OnEnter()) {
        terminate(false, false);
        return true;
      }
      UpdateGuidance();
      return false;
    case kwin::VK_ESCAPE: terminate(true, false); return true;
    default: return false;
  }
}

bool CKeloSelectObjectController::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) {
  const point2i point = get_cursor_pos();
  latlon location;
  if (!to_location(point, location)) return false;
  // The caller is asked for a cursor only after a hit.
  return HitTest(point, location) && m_select.OnSetCursor();
}

}  // namespace Kelo
