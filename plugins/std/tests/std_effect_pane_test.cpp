// The effect settings pane in a docking frame with the std module over a
// recording view: created hidden and floating when the settings ask for
// it, "effectSetting" shows it at the bottom left of the frame, each page
// opened from its row (screenshots kept), apply hands the weather state
// word and the transport flags to the view and starts or pauses the
// vehicle timer, the timer moves the vehicles, and the ride commands and
// ride items follow the selected vehicle's ride choices.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <string>

#include "kernel/foundation/tests/screenshot_folder.h"
#include "platform/ui/cmd_ui.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_ops.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_effect_pane.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/tests/modules/timer_frame.h"
#include "ui/map/tests/gui/screen_grab.h"

namespace std_effect_pane_test {

using namespace Kelo;
using std_plugin::CEffectSettingPane;
namespace cmd = std_plugin::cmd;
namespace control = std_plugin::control;

namespace {

// The frame outlives the manager (a base constructed first), so the pane
// leaves it while it is there; so do the vehicles the pane's rows hold.
// Its timers run on a clock the test moves and reach the manager, as the
// main frame's do.
struct framed {
  std::vector<std::unique_ptr<draw::recording_transport_vehicle>> kept;
  modules_test::clock_scope time;
  kwin::manual_clock& clock = time.clock;
  wxFrame* window = new wxFrame(nullptr, wxID_ANY, "Effects", wxPoint(20, 20), wxSize(900, 640));
  modules_test::timer_frame frame;
  framed() {
    frame.Attach(window);
    frame.EnableDocking();
    window->Show();
  }
  ~framed() {
    window->Destroy();
    kv_gui::pump(10);
  }
};

struct pane_fixture : framed, std_test::std_fixture {
  draw::recording_transport_route loop, ferry;

