// The grid: typing replaces a cell, F2 and a click on the current cell edit
// it, Tab stops at the ends, a host that refuses keeps the editor open, a
// host that moves the edited row gets the value there, Delete asks the host,
// an empty row is kept at the end, read-only columns (past 32 too), date
// cells, the focus rule, and the rows as drawn.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/grid_ctrl.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace grid_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// The grid's dialog (template "grid" of the GUI tests) acting as the host.
class grid_host : public CKeloDialog {
 public:
  grid_host() : CKeloDialog(106u, nullptr, false) {}
  // Copies of the notifications in order of arrival, so a test can look at what the host was told
  // after the editor has gone.
  std::vector<LV_GRID_DISPINFO> begins, ends;
  // A test's answer to each notification. When left empty the host answers 0, which lets an edit
  // start and accepts its value.
  std::function<LRESULT(LV_GRID_DISPINFO&)> on_begin, on_end;
  // Start and end of a cell edit are answered here and don't reach the base class; other messages,
  // and notifications with other codes, do.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_NOTIFY) {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      auto* info = reinterpret_cast<LV_GRID_DISPINFO*>(h);
      if (h->code == LVN_BEGINLABELEDITW) {
        begins.push_back(*info);
        return on_begin ? on_begin(*info) : 0;
      }
      if (h->code == LVN_ENDLABELEDITW) {
        ends.push_back(*info);
        // The copy gives up its pointer to the sender's text, while info still has it, so the next
        // line must test info and not the copy.
        if (info->dispinfo.item.pszText) ends.back().dispinfo.item.pszText = nullptr;  // not kept
        // This overwrites the kind in the record alone: in ends, 1 means a text came and 0 means
        // none did.
        ends.back().kind = info->dispinfo.item.pszText ? 1 : 0;  // remembers whether a text came
        return on_end ? on_end(*info) : 0;
      }
    }
    return CKeloDialog::WindowProc(msg, wParam, lParam);
  }
};

struct fixture {
  grid_host dlg;
  CKeloGridCtrl grid;
  fixture(int rows = 3) {
    // EXPECT and not ASSERT, since a fatal assertion returns from its function and can't be used
    // in a constructor.
    EXPECT_EQ(dlg.Create(106u, nullptr), 1);
    dlg.GetWxWindow()->Show();
    EXPECT_TRUE(grid.SubclassDlgItem(1500, dlg));
    grid.InsertColumn(0, u"#", LVCFMT_LEFT, 40, 0);
    grid.InsertColumn(1, u"Time", LVCFMT_LEFT, 90, 1);
    grid.InsertColumn(2, u"Level", LVCFMT_RIGHT, 60, 2);
    for (int r = 0; r < rows; ++r) {
      // One digit for each row, '1' + r, so row 0 is "1" and its date 2024/07/01; this holds for
      // up to nine rows.
      grid.InsertItem(r, std::u16string(1, char16_t(u'1' + r)));
      grid.SetItemText(r, 1, u"2024/07/0" + std::u16string(1, char16_t(u'1' + r)) + u" 10:00");
      grid.SetItemText(r, 2, u"1.5");
    }
    // Makes column 0 the row label, which can't be the current column; the tests therefore move
    // between columns 1 and 2 only.
    grid.set_has_label(true);
    kv_gui::pump(20);
  }
  ~fixture() {
    // The windows go while grid and dlg still exist, as members are destroyed after this body has
    // run.
    dlg.DestroyWindow();
    kv_gui::pump(10);
  }
  HWND editor() const { return grid.editor_window(); }
  void key(UINT vk) { grid.SendMessage(WM_KEYDOWN, vk, 1); }
  // Needs an open editor. The key is sent, not posted, so its effect can be checked on the next
  // line.
  void editor_key(UINT vk) { kwin::SendMessage(editor(), WM_KEYDOWN, vk, 1); }
  void type(char16_t c) { grid.SendMessage(WM_CHAR, c, 1); }
};

}  // namespace

