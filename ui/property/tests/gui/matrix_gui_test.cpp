// The matrix control in a window: keys and the wheel, the in-place editor
// (opened by a character, F2 and a click; validation, unchanged texts, the
// focus leaving for the default button or elsewhere), check boxes, the fill
// drag with its auto-scroll, column borders, header tooltips, the real
// clipboard, and reference pictures with and without the focus.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/property/matrix_ctrl.h"
#include "ui/property/tests/matrix_test_support.h"

namespace matrix_gui_test {

using namespace Kelo;
using namespace kwin;
using matrix_test::narrow;
using matrix_test::recording_matrix;

namespace {

using M = CKeloMatrixCtrl;

LPARAM at(int x, int y) { return MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)); }

bool focus_on(HWND h) {
  SetFocus(h);
  return kv_gui::pump_until([h] { return GetFocus() == h; }, 1500);
}

// A key typed while Control is held (and still down while it is handled).
void ctrl_key(int code) {
  wxUIActionSimulator sim;
  sim.KeyDown(WXK_CONTROL);
  kv_gui::pump(30);
  sim.Char(code);
  kv_gui::pump(80);
  sim.KeyUp(WXK_CONTROL);
  kv_gui::pump(30);
}

// A frame holding a 6 x 4 matrix of 260 x 130 pixels.
struct matrix_host {
  wxFrame* frame;
  wxPanel* panel;
  recording_matrix m;
  CWnd panel_wnd;

  explicit matrix_host(int width = 260, int height = 130) {
    frame = new wxFrame(nullptr, wxID_ANY, "matrix", wxPoint(40, 40), wxSize(width + 60, height + 60));
    panel = new wxPanel(frame);
    frame->Show();
    panel_wnd.UseHandle(handle_of(panel));
    EXPECT_TRUE(m.Create(RECT{10, 10, 10 + width, 10 + height}, &panel_wnd, WS_CHILD | WS_VISIBLE, 0));
    m.set_rowcol_max(6, 4);
    for (int r = 1; r <= 6; ++r)
      for (int c = 1; c <= 4; ++c)
        m.set_text(r, c, std::u16string(1, char16_t(u'a' + c - 1)) + std::u16string(1, char16_t(u'0' + r)));
    kv_gui::pump(40);
    focus_on(m.GetSafeHwnd());
    m.calls.clear();
  }
  ~matrix_host() {
    panel_wnd.UseHandle({});
    frame->Destroy();
    kv_gui::pump(20);
  }
  POINT center(int row, int col) const {
    RECT r;
    m.get_cell_rect(row, col, r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void key(UINT vk) {
    m.SendMessage(WM_KEYDOWN, vk, 1);
    kv_gui::pump(20);
  }
  void click(POINT p) {
    m.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(p.x, p.y));
    m.SendMessage(WM_LBUTTONUP, 0, at(p.x, p.y));
    kv_gui::pump(30);
  }
  std::pair<int, int> pos() const {
    int r = 0, c = 0;
    m.get_pos(r, c);
    return {r, c};
  }
};

TEST(MatrixGui, KeysMoveTheCurrentCell) {
  matrix_host h;
  wxUIActionSimulator sim;
  sim.Char(WXK_DOWN);
  kv_gui::pump(60);
  EXPECT_EQ(h.pos(), std::make_pair(2, 1));
  sim.Char(WXK_RETURN);  // Enter moves down like Down
  kv_gui::pump(60);
  EXPECT_EQ(h.pos(), std::make_pair(3, 1));
  ctrl_key(WXK_DOWN);
  EXPECT_EQ(h.pos(), std::make_pair(6, 1));
  ctrl_key(WXK_RIGHT);
  EXPECT_EQ(h.pos(), std::make_pair(6, 4));
  h.m.calls.clear();
  h.key(VK_DOWN);  // the last row: no move, nothing reported
  EXPECT_EQ(h.pos(), std::make_pair(6, 4));
  EXPECT_TRUE(h.m.calls.empty());
  h.key(VK_UP);
  EXPECT_EQ(h.m.calls.back(), "selchanged 5,4 from 6,4");

  // One wheel notch scrolls one row, whatever its size.
  h.m.set_rowcol_max(30, 4);
  kv_gui::pump(20);
  h.m.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<unsigned>(-360) & 0xFFFF), 0);
  EXPECT_EQ(h.m.get_top_row(), 2);
  h.m.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(h.m.get_top_row(), 1);
  // The scroll bar's page down moves half a page.
  h.m.SendMessage(WM_VSCROLL, 3, 0);
  EXPECT_EQ(h.m.get_top_row(), 1 + h.m.scroll_info(true).page * 5 / 10);
}

