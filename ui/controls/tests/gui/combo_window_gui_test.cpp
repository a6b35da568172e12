// Our combo box on real windows: items and selection through CComboBox
// (sorted insertion, item data), the keys of a drop-down list and of the
// open list with the notifications the parent hears in order, a click on
// the drop button and on a row of the list, a press elsewhere closing it;
// the flat combo box keeping its open and close notifications from the
// parent, its edit field's hover lighting the box, and a dialog's combo box
// replaced by a flat one that paints its selection.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/combo_window.h"
#include "platform/ui/dialog.h"
#include "platform/ui/item_boxes.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/flat_controls.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace combo_window_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Records the combo box notifications it hears, but the focus ones (the
// open list may take the focus under a server without a window manager).
struct recording_parent : CWnd {
  std::vector<UINT> heard;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_COMMAND && LOWORD(w) == 7 && HIWORD(w) != CBN_SETFOCUS && HIWORD(w) != CBN_KILLFOCUS)
      heard.push_back(HIWORD(w));
    return CWnd::WindowProc(msg, w, l);
  }
};

struct host : kv_gui::panel_host<recording_parent> {
  host() : panel_host("combo", wxPoint(40, 40), wxSize(360, 260)) {}
};

void fill(CComboBox& box) {
  for (const char16_t* s : {u"Polygon", u"Line", u"Point", u"Raster"}) {
    const int i = box.AddString(s);
    box.SetItemData(i, 100u + static_cast<unsigned>(box.GetCount()));
  }
}

void key(int code, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator().Char(code, modifiers);
  kv_gui::pump(40);
}

}  // namespace

