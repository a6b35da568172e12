// The list helpers on real boxes and lists: strings with item data (a
// sorted box gives the sorted place), selection by data, rows found by data,
// the check-list item height, and colour cells drawn and clicked through a
// scripted colour picker.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/foundation/tests/scope_end.h"
#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/list_helpers.h"
#include "ui/controls/style_pick_hook.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace list_helpers_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Holds both what the scripted picker must answer and what it saw when called. pressed_seen starts
// at -2, which is neither a row nor the -1 for no pressed row, so a picker that never ran can be
// told apart.
struct picker_script {
  std::vector<POINT> opened;
  std::vector<bool> alpha;
  int answer = IDOK;
  color_4<unsigned char> chosen{10, 20, 30, 128};
  int pressed_seen = -2;
};
// The picker hook is a plain function without captures, so the script and the pressed row reach it
// through these globals. They point at locals of a test and must be cleared before that test ends.
picker_script* g_script = nullptr;
int* g_pressed = nullptr;

// The pressed row is read here because the caller has reset it by the time it returns. The colour
// is written only for IDOK, so a cancelled pick leaves the request as it came.
int scripted_picker(CWnd*, style_pick_kind kind, style_pick_request& r) {
  EXPECT_EQ(kind, style_pick_kind::colour);
  g_script->opened.push_back(r.screen);
  g_script->alpha.push_back(r.alpha);
  if (g_pressed) g_script->pressed_seen = *g_pressed;
  if (g_script->answer == IDOK) r.colour = g_script->chosen;
  return g_script->answer;
}

class helpers_dialog : public CKeloDialog {
 public:
  helpers_dialog() : CKeloDialog(107u, nullptr, false) {}
};

}  // namespace

// Covers the helpers that tie strings to item data, for a sorted combo box, a list box and a list
// control.
TEST(ListHelpersGui, StringsWithDataAndSelection) {
  helpers_dialog dlg;
  ASSERT_EQ(dlg.Create(107u, nullptr), 1);
  CComboBox sorted;
  CListBox names;
  ASSERT_TRUE(sorted.SubclassDlgItem(1651, dlg));
  ASSERT_TRUE(names.SubclassDlgItem(1652, dlg));
  EXPECT_EQ(AddStringData(sorted, u"pear", 3), 0);
  EXPECT_EQ(AddStringData(sorted, u"apple", 1), 0) << "the sorted place";
  // The returned index is the place after sorting. Pear goes to 0, apple then takes 0 and moves
  // pear to 1, and fig lands at 1 between them, which leaves pear at 2.
  EXPECT_EQ(AddStringData(sorted, u"fig", 2), 1);
  EXPECT_EQ(sorted.GetItemData(0), 1u);
  EXPECT_EQ(sorted.GetItemData(2), 3u);
  EXPECT_EQ(SelectByItemData(sorted, 2), 1);
  // Data that is not found gives -1 and leaves the current selection alone.
  EXPECT_EQ(SelectByItemData(sorted, 99), -1);
  EXPECT_EQ(sorted.GetCurSel(), 1) << "kept";
  EXPECT_EQ(GetWindowText(sorted.GetSafeHwnd()), u"fig");
  // No selection: the box shows no text either.
  EXPECT_EQ(sorted.SetCurSel(-1), -1);
  EXPECT_EQ(sorted.GetCurSel(), -1);
  EXPECT_EQ(GetWindowText(sorted.GetSafeHwnd()), u"");

  EXPECT_EQ(AddStringData(names, u"b", 20), 0);
  EXPECT_EQ(InsertStringData(names, 0, u"a", 10), 0);
  // An index of -1 appends, here as the third string. An index past the end, such as 9 with three
  // strings, is refused with -1.
  EXPECT_EQ(InsertStringData(names, -1, u"c", 30), 2);
  EXPECT_EQ(names.GetItemData(0), 10u);
  EXPECT_EQ(names.GetItemData(1), 20u);
  EXPECT_EQ(InsertStringData(names, 9, u"z", 90), -1);

  MEASUREITEMSTRUCT mis;
  OnMeasureItem_CheckListBox(nullptr, &mis);
  EXPECT_EQ(mis.itemHeight, 0u);
  OnMeasureItem_CheckListBox(&names, &mis);
  EXPECT_GT(mis.itemHeight, 8u);
  EXPECT_LT(mis.itemHeight, 40u);

  CListCtrl list;
  ASSERT_TRUE(list.SubclassDlgItem(1653, dlg));
  list.InsertColumn(0, u"Name", LVCFMT_LEFT, 80, 0);
  for (int i = 0; i < 4; ++i) {
    list.InsertItem(i, u"r");
    list.SetItemData(i, 100u + static_cast<unsigned>(i));
  }
  EXPECT_EQ(FindItemDataIndex(list, 102), 2);
  EXPECT_EQ(FindItemDataIndex(list, 7), -1);
  EXPECT_EQ(InvalidateSelectedItemRect(list, -1), -1);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  // The return value is the next selected row after the given one, so feeding it back walks the
  // selection: -1 gives 1, 1 gives 3, and 3 gives a negative number that ends the walk.
  EXPECT_EQ(InvalidateSelectedItemRect(list, -1), 1);
  EXPECT_EQ(InvalidateSelectedItemRect(list, 1), 3);
  EXPECT_LT(InvalidateSelectedItemRect(list, 3), 0);
  // These calls return nothing that is checked; the test only requires that they accept a missing
  // row as well as a real one.
  InvalidateItemRect(list, -1);
  InvalidateItemRect(list, 2);
  dlg.DestroyWindow();
  kv_gui::pump(10);
}

