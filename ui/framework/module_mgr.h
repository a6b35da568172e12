#pragma once
// Kelo::CKeloModuleMgr owns and drives the UI modules: it loads plug-ins,
// gives out module, pane, control, timer and command ids, calls the module
// hooks in load order with fixed walk rules, runs the module timers on the
// frame window, carries messages other threads post to a module, forwards
// registered window messages, hands the command line to the modules and
// serves outside commands.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/win_types.h"
#include "ui/framework/command_registry.h"
#include "ui/framework/module.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloFrameWnd;
class CPathConf;
class handler_manager;
class IKeloPane;
class module_message_queue;
class dde_server;

class KELOVIEW_API CKeloModuleMgr {
 public:
  // Pane ids count up from this value; the first pane takes the next one.
  // The toolkit takes window ids below 32767 only.
  static constexpr unsigned first_pane_id = 0x6000;
  static constexpr unsigned first_control_id = 35000;
  static constexpr std::uint64_t first_timer_id = 100;
  // The frame's wake-up for queued module messages.
  static constexpr unsigned WM_MODULE_MESSAGE = 0x800A;

  explicit CKeloModuleMgr(CKeloFrameWnd* frame = nullptr);
  virtual ~CKeloModuleMgr();
  CKeloModuleMgr(const CKeloModuleMgr&) = delete;
  CKeloModuleMgr& operator=(const CKeloModuleMgr&) = delete;

  // Binding.
  bool initialize(CKeloFrameWnd* frame, handler_manager* handlers);
  void cleanup();
  // The main frame: the one bound, else the application's.
  CKeloFrameWnd* GetMainFrame() const;
  CKeloFrameWnd* frame() const { return GetMainFrame(); }
  void SetMainFrame(CKeloFrameWnd* frame) { m_frame = frame; }
  handler_manager* handler_mgr() const { return m_handlers; }
  // Where modules find their configuration files; none: no files are read.
  void set_path_conf(CPathConf* paths) { m_paths = paths; }
  CPathConf* path_conf() const { return m_paths; }
  // The folder plug-ins are loaded from (the program's by default).
  void set_plugin_folder(const CKeloString& folder) { m_pluginFolder = folder; }
  CKeloString plugin_folder() const;
  // Start-up texts (the splash window listens): a text, a module name, and
  // whether to redraw at once.
  using notify_fn = std::function<void(const char16_t* text, const char16_t* name, bool redraw)>;
  void set_notify(notify_fn notify) { m_notify = std::move(notify); }

  // Ids.
  unsigned new_pane_id() { return ++m_paneId; }
  unsigned NextPaneId() { return new_pane_id(); }
  unsigned LastPaneId() const { return m_paneId; }
  unsigned new_control_id() { return ++m_controlId; }
  unsigned gen_module_id() { return ++m_moduleId; }

  // Modules, in load order.
  const std::vector<CKeloModule*>& GetModules() const { return m_modules; }
  const std::vector<CKeloModule*>& modules() const { return m_modules; }
  CKeloUIManager* ui_mgr() const { return m_uiMgr; }
  // Makes the module the UI manager and takes it over as add_module does;
  // load_modules then makes none of its own.
  void set_ui_mgr(CKeloUIManager* ui) {
    m_uiMgr = ui;
    add_module(ui);
  }
  // Ignoring case; null for an empty name.
  CKeloModule* find_module(const char16_t* name) const;
  CKeloModule* find_module(unsigned id) const;
  // Takes the module over: it is deleted with the manager.
  void add_module(CKeloModule* module);

  // Loading: "<name>64f.plg" from the plug-in folder.
  CKeloModule* load_module(const CKeloString& name);
  // The UI manager module first, then every plug-in named.
  bool load_modules(const char16_t* const* names, std::size_t count);
  // The names listed in the application's default configuration.
  bool load_modules(const char16_t* section, const char16_t* key);
  void post_load_modules();
  bool load_dataset_handlers(const char16_t* section, const char16_t* key);

  // Hook walks.
  bool OnCreate();
  void OnDestroy();
  void OnExitInstance();
  bool ProcessCommandLine(std::vector<CKeloString>& args);
  void OnDropFiles(std::vector<CKeloString>& paths);
  bool OnViewContextMenu(view3d_pane_id pane, point2i point);
  void OnPreCommand();
  bool OnQueryTerminate();
  bool OnTimer(std::uint64_t id);
  bool OnCmdMsg(unsigned id, int code);
  // A hosted tool-bar control's notification, offered to the modules in
  // load order until one answers; false when none did.
  bool OnCmdNotify(unsigned id, kwin::NMHDR* header, kwin::LRESULT& result);
  bool OnUpdateCmdUI(kwin::CCmdUI& ui);
  void OnIdleUpdateCmdUI();
  bool IsCommandInhibited(unsigned command) const;
  void OnInitMenuPopup(kwin::CMenu* menu, unsigned index, int sysMenu);
  void OnSysColorChange();
  void OnEnable(bool enable);
  void OnZScaleChanged(view3d_pane_id pane, int scale);
  int AddConfigPages(CKeloPropertySheet& sheet, kwin::TREEITEM* parent);
  // The configuration dialog over the frame, once the running interactive
  // operation agreed to end.
  void open_config_dialog();
  std::int64_t WindowProc(unsigned msg, std::uint64_t wParam, std::int64_t lParam, bool& handled);
  void OnViewSize(unsigned type, int width, int height);
  void OnGetMinMaxInfo(kwin::MINMAXINFO* info);
  bool allow_toolbar(kwin::CBasePane* bar, const CKeloString& name) const;
  bool OnKeyDown(unsigned key, unsigned repeat, unsigned flags);
  bool OnKeyUp(unsigned key, unsigned repeat, unsigned flags);
  bool OnSysKeyDown(unsigned key, unsigned repeat, unsigned flags);
  bool OnSysKeyUp(unsigned key, unsigned repeat, unsigned flags);
  int DoMessageBox(const char16_t* text, unsigned type, unsigned helpId, bool& handled);
  void OnFrameWindowPosChanged(kwin::WINDOWPOS* pos);

