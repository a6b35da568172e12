// The list view: item texts and states, a virtual list that asks only for
// its visible rows, selection by clicks and keys with the change notices,
// check boxes, rectangles, hit tests and scrolling, custom-draw stages and
// owner-drawn rows, info tips of cut texts.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/image_list.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace list_view_gui_test {

using namespace kwin;

namespace {

// The list's parent: records notices and answers display requests.
class host : public CWnd {
 public:
  // Every notice code in order of arrival, so tests can check which came first or last.
  std::vector<UINT> codes;
  // Copies, not pointers, as a notice structure is only good during the call that delivers it.
  std::vector<NMLISTVIEW> changes;
  std::vector<int> asked;  // rows of display requests
  std::vector<NMITEMACTIVATE> clicks;
  // Holds the text last handed to the list. The list gets only a pointer, so the string must
  // outlive the call; the next request overwrites it.
  std::u16string text;
  std::function<LRESULT(NMLVCUSTOMDRAW&)> custom_draw;
  // Notices are the only messages of interest, and all others are answered with 0. Each notice is
  // recorded by its code first and then cast to the structure that belongs to that code.
  LRESULT WindowProc(UINT msg, WPARAM, LPARAM lParam) override {
    if (msg != WM_NOTIFY) return 0;
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    codes.push_back(h->code);
    if (h->code == LVN_ITEMCHANGED) changes.push_back(*reinterpret_cast<NMLISTVIEW*>(h));
    if (h->code == NM_CLICK || h->code == NM_DBLCLK || h->code == NM_RCLICK) clicks.push_back(*reinterpret_cast<NMITEMACTIVATE*>(h));
    if (h->code == LVN_GETDISPINFOW) {
      auto* d = reinterpret_cast<NMLVDISPINFO*>(h);
      asked.push_back(d->item.iItem);
      // The text ends in the row's last digit, so row 77777 answers "row 7".
      text = u"row " + std::u16string(1, static_cast<char16_t>(u'0' + d->item.iItem % 10));
      d->item.pszText = text.c_str();
      // The image is filled in only when asked for, and alternates between 0 and 1. A test that
      // shows icons therefore needs two images in its list.
      if (d->item.mask & LVIF_IMAGE) d->item.iImage = d->item.iItem % 2;
    }
    // The returned value steers the drawing, so it must go back to the list. Without a handler the
    // answer is 0, which is CDRF_DODEFAULT.
    if (h->code == NM_CUSTOMDRAW && custom_draw) return custom_draw(*reinterpret_cast<NMLVCUSTOMDRAW*>(h));
    return 0;
  }
};

// Binds the recording host to a real panel. Lists are created as children of that panel, so their
// notices arrive at the host.
struct fixture {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "list", wxPoint(30, 30), wxSize(360, 260));
  wxPanel* panel = new wxPanel(frame);
  host parent;
  fixture() {
    frame->Show();
    parent.Attach(panel);
    kv_gui::pump(20);
  }
  // The host lets go of the panel before the frame, which owns the panel, is destroyed. In the
  // tests the list is declared after the fixture and so is gone before this runs.
  ~fixture() {
    parent.Detach();
    frame->Destroy();
    kv_gui::pump(10);
  }
};

// Sends only the press, without a release. The call is synchronous, so the notices it causes are
// already recorded when it returns.
void click(CListCtrl& list, int x, int y, WPARAM keys = 0) {
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)));
}

}  // namespace

