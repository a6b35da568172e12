/*
 * Passes the requests of lower layers on to the application object, the menu-loop notification, or
 * the calling module's manager and its main frame. The service object keeps no state of its own,
 * so the answers follow whatever the application and the frame hold at the time of the call.
 */
#include "ui/framework/app_services_impl.h"

#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module.h"
#include "ui/framework/module_mgr.h"

namespace Kelo {

namespace {

class framework_app_services final : public IKeloAppServices {
 public:
  const std::u16string& AppName() override { return KeloApp().AppName(); }
  void SetAppName(const std::u16string& name) override { KeloApp().SetAppName(name); }
  bool IsBatchMode() override { return KeloApp().IsBatchMode(); }
  const wxPrintData& PrinterData(short paperSize, short orientation) override {
    CKeloApp& app = KeloApp();
    // The paper size and orientation count only while no printer mode is set; after that the
    // arguments are ignored.
    if (!app.HasPrinterMode()) app.SetPrinterMode(paperSize, orientation);
    return app.PrinterData();
  }
  void NotifyMenuLoop(bool leaving) override { notify_menu_loop(leaving); }
  dataset_manager_interface* DatasetManager() override { return KeloApp().DatasetMgr().get(); }

  unsigned NextPaneId(CKeloModule& module) override { return module.GetModuleMgr().NextPaneId(); }
  kwin::CWnd* PaneFrame(CKeloModule& module) override { return module.GetModuleMgr().GetMainFrame(); }
  void RegisterPane(CKeloModule& module, IKeloPane* pane) override {
    // Nothing is queued: without a main frame the call has no effect.
    if (CKeloFrameWnd* frame = module.GetModuleMgr().GetMainFrame()) frame->RegisterPane(pane);
  }
  void UnregisterPane(CKeloModule& module, IKeloPane* pane) override {
    if (CKeloFrameWnd* frame = module.GetModuleMgr().GetMainFrame()) frame->UnregisterPane(pane);
  }
  view3d* ActiveView(CKeloModule& module) override {
    CKeloFrameWnd* frame = module.GetModuleMgr().GetMainFrame();
    return frame ? frame->active_view_object() : nullptr;
  }
};

}  // namespace

IKeloAppServices& FrameworkAppServices() {
  static framework_app_services services;
  return services;
}

}  // namespace Kelo
