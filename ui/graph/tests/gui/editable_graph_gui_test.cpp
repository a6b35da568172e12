// The editable x-y graph on a real display: the translucent rubber band
// over the cached picture (against a reviewed reference), the wheel, the
// auto-scroll timer, the picture on the clipboard as SVG and PNG, and the
// graph editing dialog: insert, delete, undo with Ctrl+Z back to an
// unmodified dialog, and closing with and without the save question.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/controls/toolbar_items.h"
#include "ui/graph/graph_base_dialog.h"

namespace editable_graph_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct host : kv_gui::panel_host<> {
  host() : panel_host("curve", wxPoint(20, 20), wxSize(460, 340)) {}
};

LPARAM at(int x, int y) { return MAKELPARAM(static_cast<unsigned>(x & 0xFFFF), static_cast<unsigned>(y & 0xFFFF)); }

editable_graph_points sample_points() {
  editable_graph_points pts;
  for (auto q : {point_2<double>{0, 2}, {10, 6}, {20, 5}, {30, 12}, {40, 9}})
    pts.push_back(editable_graph_point(new CKeloEditableGraphPointImpl(q)));
  return pts;
}

const std::string golden_dir = std::string(KELO_GUI_TEST_DATA) + "/../../../../graph/tests/gui/golden";

}  // namespace

TEST(EditableGraphGui, RubberBandWheelAndClipboard) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  host h;
  CKeloGraphEditOwner owner;
  CKeloEditableGraphCtrl g(owner);
  owner.attach_graph(g);
  editable_graph_points pts = sample_points();
  ASSERT_TRUE(g.create(WS_CHILD | WS_VISIBLE, {0, 0, 400, 280}, h.parent.GetSafeHwnd(), 8131));
  g.set_edit_data(&pts, nullptr, true, true);
  g.set_cursor_mode(CKeloEditableGraphView::cursor_point);
  g.set_edit_linestyle({0, 2, {220, 0, 0, 255}});
  kv_gui::pump(50);

  // A band from empty space over the last two points, held open.
  const KeloEGraphDrawContext ctx(g);
  const POINT from = g.g2p(ctx, {25, 13}), to = g.g2p(ctx, {42, 7});
  g.SendMessage(WM_MOUSEMOVE, 0, at(from.x, from.y));
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(from.x, from.y));
  g.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(to.x, to.y));
  kv_gui::pump(80);
  const RECT band = g.rubber_band();
  EXPECT_EQ(band.left, from.x);
  EXPECT_EQ(band.bottom, to.y);
  image_canvas shot(400, 280);
  const POINT origin = ClientToScreen(g.GetSafeHwnd(), {0, 0});
  ASSERT_TRUE(kv_test::grab_screen(origin.x, origin.y, shot, "/tmp/egraph_band_shot.png"));
  EXPECT_TRUE(kv_test::matches_golden(shot, golden_dir, "egraph_band", 8, 0.01));
  g.SendMessage(WM_LBUTTONUP, 0, at(to.x, to.y));
  EXPECT_EQ(g.selected().size(), 2u);
  EXPECT_NE(GetCapture(), g.GetSafeHwnd());

  // The wheel zooms by the square root of two.
  const POINT centre = ClientToScreen(g.GetSafeHwnd(), g.graph_center());
  g.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), at(centre.x, centre.y));
  EXPECT_NEAR(g.base_scale(), std::sqrt(2.0), 1e-12);

  // Dragging past the right edge scrolls on the timer until the mouse is back.
  const POINT p = g.g2p(KeloEGraphDrawContext(g), {20, 5});
  g.SendMessage(WM_MOUSEMOVE, 0, at(p.x, p.y));
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(p.x, p.y));
  const double before = g.origin().x;
  g.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(398, p.y));
  EXPECT_TRUE(kv_gui::pump_until([&] { return g.origin().x > before; }, 2000));
  g.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(p.x, p.y));
  kv_gui::pump(30);
  g.SendMessage(WM_LBUTTONUP, 0, at(p.x, p.y));
  EXPECT_FALSE(g.auto_scrolling());

  // The picture on the clipboard, as SVG and as a bitmap.
  ASSERT_TRUE(g.copy_metafile());
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat(CKeloEditableGraphCtrl::svg_format)));
  EXPECT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP));
  wxCustomDataObject svg{wxDataFormat(CKeloEditableGraphCtrl::svg_format)};
  ASSERT_TRUE(wxTheClipboard->GetData(svg));
  const std::string text(static_cast<const char*>(svg.GetData()), svg.GetSize());
  EXPECT_NE(text.find("<svg"), std::string::npos);
  wxTheClipboard->Clear();
  wxTheClipboard->Close();
  g.Detach();
}

