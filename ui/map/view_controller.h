#pragma once
// The bases of the 3-D view's map tools, bound to a UI module and to the
// view of the module manager's view window:
// - CKeloController: a controller that receives the view's messages while
//   it runs, with the view's mouse capture and rectangle;
// - CKeloControllerHook: sees a controller's messages before it does;
// - CKeloHandler: one interactive step on a fiber of its own.
// The view is looked up at each call, through the module manager's handler
// manager; nothing caches it.
#include "draw/gl_view.h"
#include "kernel/xml/controller.h"
#include "kernel/xml/handler.h"
#include "ui/framework/handler_mgr.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloModule;
class CKeloHandlerMgr;

// The view of the module manager's view window; empty when there is none.
KELOVIEW_API const glview_ptr& module_view3d(const CKeloModule& module);
// The manager of the module manager's view window, or null.
KELOVIEW_API CKeloHandlerMgr* module_handler_mgr(const CKeloModule& module);

class KELOVIEW_API CKeloController : public controller {
 public:
  explicit CKeloController(CKeloModule& module);
  CKeloController(const CKeloController&) = default;

  CKeloModule& module() const { return *m_module; }
  const glview_ptr& active_view3d() const { return module_view3d(*m_module); }

  bool set_capture();
  bool release_capture();
  bool has_capture() const;
  bool get_view_rect(rect2i& rect) const;
  bool pt_in_view(const point2i& point) const;
  // Clamps into the closed rectangle: a clamped point may lie on the right
  // or bottom edge, outside pt_in_view.
  bool clamp_to_view(point2i& point) const;

  using controller::set_guidance;
  using controller::show_information;
  // The text of the resource id, formatted printf-style with the arguments.
  void set_guidance(unsigned id, ...);
  void show_information(unsigned id, ...);
  // Lets the running tool set its cursor again at once.
  void CallOnSetCursor();

  bool query_cancel_controller() const override;

 protected:
  void OnStart() override;
  void OnTerminate() override;

 private:
  friend class CKeloControllerHook;
  CKeloModule* m_module;
  bool m_capture = false;
};

class KELOVIEW_API CKeloControllerHook : public controller_hook {
 public:
  CKeloControllerHook(CKeloModule& module, CKeloController* controller, bool enabled);
  CKeloControllerHook(const CKeloControllerHook&) = default;

  CKeloModule& module() const { return *m_module; }
  const glview_ptr& active_view3d() const { return module_view3d(*m_module); }
  bool get_view_rect(rect2i& rect) const;
  bool pt_in_view(const point2i& point) const;
  // The capture flag is the controller's.
  bool set_capture();
  bool release_capture();
  bool has_capture() const;

 protected:
  CKeloController* owner() const { return static_cast<CKeloController*>(&ctrlr()); }

 private:
  CKeloModule* m_module;
};

class KELOVIEW_API CKeloHandler : public handler, public IKeloCommandHandler {
 public:
  explicit CKeloHandler(CKeloModule& module);
  // A handler of no module (an item outside every project): it has no view
  // and module() must not be called.
  explicit CKeloHandler(CKeloModule* module);
  ~CKeloHandler() override;

  CKeloModule& module() const { return *m_module; }
  CKeloModule* module_ptr() const { return m_module; }
  const glview_ptr& active_view3d() const { return module_view3d(*m_module); }

  using handler::set_guidance;
  using handler::show_information;
  void set_guidance(unsigned id, ...);
  void show_information(unsigned id, ...);

  // A command offered to the running handler; true when it took it.
  bool OnCmdMsg(unsigned id, int code) override;

 private:
  CKeloModule* m_module;
};

// The text of a string resource id formatted with a va_list (empty pattern
// when no registered module has it).
KELOVIEW_API CKeloString format_resource_text(unsigned id, va_list args);

}  // namespace Kelo
