// The date-time picker of the property grid: a date row (format 2) stores
// the chosen day at midnight local time through the edit protocol; the
// hour limit reaches the open picker from OnPropBeforeEdit; Escape drops
// the change. Duration rows (formats 5 and 6) edit whole hours in a field
// as wide as their digits, by keys and by the picker's arrows.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "platform/ui/spin_ctrl.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_editors.h"

namespace property_datetime_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Logs the hooks as they run and passes an hour limit to the picker from OnPropBeforeEdit.
// Validation logs the value about to be stored, which shows what the picker hands over before the
// datum changes.
class dated_item : public CKeloPropertyItemImpl {
 public:
  dated_item() : CKeloPropertyItemImpl(u"dated", not_counted) {}
  const char16_t* TagName() const override { return u"Dated"; }
  CKeloPropertyDateTime day{systime(2024, 3, 5)};
  CKeloPropertyDateTime duration{systime(milliseconds(3600000))};
  // 5 hours, 2 minutes and 3 seconds, that is 18,123 seconds or 18,123,000 milliseconds.
  CKeloPropertyDateTime seconds{systime(milliseconds(((5 * 60 + 2) * 60 + 3) * 1000))};
  std::vector<std::string> log;
  // Keeps the answer of SetMaxHours, so a test can tell that the limit was taken and not just that
  // the hook ran.
  bool limited = false;
  // Deliberately above 9999, the largest limit the picker takes; a test that needs a lower one
  // sets it before opening the row, since the hook passes it on at that moment.
  int max_hours = 20000;
  void OnPropBeforeEdit(const CKeloPropertyExchange& px) override {
    log.push_back("before_edit");
    limited = CKeloPropertyDateTime::SetMaxHours(px, max_hours);
  }
  bool OnPropValidate(const CKeloPropertyExchange& px) override {
    // The new value is read through the exchange because the item's own member still holds the old
    // one during validation. If it cannot be read, the log gets the bare word.
    CKeloPropertyDateTime pending;
    log.push_back(PX_GetValue(px, pending) ? "validate " + std::to_string(pending->value()) : "validate");
    return true;
  }
  void OnPropAfterEdit(const CKeloPropertyExchange&) override { log.push_back("after_edit"); }
  KELO_DECLARE_PROPERTY_MAP()
};

// The fifth argument is the row's format: 2 for a date, 5 for hours and minutes, 6 for hours,
// minutes and seconds.
KELO_BEGIN_PROPERTY_MAP(dated_item)
KELO_PROPERTY_ENTRY(dated_item, day, u"day", 1, 2, 0, nullptr),
KELO_PROPERTY_ENTRY(dated_item, duration, u"duration", 2, 5, 0, nullptr),
KELO_PROPERTY_ENTRY(dated_item, seconds, u"seconds", 3, 6, 0, nullptr),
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
  // One click is enough to open the picker on this row, unlike a drop-down row, where the first
  // click just selects.
  grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 5, r.top + 5));
  grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.left + 5, r.top + 5));
  kv_gui::pump(30);
  auto* picker = dynamic_cast<CKeloPropertyDateTimeCtrl*>(grid.get_item_param());
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(item.limited);
  // The hook asked for 20000 hours and the picker holds 9999.
  EXPECT_EQ(picker->max_hours(), 9999);
  EXPECT_EQ(picker->GetDisplayText(), u"2024/03/05");
  // Starting from a complete local time keeps the other fields valid; just the day and the hour
  // are changed.
  dt d = systime(2024, 3, 5).localtime();
  d.day = 9;
  d.hour = 13;  // the format keeps the date only
  ASSERT_TRUE(picker->SetTime(d));
  // The second argument says whether to cancel: false applies the picker's time, true further down
  // drops it.
  item.day.OnDeactivate(grid, false);
  EXPECT_EQ(*item.day, systime(2024, 3, 9));
  // The hook is already given midnight of the 9th, so the 13 hours are dropped before validation
  // and not when storing.
  const std::vector<std::string> expected = {"before_edit", "validate " + std::to_string(systime(2024, 3, 9).value()),
                                             "after_edit"};
  EXPECT_EQ(item.log, expected);

  // Escape drops a change.
  item.log.clear();
  // Tab on the grid opens the editor of the row that is still active. The picker is fetched again,
  // because the earlier pointer belongs to an edit that has ended.
  grid.SendMessage(WM_KEYDOWN, VK_TAB, 0);
  picker = dynamic_cast<CKeloPropertyDateTimeCtrl*>(grid.get_item_param());
  ASSERT_NE(picker, nullptr);
  d.day = 20;
  picker->SetTime(d);
  item.day.OnDeactivate(grid, true);
  // Day 20 was set in the picker but cancelled, so the 9th from the first edit remains.
  EXPECT_EQ(*item.day, systime(2024, 3, 9));
  grid.SetProperty({});
  frame->Destroy();
  kv_gui::pump(20);
}