  explicit pane_fixture(bool pane = true) {
    mgr.SetMainFrame(&frame);
    frame.mgr = &mgr;
    loop.route_name = "Loop line";
    ferry.route_name = "Harbour & ferry";
    view.inner.transport.routes = {&loop, &ferry};
    view.inner.transport.choices_of_new = 7;
    view.inner.weather_effect.state_word = 5;  // rain and animation
    create("", pane ? "<settings><showEffectSettingPane>true</showEffectSettingPane></settings>" : "");
    kv_gui::pump(50);
  }
  // The pane's rows hold the vehicles until the manager deletes the module.
  ~pane_fixture() {
    kept = std::move(view.inner.transport.vehicles);
    frame.mgr = nullptr;
  }
  CEffectSettingPane* pane() const { return module->effect_pane(); }
  wxWindow* item(kwin::CWnd& dialog, unsigned id) { return kwin::window_of(dialog.GetDlgItem(int(id))); }
  // A click on a check box or button, as the toolkit reports it.
  void click(kwin::CWnd& dialog, unsigned id) {
    wxWindow* w = item(dialog, id);
    ASSERT_TRUE(w) << id;
    wxCommandEvent e(wxEVT_BUTTON, w->GetId());
    if (auto* box = dynamic_cast<wxCheckBox*>(w)) {
      box->SetValue(!box->GetValue());
      e.SetEventType(wxEVT_CHECKBOX);
    }
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
  bool checked(kwin::CWnd& dialog, unsigned id) {
    auto* box = dynamic_cast<wxCheckBox*>(item(dialog, id));
    return box && box->GetValue();
  }
  // A click on a row of a list control.
  static void click_row(kwin::CListCtrl& list, int row) {
    kwin::RECT r;
    ASSERT_TRUE(list.GetItemRect(row, &r, kwin::LVIR_BOUNDS));
    list.SendMessage(kwin::WM_LBUTTONDOWN, kwin::MK_LBUTTON, kwin::MAKELPARAM(unsigned(r.left + 4), unsigned(r.top + 2)));
  }
  // The module's answers for a command (enabled unless it says otherwise).
  struct answers {
    bool enabled;
    int check;
  };
  answers update(unsigned id) {
    kwin::CCmdUI ui(id, nullptr);
    module->OnUpdateCmdUI(ui);
    return {ui.enabled().value_or(true), ui.checked().value_or(0)};
  }
};

std::string shot_path(const char* name) { return kelo_test::screenshot_folder() + "/" + name; }

TEST(StdEffectPane, CreatedHiddenWithItsPagesAndShownByTheCommand) {
  pane_fixture f;
  CEffectSettingPane* pane = f.pane();
  ASSERT_TRUE(pane);
  EXPECT_FALSE(pane->IsVisible());
  EXPECT_TRUE(pane->IsFloating());
  EXPECT_NE(f.module->vehicle_timer(), 0u);
  std_plugin::CEffectSettingSheet& sheet = pane->sheet();
  ASSERT_EQ(sheet.PageList().GetItemCount(), 2);
  EXPECT_EQ(sheet.PageList().GetItemText(0, 0), u"Vehicles");
  EXPECT_EQ(sheet.PageList().GetItemText(1, 0), u"Weather");
  EXPECT_EQ(sheet.CurrentPage(), 0);
  EXPECT_FALSE(sheet.ApplyEnabled()) << "nothing to apply before a change";

  // One vehicle at the start of each route, in the routes' order.
  EXPECT_EQ(std_test::joined(f.view.inner.transport.log),
            "create_vehicle Loop line 0 vehicle\ncreate_vehicle Harbour & ferry 0 vehicle\n");
  kwin::CListCtrl& vehicles = pane->transport().vehicles();
  ASSERT_EQ(vehicles.GetItemCount(), 2);
  EXPECT_EQ(vehicles.GetItemText(1, 0), u"Harbour & ferry");
  EXPECT_EQ(vehicles.GetItemText(1, 1), u"vehicle");
  // The checks start from the sample (shown, not moving) and the state word.
  EXPECT_TRUE(f.checked(pane->transport(), control::chkShowTransport));
  EXPECT_FALSE(f.checked(pane->transport(), control::chkEnableTransport));
  EXPECT_TRUE(f.checked(pane->weather(), control::chkShowRain));
  EXPECT_FALSE(f.checked(pane->weather(), control::chkShowSnow));
  EXPECT_TRUE(f.checked(pane->weather(), control::chkEnableAnimation));
  EXPECT_EQ(pane->weather().presets().GetCount(), 3);
  EXPECT_EQ(pane->weather().presets().GetCurSel(), 0);

  // "effectSetting": ticked while shown; the first showing puts the
  // floating frame at the bottom left of the main frame's client area.
  const unsigned toggle = cmd::id(cmd::effectSetting);
  EXPECT_EQ(f.update(toggle).check, 0);
  ASSERT_TRUE(f.module->OnCmdMsg(toggle, 0));
  kv_gui::pump(200);
  ASSERT_TRUE(pane->IsVisible());
  EXPECT_EQ(f.update(toggle).check, 1);
  wxWindow* mini = pane->GetParentMiniFrame();
  ASSERT_TRUE(mini);
  const wxPoint client = f.window->ClientToScreen(wxPoint(0, 0));
  EXPECT_NEAR(mini->GetScreenRect().GetLeft(), client.x, 40);
  EXPECT_NEAR(mini->GetScreenRect().GetBottom(), client.y + f.window->GetClientSize().y, 60);

  // Each page from its row, with its band; kept as screenshots.
  kv_map_gui::save_screenshot(mini, shot_path("std_effect_transport.png"));
  f.click_row(sheet.PageList(), 1);
  kv_gui::pump(100);
  EXPECT_EQ(sheet.CurrentPage(), 1);
  EXPECT_TRUE(pane->weather().GetWxWindow()->IsShown());
  EXPECT_FALSE(pane->transport().GetWxWindow()->IsShown());
  kv_map_gui::save_screenshot(mini, shot_path("std_effect_weather.png"));

  ASSERT_TRUE(f.module->OnCmdMsg(toggle, 0));
  kv_gui::pump(50);
  EXPECT_FALSE(pane->IsVisible());
}

TEST(StdEffectPane, ApplyHandsTheChecksToTheViewAndRunsTheTimer) {
  pane_fixture f;
  CEffectSettingPane* pane = f.pane();
  ASSERT_TRUE(pane);
  std_plugin::CEffectSettingSheet& sheet = pane->sheet();
  f.view.inner.transport.log.clear();
  // Rain off, snow on, animation kept on; vehicles hidden and moving.
  f.click(pane->weather(), control::chkShowRain);
  EXPECT_TRUE(sheet.ApplyEnabled()) << "a change may be applied";
  f.click(pane->weather(), control::chkShowSnow);
  f.click(pane->transport(), control::chkShowTransport);
  f.click(pane->transport(), control::chkEnableTransport);
  f.click(sheet, control::btnApply);
  EXPECT_FALSE(sheet.ApplyEnabled());
  EXPECT_EQ(f.view.inner.weather_effect.state_word, 6u);
  EXPECT_EQ(std_test::joined(f.view.inner.weather_effect.log), "select_preset 0\nset_state 6\n");
  EXPECT_EQ(std_test::joined(f.view.inner.transport.log), "show_vehicles 0\n");
  ASSERT_TRUE(f.module->vehicle_sample());
  EXPECT_FALSE(f.module->vehicle_sample()->show);
  EXPECT_TRUE(f.module->vehicle_sample()->move);

  // The timer runs every 50 ms: each tick moves the vehicles a step and
  // redraws; other ids do nothing.
  EXPECT_TRUE(f.mgr.find_timer(f.module, f.module->vehicle_timer()));
  f.view.inner.transport.log.clear();
  f.view.log.clear();
  f.clock.advance(49);
  EXPECT_EQ(kwin::DispatchDueTimers(), 0);
  f.clock.advance(1);
  EXPECT_EQ(kwin::DispatchDueTimers(), 1);
  EXPECT_TRUE(f.module->OnTimer(f.module->vehicle_timer() + 1));
  EXPECT_EQ(std_test::joined(f.view.inner.transport.log), "advance 0.05\n");
  EXPECT_EQ(std_test::joined(f.view.log), "redraw\n");

  // Moving off pauses it.
  f.click(pane->transport(), control::chkEnableTransport);
  EXPECT_TRUE(sheet.ApplyAll());
  EXPECT_FALSE(f.module->vehicle_sample()->move);
  f.view.inner.transport.log.clear();
  f.clock.advance(200);
  EXPECT_EQ(kwin::DispatchDueTimers(), 0);
  f.module->OnTimer(f.module->vehicle_timer());
  EXPECT_EQ(std_test::joined(f.view.inner.transport.log), "");
}

TEST(StdEffectPane, RideCommandsAndItemsFollowTheSelectedVehicle) {
  pane_fixture f;
  CEffectSettingPane* pane = f.pane();
  ASSERT_TRUE(pane);
  auto& made = f.view.inner.transport.vehicles;
  ASSERT_EQ(made.size(), 2u);
  made[0]->choices = 2;
  made[0]->choice_names = {"Front seat", "Rear & roof"};
  made[1]->choices = 7;
  for (int i = 0; i < 7; ++i) made[1]->choice_names.push_back("Deck " + std::to_string(i));
  made[1]->has_position = true;
  made[1]->where = latlonalt(0.6, 2.4, 30);
  const unsigned go = cmd::id(cmd::effectTransportGoto), ride = cmd::id(cmd::effectTransportRide1);

  // The popup's ride items: at most five, ampersands doubled, "none"
  // without a selection.
  const auto ride_items = [&] {
    wxMenu menu;
    menu.Append(toolkit_id_of_command(go), "Go");
    wxMenu* rides = new wxMenu;
    rides->Append(toolkit_id_of_command(ride), "Ride");
    menu.AppendSubMenu(rides, "Ride");
    kwin::CMenu wrapper(rides);
    f.module->OnInitMenuPopup(&wrapper, 1, 0);
    std::string out;
    for (std::size_t i = 0; i < rides->GetMenuItemCount(); ++i) {
      const wxMenuItem* it = rides->FindItemByPosition(i);
      out += std::to_string(command_of_toolkit_id(it->GetId()) - ride) + ":" + it->GetItemLabel().utf8_string() + ";";
    }
    return out;
  };
  EXPECT_EQ(ride_items(), "0:(none);");

  // Nothing selected: no command is enabled and none does anything.
  for (unsigned id = go; id < ride + 5; ++id) EXPECT_FALSE(f.update(id).enabled) << id;
  f.view.inner.transport.log.clear();
  EXPECT_TRUE(f.module->OnCmdMsg(ride, 0));
  EXPECT_TRUE(f.module->OnCmdMsg(go, 0));
  EXPECT_EQ(std_test::joined(f.view.inner.transport.log), "");

  // The ride commands enabled by the number of ride choices.
  struct row {
    int list_row, choices;
    const char* items;
  };
  const row rows[] = {
      {0, 2, "0:Front seat;1:Rear && roof;"},
      {1, 5, "0:Deck 0;1:Deck 1;2:Deck 2;3:Deck 3;4:Deck 4;"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list_row);
    f.click_row(pane->transport().vehicles(), r.list_row);
    EXPECT_TRUE(f.update(go).enabled);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(f.update(ride + unsigned(k)).enabled, k < r.choices) << k;
    EXPECT_EQ(ride_items(), r.items);
  }
  // Riding and flying to the selected vehicle (the second).
  f.view.inner.transport.log.clear();
  EXPECT_TRUE(f.module->OnCmdMsg(ride + 3, 0));
  EXPECT_EQ(std_test::joined(f.view.inner.transport.log),
            "ride " + draw::arg(static_cast<const void*>(made[1].get())) + " 3\n");
  EXPECT_TRUE(f.module->OnCmdMsg(go, 0));
  EXPECT_DOUBLE_EQ(f.view.inner.last_lookat.target.lat, 0.6);
  EXPECT_DOUBLE_EQ(f.view.inner.last_lookat.range, 150.0);

  // A right click in the list asks for the transport popup.
  kwin::CListCtrl& list = pane->transport().vehicles();
  list.SendMessage(kwin::WM_RBUTTONUP, 0, kwin::MAKELPARAM(5u, 5u));
  ASSERT_EQ(f.module->popups.size(), 1u);
  EXPECT_EQ(f.module->popups[0].rfind("effectTransportSetting ", 0), 0u) << f.module->popups[0];

  // "viewVehicle" ends a ride and is there while routes exist.
  f.view.inner.pane(view3d_active_pane).operation_mode = 1;
  EXPECT_TRUE(f.update(cmd::id(cmd::viewVehicle)).enabled);
  f.module->OnCmdMsg(cmd::id(cmd::viewVehicle), 0);
  EXPECT_EQ(f.view.inner.operation_mode(view3d_active_pane), 0);
  EXPECT_FALSE(f.update(cmd::id(cmd::viewVehicle)).enabled);
}

TEST(StdEffectPane, WithoutThePaneNothingOfTheAnimationRuns) {
  pane_fixture f(false);
  EXPECT_FALSE(f.pane());
  EXPECT_FALSE(f.module->vehicle_sample());
  EXPECT_EQ(f.module->vehicle_timer(), 0u);
  EXPECT_TRUE(f.module->OnTimer(100));
  EXPECT_EQ(std_test::joined(f.view.inner.transport.log), "");
  EXPECT_FALSE(f.update(cmd::id(cmd::effectSetting)).enabled);
  const unsigned ride = cmd::id(cmd::effectTransportRide1);
  EXPECT_FALSE(f.update(ride).enabled);
  // "viewVehicle" leaves its popup; the ride items stay as they are.
  wxMenu* menu = new wxMenu;
  menu->Append(toolkit_id_of_command(cmd::id(cmd::viewVehicle)), "Vehicle view");
  menu->Append(toolkit_id_of_command(ride), "Ride");
  kwin::CMenu wrapper(menu);
  f.module->OnInitMenuPopup(&wrapper, 0, 0);
  ASSERT_EQ(menu->GetMenuItemCount(), 1u);
  EXPECT_EQ(command_of_toolkit_id(menu->FindItemByPosition(0)->GetId()), ride);
  delete menu;
}

}  // namespace

}  // namespace std_effect_pane_test
