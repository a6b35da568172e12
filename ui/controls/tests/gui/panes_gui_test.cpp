// Docking panes in a frame: creation with the module's pane ids and the
// frame's registration, activation reported once per change at idle time,
// failure of a pane's own creation, destruction with the icon it was given,
// floating, and dialog panes.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "platform/ui/canvas.h"
#include "platform/ui/dock_manager.h"

#include "ui/controls/kelo_pane.h"
#include "ui/controls/kelo_pane_dialog.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"

namespace panes_gui_test {

using namespace kwin;

namespace {

// Puts panes into a real docking frame and checks that four things stay in step: the pane object,
// its window, the frame's list of panes and the module manager's id counter. The two test panes
// count the calls they receive, and test_pane can refuse its own creation. Each test declares the
// frame first, so that panes are destroyed while the frame and module still exist. Activation is
// noticed at idle time, so ActivatePane must be followed by idle() before anything is checked.
class test_pane : public Kelo::CKeloDockablePane {
 public:
  explicit test_pane(Kelo::CKeloModule& m, bool ok = true) : CKeloDockablePane(m), m_ok(ok) {}
  int activations = 0, creations = 0;
  // -1 marks that no size has been heard yet.
  SIZE last_size{-1, -1};
  void OnPaneActivate() override { ++activations; }

 protected:
  bool OnCreate() override {
    ++creations;
    // Returning false here makes Create fail as a whole.
    return m_ok;
  }
  void OnSize(const SIZE& s) override { last_size = s; }