namespace {

constexpr std::int64_t hour_ms = 3600000;

// Shared by the duration tests: a frame with a grid showing a dated_item, and helpers that open a
// row and drive its picker by messages.
struct duration_host {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "durations", wxPoint(40, 40), wxSize(300, 140));
  wxPanel* panel = new wxPanel(frame);
  CKeloPropertyCtrl grid;
  dated_item item;
  duration_host() {
    frame->Show();
    grid.Create(WS_CHILD | WS_VISIBLE, {5, 5, 255, 95}, handle_of(panel), 100);
    kv_gui::pump(40);
    grid.SetProperty(intrusive_ptr<CKeloPropertyItemImpl>(&item));
  }
  ~duration_host() {
    // The item is declared after the grid and would be gone first, so the grid is emptied while
    // both are alive.
    grid.SetProperty({});
    frame->Destroy();
    kv_gui::pump(20);
  }
  // Selects the row and opens its editor with Tab. The result is null if the editor did not open
  // or is not a date-time picker.
  CKeloPropertyDateTimeCtrl* open(int row) {
    grid.select_row(row);
    grid.SendMessage(WM_KEYDOWN, VK_TAB, 0);
    kv_gui::pump(30);
    return dynamic_cast<CKeloPropertyDateTimeCtrl*>(grid.get_item_param());
  }
  // The message goes straight to the picker, so these steps do not depend on which window has the
  // keyboard focus.
  static void key(CKeloPropertyDateTimeCtrl* picker, UINT vk) { picker->SendMessage(WM_KEYDOWN, vk, 1); }
  // Plays the part of the up-down control by sending its UDN_DELTAPOS notification. A positive
  // delta raises the field, a negative one lowers it. SendMessage returns after the message is
  // handled, so the structure can live on the stack.
  static void arrow(CKeloPropertyDateTimeCtrl* picker, int delta) {
    NMUPDOWN n;
    n.hdr = {HWND{}, static_cast<std::uintptr_t>(DTP_SPIN_ID), UDN_DELTAPOS};
    n.iDelta = delta;
    picker->SendMessage(WM_NOTIFY, DTP_SPIN_ID, reinterpret_cast<LPARAM>(&n));
  }
};

}  // namespace

