#pragma once
// Kelo::CKeloView: the main frame's child window in which the drawing
// library draws the 3-D map. It makes the library's view object, creates it
// in its window with the application's datasets, layers and panel colours,
// and hands sizes, keys, menu loops and commands on to the module manager,
// the handler manager and the view object. Keys with Alt held go to the
// modules first; only keys no module takes reach the menu.
#include <memory>

#include "draw/gl_view.h"
#include "platform/ui/window.h"
#include "ui/framework/handler_mgr.h"
#include "ui/keloview_export.h"

class wxMenu;
class wxWindow;

namespace Kelo {

class CKeloModuleMgr;
namespace xml {
class CConfiguration;
}

// Shows and runs popup menus for a window (the toolkit's by default).
class KELOVIEW_API view_popup_menus {
 public:
  virtual ~view_popup_menus();
  // Shows the menu at a screen point; its commands go to the owner. False
  // when no popup could be shown.
  virtual bool show(wxWindow* owner, wxMenu& menu, kwin::POINT screen, bool right_align) = 0;
  // Runs the menu at a screen point; the command chosen, 0 for none.
  virtual unsigned track(wxWindow* owner, wxMenu& menu, kwin::POINT screen, bool right_align) = 0;
};

// What the view's creation reads of the application; tests give their own.
struct view_environment {
  CKeloModuleMgr* modules = nullptr;
  const xml::CConfiguration* config = nullptr;  // the default configuration
  dataset_manager_interface* datasets = nullptr;
  layer_manager_impl* layers = nullptr;
  world_notify_handler* notify = nullptr;
};
// The application's: its module manager, default configuration, datasets,
// layers and notification handler.
KELOVIEW_API view_environment application_view_environment();

class KELOVIEW_API CKeloView : public kwin::CWnd {
 public:
  static constexpr const char16_t* class_name = u"KeloView";
  // Messages of the view's own map (classic values).
  static constexpr kwin::UINT WM_SIZE = 0x0005, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_SYSKEYDOWN = 0x0104,
                              WM_SYSKEYUP = 0x0105, WM_ENTERMENULOOP = 0x0211, WM_EXITMENULOOP = 0x0212;

  // Makes the handler manager and the view object (create_glview), after
  // registering the driver profile of the program.
  CKeloView();
  ~CKeloView() override;

  glview* view3d() const { return m_handlers.view().get(); }

  // What the constructor makes its view object with (create_glview unless
  // replaced; tests put a recording view there). Null restores it; returns
  // the previous one.
  using view_factory = glview_ptr (*)(handler_manager* handlers);
  static view_factory set_view_factory(view_factory factory);
  CKeloHandlerMgr& handler_mgr() { return m_handlers; }

  // Before Create: what the creation reads (the application's by default).
  void set_environment(const view_environment& env) {
    m_env = env;
    m_envSet = true;
  }
  // Null restores the toolkit's menus.
  void set_popup_menus(view_popup_menus* menus) { m_menus = menus; }

  // A child window of the parent with the view's class.
  bool Create(kwin::HWND parent, const kwin::RECT& rect, int id);

  bool PreCreateWindow(kwin::CREATESTRUCT& cs) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  // The handler manager first, then the view's own commands (none).
  virtual bool OnCmdMsg(unsigned id, int code);

  // Shows the menu at a client point, its commands going to the view. The
  // menu is taken over and freed when the popup closes (the pointer is then
  // empty). False for an empty menu pointer.
  bool ShowPopupMenu(std::unique_ptr<wxMenu>& menu, kwin::POINT point, bool right_align);
  // Runs the menu at a client point: the command chosen, 0 for none or for
  // a null menu.
  unsigned TrackPopupMenu(wxMenu* menu, kwin::POINT point, bool right_align);

 protected:
  int OnCreate();
  void OnSize(unsigned type, int cx, int cy);
  void OnEnterMenuLoop();
  void OnExitMenuLoop();
  bool OnKeyDown(unsigned key, unsigned repeat, unsigned flags);
  bool OnKeyUp(unsigned key, unsigned repeat, unsigned flags);
  bool OnSysKeyDown(unsigned key, unsigned repeat, unsigned flags);
  bool OnSysKeyUp(unsigned key, unsigned repeat, unsigned flags);

 private:
  view_environment environment() const;
  view_popup_menus& menus();

  CKeloHandlerMgr m_handlers;
  view_environment m_env;
  bool m_envSet = false;
  view_popup_menus* m_menus = nullptr;
};

}  // namespace Kelo