 private:
  bool m_ok;
};

class test_pane_dialog : public Kelo::CKeloPaneDialog {
 public:
  explicit test_pane_dialog(Kelo::CKeloModule& m) : CKeloPaneDialog(m, true) {}
  int inits = 0;
  bool OnInitDialog() override {
    ++inits;
    return true;
  }
};

// A frame window with docking, its frame object and a module.
struct docking_frame : kv_gui::docking_frame {
  docking_frame() : kv_gui::docking_frame("Panes", wxPoint(20, 20), wxSize(640, 480)) {}
};

}  // namespace

TEST(PanesGui, CreatedPanesAreRegisteredAndActivationIsReportedOnce) {
  docking_frame f;
  test_pane a(f.module), b(f.module);
  // Ids are compared with the counter's value before creation, so the test does not depend on how
  // many were handed out earlier.
  const unsigned before = f.modules.LastPaneId();
  ASSERT_TRUE(a.Create(u"Layers", RECT{0, 0, 200, 300}));
  ASSERT_TRUE(b.Create(L"Legend", RECT{0, 0, 200, 300}, AFX_DEFAULT_PANE_STYLE, 0, true, AFX_CBRS_REGULAR_TABS,
                       AFX_DEFAULT_DOCKING_PANE_STYLE));
  EXPECT_EQ(a.GetDlgCtrlID(), static_cast<int>(before + 1));
  EXPECT_EQ(b.GetDlgCtrlID(), static_cast<int>(before + 2));
  EXPECT_EQ(a.creations, 1);
  EXPECT_EQ(a.GetWindowText(), u"Layers");
  // The list keeps the order of creation.
  EXPECT_EQ(f.frame.GetPanes(), (std::vector<Kelo::IKeloPane*>{&a, &b}));
  EXPECT_TRUE(a.IsVisible());
  f.idle();
  EXPECT_GT(a.last_size.cx, 0) << "the pane heard its size";

  f.frame.DockManager()->ActivatePane(a.GetWxWindow());
  f.idle();
  // A single activation followed by two idle rounds: the second round finds the same pane active
  // and must not report it again.
  f.idle();
  EXPECT_EQ(a.activations, 1) << "activating pane A twice tells it once";
  EXPECT_EQ(Kelo::KeloGetActivePane(), &a);
  f.frame.DockManager()->ActivatePane(b.GetWxWindow());
  f.idle();
  EXPECT_EQ(b.activations, 1);
  // Going back to a pane that was active before is a new change, so its count rises to 2.
  f.frame.DockManager()->ActivatePane(a.GetWxWindow());
  f.idle();
  EXPECT_EQ(a.activations, 2);

  // Hiding through the pane interface; the manager reports it hidden.
  a.ShowPane(false, false, false);
  EXPECT_FALSE(a.IsVisible());
  a.ShowPane(true, false, false);
  EXPECT_TRUE(a.IsVisible());

  // Icons: the previous one comes back.
  const HICON icon = reinterpret_cast<HICON>(&f);
  EXPECT_EQ(a.SetIcon(icon), nullptr);
  EXPECT_EQ(a.SetIcon(nullptr), icon);

  // A floating pane sits in a frame of its own.
  ASSERT_TRUE(b.FloatPane(RECT{300, 200, 600, 500}));
  EXPECT_TRUE(b.IsFloating());
  EXPECT_NE(b.GetParentMiniFrame(), nullptr);
  ASSERT_TRUE(b.DockPane());
  EXPECT_FALSE(b.IsFloating());
}

TEST(PanesGui, FailedOwnCreationRegistersNothing) {
  docking_frame f;
  test_pane bad(f.module, false);
  const unsigned before = f.modules.LastPaneId();
  EXPECT_FALSE(bad.Create(u"Broken", RECT{0, 0, 100, 100}));
  EXPECT_EQ(bad.creations, 1);
  // A refused creation leaves no window behind and no entry in the frame's list; only the id stays
  // used up.
  EXPECT_FALSE(bad.GetWxWindow());
  EXPECT_TRUE(f.frame.GetPanes().empty());
  EXPECT_EQ(f.modules.LastPaneId(), before + 1) << "the id was taken all the same";
}

TEST(PanesGui, DestroyedPanesLeaveTheListAndTheRecord) {
  docking_frame f;
  // Held by pointer so that it can be destroyed in the middle of the test while the frame and the
  // second pane live on.
  auto a = std::make_unique<test_pane>(f.module);
  test_pane b(f.module);
  ASSERT_TRUE(a->Create(u"A", RECT{0, 0, 100, 100}));
  ASSERT_TRUE(b.Create(u"B", RECT{0, 0, 100, 100}));
  const std::uint32_t pixels[4] = {};
  // A real icon is needed here, since the test asks afterwards whether it still exists. The four
  // pixels fill its 2 by 2 size.
  const HICON icon = CreateIconFromPixels(2, 2, pixels);
  ASSERT_NE(icon, nullptr);
  a->SetIcon(icon);
  f.frame.DockManager()->ActivatePane(a->GetWxWindow());
  // Makes the pane the recorded active one, so that its destruction has a record to clear.
  f.idle();
  ASSERT_EQ(Kelo::KeloGetActivePane(), a.get());
  a.reset();
  // Cleared by the destruction itself, without waiting for an idle round. A pointer left here
  // would refer to a deleted pane.
  EXPECT_EQ(Kelo::KeloGetActivePane(), nullptr);
  // The call fails because the handle is already gone. Whoever passes an icon to SetIcon must not
  // destroy it while the pane holds it.
  EXPECT_FALSE(DestroyIcon(icon)) << "the pane destroys the icon it was given";
  EXPECT_EQ(f.frame.GetPanes(), (std::vector<Kelo::IKeloPane*>{&b}));
  // An idle round after the destruction must cope with the formerly active pane being gone.
  f.idle();
  // The window dying first unregisters the pane through PostNcDestroy.
  b.GetWxWindow()->Destroy();
  EXPECT_TRUE(f.frame.GetPanes().empty());
  EXPECT_FALSE(b.IsVisible());
}

TEST(PanesGui, DialogPaneMadeFromItsTemplate) {
  docking_frame f;
  test_pane_dialog d(f.module);
  const unsigned before = f.modules.LastPaneId();
  // Success is 1 and failure 0, unlike the bool returned by the plain pane's Create.
  ASSERT_EQ(d.Create(L"Settings", 160u, true, AFX_DEFAULT_PANE_STYLE, 0, AFX_CBRS_REGULAR_TABS,
                     AFX_DEFAULT_DOCKING_PANE_STYLE),
            1);
  EXPECT_EQ(d.GetDialogTemplateId(), 160u);
  EXPECT_EQ(d.GetDlgCtrlID(), static_cast<int>(before + 1));
  EXPECT_EQ(d.inits, 1);
  // Although made from a dialog template, the window is a child that can be docked, not a dialog
  // window of its own.
  EXPECT_FALSE(d.GetWxWindow()->IsTopLevel());
  EXPECT_TRUE(d.GetDlgItem(1600)) << "the template's controls are in the pane";
  EXPECT_GT(d.InitialRect().width(), 0);
  EXPECT_EQ(f.frame.GetPanes(), (std::vector<Kelo::IKeloPane*>{&d}));
  f.frame.DockManager()->ActivatePane(d.GetWxWindow());
  f.idle();
  EXPECT_EQ(Kelo::KeloGetActivePane(), &d);

  test_pane_dialog missing(f.module);
  // An unknown template gives 0, and the frame's list still holds only the first dialog pane.
  EXPECT_EQ(missing.Create(L"None", 9999u, true, AFX_DEFAULT_PANE_STYLE, 0, AFX_CBRS_REGULAR_TABS,
                           AFX_DEFAULT_DOCKING_PANE_STYLE),
            0);
  EXPECT_EQ(f.frame.GetPanes().size(), 1u);
}

}  // namespace panes_gui_test
