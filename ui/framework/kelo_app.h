#pragma once
// The least of the application object the controls need: its batch-mode
// flag (progress dialogs make no window while it is set), its version text
// (printed on the splash picture), its UI module manager (whose modules are
// asked for splash pictures) and the handler that hears the loading steps.
#include <string>
#include <vector>

#include "ui/framework/module_mgr.h"
#include "ui/keloview_export.h"

namespace Kelo {

class world_notify_handler;
namespace xml {
class CConfiguration;
}

class KELOVIEW_API CKeloApp {
 public:
  CKeloApp() = default;
  CKeloApp(const CKeloApp&) = delete;
  CKeloApp& operator=(const CKeloApp&) = delete;

  // Cleared at construction; no code of the system sets it (tests do).
  bool IsBatchMode() const { return m_batchMode; }
  void SetBatchMode(bool batch) { m_batchMode = batch; }

  // The configuration's settings/version, or the built-in text when empty.
  std::u16string VersionString() const;
  void LoadSettings(const xml::CConfiguration& conf);
  void SetVersionSetting(std::u16string version) { m_version = std::move(version); }

  CKeloModuleMgr& ModuleMgr() { return m_modules; }
  // The handler the main program registered for the loading steps (the
  // splash window); null when none.
  world_notify_handler* LoadingHandler() const { return m_loadingHandler; }
  void SetLoadingHandler(world_notify_handler* handler) { m_loadingHandler = handler; }

 private:
  bool m_batchMode = false;
  std::u16string m_version;
  CKeloModuleMgr m_modules;
  world_notify_handler* m_loadingHandler = nullptr;
};

// The process-wide application object.
KELOVIEW_API CKeloApp& KeloApp();

}  // namespace Kelo
