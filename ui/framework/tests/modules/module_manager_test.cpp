// The module manager: ids, plug-in loading and its faults, the walk rules
// of the hooks, timers and registered messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/framework/tests/modules/modules_support.h"
#include "ui/framework/tests/modules/probe_module.h"

namespace module_manager_test {

using namespace Kelo;
using modules_test::journal;
using modules_test::probe_module;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Drives the module manager through loading, creation, hook walks, messages and timers, checking
// both the results and which modules were asked. Probe modules are built with the manager and a
// shared journal, where their calls appear as "name.hook"; their answers are fields the tests set.
// Plug-ins are real libraries from the test folder, and the recorder among them keeps its own
// record, read back here through GetMessageString. Most managers have no frame window, which also
// decides what the timer calls return.
std::string record_of(const CKeloModule& m) {
  CKeloString text;
  EXPECT_TRUE(m.GetMessageString(0xFFFF, text));
  return to_utf8(text);
}

}  // namespace

TEST(ModuleManager, UiManagerAloneIsModuleOne) {
  CKeloModuleMgr mgr;
  mgr.set_plugin_folder(modules_test::plugin_folder());
  // A null list with count 0 loads no plug-ins, yet the built-in UI manager module is still
  // created and takes id 1.
  EXPECT_TRUE(mgr.load_modules(static_cast<const char16_t* const*>(nullptr), 0));
  ASSERT_EQ(mgr.modules().size(), 1u);
  EXPECT_EQ(mgr.modules()[0]->name(), u"uimgr");
  EXPECT_EQ(mgr.modules()[0]->module_id(), 1u);
  EXPECT_EQ(mgr.ui_mgr(), mgr.modules()[0]);
  // Names are matched without regard to case. Empty and null names find nothing.
  EXPECT_EQ(mgr.find_module(u"UIMGR"), mgr.ui_mgr());
  EXPECT_EQ(mgr.find_module(1u), mgr.ui_mgr());
  EXPECT_EQ(mgr.find_module(u""), nullptr);
  EXPECT_EQ(mgr.find_module(nullptr), nullptr);
}

TEST(ModuleManager, IdsFromTheirCounters) {
  CKeloModuleMgr mgr;
  journal j;
  probe_module a(u"a", mgr, j), b(u"b", mgr, j);
  EXPECT_EQ(a.module_id(), 1u);
  EXPECT_EQ(b.module_id(), 2u);
  // Control ids come from one counter shared by all modules, so a gets 35001, b gets 35002, and
  // RegisterControlIds carries on at 35003.
  EXPECT_EQ(a.new_control_id(), 35001u);
  EXPECT_EQ(b.new_control_id(), 35002u);
  unsigned x = 0, y = 0;
  // The list has no count; the null pointer ends it.
  unsigned* ids[] = {&x, &y, nullptr};
  mgr.RegisterControlIds(ids);
  EXPECT_EQ(x, 35003u);
  EXPECT_EQ(y, 35004u);
  // Panes have a counter of their own, unaffected by the control ids handed out above.
  EXPECT_EQ(a.new_pane_id(), CKeloModuleMgr::first_pane_id + 1);
}