TEST(ListViewGui, ItemsStatesAndSelection) {
  fixture f;
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, {0, 0, 300, 200}, handle_of(f.panel), 50));
  EXPECT_EQ(list.InsertColumn(0, u"Name", LVCFMT_LEFT, 120, 0), 0);
  EXPECT_EQ(list.InsertColumn(1, u"Value", LVCFMT_RIGHT, 80, 1), 1);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(list.InsertItem(i, u"item" + std::u16string(1, char16_t(u'0' + i))), i);
    list.SetItemText(i, 1, u"v");
    list.SetItemData(i, 100u + static_cast<unsigned>(i));
  }
  EXPECT_EQ(list.GetItemText(3, 0), u"item3");
  EXPECT_EQ(list.GetItemText(3, 1), u"v");
  // A row past the end gives empty text rather than an error.
  EXPECT_EQ(list.GetItemText(9, 0), u"");
  EXPECT_EQ(list.GetItemData(4), 104u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);

  // A click selects and focuses one row; the parent hears each change.
  RECT r;
  ASSERT_TRUE(list.GetItemRect(2, &r, LVIR_BOUNDS));
  EXPECT_EQ(r.top, list.GetHeaderHeight() + 2 * list.GetRowHeight());
  // The row's bounds end with its columns, 120 + 80, and not at the list's width of 300.
  EXPECT_EQ(r.width(), 200);
  click(list, 10, r.top + 1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2);
  ASSERT_FALSE(f.parent.changes.empty());
  EXPECT_EQ(f.parent.changes.back().iItem, 2);
  ASSERT_EQ(f.parent.clicks.size(), 1u);
  EXPECT_EQ(f.parent.clicks[0].iItem, 2);
  EXPECT_EQ(f.parent.clicks[0].iSubItem, 0);
  click(list, 150, r.top + 1);
  // x = 150 lies beyond the first column's 120, so the click counts for column 1.
  EXPECT_EQ(f.parent.clicks.back().iSubItem, 1);

  // Ctrl adds to the selection; a plain click takes it back to one row.
  click(list, 10, r.top + list.GetRowHeight() * 2 + 1, MK_CONTROL);
  EXPECT_EQ(list.GetSelectedCount(), 2u);
  // The search starts after the given row, so from 2 it finds 4, the row added with Ctrl.
  EXPECT_EQ(list.GetNextItem(2, LVNI_SELECTED), 4);
  click(list, 10, r.top + 1, 0);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  // Keys move the selection; the parent hears the key first.
  f.parent.codes.clear();
  EXPECT_EQ(list.SendMessage(WM_KEYDOWN, VK_DOWN, 1), 1);
  EXPECT_EQ(f.parent.codes.front(), LVN_KEYDOWN);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);
  list.SendMessage(WM_KEYDOWN, VK_END, 1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 4);
  list.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
  // Already on the last row, the key has nowhere to go and the focus stays.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 4);
  // A right click selects the row under it, then tells the parent where.
  const int row1 = r.top - list.GetRowHeight() + 1;
  // Both halves of the right click are sent, the release after the press. The checks below look at
  // the last notice, which must be NM_RCLICK.
  for (UINT m : {WM_RBUTTONDOWN, WM_RBUTTONUP})
    list.SendMessage(m, m == WM_RBUTTONDOWN ? MK_RBUTTON : 0, MAKELPARAM(20u, static_cast<unsigned>(row1)));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(f.parent.codes.back(), NM_RCLICK);
  EXPECT_EQ(f.parent.clicks.back().iItem, 1);
  // The notice carries the row's item data, 100 + 1.
  EXPECT_EQ(f.parent.clicks.back().lParam, 101);
  EXPECT_EQ(f.parent.clicks.back().ptAction.y, row1);
  // A click below the rows clears the selection.
  click(list, 10, 190);
  EXPECT_EQ(list.GetSelectedCount(), 0u);

  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_FALSE(list.DeleteItem(7));
  EXPECT_EQ(list.GetItemCount(), 4);
  // The rows below the deleted one move up and keep their data, so the old row 1 with 101 is now
  // row 0.
  EXPECT_EQ(list.GetItemData(0), 101u);
  UINT flags = 0;
  EXPECT_EQ(list.HitTest({10, list.GetHeaderHeight() + 1}, &flags), 0);
  EXPECT_EQ(flags, LVHT_ONITEMLABEL);
  // Level with a row but to the right of both columns, which end at 200, so no row is hit.
  EXPECT_EQ(list.HitTest({250, list.GetHeaderHeight() + 1}, &flags), -1);
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
}

// With LVS_OWNERDATA the list stores no texts and asks its parent for them. The test records which
// rows are asked for and compares them with the visible page.
TEST(ListViewGui, VirtualListAsksOnlyForVisibleRows) {
  fixture f;
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, {0, 0, 300, 200}, handle_of(f.panel), 51));
  CImageList images;
  images.Create(16, 16);
  // One 32-bit value per pixel, 16 * 16 = 256.
  std::vector<std::uint32_t> px(256, 0xFF336699u);
  images.Add(CreateIconFromPixels(16, 16, px.data()));
  images.Add(CreateIconFromPixels(16, 16, px.data()));
  list.SetImageList(&images, LVSIL_SMALL);
  list.InsertColumn(0, u"", LVCFMT_LEFT, 280, 0);
  ASSERT_TRUE(list.SetItemCount(100000));
  EXPECT_EQ(list.GetItemCount(), 100000);
  // Requests made during the set-up are dropped, so that only those from the coming paint are
  // counted.
  f.parent.asked.clear();
  list.GetWxWindow()->Refresh();
  kv_gui::pump_until([&] { return !f.parent.asked.empty(); });
  ASSERT_FALSE(f.parent.asked.empty());
  const int page = list.GetCountPerPage();
  // A page counts the rows that fit, so the check leaves a little room below it for a row that is
  // cut off.
  for (int row : f.parent.asked) EXPECT_LE(row, page + 1);
  // Each paint asks once per visible row (a paint may come twice).
  const std::set<int> rows(f.parent.asked.begin(), f.parent.asked.end());
  EXPECT_LE(rows.size(), static_cast<std::size_t>(page + 2));
  // Reading a text goes through the same request, even for a row far outside the view.
  EXPECT_EQ(list.GetItemText(77777, 0), u"row 7");

  // The label starts after the icon.
  RECT icon, label;
  ASSERT_TRUE(list.GetItemRect(0, &icon, LVIR_ICON));
  ASSERT_TRUE(list.GetItemRect(0, &label, LVIR_LABEL));
  EXPECT_EQ(icon.width(), 16);
  EXPECT_GE(label.left, icon.right);

  // Scrolling to a far row asks for that page only.
  ASSERT_TRUE(list.EnsureVisible(50000, false));
  // Scrolling down brings the row in as the last of the page, so the top is page - 1 rows above
  // it.
  EXPECT_EQ(list.GetTopIndex(), 50000 - page + 1);
  f.parent.asked.clear();
  list.GetWxWindow()->Refresh();
  kv_gui::pump_until([&] { return !f.parent.asked.empty(); });
  EXPECT_FALSE(f.parent.asked.empty());
  for (int row : f.parent.asked) EXPECT_GE(row, 50000 - page + 1);
  list.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  // A page down adds a full page to the top: 50000 - page + 1 + page = 50001.
  EXPECT_EQ(list.GetTopIndex(), 50001);
  list.SendMessage(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(list.GetTopIndex(), 0);
  list.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(list.GetTopIndex(), 100000 - page);
  // Rows count from 0, so 99999 is the last and 100000 is refused.
  EXPECT_FALSE(list.EnsureVisible(100000, false));
}

