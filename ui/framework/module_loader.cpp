// Plug-in modules: "<name>64f.plg" by full path from the plug-in folder,
// made by its exported C function KeloInitModule. A file that does not load,
// lacks the function, gives no module or throws is skipped with a warning
// naming the file and the reason; libraries are never unloaded.
#include <dlfcn.h>

#include <exception>
#include <string>

#include "kernel/foundation/syslog.h"
#include "kernel/xml/path_conf.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/ui_manager_module.h"

namespace Kelo {

namespace {

using init_module_fn = CKeloModule* (*)(CKeloModuleMgr&);

// Stays null until SetUIManagerFactory is called; load_modules then makes no UI manager.
CKeloUIManager* (*g_module_loader_ui_manager_factory)(CKeloModuleMgr&) = nullptr;

// Either kind of slash at the end is accepted as it is. An empty folder stays empty instead of
// becoming "/", the root.
CKeloString with_separator(CKeloString folder) {
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'/' && folder[folder.GetLength() - 1] != u'\\')
    folder += u'/';
  return folder;
}

void warn(const pathname& file, const char* reason) {
  KeloSysLog(syslog_warning, "plug-in %s skipped: %s\n", file.native().c_str(), reason);
}

void* open_library(const pathname& file) {
  // Clears an error left by an earlier call, so the text read after a failure belongs to this
  // dlopen.
  dlerror();
  // RTLD_NOW makes a plug-in with unresolved symbols fail here, where it can be reported, and not
  // at some later call. RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded later.
  void* lib = dlopen(file.native().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* reason = dlerror();
    warn(file, reason ? reason : "it does not load");
  }
  return lib;
}

}  // namespace

// The name "draw" becomes "draw64f.plg" in the plug-in folder. Every failure returns null, so
// load_modules can go on with the next name.
CKeloModule* CKeloModuleMgr::load_module(const CKeloString& name) {
  if (name.IsEmpty()) return nullptr;
  const pathname file(with_separator(plugin_folder()) + name + u"64f.plg");
  void* lib = open_library(file);
  if (!lib) return nullptr;
  dlerror();
  auto init = reinterpret_cast<init_module_fn>(dlsym(lib, "KeloInitModule"));
  if (!init) {
    warn(file, "it has no KeloInitModule");
    return nullptr;
  }
  CKeloModule* module = nullptr;
  // An exception out of the plug-in must end here, or it would break off the loading of all
  // plug-ins after it.
  try {
    module = init(*this);
  } catch (const std::exception& e) {
    warn(file, (std::string("KeloInitModule threw: ") + e.what()).c_str());
    return nullptr;
  } catch (...) {
    warn(file, "KeloInitModule threw");
    return nullptr;
  }
  if (!module) {
    warn(file, "KeloInitModule gave no module");
    return nullptr;
  }
  // From here the manager owns the module. add_module does not list a pointer twice, so a module
  // that has already added itself does no harm.
  add_module(module);
  notify(nullptr, module->name().GetString(), true);
  return module;
}

// Has to be called before load_modules to have an effect, as a UI manager that is already set is
// not replaced.
void SetUIManagerFactory(CKeloUIManager* (*make)(CKeloModuleMgr& mgr)) { g_module_loader_ui_manager_factory = make; }

bool CKeloModuleMgr::load_modules(const char16_t* const* names, std::size_t count) {
  // Made before any plug-in is loaded, so it precedes them in load order. One given through
  // set_ui_mgr is kept.
  if (!m_uiMgr && g_module_loader_ui_manager_factory) {
    m_uiMgr = g_module_loader_ui_manager_factory(*this);
    if (m_uiMgr) add_module(m_uiMgr);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!names || !names[i]) continue;
    CKeloString name(names[i]);
    name.Trim();
    // The result is ignored: one plug-in that fails does not stop the rest, and the function still
    // returns true. A name that is blank after trimming is refused by load_module.
    load_module(name);
  }
  return true;
}

bool CKeloModuleMgr::load_modules(const char16_t* section, const char16_t* key) {
  std::vector<CKeloString> names;
  if (m_paths) m_paths->DefaultConfig().getStrings(section, key, names, true);
  // These pointers refer to the strings in `names`, which must stay alive and unchanged until the
  // call below returns. Without a path configuration the list is empty, but the UI manager is
  // still made.
  std::vector<const char16_t*> list;
  for (const CKeloString& n : names) list.push_back(n.GetString());
  return load_modules(list.data(), list.size());
}

void CKeloModuleMgr::post_load_modules() {
  // OnLoadModule may add modules, so the loop runs over a copy, as the hook walks do.
  const std::vector<CKeloModule*> modules = m_modules;
  for (CKeloModule* m : modules) m->OnLoadModule();
}

bool CKeloModuleMgr::load_dataset_handlers(const char16_t* section, const char16_t* key) {
  if (!m_paths) return true;
  std::vector<CKeloString> names;
  m_paths->DefaultConfig().getStrings(section, key, names, true);
  const CKeloString folder = with_separator(plugin_folder());
  for (const CKeloString& name : names) {
    if (name.IsEmpty()) continue;
    // The name is tried as written first, then with the ending: "abc", then "abc.dplg". No
    // function is looked up in the library; its static initialisers run during dlopen. When
    // neither file loads, the name is passed over without a warning.
    void* lib = dlopen(pathname(folder + name).native().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) lib = dlopen(pathname(folder + name + u".dplg").native().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) continue;
    notify(nullptr, name.GetString(), false);
  }
  return true;
}

}  // namespace Kelo