TEST(GridGui, TypingReplacesAndF2EditsTheCell) {
  fixture f;
  ASSERT_TRUE(f.grid.select_rowcol(1, 2));
  EXPECT_EQ(f.grid.row(), 1);
  EXPECT_EQ(f.grid.column(), 2);
  f.type(u'7');
  ASSERT_TRUE(f.editor());
  EXPECT_EQ(GetWindowText(f.editor()), u"7");
  ASSERT_EQ(f.dlg.begins.size(), 1u);
  // The host is told the old value, even though the typed character has already replaced it in the
  // editor.
  EXPECT_EQ(f.dlg.begins[0].text, u"1.5");
  EXPECT_EQ(f.dlg.begins[0].dispinfo.item.iItem, 1);
  EXPECT_EQ(f.dlg.begins[0].dispinfo.item.iSubItem, 2);
  f.editor_key(VK_RETURN);
  EXPECT_FALSE(f.editor());
  EXPECT_EQ(f.grid.GetItemText(1, 2), u"7");
  ASSERT_EQ(f.dlg.ends.size(), 1u);
  EXPECT_EQ(f.dlg.ends[0].kind, 1) << "a changed value comes with its text";
  EXPECT_EQ(f.dlg.ends[0].text, u"7");

  // F2 starts with the old value; Escape leaves it.
  f.key(VK_F2);
  ASSERT_TRUE(f.editor());
  EXPECT_EQ(GetWindowText(f.editor()), u"7");
  SetWindowText(f.editor(), u"9");
  f.editor_key(VK_ESCAPE);
  EXPECT_FALSE(f.editor());
  EXPECT_EQ(f.grid.GetItemText(1, 2), u"7");
  EXPECT_EQ(f.dlg.ends.back().kind, 0) << "a cancel comes without a text";

  // Up and Down commit and move the row; the column stays.
  f.key(VK_F2);
  SetWindowText(f.editor(), u"8");
  // From row 1 Up leads to row 0, but the value must land in row 1, where the edit began.
  f.editor_key(VK_UP);
  EXPECT_EQ(f.grid.GetItemText(1, 2), u"8");
  EXPECT_EQ(f.grid.row(), 0);
  EXPECT_EQ(f.grid.column(), 2);
}

TEST(GridGui, TabAndArrowsStopAtTheEndsAndTheLabelColumn) {
  fixture f;
  f.grid.select_rowcol(0, 1);
  f.key(VK_LEFT);
  EXPECT_EQ(f.grid.column(), 1) << "column 0 is the label";
  f.key(VK_TAB);
  EXPECT_EQ(f.grid.column(), 2);
  f.key(VK_TAB);
  EXPECT_EQ(f.grid.column(), 2) << "Tab at the last column stays";
  // The columns are 0 to 2, so 3 is past the end and 0 is the label; both are refused.
  EXPECT_FALSE(f.grid.select_column(3));
  EXPECT_FALSE(f.grid.select_column(0));
  // Tab in the editor commits and moves on.
  f.grid.select_column(1);
  f.key(VK_F2);
  SetWindowText(f.editor(), u"2024/08/01 12:00");
  f.editor_key(VK_TAB);
  EXPECT_FALSE(f.editor());
  EXPECT_EQ(f.grid.GetItemText(0, 1), u"2024/08/01 12:00");
  EXPECT_EQ(f.grid.column(), 2);
  // A click on the label column only selects the row.
  RECT label;
  f.grid.GetItemRect(2, &label, LVIR_LABEL);
  // x = 5 lies in the label column, which is 40 wide. Column 2 stays current, so the current cell
  // becomes (2, 2), which the later click relies on.
  f.grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, label.top + 3));
  EXPECT_EQ(f.grid.row(), 2);
  EXPECT_EQ(f.grid.column(), 2);
  EXPECT_FALSE(f.editor());
  // A click on the current cell edits it.
  RECT cell;
  f.grid.GetSubItemRect(2, 2, LVIR_LABEL, &cell);
  // Ten pixels into a column 60 wide, on the cell that is already current; a first click elsewhere
  // would only move there.
  f.grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<unsigned>(cell.left + 10), cell.top + 3));
  EXPECT_TRUE(f.editor());
  f.editor_key(VK_ESCAPE);
}

