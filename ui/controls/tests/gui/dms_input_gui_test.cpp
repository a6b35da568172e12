// The degrees-minutes-seconds input on a date-time picker: the picker format
// built from the callback fields, typing in the fields (latitude and
// longitude limits, the hemisphere letters), the spin child stepping the
// field, the change notification only when enabled, the valid flag refused
// with the focus; and the labelled date-time control: its layout, its
// change and right-click notifications and a value within the same minute;
// the look of a latitude and a longitude field against a kept picture.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/ui/date_time_ctrl.h"
#include "platform/ui/refusal_tip.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/controls/dms_input_ctrl.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace dms_input_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// The panel of a frame, bound to an object that records notifications.
class notified_panel : public CWnd {
 public:
  std::vector<UINT> codes;
  std::int64_t last_value = 0;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_NOTIFY) {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      codes.push_back(h->code);
      if (h->code == CKeloDateTimeCtrl::DTN_KELO_CHANGED)
        last_value = reinterpret_cast<const CKeloDateTimeCtrl::NMKELODATETIME*>(lParam)->value;
      return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  int count(UINT code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
};

struct owner_frame {
  wxFrame* frame;
  wxPanel* panel;
  notified_panel object;
  owner_frame() {
    frame = new wxFrame(nullptr, wxID_ANY, "dms", wxPoint(30, 30), wxSize(420, 200));
    panel = new wxPanel(frame);
    object.Attach(panel);
    frame->Show();
    kv_gui::pump(30);
  }
  ~owner_frame() {
    object.Detach();
    frame->Destroy();
    kv_gui::pump(10);
  }
  HWND hwnd() const { return handle_of(panel); }
};

// A picker as a dialog would have it, bound to the control by subclassing.
void make_picker(CKeloDmsInputCtrl& ctrl, HWND parent, int id, DWORD style, const RECT& r) {
  CDateTimeCtrl maker;
  ASSERT_TRUE(maker.CreateEx(0, u"SysDateTimePick32", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, r, parent, id));
  const HWND h = maker.GetSafeHwnd();
  maker.Detach();
  ASSERT_TRUE(ctrl.SubclassWindow(h));
  kv_gui::pump(20);  // the posted set-up
}

double deg(double d) { return d * std::numbers::pi / 180.0; }

// A key as the picker hands it on (the toolkit's key events take the same way).
void type(CKeloDmsInputCtrl& ctrl, UINT vk) { ctrl.SendMessage(WM_KEYDOWN, vk, 1); }

}  // namespace

TEST(DmsInputGui, FormatAndFieldTexts) {
  owner_frame owner;
  CKeloDmsInputCtrl lat(u"", u"");
  make_picker(lat, owner.hwnd(), 70, 0, {10, 10, 200, 32});
  EXPECT_TRUE(lat.IsLatitude());
  EXPECT_EQ(lat.MaxDegrees(), 90);
  EXPECT_NE(lat.picker_format().find(u"'X'"), std::u16string::npos) << "degrees: one X";
  EXPECT_NE(lat.picker_format().find(u"XXXXX"), std::u16string::npos) << "hemisphere: five";
  lat.SetValue({deg(-35.5)});
  EXPECT_EQ(lat.fields().value(0), 35);
  EXPECT_EQ(lat.fields().value(1), 30);
  EXPECT_EQ(lat.fields().value(4), 1);
  const std::u16string shown = lat.GetDisplayText();
  EXPECT_NE(shown.find(u" 35\u00B0"), std::u16string::npos) << Kelo::to_utf8(shown);
  EXPECT_NE(shown.find(u". 000"), std::u16string::npos) << "thousandths zero-padded";
  EXPECT_EQ(shown.back(), u'S');

  CKeloDmsInputCtrl lon(u"", u"Nord;Sud;Est;West");
  make_picker(lon, owner.hwnd(), 71, DTS_LONGDATEFORMAT, {10, 40, 200, 62});
  EXPECT_FALSE(lon.IsLatitude()) << "the long-date bit asks for a longitude";
  EXPECT_EQ(lon.MaxDegrees(), 180);
  lon.SetValue({deg(139.75)});
  EXPECT_NE(lon.GetDisplayText().find(u"Est"), std::u16string::npos);
  lon.SetValid(false);
  EXPECT_FALSE(lon.IsValid());
  EXPECT_EQ(lon.fields().value(0), 0);
  const std::u16string empty = lon.GetDisplayText();
  EXPECT_EQ(empty.find(u"Est"), std::u16string::npos) << "an invalid control shows no fields";
}