TEST(MatrixGui, TypingF2AndClicksOpenTheEditor) {
  matrix_host h;
  h.m.set_pos(2, 2);
  wxUIActionSimulator sim;
  sim.Char('x');
  kv_gui::pump(60);
  ASSERT_TRUE(h.m.is_editing());
  EXPECT_EQ(narrow(h.m.edit_ctrl().GetWindowText()), "x");
  EXPECT_EQ(h.m.edit_ctrl().GetDlgCtrlID(), M::edit_id);
  sim.Char('y');
  kv_gui::pump(60);
  sim.Char(WXK_RETURN);
  kv_gui::pump(60);
  EXPECT_FALSE(h.m.is_editing());
  EXPECT_EQ(narrow(h.m.get_text(2, 2)), "xy");
  EXPECT_EQ(h.pos(), std::make_pair(3, 2));
  const std::vector<std::string> tail(h.m.calls.end() - 3, h.m.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"validate 2,2 xy", "after_edit 2,2 xy", "selchanged 3,2 from 2,2"}));

  // F2: the cell's text with the caret at the end; Escape drops the change.
  h.key(0x71);
  ASSERT_TRUE(h.m.is_editing());
  EXPECT_EQ(narrow(h.m.edit_ctrl().GetWindowText()), "b3");
  int s = 0, e = 0;
  h.m.edit_ctrl().GetSel(s, e);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 2);
  EXPECT_TRUE(h.m.heard("before_edit 3,2 b3"));
  h.m.edit_ctrl().SetWindowText(u"changed");
  h.m.edit_ctrl().SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  kv_gui::pump(30);
  EXPECT_FALSE(h.m.is_editing());
  EXPECT_EQ(narrow(h.m.get_text(3, 2)), "b3");

  // A click on the current cell opens it with the text; a click elsewhere
  // commits and moves.
  h.click(h.center(3, 2));
  ASSERT_TRUE(h.m.is_editing());
  EXPECT_EQ(narrow(h.m.edit_ctrl().GetWindowText()), "b3");
  h.m.calls.clear();
  h.click(h.center(4, 3));
  EXPECT_FALSE(h.m.is_editing());
  EXPECT_FALSE(h.m.heard("validate")) << "an unchanged text calls no hook";
  EXPECT_FALSE(h.m.heard("after_edit"));
  EXPECT_EQ(h.pos(), std::make_pair(4, 3));

  // A click outside headers and cells leaves no current cell.
  h.m.set_rowcol_max(2, 2);
  h.click(POINT{200, 110});
  EXPECT_EQ(h.pos(), std::make_pair(0, 0));
}

TEST(MatrixGui, RefusedAndReadOnlyEdits) {
  matrix_host h;
  h.m.set_pos(1, 1);
  h.m.validate = false;
  ASSERT_EQ(h.m.start_edit(0, nullptr), 1);
  h.m.edit_ctrl().SetWindowText(u"bad");
  h.m.edit_ctrl().SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  kv_gui::pump(30);
  EXPECT_TRUE(h.m.is_editing()) << "a refused text keeps the editor open";
  EXPECT_EQ(narrow(h.m.edit_ctrl().GetWindowText()), "bad");
  EXPECT_EQ(narrow(h.m.get_text(1, 1)), "a1");
  EXPECT_EQ(h.pos(), std::make_pair(1, 1));
  h.m.edit_escape();

  // A read-only cell opens a read-only editor with its text, even by typing.
  h.m.validate = true;
  h.m.set_readonly(1, 1, true);
  wxUIActionSimulator sim;
  focus_on(h.m.GetSafeHwnd());
  sim.Char('z');
  kv_gui::pump(60);
  ASSERT_TRUE(h.m.is_editing());
  EXPECT_TRUE(h.m.edit_ctrl().IsReadOnly());
  EXPECT_EQ(narrow(h.m.edit_ctrl().GetWindowText()), "a1");
  h.m.edit_escape();

  // The limit and the input filter reach the editor.
  h.m.set_pos(2, 1);
  h.m.set_limit(2, 1, 3);
  h.m.set_edit_flags(2, 1, 0x10000000);
  ASSERT_EQ(h.m.start_edit(1, nullptr), 1);
  EXPECT_EQ(h.m.edit_ctrl().GetLimitText(), 3);
  EXPECT_EQ(h.m.edit_ctrl().GetFlags() & 0xF0000000u, 0x10000000u);
  h.m.edit_escape();

  // Delete opens the editor empty unless the owner handles it.
  h.key(VK_DELETE);
  ASSERT_TRUE(h.m.is_editing());
  EXPECT_EQ(narrow(h.m.edit_ctrl().GetWindowText()), "");
  h.m.edit_escape();
  h.m.delkey_handled = true;
  h.key(VK_DELETE);
  EXPECT_FALSE(h.m.is_editing());
}

