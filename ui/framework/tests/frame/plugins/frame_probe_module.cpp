// A plug-in that answers the main frame's calls and records them: commands
// of its own (one inhibited, one with a two-line prompt and no guidance, one
// that makes the module refuse to close, one shown as a hosted ratio control
// on tool bars, a toggle that turns its own check and another's over), a
// shortcut key, a registered window message, drops, the command line,
// timers, queued messages and the menus that open. GetMessageString of
// 0xFFFF hands the record back.
#include <string>

#include "platform/ui/cmd_ui.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/registered_message.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/toolbar_images.h"

namespace {

unsigned g_run = 0, g_inhibited = 0, g_prompt = 0, g_lock = 0, g_checked = 0, g_ratio = 0, g_toggle = 0, g_mark = 0;
const Kelo::KeloCommandNameDef g_commands[] = {
    {&g_run, u"ProbeRun", nullptr},
    {&g_inhibited, u"ProbeInhibited", nullptr},
    {&g_prompt, u"ProbePrompt", nullptr},
    {&g_lock, u"ProbeLock", nullptr},
    {&g_checked, u"ProbeChecked", nullptr},
    {&g_ratio, u"ProbeRatio", u"CKeloRatioCmdItem"},
    {&g_toggle, u"ProbeToggle", nullptr},
    {&g_mark, u"ProbeMark", nullptr},
    {nullptr, nullptr, nullptr},
};

std::u16string num(std::uint64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

class frame_probe : public Kelo::CKeloModule {
 public:
  explicit frame_probe(Kelo::CKeloModuleMgr& mgr) : CKeloModule(u"frameprobe", mgr) {}

  bool OnCreate() override {
    log(u"OnCreate");
    // Ctrl+R runs the first command.
    AddShortcutKey(0x01 | 0x08, 'R', std::uint16_t(g_run));
    m_message = kwin::RegisterWindowMessage(u"KeloFrameProbe");
    if (Kelo::CKeloFrameWnd* f = frame()) f->register_message_notify(this, m_message);
    return true;
  }
  bool ProcessCommandLine(std::vector<CKeloString>& args) override {
    for (const auto& a : args) log(u"arg " + std::u16string(a.GetString()));
    for (const auto& a : args)
      if (a == u"--refuse") return false;
    return true;
  }
  bool OnDropFiles(std::vector<CKeloString>& paths) override {
    for (const auto& p : paths) log(u"drop " + std::u16string(p.GetString()));
    return true;
  }
  bool OnDestroy() override { return log(u"OnDestroy"), CKeloModule::OnDestroy(); }
  void OnPreCommand() override { log(u"OnPreCommand"); }
  // The opening menu as its items' count.
  void OnInitMenuPopup(kwin::CMenu* menu, unsigned, int) override {
    log(menu ? u"menu of " + num(std::uint64_t(menu->GetMenuItemCount())) : u"menu none");
  }
  bool OnQueryTerminate() override { return log(u"OnQueryTerminate"), !m_locked; }
  bool OnTimer(std::uint64_t id) override { return log(u"timer " + num(id)), true; }
  void OnModuleMessage(unsigned msg, std::uint64_t, std::int64_t) override { log(u"message " + num(msg)); }
  std::int64_t OnRegisteredMessage(unsigned msg, std::uint64_t wParam, std::int64_t, bool& handled) override {
    handled = msg == m_message;
    if (handled) log(u"registered " + num(wParam));
    return handled ? std::int64_t(wParam) * 2 : 0;
  }
  bool OnCmdMsg(unsigned id, int code) override {
    if (code != 0) return false;
    if (id == g_run) return log(u"run"), true;
    if (id == g_lock) return m_locked = !m_locked, true;
    if (id == g_inhibited) return log(u"inhibited ran"), true;
    if (id == g_toggle) return m_toggled = !m_toggled, true;
    return false;
  }
  bool OnUpdateCmdUI(kwin::CCmdUI& ui) override {
    // Every own command says it is enabled, the inhibited one too.
    if (ui.m_nID == g_checked) {
      ui.Enable(true);
      ui.SetCheck(1);
      return true;
    }
    // The toggle is checked while turned over, the mark while not.
    if (ui.m_nID == g_toggle || ui.m_nID == g_mark) {
      ui.Enable(true);
      ui.SetCheck((ui.m_nID == g_toggle) == m_toggled ? 1 : 0);
      return true;
    }
    if (ui.m_nID == g_run || ui.m_nID == g_inhibited || ui.m_nID == g_prompt || ui.m_nID == g_lock) {
      ui.Enable(true);
      return true;
    }
    return false;
  }
  bool IsCommandInhibited(unsigned id) const override { return id == g_inhibited; }
  // Buttons show the images the test registered.
  int OnQueryItemImageIndex(unsigned id) const override { return Kelo::command_images().has(id) ? 0 : -1; }
  bool GetMessageString(unsigned id, CKeloString& text) const override {
    if (id == 0xFFFF) {
      text = m_record.c_str();
      return true;
    }
    if (id == g_prompt) {
      text = u"First line of the prompt\nSecond line";
      return true;
    }
    return false;
  }
  const Kelo::KeloCommandNameDef* GetCommandNameDef() const override { return g_commands; }
  const Kelo::resource_mgr* get_resource_mgr() const override { return nullptr; }

 private:
  void log(const std::u16string& what) { m_record += what + u";"; }
  std::u16string m_record;
  unsigned m_message = 0;
  bool m_locked = false;
  bool m_toggled = false;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) Kelo::CKeloModule* KeloInitModule(Kelo::CKeloModuleMgr& mgr) {
  return new frame_probe(mgr);
}
