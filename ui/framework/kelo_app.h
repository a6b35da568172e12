#pragma once
// The least of the application object the controls need: its batch-mode
// flag (progress dialogs make no window while it is set), its version text
// (printed on the splash picture), its UI module list and the handler that
// hears the loading steps.
#include <string>
#include <vector>

#include "ui/keloview_export.h"

namespace Kelo {

class image_buffer;
class world_notify_handler;
namespace xml {
class CConfiguration;
}

// A UI module (a plug-in's user-interface part). The base offers no splash
// picture.
class KELOVIEW_API CKeloModule {
 public:
  virtual ~CKeloModule();
  // Fills a 32-bit picture with alpha for the splash window; false: none.
  virtual bool get_splash_image(image_buffer& image);
};

// The loaded UI modules, in load order (not owned).
class KELOVIEW_API CKeloModuleMgr {
 public:
  void add_module(CKeloModule* module) { m_modules.push_back(module); }
  void remove_module(CKeloModule* module);
  const std::vector<CKeloModule*>& modules() const { return m_modules; }

 private:
  std::vector<CKeloModule*> m_modules;
};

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
