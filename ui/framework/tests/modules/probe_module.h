#pragma once
// A module for the tests whose hook answers are set per test and whose
// calls are written to a shared journal as "<name>.<hook>".
#include <string>
#include <vector>

#include "ui/framework/module_mgr.h"

namespace modules_test {

struct journal {
  std::vector<std::string> calls;
  void add(const CKeloString& module, const char* hook) {
    std::string name;
    for (int i = 0; i < module.GetLength(); ++i) name += char(module[i]);
    calls.push_back(name + "." + hook);
  }
};

class probe_module : public Kelo::CKeloModule {
 public:
  probe_module(const char16_t* name, Kelo::CKeloModuleMgr& mgr, journal& j) : CKeloModule(name, mgr), m_journal(j) {}

  // The answer the boolean hooks give, and whether the "handled" hooks set it.
  bool answer = true;
  bool handles = false;
  int result = 0;

  bool OnPreCreate() override { return note("OnPreCreate"), answer; }
  bool OnCreate() override { return note("OnCreate"), answer; }
  bool OnPostCreate(int pass) override { return note(pass ? "OnPostCreate1" : "OnPostCreate0"), answer; }
  bool ProcessCommandLine(std::vector<CKeloString>&) override { return note("ProcessCommandLine"), answer; }
  bool OnQueryTerminate() override { return note("OnQueryTerminate"), answer; }
  bool OnViewContextMenu(Kelo::view3d_pane_id, Kelo::point2i) override { return note("OnViewContextMenu"), answer; }
  bool IsCommandInhibited(unsigned) const override { return note("IsCommandInhibited"), answer; }
  bool allow_toolbar(kwin::CBasePane*, const CKeloString&) const override { return note("allow_toolbar"), answer; }
  bool OnCmdMsg(unsigned, int) override { return note("OnCmdMsg"), answer; }
  bool OnDropFiles(std::vector<CKeloString>&) override { return note("OnDropFiles"), answer; }
  void OnEnable(bool) override { note("OnEnable"); }
  void OnKeyDown(unsigned, unsigned, unsigned, bool& handled) override {
    note("OnKeyDown");
    if (handles) handled = true;
  }
  int DoMessageBox(const char16_t*, unsigned, unsigned, bool& handled) override {
    note("DoMessageBox");
    if (handles) handled = true;
    return result;
  }
  std::int64_t OnRegisteredMessage(unsigned, std::uint64_t, std::int64_t, bool& handled) override {
    note("OnRegisteredMessage");
    handled = handles;
    return result;
  }
  bool OnTimer(std::uint64_t) override { return note("OnTimer"), answer; }
  bool OnDdeExecute(const CKeloString& name, const std::vector<CKeloString>& args) override {
    note("OnDdeExecute");
    last_command = name;
    last_args = args;
    return answer;
  }
  void OnModuleMessage(unsigned msg, std::uint64_t wParam, std::int64_t lParam) override {
    messages.push_back({msg, wParam, lParam});
    if (on_message) on_message(msg);
  }

  struct message {
    unsigned msg;
    std::uint64_t wParam;
    std::int64_t lParam;
  };
  std::vector<message> messages;
  std::function<void(unsigned)> on_message;
  CKeloString last_command;
  std::vector<CKeloString> last_args;

 private:
  void note(const char* hook) const { m_journal.add(name(), hook); }
  journal& m_journal;
};

}  // namespace modules_test
