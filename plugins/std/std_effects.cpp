// The effect pages' exchange with the view and the sheet's title band.
#include "plugins/std/std_effects.h"

#include "ui/base/ui_config.h"
#include "ui/controls/sysconf.h"

namespace std_plugin {

using namespace Kelo;

void draw_effect_title_band(kwin::canvas& dc, int width, int height, const std::u16string& title,
                            const kwin::CImageList* images, int image) {
  // Each column is one pixel wide and blended with weights width - x and x, which add up to width.
  // In a band 200 wide, column 0 weighs 200:0 and column 50 weighs 150:50.
  const KeloSysConf& sys = KeloGetSysConf();
  for (int x = 0; x < width; ++x)
    dc.FillSolidRect(x, 0, 1, height, KeloSysConf::blend(sys.face_shadow, sys.face, width - x, x));
  if (title.empty()) return;
  // At most 255 UTF-16 units of the title are measured and drawn.
  const std::u16string text = title.substr(0, 255);
  dc.SetBkMode(kwin::TRANSPARENT);
  dc.SetTextColor(0xFFFFFF);
  // SelectFont hands back the font it replaces; it is selected again after the text so the canvas
  // leaves with the caller's font.
  const kwin::LOGFONTW previous = dc.SelectFont(uiConfig().BoldLogFont());
  const kwin::SIZE extent = dc.GetTextExtent(text);
  dc.TextOut(20, (height - int(extent.cy)) / 2, text);
  dc.SelectFont(previous);
  // The image is centred as 15 pixels high: a band of 25 puts it at y = 5.
  if (images) images->Draw(&dc, image, kwin::POINT{1, (height - 15) / 2}, kwin::ILD_TRANSPARENT);
}

// --- Weather.

CEffectWeatherSettings::CEffectWeatherSettings(const intrusive_ptr<weather>& w) : m_weather(w) {}

std::vector<std::string> CEffectWeatherSettings::Presets() const {
  std::vector<std::string> names;
  // The weather pointer is tested in the loop condition, so a page without a weather object gets
  // an empty list.
  for (int i = 0; m_weather && i < m_weather->preset_count(); ++i) names.push_back(m_weather->preset_name(i));
  return names;
}

void CEffectWeatherSettings::Refresh() {
  // Without a weather object the state counts as 0 and all three checks are cleared.
  const std::uint32_t state = m_weather ? m_weather->state() : 0;
  rain = (state & weather::state_rain) != 0;
  snow = (state & weather::state_snow) != 0;
  animation = (state & weather::state_animation) != 0;
}

void CEffectWeatherSettings::Apply(view3d* view) {
  if (!m_weather) return;
  if (preset >= 0) m_weather->select_preset(preset);
  if (view) view->redraw();
  // Set after the preset, so the checks decide the final state word. Rain and animation without
  // snow give 1 | 4 = 5.
  m_weather->set_state((animation ? weather::state_animation : 0u) | (snow ? weather::state_snow : 0u) |
                       (rain ? weather::state_rain : 0u));
}

// --- Transport.

CEffectTransportSettings::CEffectTransportSettings(const intrusive_ptr<transport_mgr>& transport)
    : m_transport(transport) {}

void CEffectTransportSettings::AddVehicle(const intrusive_ptr<transport_vehicle>& vehicle) {
  if (!vehicle) return;
  intrusive_ptr<transport_route> route;
  vehicle->route(route);
  // A vehicle without a route still gets a row, with an empty route name. `selected` is an index
  // into these rows.
  m_rows.push_back({route ? route->name() : std::string(), vehicle->name(), vehicle});
}

bool CEffectTransportSettings::Apply(view3d* view, const std::function<void(bool)>& timer) {
  if (m_transport) m_transport->show_vehicles(show);
  // The callback may be left out; calling an empty std::function would throw.
  if (timer) timer(move);
  if (view) view->redraw();
  return move;
}

bool CEffectTransportSettings::Goto(view3d* view) const {
  latlonalt at;
  // CanGoto must come before the row access, because it is what keeps `selected` within m_rows. A
  // vehicle that reports no position ends the command too.
  if (!view || !CanGoto() || !m_rows[std::size_t(selected)].vehicle->position(at)) return false;
  lookat_parameter3d target;
  // The target takes the vehicle's latitude and longitude but altitude 0.
  target.target = latlonalt(at.lat, at.lon, 0);
  target.range = 150.0;
  return view->move_lookat(target, true, false, -2);
}

bool CEffectTransportSettings::CanRide(int choice) const {
  return CanGoto() && choice >= 0 && choice < m_rows[std::size_t(selected)].vehicle->ride_choice_count();
}

bool CEffectTransportSettings::Ride(int choice) const {
  // Only the manager and the row are checked here; the choice is passed on as given, and its range
  // is tested in CanRide.
  if (!m_transport || !CanGoto()) return false;
  m_transport->ride(m_rows[std::size_t(selected)].vehicle, choice);
  return true;
}

// --- Vehicle animation.

void CVehicleSample::Init(const view3d* view, const std::function<void(const intrusive_ptr<transport_vehicle>&)>& add) {
  // Dropped first, so that a null view leaves no manager and both Tick and HasRoutes answer false.
  transport = nullptr;
  if (view) view->get_transport_mgr(transport);
  if (!transport) return;
  const int routes = transport->route_count();
  for (int i = 0; i < routes; ++i) {
    intrusive_ptr<transport_route> route;
    transport->get_route(i, route);
    if (!route) continue;
    intrusive_ptr<transport_vehicle> vehicle;
    transport->create_vehicle(route, 0.0, vehicle_label, vehicle);
    if (vehicle && add) add(vehicle);
  }
}

bool CVehicleSample::Tick(view3d* view) {
  if (!move || !transport) return false;
  // A fixed step per tick, not the time elapsed: 20 ticks of 50 ms advance 20 * 0.05 = 1 second,
  // and late ticks slow the animation down.
  transport->advance(step);
  if (view) view->redraw();
  return true;
}

}  // namespace std_plugin
