// The drop-down list box of the property grid: a first click only selects
// the row, the next opens the list; a choice applies through the edit
// protocol; the list's size, scroll bar and place follow its entries and
// the screen's end; keys move the hot entry within the list.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/property/property_combo.h"
#include "ui/property/property_ctrl.h"

namespace property_combo_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Records the order in which the edit hooks run, so that a test can compare the whole log with the
// sequence it expects. OnPropValidate accepts whatever it is given.
class switch_item : public CKeloPropertyItemImpl {
 public:
  // The item lives as a plain member or local in these tests, yet it is handed over in an
  // intrusive_ptr; the pointer going away must therefore not delete it.
  switch_item() : CKeloPropertyItemImpl(u"switch", not_counted) {}
  const char16_t* TagName() const override { return u"Switch"; }
  CKeloPropertyBool on{false};
  CKeloPropertySelectableInt level{1};
  std::vector<std::string> log;
  void OnPropBeforeEdit(const CKeloPropertyExchange&) override { log.push_back("before_edit"); }
  bool OnPropValidate(const CKeloPropertyExchange&) override {
    log.push_back("validate");
    return true;
  }
  void OnPropAfterEdit(const CKeloPropertyExchange&) override { log.push_back("after_edit"); }
  KELO_DECLARE_PROPERTY_MAP()
};

// The closing row repeats the value 0 of "low"; its null label alone tells it apart.
const KeloPropertyLabelText kLevels[] = {{0, u"low"}, {1, u"middle"}, {2, u"high"}, {0, nullptr}};
const KeloPropertyLabelTable kLevelTable{2, nullptr, kLevels};

KELO_BEGIN_PROPERTY_MAP(switch_item)
KELO_PROPERTY_ENTRY(switch_item, on, u"on", 1, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(switch_item, level, u"level", 2, 0, &kLevelTable, nullptr),
KELO_END_PROPERTY_MAP(switch_item)

struct combo_host {
  wxFrame* frame;
  wxPanel* panel;
  CKeloPropertyCtrl grid;
  switch_item item;
  // The grid is 240 by 60 pixels inside the panel. The position is a parameter so that a test can
  // put the frame near the end of the screen.
  explicit combo_host(wxPoint at = wxPoint(40, 40)) {
    frame = new wxFrame(nullptr, wxID_ANY, "combo", at, wxSize(300, 120));
    panel = new wxPanel(frame);
    frame->Show();
    EXPECT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, {5, 5, 245, 65}, handle_of(panel), 100));
    kv_gui::pump(40);
    grid.SetProperty(intrusive_ptr<CKeloPropertyItemImpl>(&item));
  }
  ~combo_host() {
    // The item is declared after the grid and so is destroyed before it; the grid has to let go of
    // it here, while it still exists.
    grid.SetProperty({});
    frame->Destroy();
    kv_gui::pump(20);
  }
  // Sends the press and the release straight to the grid in its own coordinates, then pumps so
  // that work posted by the click is done before the caller looks.
  void click_value(int row) {
    const RECT r = grid.value_rect(row, false);
    const POINT p{r.left + 8, (r.top + r.bottom) / 2};
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    kv_gui::pump(40);
  }
  // Null when no editor is open, and also when the open editor is not a combo box.
  CKeloPropertyComboBox* box() const { return dynamic_cast<CKeloPropertyComboBox*>(grid.get_item_param()); }
};

}  // namespace

TEST(PropertyComboGui, FirstClickActivatesSecondOpensAndAChoiceApplies) {
  combo_host host;
  host.click_value(0);
  EXPECT_EQ(host.grid.active().value, &host.item.on);
  EXPECT_EQ(host.box(), nullptr);
  host.click_value(0);
  CKeloPropertyComboBox* box = host.box();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetCount(), 2);
  EXPECT_EQ(box->GetText(0), u"True");
  // The flag starts as false and entry 0 is "True", so the current value is entry 1.
  EXPECT_EQ(box->GetCurSel(), 1);
  ASSERT_TRUE(box->list().IsOpen());
  EXPECT_EQ(box->list().visible_rows(), 2);
  EXPECT_EQ(box->list().hot(), 1) << "the current value is highlighted";
  box->SendMessage(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(box->list().hot(), 0);
  // Up has moved the hot entry from 1 to 0, so Return chooses "True". The checks below still use
  // the box, which has to outlive the choice.
  box->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  kv_gui::pump(40);
  EXPECT_TRUE(*host.item.on);
  const std::vector<std::string> expected = {"before_edit", "validate", "after_edit"};
  EXPECT_EQ(host.item.log, expected);
  EXPECT_FALSE(box->list().IsOpen());
}

