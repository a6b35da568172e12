// The generic graph pane docked in a frame: it is made from the library's
// own template with its graph, grid and print button, finishes its
// initialisation through its posted message, hides a caption-less custom
// button and widens a long one leftwards, and the pane as shown is
// compared with a reviewed reference picture. Closing its window deletes it.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdio>
#include <memory>
#include <string>

#include "kernel/foundation/tests/temp_tree.h"

#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/print_dc.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/graph/generic_graph_pane.h"

namespace generic_graph_pane_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct counting_item : CKeloGenericGraphPropertyImpl {
  int inits = 0;
  void OnInit() override { ++inits; }
  CKeloGenericGraphPane* owner() { return pane(); }
};

struct test_pane : CKeloGenericGraphPane {
  test_pane(CKeloModule& m, const intrusive_ptr<CKeloPropertyItemImpl>& item, const char16_t* custom)
      : CKeloGenericGraphPane(m, item), m_custom(custom) {}
  CKeloString CustomButtonCaption() override { return CKeloString(m_custom); }
  int clicks = 0, customs = 0;
  bool* deleted = nullptr;
  ~test_pane() override {
    if (deleted) *deleted = true;
  }
  void OnGraphClicked(UINT, POINT) override { ++clicks; }
  void OnCustomButton() override { ++customs; }

 private:
  const char16_t* m_custom;
};

// The library's English texts, whichever test runs first.
struct docking_frame : kv_gui::docking_frame {
  docking_frame() : kv_gui::docking_frame("Graph pane", wxPoint(10, 10), wxSize(900, 520)) {
    kv_gui::load_library_texts();
  }
};

// A profile-like series over a distance and an elevation axis.
void fill_graph(CKeloGraphCtrl& g) {
  gobject_axis x = g.create_x_axis(), y = g.create_y_axis();
  x.set_range(10, 2);
  x.set_title(u"Distance");
  x.set_unit(u"km");
  y.set_range(500, 100);
  y.set_title(u"Elevation");
  y.set_unit(u"m");
  x.set_display_guide_line(true);
  y.set_display_guide_line(true);
  gobject_graph s = g.create_graph(x, y);
  s.set_graph_style(gobject_graph::graph_style(1));
  const double h[] = {40, 60, 120, 210, 260, 240, 310, 380, 330, 200, 150};
  for (int i = 0; i <= 10; ++i) s.push_back({double(i), h[i]});
}

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

RECT screen_rect(HWND h) {
  CWnd view;
  view.UseHandle(h);
  return view.GetWindowRect();
}

}  // namespace

