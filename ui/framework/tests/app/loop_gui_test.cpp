// The application's own message loop: the message count, the forced idle
// pass, exceptions escaping handlers (each kind shows its box and the loop
// goes on), and a whole run on the sample dataset that ends with the exit
// command.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/dom/dom.h"
#include "ui/controls/ui_helpers.h"
#include "ui/framework/kelo_exceptions.h"
#include "ui/framework/module.h"
#include "ui/framework/tests/app/app_fixture.h"
#include "ui/tests/scripted_dialogs.h"

namespace loop_gui_test {

using namespace Kelo;
using namespace kv_app;

namespace {

class loop_app : public test_app {
 public:
  std::vector<std::string> log;
  bool idle_messages = true;
  std::vector<std::chrono::steady_clock::time_point> idle_times;
  bool OnIdle(long count) override {
    log.push_back("idle " + std::to_string(count));
    idle_times.push_back(std::chrono::steady_clock::now());
    CKeloApp::OnIdle(count);
    return count < 2;  // three passes, then wait for a message
  }
  bool IsIdleMessage() const override { return idle_messages; }
  int ExitInstance() override {
    exited = true;
    return CKeloApp::ExitInstance();
  }
  bool exited = false;
};

// A hidden main window, so the loop has something to run for.
wxFrame* main_window() {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
  wxTheApp->SetTopWindow(frame);
  return frame;
}

}  // namespace

TEST(AppLoop, CountSkipsZero) {
  const struct {
    std::int32_t from, to;
  } cases[] = {{1, 2}, {INT_MAX, INT_MIN}, {-2, -1}, {-1, 1}};
  for (const auto& c : cases) EXPECT_EQ(CKeloApp::next_msg_count(c.from), c.to) << c.from;
}

TEST(AppLoop, MessageCountAndForcedIdle) {
  install_tree tree;
  basic_app_scope<loop_app> app(tree);
  EXPECT_EQ(app->current_msg_count(), 1);
  wxFrame* frame = main_window();
  std::vector<long> counts;
  wxTimer later;
  later.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    counts.push_back(app->current_msg_count());
    app->log.push_back("second");
    app->idle_messages = true;
    frame->Destroy();
    app->ExitMainLoop();
  });
  app->CallAfter([&] {
    counts.push_back(app->current_msg_count());
    app->log.push_back("first");
    // No message counts as an idle message from here: only the forced pass
    // starts idling again.
    app->idle_messages = false;
    app->ForceIdle();
    later.StartOnce(150);
  });
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(app->exited);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_GE(counts[0], 2);
  EXPECT_GT(counts[1], counts[0]);
  // Right after the message that forced it: a pass with 0, then 1 and 2.
  std::vector<std::string> after;
  bool seen = false;
  for (const std::string& line : app->log) {
    if (line == "first") seen = true;
    else if (line == "second") break;
    else if (seen) after.push_back(line);
  }
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[0], "idle 0");
  EXPECT_EQ(after[1], "idle 1");
  EXPECT_EQ(after[2], "idle 2");
  EXPECT_EQ(std::count(after.begin(), after.end(), "idle 0"), 1);
}

