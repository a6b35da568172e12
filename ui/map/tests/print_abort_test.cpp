// The abort procedure of print jobs: at most 20 events a call, and a quit
// request cancels the job (no text, no file) while it stays posted for the
// main loop.
#include <gtest/gtest.h>

#include "ui/controls/do_events.h"
#include "ui/controls/print_dc.h"
#include "ui/map/tests/print_test_util.h"

namespace print_abort_test {

using namespace Kelo;

namespace {

// Takes the place of the event source: the hook counts its calls in steps and answers "dispatched"
// except at the chosen steps. The hook holds this, so the destructor must take it out; it also
// clears the quit request, which would otherwise carry over to the next row.
struct scripted_pump {
  int steps = 0;
  // Steps count from 1, so -1 never matches.
  int quit_at = -1;  // the step that meets a quit request
  int empty_at = -1;
  scripted_pump() {
    SetEventPumpHook([this] {
      ++steps;
      if (steps == quit_at) {
        KeloPostQuitMessage();
        return int(pump_quit);
      }
      return steps == empty_at ? int(pump_empty) : int(pump_dispatched);
    });
  }
  ~scripted_pump() {
    SetEventPumpHook({});
    ClearQuitMessage();
  }
};

}  // namespace

TEST(PrintAbortProc, HandlesAtMostTwentyEventsAndStopsOnQuit) {
  struct row {
    int quit_at, empty_at;
    bool result;
    int steps;
  };
  // The fourth row puts the quit at step 21, past the limit of 20, so it is not met and the job
  // may go on. An empty queue at step 4 ends the call early with true.
  for (const row& r : {row{-1, -1, true, 20}, row{-1, 4, true, 4}, row{3, -1, false, 3}, row{21, -1, true, 20}}) {
    scripted_pump pump;
    pump.quit_at = r.quit_at;
    pump.empty_at = r.empty_at;
    EXPECT_EQ(print_abort_proc(), r.result) << r.quit_at << "/" << r.empty_at;
    EXPECT_EQ(pump.steps, r.steps) << r.quit_at << "/" << r.empty_at;
    EXPECT_EQ(IsQuitPosted(), !r.result) << "the quit request stays for the main loop";
  }
}

TEST(PrintAbortProc, QuitDuringAJobCancelsItQuietly) {
  kelo_print_test::print_env env;
  env.tree.file("map.pdf", "earlier print");
  scripted_pump pump;
  // EndPage runs the procedure: step 1 dispatches an event and step 2 meets the quit, so EndPage
  // fails, while EndDoc returns true for the abort.
  pump.quit_at = 2;
  {
    auto target = make_file_print_target(env.tree.at("map.pdf"), 210, 297);
    target->set_abort_proc(&print_abort_proc);
    CKeloPrintDC dc(std::move(target));
    ASSERT_TRUE(dc.StartDocW(u"Map"));
    ASSERT_TRUE(dc.StartPage());
    dc.FillSolidRect(kwin::RECT{0, 0, 500, 500}, 0);
    EXPECT_FALSE(dc.EndPage());
    EXPECT_TRUE(dc.EndDoc());
  }
  EXPECT_TRUE(IsQuitPosted());
  EXPECT_TRUE(kelo_print_test::boxes().empty());
  EXPECT_NE(env.log_text().find("EndPage failed: 1223"), std::string::npos) << env.log_text();
  EXPECT_EQ(env.tree.read("map.pdf"), "earlier print");
  EXPECT_EQ(env.files(), std::vector<std::string>{"map.pdf"});
}

}  // namespace print_abort_test
