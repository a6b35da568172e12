// Progress bar and dialogs without a display: the bar's clamping and its
// widened-range sequence at the maximum, the step rule, and a dialog in
// batch mode (no window) pumping through a counting hook, stopping on a
// cancel or a quit request met while pumping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/do_events.h"
#include "ui/controls/progress_dialog.h"
#include "ui/framework/kelo_app.h"

namespace progress_logic_test {

using namespace Kelo;

namespace {

struct recording_bar : CKeloProgressCtrl {
  std::vector<std::string> sent;

 protected:
  void send(kwin::UINT msg, kwin::WPARAM w, kwin::LPARAM l) override {
    if (msg == PBM_SETRANGE32)
      sent.push_back("range " + std::to_string(static_cast<int>(w)) + ".." + std::to_string(static_cast<int>(l)));
    else
      sent.push_back("pos " + std::to_string(static_cast<int>(w)));
  }
};

struct pump_scope {
  int calls = 0;
  std::vector<int> script;  // answers after the queue's events, then empty
  explicit pump_scope(std::vector<int> answers = {}) : script(std::move(answers)) {
    SetEventPumpHook([this] {
      const std::size_t i = static_cast<std::size_t>(calls++);
      return i < script.size() ? script[i] : static_cast<int>(pump_empty);
    });
  }
  ~pump_scope() {
    SetEventPumpHook({});
    ClearQuitMessage();
  }
};

struct batch_scope {
  batch_scope() { KeloApp().SetBatchMode(true); }
  ~batch_scope() { KeloApp().SetBatchMode(false); }
};

}  // namespace

TEST(ProgressCtrl, ClampsAndDrawsAtOnce) {
  recording_bar bar;
  int lo = -1, hi = -1;
  bar.GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  EXPECT_EQ(bar.GetStep(), 10);
  EXPECT_EQ(bar.SetPos(40), 0);
  EXPECT_EQ(bar.sent, (std::vector<std::string>{"pos 41", "pos 40"}));
  bar.sent.clear();
  EXPECT_EQ(bar.SetPos(150), 40);
  EXPECT_EQ(bar.GetPos(), 100);
  EXPECT_EQ(bar.sent, (std::vector<std::string>{"range 0..101", "pos 101", "pos 100", "range 0..100"}));
  EXPECT_EQ(bar.SetPos(-5), 100);
  EXPECT_EQ(bar.GetPos(), 0);
  EXPECT_EQ(bar.SetStep(0), 10);
  EXPECT_EQ(bar.SetStep(-3), 10);
  EXPECT_EQ(bar.GetStep(), 10);
  EXPECT_EQ(bar.SetStep(25), 10);
  bar.StepIt();
  EXPECT_EQ(bar.GetPos(), 25);
  bar.OffsetPos(-30);
  EXPECT_EQ(bar.GetPos(), 0);
  // A new range leaves the position as it was.
  bar.SetPos(90);
  bar.SetRange(0, 50);
  EXPECT_EQ(bar.GetPos(), 90);
}

TEST(ProgressDialog, BatchModeKeepsValuesAndPumps) {
  batch_scope batch;
  pump_scope pump({pump_dispatched, pump_dispatched});
  CKeloProgressDialog d;
  EXPECT_TRUE(d.Create(nullptr));
  EXPECT_FALSE(d.GetWxWindow());
  d.SetMessage(u"sampling");
  d.SetRange(0, 1000000, 1000);
  EXPECT_EQ(d.GetRange().Shift(), 10);
  EXPECT_TRUE(d.SetPos(5000));
  EXPECT_EQ(pump.calls, 3);  // two events, then the empty queue
  EXPECT_TRUE(d.SetPos(-7));
  EXPECT_EQ(d.GetPos(), 0);
  EXPECT_TRUE(d.IncPos(2000000));
  EXPECT_EQ(d.GetPos(), 1000000);
  d.DisableProcessEvents(true);
  const int before = pump.calls;
  EXPECT_TRUE(d.StepIt());
  EXPECT_EQ(pump.calls, before);
  d.SetRange(5, 3, 1000);
  EXPECT_EQ(d.GetPos(), 5);
  EXPECT_TRUE(d.SetPos(9));
  EXPECT_EQ(d.GetPos(), 5);
}

TEST(ProgressDialog, CancelAndQuitStopThePump) {
  batch_scope batch;
  {
    CKeloProgressDialog d;
    d.Create(nullptr);
    int calls = 0;
    SetEventPumpHook([&] {
      // The second event is the user's confirmed cancel.
      if (++calls == 2) d.SetCanceled(true);
      return calls < 5 ? static_cast<int>(pump_dispatched) : static_cast<int>(pump_empty);
    });
    EXPECT_FALSE(d.SetPos(10));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(d.IsCanceled());
    // An empty queue answers true even after a cancel: callers look at both.
    SetEventPumpHook([] { return static_cast<int>(pump_empty); });
    EXPECT_TRUE(d.SetPos(11));
    SetEventPumpHook({});
  }
  {
    pump_scope pump({pump_dispatched, pump_quit, pump_dispatched});
    CKeloMiniProgressDialog d;
    d.Create(nullptr);
    EXPECT_FALSE(d.SetPos(1));
    EXPECT_EQ(pump.calls, 2);
    EXPECT_TRUE(IsQuitPosted());  // posted again for the main loop
    EXPECT_EQ(ToolkitPumpOneEvent(), pump_quit);
  }
  EXPECT_FALSE(IsQuitPosted());
}

TEST(ProgressDialog, SecondBarHasItsOwnRange) {
  batch_scope batch;
  pump_scope pump;
  CKeloDualProgressDialog d;
  d.Create(nullptr);
  EXPECT_EQ(d.GetRange2().Maximum(), 100);
  d.SetRange2(-100, 100, 0);
  EXPECT_EQ(d.GetPos2(), -100);
  EXPECT_TRUE(d.SetPos2(500));
  EXPECT_EQ(d.GetPos2(), 100);
  EXPECT_EQ(d.GetPos(), 0);
}

}  // namespace progress_logic_test
