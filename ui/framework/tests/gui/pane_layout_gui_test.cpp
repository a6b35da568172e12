// The frame's pane layout: groups on three sides (tabs, the second group
// beside the first, panes kept out of the layout, initial sizes), panes
// shown after start-up, output panes that tab together, refuse to close or
// close through their close buttons and floating frames, and enumerations
// whose callbacks close the pane they are given.
#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
// after the manager, which declares what the art provider draws
#include <wx/aui/dockart.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

#include "platform/ui/dock_manager.h"
#include "platform/ui/tabbed_pane.h"
#include "ui/controls/kelo_pane.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/pane_layout.h"

namespace pane_layout_gui_test {

using namespace kwin;

namespace {

constexpr DWORD kLeft = AFX_DEFAULT_PANE_STYLE;
constexpr DWORD kRight = (AFX_DEFAULT_PANE_STYLE & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_RIGHT;
constexpr DWORD kBottom = (AFX_DEFAULT_PANE_STYLE & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_BOTTOM;

class layout_pane : public Kelo::CKeloDockablePane {
 public:
  layout_pane(Kelo::CKeloModule& m, Kelo::PaneLayoutInfo info) : CKeloDockablePane(m), info(info) {}
  Kelo::PaneLayoutInfo info;
  bool layout = true, tabs = true;
  Kelo::PaneLayoutInfo LayoutInfo() override { return info; }
  bool IsEnabledLayout() const override { return layout; }
  bool IsEnabledAttachToTabWnd() const override { return tabs; }
};

// An output pane that may refuse to close; WM_CLOSE destroys its window.
class output_pane : public layout_pane, public Kelo::IKeloOutputPane {
 public:
  explicit output_pane(Kelo::CKeloModule& m) : layout_pane(m, 2) {}
  bool may_close = true;
  int queries = 0, closes = 0;
  CDockablePane* GetPane() override { return this; }
  void PostNcDestroy() override { layout_pane::PostNcDestroy(); }
  bool QueryClosePane() override {
    ++queries;
    return may_close;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CLOSE) {
      ++closes;
      if (wxWindow* w = GetWxWindow()) w->Destroy();
      return 0;
    }
    return layout_pane::WindowProc(msg, wParam, lParam);
  }
};

struct docking_frame : kv_gui::docking_frame {
  docking_frame() : kv_gui::docking_frame("Layout", wxPoint(20, 20), wxSize(900, 700)) {}
  wxAuiManager& mgr() { return *frame.DockManager(); }
  wxAuiPaneInfo& info(CDockablePane& p) { return mgr().GetPane(p.GetContainer()->GetWxWindow()); }
  wxRect rect(CDockablePane& p) {
    wxWindow* w = p.GetContainer()->GetWxWindow();
    return wxRect(w->GetScreenPosition(), w->GetSize());
  }
  // The pane with its border and gripper: the width of its column.
  int outer_width(CDockablePane& p) {
    wxAuiDockArt* art = mgr().GetArtProvider();
    const int gripper = info(p).HasGripper() ? art->GetMetric(wxAUI_DOCKART_GRIPPER_SIZE) : 0;
    return rect(p).width + gripper + 2 * art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE);
  }
  void make(layout_pane& p, const char16_t* title, DWORD style) {
    ASSERT_TRUE(p.Create(title, RECT{0, 0, 160, 160}, style));
  }
  // What the close button of a docked pane does.
  void press_close(CDockablePane& p) {
    wxAuiManagerEvent e(wxEVT_AUI_PANE_BUTTON);
    e.SetManager(&mgr());
    e.SetPane(&info(p));
    e.SetButton(wxAUI_BUTTON_CLOSE);
    mgr().ProcessEvent(e);
  }
};

}  // namespace

TEST(PaneLayoutGui, GroupsOnThreeSides) {
  docking_frame f;
  layout_pane a(f.module, 0), b(f.module, 0), prop(f.module, 4), legend(f.module, 1), graph(f.module, 2),
      section(f.module, 6), fixed(f.module, 0);
  fixed.layout = false;
  f.make(a, u"Tree", kLeft);
  f.make(fixed, u"Fixed", kLeft);
  f.make(b, u"Items", kLeft);
  f.make(prop, u"Properties", kLeft);
  f.make(legend, u"Legend", kRight);
  f.make(graph, u"Graph", kBottom);
  f.make(section, u"Section", kBottom);
  const wxAuiPaneInfo fixedBefore = f.info(fixed);
  f.frame.SetInitialPaneSize(1, 250);
  f.frame.PaneLayout().LayoutSides();
  kv_gui::pump(30);

  // Side 0: the second pane is a tab of the first, not made active.
  CBaseTabbedPane* tabs = CBaseTabbedPane::HostOf(&a);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(CBaseTabbedPane::HostOf(&b), tabs);
  EXPECT_EQ(tabs->GetTabCount(), 2);
  EXPECT_EQ(tabs->GetActivePane(), &a);
  EXPECT_TRUE(a.IsVisible() && b.IsVisible());
  EXPECT_TRUE(a.GetWxWindow()->IsShown());
  EXPECT_FALSE(b.GetWxWindow()->IsShown()) << "only the selected tab's window shows";
  EXPECT_EQ(f.info(a).dock_direction, wxAUI_DOCK_LEFT);
  // The property pane sits below the first group, in its column.
  EXPECT_EQ(f.info(prop).dock_direction, wxAUI_DOCK_LEFT);
  EXPECT_EQ(f.info(prop).dock_row, f.info(a).dock_row);
  EXPECT_GT(f.info(prop).dock_pos, f.info(a).dock_pos);
  EXPECT_EQ(f.rect(prop).x, f.rect(a).x);
  EXPECT_GE(f.rect(prop).y, f.rect(a).GetBottom());
  EXPECT_EQ(prop.GetCurrentAlignment(), CBRS_ALIGN_LEFT);
  // Side 2: the second group right of the first.
  EXPECT_EQ(f.info(section).dock_row, f.info(graph).dock_row);
  EXPECT_EQ(f.rect(section).y, f.rect(graph).y);
  EXPECT_GE(f.rect(section).x, f.rect(graph).GetRight());
  // Side 1 alone takes its initial width.
  EXPECT_EQ(f.info(legend).dock_direction, wxAUI_DOCK_RIGHT);
  EXPECT_EQ(f.outer_width(legend), 250);
  // A pane kept out of the layout stays where it was, no tab.
  EXPECT_EQ(CBaseTabbedPane::HostOf(&fixed), nullptr);
  EXPECT_EQ(f.info(fixed).dock_direction, fixedBefore.dock_direction);
  EXPECT_EQ(f.info(fixed).dock_row, fixedBefore.dock_row);
  EXPECT_NE(f.info(fixed).dock_row, f.info(a).dock_row);

  // A second layout finds the same arrangement.
  f.frame.PaneLayout().LayoutSides();
  EXPECT_EQ(CBaseTabbedPane::HostOf(&b), CBaseTabbedPane::HostOf(&a));
  ASSERT_NE(CBaseTabbedPane::HostOf(&a), nullptr);
  EXPECT_EQ(CBaseTabbedPane::HostOf(&a)->GetTabCount(), 2);
  EXPECT_GT(f.info(prop).dock_pos, f.info(a).dock_pos);
}

TEST(PaneLayoutGui, PanesShownAfterStartUp) {
  docking_frame f;
  layout_pane a(f.module, 0), late(f.module, 0), prop(f.module, 4), lone(f.module, 1), notab(f.module, 0);
  notab.tabs = false;
  f.make(a, u"Tree", kLeft);
  f.frame.PaneLayout().LayoutSides();
  f.frame.SetInitialPaneSize(1, 220);

  // The group mate takes a new pane of its group as a tab.
  f.make(late, u"Late", kLeft);
  f.frame.LayoutPane(&late);
  ASSERT_NE(CBaseTabbedPane::HostOf(&late), nullptr);
  EXPECT_EQ(CBaseTabbedPane::HostOf(&late), CBaseTabbedPane::HostOf(&a));
  EXPECT_EQ(CBaseTabbedPane::HostOf(&a)->GetActivePane(), &a) << "the new tab is not made active";
  // A second-group pane without mates goes below the first group.
  f.make(prop, u"Properties", kLeft);
  f.frame.LayoutPane(&prop);
  EXPECT_EQ(CBaseTabbedPane::HostOf(&prop), nullptr);
  EXPECT_EQ(f.info(prop).dock_row, f.info(a).dock_row);
  EXPECT_GT(f.info(prop).dock_pos, f.info(a).dock_pos);
  // A pane that refuses tabs is docked on its own; a lone side takes the
  // initial size.
  f.make(notab, u"Own", kLeft);
  f.frame.LayoutPane(&notab);
  EXPECT_EQ(CBaseTabbedPane::HostOf(&notab), nullptr);
  EXPECT_NE(f.info(notab).dock_row, f.info(a).dock_row);
  f.make(lone, u"Legend", kRight);
  f.frame.LayoutPane(&lone);
  kv_gui::pump(30);
  EXPECT_EQ(f.outer_width(lone), 220);
}

TEST(PaneLayoutGui, TabsShowHideAndClose) {
  docking_frame f;
  layout_pane a(f.module, 0), b(f.module, 0), c(f.module, 0);
  f.make(a, u"A", kLeft);
  f.make(b, u"B", kLeft);
  f.make(c, u"C", kLeft);
  f.frame.PaneLayout().LayoutSides();
  CBaseTabbedPane* tabs = CBaseTabbedPane::HostOf(&a);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->GetTabCount(), 3);