TEST(PropertyDateTimeGui, DurationHoursFieldFollowsKeysArrowsAndTheLimit) {
  duration_host host;
  *host.item.duration = systime(milliseconds(100 * hour_ms + 30 * 60000 + 999));
  CKeloPropertyDateTimeCtrl* picker = host.open(1);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->GetDisplayText(), u"100:30");
  EXPECT_EQ(picker->hour_digits(), 3);
  EXPECT_NE(GetWindowStyle(picker->GetSafeHwnd()) & DTS_UPDOWN, 0u);

  // Keys on the hour field; minutes stay.
  struct step {
    UINT key;
    const char16_t* shown;
    int digits;
  };
  // The steps build on one another, each starting from the text the last one left. Typing '4' and
  // then 0x62 gives 4 * 10 + 2 = 42, and Backspace goes back to 4. After '0' makes 40, Up gives 41
  // and ends the typing, so '7' replaces the hours instead of making 417. The last column is the
  // field's width, which shrinks from four digits to one when 9999 becomes 0.
  const step keys[] = {
      {VK_END, u"9999:30", 4}, {VK_UP, u"9999:30", 4},  {0x6D, u"9998:30", 4}, {VK_HOME, u"0:30", 1},
      {VK_DOWN, u"0:30", 1},   {0x6B, u"1:30", 1},      {VK_UP, u"2:30", 1},
      // Digits type the hours: the first replaces them, the next append;
      // Backspace takes the last back; another key ends the typing.
      {'4', u"4:30", 1},       {0x62, u"42:30", 2},     {VK_BACK, u"4:30", 1},
      {'0', u"40:30", 2},      {VK_UP, u"41:30", 2},    {'7', u"7:30", 1},
  };
  for (const step& k : keys) {
    host.key(picker, k.key);
    EXPECT_EQ(picker->GetDisplayText(), k.shown) << k.key;
    EXPECT_EQ(picker->hour_digits(), k.digits) << k.key;
  }

  // The arrows step the hours on the hour field (once per click), the
  // minutes on the minute field, never below 0.
  host.key(picker, VK_HOME);
  host.key(picker, '2');
  host.arrow(picker, 1);
  EXPECT_EQ(picker->GetDisplayText(), u"3:30");
  // Four steps down from 3 pass through 2, 1 and 0; the fourth finds 0 and changes nothing, nor
  // does it borrow from the minutes.
  host.arrow(picker, -1);
  host.arrow(picker, -1);
  host.arrow(picker, -1);
  host.arrow(picker, -1);
  EXPECT_EQ(picker->GetDisplayText(), u"0:30");
  // Right moves from the hours to the minutes, so the same arrow now adds a minute.
  host.key(picker, VK_RIGHT);
  host.arrow(picker, 1);
  EXPECT_EQ(picker->GetDisplayText(), u"0:31");

  // Applying stores the duration in milliseconds (the second's fraction dropped).
  host.item.duration.OnDeactivate(host.grid, false);
  // The hours were 0 and the minutes 31, so 1,860,000 milliseconds are stored; the 999
  // milliseconds of the starting value are gone.
  EXPECT_EQ(host.item.duration->value(), 31 * 60000);

  // A hook's limit bounds End and the arrows; a longer duration is shown as it is.
  host.item.max_hours = 120;
  *host.item.duration = systime(milliseconds(119 * hour_ms));
  picker = host.open(1);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->max_hours(), 120);
  // The first step goes from 119 to 120, and the second is held at the limit.
  host.arrow(picker, 1);
  host.arrow(picker, 1);
  EXPECT_EQ(picker->GetDisplayText(), u"120:00");
  // Home goes to 0 first, so the 120 that follows can come from End alone.
  host.key(picker, VK_HOME);
  host.key(picker, VK_END);
  EXPECT_EQ(picker->GetDisplayText(), u"120:00");
  // Typed hours stop at the limit: a digit that would pass it starts again.
  host.key(picker, '9');
  host.key(picker, '9');
  EXPECT_EQ(picker->GetDisplayText(), u"99:00");
  // A third 9 would make 999, above the limit of 120, so the typing starts over with 9.
  host.key(picker, '9');
  EXPECT_EQ(picker->GetDisplayText(), u"9:00");
  host.item.duration.OnDeactivate(host.grid, true);
  // The shown 9:00 was cancelled, so the 119 hours set before opening are still there.
  EXPECT_EQ(host.item.duration->value(), 119 * hour_ms);

  // Format 6 shows seconds too.
  picker = host.open(2);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->GetDisplayText(), u"5:02:03");
  EXPECT_EQ(picker->hour_digits(), 1);
  host.key(picker, VK_UP);
  host.item.seconds.OnDeactivate(host.grid, false);
  // Up changed 5:02:03 to 6:02:03, so 21,723 seconds are stored; with this format the seconds are
  // kept.
  EXPECT_EQ(host.item.seconds->value(), ((6 * 60 + 2) * 60 + 3) * 1000);
}