TEST(ModuleManager, PluginsLoadAndFaultyOnesAreSkippedWithAWarning) {
  modules_test::log_capture log;
  CKeloModuleMgr mgr;
  mgr.set_plugin_folder(modules_test::plugin_folder());
  std::vector<std::string> notified;
  mgr.set_notify([&](const char16_t*, const char16_t* name, bool) { notified.push_back(to_utf8(name)); });
  // Only the recorder is a working plug-in, and the spaces around its name must be trimmed for it
  // to be found. The other names each fail in their own way, but loading goes on and still returns
  // true.
  const char16_t* names[] = {u"noentry", u" recorder ", u"nullmod", u"thrower", u"garbage", u"missing"};
  EXPECT_TRUE(mgr.load_modules(names, std::size(names)));
  // The UI manager and the recorder; a failed plug-in leaves no entry and uses up no module id.
  ASSERT_EQ(mgr.modules().size(), 2u);
  CKeloModule* rec = mgr.modules()[1];
  EXPECT_EQ(rec->name(), u"recorder");
  EXPECT_EQ(rec->module_id(), 2u);
  EXPECT_EQ(mgr.find_module(u"Recorder"), rec);
  EXPECT_THAT(notified, ElementsAre("recorder"));

  const std::string text = log.text();
  for (const char* file : {"noentry64f.plg", "nullmod64f.plg", "thrower64f.plg", "garbage64f.plg", "missing64f.plg"})
    EXPECT_THAT(text, HasSubstr(file));
  EXPECT_THAT(text, HasSubstr("has no KeloInitModule"));
  EXPECT_THAT(text, HasSubstr("gave no module"));
  EXPECT_THAT(text, HasSubstr("threw: cannot start"));
  // The log names faulty files only, so a plug-in that loads must not appear in it.
  EXPECT_THAT(text, testing::Not(HasSubstr("recorder64f.plg")));

  // The plug-in's hooks and command table cross the library boundary.
  mgr.post_load_modules();
  // A command folder that does not exist must not make creation fail.
  mgr.set_dde_folder(u"/nonexistent-folder");
  EXPECT_TRUE(mgr.OnCreate());
  std::vector<CKeloString> args{u"one"};
  EXPECT_TRUE(mgr.ProcessCommandLine(args));
  // The record fixes the order of hooks: loading, pre-creation, creation, toolbar images, both
  // post-creation passes, and last the command line.
  EXPECT_EQ(record_of(*rec), "OnLoadModule;OnPreCreate;OnCreate;OnInitToolBarImages;OnPostCreate0;OnPostCreate1;arg one;");
  // Command ids run on from module to module. The UI manager's 21 commands take 40000 to 40020, so
  // RecOpen, first in the plug-in's table, gets 40021.
  const KeloCommandInfo* open = mgr.FindCommandInfo(u"recorder", u"RecOpen");
  ASSERT_NE(open, nullptr);
  // After the 21 commands of the UI manager, which registers first.
  EXPECT_EQ(open->id, 40021u);
  EXPECT_EQ(open->module, rec);
  mgr.stop_dde_server();
}

// Kept outside the modules so that the order can still be read after they and their manager are
// gone.
std::vector<std::string> g_deleted;

struct owned_module : probe_module {
  using probe_module::probe_module;
  // Runs while the module is still whole, so its name can be read.
  void OnBeforeDelete() override { g_deleted.push_back(to_utf8(name())); }
};

TEST(ModuleManager, DeletesTheModulesItOwnsInLoadOrder) {
  journal j;
  g_deleted.clear();
  {
    CKeloModuleMgr mgr;
    // The manager takes ownership here; the test itself never deletes these modules.
    mgr.add_module(new owned_module(u"first", mgr, j));
    mgr.add_module(new owned_module(u"second", mgr, j));
    EXPECT_EQ(mgr.modules().size(), 2u);
  }
  EXPECT_THAT(g_deleted, ElementsAre("first", "second"));
}

// Which modules a walk asks and what it answers, for three modules that
// answer "answer" (or set handled) in turn.
struct walk_case {
  const char* name;
  // Copied into both answer and handles of each probe, so one column serves hooks that return a
  // verdict and hooks that set a handled flag.
  bool answers[3];
  bool expected;
  int asked;  // how many modules were asked
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  bool (*walk)(CKeloModuleMgr&);
};