TEST(MatrixGui, CheckBoxesToggleBySpaceAndClick) {
  matrix_host h;
  h.m.set_cell_type(0, 2, M::cell_check);
  h.m.set_text(1, 2, u"true");
  h.m.set_pos(1, 2);
  h.m.calls.clear();
  wxUIActionSimulator sim;
  sim.Char(' ');
  kv_gui::pump(60);
  EXPECT_EQ(narrow(h.m.get_text(1, 2)), "false");
  EXPECT_FALSE(h.m.is_editing());
  EXPECT_EQ(h.m.calls.back(), "after_edit 1,2 ");
  sim.Char(' ');
  kv_gui::pump(60);
  EXPECT_EQ(narrow(h.m.get_text(1, 2)), "true");
  h.m.set_readonly(1, 2, true);
  sim.Char(' ');
  kv_gui::pump(60);
  EXPECT_EQ(narrow(h.m.get_text(1, 2)), "true");
  EXPECT_FALSE(h.m.is_editing());
  EXPECT_EQ(h.m.start_edit(1, nullptr), 0) << "check boxes are never edited in place";

  // A click on the box of another cell makes it current and toggles it.
  RECT r;
  h.m.get_cell_rect(3, 2, r);
  h.click(POINT{r.left + 6, r.top + 6});
  EXPECT_EQ(h.pos(), std::make_pair(3, 2));
  EXPECT_EQ(narrow(h.m.get_text(3, 2)), "true");  // "b3" is not "true"
}

TEST(MatrixGui, FillDragWithTheMouseAndAutoScroll) {
  matrix_host h;
  h.m.set_rowcol_max(400, 3);
  h.m.set_text(1, 1, u"x");
  h.m.set_pos(1, 1);
  RECT r;
  h.m.get_cell_rect(1, 1, r);
  // A press on the fill handle starts the drag.
  h.m.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(r.right - 2, r.bottom - 2));
  ASSERT_TRUE(h.m.dragging());
  EXPECT_EQ(GetCapture(), h.m.GetSafeHwnd());
  const POINT target = h.center(3, 1);
  h.m.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(target.x, target.y));
  h.m.SendMessage(WM_LBUTTONUP, 0, at(target.x, target.y));
  kv_gui::pump(20);
  EXPECT_FALSE(h.m.dragging());
  EXPECT_EQ(narrow(h.m.get_text(2, 1)), "x");
  EXPECT_EQ(narrow(h.m.get_text(3, 1)), "x");
  EXPECT_EQ(narrow(h.m.get_text(4, 1)), "");

  // Held below the window, the drag scrolls faster and faster.
  h.m.set_pos(1, 1);
  h.m.get_cell_rect(1, 1, r);
  h.m.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(r.right - 2, r.bottom - 2));
  ASSERT_TRUE(h.m.dragging());
  const wxPoint below = h.m.GetWxWindow()->ClientToScreen(wxPoint(30, 200));
  wxUIActionSimulator sim;
  sim.MouseMove(below);
  kv_gui::pump(20);
  h.m.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(30, 200));
  EXPECT_EQ(h.m.drag_interval(), 300);
  ASSERT_TRUE(kv_gui::pump_until([&] { return h.m.drag_steps() >= 5; }, 4000));
  EXPECT_EQ(h.m.drag_interval(), 300 - 20 * (h.m.drag_steps() - 1));
  EXPECT_GT(h.m.get_top_row(), 4);
  h.key(VK_ESCAPE);  // cancels without filling
  EXPECT_FALSE(h.m.dragging());
  EXPECT_EQ(narrow(h.m.get_text(5, 1)), "");
  EXPECT_NE(GetCapture(), h.m.GetSafeHwnd());
}

TEST(MatrixGui, ColumnBordersResizeAndFit) {
  matrix_host h;
  h.m.set_text(0, 2, u"A header wider than fifty");
  RECT r;
  h.m.get_cell_rect(0, 1, r);
  // Without permission a border press does nothing.
  h.m.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(r.right, 5));
  EXPECT_FALSE(h.m.width_dragging());
  h.m.SendMessage(WM_LBUTTONUP, 0, at(r.right, 5));
  h.m.set_allow_width_change(true);
  h.m.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(r.right, 5));
  ASSERT_TRUE(h.m.width_dragging());
  h.m.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(r.right + 20, 5));
  h.m.SendMessage(WM_LBUTTONUP, 0, at(r.right + 20, 5));
  EXPECT_FALSE(h.m.width_dragging());
  EXPECT_EQ(h.m.get_width(1), 70);

  h.m.get_cell_rect(0, 2, r);
  h.m.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at(r.right - 1, 5));
  CDC dc;
  EXPECT_EQ(h.m.get_width(2), h.m.get_header_text_width(dc, 2) + 8);
}