TEST(GenericGraphPaneGui, DockedPaneShowsItsGraph) {
  docking_frame f;
  intrusive_ptr<CKeloPropertyItemImpl> item(new counting_item);
  auto* own = static_cast<counting_item*>(item.get());
  auto* pane = new test_pane(f.module, item, u"");
  EXPECT_EQ(own->owner(), pane);
  fill_graph(pane->GraphCtrl());
  ASSERT_TRUE(pane->Create(L"Profile"));
  ASSERT_TRUE(f.frame.RegisterOutputPane(pane));
  EXPECT_TRUE(pane->IsVisible());
  ASSERT_TRUE(kv_gui::pump_until([&] { return own->inits == 1; }));
  kv_gui::pump(100);

  // The controls of the template, bound to the pane.
  ASSERT_TRUE(pane->GraphCtrl().GetWxWindow());
  ASSERT_TRUE(pane->PropertyCtrl().GetWxWindow());
  EXPECT_EQ(pane->PropertyCtrl().GetCurrentProperty().get(), item.get());
  const HWND print = pane->Dialog().GetDlgItem(CKeloGenericGraphPane::IDC_PRINT);
  const HWND custom = pane->Dialog().GetDlgItem(CKeloGenericGraphPane::IDC_CUSTOM);
  ASSERT_TRUE(print);
  ASSERT_TRUE(custom);
  EXPECT_TRUE(IsWindowVisible(print));
  EXPECT_FALSE(IsWindowVisible(custom)) << "no caption: no custom button";

  // Clicks beside the series reach the pane; the custom button's command too.
  const RECT plot = pane->GraphCtrl().container().plot_rect();
  ASSERT_GT(plot.right - plot.left, 200);
  pane->GraphCtrl().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(plot.left + 5, plot.top + 5));
  EXPECT_EQ(pane->clicks, 1);
  pane->Dialog().SendMessage(WM_COMMAND, CKeloGenericGraphPane::IDC_CUSTOM, 0);
  EXPECT_EQ(pane->customs, 1);
  pane->Dialog().SendMessage(WM_COMMAND, MAKEWPARAM(CKeloGenericGraphPane::IDC_CUSTOM, 5), 0);
  EXPECT_EQ(pane->customs, 1) << "only notification 0 counts";

  // The pane as it stands docked at the bottom of the frame.
  pane->GraphCtrl().Refresh();
  kv_gui::pump(100);
  const RECT r = screen_rect(pane->Dialog().GetSafeHwnd());
  ASSERT_GT(r.width(), 300);
  ASSERT_GT(r.height(), 100);
  image_canvas shot(r.width(), r.height());
  ASSERT_TRUE(kv_test::grab_screen(r.left, r.top, shot, "/tmp/generic_graph_pane_shot.png"));
  EXPECT_TRUE(kv_test::matches_golden(shot, std::string(KELO_GUI_TEST_DATA) + "/../../../../graph/tests/gui/golden",
                                      "generic_graph_pane", 8, 0.02));

  // Closing the window deletes the pane and unregisters it.
  bool deleted = false;
  pane->deleted = &deleted;
  pane->GetWxWindow()->Destroy();
  ASSERT_TRUE(kv_gui::pump_until([&] { return deleted; }));
  bool listed = false;
  f.frame.EnumOutputPane([&](IKeloOutputPane* p) { listed |= p == static_cast<IKeloOutputPane*>(pane); });
  EXPECT_FALSE(listed);
  EXPECT_EQ(own->owner(), nullptr);
}

// A pane still open when the program ends goes with its frame: the frame is
// deleted at the program's last idle time, after which no queued event is
// handled any more, and the pane must not wait for one.
TEST(GenericGraphPaneGui, OpenPaneGoesWithItsFrameAtTheLastIdleTime) {
  kv_gui::load_library_texts();
  auto* window = new wxFrame(nullptr, wxID_ANY, "Graph pane", wxPoint(10, 10), wxSize(900, 520));
  CKeloFrameWnd frame;
  frame.Attach(window);
  frame.EnableDocking();
  window->Show();
  CKeloModuleMgr modules{&frame};
  CKeloModule module{modules};
  auto* pane = new test_pane(module, intrusive_ptr<CKeloPropertyItemImpl>(new counting_item), u"");
  fill_graph(pane->GraphCtrl());
  ASSERT_TRUE(pane->Create(L"Profile"));
  ASSERT_TRUE(frame.RegisterOutputPane(pane));
  kv_gui::pump(100);
  bool deleted = false;
  pane->deleted = &deleted;

  window->Destroy();
  wxTheApp->ProcessIdle();  // deletes the frame, as the program's last idle time does
  EXPECT_TRUE(deleted) << "the pane waited for an event that is never handled at the end";
  kv_gui::pump(20);
}

// The print button's page: the title on top of the graph, on a landscape
// A4 page of a PDF printer, read back by an independent tool.
TEST(GenericGraphPaneGui, PrintsTheGraphOnOnePage) {
  kelo_test::temp_tree dir;
  const std::string pdf = dir.root() + "/graph.pdf";
  CKeloGraphCtrl g;
  fill_graph(g);
  {
    CKeloPrintDC dc(make_file_print_target(pdf, 297, 210, 150));
    ASSERT_TRUE(print_graph_page(g, dc, u"Profile", u"Profile along the river"));
    EXPECT_FALSE(dc.HasErrors());
  }
  const std::string info = output_of("pdfinfo '" + pdf + "' 2>&1");
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  EXPECT_NE(info.find("841.89 x 595.276 pts (A4)"), std::string::npos) << "landscape A4: " << info;
  const std::string text = output_of("pdftotext -layout '" + pdf + "' - 2>&1");
  const auto title = text.find("Profile along the river"), axis = text.find("Distance(km)");
  ASSERT_NE(title, std::string::npos) << text;
  ASSERT_NE(axis, std::string::npos) << text;
  EXPECT_LT(title, axis) << "the title above the graph";
  EXPECT_NE(text.find("500.0"), std::string::npos) << "the elevation labels";
}