TEST(PropertyDateTimeGui, ClickingTheArrowsKeepsThePickerOpen) {
  duration_host host;
  *host.item.duration = systime(milliseconds(7 * hour_ms));
  CKeloPropertyDateTimeCtrl* picker = host.open(1);
  ASSERT_NE(picker, nullptr);
  // The click below is a real one and may move the focus. Waiting until the picker has it makes
  // sure the test covers that case.
  ASSERT_TRUE(kv_gui::pump_until([&] { return GetFocus() == picker->GetSafeHwnd(); }, 1500));
  wxWindow* spin = picker->GetWxWindow()->FindWindow(DTP_SPIN_ID);
  ASSERT_NE(spin, nullptr);
  // Two pixels below the top edge, at half the width, lies on the upper arrow.
  const wxPoint upper = spin->ClientToScreen(wxPoint(spin->GetClientSize().x / 2, 2));
  wxUIActionSimulator sim;
  sim.MouseMove(upper);
  kv_gui::pump(30);
  sim.MouseClick();
  ASSERT_TRUE(kv_gui::pump_until([&] { return picker->GetDisplayText() == u"8:00"; }, 1500))
      << to_utf8(picker->GetDisplayText());
  // Gives a late focus change time to arrive; if it closed the editor, the next check would see
  // it.
  kv_gui::pump(60);
  EXPECT_EQ(host.grid.get_item_param(), picker);
  host.item.duration.OnDeactivate(host.grid, false);
  EXPECT_EQ(host.item.duration->value(), 8 * hour_ms);
}

TEST(PropertyDateTimeGui, HoursSinceTheOriginAndBack) {
  // A date with its distance from the start of 1900, split into whole hours and the milliseconds
  // left over. The fields of dt run year, month, day of the week, day, hour, minute, second,
  // millisecond.
  struct hours_case {
    dt st;
    std::int64_t hours;
    int remainder;
  };
  // January 5th at 4:00 is 4 * 24 + 4 = 100 hours after the origin, and 1 second and 2
  // milliseconds leave 1002. February 21st of 1901 is 365 + 31 + 20 = 416 days on, so 416 * 24 +
  // 15 = 9999, the picker's upper limit.
  const hours_case cases[] = {
      {{1900, 1, 0, 1, 0, 0, 0, 0}, 0, 0},
      {{1900, 1, 0, 1, 5, 30, 0, 0}, 5, 30 * 60000},
      {{1900, 1, 0, 5, 4, 0, 1, 2}, 100, 1002},
      {{1901, 2, 0, 21, 15, 0, 0, 0}, 9999, 0},
  };
  for (const hours_case& c : cases) {
    // Starts at a value no case expects, so a remainder that is never written shows up as a
    // failure.
    int remainder = -1;
    EXPECT_EQ(CKeloPropertyDateTimeCtrl::to_hours(c.st, remainder), c.hours);
    EXPECT_EQ(remainder, c.remainder);
    dt back;
    // The way back has to give the same date, so a duration survives being shown in the picker and
    // read again.
    CKeloPropertyDateTimeCtrl::to_system_time(back, c.hours, c.remainder);
    EXPECT_EQ(Compare(back, c.st), 0) << c.hours;
  }
  CKeloString text;
  // The hours run on past 24 instead of turning into days, while minutes and seconds are padded to
  // two digits.
  CKeloPropertyDateTimeCtrl::get_text(systime(milliseconds(100 * hour_ms + 5 * 60000 + 7000)), 6, text);
  EXPECT_EQ(std::u16string(text.GetString()), u"100:05:07");
  // X stands where the count of hours goes; the rest is an ordinary time pattern.
  EXPECT_EQ(CKeloPropertyDateTimeCtrl::get_fmt_string(5), u"X:mm");
  EXPECT_EQ(CKeloPropertyDateTimeCtrl::get_fmt_string(6), u"X:mm:ss");
}

}  // namespace property_datetime_gui_test