// Permission hooks stop at the first refusal: with true, false, true, OnQueryTerminate asks two
// modules and returns false. Handler hooks stop at the first module that takes the event, and
// return false if none does. Notifications go to all three; their lambdas return a fixed true, so
// only the number asked is tested in those rows.
const walk_case kWalks[] = {
    {"QueryTerminate all agree", {true, true, true}, true, 3, [](CKeloModuleMgr& m) { return m.OnQueryTerminate(); }},
    {"QueryTerminate first refusal stops", {true, false, true}, false, 2,
     [](CKeloModuleMgr& m) { return m.OnQueryTerminate(); }},
    {"CommandLine first refusal stops", {false, true, true}, false, 1,
     [](CKeloModuleMgr& m) {
       std::vector<CKeloString> a;
       return m.ProcessCommandLine(a);
     }},
    {"allow_toolbar refusal", {true, true, false}, false, 3,
     [](CKeloModuleMgr& m) { return m.allow_toolbar(nullptr, u"bar"); }},
    {"ContextMenu first handler stops", {false, true, true}, true, 2,
     [](CKeloModuleMgr& m) { return m.OnViewContextMenu(0, {1, 2}); }},
    {"ContextMenu nobody", {false, false, false}, false, 3,
     [](CKeloModuleMgr& m) { return m.OnViewContextMenu(0, {1, 2}); }},
    {"Inhibited first true stops", {true, true, false}, true, 1,
     [](CKeloModuleMgr& m) { return m.IsCommandInhibited(40000); }},
    {"CmdMsg first handler stops", {false, false, true}, true, 3, [](CKeloModuleMgr& m) { return m.OnCmdMsg(40000, 0); }},
    {"KeyDown first handler stops", {false, true, false}, true, 2,
     [](CKeloModuleMgr& m) { return m.OnKeyDown(65, 1, 0); }},
    {"KeyDown nobody", {false, false, false}, false, 3, [](CKeloModuleMgr& m) { return m.OnKeyDown(65, 1, 0); }},
    {"DropFiles asks all", {false, false, false}, true, 3,
     [](CKeloModuleMgr& m) {
       std::vector<CKeloString> files{u"/a"};
       m.OnDropFiles(files);
       return true;
     }},
    {"Enable asks all", {false, true, false}, true, 3,
     [](CKeloModuleMgr& m) {
       m.OnEnable(true);
       return true;
     }},
};

TEST(ModuleManager, HookWalkRules) {
  for (const walk_case& c : kWalks) {
    SCOPED_TRACE(c.name);
    CKeloModuleMgr mgr;
    journal j;
    // The variable is x because c is already the table row, but the module's name is "c" to fit
    // the letter check below.
    probe_module a(u"a", mgr, j), b(u"b", mgr, j), x(u"c", mgr, j);
    probe_module* all[] = {&a, &b, &x};
    for (int i = 0; i < 3; ++i) all[i]->answer = all[i]->handles = c.answers[i];
    EXPECT_EQ(c.walk(mgr), c.expected);
    EXPECT_EQ(int(j.calls.size()), c.asked);
    // Each journal entry starts with its module's one-letter name, so call i must come from module
    // i; this proves the order as well as the count.
    for (std::size_t i = 0; i < j.calls.size(); ++i) EXPECT_EQ(j.calls[i][0], "abc"[i]);
  }
}