namespace {

struct curve_dialog : CKeloGraphBaseDialog {
  editable_graph_points pts = sample_points();
  explicit curve_dialog(unsigned combo = 0) : CKeloGraphBaseDialog(8130, nullptr, false, combo) {}
  bool OnInitDialog() override {
    CKeloGraphBaseDialog::OnInitDialog();
    if (!CreateGraph(8131)) return false;
    graph_ctrl().set_edit_data(&pts, nullptr, true, true);
    graph_ctrl().set_cursor_mode(CKeloEditableGraphView::cursor_point);
    return true;
  }
  editable_graph_point CreatePoint(const point_2<double>& at) override {
    return editable_graph_point(new CKeloEditableGraphPointImpl(at));
  }
};

}  // namespace

TEST(EditableGraphGui, EditingDialogUndoAndClosing) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  kv_test::scripted_boxes boxes(Kelo::IDCANCEL);
  curve_dialog dlg;
  ASSERT_EQ(dlg.Create(8130u, nullptr), 1);
  dlg.GetWxWindow()->Show();
  kv_gui::pump(50);
  CKeloEditableGraphCtrl& g = dlg.graph_ctrl();
  ASSERT_TRUE(g.GetSafeHwnd());

  // Insert on the first segment, then delete the inserted point.
  const KeloEGraphDrawContext ctx(g);
  const POINT mid = g.g2p(ctx, {5, 4});
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(mid.x, mid.y));
  g.SendMessage(WM_LBUTTONUP, 0, at(mid.x, mid.y));
  ASSERT_EQ(dlg.pts.size(), 6u);
  EXPECT_TRUE(dlg.IsModified());
  g.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(dlg.pts.size(), 5u);

  // Ctrl+Z twice: the deletion, then the insertion; no longer modified.
  wxUIActionSimulator sim;
  sim.KeyDown(WXK_CONTROL);
  ASSERT_TRUE(kv_gui::pump_until([] { return IsKeyDown(VK_CONTROL); }, 2000));
  g.SendMessage(WM_KEYDOWN, 'Z', 0);
  EXPECT_EQ(dlg.pts.size(), 6u);
  g.SendMessage(WM_KEYDOWN, 'Z', 0);
  EXPECT_EQ(dlg.pts.size(), 5u);
  g.SendMessage(WM_KEYDOWN, 'Y', 0);
  EXPECT_EQ(dlg.pts.size(), 6u);
  sim.KeyUp(WXK_CONTROL);
  kv_gui::pump_until([] { return !IsKeyDown(VK_CONTROL); }, 2000);
  EXPECT_TRUE(dlg.IsModified());

  // Modified: closing asks, and Cancel keeps the dialog open.
  dlg.OnCancelEdit();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].style, 0x123u);
  EXPECT_TRUE(dlg.GetWxWindow()->IsShown());
  // Back to the start: closing ends with IDCANCEL and no question.
  dlg.OnUndo();
  EXPECT_FALSE(dlg.IsModified());
  dlg.OnCancelEdit();
  EXPECT_EQ(boxes.shown.size(), 1u);
  dlg.DestroyWindow();
  kv_gui::pump(10);
}

TEST(EditableGraphGui, ZoomComboOfTheToolBar) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  host h;
  CKeloToolBarComboBoxButton button(8150, -1);
  ASSERT_TRUE(button.CreateCombo(&h.parent, RECT{10, 10, 160, 34}, WS_CHILD | WS_VISIBLE | 0x2));
  EXPECT_EQ(CKeloToolBarComboBoxButton::GetByCmd(8150), &button);
  EXPECT_EQ(CKeloToolBarComboBoxButton::GetByCmd(8151), nullptr);
  EXPECT_TRUE(button.IsWindowVisible());
  EXPECT_TRUE(button.IsOwnerOf(button.GetHwnd()));
  EXPECT_FALSE(button.IsOwnerOf(h.parent.GetSafeHwnd()));
  button.EnableWindow(false);
  EXPECT_FALSE(button.GetComboBox()->IsWindowEnabled());
  button.EnableWindow(true);

  curve_dialog dlg(8150);
  ASSERT_EQ(dlg.Create(8130u, nullptr), 1);
  ASSERT_TRUE(dlg.InitScaleComboBox());
  EXPECT_EQ(button.GetComboBox()->GetCount(), 9);
  // The fit at creation shows 100 %.
  dlg.UpdateScaleText(dlg.graph_ctrl().base_scale());
  EXPECT_EQ(GetWindowText(button.GetHwnd()), u"100%");
  SetWindowText(button.GetHwnd(), u"150");
  dlg.ProcessComboBoxCommand(CKeloGraphEditOwner::combo_enter);
  EXPECT_DOUBLE_EQ(dlg.graph_ctrl().base_scale(), 1.5);
  EXPECT_EQ(GetWindowText(button.GetHwnd()), u"150%");
  SetWindowText(button.GetHwnd(), u"abc");
  dlg.ProcessComboBoxCommand(CKeloGraphEditOwner::combo_enter);
  EXPECT_DOUBLE_EQ(dlg.graph_ctrl().base_scale(), 1.5);
  dlg.ProcessComboBoxCommand(CKeloGraphEditOwner::combo_kill_focus);
  EXPECT_EQ(GetWindowText(button.GetHwnd()), u"150%");
  dlg.DestroyWindow();
  kv_gui::pump(10);
}

}  // namespace editable_graph_gui_test