// Covers the check box at the left of a row, by mouse and by space bar, and then the order in
// which the parent is asked about drawing.
TEST(ListViewGui, CheckBoxesAndCustomDrawStages) {
  fixture f;
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, {0, 0, 300, 200}, handle_of(f.panel), 52));
  list.InsertColumn(0, u"A", LVCFMT_LEFT, 100, 0);
  list.InsertColumn(1, u"B", LVCFMT_LEFT, 100, 1);
  for (int i = 0; i < 3; ++i) list.InsertItem(i, u"x");
  list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  EXPECT_FALSE(list.GetCheck(1));
  RECT r;
  list.GetItemRect(1, &r, LVIR_BOUNDS);
  UINT flags = 0;
  EXPECT_EQ(list.HitTest({4, r.top + 2}, &flags), 1);
  EXPECT_EQ(flags, LVHT_ONITEMSTATEICON);
  click(list, 4, r.top + 2);
  EXPECT_TRUE(list.GetCheck(1));
  // The space bar flips the box that the click has just set, so row 1 is off again.
  list.SendMessage(WM_KEYDOWN, VK_SPACE, 1);
  EXPECT_FALSE(list.GetCheck(1));

  std::vector<std::pair<DWORD, int>> stages;
  f.parent.custom_draw = [&](NMLVCUSTOMDRAW& cd) -> LRESULT {
    stages.push_back({cd.nmcd.dwDrawStage, cd.iSubItem});
    if (cd.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    // Row 0 asks for a notice for each of its cells, and the other rows skip their drawing and so
    // send none.
    if (cd.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return cd.nmcd.dwItemSpec == 0 ? CDRF_NOTIFYSUBITEMDRAW : CDRF_SKIPDEFAULT;
    return CDRF_DODEFAULT;
  };
  list.GetWxWindow()->Refresh();
  kv_gui::pump_until([&] { return stages.size() >= 6; });
  kv_gui::pump(30);
  // A second paint may have added more stages, so only the first six are compared.
  stages.resize(std::min<std::size_t>(stages.size(), 6));
  // One notice for the whole list, one for row 0 with its two cells, then one each for rows 1 and
  // 2: 1 + 1 + 2 + 1 + 1 = 6.
  const std::vector<std::pair<DWORD, int>> expected = {
      {CDDS_PREPAINT, 0},    {CDDS_ITEMPREPAINT, 0}, {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1}, {CDDS_ITEMPREPAINT, 0}, {CDDS_ITEMPREPAINT, 0}};
  EXPECT_EQ(stages, expected);
}

namespace {
// Replaces the drawing with a record of row numbers, and fixes the height at 16 so that the row
// height does not come from the font.
class owner_drawn : public CListCtrl {
 public:
  std::vector<UINT> drawn;
  int MeasureItem() override { return 16; }
  void DrawItem(DRAWITEMSTRUCT* dis) override { drawn.push_back(dis->itemID); }
};
}  // namespace

TEST(ListViewGui, OwnerDrawnFixedRows) {
  fixture f;
  owner_drawn list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, {0, 0, 300, 120}, handle_of(f.panel), 53));
  list.InsertColumn(0, u"A", LVCFMT_LEFT, 100, 0);
  for (int i = 0; i < 20; ++i) list.InsertItem(i, u"x");
  EXPECT_EQ(list.GetRowHeight(), 16);
  list.drawn.clear();
  list.GetWxWindow()->Refresh();
  kv_gui::pump_until([&] { return !list.drawn.empty(); });
  ASSERT_FALSE(list.drawn.empty());
  EXPECT_EQ(list.drawn.front(), 0u);
  // With 20 rows in a list 120 high, rows far below the page must not be drawn.
  EXPECT_LE(*std::max_element(list.drawn.begin(), list.drawn.end()), static_cast<UINT>(list.GetCountPerPage() + 1));
}

