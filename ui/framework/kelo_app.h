#pragma once
// Kelo::CKeloAppBase and Kelo::CKeloApp: the application object of every GUI
// program on the library. A program derives its own class from CKeloApp and
// hands one instance to the toolkit. The base reads the configuration and
// guards every event handler; the application owns the data world (datasets,
// layers, database, menu and resource documents), runs the start-up sequence
// (InitWorld), its own message loop with a message count and forced idle
// passes, and routes message boxes and the exit through the loaded modules.
#include <wx/app.h>
#include <wx/cmndata.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/data/dataset_manager.h"
#include "kernel/data/layer_manager.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/sqlite_db.h"
#include "kernel/xml/configuration.h"
#include "kernel/xml/path_conf.h"
#include "platform/ui/win_types.h"
#include "ui/base/app_services.h"
#include "ui/framework/module_mgr.h"
#include "ui/keloview_export.h"

class wxEventLoopBase;

namespace Kelo {

class CKeloFrameWnd;

class KELOVIEW_API CKeloAppBase : public wxApp {
 public:
  CKeloAppBase();
  ~CKeloAppBase() override;
  CKeloAppBase(const CKeloAppBase&) = delete;
  CKeloAppBase& operator=(const CKeloAppBase&) = delete;

  // The toolkit's entry points: OnInit runs InitInstance, OnRun runs Run
  // (which ends with ExitInstance).
  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;
  // Every event handler of the process runs through here: exceptions that
  // escape one become the framework's error box and the loop goes on.
  void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;

  virtual int InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  virtual bool InitConfig();
  // The framework's message box (the kernel's KeloMessageBox ends here).
  virtual int DoMessageBox(const char16_t* text, kwin::UINT type, kwin::UINT helpId);

  // The framework's profile calls, served by the user configuration.
  virtual int GetProfileIntW(const char16_t* section, const char16_t* entry, int def);
  virtual bool WriteProfileInt(const char16_t* section, const char16_t* entry, int value);
  virtual CKeloString GetProfileStringW(const char16_t* section, const char16_t* entry, const char16_t* def);
  virtual bool WriteProfileStringW(const char16_t* section, const char16_t* entry, const char16_t* value);
  // No stored window placement is offered; none is stored.
  virtual bool LoadWindowPlacement() { return false; }
  virtual bool StoreWindowPlacement() { return true; }

  // Paper size (the classic DMPAPER numbers) and orientation (1 portrait,
  // 2 landscape) of the application's printer; InitPrinterMode leaves a mode
  // already set alone.
  bool InitPrinterMode(short paperSize, short orientation);
  bool SetPrinterMode(short paperSize, short orientation);
  bool HasPrinterMode() const { return m_hasPrinterMode; }
  const wxPrintData& PrinterData() const { return m_printData; }

  xml::CConfiguration& DefaultConfig() { return m_pathConf.DefaultConfig(); }
  xml::CConfiguration& UserConfig() { return m_pathConf.UserConfig(); }
  const pathname& ModulePath() const { return m_pathConf.ModulePath(); }
  const pathname& ConfPath() const { return m_pathConf.ConfPath(); }
  const pathname& ApplicationPath() const { return m_pathConf.ApplicationPath(); }
  const pathname& DocumentPath() const { return m_pathConf.DocumentPath(); }
  const pathname& ProgramDataPath() const { return m_pathConf.ProgramDataPath(); }
  pathname LangSpecificConfigFileName(const char16_t* name) const { return m_pathConf.LangSpecificConfigFileName(name); }
  CPathConf& PathConf() { return m_pathConf; }

  // The application name (message-box captions) and the profile name.
  const std::u16string& AppName() const;
  void SetAppName(const std::u16string& name);
  const std::u16string& ProfileName() const { return m_profileName; }

  // The program's folder the configuration is found from ("../conf/"
  // beside it); empty: the running program's.
  void SetProgramFolder(const pathname& folder) { m_programFolder = folder; }

 protected:
  // A stand-in object that is not the toolkit's application (see KeloApp).
  struct detached_tag {};
  explicit CKeloAppBase(detached_tag);

  CPathConf m_pathConf;
  const char16_t* m_configFileName = u"Tarvel.xml";

 private:
  bool m_detached = false;
  pathname m_programFolder;
  std::u16string m_profileName;
  wxPrintData m_printData;
  bool m_hasPrinterMode = false;
  message_box_handler m_oldBoxHandler = nullptr;
  no_memory_handler m_oldNoMemory = nullptr;
};

class KELOVIEW_API CKeloApp : public CKeloAppBase {
 public:
  CKeloApp();
  ~CKeloApp() override;

  int InitInstance() override;
  int ExitInstance() override;
  int Run() override;
  bool InitConfig() override;
  int DoMessageBox(const char16_t* text, kwin::UINT type, kwin::UINT helpId) override;
  void ExitMainLoop() override;

  // The start-up of the data world; called by the program after InitInstance.
  bool InitWorld();
  // Loads the UI manager module and the configured plug-ins.
  virtual void LoadModules();
  // The exit command: the modules may veto it; otherwise the main window
  // closes (the loop ends when there is none).
  void OnAppExit();

