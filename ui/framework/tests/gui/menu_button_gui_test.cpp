// The drop-down button: item states asked of the window chain before the
// menu shows (unanswered items disabled, sub-menus never, checks shown), and
// a chosen item kept as the result and passed on to the parent.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <vector>

#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/menu_button.h"
#include "ui/framework/menu_check_item.h"

namespace menu_button_gui_test {

using namespace Kelo;

namespace {

enum : int { handled = 9001, unanswered = 9002, sub_first = 9003 };

wxMenu* sample_menu() {
  auto* menu = new wxMenu;
  menu->Append(unanswered, "Unanswered");
  menu->AppendSeparator();
  menu->Append(handled, "Handled");
  auto* sub = new wxMenu;
  sub->Append(sub_first, "First");
  menu->AppendSubMenu(sub, "More");
  return menu;
}

}  // namespace

TEST(MenuButtonGui, UnansweredItemsAreDisabledAndTheChoiceGoesToTheParent) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "button", wxPoint(60, 60), wxSize(300, 200));
  auto* panel = new wxPanel(frame);
  auto* button = new CKeloMenuButton(panel, 1234, "Choose", wxPoint(10, 10), wxSize(100, 30));
  button->SetMenu(CKeloMenu(sample_menu()));
  int chosen = 0;
  bool subDisabled = true;
  panel->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { chosen = e.GetId(); });
  panel->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& e) {
    if (e.GetId() == handled) e.Enable(true);
    if (e.GetId() == sub_first) e.Enable(!subDisabled);
    if (e.GetId() != handled && e.GetId() != sub_first) e.Skip();
  });
  wxMenu* menu = button->GetMenu().hMenu();
  button->UpdateMenuItems(*menu);
  EXPECT_FALSE(menu->IsEnabled(unanswered));
  EXPECT_TRUE(menu->IsEnabled(handled));
  // A sub-menu follows its first item's answer.
  EXPECT_FALSE(menu->FindItemByPosition(3)->IsEnabled());
  subDisabled = false;
  button->UpdateMenuItems(*menu);
  EXPECT_TRUE(menu->FindItemByPosition(3)->IsEnabled());

  frame->Show();
  frame->Raise();
  ASSERT_TRUE(kv_gui::pump_until([&] { return frame->IsShownOnScreen(); }));
  kv_gui::pump(150);
  // The menu runs its own loop: the keys come from a timer inside it.
  wxUIActionSimulator sim;
  wxTimer keys;
  keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    sim.Char(WXK_DOWN);
    sim.Char(WXK_RETURN);
  });
  keys.StartOnce(400);
  sim.MouseMove(button->ClientToScreen(wxPoint(50, 15)));
  kv_gui::pump(50);
  sim.MouseClick();
  EXPECT_TRUE(kv_gui::pump_until([&] { return chosen != 0; }, 3000));
  // The first item is disabled: the first enabled one is taken.
  EXPECT_EQ(chosen, handled);
  EXPECT_EQ(button->menu_result(), handled);
  frame->Destroy();
  kv_gui::pump(20);
}

// Items whose handlers set a check show it: one with a picture in its
// picture (kept), one without as a check item; asked again, they stay.
TEST(MenuButtonGui, CheckedItemsShowTheirChecksAndKeepTheirPictures) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "button", wxPoint(60, 60), wxSize(300, 200));
  auto* panel = new wxPanel(frame);
  auto* button = new CKeloMenuButton(panel, 1235, "Choose", wxPoint(10, 10), wxSize(100, 30));
  const wxBitmap picture(wxImage(16, 16));
  auto* menu = new wxMenu;
  struct row {
    int id;
    bool picture, checked;
  } const rows[] = {{9101, true, true}, {9102, false, true}, {9103, true, false}};
  for (const row& r : rows) {
    auto* item = new wxMenuItem(menu, r.id, "item");
    if (r.picture) item->SetBitmap(picture);
    menu->Append(item);
  }
  button->SetMenu(CKeloMenu(menu));
  panel->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& e) {
    for (const row& r : rows)
      if (r.id == e.GetId()) e.Check(r.checked);
  });
  button->UpdateMenuItems(*menu);
  std::vector<wxMenuItem*> first;
  for (const row& r : rows) {
    wxMenuItem* item = menu->FindItem(r.id);
    first.push_back(item);
    SCOPED_TRACE(r.id);
    auto* pictured = dynamic_cast<picture_check_item*>(item);
    EXPECT_EQ(pictured != nullptr, r.picture);
    EXPECT_EQ(item->IsCheckable(), !r.picture) << "a picture item stays a picture item";
    EXPECT_EQ(item->GetBitmap().IsOk(), r.picture);
    EXPECT_EQ(item->IsChecked(), r.checked);
  }
  button->UpdateMenuItems(*menu);
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(menu->FindItemByPosition(i), first[i]);
  frame->Destroy();
  kv_gui::pump(20);
}

}  // namespace menu_button_gui_test
