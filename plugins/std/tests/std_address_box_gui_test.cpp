// The address box: its text over the address in a field that can be
// selected and copied but not changed, the address selected and focused
// when it opens, and OK or Escape closing it; a reference picture of it.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/ui/canvas.h"
#include "plugins/std/std_address_box.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/tests/scripted_dialogs.h"

namespace std_address_box_gui_test {

using namespace Kelo;
using std_plugin::ShowAddressBox;

namespace {

template <class T>
T* child_of(wxWindow* w) {
  for (wxWindow* c : w->GetChildren())
    if (auto* t = dynamic_cast<T*>(c)) return t;
  return nullptr;
}

}  // namespace

void check_box(wxDialog* d, const std::string& address) {
  auto* field = child_of<wxTextCtrl>(d);
  auto* label = child_of<wxStaticText>(d);
  ASSERT_TRUE(field && label);
  EXPECT_EQ(field->GetValue().utf8_string(), address);
  EXPECT_FALSE(field->IsEditable());
  long from = 0, to = 0;
  field->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, long(address.size()));
  EXPECT_EQ(wxWindow::FindFocus(), field);
  EXPECT_EQ(label->GetLabel().utf8_string(), "No browser:");
  // Typing into the field changes nothing, looked at once the key's release
  // reached the field (after its press was handled).
  const auto released = std::make_shared<bool>(false);
  field->Bind(wxEVT_KEY_UP, [released](wxKeyEvent& e) {
    *released = true;
    e.Skip();
  });
  wxUIActionSimulator().Char('x');
  EXPECT_TRUE(kv_gui::pump_until([released] { return *released; }, 2000)) << "the key did not reach the field";
  EXPECT_EQ(field->GetValue().utf8_string(), address);
  // The box may still be painting: looked at until it matches (2 s at most).
  const wxSize size = d->GetClientSize();
  kwin::image_canvas shot(size.x, size.y);
  const wxPoint origin = d->ClientToScreen(wxPoint(0, 0));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  ::testing::AssertionResult same = ::testing::AssertionFailure();
  for (;;) {
    ASSERT_TRUE(kv_test::grab_screen(origin.x, origin.y, shot, ::testing::TempDir() + "address_box.png"));
    same = kv_test::matches_golden(shot, KELO_STD_GOLDEN, "address_box", 24, 0.02);
    if (same || std::chrono::steady_clock::now() >= end) break;
    kv_gui::pump(50);
  }
  EXPECT_TRUE(same);
}

TEST(AddressBox, ShowsTheAddressSelectedToCopy) {
  const std::string address = "https://www.openstreetmap.org/#map=12/35.68000/139.77000";
  kv_test::scripted_dialogs hook;
  bool closed = false;
  hook.steps.push_back([&](wxDialog* d) {
    d->CallAfter([&, d] {
      // Shown once the field has the focus.
      kv_gui::pump_until([d] { return d->IsShownOnScreen() && dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()); });
      check_box(d, address);
      // Escape closes it as OK does.
      wxUIActionSimulator().Char(WXK_ESCAPE);
      closed = kv_gui::pump_until([d] { return !d->IsModal(); }, 2000);
      if (!closed) d->EndModal(wxID_CANCEL);
    });
    return wxID_NONE;
  });
  ShowAddressBox(u"No browser:", from_utf8(address));
  EXPECT_TRUE(closed);
}

}  // namespace std_address_box_gui_test