  // Timers on the frame window, ids from 100.
  std::uint64_t allocate_timer(CKeloModule* module);
  std::uint64_t set_timer(CKeloModule* module, unsigned interval_ms);
  bool pause_timer(CKeloModule* module, std::uint64_t id);
  bool restart_timer(CKeloModule* module, std::uint64_t id, unsigned interval_ms);
  bool kill_timer(CKeloModule* module, std::uint64_t id);
  void kill_all_timers(CKeloModule* module);
  bool find_timer(CKeloModule* module, std::uint64_t id) const;

  // Module messages: any thread may post; one wake-up drains the queue.
  bool PostModuleMessage(CKeloModule* module, unsigned msg, std::uint64_t wParam, std::int64_t lParam);
  void OnModuleMessage();
  // How often the queue asked to be woken (empty to non-empty).
  std::uint64_t wake_ups() const;
  module_message_queue& message_queue() { return *m_queue; }
  bool register_message_notify(CKeloModule* module, unsigned msg);

  // Commands (ids from 40000) and shortcut keys.
  void RegisterCommandNames(CKeloModule* module, const KeloCommandNameDef* table) {
    m_commands.RegisterCommandNames(module, table);
  }
  void RegisterControlIds(unsigned* const* ids);
  bool UpdateCommandText(CKeloModule* module, const resource_mgr* resources) {
    return m_commands.UpdateCommandText(module, resources);
  }
  const KeloCommandInfo* FindCommandInfo(unsigned id) const { return m_commands.FindCommandInfo(id); }
  const KeloCommandInfo* FindCommandInfo(const CKeloModule* module, const char16_t* name) const {
    return m_commands.FindCommandInfo(module, name);
  }
  const KeloCommandInfo* FindCommandInfo(const char16_t* module, const char16_t* name) const;
  KeloCommandInfo* FindCommandInfo(unsigned id) { return m_commands.FindCommandInfo(id); }
  void update_caption_text(unsigned id, const CKeloString& text) { m_commands.update_caption_text(id, text); }
  virtual int OnQueryItemImageIndex(unsigned id) const;
  void AddShortcutKey(std::uint8_t fVirt, std::uint16_t key, std::uint16_t command) {
    m_commands.AddShortcutKey(fVirt, key, command);
  }
  const std::vector<ACCEL>& Accels() const { return m_commands.Accels(); }
  const command_registry& commands() const { return m_commands; }

  // Outside commands: "[name]", "[name()]", "[name("a","b")]". True when a
  // module accepted it; a minimised frame is then restored.
  bool DdeExecute(const char16_t* text, std::size_t length);
  // The server on the user's private socket; false (logged) when it could
  // not start. The folder is $XDG_RUNTIME_DIR unless given.
  bool start_dde_server(const CKeloString& folder = CKeloString());
  // The folder the server of OnCreate uses (empty: the default).
  void set_dde_folder(const CKeloString& folder) { m_ddeFolder = folder; }
  void stop_dde_server();
  bool dde_serving() const;
  CKeloString dde_socket_path() const;

  // Through the frame, in registration order; empty without a frame.
  std::vector<IKeloPane*> GetPanes() const;
  std::vector<kwin::CBasePane*> GetToolBars() const;

 private:
  friend class CKeloModule;
  void forget_module(CKeloModule* module);
  void notify(const char16_t* text, const char16_t* name, bool redraw) const;
  kwin::HWND frame_window() const;
  bool frame_alive() const;

  CKeloFrameWnd* m_frame;
  handler_manager* m_handlers = nullptr;
  CPathConf* m_paths = nullptr;
  CKeloString m_pluginFolder;
  CKeloString m_ddeFolder;
  notify_fn m_notify;
  CKeloUIManager* m_uiMgr = nullptr;
  std::vector<CKeloModule*> m_modules;
  std::vector<CKeloModule*> m_owned;
  std::map<unsigned, CKeloModule*> m_byId;
  std::map<std::uint64_t, CKeloModule*> m_timers;
  std::map<unsigned, std::vector<CKeloModule*>> m_notifications;
  command_registry m_commands;
  std::unique_ptr<module_message_queue> m_queue;
  std::unique_ptr<dde_server> m_dde;
  unsigned m_paneId = first_pane_id;
  unsigned m_controlId = first_control_id;
  unsigned m_moduleId = 0;
};

// Makes the built-in UI manager module, the first one the manager loads; the
// library's start-up installs it.
KELOVIEW_API void SetUIManagerFactory(CKeloUIManager* (*make)(CKeloModuleMgr& mgr));

}  // namespace Kelo