  // Hiding the selected tab selects the next shown one.
  a.ShowPane(false, false, false);
  EXPECT_FALSE(a.IsVisible());
  EXPECT_EQ(tabs->GetActivePane(), &b);
  // The close button of a tabbed pane closes its active tab only.
  f.press_close(*tabs);
  EXPECT_FALSE(b.IsVisible());
  EXPECT_TRUE(c.IsVisible());
  EXPECT_TRUE(tabs->IsVisible());
  // The last shown tab hides the tabbed pane; showing one brings it back.
  c.ShowPane(false, false, false);
  EXPECT_FALSE(tabs->IsVisible());
  a.ShowPane(true, false, true);
  EXPECT_TRUE(tabs->IsVisible());
  EXPECT_EQ(tabs->GetActivePane(), &a);

  // A layout takes every pane of a shown tabbed pane out of it and docks
  // only the shown ones again.
  f.frame.PaneLayout().LayoutSides();
  EXPECT_EQ(CBaseTabbedPane::HostOf(&a), nullptr) << "the only shown pane of its group is docked alone";
  EXPECT_TRUE(a.IsVisible());

  // A tab whose object goes leaves the tabs; the last one leaving
  // dissolves the tabbed pane.
  layout_pane d(f.module, 0);
  f.make(d, u"D", kLeft);
  ASSERT_NE(d.AttachToTabWnd(&a, DM_SHOW, true), nullptr);
  CBaseTabbedPane* again = CBaseTabbedPane::HostOf(&a);
  ASSERT_NE(again, nullptr);
  {
    layout_pane e(f.module, 0);
    f.make(e, u"E", kLeft);
    e.AttachToTabWnd(&a, DM_SHOW, true);
    EXPECT_EQ(again->GetTabCount(), 3);
    EXPECT_EQ(again->GetActivePane(), &e);
  }
  EXPECT_EQ(again->GetTabCount(), 2);
  EXPECT_NE(again->GetActivePane(), nullptr);
  d.UndockPane();
  a.UndockPane();
  EXPECT_EQ(CBaseTabbedPane::HostOf(&a), nullptr);
  EXPECT_TRUE(a.IsVisible());
  EXPECT_TRUE(f.info(a).IsOk()) << "an undocked tab is a pane of the frame again";
}

