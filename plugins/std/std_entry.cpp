// The plug-in's entry: its pictures registered under its own module handle
// while the library is loaded, and KeloInitModule, the one name the library
// exports, which makes the module for the manager.
#include "kernel/foundation/binary_resource.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/std_entry.h"

void std_register_pictures(const void* module);
void std_pages_register_dialogs(const void* module);

namespace std_plugin {

namespace {

const char g_module_marker = 0;

struct library_startup {
  library_startup() {
    std_register_pictures(module_handle());
    std_pages_register_dialogs(module_handle());
  }
  ~library_startup() { Kelo::remove_binary_resources(module_handle()); }
};

const library_startup g_startup;

}  // namespace

const void* module_handle() { return &g_module_marker; }

}  // namespace std_plugin

extern "C" __attribute__((visibility("default"))) Kelo::CKeloModule* KeloInitModule(Kelo::CKeloModuleMgr& mgr) {
  // The texts join the modules' chain before the application loads them.
  std_plugin::resources();
  return new (std::nothrow) std_plugin::CStdModule(mgr, std_plugin::module_handle());
}
