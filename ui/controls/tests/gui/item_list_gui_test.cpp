// The item list over a small model: a first click on an unselected row only
// selects it (a check box column also toggles), check boxes over several
// rows, text edits applied and cancelled, colour cells through a scripted
// picker, a press on the header committing an open editor, the selection
// notice once 200 ms after a burst, and the swatches with their none texts
// as drawn.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "kernel/foundation/tests/scope_end.h"
#include "kernel/xml/path_conf.h"
#include "platform/ui/canvas.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/item_list_ctrl.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace item_list_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct row_model {
  std::u16string name;
  bool on = false;
  shape_line_style line{0, 1, {0, 0, 0, 255}};
  shape_fill_style fill{0, 40, {255, 0, 0, 255}};
  int marker = 6;
};

// Columns: check, name, line, colour, marker.
class model : public CKeloItemListAccessor {
 public:
  std::vector<row_model> rows;
  int GetColumnCount() const override { return 5; }
  int GetItemCount() const override { return static_cast<int>(rows.size()); }
  ItemPtr* GetItemPtr(int i) const override {
    return reinterpret_cast<ItemPtr*>(const_cast<row_model*>(&rows[static_cast<std::size_t>(i)]));
  }
  static row_model& of(ItemPtr* p) { return *reinterpret_cast<row_model*>(p); }
  KeloItemListColumnType GetColumnType(int c) override {
    static const KeloItemListColumnType kinds[] = {KILCT_CHECKBOX, KILCT_TEXT, KILCT_LINESTYLE, KILCT_COLOR,
                                                   KILCT_MARKER};
    return c >= 0 && c < 5 ? kinds[c] : KILCT_NONE;
  }
  bool IsEditable(int) const override { return true; }
  bool IsMultipleEditable(int c) const override { return c != 1; }
  const char16_t* GetText(ItemPtr* p, int c) const override { return c == 1 ? of(p).name.c_str() : nullptr; }
  bool SetText(ItemPtr* p, int c, const char16_t* t) const override {
    if (c != 1 || of(p).name == t) return false;
    of(p).name = t;
    return true;
  }
  bool GetCheck(ItemPtr* p, int) const override { return of(p).on; }
  bool SetCheck(ItemPtr* p, int, bool v) const override {
    if (of(p).on == v) return false;
    of(p).on = v;
    return true;
  }
  const shape_line_style& GetLineStyle(ItemPtr* p, int) const override { return of(p).line; }
  const shape_fill_style& GetFillStyle(ItemPtr* p, int) const override { return of(p).fill; }
  bool SetFillStyle(ItemPtr* p, int, const shape_fill_style& s) const override {
    of(p).fill = s;
    return true;
  }
  int GetMarkerType(ItemPtr* p, int) override { return of(p).marker; }
};

struct sink : IKeloItemListCtrlEvent {
  int modified = 0, selection = 0;
  void OnItemsModified(UINT, bool) override { ++modified; }
  void OnSelectionChanged(UINT) override { ++selection; }
};

style_pick_request g_last;
int g_picks = 0;
int colour_picker(CWnd*, style_pick_kind kind, style_pick_request& r) {
  ++g_picks;
  g_last = r;
  if (kind != style_pick_kind::colour) return IDCANCEL;
  r.colour = {0, 128, 255, 200};
  r.no_selection = false;  // a colour was picked
  return IDOK;
}


struct fixture {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "items", wxPoint(30, 30), wxSize(420, 240));
  wxPanel* panel = new wxPanel(frame);
  model m;
  sink events;
  CKeloItemListCtrl list{&m, &events};
  fixture() {
    m.rows = {{u"river"}, {u"road"}, {u"rail"}, {u"park"}};
    m.rows[1].line.code1 = 5;      // no line
    m.rows[2].fill.code1 = 1;      // no colour
    m.rows[3].marker = 11;         // no marker
    m.rows[3].on = true;
    frame->Show();
    EXPECT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, {0, 0, 400, 200}, handle_of(panel), 60));
    list.InitItems(u"On,30;Name,100;Line,80;Colour,80;Marker,60");
    kv_gui::pump(20);
  }
  ~fixture() {
    frame->Destroy();
    kv_gui::pump(10);
  }
  POINT cell_point(int row, int column) {
    RECT b;
    list.GetItemRect(row, &b, LVIR_BOUNDS);
    int x = b.left;
    for (int c = 0; c < column; ++c) x += list.GetColumnWidth(c);
    return {x + list.GetColumnWidth(column) / 2, (b.top + b.bottom) / 2};
  }
  void click(int row, int column, UINT keys = 0) {
    const POINT p = cell_point(row, column);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(static_cast<unsigned>(p.x), static_cast<unsigned>(p.y)));
  }
};

}  // namespace