// First draws two colour cells into an image, then sends clicks to the same cell geometry with a
// scripted picker in place of a real dialog.
TEST(ListHelpersGui, ColourCellsDrawnAndClicked) {
  helpers_dialog dlg;
  ASSERT_EQ(dlg.Create(107u, nullptr), 1);
  dlg.GetWxWindow()->Show();
  CListCtrl list;
  ASSERT_TRUE(list.SubclassDlgItem(1653, dlg));
  list.InsertColumn(0, u"Name", LVCFMT_LEFT, 60, 0);
  list.InsertColumn(1, u"Colour", LVCFMT_LEFT, 70, 1);
  list.InsertItem(0, u"river");
  list.InsertItem(1, u"road");
  color_4<unsigned char> colour{200, 40, 40, 255};

  // As drawn: row 0 plain, row 1 pressed and selected without focus.
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  RECT c0, c1;
  ASSERT_TRUE(list.GetSubItemRect(0, 1, LVIR_LABEL, &c0));
  ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_LABEL, &c1));
  // The image is just large enough for the colour cells of both rows. The shifted origin puts the
  // first cell at its top left corner, so the list's own coordinates can be used for drawing.
  image_canvas img(c0.width(), c1.bottom - c0.top);
  img.SetViewportOrg(-c0.left, -c0.top);
  NMLVCUSTOMDRAW cd;
  cd.nmcd.hdc = &img;
  cd.iSubItem = 1;
  cd.nmcd.dwItemSpec = 0;
  // The last argument is the pressed row. It is 1 in both calls, so only the second one, for row
  // 1, draws a pressed button.
  DrawListCtrlColorPicker(&cd, list, colour, 1);
  cd.nmcd.dwItemSpec = 1;
  DrawListCtrlColorPicker(&cd, list, color_4<unsigned char>{40, 90, 200, 255}, 1);
  EXPECT_TRUE(kv_test::matches_golden(img, KELO_GUI_TEST_DATA, "colour_cells"));

  picker_script script;
  g_script = &script;
  int pressed = -1;
  g_pressed = &pressed;
  const style_picker_fn old = SetStylePicker(&scripted_picker);
  // Runs even when an ASSERT leaves the test early. It is declared after script and pressed, so
  // the globals are cleared while both still exist.
  kelo_test::at_scope_end restore_picker([old] {
    SetStylePicker(old);
    g_script = nullptr;
    g_pressed = nullptr;
  });
  NMITEMACTIVATE click;
  click.iItem = 0;
  click.iSubItem = 1;
  // The left part of the cell opens nothing.
  click.ptAction = {c0.left + 5, c0.top + 3};
  EXPECT_FALSE(OnClickedListCtrlColorPicker(&click, list, colour, &pressed, false));
  EXPECT_TRUE(script.opened.empty());
  // The button: the picker opens below the cell with the row pressed.
  click.ptAction = {c0.right - 5, c0.top + 3};
  EXPECT_TRUE(OnClickedListCtrlColorPicker(&click, list, colour, &pressed, false));
  ASSERT_EQ(script.opened.size(), 1u);
  // The row was 0 while the picker was open and is back at -1 afterwards.
  EXPECT_EQ(script.pressed_seen, 0);
  EXPECT_EQ(pressed, -1);
  EXPECT_EQ(script.opened[0], ClientToScreen(list.GetSafeHwnd(), POINT{c0.left, c0.bottom}));
  EXPECT_EQ(colour.red, 10);
  EXPECT_EQ(colour.alpha, 255) << "without alpha the picked alpha is 255";
  // The same colour again is no change; with alpha it is.
  EXPECT_FALSE(OnClickedListCtrlColorPicker(&click, list, colour, nullptr, false));
  // The colour is now 10, 20, 30 with alpha 255. Without alpha the same pick changes nothing, but
  // with alpha its 128 differs from 255 and counts as a change. A null pressed pointer is
  // accepted.
  EXPECT_TRUE(OnClickedListCtrlColorPicker(&click, list, colour, nullptr, true));
  EXPECT_EQ(colour.alpha, 128);
  EXPECT_TRUE(script.alpha.back());
  script.answer = IDCANCEL;
  script.chosen = {1, 2, 3, 4};
  // Cancelling counts as no change, even though the script now holds another colour.
  EXPECT_FALSE(OnClickedListCtrlColorPicker(&click, list, colour, &pressed, true));
  EXPECT_EQ(colour.red, 10);
  // Without a picker nothing opens.
  SetStylePicker(nullptr);
  EXPECT_FALSE(OnClickedListCtrlColorPicker(&click, list, colour, &pressed, true));
  dlg.DestroyWindow();
  kv_gui::pump(10);
}

}  // namespace list_helpers_gui_test