TEST(MatrixGui, HeaderTooltipsOnlyForCutHeaders) {
  matrix_host h;
  h.m.set_text(0, 1, u"A header far too long for its column");
  wxWindow* w = h.m.GetWxWindow();
  const POINT cut = h.center(0, 1), fits = h.center(0, 2);
  h.m.SendMessage(WM_MOUSEMOVE, 0, at(cut.x, cut.y));
  EXPECT_EQ(h.m.tooltip_col(), 1);
  ASSERT_NE(w->GetToolTip(), nullptr);
  EXPECT_EQ(w->GetToolTip()->GetTip(), "A header far too long for its column");
  h.m.SendMessage(WM_MOUSEMOVE, 0, at(fits.x, fits.y));
  EXPECT_EQ(h.m.tooltip_col(), 2);
  EXPECT_EQ(w->GetToolTip(), nullptr);
  const POINT cell = h.center(2, 2);
  h.m.SendMessage(WM_MOUSEMOVE, 0, at(cell.x, cell.y));
  EXPECT_EQ(h.m.tooltip_col(), -1);
}

TEST(MatrixGui, CopyAndPasteThroughTheClipboard) {
  matrix_host h;
  h.m.set_rowcol_max(2, 2);
  h.m.set_text(1, 1, u"a");
  h.m.set_text(2, 1, u"b\"c");
  h.m.set_text(2, 2, u"d");
  ctrl_key('c');

  matrix_host other;
  other.m.set_rowcol_max(3, 2);
  other.m.set_text(1, 2, u"gone");
  other.m.set_text(3, 1, u"row 3");
  ASSERT_TRUE(focus_on(other.m.GetSafeHwnd()));
  ctrl_key('v');  // paste not enabled: nothing
  EXPECT_EQ(narrow(other.m.get_text(1, 2)), "gone");
  other.m.enable_paste(true);
  ctrl_key('v');
  EXPECT_EQ(narrow(other.m.get_text(1, 1)), "a");
  EXPECT_EQ(narrow(other.m.get_text(1, 2)), "");
  EXPECT_EQ(narrow(other.m.get_text(2, 1)), "b\"c");
  EXPECT_EQ(narrow(other.m.get_text(2, 2)), "d");
  EXPECT_EQ(narrow(other.m.get_text(3, 1)), "row 3");

  // Ctrl+Z reaches the owner while it allows changes.
  other.key('Z');  // without Control: just a key
  EXPECT_FALSE(other.m.heard("undo"));
  ctrl_key('z');
  EXPECT_TRUE(other.m.heard("undo"));
}

// A matrix that shows each kind of cell once.
void fill_sample(M& m) {
  m.set_rowcol_max(5, 4);
  m.set_text(0, 0, u"No.");
  const char16_t* heads[] = {u"Name", u"Depth", u"On", u"Note"};
  for (int c = 1; c <= 4; ++c) m.set_text(0, c, heads[c - 1]);
  for (int r = 1; r <= 5; ++r) m.set_text(r, 0, std::u16string(1, char16_t(u'0' + r)));
  m.set_text_align(0, 2, M::align_right, false);
  m.set_cell_type(0, 3, M::cell_check);
  m.set_text_align(0, 3, M::align_center, false);
  const char16_t* names[] = {u"Upper", u"Middle", u"Lower", u"Gate", u"Pump"};
  const char16_t* depths[] = {u"1.25", u"0.80", u"2.10", u"0.05", u"3.40"};
  for (int r = 1; r <= 5; ++r) {
    m.set_text(r, 1, names[r - 1]);
    m.set_text(r, 2, depths[r - 1]);
    m.set_value(r, 3, r % 2 == 1);
  }
  m.set_text(1, 4, u"a rather long note that is cut");
  m.set_back_color(4, 0, RGB(255, 240, 200));
  m.set_text_color(0, 2, RGB(0, 0, 160));
  m.set_readonly(2, 1, true);
  m.set_end_ellipsis(true);
  m.set_pos(2, 2);
}

TEST(MatrixGui, ReferencePictures) {
  matrix_host h(300, 140);
  fill_sample(h.m);
  ASSERT_TRUE(focus_on(h.m.GetSafeHwnd()));
  image_canvas focused(300, 140);
  h.m.paint(focused, 300, 140);
  EXPECT_TRUE(kv_test::matches_golden(focused, KELO_PROPERTY_GOLDEN, "matrix_focused"));

  // The focus on another control of the frame.
  auto* other = new wxTextCtrl(h.panel, wxID_ANY, "", wxPoint(10, 150), wxSize(80, 24));
  ASSERT_TRUE(focus_on(handle_of(other)));
  image_canvas unfocused(300, 140);
  h.m.paint(unfocused, 300, 140);
  EXPECT_TRUE(kv_test::matches_golden(unfocused, KELO_PROPERTY_GOLDEN, "matrix_unfocused"));
}

}  // namespace

}  // namespace matrix_gui_test