TEST(ComboWindowGui, ItemsAndSortedInsertion) {
  host h;
  CComboBox sorted;
  ASSERT_TRUE(sorted.CreateEx(0, combo_window_class, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT,
                              {10, 10, 160, 150}, h.parent.GetSafeHwnd(), 7));
  fill(sorted);
  const std::vector<std::u16string> expected{u"Line", u"Point", u"Polygon", u"Raster"};
  ASSERT_EQ(sorted.GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    sorted.SetCurSel(i);
    EXPECT_EQ(sorted.GetWindowText(), expected[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(sorted.GetItemData(2), 101u) << "Polygon came first and keeps its data";
  EXPECT_EQ(sorted.SetCurSel(9), -1);
  EXPECT_EQ(sorted.GetCurSel(), -1);
  EXPECT_EQ(sorted.GetWindowText(), u"");
  EXPECT_EQ(GetComboEdit(sorted.GetSafeHwnd()), HWND{}) << "a drop-down list has no edit";
  // One field high, whatever height it was made with (that of the list).
  EXPECT_LT(sorted.GetWindowRect().height(), 40);
  EXPECT_TRUE(h.parent.heard.empty()) << "the program's changes are not notified";
  sorted.Detach();
}

TEST(ComboWindowGui, KeysOfTheBoxAndTheOpenList) {
  host h;
  CComboBox box;
  ASSERT_TRUE(box.CreateEx(0, combo_window_class, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, {10, 10, 160, 150},
                           h.parent.GetSafeHwnd(), 7));
  fill(box);
  box.SetCurSel(0);
  const POINT over = ClientToScreen(box.GetSafeHwnd(), {5, 5});
  wxUIActionSimulator().MouseMove(over.x, over.y);
  SetFocus(box.GetSafeHwnd());
  ASSERT_TRUE(kv_gui::pump_until([&] { return GetFocus() == box.GetSafeHwnd(); }));
  h.parent.heard.clear();

  key(WXK_DOWN);
  EXPECT_EQ(box.GetCurSel(), 1);
  EXPECT_EQ(h.parent.heard, (std::vector<UINT>{CBN_SELENDOK, CBN_SELCHANGE}));
  h.parent.heard.clear();
  key(WXK_DOWN);
  key(WXK_DOWN);
  key(WXK_DOWN);
  EXPECT_EQ(box.GetCurSel(), 3) << "stops at the last item";
  h.parent.heard.clear();
  key('p');
  EXPECT_EQ(box.GetCurSel(), 0) << "the next item starting with P, from the top again";
  key('p');
  EXPECT_EQ(box.GetCurSel(), 2) << "the next one after it";
  key(WXK_END);
  EXPECT_EQ(box.GetCurSel(), 3);
  key(WXK_UP);
  EXPECT_EQ(box.GetCurSel(), 2);
  key(WXK_HOME);
  EXPECT_EQ(box.GetCurSel(), 0);
  h.parent.heard.clear();

  // F4 opens; Down moves through the list; Escape restores the selection.
  key(WXK_F4);
  ASSERT_TRUE(GetDroppedState(box.GetSafeHwnd()));
  key(WXK_DOWN);
  EXPECT_EQ(box.GetCurSel(), 1);
  key(WXK_ESCAPE);
  EXPECT_FALSE(GetDroppedState(box.GetSafeHwnd()));
  EXPECT_EQ(box.GetCurSel(), 0);
  EXPECT_EQ(h.parent.heard, (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  h.parent.heard.clear();
  // Alt+Down opens; Enter takes the row.
  key(WXK_DOWN, wxMOD_ALT);
  ASSERT_TRUE(GetDroppedState(box.GetSafeHwnd()));
  key(WXK_DOWN);
  key(WXK_DOWN);
  key(WXK_RETURN);
  EXPECT_FALSE(GetDroppedState(box.GetSafeHwnd()));
  EXPECT_EQ(box.GetCurSel(), 2);
  EXPECT_EQ(h.parent.heard, (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDOK,
                                               CBN_CLOSEUP}));
  box.Detach();
}

TEST(ComboWindowGui, MouseOpensChoosesAndClosesElsewhere) {
  host h;
  CComboBox box;
  ASSERT_TRUE(box.CreateEx(0, combo_window_class, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, {10, 10, 160, 150},
                           h.parent.GetSafeHwnd(), 7));
  fill(box);
  const HWND edit = GetComboEdit(box.GetSafeHwnd());
  ASSERT_TRUE(static_cast<bool>(edit));
  wxUIActionSimulator sim;
  const RECT r = box.GetClientRect();
  const POINT button = ClientToScreen(box.GetSafeHwnd(), {r.right - 5, r.bottom / 2});
  sim.MouseMove(button.x, button.y);
  kv_gui::pump(20);
  sim.MouseClick();
  ASSERT_TRUE(kv_gui::pump_until([&] { return GetDroppedState(box.GetSafeHwnd()); }));
  // The third row of the list below the box.
  const int row = GetComboItemHeight(box.GetSafeHwnd(), 0);
  const RECT w = box.GetWindowRect();
  sim.MouseMove(w.left + 20, w.bottom + 1 + row * 2 + row / 2);
  kv_gui::pump(30);
  sim.MouseClick();
  ASSERT_TRUE(kv_gui::pump_until([&] { return !GetDroppedState(box.GetSafeHwnd()); }));
  EXPECT_EQ(box.GetCurSel(), 2);
  EXPECT_EQ(GetWindowText(edit), u"Point") << "the edit shows the chosen item";
  EXPECT_EQ(box.GetWindowText(), u"Point");
  EXPECT_EQ(h.parent.heard.front(), CBN_DROPDOWN);
  EXPECT_EQ(std::vector<UINT>(h.parent.heard.end() - 3, h.parent.heard.end()),
            (std::vector<UINT>{CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  // Open again and press elsewhere: closed, cancelled, the selection kept.
  h.parent.heard.clear();
  ShowDropDown(box.GetSafeHwnd(), true);
  ASSERT_TRUE(GetDroppedState(box.GetSafeHwnd()));
  const POINT away = ClientToScreen(h.parent.GetSafeHwnd(), {300, 220});
  sim.MouseMove(away.x, away.y);
  kv_gui::pump(20);
  sim.MouseClick();
  ASSERT_TRUE(kv_gui::pump_until([&] { return !GetDroppedState(box.GetSafeHwnd()); }));
  EXPECT_EQ(box.GetCurSel(), 2);
  EXPECT_EQ(h.parent.heard, (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  // Typing in the edit is an edit change.
  h.parent.heard.clear();
  SetFocus(edit);
  kv_gui::pump(20);
  key('x');
  EXPECT_NE(std::find(h.parent.heard.begin(), h.parent.heard.end(), CBN_EDITCHANGE), h.parent.heard.end());
  box.Detach();
}

// A box whose window was closed (deleted once the program is idle) opens no
// list and takes no mouse: the hold would outlive the window's deletion.
TEST(ComboWindowGui, BoxOfAClosedWindowOpensNoListAndTakesNoMouse) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "closed", wxPoint(40, 40), wxSize(360, 260));
  CWnd parent;
  parent.Attach(new wxPanel(frame));
  CComboBox box;
  ASSERT_TRUE(box.CreateEx(0, combo_window_class, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, {10, 10, 160, 150},
                           parent.GetSafeHwnd(), 7));
  fill(box);
  frame->Show();
  kv_gui::pump(30);
  frame->Destroy();
  ShowDropDown(box.GetSafeHwnd(), true);
  EXPECT_FALSE(GetDroppedState(box.GetSafeHwnd()));
  SetCapture(box.GetSafeHwnd());
  EXPECT_EQ(wxWindow::GetCapture(), nullptr);
  // Even when it failed, the deletion finds no hold.
  while (wxWindow* held = wxWindow::GetCapture()) held->ReleaseMouse();
  box.Detach();
  parent.Detach();
  kv_gui::pump(30);
}

TEST(ComboWindowGui, FlatComboKeepsOpenAndCloseFromTheParentAndLightsOnItsEdit) {
  host h;
  CKeloFlatComboBox combo;
  ASSERT_TRUE(combo.CreateEx(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, {10, 10, 160, 150},
                             h.parent.GetSafeHwnd(), 7));
  ASSERT_TRUE(IsComboWindow(combo.GetSafeHwnd())) << "made as our own combo box";
  EXPECT_EQ(combo.GetStyle() & (CBS_OWNERDRAWFIXED | CBS_HASSTRINGS), CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  fill(combo);
  ShowDropDown(combo.GetSafeHwnd(), true);
  EXPECT_TRUE(combo.is_dropped());
  ShowDropDown(combo.GetSafeHwnd(), false);
  EXPECT_FALSE(combo.is_dropped());
  EXPECT_EQ(h.parent.heard, (std::vector<UINT>{CBN_SELENDCANCEL})) << "no CBN_DROPDOWN or CBN_CLOSEUP";

  // The edit field reaches the 11-pixel button; hovering it lights the box.
  const HWND edit = GetComboEdit(combo.GetSafeHwnd());
  ASSERT_TRUE(static_cast<bool>(edit));
  CWnd e;
  e.UseHandle(edit);
  const RECT client = combo.GetClientRect();
  const RECT er = e.GetWindowRect();
  const POINT origin = ScreenToClient(combo.GetSafeHwnd(), {er.left, er.top});
  EXPECT_EQ(origin.x + er.width(), client.right - 12);
  EXPECT_EQ(er.height(), client.height());
  const POINT over = ClientToScreen(edit, {5, 5});
  wxUIActionSimulator().MouseMove(over.x, over.y);
  ASSERT_TRUE(kv_gui::pump_until([&] { return combo.flat_state() != 0; }));
  EXPECT_TRUE(combo.flat_state() & CKeloFlatComboBox::child_mouse_over);
  combo.Detach();
}

// Bound to a dialog's toolkit combo box, which ours replaces.
TEST(ComboWindowGui, FlatDropDownListPaintsItsSelection) {
  host h;
  CWnd maker;
  ASSERT_TRUE(maker.CreateEx(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                             {10, 10, 160, 150}, h.parent.GetSafeHwnd(), 7));
  maker.Detach();
  ASSERT_FALSE(IsComboWindow(GetDlgItem(h.parent.GetSafeHwnd(), 7)));
  CKeloFlatComboBox combo;
  ASSERT_TRUE(combo.SubclassDlgItem(7, h.parent));
  ASSERT_TRUE(IsComboWindow(combo.GetSafeHwnd()));
  fill(combo);
  combo.SetCurSel(0);
  const RECT client = combo.GetClientRect();
  image_canvas c(client.width(), client.height());
  c.FillSolidRect(client, RGB(255, 0, 255));
  combo.WindowProc(WM_PAINT, reinterpret_cast<WPARAM>(static_cast<canvas*>(&c)), 0);
  int dark = 0, magenta = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width() - 12; ++x) {
      const std::uint32_t p = c.pixel(x, y);
      dark += ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100;
      magenta += p == 0xFF00FFu;
    }
  EXPECT_GT(dark, 20) << "the selected item's text";
  EXPECT_EQ(magenta, 0) << "the whole box painted";
  combo.Detach();
}

}  // namespace combo_window_gui_test
