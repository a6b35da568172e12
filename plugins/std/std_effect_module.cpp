// The module's side of the effect settings pane: creating it with the
// vehicle animation, showing and hiding it, and the ride items of its popup.
#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>

#include "platform/ui/dockable_pane.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_effect_pane.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"

namespace std_plugin {

using namespace Kelo;

// Builds the effect settings pane together with the vehicle animation, switches the pane between
// shown and hidden, and rewrites the ride entries of its popup menu. Creation has to succeed
// first, because the other two steps return at once while m_effectPane is null. The sample hands
// its vehicles to the transport page, whose list selection later decides which ride names the menu
// offers.
void CStdModule::CreateEffectPane() {
  if (!m_settings || !m_settings->showEffectSettingPane) return;
  m_effectPane = std::make_unique<CEffectSettingPane>(*this);
  // Made before the pane's window, because the transport page asks the module for its vehicle
  // sample while its dialog is set up.
  m_vehicleSample = std::make_unique<CVehicleSample>();
  const CKeloString caption = resources().getString(text::effectSettingPane);
  const kwin::DWORD style = kwin::WS_CHILD | kwin::WS_VISIBLE | kwin::WS_CLIPSIBLINGS | kwin::WS_CLIPCHILDREN |
                            kwin::CBRS_FLOAT_MULTI | kwin::CBRS_BOTTOM;
  if (!m_effectPane->Create(std::u16string(caption.GetString(), std::size_t(caption.GetLength())),
                            kwin::RECT{0, 0, 400, 300}, style, 0, true, kwin::AFX_CBRS_REGULAR_TABS,
                            kwin::AFX_DEFAULT_DOCKING_PANE_STYLE)) {
    // Without its window nothing of the animation runs.
    m_effectPane.reset();
    m_vehicleSample.reset();
    return;
  }
  m_effectPane->EnableDocking(kwin::CBRS_ALIGN_ANY);
  m_effectPane->ShowPane(false, false, false);
  m_effectPane->FloatPane(kwin::RECT{200, 200, 600, 500});
  CEffectSettingTransportPage& transport = m_effectPane->transport();
  // The pane's window has to exist by now: each vehicle passed on becomes a row in the list
  // control that the page took over during Create.
  m_vehicleSample->Init(view(), [&](const intrusive_ptr<transport_vehicle>& v) { transport.AddVehicle(v); });
  transport.Attach(*m_vehicleSample);
  m_vehicleTimer = allocate_timer();
  for (CEffectSettingPage* page : m_effectPane->sheet().Pages()) page->Refresh();
  // The controls have just been filled from the current state, so there is nothing to apply until
  // a page reports a change.
  m_effectPane->sheet().EnableApply(false);
}

void CStdModule::ToggleEffectPane() {
  CEffectSettingPane* pane = m_effectPane.get();
  if (!pane) return;
  const bool visible = pane->IsVisible();
  // The start position is set once. The flag is raised only when all windows were found, so a
  // failed attempt is repeated at the next toggle.
  if (!visible && !m_effectPanePlaced && pane->IsFloating()) {
    // The floating frame is made when the pane is first shown: its place is
    // set before, at the bottom left of the main frame's client area.
    CKeloFrameWnd* f = frame();
    wxWindow* main = f ? f->frame_window() : nullptr;
    wxAuiManager* docks = pane->DockManager();
    wxWindow* w = pane->GetWxWindow();
    if (main && docks && w) {
      const wxAuiPaneInfo& info = docks->GetPane(w);
      const wxSize size = info.floating_size.IsFullySpecified() && info.floating_size.x > 0
                              ? info.floating_size
                              : wxSize(400, 300);
      const wxPoint origin = main->ClientToScreen(wxPoint(0, 0));
      // With the client area at (100, 50), 800 high, and a 400 by 300 frame, bottom is 850 and the
      // rectangle is {100, 550, 500, 850}.
      const int bottom = origin.y + main->GetClientSize().y;
      pane->FloatPane(kwin::RECT{origin.x, bottom - size.y, origin.x + size.x, bottom});
      m_effectPanePlaced = true;
    }
  }
  pane->ShowPane(!visible, false, !visible);
}

void CStdModule::FillRideMenu(wxMenu* menu) {
  const unsigned first = cmd::id(cmd::effectTransportRide1);
  if (!menu || first == 0 || !m_effectPane) return;
  int at = -1;
  // The first ride item found marks the insert position; a menu without one is left unchanged.
  for (std::size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
    const unsigned id = command_of_toolkit_id(menu->FindItemByPosition(i)->GetId());
    if (id >= first && id < first + unsigned(CEffectTransportSettings::ride_command_count)) {
      at = int(i);
      break;
    }
  }
  if (at < 0) return;
  for (unsigned k = 0; k < unsigned(CEffectTransportSettings::ride_command_count); ++k)
    while (menu->FindItem(toolkit_id_of_command(first + k))) menu->Delete(toolkit_id_of_command(first + k));
  std::size_t pos = std::min<std::size_t>(std::size_t(at), menu->GetMenuItemCount());
  const auto text = [](const CKeloString& t) { return wxString::FromUTF8(to_utf8(t)); };
  transport_vehicle* vehicle = m_effectPane->transport().SelectedVehicle();
  // The cap keeps each inserted id inside the range that the transport page accepts.
  const int choices = vehicle ? std::min(vehicle->ride_choice_count(), CEffectTransportSettings::ride_command_count) : 0;
  if (choices <= 0) {
    // The placeholder takes the first ride id, so the next call finds the position again.
    menu->Insert(pos, toolkit_id_of_command(first), text(escape_menu_text(resources().getString(text::none))));
    return;
  }
  // Choice k gets id first + k, from which the page subtracts first to get k back; advancing pos
  // keeps the choices in order.
  for (int k = 0; k < choices; ++k)
    menu->Insert(pos++, toolkit_id_of_command(first + unsigned(k)),
                 text(escape_menu_text(from_utf8(vehicle->ride_choice_name(k)))));
}

}  // namespace std_plugin
