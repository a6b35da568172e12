// The active-pane record, the pane-id counter and the frame's pane list,
// without windows.
#include <gtest/gtest.h>

#include "ui/controls/kelo_pane.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"

namespace pane_tracking_test {

namespace {

// Both a pane and its own IKeloPane, so an activation passed in as a plain CDockablePane can be
// counted here.
struct counting_pane : kwin::CDockablePane, Kelo::IKeloPane {
  int activations = 0;
  kwin::CDockablePane* GetPane() override { return this; }
  void OnPaneActivate() override { ++activations; }
};

// A pane without IKeloPane, for the cases where there is nobody to tell.
struct plain_pane : kwin::CDockablePane {};

// Empties the active-pane record by deactivating whichever pane it holds, as deactivation works
// only for the recorded pane.
struct reset_record {
  ~reset_record() {
    if (auto* p = Kelo::KeloGetActivePane()) Kelo::KeloUpdateActivePane(p, false);
  }
};

}  // namespace

TEST(ActivePane, EachNewActivationIsReportedOnce) {
  reset_record reset;
  counting_pane a, b;
  Kelo::KeloUpdateActivePane(&a, true);
  Kelo::KeloUpdateActivePane(&a, true);
  EXPECT_EQ(a.activations, 1) << "already the active one";
  Kelo::KeloUpdateActivePane(&b, true);
  Kelo::KeloUpdateActivePane(&a, true);
  // a counts again because b was active in between; only a repeat for the pane already recorded is
  // silent.
  EXPECT_EQ(a.activations, 2);
  EXPECT_EQ(b.activations, 1);
  EXPECT_EQ(Kelo::KeloGetActivePane(), &a);

  // Deactivating another pane leaves the record; the recorded one clears it.
  Kelo::KeloUpdateActivePane(&b, false);
  EXPECT_EQ(Kelo::KeloGetActivePane(), &a);
  Kelo::KeloUpdateActivePane(&a, false);
  EXPECT_EQ(Kelo::KeloGetActivePane(), nullptr);
  Kelo::KeloUpdateActivePane(&a, true);
  // The record was empty, so activating a counts as new although a was also the last pane in it.
  EXPECT_EQ(a.activations, 3);

  // A pane without the interface is recorded but told nothing.
  plain_pane p;
  Kelo::KeloUpdateActivePane(&p, true);
  EXPECT_EQ(Kelo::KeloGetActivePane(), &p);
  Kelo::KeloForgetActivePane(&a);
  EXPECT_EQ(Kelo::KeloGetActivePane(), &p) << "forgetting another pane keeps the record";
  Kelo::KeloForgetActivePane(&p);
  EXPECT_EQ(Kelo::KeloGetActivePane(), nullptr);
}

TEST(ModuleMgr, PaneIdsCountUpAndPanesAreListedInOrder) {
  Kelo::CKeloFrameWnd frame;
  Kelo::CKeloModuleMgr mgr(&frame);
  EXPECT_EQ(mgr.GetMainFrame(), &frame);
  const unsigned first = mgr.NextPaneId();
  // The counter goes up before it is returned, so first_pane_id itself is not handed out;
  // LastPaneId reads the counter without moving it.
  EXPECT_EQ(first, Kelo::CKeloModuleMgr::first_pane_id + 1);
  EXPECT_EQ(mgr.NextPaneId(), first + 1);
  EXPECT_EQ(mgr.LastPaneId(), first + 1);

  counting_pane a, b;
  frame.RegisterPane(&a);
  frame.RegisterPane(&b);
  frame.RegisterPane(&a);
  // Registering a again neither adds an entry nor moves it behind b.
  EXPECT_EQ(mgr.GetPanes(), (std::vector<Kelo::IKeloPane*>{&a, &b})) << "a pane is listed once";
  frame.UnregisterPane(&a);
  EXPECT_EQ(mgr.GetPanes(), (std::vector<Kelo::IKeloPane*>{&b}));

  plain_pane bar1, bar2;
  frame.AddToolBar(&bar2);
  frame.AddToolBar(&bar1);
  // Toolbars are listed in the order they were added, bar2 first, not the order they were
  // declared.
  EXPECT_EQ(mgr.GetToolBars(), (std::vector<kwin::CBasePane*>{&bar2, &bar1}));

  {
    // A module enters the manager's list when constructed and leaves it when destroyed, so the
    // manager must outlive its modules.
    Kelo::CKeloModule one(mgr), two(mgr);
    EXPECT_EQ(mgr.GetModules(), (std::vector<Kelo::CKeloModule*>{&one, &two}));
    EXPECT_EQ(&one.GetModuleMgr(), &mgr);
  }
  EXPECT_TRUE(mgr.GetModules().empty());

  Kelo::CKeloModuleMgr frameless;
  frameless.SetMainFrame(nullptr);
  // With no frame of its own the manager answers with main_frame().
  EXPECT_EQ(frameless.GetMainFrame(), Kelo::main_frame()) << "the application's frame";
}

}  // namespace pane_tracking_test