TEST(PropertyComboGui, ListSizesAndKeys) {
  combo_host host;
  host.grid.select_row(1);
  // This box is built by the test, not by the grid, so its entries can be chosen freely. It is
  // declared after the host and so goes away before the panel it sits on is destroyed.
  CKeloPropertyComboBox box(host.grid, host.item.level);
  ASSERT_TRUE(box.Create({10, 70, 200, 90}, handle_of(host.panel), 1));
  for (int i = 0; i < 3; ++i) box.AddString(u"entry " + std::u16string(1, u'0' + i), i);
  box.OpenList(2);
  ASSERT_TRUE(box.list().IsOpen());
  EXPECT_EQ(box.list().visible_rows(), 3);
  EXPECT_FALSE(box.list().has_scroll_bar());
  box.SendMessage(WM_KEYDOWN, VK_DOWN, 0);  // the last entry stays hot
  EXPECT_EQ(box.list().hot(), 2);
  box.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(box.list().IsOpen());
  // Escape closed the list with entry 2 hot, and the hot entry did not become the selection.
  EXPECT_EQ(box.GetCurSel(), -1);

  // The three earlier entries stay, so the list now holds 25, more than the ten rows it shows at
  // once.
  for (int i = 3; i < 25; ++i) box.AddString(u"entry", i);
  box.OpenList(-1);
  EXPECT_EQ(box.list().visible_rows(), 10);
  EXPECT_TRUE(box.list().has_scroll_bar());
  box.SendMessage(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(box.list().hot(), 24);
  // End scrolls just far enough to put the last entry in the bottom row: 25 - 10 = 15.
  EXPECT_EQ(box.list().top(), 15);
  box.SendMessage(WM_KEYDOWN, VK_HOME, 0);
  box.SendMessage(WM_KEYDOWN, VK_UP, 0);  // the first entry stays hot
  EXPECT_EQ(box.list().hot(), 0);
  EXPECT_EQ(box.list().top(), 0);
  // A click outside the entries does nothing.
  box.list().OnLButtonDown({5, 10 * 1000});
  EXPECT_TRUE(box.list().IsOpen());
  // The list is back at its top, so a point one pixel down lies in the first row and chooses entry
  // 0.
  box.list().OnLButtonDown({5, 1});
  EXPECT_FALSE(box.list().IsOpen());
  EXPECT_EQ(box.GetCurSel(), 0);
}

TEST(PropertyComboGui, ListOpensAboveNearTheScreenBottom) {
  RECT work;
  ASSERT_TRUE(MonitorWorkArea(POINT{100, 100}, work));
  // The frame starts 70 pixels above the end of the work area though it is 120 high, which leaves
  // too little room for three rows below the box.
  combo_host host(wxPoint(40, work.bottom - 70));
  host.grid.select_row(1);
  // select_row has already made the row active, so this single click counts as the second one and
  // opens the list.
  host.click_value(1);
  CKeloPropertyComboBox* box = host.box();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->list().IsOpen());
  const RECT list = box->list().screen_rect();
  const RECT b = box->GetWindowRect();
  // Opened upwards, the list ends exactly where the box begins, without covering it.
  EXPECT_EQ(list.bottom, b.top);
  EXPECT_LT(list.top, b.top);
  EXPECT_EQ(box->GetCount(), 3);
  EXPECT_EQ(box->GetCurSel(), 1);
}

TEST(PropertyComboGui, ListTakesTheMouseInsideAModalDialog) {
  // The grid in a dialog that runs modally, as the configuration dialog
  // does; the pointer is moved and pressed through the X server.
  wxDialog dialog(nullptr, wxID_ANY, "modal", wxPoint(60, 60), wxSize(320, 160));
  wxPanel* panel = new wxPanel(&dialog);
  CKeloPropertyCtrl grid;
  switch_item item;
  // Neither an entry nor the -1 of an empty selection, so the final check also fails if the queued
  // code never ran.
  int chosen = -2;
  bool wasOpen = false;
  // ShowModal does not return until the dialog ends, so the steps are queued first and run from
  // its event loop. They use EXPECT and not ASSERT: a failed ASSERT would leave the lambda before
  // EndModal and the dialog would stay open.
  dialog.CallAfter([&] {
    EXPECT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, {5, 5, 245, 65}, handle_of(panel), 100));
    grid.SetProperty(intrusive_ptr<CKeloPropertyItemImpl>(&item));
    grid.select_row(1);
    CKeloPropertyComboBox box(grid, item.level);
    EXPECT_TRUE(box.Create({10, 70, 200, 90}, handle_of(panel), 1));
    for (int i = 0; i < 3; ++i) box.AddString(u"entry " + std::u16string(1, u'0' + i), i);
    box.OpenList(-1);
    wasOpen = box.list().IsOpen();
    const RECT list = box.list().screen_rect();
    // The list shows its three entries without scrolling, so a third of its height is taken as one
    // row.
    const int row = (list.bottom - list.top) / 3;
    // The pointer onto the third entry until the list has it under the
    // pointer: the list may not be on the screen yet when it first moves.
    wxUIActionSimulator mouse;
    int moves = 0;
    const bool hot = kv_gui::pump_until([&] {
      if (box.list().hot() == 2) return true;
      // The x position alternates by one pixel so that each try is a real movement. The y position
      // is the middle of the third row: with rows 16 high, 2 * 16 + 8 = 40 below the top.
      mouse.MouseMove(list.left + 20 + moves++ % 2, list.top + row * 2 + row / 2);
      return false;
    }, 3000);
    EXPECT_TRUE(hot) << "the list did not follow the pointer";
    mouse.MouseClick();
    kv_gui::pump_until([&] { return !box.list().IsOpen(); }, 3000);
    chosen = box.GetCurSel();
    // The item is destroyed before the grid when the test ends, so it is taken out of the grid
    // first.
    grid.SetProperty({});
    dialog.EndModal(wxID_OK);
  });
  dialog.ShowModal();
  EXPECT_TRUE(wasOpen);
  EXPECT_EQ(chosen, 2) << "a click on an entry of the list chooses it";
}

}  // namespace property_combo_gui_test