TEST(GridGui, HostRefusesOrMovesTheEditedRow) {
  fixture f;
  f.grid.select_rowcol(0, 2);
  int refusals = 1;
  f.dlg.on_end = [&](LV_GRID_DISPINFO& info) -> LRESULT {
    // The first Return finds refusals at 1 and is refused; the second finds 0 and goes on to the
    // move. The text is tested first, so an end without a text uses up no refusal.
    if (info.dispinfo.item.pszText && refusals-- > 0) return 1;
    if (info.dispinfo.item.pszText) {
      // The host sorts: the new value belongs to the last row.
      info.dispinfo.item.iItem = 2;
      info.text = u"+" + info.text;
    }
    return 0;
  };
  f.type(u'x');
  f.editor_key(VK_RETURN);
  ASSERT_TRUE(f.editor()) << "a refused value keeps the editor open";
  EXPECT_EQ(f.grid.GetItemText(0, 2), u"1.5");
  f.editor_key(VK_RETURN);
  EXPECT_FALSE(f.editor());
  // The grid stores what the host left in info, "+x" in row 2, and row 0 keeps its "1.5". The
  // current row follows the value.
  EXPECT_EQ(f.grid.GetItemText(2, 2), u"+x");
  EXPECT_EQ(f.grid.GetItemText(0, 2), u"1.5");
  EXPECT_EQ(f.grid.row(), 2);

  // A host that refuses the start opens nothing.
  f.dlg.on_begin = [](LV_GRID_DISPINFO&) -> LRESULT { return 1; };
  f.type(u'y');
  EXPECT_FALSE(f.editor());
}

TEST(GridGui, DeleteAskedAndAutoExtend) {
  fixture f(1);
  f.grid.set_auto_extend(true);
  f.grid.select_rowcol(0, 2);
  LRESULT allow = 0;
  // Captured by reference, so changing allow later changes the host's answer.
  f.dlg.on_end = [&](LV_GRID_DISPINFO&) { return allow; };
  f.key(VK_DELETE);
  EXPECT_EQ(f.grid.GetItemCount(), 1) << "refused";
  // The question about deleting comes as the same notification as the end of an edit, and a mask
  // of 0 tells it apart.
  EXPECT_EQ(f.dlg.ends.back().dispinfo.item.mask, 0u);
  allow = 1;
  f.key(VK_DELETE);
  ASSERT_EQ(f.grid.GetItemCount(), 1) << "the only row deleted leaves one empty row";
  EXPECT_EQ(f.grid.GetItemText(0, 2), u"");
  EXPECT_EQ(f.grid.row(), 0);
  // A value in the last row appends an empty row; an empty value does not.
  allow = 0;
  // Back to 0 because the answers have opposite senses: 1 permits a delete but refuses an edited
  // value.
  f.type(u'3');
  f.editor_key(VK_RETURN);
  EXPECT_EQ(f.grid.GetItemCount(), 2);
  f.grid.select_rowcol(1, 2);
  f.key(VK_F2);
  f.editor_key(VK_RETURN);
  EXPECT_EQ(f.grid.GetItemCount(), 2);
  // Read-only grids ignore edit and delete keys.
  f.grid.set_read_only(true);
  f.type(u'5');
  f.key(VK_DELETE);
  EXPECT_FALSE(f.editor());
  EXPECT_EQ(f.grid.GetItemCount(), 2);
}

TEST(GridGui, ReadOnlyColumnsAreToldApartBeyond32) {
  CKeloGridCtrl g;
  g.set_column_read_only(1, true);
  EXPECT_TRUE(g.is_column_read_only(1));
  // 33 and 1 are the same bit modulo 32, so a plain 32-bit mask would confuse the two columns.
  EXPECT_FALSE(g.is_column_read_only(33));
  g.set_column_read_only(33, true);
  g.set_column_read_only(1, false);
  EXPECT_TRUE(g.is_column_read_only(33));
  EXPECT_FALSE(g.is_column_read_only(1));
  EXPECT_FALSE(g.is_column_read_only(-1));

  fixture f;
  f.grid.set_column_read_only(2, true);
  f.grid.select_rowcol(0, 2);
  f.type(u'1');
  EXPECT_FALSE(f.editor());
  // The host isn't even asked when the column is read-only.
  EXPECT_TRUE(f.dlg.begins.empty());
}

