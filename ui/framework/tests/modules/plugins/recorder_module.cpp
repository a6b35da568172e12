// A plug-in module that records every hook the manager calls, with two
// commands of its own. GetMessageString of 0xFFFF hands the record back.
#include <string>

#include "ui/framework/module_mgr.h"

namespace {

// A plug-in whose module appends each hook call to one string, which the host reads back through
// GetMessageString. The record lives inside the module, so tests can check the order of calls
// across the library boundary without sharing a journal with it. Most hooks simply record
// themselves and agree.
unsigned g_open = 0, g_close = 0;
// The row of nulls ends the table, which carries no count.
const Kelo::KeloCommandNameDef g_commands[] = {
    {&g_open, u"RecOpen", nullptr},
    {&g_close, u"RecClose", nullptr},
    {nullptr, nullptr, nullptr},
};

class recorder : public Kelo::CKeloModule {
 public:
  explicit recorder(Kelo::CKeloModuleMgr& mgr) : CKeloModule(u"recorder", mgr) {}

  void OnLoadModule() override {
    // Recorded before the base class runs, so the entry precedes anything the base call may lead
    // to.
    log(u"OnLoadModule");
    CKeloModule::OnLoadModule();
  }
  bool OnPreCreate() override { return log(u"OnPreCreate"), true; }
  bool OnCreate() override { return log(u"OnCreate"), true; }
  bool OnInitToolBarImages() override { return log(u"OnInitToolBarImages"), true; }
  bool OnPostCreate(int pass) override { return log(pass ? u"OnPostCreate1" : u"OnPostCreate0"), true; }
  bool ProcessCommandLine(std::vector<CKeloString>& args) override {
    // One entry per argument; the list itself is left unchanged, though it could be altered here.
    for (const auto& a : args) log(u"arg " + std::u16string(a.GetString()));
    return true;
  }
  bool OnDropFiles(std::vector<CKeloString>&) override { return log(u"OnDropFiles"), true; }
  void OnPreDestroy() override { log(u"OnPreDestroy"); }
  bool OnDestroy() override { return log(u"OnDestroy"), CKeloModule::OnDestroy(); }
  void OnExitInstance() override { log(u"OnExitInstance"); }
  bool OnTimer(std::uint64_t id) override { return log(u"OnTimer " + num(id)), true; }
  bool OnQueryTerminate() override { return log(u"OnQueryTerminate"), true; }
  void OnModuleMessage(unsigned msg, std::uint64_t, std::int64_t) override { log(u"OnModuleMessage " + num(msg)); }
  bool OnDdeExecute(const CKeloString& name, const std::vector<CKeloString>& args) override {
    log(u"OnDdeExecute " + std::u16string(name.GetString()) + u" " + num(args.size()));
    // Refused commands are recorded too, since the entry is made before the name is checked.
    return name == u"RecOpen";
  }
  bool GetMessageString(unsigned id, CKeloString& text) const override {
    // For other ids the text is left untouched.
    if (id != 0xFFFF) return false;
    text = m_record.c_str();
    return true;
  }
  const Kelo::KeloCommandNameDef* GetCommandNameDef() const override { return g_commands; }
  const Kelo::resource_mgr* get_resource_mgr() const override { return nullptr; }

 private:
  static std::u16string num(std::uint64_t n) {
    const std::string s = std::to_string(n);
    // Digits are ASCII, so widening them one by one gives valid UTF-16.
    return std::u16string(s.begin(), s.end());
  }
  // The semicolon closes every entry, including the last, so expected strings must end with one.
  void log(const std::u16string& what) { m_record += what + u";"; }
  std::u16string m_record;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) Kelo::CKeloModule* KeloInitModule(Kelo::CKeloModuleMgr& mgr) {
  // The plug-in keeps no pointer to the module, so deleting it is left to the caller.
  return new recorder(mgr);
}