// A timer whose handler outlasts its period is always due again, so the
// loop never runs dry; the idle passes go on all the same, and with them a
// queued call. The loop makes a pass at least every 100 ms; the check holds
// 300 ms in every build (the rest is room for a loaded machine: the figure
// is the clock's, which a sanitizer does not slow), over a stream five
// times as long.
TEST(AppLoop, QueuedCallsRunWhileMessagesNeverStop) {
  using clock = std::chrono::steady_clock;
  constexpr long at_most_ms = 300;
  install_tree tree;
  basic_app_scope<loop_app> app(tree);
  wxFrame* frame = main_window();
  int ticks = 0;
  clock::time_point stream_began, stream_ended, called;
  wxTimer busy, limit;
  busy.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ++ticks;
    wxMilliSleep(6);
    // Queued once the stream has begun, so that only the loop's own
    // passes can run it.
    if (ticks == 3) {
      stream_began = clock::now();
      app->CallAfter([&] { called = clock::now(); });
    }
  });
  limit.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    stream_ended = clock::now();
    busy.Stop();
    frame->Destroy();
    app->ExitMainLoop();
  });
  busy.Start(2);
  limit.StartOnce(5 * at_most_ms);
  EXPECT_EQ(app->Run(), 0);
  ASSERT_GT(ticks, 100) << "the stream of messages was not steady";
  ASSERT_NE(called, clock::time_point{}) << "the queued call never ran (" << ticks << " ticks)";
  const auto ms = [](clock::duration d) { return long(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); };
  EXPECT_LT(ms(called - stream_began), at_most_ms) << "the queued call waited for the stream to stop";
  // The longest stretch without an idle pass while the stream ran.
  clock::time_point last = stream_began;
  clock::duration longest{};
  for (const auto at : app->idle_times) {
    if (at <= stream_began || at > stream_ended) continue;
    longest = std::max(longest, at - last);
    last = at;
  }
  longest = std::max(longest, stream_ended - last);
  EXPECT_LT(ms(longest), at_most_ms);
}

TEST(AppLoop, HandlerExceptionsShowTheirBoxAndTheLoopGoesOn) {
  install_tree tree;
  kv_test::scripted_dialogs dialogs;
  basic_app_scope<loop_app> app(tree);
  wxFrame* frame = main_window();
  const struct {
    std::function<void()> thrower;
    bool shown;
    std::u16string text;
  } kinds[] = {
      {[] { throw std::runtime_error("The gauge file is damaged."); }, true, u"The gauge file is damaged."},
      {[] { throw std::bad_alloc(); }, true, s16(KeloOutOfMemoryMessage())},
      {[] { throw dom::dom_error(dom::code::fail, "The node is read-only."); }, true, u"The node is read-only."},
      {[] { KeloThrowCancelException(); }, false, u""},
      {[] { throw new CKeloSimpleException(CKeloString(u"From the framework."), 1); }, true,
       u"From the framework."},
  };
  int handled = 0;
  const int last = int(std::size(kinds));
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) {
    ++handled;
    if (e.GetId() == last) {
      frame->Destroy();
      return;
    }
    kinds[e.GetId()].thrower();
  });
  for (int id = 0; id <= last; ++id) wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, id));
  EXPECT_EQ(app->Run(), 0);
  EXPECT_EQ(handled, last + 1);
  std::vector<std::u16string> expected;
  for (const auto& k : kinds)
    if (k.shown) expected.push_back(k.text);
  EXPECT_EQ(dialogs.box_texts(), expected);
  for (const auto& b : dialogs.boxes) EXPECT_TRUE(b.style & wxICON_ERROR);
}

TEST(AppLoop, RunsOnTheSampleDatasetAndExitsCleanly) {
  install_tree tree;
  tree.config("<dataset>" + tree.dataset() + "</dataset>");
  kv_test::scripted_dialogs dialogs;
  basic_app_scope<loop_app> app(tree);
  ASSERT_NE(app->InitInstance(), 0);
  ASSERT_TRUE(app->InitWorld());
  main_window();
  app->CallAfter([&] { app->OnAppExit(); });
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(app->exited);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(app->menuConfig());
  EXPECT_FALSE(app->globalRes());
  EXPECT_EQ(wxTheApp->GetTopWindow(), nullptr);
}

TEST(AppLoop, WithoutAMainWindowTheLoopEndsAtOnce) {
  install_tree tree;
  basic_app_scope<loop_app> app(tree);
  bool ran = false;
  app->CallAfter([&] { ran = true; });
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(app->exited);
  EXPECT_FALSE(ran);
}

