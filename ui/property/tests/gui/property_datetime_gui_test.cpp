// The date-time picker of the property grid: a date row (format 2) stores
// the chosen day at midnight local time through the edit protocol; the
// hour limit reaches the open picker from OnPropBeforeEdit; Escape drops
// the change.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <string>
#include <vector>

#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_editors.h"

using namespace Kelo;
using namespace kwin;

namespace {

class dated_item : public CKeloPropertyItemImpl {
 public:
  dated_item() : CKeloPropertyItemImpl(u"dated", not_counted) {}
  const char16_t* TagName() const override { return u"Dated"; }
  CKeloPropertyDateTime day{systime(2024, 3, 5)};
  CKeloPropertyDateTime duration{systime(milliseconds(3600000))};
  std::vector<std::string> log;
  bool limited = false;
  void OnPropBeforeEdit(const CKeloPropertyExchange& px) override {
    log.push_back("before_edit");
    limited = CKeloPropertyDateTime::SetMaxHours(px, 20000);
  }
  bool OnPropValidate(const CKeloPropertyExchange& px) override {
    CKeloPropertyDateTime pending;
    log.push_back(PX_GetValue(px, pending) ? "validate " + std::to_string(pending->value()) : "validate");
    return true;
  }
  void OnPropAfterEdit(const CKeloPropertyExchange&) override { log.push_back("after_edit"); }
  KELO_DECLARE_PROPERTY_MAP()
};

KELO_BEGIN_PROPERTY_MAP(dated_item)
KELO_PROPERTY_ENTRY(dated_item, day, u"day", 1, 2, 0, nullptr),
KELO_PROPERTY_ENTRY(dated_item, duration, u"duration", 2, 5, 0, nullptr),
KELO_END_PROPERTY_MAP(dated_item)

}  // namespace

TEST(PropertyDateTimeGui, DateRowStoresMidnightThroughTheProtocol) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "dates", wxPoint(40, 40), wxSize(300, 120));
  wxPanel* panel = new wxPanel(frame);
  frame->Show();
  CKeloPropertyCtrl grid;
  ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, {5, 5, 255, 65}, handle_of(panel), 100));
  kv_gui::pump(40);
  dated_item item;
  grid.SetProperty(intrusive_ptr<CKeloPropertyItemImpl>(&item));
  const RECT r = grid.value_rect(0, false);
  grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 5, r.top + 5));
  grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.left + 5, r.top + 5));
  kv_gui::pump(30);
  auto* picker = dynamic_cast<CKeloPropertyDateTimeCtrl*>(grid.get_item_param());
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(item.limited);
  EXPECT_EQ(picker->max_hours(), 9999);
  EXPECT_EQ(picker->GetDisplayText(), u"2024/03/05");
  dt d = systime(2024, 3, 5).localtime();
  d.day = 9;
  d.hour = 13;  // the format keeps the date only
  ASSERT_TRUE(picker->SetTime(d));
  item.day.OnDeactivate(grid, false);
  EXPECT_EQ(*item.day, systime(2024, 3, 9));
  const std::vector<std::string> expected = {"before_edit", "validate " + std::to_string(systime(2024, 3, 9).value()),
                                             "after_edit"};
  EXPECT_EQ(item.log, expected);

  // Escape drops a change; the duration format opens no picker.
  item.log.clear();
  grid.SendMessage(WM_KEYDOWN, VK_TAB, 0);
  picker = dynamic_cast<CKeloPropertyDateTimeCtrl*>(grid.get_item_param());
  ASSERT_NE(picker, nullptr);
  d.day = 20;
  picker->SetTime(d);
  item.day.OnDeactivate(grid, true);
  EXPECT_EQ(*item.day, systime(2024, 3, 9));
  grid.select_row(1);
  EXPECT_FALSE(item.duration.OnKeyDown(grid, VK_TAB, 1, 0) && grid.get_item_param());
  grid.SetProperty({});
  frame->Destroy();
  kv_gui::pump(20);
}