TEST(ModuleManager, CreationStopsAtTheFirstRefusal) {
  CKeloModuleMgr mgr;
  journal j;
  probe_module a(u"a", mgr, j), b(u"b", mgr, j);
  b.answer = false;
  EXPECT_FALSE(mgr.OnCreate());
  // Pre-creation is a round of its own over the modules. b's refusal ends it, so not even a, which
  // agreed, gets OnCreate.
  EXPECT_THAT(j.calls, ElementsAre("a.OnPreCreate", "b.OnPreCreate"));
  b.answer = true;
  j.calls.clear();
  std::vector<std::string> texts;
  mgr.set_notify([&](const char16_t* text, const char16_t* name, bool) {
    // A null text is written as "-" to tell it apart from an empty one.
    texts.push_back(to_utf8(text ? text : u"-") + "|" + to_utf8(name));
  });
  mgr.set_dde_folder(u"/nonexistent-folder");
  EXPECT_TRUE(mgr.OnCreate());
  // Each round is completed for both modules before the next begins, so in OnCreate a module can
  // count on all having passed OnPreCreate.
  EXPECT_THAT(j.calls, ElementsAre("a.OnPreCreate", "b.OnPreCreate", "a.OnCreate", "b.OnCreate", "a.OnPostCreate0",
                                   "b.OnPostCreate0", "a.OnPostCreate1", "b.OnPostCreate1"));
  // One general text opens the sequence, each module follows with a null text and its name, and an
  // empty text with an empty name closes it.
  EXPECT_THAT(texts, ElementsAre("initializing plugins...|", "-|a", "-|b", "|"));
}

TEST(ModuleManager, MessageBoxAndRegisteredMessagesGoToTheFirstHandler) {
  CKeloModuleMgr mgr;
  journal j;
  probe_module a(u"a", mgr, j), b(u"b", mgr, j), c(u"c", mgr, j);
  b.handles = c.handles = true;
  b.result = 7;
  c.result = 9;
  bool handled = false;
  // a does not handle the box and is passed over; b answers 7, so c's 9 is not used.
  EXPECT_EQ(mgr.DoMessageBox(u"text", 0, 0, handled), 7);
  EXPECT_TRUE(handled);

  // Only registered modules hear a message, in registration order.
  EXPECT_TRUE(mgr.register_message_notify(&c, 0xC001));
  // Registering the same module twice for one message is refused, as is a null module below.
  EXPECT_FALSE(mgr.register_message_notify(&c, 0xC001));
  EXPECT_TRUE(mgr.register_message_notify(&b, 0xC001));
  EXPECT_FALSE(mgr.register_message_notify(nullptr, 0xC001));
  j.calls.clear();
  // c registered before b, so its 9 wins although b is the older module.
  EXPECT_EQ(mgr.WindowProc(0xC001, 0, 0, handled), 9);
  EXPECT_TRUE(handled);
  EXPECT_THAT(j.calls, ElementsAre("c.OnRegisteredMessage"));
  // handled is still true from the call before, so this also checks that it is reset when nobody
  // is registered.
  EXPECT_EQ(mgr.WindowProc(0xC002, 0, 0, handled), 0);
  EXPECT_FALSE(handled);
}

TEST(ModuleManager, TimerIdsAndOwners) {
  CKeloModuleMgr mgr;  // no frame: ids only
  journal j;
  probe_module a(u"a", mgr, j), b(u"b", mgr, j);
  EXPECT_EQ(a.allocate_timer(), 100u);
  EXPECT_EQ(a.allocate_timer(), 101u);
  EXPECT_EQ(b.allocate_timer(), 102u);
  EXPECT_FALSE(b.kill_timer(100));  // not b's
  EXPECT_TRUE(mgr.find_timer(&a, 100));
  EXPECT_FALSE(a.kill_timer(100));  // no window to stop it on, but it is released
  EXPECT_FALSE(mgr.find_timer(&a, 100));
  // The lowest free id is handed out again: 101 and 102 are in use, so b gets 100 and not 103.
  EXPECT_EQ(b.allocate_timer(), 100u);
  // The id now belongs to b, so the tick goes there and not to its former owner a.
  EXPECT_TRUE(mgr.OnTimer(100));
  EXPECT_THAT(j.calls, ElementsAre("b.OnTimer"));
  EXPECT_FALSE(mgr.OnTimer(555));
  EXPECT_EQ(a.set_timer(10), 0u);  // no frame window: released again
  // With 100 to 102 taken, the failed set_timer would have used 103; finding it here would mean
  // the id had leaked.
  EXPECT_FALSE(mgr.find_timer(&a, 103));
}

}  // namespace module_manager_test
