// The walks of the module hooks: every walk goes through the modules in load
// order over a copy of the list, so a hook that adds or removes a module
// does not upset the walk.
#include <algorithm>

#include "kernel/xml/handler_manager.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"

namespace Kelo {

namespace {

// Asks every module until one answers `stop`; true when one did.
template <class F>
bool walk_until(const std::vector<CKeloModule*>& modules, bool stop, F ask) {
  // A hook may call add_module, whose push_back can reallocate the member list and invalidate a
  // loop running over it directly. A module added during the walk is not asked until the next one.
  const std::vector<CKeloModule*> list = modules;
  for (CKeloModule* m : list)
    if (ask(*m) == stop) return true;
  return false;
}

// For hooks whose answer does not matter: no module can end this walk early.
template <class F>
void walk_all(const std::vector<CKeloModule*>& modules, F call) {
  const std::vector<CKeloModule*> list = modules;
  for (CKeloModule* m : list) call(*m);
}

}  // namespace

// Each step runs over all modules before the next step starts, so every OnPreCreate has agreed
// before the first OnCreate runs. The first false ends the start-up at once: later modules and
// later steps are not reached, and the DDE server is not started.
bool CKeloModuleMgr::OnCreate() {
  notify(u"initializing plugins...", u"", false);
  if (walk_until(m_modules, false, [](CKeloModule& m) { return m.OnPreCreate(); })) return false;
  if (walk_until(m_modules, false, [this](CKeloModule& m) {
        // Null text with a module name, where the opening call gave a text and an empty name. It
        // is sent before OnCreate, so the listener hears which module is about to be created.
        notify(nullptr, m.name().GetString(), false);
        return m.OnCreate();
      }))
    return false;
  if (walk_until(m_modules, false, [](CKeloModule& m) { return m.OnInitToolBarImages(); })) return false;
  // A menu bar that cannot be built leaves the frame without one.
  if (CKeloFrameWnd* frame = GetMainFrame()) frame->load_menubar(u"menuBar");
  // Two full rounds, not two calls in a row per module: with modules A and B the order is A(0),
  // B(0), A(1), B(1). In pass 1 a module can therefore count on pass 0 being done everywhere.
  for (int pass = 0; pass < 2; ++pass)
    if (walk_until(m_modules, false, [pass](CKeloModule& m) { return m.OnPostCreate(pass); })) return false;
  notify(u"", u"", false);
  // Started last, so outside commands find every module created. The result is not looked at: a
  // server that cannot start does not fail the start-up.
  start_dde_server(m_ddeFolder);
  return true;
}

// Takes down in the opposite sense to OnCreate. The server goes first so that no outside command
// reaches a module being destroyed, then the handlers are terminated. The two separate walks let
// every module see OnPreDestroy before the first one runs OnDestroy.
void CKeloModuleMgr::OnDestroy() {
  stop_dde_server();
  if (m_handlers) m_handlers->terminate();
  walk_all(m_modules, [](CKeloModule& m) { m.OnPreDestroy(); });
  walk_all(m_modules, [](CKeloModule& m) { m.OnDestroy(); });
}

void CKeloModuleMgr::OnExitInstance() {
  walk_all(m_modules, [](CKeloModule& m) { m.OnExitInstance(); });
}

void CKeloModuleMgr::OnDropFiles(std::vector<CKeloString>& paths) {
  walk_all(m_modules, [&](CKeloModule& m) { m.OnDropFiles(paths); });
}

// The first module to answer true takes the menu; those after it in load order are not asked.
bool CKeloModuleMgr::OnViewContextMenu(view3d_pane_id pane, point2i point) {
  return walk_until(m_modules, true, [&](CKeloModule& m) { return m.OnViewContextMenu(pane, point); });
}

void CKeloModuleMgr::OnPreCommand() {
  walk_all(m_modules, [](CKeloModule& m) { m.OnPreCommand(); });
}

// Any module can veto. A false answer makes walk_until return true, which is turned round here
// into false; with no modules at all the answer is true.
bool CKeloModuleMgr::OnQueryTerminate() {
  return !walk_until(m_modules, false, [](CKeloModule& m) { return m.OnQueryTerminate(); });
}

// Not a walk: m_timers names the one module the id belongs to, and only that module is called. An
// id that is not in the map, such as that of a timer already removed, gives false.
bool CKeloModuleMgr::OnTimer(std::uint64_t id) {
  const auto it = m_timers.find(id);
  return it != m_timers.end() && it->second->OnTimer(id);
}

bool CKeloModuleMgr::OnCmdMsg(unsigned id, int code) {
  return walk_until(m_modules, true, [&](CKeloModule& m) { return m.OnCmdMsg(id, code); });
}

bool CKeloModuleMgr::OnCmdNotify(unsigned id, kwin::NMHDR* header, kwin::LRESULT& result) {
  return walk_until(m_modules, true, [&](CKeloModule& m) { return m.OnCmdNotify(id, header, result); });
}

bool CKeloModuleMgr::OnUpdateCmdUI(kwin::CCmdUI& ui) {
  return walk_until(m_modules, true, [&](CKeloModule& m) { return m.OnUpdateCmdUI(ui); });
}

void CKeloModuleMgr::OnIdleUpdateCmdUI() {
  walk_all(m_modules, [](CKeloModule& m) { m.OnIdleUpdateCmdUI(); });
}

// One module is enough to inhibit a command, so the walk stops at the first true.
bool CKeloModuleMgr::IsCommandInhibited(unsigned command) const {
  return walk_until(m_modules, true, [&](CKeloModule& m) { return m.IsCommandInhibited(command); });
}

void CKeloModuleMgr::OnInitMenuPopup(kwin::CMenu* menu, unsigned index, int sysMenu) {
  walk_all(m_modules, [&](CKeloModule& m) { m.OnInitMenuPopup(menu, index, sysMenu); });
}

void CKeloModuleMgr::OnSysColorChange() {
  walk_all(m_modules, [](CKeloModule& m) { m.OnSysColorChange(); });
}

void CKeloModuleMgr::OnEnable(bool enable) {
  walk_all(m_modules, [&](CKeloModule& m) { m.OnEnable(enable); });
}

void CKeloModuleMgr::OnZScaleChanged(view3d_pane_id pane, int scale) {
  walk_all(m_modules, [&](CKeloModule& m) { m.OnZScaleChanged(pane, scale); });
}

// The comparison adds 0 or 1, so this counts the modules that returned an item, not the pages:
// three modules of which two return one give 2, however many pages they inserted.
int CKeloModuleMgr::AddConfigPages(CKeloPropertySheet& sheet, kwin::TREEITEM* parent) {
  int added = 0;
  walk_all(m_modules, [&](CKeloModule& m) { added += m.OnAddConfigPages(sheet, parent) != nullptr; });
  return added;
}

// Asks only the modules registered for this message, in the order they registered. The result is 0
// both when nobody handled the message and when a handler answered 0, so the caller has to look at
// `handled`.
std::int64_t CKeloModuleMgr::WindowProc(unsigned msg, std::uint64_t wParam, std::int64_t lParam, bool& handled) {
  handled = false;
  // find rather than operator[], so that messages nobody registered for do not add empty lists to
  // the map.
  const auto it = m_notifications.find(msg);
  if (it == m_notifications.end()) return 0;
  std::int64_t result = 0;
  handled = walk_until(it->second, true, [&](CKeloModule& m) {
    // Each module gets its own flag, and its return value counts only when it sets that flag. What
    // a declining module returns is dropped.
    bool done = false;
    const std::int64_t r = m.OnRegisteredMessage(msg, wParam, lParam, done);
    if (done) result = r;
    return done;
  });
  return result;
}

void CKeloModuleMgr::OnViewSize(unsigned type, int width, int height) {
  walk_all(m_modules, [&](CKeloModule& m) { m.OnViewSize(type, width, height); });
}

void CKeloModuleMgr::OnGetMinMaxInfo(kwin::MINMAXINFO* info) {
  walk_all(m_modules, [&](CKeloModule& m) { m.OnGetMinMaxInfo(info); });
}

// The same veto rule as OnQueryTerminate: one false refuses the tool bar, and without modules it
// is allowed.
bool CKeloModuleMgr::allow_toolbar(kwin::CBasePane* bar, const CKeloString& name) const {
  return !walk_until(m_modules, false, [&](CKeloModule& m) { return m.allow_toolbar(bar, name); });
}

namespace {

// The key hooks report through an out parameter rather than a return value; this turns that flag
// into the answer walk_until expects. The flag starts false for every module, so a hook that
// leaves it alone passes the key on to the next one.
template <class Hook>
bool key_walk(const std::vector<CKeloModule*>& modules, Hook hook, unsigned key, unsigned repeat, unsigned flags) {
  return walk_until(modules, true, [&](CKeloModule& m) {
    bool handled = false;
    (m.*hook)(key, repeat, flags, handled);
    return handled;
  });
}

}  // namespace

bool CKeloModuleMgr::OnKeyDown(unsigned key, unsigned repeat, unsigned flags) {
  return key_walk(m_modules, &CKeloModule::OnKeyDown, key, repeat, flags);
}
bool CKeloModuleMgr::OnKeyUp(unsigned key, unsigned repeat, unsigned flags) {
  return key_walk(m_modules, &CKeloModule::OnKeyUp, key, repeat, flags);
}
bool CKeloModuleMgr::OnSysKeyDown(unsigned key, unsigned repeat, unsigned flags) {
  return key_walk(m_modules, &CKeloModule::OnSysKeyDown, key, repeat, flags);
}
bool CKeloModuleMgr::OnSysKeyUp(unsigned key, unsigned repeat, unsigned flags) {
  return key_walk(m_modules, &CKeloModule::OnSysKeyUp, key, repeat, flags);
}

// The modules share the caller's flag. That works because the walk ends as soon as it turns true,
// so each module that is asked still finds it false. As in WindowProc, a 0 means something only
// together with `handled`.
int CKeloModuleMgr::DoMessageBox(const char16_t* text, unsigned type, unsigned helpId, bool& handled) {
  handled = false;
  int result = 0;
  walk_until(m_modules, true, [&](CKeloModule& m) {
    const int r = m.DoMessageBox(text, type, helpId, handled);
    if (handled) result = r;
    return handled;
  });
  return result;
}

void CKeloModuleMgr::OnFrameWindowPosChanged(kwin::WINDOWPOS* pos) {
  walk_all(m_modules, [&](CKeloModule& m) { m.OnFrameWindowPosChanged(pos); });
}

// Adds the module to the end of the message's list, which fixes its turn in WindowProc. A null
// module or a second registration gives false; a duplicate entry would have the module asked twice
// for one message. forget_module takes the entries out again.
bool CKeloModuleMgr::register_message_notify(CKeloModule* module, unsigned msg) {
  if (!module) return false;
  std::vector<CKeloModule*>& list = m_notifications[msg];
  if (std::find(list.begin(), list.end(), module) != list.end()) return false;
  list.push_back(module);
  return true;
}

}  // namespace Kelo