TEST(PaneLayoutGui, OutputPanesTabAtTheBottomAndRefuseToClose) {
  docking_frame f;
  output_pane o1(f.module), o2(f.module), o3(f.module);
  layout_pane plain(f.module, 0);
  f.make(o1, u"Results", kBottom);
  f.make(o2, u"Log", kBottom);
  f.make(plain, u"Plain", kLeft);
  ASSERT_TRUE(f.frame.RegisterOutputPane(&o1));
  EXPECT_EQ(CBaseTabbedPane::HostOf(&o1), nullptr);
  EXPECT_EQ(o1.GetCurrentAlignment(), CBRS_ALIGN_BOTTOM);
  // The second, while the first is docked at the bottom, is its tab, made
  // active.
  ASSERT_TRUE(f.frame.RegisterOutputPane(&o2));
  CBaseTabbedPane* tabs = CBaseTabbedPane::HostOf(&o2);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(CBaseTabbedPane::HostOf(&o1), tabs);
  EXPECT_EQ(tabs->GetActivePane(), &o2);

  // Refusing: the close button leaves it open and registered.
  o2.may_close = false;
  f.press_close(*tabs);
  kv_gui::pump(30);
  EXPECT_EQ(o2.queries, 1);
  EXPECT_TRUE(o2.IsVisible());
  EXPECT_TRUE(tabs->IsVisible());
  EXPECT_EQ(o2.closes, 0);
  EXPECT_EQ(f.frame.PaneLayout().GetOutputPanes().size(), 2u);
  // Agreeing: unregistered, hidden at once, closed by its WM_CLOSE later.
  o2.may_close = true;
  f.press_close(*tabs);
  EXPECT_FALSE(o2.IsVisible());
  EXPECT_EQ(f.frame.PaneLayout().GetOutputPanes(), (std::vector<Kelo::IKeloOutputPane*>{&o1}));
  ASSERT_TRUE(kv_gui::pump_until([&] { return o2.closes == 1; }));
  EXPECT_FALSE(o2.GetWxWindow());
  EXPECT_TRUE(o1.IsVisible());

  // An ordinary pane closes as usual.
  EXPECT_EQ(f.frame.OnPressClosedButton(&plain), 0);
  f.press_close(plain);
  EXPECT_FALSE(plain.IsVisible());

  // With the first output pane floating, a new one is docked on its own.
  ASSERT_TRUE(o1.GetContainer()->FloatPane(RECT{100, 100, 400, 300}));
  f.make(o3, u"Table", kBottom);
  ASSERT_TRUE(f.frame.RegisterOutputPane(&o3));
  EXPECT_EQ(CBaseTabbedPane::HostOf(&o3), nullptr);
  EXPECT_EQ(o3.GetCurrentAlignment(), CBRS_ALIGN_BOTTOM);

  // The floating frame stays open while a pane inside refuses.
  wxWindow* mini = o1.GetParentMiniFrame();
  ASSERT_NE(mini, nullptr);
  o1.may_close = false;
  mini->Close();
  kv_gui::pump(30);
  EXPECT_TRUE(o1.IsFloating());
  EXPECT_TRUE(o1.IsVisible());
  EXPECT_EQ(o1.closes, 0);
  o1.may_close = true;
  mini->Close();
  ASSERT_TRUE(kv_gui::pump_until([&] { return o1.closes == 1; }));
  EXPECT_EQ(f.frame.PaneLayout().GetOutputPanes(), (std::vector<Kelo::IKeloOutputPane*>{&o3}));
}