TEST(ItemListGui, ClicksSelectEditAndToggle) {
  fixture f;
  ASSERT_EQ(f.list.GetItemCount(), 4);
  EXPECT_EQ(f.list.GetColumnCount(), 5);
  // A first click on a text cell only selects the row.
  f.click(0, 1);
  EXPECT_EQ(f.list.CountSelectedItems(), 1);
  EXPECT_EQ(f.list.Editor(), nullptr);
  // The second click opens the editor; Escape keeps the value, Enter applies.
  f.click(0, 1);
  ASSERT_NE(f.list.Editor(), nullptr);
  EXPECT_EQ(f.list.Editor()->GetWindowText(), u"river");
  f.list.Editor()->SetWindowText(u"stream");
  f.list.Editor()->WindowProc(WM_KEYDOWN, VK_ESCAPE, 1);
  kv_gui::pump(20);
  EXPECT_EQ(f.list.Editor(), nullptr);
  EXPECT_EQ(f.m.rows[0].name, u"river");
  f.click(0, 1);
  ASSERT_NE(f.list.Editor(), nullptr);
  f.list.Editor()->SetWindowText(u"stream");
  f.list.Editor()->WindowProc(WM_KEYDOWN, VK_RETURN, 1);
  kv_gui::pump(20);
  EXPECT_EQ(f.m.rows[0].name, u"stream");
  EXPECT_EQ(f.events.modified, 1);

  // A first click on an unselected row's check box selects and toggles it.
  f.click(1, 0);
  EXPECT_TRUE(f.m.rows[1].on);
  EXPECT_EQ(f.list.CountSelectedItems(), 1);
  // With three rows selected, one box sets all three to its opposite.
  f.click(2, 1, MK_CONTROL);
  f.click(3, 1, MK_CONTROL);
  EXPECT_EQ(f.list.CountSelectedItems(), 3);
  f.click(3, 0);  // row 3 is on: all become off
  EXPECT_FALSE(f.m.rows[1].on);
  EXPECT_FALSE(f.m.rows[2].on);
  EXPECT_FALSE(f.m.rows[3].on);
  EXPECT_FALSE(f.m.rows[0].on);
  // A column editable by one row only: a plain selection click.
  f.click(2, 1);
  EXPECT_EQ(f.list.Editor(), nullptr);
  EXPECT_EQ(f.list.CountSelectedItems(), 1);
}

TEST(ItemListGui, ColourCellsThroughThePicker) {
  fixture f;
  const style_picker_fn old = SetStylePicker(&colour_picker);
  kelo_test::at_scope_end restore_picker([old] { SetStylePicker(old); });
  g_picks = 0;
  f.click(2, 3);  // selects
  EXPECT_EQ(g_picks, 0);
  f.click(2, 3);
  ASSERT_EQ(g_picks, 1);
  EXPECT_TRUE(g_last.no_select_button);
  EXPECT_TRUE(g_last.no_selection) << "row 2 has no colour";
  EXPECT_TRUE(g_last.alpha);
  EXPECT_EQ(f.m.rows[2].fill.code1, 0);
  EXPECT_EQ(f.m.rows[2].fill.code2, 40);
  EXPECT_EQ(f.m.rows[2].fill.color.blue, 255);
  EXPECT_EQ(f.m.rows[2].fill.color.alpha, 200);
  EXPECT_EQ(f.events.modified, 1);
  // A picker that cancels changes nothing.
  f.click(2, 2);
  EXPECT_EQ(g_picks, 2);
  EXPECT_EQ(f.events.modified, 1);
}

TEST(ItemListGui, SelectionNoticeOnceAfterABurst) {
  kv_gui::clock_scope clock;
  fixture f;
  for (int r = 0; r < 4; ++r) f.list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
  clock.advance(150);
  EXPECT_EQ(f.events.selection, 0);
  f.list.SetItemState(0, 0, LVIS_SELECTED);
  clock.advance(150);
  EXPECT_EQ(f.events.selection, 0) << "restarted by the last change";
  clock.advance(60);
  EXPECT_EQ(f.events.selection, 1);
  clock.advance(1000);
  EXPECT_EQ(f.events.selection, 1);
}

TEST(ItemListGui, SwatchesAndNoneTextsAsDrawn) {
  ASSERT_TRUE(kv_gui::load_library_texts());
  fixture f;
  f.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  RECT last;
  f.list.GetItemRect(3, &last, LVIR_BOUNDS);
  RECT first;
  f.list.GetItemRect(0, &first, LVIR_BOUNDS);
  image_canvas c(350, last.bottom - first.top);
  c.FillSolidRect(RECT{0, 0, 350, last.bottom - first.top}, RGB(255, 255, 255));
  c.SetViewportOrg(-first.left, -first.top);
  for (int r = 0; r < 4; ++r) {
    DRAWITEMSTRUCT dis;
    dis.itemID = static_cast<UINT>(r);
    dis.hDC = &c;
    f.list.GetItemRect(r, &dis.rcItem, LVIR_BOUNDS);
    dis.itemData = f.list.GetItemData(r);
    f.list.DrawItem(&dis);
  }
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_GUI_TEST_DATA, "item_list_rows", 2, 0.01));
}

TEST(ItemListGui, HeaderPressCommitsTheOpenEditor) {
  fixture f;
  const HWND header = f.list.GetHeaderCtrl();
  ASSERT_TRUE(header);
  EXPECT_EQ(kwin::window_of(header)->GetSize().y, f.list.GetHeaderHeight());
  f.click(1, 1);
  f.click(1, 1);
  ASSERT_NE(f.list.Editor(), nullptr);
  f.list.Editor()->SetWindowText(u"motorway");
  // The desktop's mouse on the header, over the name column's title.
  const POINT title = kwin::ClientToScreen(f.list.GetSafeHwnd(), POINT{60, f.list.GetHeaderHeight() / 2});
  wxUIActionSimulator sim;
  sim.MouseMove(title.x, title.y);
  kv_gui::pump(30);
  sim.MouseClick();
  kv_gui::pump_until([&] { return f.list.Editor() == nullptr; });
  EXPECT_EQ(f.list.Editor(), nullptr);
  EXPECT_EQ(f.m.rows[1].name, u"motorway");
  EXPECT_EQ(f.events.modified, 1);
  // The press selected nothing and left the rows as they were.
  EXPECT_EQ(f.list.CountSelectedItems(), 1);
}

}  // namespace item_list_gui_test
