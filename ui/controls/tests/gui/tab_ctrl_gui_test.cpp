// The tab control: items with texts and application values, selection by a
// click with the parent told, and the item-data helper.
#include <gtest/gtest.h>

#include "platform/ui/tab_ctrl.h"
#include "ui/controls/data_exchange_ex.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace tab_ctrl_gui_test {

using namespace kwin;

namespace {

// Drives a tab control attached to control 1400 of dialog 105 through inserts, item reads and
// writes, a synthetic click and deletions. The dialog subclass stores the code of a WM_NOTIFY
// before handing the message to its base class. The test compares that vector whole after the
// click, so a notification sent earlier by an insert or by SetItem would fail the check too.
class tabs_dialog : public Kelo::CKeloDialog {
 public:
  tabs_dialog() : CKeloDialog(105u, nullptr, false) {}
  std::vector<UINT> notices;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_NOTIFY) notices.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
    return CKeloDialog::WindowProc(msg, wParam, lParam);
  }
};

}  // namespace

TEST(TabCtrlGui, ItemsTextsDataAndSelection) {
  tabs_dialog dlg;
  ASSERT_EQ(dlg.Create(105u, nullptr), 1);
  dlg.GetWxWindow()->Show();
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.SubclassDlgItem(1400, dlg));
  EXPECT_EQ(tabs.InsertItem(0, u"Plane", 11), 0);
  // Position 5 lies past the only item, so the tab is appended and the real index, 1, is returned.
  EXPECT_EQ(tabs.InsertItem(5, u"Rivers", 22), 1);
  EXPECT_EQ(tabs.InsertItem(0, u"Rain", 33), 0);
  EXPECT_EQ(tabs.GetItemCount(), 3);
  EXPECT_EQ(tabs.GetCurSel(), 1) << "the first tab stays selected where it moved";
  EXPECT_EQ(Kelo::GetItemData(tabs, 0), 33u);
  EXPECT_EQ(Kelo::GetItemData(tabs, 2), 22u);
  // An index out of range, above or below, gives 0, the same answer as a stored 0.
  EXPECT_EQ(Kelo::GetItemData(tabs, 3), 0u);
  EXPECT_EQ(Kelo::GetItemData(tabs, -1), 0u);
  TCITEM item;
  item.mask = TCIF_TEXT;
  ASSERT_TRUE(tabs.GetItem(2, item));
  EXPECT_EQ(item.text, u"Rivers");
  item.text = u"Channels";
  // The mask is still TCIF_TEXT, so the lParam in item is not written.
  ASSERT_TRUE(tabs.SetItem(2, item));
  EXPECT_EQ(Kelo::GetItemData(tabs, 2), 22u) << "only the text changed";

  // A click on the first tab selects it and tells the parent.
  wxWindow* w = tabs.GetWxWindow();
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetPosition(wxPoint(8, 8));
  w->ProcessWindowEvent(click);
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_EQ(dlg.notices, (std::vector<UINT>{TCN_SELCHANGE}));
  EXPECT_TRUE(tabs.DeleteItem(0));
  EXPECT_FALSE(tabs.DeleteItem(9));
  EXPECT_EQ(tabs.GetItemCount(), 2);
  dlg.DestroyWindow();
  kv_gui::pump(10);
}

}  // namespace tab_ctrl_gui_test