TEST(GridGui, DateCellsOpenTheDateEditor) {
  fixture f;
  f.dlg.on_begin = [](LV_GRID_DISPINFO& info) -> LRESULT {
    // The host picks the editor by row: time only for row 2, date and time for the others. Row 2
    // also starts from an empty text.
    info.kind = info.dispinfo.item.iItem == 2 ? grid_edit_time : grid_edit_datetime;
    if (info.dispinfo.item.iItem == 2) info.text.clear();
    return 0;
  };
  f.grid.select_rowcol(0, 1);
  f.key(VK_F2);
  ASSERT_TRUE(f.editor());
  EXPECT_EQ(f.grid.editor_kind(), grid_edit_datetime);
  // Commits directly, without a key sent to the editor.
  f.grid.edit_enter();
  EXPECT_EQ(f.grid.GetItemText(0, 1), u"2024/07/01 10:00") << "unchanged value";
  f.grid.select_rowcol(2, 1);
  f.key(VK_F2);
  ASSERT_TRUE(f.editor());
  f.grid.edit_enter();
  // An empty time begins at midnight and is written back as such.
  EXPECT_EQ(f.grid.GetItemText(2, 1), u"00:00");

  SYSTEMTIME t;
  // A leading space is accepted, and 29 February exists in 2024 but not in 2023, which is refused
  // below.
  EXPECT_TRUE(parse_grid_date(u" 2024/02/29 23:59", grid_edit_datetime, t));
  EXPECT_EQ(format_grid_date(t, grid_edit_datetime), u"2024/02/29 23:59");
  EXPECT_EQ(format_grid_date(t, grid_edit_date), u"2024/02/29");
  EXPECT_EQ(format_grid_date(t, grid_edit_time), u"23:59");
  EXPECT_FALSE(parse_grid_date(u"2023/02/29", grid_edit_date, t));
  EXPECT_FALSE(parse_grid_date(u"24:00", grid_edit_time, t));
  EXPECT_FALSE(parse_grid_date(u"July 1", grid_edit_date, t));
  EXPECT_TRUE(parse_grid_date(u"07:05", grid_edit_time, t));
  EXPECT_EQ(t.hour, 7);
}

TEST(GridGui, FocusToTheDefaultButtonCommitsElsewhereCancels) {
  fixture f;
  f.grid.select_rowcol(0, 2);
  f.type(u'4');
  ASSERT_TRUE(f.editor());
  SetFocus(f.dlg.GetDlgItem(2));  // Cancel: not the default button
  // Running out of time is no failure in itself; the checks after it report an editor still open.
  kv_gui::pump_until([&] { return !f.editor(); });
  EXPECT_FALSE(f.editor());
  EXPECT_EQ(f.grid.GetItemText(0, 2), u"1.5");
  f.type(u'6');
  ASSERT_TRUE(f.editor());
  SetFocus(f.dlg.GetDlgItem(1));  // OK, the default button
  kv_gui::pump_until([&] { return !f.editor(); });
  EXPECT_EQ(f.grid.GetItemText(0, 2), u"6");
}

TEST(GridGui, TypingWithTheSimulator) {
  fixture f;
  f.grid.select_rowcol(1, 2);
  // The simulator's keys go to whatever window has the focus, so the grid must have it first.
  SetFocus(f.grid.GetSafeHwnd());
  kv_gui::pump(30);
  wxUIActionSimulator sim;
  sim.Text("42");
  // The "4" opens the editor and the "2" must then arrive in it, so the wait is for the whole
  // text. The editor is tested first, as there is none at the start.
  kv_gui::pump_until([&] { return f.editor() && GetWindowText(f.editor()) == u"42"; });
  ASSERT_TRUE(f.editor());
  EXPECT_EQ(GetWindowText(f.editor()), u"42");
  sim.Char(WXK_RETURN);
  kv_gui::pump_until([&] { return !f.editor(); });
  EXPECT_EQ(f.grid.GetItemText(1, 2), u"42");
}

TEST(GridGui, RowsAsDrawn) {
  fixture f;
  f.grid.set_column_read_only(1, true);
  f.grid.select_rowcol(1, 2);
  SetFocus(f.grid.GetSafeHwnd());
  kv_gui::pump(20);
  // The columns take 40 + 90 + 60 = 190 of the 192 pixels, and each row gets a band 16 high.
  image_canvas c(192, 16 * 3);
  c.FillSolidRect(RECT{0, 0, 192, 48}, RGB(255, 255, 255));
  for (int r = 0; r < 3; ++r) {
    DRAWITEMSTRUCT dis;
    dis.itemID = static_cast<UINT>(r);
    dis.itemState = f.grid.GetItemState(r, LVIS_SELECTED) ? ODS_SELECTED : 0;
    dis.hDC = &c;
    RECT b;
    f.grid.GetItemRect(r, &b, LVIR_BOUNDS);
    const int top = b.top;
    // Shifts the row from its place in the list to its band: with top at 36, row 1 gets the origin
    // -20 and is drawn from y = 16. The item rectangle itself stays in list coordinates.
    c.SetViewportOrg(0, r * 16 - top);
    dis.rcItem = b;
    f.grid.DrawItem(&dis);
    c.SetViewportOrg(0, 0);
  }
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_GUI_TEST_DATA, "grid_rows"));
}

}  // namespace grid_gui_test
