/*
 * Gives map tools the mouse capture and rectangle of the 3-D view, and guidance text taken from
 * string resources. The view can vanish between two calls, so each use tests it and answers false
 * without one. A controller notes in m_capture that it took the mouse: starting clears the note,
 * and terminating gives the mouse back if it is set. A hook forwards to its controller and so
 * shares that note.
 */
#include "ui/map/view_controller.h"

#include <algorithm>
#include <cstdarg>

#include "kernel/xml/handler_view.h"
#include "ui/framework/handler_mgr.h"
#include "ui/framework/module.h"
#include "ui/framework/module_mgr.h"

namespace Kelo {

namespace {
// Callers get a reference, so the empty pointer has to outlive the call; a local one would dangle.
const glview_ptr& no_view() {
  static const glview_ptr empty;
  return empty;
}
constexpr std::uint32_t hit_client = 1;
}  // namespace

CKeloHandlerMgr* module_handler_mgr(const CKeloModule& module) {
  // Null as well when the manager is of another type.
  return dynamic_cast<CKeloHandlerMgr*>(module.mgr().handler_mgr());
}

const glview_ptr& module_view3d(const CKeloModule& module) {
  CKeloHandlerMgr* mgr = module_handler_mgr(module);
  return mgr ? mgr->view() : no_view();
}

// The arguments must match the format in the resource, which the compiler cannot check. A missing
// or empty pattern gives empty text and leaves them unread. The caller keeps va_start and va_end.
CKeloString format_resource_text(unsigned id, va_list args) {
  CKeloString pattern;
  pattern.LoadString(id);
  CKeloString text;
  if (!pattern.IsEmpty()) text.FormatV(pattern.GetString(), args);
  return text;
}

// ---- CKeloController

CKeloController::CKeloController(CKeloModule& module) : m_module(&module) {}

bool CKeloController::set_capture() {
  const glview_ptr& view = active_view3d();
  // The flag follows the view's answer, so a refused capture leaves it false.
  m_capture = view && view->set_capture();
  return m_capture;
}

bool CKeloController::release_capture() {
  if (!m_capture) return false;
  // Cleared before the view is asked, so it does not stay set when the view is gone or refuses.
  m_capture = false;
  const glview_ptr& view = active_view3d();
  return view && view->release_capture();
}

// The flag alone is not enough: the view may have lost the mouse since, so it is asked too.
bool CKeloController::has_capture() const {
  if (!m_capture) return false;
  const glview_ptr& view = active_view3d();
  return view && view->has_capture();
}

bool CKeloController::get_view_rect(rect2i& rect) const {
  const glview_ptr& view = active_view3d();
  return view && view->get_view_rect(rect, view3d_active_pane);
}

bool CKeloController::pt_in_view(const point2i& p) const {
  rect2i r{};
  // Right and bottom are outside: with left 0 and right 100, x = 0 is in and x = 100 is not.
  return get_view_rect(r) && r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

bool CKeloController::clamp_to_view(point2i& p) const {
  rect2i r{};
  // Without a rectangle, or with an empty one, the point is left as it was.
  if (!get_view_rect(r) || r.right == r.left || r.bottom == r.top) return false;
  p.x = std::min(std::max(p.x, r.left), r.right);
  p.y = std::min(std::max(p.y, r.top), r.bottom);
  return true;
}

void CKeloController::set_guidance(unsigned id, ...) {
  va_list args;
  va_start(args, id);
  CKeloString text = format_resource_text(id, args);
  va_end(args);
  controller::set_guidance(text);
}

void CKeloController::show_information(unsigned id, ...) {
  va_list args;
  va_start(args, id);
  CKeloString text = format_resource_text(id, args);
  va_end(args);
  controller::show_information(text);
}

void CKeloController::CallOnSetCursor() {
  view_window* window = hwnd();
  if (!window) return;
  // Packed as Windows does for this message: the hit-test code in the low word, the mouse message
  // in the high word.
  window->send_message(wm::SETCURSOR, reinterpret_cast<std::uint64_t>(window),
                       std::int64_t(hit_client | (wm::MOUSEMOVE << 16)));
}

// Hands the mouse back while the base class asks, then takes it again whatever the answer. The
// flag has to change on the way, hence the cast in a const override.
bool CKeloController::query_cancel_controller() const {
  auto* self = const_cast<CKeloController*>(this);
  if (!m_capture) return controller::query_cancel_controller();
  // Nobody is asked while the view holds the mouse.
  self->m_capture = false;
  const glview_ptr& view = active_view3d();
  const bool released = view && view->release_capture();
  const bool answer = controller::query_cancel_controller();
  if (released) {
    // Looked up again because the view may have changed during the question. If the release
    // failed, nothing is retaken and the flag stays false.
    const glview_ptr& again = active_view3d();
    self->m_capture = again && again->set_capture();
  }
  return answer;
}

// Copying a controller copies the flag, so a copy could otherwise start as if it held the mouse.
void CKeloController::OnStart() { m_capture = false; }

// Without this the view would keep the mouse captured for a tool that has ended.
void CKeloController::OnTerminate() {
  if (!m_capture) return;
  m_capture = false;
  if (const glview_ptr& view = active_view3d()) view->release_capture();
}

// ---- CKeloControllerHook

CKeloControllerHook::CKeloControllerHook(CKeloModule& module, CKeloController* controller, bool enabled)
    : controller_hook(controller, enabled), m_module(&module) {}

bool CKeloControllerHook::get_view_rect(rect2i& rect) const { return owner()->get_view_rect(rect); }
bool CKeloControllerHook::pt_in_view(const point2i& point) const { return owner()->pt_in_view(point); }
// A capture taken through the hook is released by the controller's OnTerminate like its own.
bool CKeloControllerHook::set_capture() { return owner()->set_capture(); }
bool CKeloControllerHook::release_capture() { return owner()->release_capture(); }
bool CKeloControllerHook::has_capture() const { return owner()->has_capture(); }

// ---- CKeloHandler

CKeloHandler::CKeloHandler(CKeloModule& module) : m_module(&module) {}
CKeloHandler::CKeloHandler(CKeloModule* module) : m_module(module) {}
CKeloHandler::~CKeloHandler() = default;

void CKeloHandler::set_guidance(unsigned id, ...) {
  va_list args;
  va_start(args, id);
  CKeloString text = format_resource_text(id, args);
  va_end(args);
  handler::set_guidance(text);
}

void CKeloHandler::show_information(unsigned id, ...) {
  va_list args;
  va_start(args, id);
  CKeloString text = format_resource_text(id, args);
  va_end(args);
  handler::show_information(text);
}

// The base takes no command; a handler that wants some overrides this and returns true for them.
bool CKeloHandler::OnCmdMsg(unsigned, int) { return false; }

}  // namespace Kelo