TEST(GenericGraphPaneGui, LongCustomCaptionWidensTheButtonLeftwards) {
  docking_frame f;
  auto* pane = new test_pane(f.module, intrusive_ptr<CKeloPropertyItemImpl>(new counting_item),
                             u"Export the profile as a table of numbers");
  ASSERT_TRUE(pane->Create(L"Profile"));
  kv_gui::pump(50);
  const HWND custom = pane->Dialog().GetDlgItem(CKeloGenericGraphPane::IDC_CUSTOM);
  const HWND grid = pane->Dialog().GetDlgItem(CKeloGenericGraphPane::IDC_GRID);
  ASSERT_TRUE(custom);
  EXPECT_TRUE(IsWindowVisible(custom));
  EXPECT_EQ(GetWindowText(custom), u"Export the profile as a table of numbers");
  const RECT button = screen_rect(custom), g = screen_rect(grid);
  EXPECT_EQ(button.left, g.left) << "never left of the grid";
  bool deleted = false;
  pane->deleted = &deleted;
  pane->GetWxWindow()->Destroy();
  kv_gui::pump_until([&] { return deleted; });
}

// A splitter between the graph and the grid: found after the delayed
// initialisation, dragged with the mouse, and held at the minimum widths.
TEST(GenericGraphPaneGui, SplitDragStopsAtTheMinimumWidths) {
  docking_frame f;
  auto* pane = new test_pane(f.module, intrusive_ptr<CKeloPropertyItemImpl>(new counting_item), u"");
  pane->AddVerticalSplit(CKeloGenericGraphPane::IDC_GRAPH, CKeloGenericGraphPane::IDC_GRID, 200, 80);
  pane->AddVerticalSplit(CKeloGenericGraphPane::IDC_GRAPH, 9999, 10, 10);  // no such control: dropped
  ASSERT_TRUE(pane->Create(L"Profile"));
  ASSERT_TRUE(f.frame.RegisterOutputPane(pane));
  ASSERT_TRUE(kv_gui::pump_until([&] { return pane->Splits().size() == 1u; }));
  kv_gui::pump(50);
  wxWindow* w = pane->Dialog().GetWxWindow();
  const HWND graph = pane->Dialog().GetDlgItem(CKeloGenericGraphPane::IDC_GRAPH);
  const HWND grid = pane->Dialog().GetDlgItem(CKeloGenericGraphPane::IDC_GRID);
  const auto client = [&](HWND h) {
    const RECT r = screen_rect(h);
    const POINT tl = ScreenToClient(pane->Dialog().GetSafeHwnd(), {r.left, r.top});
    return RECT{tl.x, tl.y, tl.x + r.width(), tl.y + r.height()};
  };
  const RECT g0 = client(graph), p0 = client(grid);
  const int x0 = pane->Splits().front().x;
  EXPECT_EQ(x0, (g0.right + p0.left) / 2);
  const auto mouse = [&](wxEventType type, int x, bool down) {
    wxMouseEvent e(type);
    e.SetEventObject(w);
    e.m_x = x;
    e.m_y = (g0.top + g0.bottom) / 2;
    e.m_leftDown = down;
    w->GetEventHandler()->ProcessEvent(e);
  };
  // 40 pixels to the left: both controls follow.
  mouse(wxEVT_LEFT_DOWN, x0 + 2, true);
  mouse(wxEVT_MOTION, x0 - 40, true);
  EXPECT_EQ(client(graph).right, g0.right - 40);
  EXPECT_EQ(client(grid).left, p0.left - 40);
  // Beyond the grid's minimum width: nothing moves.
  mouse(wxEVT_MOTION, p0.right - 20, true);
  EXPECT_EQ(client(grid).left, p0.left - 40);
  mouse(wxEVT_LEFT_UP, x0 - 40, false);
  EXPECT_EQ(pane->Splits().front().x, x0 - 40);
  EXPECT_FALSE(w->HasCapture());
  bool deleted = false;
  pane->deleted = &deleted;
  pane->GetWxWindow()->Destroy();
  kv_gui::pump_until([&] { return deleted; });
}

}  // namespace generic_graph_pane_gui_test
