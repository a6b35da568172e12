#pragma once
// The effect settings pane's pages as the view sees them: the weather page
// (rain, snow, their animation and a preset of the view's weather object)
// and the transport page (vehicles shown and moving, the vehicle list with
// its fly-to and ride commands), and the title band the pane's sheet draws
// above the current page.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/data/view3d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image_list.h"

namespace std_plugin {

// A gradient from the button-shadow colour (left) to the button-face colour
// (right); over it the title in bold white at x = 20, vertically centred,
// and the page's image at x = 1 (no text and image for an empty title).
void draw_effect_title_band(kwin::canvas& dc, int width, int height, const std::u16string& title,
                            const kwin::CImageList* images, int image);

class CEffectWeatherSettings {
 public:
  explicit CEffectWeatherSettings(const Kelo::intrusive_ptr<Kelo::weather>& weather);
  // The preset names in index order.
  std::vector<std::string> Presets() const;
  // The checks from the weather's state word (bits 0 rain, 1 snow, 2 animation).
  void Refresh();
  // The chosen preset (when one is), then the state word from the checks.
  void Apply(Kelo::view3d* view);
  bool CanApply() const { return true; }

  bool rain = false, snow = false, animation = false;
  int preset = 0;  // -1: none chosen

 private:
  Kelo::intrusive_ptr<Kelo::weather> m_weather;
};

class CEffectTransportSettings {
 public:
  static constexpr int ride_command_count = 5;

  explicit CEffectTransportSettings(const Kelo::intrusive_ptr<Kelo::transport_mgr>& transport = nullptr);
  void SetTransport(const Kelo::intrusive_ptr<Kelo::transport_mgr>& transport) { m_transport = transport; }
  // One row per vehicle: its route's name and its own.
  void AddVehicle(const Kelo::intrusive_ptr<Kelo::transport_vehicle>& vehicle);
  struct row {
    std::string route, name;
    Kelo::intrusive_ptr<Kelo::transport_vehicle> vehicle;
  };
  const std::vector<row>& rows() const { return m_rows; }

  // Shows or hides the vehicles, tells `timer` the move flag (the vehicle
  // timer runs while it is on), then redraws; the answer is the move flag.
  bool Apply(Kelo::view3d* view, const std::function<void(bool move)>& timer = {});
  bool CanApply() const { return true; }

  // The commands on the selected row (-1: none).
  bool CanGoto() const { return selected >= 0 && selected < int(m_rows.size()); }
  bool Goto(Kelo::view3d* view) const;
  bool CanRide(int choice) const;
  bool Ride(int choice) const;

  bool show = true, move = false;
  int selected = -1;

 private:
  Kelo::intrusive_ptr<Kelo::transport_mgr> m_transport;
  std::vector<row> m_rows;
};

// The vehicle animation: the shown and moving flags the transport page
// sets, and the view's transport manager with one vehicle on each route.
struct CVehicleSample {
  static constexpr unsigned timer_interval = 50;  // milliseconds
  static constexpr double step = 0.05;            // seconds of animation a tick
  static constexpr const char* vehicle_label = "vehicle";

  bool show = true, move = false;
  Kelo::intrusive_ptr<Kelo::transport_mgr> transport;

  // Takes the view's transport manager and puts a vehicle at the start of
  // each route, handing each to `add` in the routes' order.
  void Init(const Kelo::view3d* view,
            const std::function<void(const Kelo::intrusive_ptr<Kelo::transport_vehicle>&)>& add);
  bool HasRoutes() const { return transport && transport->route_count() > 0; }
  // A timer tick: while moving, the vehicles go on a step and the view is
  // redrawn; true when they did.
  bool Tick(Kelo::view3d* view);
};

}  // namespace std_plugin