  pathname GetDataPath(const char16_t* section, const char16_t* key) const;
  // Hands the pair to the notification handler; false when none is set.
  bool notify(const char16_t* subject, const char16_t* message, bool redraw);
  void SetNotifyHandler(world_notify_handler* handler) { m_notifyHandler = handler; }
  world_notify_handler* NotifyHandler() const { return m_notifyHandler; }

  // The message loop: an idle pass follows the next pumped message.
  void ForceIdle() { m_forceIdle = true; }
  long current_msg_count() const { return m_msgCount; }
  // The count after one more message: every int32 value but 0.
  static std::int32_t next_msg_count(std::int32_t count);
  // An idle pass: the toolkit's idle processing; true asks for more.
  virtual bool OnIdle(long count);
  // Whether a pumped message starts idle passes again (the loop cannot tell
  // one toolkit event from another: every one does).
  virtual bool IsIdleMessage() const { return true; }

  world& World() { return m_world; }
  dataset_manager_ptr& DatasetMgr() { return m_datasetMgr; }
  layer_manager_ptr& LayerMgr() { return m_layerMgr; }
  CKeloModuleMgr& ModuleMgr() { return m_modules; }
  xml::CConfiguration& menuConfig() { return m_menuConfig; }
  xml::CConfiguration& globalRes() { return m_globalRes; }
  const pathname& DatasetPath() const { return m_datasetPath; }
  const pathname& DatabasePath() const { return m_databasePath; }
  const pathname& DataPathFile() const { return m_dataPathFile; }
  SQLiteDatabase& database() { return m_database; }
  int ShowCommand() const { return m_showCommand; }

  // The configuration's version text, or the built-in one in the user's
  // language (the About box); ProductVersionString gives the built-in one
  // as the product names itself (the splash).
  std::u16string VersionString() const;
  std::u16string ProductVersionString() const;
  void SetVersionSetting(std::u16string version) { m_version = std::move(version); }
  bool IsBatchMode() const { return m_batchMode; }
  void SetBatchMode(bool batch) { m_batchMode = batch; }
  bool IsCommandLineIgnored() const { return m_commandLineIgnored; }

  // The user's credit for the map ("Copyright text" of the display
  // settings): shown in the view's corner, under printed maps and in movie
  // frames.
  const CKeloString& UserCopyright() const { return UserCredit(); }
  void SetUserCopyright(const CKeloString& text);

  // Kept for the splash window: the notification handler.
  world_notify_handler* LoadingHandler() const { return m_notifyHandler; }
  void SetLoadingHandler(world_notify_handler* handler) { m_notifyHandler = handler; }

  friend KELOVIEW_API CKeloApp& KeloApp();

 protected:
  explicit CKeloApp(detached_tag);

  // Replace the configured paths; call between InitInstance and InitWorld.
  void SetDataSetPath(const pathname& path) { m_datasetPath = path; }
  void SetDatabasePath(const pathname& path) { m_databasePath = path; }
  void SetCommandLineIgnored(bool ignored) { m_commandLineIgnored = ignored; }

  bool InitSettings();
  bool InitDatabase();
  void LoadDatasetHandlers();
  bool InitDataSet();
  bool InitDataSetNames();
  bool InitAcknowledgements();
  // Runs the dataset-folder dialog; OK gives the chosen folder.
  virtual bool AskDatasetFolder(pathname& folder);

  const char16_t* m_menuFileName = u"Tarvel-menu.xml";
  bool m_batchMode = false;
  bool m_commandLineIgnored = false;

 private:
  bool PumpMessage();
  void ShowStartupError(const CKeloString& text, kwin::UINT type);

  world m_world;
  dataset_manager_ptr m_datasetMgr;
  CKeloModuleMgr m_modules;
  world_notify_handler* m_notifyHandler = nullptr;
  int m_showCommand = 5;
  layer_manager_ptr m_layerMgr;
  xml::CConfiguration m_menuConfig;
  xml::CConfiguration m_globalRes;
  pathname m_datasetPath;
  pathname m_databasePath;
  pathname m_menuFilePath;
  pathname m_dataPathFile;
  SQLiteDatabase m_database;
  std::u16string m_version;
  bool m_forceIdle = false;
  // The longest the loop goes without an idle pass while messages keep coming.
  static constexpr std::chrono::milliseconds k_idleAtLeastEvery{100};
  std::int32_t m_msgCount = 1;
  bool m_quit = false;
  wxEventLoopBase* m_loop = nullptr;
};

// The program's application object; null when the toolkit's application is
// not one of ours.
KELOVIEW_API CKeloApp* KeloGetApp();
// The application object, or a detached stand-in (never the toolkit's) for
// code that runs without one: library tests and tools.
KELOVIEW_API CKeloApp& KeloApp();
KELOVIEW_API CKeloFrameWnd* KeloGetMainFrame();
KELOVIEW_API world& World();
KELOVIEW_API dataset_manager_ptr& dataset_mgr();
KELOVIEW_API layer_manager_ptr& layer_mgr();
// Adds a step to the application's start, run by InitInstance in order once
// the configuration is read; the layers above the framework add theirs when
// the library starts.
KELOVIEW_API void AddAppInitStep(void (*step)());

}  // namespace Kelo