// A dialog paints its fields before the toolkit delivers the posted set-up:
// the picker must already show degrees then, not its own date.
TEST(DmsInputGui, DegreesShowBeforeThePostedSetUp) {
  owner_frame owner;
  CDateTimeCtrl maker;
  ASSERT_TRUE(maker.CreateEx(0, u"SysDateTimePick32", u"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 32}, owner.hwnd(), 72));
  const HWND h = maker.GetSafeHwnd();
  maker.Detach();
  CKeloDmsInputCtrl lat(u"", u"");
  ASSERT_TRUE(lat.SubclassWindow(h));
  EXPECT_FALSE(lat.picker_format().empty());
  const std::u16string shown = lat.GetDisplayText();
  EXPECT_NE(shown.find(u"\u00B0"), std::u16string::npos) << Kelo::to_utf8(shown);
  EXPECT_EQ(shown.find(u"/"), std::u16string::npos) << Kelo::to_utf8(shown);
  ASSERT_TRUE(kv_gui::posted_handled(window_of(h))) << "the posted set-up did not run";
  EXPECT_EQ(lat.GetDisplayText(), shown) << "the posted set-up changes nothing more";
}

TEST(DmsInputGui, TypingInTheFields) {
  owner_frame owner;
  CKeloDmsInputCtrl lat(u"", u""), lon(u"", u"");
  make_picker(lat, owner.hwnd(), 72, 0, {10, 10, 200, 32});
  make_picker(lon, owner.hwnd(), 73, DTS_LONGDATEFORMAT, {10, 40, 200, 62});
  lat.EnableNotification(true);
  wxUIActionSimulator sim;

  SetFocus(lat.GetSafeHwnd());
  kv_gui::pump(20);
  // The first key comes from the keyboard, the others straight to the picker.
  sim.Char('1');
  ASSERT_TRUE(kv_gui::pump_until([&] { return lat.fields().value(0) == 1; }));
  type(lat, '2');
  EXPECT_EQ(lat.fields().value(0), 12);
  type(lat, '3');
  EXPECT_EQ(lat.fields().value(0), 3) << "123 exceeds 90: 3 starts afresh";
  EXPECT_GE(owner.object.count(CKeloDmsInputCtrl::DMSN_CHANGED), 3);

  // Right ends the typing and moves to minutes: 9, then 9 again (99 > 59).
  type(lat, VK_RIGHT);
  EXPECT_EQ(lat.fields().typed_field(), dms_input_fields::none);
  type(lat, '9');
  type(lat, '9');
  EXPECT_EQ(lat.fields().value(1), 9);
  // On to the hemisphere: S takes the second letter, E is no latitude letter.
  type(lat, VK_RIGHT);
  type(lat, VK_RIGHT);
  type(lat, VK_RIGHT);
  type(lat, 'S');
  EXPECT_EQ(lat.fields().value(4), 1);
  type(lat, 'E');
  EXPECT_EQ(lat.fields().value(4), 1);
  type(lat, 'N');
  EXPECT_EQ(lat.fields().value(4), 0);

  // SetValid(false) is refused while the control has the focus.
  lat.SetValid(false);
  EXPECT_TRUE(lat.IsValid());
  EXPECT_EQ(lat.fields().value(0), 3);

  SetFocus(lon.GetSafeHwnd());
  kv_gui::pump(20);
  const int before = owner.object.count(CKeloDmsInputCtrl::DMSN_CHANGED);
  for (UINT k : {'1', '2', '3'}) type(lon, k);
  EXPECT_EQ(lon.fields().value(0), 123) << "longitude goes on to three digits";
  EXPECT_EQ(owner.object.count(CKeloDmsInputCtrl::DMSN_CHANGED), before) << "notification off";
}

TEST(DmsInputGui, SpinChildStepsTheField) {
  owner_frame owner;
  CKeloDmsInputCtrl lat(u"", u"");
  make_picker(lat, owner.hwnd(), 74, DTS_UPDOWN, {10, 10, 220, 34});
  lat.SetValue({deg(10.0)});
  SetFocus(lat.GetSafeHwnd());
  kv_gui::pump(20);
  const HWND spin = GetDlgItem(lat.GetSafeHwnd(), DTP_SPIN_ID);
  ASSERT_TRUE(spin);
  CWnd view;
  view.UseHandle(spin);
  const RECT sr = view.GetClientRect();
  const POINT up = ClientToScreen(spin, {sr.right / 2, sr.bottom / 4});
  wxUIActionSimulator sim;
  sim.MouseMove(up.x, up.y);
  kv_gui::pump(20);
  sim.MouseClick();
  ASSERT_TRUE(kv_gui::pump_until([&] { return lat.fields().value(0) == 11; }, 2000)) << lat.fields().value(0);
  const POINT down = ClientToScreen(spin, {sr.right / 2, sr.bottom * 3 / 4});
  sim.MouseMove(down.x, down.y);
  kv_gui::pump(600);  // no double click
  sim.MouseClick();
  EXPECT_TRUE(kv_gui::pump_until([&] { return lat.fields().value(0) == 10; }, 2000)) << lat.fields().value(0);
}

TEST(DateTimeCtrlGui, LayoutNotificationsAndMinutes) {
  owner_frame owner;
  CKeloDateTimeCtrl dt;
  const CKeloDateTimeCtrl::format f = CKeloDateTimeCtrl::format_datetime;
  const int width = CKeloDateTimeCtrl::calc_width(f, true, false, u"");
  ASSERT_TRUE(dt.create({10, 10, 10 + width + 60, 40}, owner.hwnd(), 80));
  const RECT picker = dt.GetWindowRect(), label = dt.label().GetWindowRect();
  EXPECT_NEAR(label.right, picker.left, 1) << "the picker starts at the label's right (its theme border aside)";
  EXPECT_EQ(label.right - label.left, 60) << "the label takes what the picker leaves";
  EXPECT_EQ(CKeloDateTimeCtrl::calc_width(f, true, false, u"Start") > width, true);
  EXPECT_EQ(CKeloDateTimeCtrl::calc_width(f, false, false, u"Start"), width);
  EXPECT_EQ(dt.GetDisplayText().size(), 16u) << Kelo::to_utf8(dt.GetDisplayText());

  const systime t(2024, 7, 1, 9, 30, 0, 0);
  EXPECT_TRUE(dt.set_datetime(t));
  EXPECT_NE(dt.GetDisplayText().find(u"2024/07/01 09:30"), std::u16string::npos);
  // Within the same minute the picker is left alone; the value is kept.
  SYSTEMTIME other{};
  other.year = 2001;
  other.month = 2;
  other.day = 3;
  dt.SetTime(other);
  EXPECT_TRUE(dt.set_datetime(systime(t.value() + 20000)));
  EXPECT_EQ(dt.get_datetime().value(), t.value() + 20000);
  EXPECT_NE(dt.GetDisplayText().find(u"2001/02/03"), std::u16string::npos);

  // Typing in the picker tells the parent the new value.
  SetFocus(dt.GetSafeHwnd());
  kv_gui::pump(20);
  wxUIActionSimulator sim;
  sim.Char(WXK_UP);
  ASSERT_TRUE(kv_gui::pump_until([&] { return owner.object.count(CKeloDateTimeCtrl::DTN_KELO_CHANGED) == 1; }));
  EXPECT_EQ(owner.object.count(DTN_DATETIMECHANGE), 0) << "the picker's own notification stays with the control";
  EXPECT_EQ(owner.object.last_value, dt.get_datetime().value());
  EXPECT_EQ(dt.get_datetime().localtime().year, 2002);

  // A right-click reaches the parent as NM_RCLICK.
  const RECT r = dt.GetWindowRect();
  sim.MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  kv_gui::pump(20);
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(kv_gui::pump_until([&] { return owner.object.count(NM_RCLICK) == 1; }, 2000));

  EXPECT_FALSE(dt.EnableWindow(false));
  EXPECT_FALSE(IsWindowEnabled(dt.label().GetSafeHwnd()));
  EXPECT_TRUE(dt.EnableWindow(true));
}

// Digits typed into the picker's fields: what the field shows and keeps.
// A field takes the digits once they make a whole value (or leave none to
// wait for); a value the field cannot take is refused with what it takes,
// and the field keeps its value.
TEST(DateTimeCtrlGui, TypedDigitsAreTheFieldsValueOrRefused) {
  owner_frame owner;
  CKeloDateTimeCtrl dt;
  ASSERT_TRUE(dt.create({10, 10, 10 + CKeloDateTimeCtrl::calc_width(CKeloDateTimeCtrl::format_datetime, false, false,
                                                                      u""), 40},
                        owner.hwnd(), 80));
  const struct {
    int right;  // Right presses from the year to the field
    const char* keys;
    const char16_t* shown;
    const char16_t* refused;  // the tip, or null
  } rows[] = {
      {1, "06", u"2024/06/15 09:30", nullptr},
      {1, "2", u"2024/02/15 09:30", nullptr},
      {1, "1", u"2024/1/15 09:30", nullptr},  // waits for a second digit
      {1, "12", u"2024/12/15 09:30", nullptr},
      {1, "13", u"2024/07/15 09:30", u"Please enter an integer between 1 and 12."},
      {1, "00", u"2024/07/15 09:30", u"Please enter an integer between 1 and 12."},
      {2, "4", u"2024/07/04 09:30", nullptr},
      {2, "31", u"2024/07/31 09:30", nullptr},
      {0, "2031", u"2031/07/15 09:30", nullptr},
      {0, "6", u"6/07/15 09:30", nullptr},  // waits for more digits
      {0, "6\x1b", u"2024/07/15 09:30", nullptr},  // Escape drops them
      {0, "6>", u"2024/07/15 09:30", u"Please enter an integer between 1601 and 9999."},
      {3, "25", u"2024/07/15 09:30", u"Please enter an integer between 0 and 23."},
      {4, "7", u"2024/07/15 09:07", nullptr},
  };
  const systime start(2024, 7, 15, 9, 30, 0, 0);
  for (const auto& r : rows) {
    dt.set_datetime(systime(0));
    dt.set_datetime(start);
    HideRefusalTip();
    SetFocus(dt.GetSafeHwnd());
    kv_gui::pump(10);
    dt.SendMessage(WM_KEYDOWN, VK_LEFT, 1);  // to the year
    dt.SendMessage(WM_KEYDOWN, VK_LEFT, 1);
    dt.SendMessage(WM_KEYDOWN, VK_LEFT, 1);
    dt.SendMessage(WM_KEYDOWN, VK_LEFT, 1);
    for (int i = 0; i < r.right; ++i) dt.SendMessage(WM_KEYDOWN, VK_RIGHT, 1);
    for (const char* k = r.keys; *k; ++k)
      dt.SendMessage(WM_KEYDOWN, *k == '>' ? VK_RIGHT : *k == 0x1b ? VK_ESCAPE : UINT(*k), 1);
    kv_gui::pump(10);
    const std::string what = std::to_string(r.right) + " " + r.keys;
    EXPECT_TRUE(dt.GetDisplayText() == r.shown) << what << ": " << Kelo::to_utf8(dt.GetDisplayText());
    EXPECT_EQ(RefusalTipText(), r.refused ? std::u16string(r.refused) : std::u16string()) << what;
    dt.SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);  // digits still waiting go
  }
  HideRefusalTip();
}

TEST(DmsInputGui, FieldsLook) {
  owner_frame owner;
  CKeloDmsInputCtrl lat(u"", u""), lon(u"", u"");
  make_picker(lat, owner.hwnd(), 72, 0, {10, 10, 200, 32});
  make_picker(lon, owner.hwnd(), 73, DTS_LONGDATEFORMAT, {10, 40, 200, 62});
  lat.SetValue({deg(-35.5)});
  lon.SetValue({deg(139.745)});
  image_canvas c(190, 50);
  c.FillSolidRect(RECT{0, 0, 190, 50}, RGB(255, 255, 255));
  int top = 2;
  for (CKeloDmsInputCtrl* field : {&lat, &lon}) {
    wxBitmap shot(190, 22, 24);
    {
      wxMemoryDC mem(shot);
      mem.SetBackground(*wxWHITE_BRUSH);
      mem.Clear();
      ASSERT_TRUE(PaintDateTimePicker(field->GetSafeHwnd(), mem));
    }
    const wxImage image = shot.ConvertToImage();
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 190; ++x)
        c.SetPixel(x, top + y, RGB(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)));
    top += 25;
  }
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_GUI_TEST_DATA, "dms_fields"));
}

}  // namespace dms_input_gui_test