namespace {

// A module that may take message boxes and may veto the exit.
class answering_module : public CKeloModule {
 public:
  answering_module(CKeloModuleMgr& mgr, std::string name, std::vector<std::string>& asked, bool takes, int answer,
                   bool allows_exit = true)
      : CKeloModule(mgr), m_name(std::move(name)), m_asked(asked), m_takes(takes), m_answer(answer),
        m_allowsExit(allows_exit) {}
  int DoMessageBox(const char16_t*, unsigned, unsigned, bool& handled) override {
    m_asked.push_back(m_name);
    if (m_takes) handled = true;
    return m_takes ? m_answer : 0;
  }
  bool OnQueryTerminate() override {
    m_asked.push_back(m_name + " exit");
    return m_allowsExit;
  }

 private:
  std::string m_name;
  std::vector<std::string>& m_asked;
  bool m_takes;
  int m_answer;
  bool m_allowsExit;
};

}  // namespace

TEST(AppModules, MessageBoxesAndExitGoThroughTheModulesInLoadOrder) {
  struct row {
    bool a_takes, b_takes;
    std::vector<std::string> asked;
    int result;
    bool shown;  // the toolkit's box
  } rows[] = {
      {true, true, {"A"}, IDRETRY, false},
      {false, true, {"A", "B"}, IDIGNORE, false},
      {false, false, {"A", "B"}, IDOK, true},
  };
  for (const row& r : rows) {
    install_tree tree;
    kv_test::scripted_dialogs dialogs;
    app_scope app(tree);
    ASSERT_NE(app->InitInstance(), 0);
    app->LoadModules();
    ASSERT_EQ(app->ModuleMgr().GetModules().size(), 1u);  // the UI manager comes first
    std::vector<std::string> asked;
    answering_module a(app->ModuleMgr(), "A", asked, r.a_takes, IDRETRY);
    answering_module b(app->ModuleMgr(), "B", asked, r.b_takes, IDIGNORE, false);
    // The kernel's boxes reach the application's.
    EXPECT_EQ(KeloMessageBox(u"Water is rising.", MB_ICONEXCLAMATION), r.result);
    EXPECT_EQ(asked, r.asked);
    EXPECT_EQ(dialogs.boxes.size(), r.shown ? 1u : 0u);
    // B vetoes the exit: the main window stays.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    wxTheApp->SetTopWindow(frame);
    bool closing = false;
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
      closing = true;
      e.Skip();
    });
    asked.clear();
    app->OnAppExit();
    EXPECT_EQ(asked, (std::vector<std::string>{"A exit", "B exit"}));
    EXPECT_FALSE(closing);
    frame->Destroy();
    app->ExitInstance();
  }
}

// The exit command asks the modules once: the main window's close that
// follows their consent cannot be refused (the frame would ask them again).
TEST(AppModules, ExitAsksTheModulesOnce) {
  install_tree tree;
  kv_test::scripted_dialogs dialogs;
  app_scope app(tree);
  ASSERT_NE(app->InitInstance(), 0);
  app->LoadModules();
  std::vector<std::string> asked;
  answering_module a(app->ModuleMgr(), "A", asked, false, 0);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
  wxTheApp->SetTopWindow(frame);
  int closes = 0;
  bool could_veto = true;
  frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
    ++closes;
    could_veto = e.CanVeto();
    e.Skip();
  });
  app->OnAppExit();
  EXPECT_EQ(asked, (std::vector<std::string>{"A exit"}));
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(could_veto);
  app->ExitInstance();
}

// Events queued for a window (as socket notifications and posted calls of
// windows are) run in the loop's idle passes.
TEST(AppLoop, QueuedEventsOfAWindowRun) {
  install_tree tree;
  basic_app_scope<loop_app> app(tree);
  wxFrame* frame = main_window();
  bool ran = false;
  frame->Bind(wxEVT_THREAD, [&](wxThreadEvent&) {
    ran = true;
    frame->Destroy();
    app->ExitMainLoop();
  });
  wxTimer queue, giveUp;
  queue.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { frame->GetEventHandler()->QueueEvent(new wxThreadEvent); });
  giveUp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (ran) return;
    frame->Destroy();
    app->ExitMainLoop();
  });
  queue.StartOnce(20);
  giveUp.StartOnce(2000);
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(ran);
}

}  // namespace loop_gui_test