// Rows are as high as the list's font: a new font, the same font made
// again at another size, and no font at all.
TEST(ListViewGui, RowsFollowTheFont) {
  fixture f;
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, {0, 0, 300, 200}, handle_of(f.panel), 54));
  list.InsertColumn(0, u"A", LVCFMT_LEFT, 100, 0);
  for (int i = 0; i < 3; ++i) list.InsertItem(i, u"Ag");
  const int plain = list.GetRowHeight();
  LOGFONTW lf;
  // A negative lfHeight asks for a character height in pixels, without the font's internal
  // leading.
  lf.lfHeight = -40;
  CFont font;
  font.CreateFontIndirect(lf);
  list.SetFont(&font);
  const int large = list.GetRowHeight();
  EXPECT_GT(large, plain + 10);
  RECT r;
  ASSERT_TRUE(list.GetItemRect(1, &r, LVIR_BOUNDS));
  EXPECT_EQ(r.bottom - r.top, large);
  lf.lfHeight = -20;
  // The same CFont object is made again without another SetFont, and the list must still notice
  // the new size.
  font.CreateFontIndirect(lf);
  const int medium = list.GetRowHeight();
  EXPECT_LT(medium, large - 10);
  EXPECT_GT(medium, 20);
  list.SetFont(nullptr);
  // Without a font of its own, the list returns to the height it had at the start.
  EXPECT_EQ(list.GetRowHeight(), plain);
}

// Filled with redraw off, the list brings its scroll bar up to date when
// redraw comes back on.
TEST(ListViewGui, RedrawOffDefersTheScrollBarToTheEnd) {
  fixture f;
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, {0, 0, 300, 120}, handle_of(f.panel), 55));
  list.InsertColumn(0, u"A", LVCFMT_LEFT, 100, 0);
  list.InsertItem(0, u"first");
  wxWindow* w = list.GetWxWindow();
  // Taken with one row in the list, as the value that must not move while redraw is off.
  const int before = w->GetScrollRange(wxVERTICAL);
  list.SetRedraw(false);
  for (int i = 1; i < 60; ++i) list.InsertItem(i, u"row");
  EXPECT_EQ(w->GetScrollRange(wxVERTICAL), before);
  // Only the scroll bar waits: the rows themselves are counted at once.
  EXPECT_EQ(list.GetItemCount(), 60);
  list.SetRedraw(true);
  // The range is counted in rows, not pixels.
  EXPECT_EQ(w->GetScrollRange(wxVERTICAL), 60);
  EXPECT_TRUE(list.EnsureVisible(59, false));
  RECT r;
  ASSERT_TRUE(list.GetItemRect(59, &r, LVIR_BOUNDS));
  // The last row must lie wholly inside the list's height of 120, which needs the new scroll range
  // to be in use.
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, 120);
}

TEST(ListViewGui, InfoTipShowsTheWholeTextOfACutCell) {
  fixture f;
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, {0, 0, 300, 200}, handle_of(f.panel), 50));
  list.InsertColumn(0, u"Message", LVCFMT_LEFT, 90, 0);
  const std::u16string long_text = u"A message far too long for its narrow column";
  list.InsertItem(0, long_text);
  list.InsertItem(1, u"Short");
  RECT r0, r1;
  ASSERT_TRUE(list.GetItemRect(0, &r0, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(1, &r1, LVIR_BOUNDS));
  // Moves the mouse to a height in the first column and returns the tip the window has afterwards,
  // so each check below reads as one step of the pointer.
  auto move = [&](int y) {
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20u, static_cast<unsigned>(y)));
    return list.GetWxWindow()->GetToolTipText().ToStdString();
  };
  // Without the style there is no tip.
  EXPECT_EQ(move(r0.top + 2), "");
  // The new style is added to those already set, since SetExtendedStyle is given the complete
  // value.
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_INFOTIP);
  EXPECT_EQ(move(r0.top + 2), "A message far too long for its narrow column");
  EXPECT_EQ(move(r1.top + 2), "");  // the whole text is shown
  // Coming back from a row without a tip must set the text again.
  EXPECT_EQ(move(r0.top + 2), "A message far too long for its narrow column");
  EXPECT_EQ(move(r1.bottom + 20), "");  // below the rows
}

}  // namespace list_view_gui_test