TEST(PaneLayoutGui, EnumerationsSurviveCallbacksThatClose) {
  docking_frame f;
  output_pane o1(f.module), o2(f.module), o3(f.module);
  for (output_pane* o : {&o1, &o2, &o3}) {
    f.make(*o, u"Out", kBottom);
    ASSERT_TRUE(f.frame.RegisterOutputPane(o));
  }
  Kelo::CKeloPaneLayout& layout = f.frame.PaneLayout();
  std::vector<Kelo::IKeloOutputPane*> seen;
  f.frame.EnumOutputPane([&](Kelo::IKeloOutputPane* p) {
    seen.push_back(p);
    f.frame.CloseOutputPane(p);
  });
  EXPECT_EQ(seen, (std::vector<Kelo::IKeloOutputPane*>{&o1, &o2, &o3}));
  EXPECT_TRUE(layout.GetOutputPanes().empty());
  EXPECT_FALSE(f.frame.CloseOutputPane(nullptr));
  ASSERT_TRUE(kv_gui::pump_until([&] { return o1.closes + o2.closes + o3.closes == 3; }));

  output_pane p1(f.module), p2(f.module);
  f.make(p1, u"P1", kBottom);
  f.make(p2, u"P2", kBottom);
  f.frame.RegisterOutputPane(&p1);
  f.frame.RegisterOutputPane(&p2);
  // The listener stops at its first false; Find gives the first non-null.
  struct stop_first : Kelo::IKeloEnumOutputPaneListener {
    int calls = 0;
    bool operator()(Kelo::IKeloOutputPane*) override { return ++calls > 1; }
  } listener;
  f.frame.EnumOutputPane(listener);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(f.frame.FindOutputPane([&](Kelo::IKeloOutputPane* p) { return p == &p2 ? p : nullptr; }), &p2);
  EXPECT_EQ(f.frame.FindOutputPane([](Kelo::IKeloOutputPane*) { return nullptr; }), nullptr);
  int asked = 0;
  EXPECT_TRUE(f.frame.EnumOutputPaneUntilSuccess([&](Kelo::IKeloOutputPane*) { return ++asked == 1; }));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(f.frame.EnumOutputPaneUntilSuccess([](Kelo::IKeloOutputPane*) { return false; }));
  // Unregistering as a pane also ends the output registration.
  f.frame.UnregisterPane(&p1);
  EXPECT_EQ(layout.GetOutputPanes(), (std::vector<Kelo::IKeloOutputPane*>{&p2}));
  f.frame.UnregisterOutputPane(&p2);
  EXPECT_TRUE(layout.GetOutputPanes().empty());
}

TEST(PaneLayoutGui, InitialSizesPerSide) {
  docking_frame f;
  struct {
    int side, value, expected;
  } const cases[] = {{0, 180, 180}, {1, 250, 250}, {2, 120, 120}, {-1, 99, 0}, {3, 99, 0}};
  for (const auto& c : cases) {
    f.frame.SetInitialPaneSize(c.side, c.value);
    EXPECT_EQ(f.frame.GetInitialPaneSize(c.side), c.expected) << "side " << c.side;
  }
  // Out-of-range sides change nothing.
  EXPECT_EQ(f.frame.GetInitialPaneSize(0), 180);
  EXPECT_EQ(f.frame.GetInitialPaneSize(2), 120);
}

}  // namespace pane_layout_gui_test
