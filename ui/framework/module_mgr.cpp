/*
 * Keeps the list of modules, their ids and their ownership, and links them to the main frame.
 * add_module enters a module in the load-order list, the id map and the owned list; forget_module
 * takes it out of these, the message registrations and the queue. The destructor depends on that
 * pairing as it deletes the owned modules one by one. Frame queries go through GetMainFrame and
 * give empty results when there is no frame.
 */
#include "ui/framework/module_mgr.h"

#include <algorithm>

#include "kernel/xml/path_conf.h"
#include "ui/framework/dde_server.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_message_queue.h"

namespace Kelo {

CKeloModuleMgr::CKeloModuleMgr(CKeloFrameWnd* frame)
    : m_frame(frame), m_queue(std::make_unique<module_message_queue>(*this)) {}

CKeloModuleMgr::~CKeloModuleMgr() {
  // First, so that no outside command comes in while the modules go.
  stop_dde_server();
  // Owned modules go in load order; each leaves the lists as it goes.
  std::vector<CKeloModule*> owned;
  for (CKeloModule* m : m_modules)
    if (std::find(m_owned.begin(), m_owned.end(), m) != m_owned.end()) owned.push_back(m);
  // All modules hear OnBeforeDelete while every one of them still exists; only then does the first
  // delete run.
  for (CKeloModule* m : owned) m->OnBeforeDelete();
  for (CKeloModule* m : owned) delete m;
  m_owned.clear();
  // Only after the modules are deleted, since forget_module still drops their entries from the
  // queue.
  m_queue.reset();
  // The frame may have been given another manager meanwhile, and that link must stay.
  if (m_frame && m_frame->module_mgr() == this) m_frame->forget_module_mgr();
}

bool CKeloModuleMgr::initialize(CKeloFrameWnd* frame, handler_manager* handlers) {
  m_frame = frame;
  m_handlers = handlers;
  return true;
}

void CKeloModuleMgr::cleanup() {
  m_frame = nullptr;
  m_handlers = nullptr;
}

CKeloFrameWnd* CKeloModuleMgr::GetMainFrame() const { return m_frame ? m_frame : main_frame(); }

kwin::HWND CKeloModuleMgr::frame_window() const {
  const CKeloFrameWnd* frame = GetMainFrame();
  return frame ? frame->GetSafeHwnd() : kwin::HWND();
}

// A frame object can exist without its wx window, so both are checked.
bool CKeloModuleMgr::frame_alive() const {
  const CKeloFrameWnd* frame = GetMainFrame();
  return frame && frame->GetWxWindow() != nullptr;
}

CKeloString CKeloModuleMgr::plugin_folder() const {
  if (!m_pluginFolder.IsEmpty()) return m_pluginFolder;
  const pathname folder = CPathConf::ExecutableFolder();
  return CKeloString(folder.c_str());
}

void CKeloModuleMgr::notify(const char16_t* text, const char16_t* name, bool redraw) const {
  if (m_notify) m_notify(text, name, redraw);
}

CKeloModule* CKeloModuleMgr::find_module(const char16_t* name) const {
  if (!name || !*name) return nullptr;
  for (CKeloModule* m : m_modules)
    if (m->name().CompareNoCase(name) == 0) return m;
  return nullptr;
}

CKeloModule* CKeloModuleMgr::find_module(unsigned id) const {
  const auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

// Adding a module again changes no list. For two modules with the same id, the map finds the one
// added last, while both stay in the load order.
void CKeloModuleMgr::add_module(CKeloModule* module) {
  if (!module) return;
  m_byId[module->module_id()] = module;
  if (std::find(m_modules.begin(), m_modules.end(), module) == m_modules.end()) m_modules.push_back(module);
  if (std::find(m_owned.begin(), m_owned.end(), module) == m_owned.end()) m_owned.push_back(module);
}

// Reads the module's id, so it has to be called while the module is still alive.
void CKeloModuleMgr::forget_module(CKeloModule* module) {
  std::erase(m_modules, module);
  std::erase(m_owned, module);
  const auto it = m_byId.find(module->module_id());
  // The id may by now belong to another module, whose entry must stay.
  if (it != m_byId.end() && it->second == module) m_byId.erase(it);
  for (auto& [msg, list] : m_notifications) std::erase(list, module);
  if (m_uiMgr == module) m_uiMgr = nullptr;
  if (m_queue) m_queue->forget(module);
}

// The array ends with a null pointer, and each entry points to the variable that receives an id.
// The counter is raised before use, so the first id given out is 35001.
void CKeloModuleMgr::RegisterControlIds(unsigned* const* ids) {
  for (; ids && *ids; ++ids) **ids = new_control_id();
}

const KeloCommandInfo* CKeloModuleMgr::FindCommandInfo(const char16_t* module, const char16_t* name) const {
  const CKeloModule* m = find_module(module);
  return m ? m_commands.FindCommandInfo(m, name) : nullptr;
}

// Gives -1 when the command is unknown or has no module to ask.
int CKeloModuleMgr::OnQueryItemImageIndex(unsigned id) const {
  const KeloCommandInfo* info = m_commands.FindCommandInfo(id);
  return info && info->module ? info->module->OnQueryItemImageIndex(id) : -1;
}

std::vector<IKeloPane*> CKeloModuleMgr::GetPanes() const {
  const CKeloFrameWnd* frame = GetMainFrame();
  return frame ? frame->GetPanes() : std::vector<IKeloPane*>{};
}

std::vector<kwin::CBasePane*> CKeloModuleMgr::GetToolBars() const {
  const CKeloFrameWnd* frame = GetMainFrame();
  return frame ? frame->GetToolBars() : std::vector<kwin::CBasePane*>{};
}

}  // namespace Kelo
