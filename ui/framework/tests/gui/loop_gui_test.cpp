// The application's own message loop: the message count, the forced idle
// pass, exceptions escaping handlers (each kind shows its box and the loop
// goes on), and a whole run on the sample dataset that ends with the exit
// command.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <climits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/xml/dom.h"
#include "ui/controls/ui_helpers.h"
#include "ui/framework/kelo_exceptions.h"
#include "ui/framework/tests/gui/app_fixture.h"
#include "ui/tests/scripted_dialogs.h"

using namespace Kelo;
using namespace kv_app;

namespace {

// Keeps a trace of idle passes in log and of ExitInstance in exited, which the tests read after
// Run returns. OnIdle and ExitInstance still call the base class, so the application's own idle
// work and shutdown take place too.
class loop_app : public test_app {
 public:
  std::vector<std::string> log;
  bool idle_messages = true;
  // The base class's answer is dropped and the count alone decides: 0 and 1 ask for another pass,
  // 2 ends the round. That gives each round a known length in the log.
  bool OnIdle(long count) override {
    log.push_back("idle " + std::to_string(count));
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
  // The frame belongs to wxWidgets: it goes through Destroy, not delete, so callers keep only a
  // plain pointer.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
  wxTheApp->SetTopWindow(frame);
  return frame;
}

}  // namespace

// The count wraps instead of overflowing: after INT_MAX comes INT_MIN, it climbs through the
// negative numbers, and -1 steps straight to 1.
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
    // The delay leaves the forced passes time to finish before "second" closes the stretch of log
    // that is examined.
    later.StartOnce(150);
  });
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(app->exited);
  ASSERT_EQ(counts.size(), 2u);
  // Only a lower bound is checked, because the platform may deliver messages of its own before
  // this one.
  EXPECT_GE(counts[0], 2);
  EXPECT_GT(counts[1], counts[0]);
  // Right after the message that forced it: a pass with 0, then 1 and 2.
  std::vector<std::string> after;
  // Keeps the lines between the two markers: "idle 0, first, idle 0, idle 1, idle 2, second"
  // leaves the middle three.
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
  // A second "idle 0" would mean that some message had restarted idling although idle_messages was
  // false.
  EXPECT_EQ(std::count(after.begin(), after.end(), "idle 0"), 1);
}

TEST(AppLoop, HandlerExceptionsShowTheirBoxAndTheLoopGoesOn) {
  install_tree tree;
  kv_test::scripted_dialogs dialogs;
  basic_app_scope<loop_app> app(tree);
  wxFrame* frame = main_window();
  // A row's index is also the menu id that throws it. The cancel exception is the one row that
  // must leave no box.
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
  // One past the table: with five rows, ids 0 to 4 throw and id 5 destroys the frame, which lets
  // the loop end.
  const int last = int(std::size(kinds));
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) {
    // Counted before the throw, so handlers that end in an exception are included.
    ++handled;
    if (e.GetId() == last) {
      frame->Destroy();
      return;
    }
    kinds[e.GetId()].thrower();
  });
  // Queued rather than processed here, so that the exceptions arise inside Run. The queue takes
  // ownership of each event.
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
  // Deferred so that the exit command arrives as a message of the running loop, not before it
  // starts.
  app->CallAfter([&] { app->OnAppExit(); });
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(app->exited);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(app->menuConfig());
  EXPECT_FALSE(app->globalRes());
  // The test never destroys the window itself, so the exit command must have done it.
  EXPECT_EQ(wxTheApp->GetTopWindow(), nullptr);
}

TEST(AppLoop, WithoutAMainWindowTheLoopEndsAtOnce) {
  install_tree tree;
  basic_app_scope<loop_app> app(tree);
  bool ran = false;
  app->CallAfter([&] { ran = true; });
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(app->exited);
  // The queued call is not run, yet ExitInstance still is.
  EXPECT_FALSE(ran);
}
