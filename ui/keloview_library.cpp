// The UI library's process-wide objects, built when the library loads: its
// dialog templates and pictures registered under its module, its resource texts' manager,
// the UI configuration, the system palette, the cancel exception and the
// toolkit's message boxes. It also hands each layer what the layers above it
// answer (the library's one file that includes every layer): the
// framework's application services to the controls and graphs, the map
// tools' end of an item edit, the UI manager module and the point-data
// import dialog to the framework.
#include "keloview_dialogs.h"
#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/clipboard.h"
#include "kernel/foundation/message_box.h"
#include "platform/ui/clipboard_wx.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resource_modules.h"
#include "ui/base/app_services.h"
#include "ui/base/cancel_exception.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/ui_config.h"
#include "ui/controls/sysconf.h"
#include "ui/framework/app_services_impl.h"
#include "ui/framework/graph_range_menu.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/project_item.h"
#include "ui/gis/pointdata/import_lp_data_dialog.h"
#include "ui/graph/graph_ctrl.h"
#include "ui/map/edit_handlers.h"
#include "ui/uimanager/ui_manager_impl.h"

void keloview_register_pictures(const void* module);
void keloview_register_world_image(const void* module);

namespace {

struct keloview_startup {
  keloview_startup() {
    Kelo::SetKeloAppServices(&Kelo::FrameworkAppServices());
    Kelo::set_application_graph_range_prompt(&Kelo::ApplicationGraphRangePrompt());
    Kelo::SetProjectItemEditInterrupter(&Kelo::interrupt_item_edit);
    Kelo::SetUIManagerFactory([](Kelo::CKeloModuleMgr& mgr) -> Kelo::CKeloUIManager* {
      return new Kelo::CKeloUIManagerImpl(mgr);
    });
    // The point-data loader asks how to read a file through this dialog.
    Kelo::AddAppInitStep(&Kelo::install_lp_data_import_dialog);
    keloview_register_dialogs(Kelo::keloview_module());
    keloview_register_pictures(Kelo::keloview_module());
    keloview_register_world_image(Kelo::keloview_module());
    kwin::add_resource_module(Kelo::keloview_module());
    Kelo::keloview_resources();
    Kelo::uiConfig();
    Kelo::KeloGetSysConf();
    Kelo::KeloCancelException();
    // Message boxes show on the toolkit once it runs.
    Kelo::set_message_box_handler(&kwin::ToolkitMessageBox);
    // The clipboard is the system's, through the toolkit.
    Kelo::set_clipboard_backend(&kwin::toolkit_clipboard());
  }
  ~keloview_startup() {
    Kelo::set_clipboard_backend(nullptr);
    kwin::remove_resource_module(Kelo::keloview_module());
    Kelo::remove_binary_resources(Kelo::keloview_module());
  }
};

const keloview_startup g_startup;

}  // namespace
