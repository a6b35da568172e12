// The effect pages' exchange with the view's weather and transport objects
// (recorded by the drawing library's fake): the weather state word after
// apply, the vehicles' show flag, fly-to and the ride commands enabled by
// the vehicle's number of ride choices; and the sheet's title band against
// its reviewed picture.
#include <gtest/gtest.h>

#include "draw/fake/recording_view3d.h"
#include "plugins/std/std_effects.h"
#include "ui/controls/tests/golden_image.h"

namespace std_effects_test {

using namespace Kelo;
using Kelo::draw::recording_view3d;

namespace {

std::string joined(const draw::call_log& log) {
  std::string out;
  for (const std::string& t : log.texts()) out += t + "\n";
  return out;
}

TEST(StdEffects, WeatherStateWordAfterApply) {
  struct row {
    bool rain, snow, animation;
    int preset;
    std::uint32_t state;
  };
  const row rows[] = {
      {false, true, true, -1, 6},  {true, false, false, -1, 1}, {true, true, true, 2, 7},
      {false, false, false, 1, 0},
  };
  for (const row& r : rows) {
    recording_view3d view;
    std_plugin::CEffectWeatherSettings page(&view.weather_effect);
    page.rain = r.rain, page.snow = r.snow, page.animation = r.animation, page.preset = r.preset;
    page.Apply(&view);
    EXPECT_EQ(view.weather_effect.state_word, r.state);
    // A chosen preset is selected before the state word is set.
    EXPECT_EQ(joined(view.weather_effect.log),
              (r.preset >= 0 ? "select_preset " + std::to_string(r.preset) + "\n" : std::string()) + "set_state " +
                  std::to_string(r.state) + "\n");
  }
  recording_view3d view;
  view.weather_effect.state_word = 5;
  std_plugin::CEffectWeatherSettings page(&view.weather_effect);
  EXPECT_EQ(page.Presets(), (std::vector<std::string>{"clear", "rain", "snow"}));
  page.Refresh();
  EXPECT_TRUE(page.rain);
  EXPECT_FALSE(page.snow);
  EXPECT_TRUE(page.animation);
}

TEST(StdEffects, TransportFlagsGotoAndRides) {
  recording_view3d view;
  draw::recording_transport_route line;
  line.route_name = "Loop line";
  draw::recording_transport_vehicle bus, tram;
  bus.vehicle_name = "bus";
  bus.vehicle_route = &line;
  bus.choices = 5;
  tram.vehicle_name = "tram";
  tram.choices = 2;
  tram.has_position = true;
  tram.where = latlonalt(0.6, 2.4, 30);
  std_plugin::CEffectTransportSettings page(&view.transport);
  page.AddVehicle(&bus);
  page.AddVehicle(&tram);
  ASSERT_EQ(page.rows().size(), 2u);
  EXPECT_EQ(page.rows()[0].route, "Loop line");
  EXPECT_EQ(page.rows()[1].name, "tram");

  // Show and move flags after apply: the answer starts or pauses the timer.
  page.show = false;
  page.move = true;
  EXPECT_TRUE(page.Apply(&view));
  page.show = true;
  page.move = false;
  EXPECT_FALSE(page.Apply(&view));
  EXPECT_EQ(joined(view.transport.log), "show_vehicles 0\nshow_vehicles 1\n");

  // No row selected: nothing is enabled and nothing happens.
  EXPECT_FALSE(page.CanGoto());
  EXPECT_FALSE(page.CanRide(0));
  EXPECT_FALSE(page.Goto(&view));
  EXPECT_FALSE(page.Ride(0));
  // The ride commands follow the selected vehicle's choices.
  for (const auto& [row, choices] : {std::pair{0, 5}, std::pair{1, 2}}) {
    page.selected = row;
    for (int k = 0; k < std_plugin::CEffectTransportSettings::ride_command_count; ++k)
      EXPECT_EQ(page.CanRide(k), k < choices) << row << " " << k;
  }
  // A vehicle without a position is not flown to; one with is.
  page.selected = 0;
  EXPECT_FALSE(page.Goto(&view));
  page.selected = 1;
  EXPECT_TRUE(page.Goto(&view));
  EXPECT_DOUBLE_EQ(view.last_lookat.target.lat, 0.6);
  EXPECT_DOUBLE_EQ(view.last_lookat.range, 150.0);
  EXPECT_TRUE(page.Ride(1));
  EXPECT_NE(joined(view.transport.log).find("ride "), std::string::npos);
}

TEST(StdEffects, VehicleSampleOneVehicleARouteAndTicks) {
  recording_view3d view;
  draw::recording_transport_route a, b;
  a.route_name = "A";
  b.route_name = "B";
  view.transport.routes = {&a, nullptr, &b};  // a route the manager cannot give is skipped
  std_plugin::CVehicleSample sample;
  std::vector<std::string> added;
  sample.Init(&view, [&](const intrusive_ptr<transport_vehicle>& v) {
    intrusive_ptr<transport_route> r;
    v->route(r);
    added.push_back(r->name() + "/" + v->name());
  });
  EXPECT_EQ(added, (std::vector<std::string>{"A/vehicle", "B/vehicle"}));
  EXPECT_TRUE(sample.HasRoutes());
  // Ticks move the vehicles only while moving is on.
  view.log.clear();
  EXPECT_FALSE(sample.Tick(&view));
  sample.move = true;
  EXPECT_TRUE(sample.Tick(&view));
  EXPECT_EQ(joined(view.transport.log), "create_vehicle A 0 vehicle\ncreate_vehicle B 0 vehicle\nadvance 0.05\n");
  EXPECT_EQ(joined(view.log), "redraw\n");
  // A view without a transport manager gives no routes and no vehicles.
  std_plugin::CVehicleSample none;
  none.Init(nullptr, [&](const intrusive_ptr<transport_vehicle>&) { FAIL(); });
  EXPECT_FALSE(none.HasRoutes());
  none.move = true;
  EXPECT_FALSE(none.Tick(nullptr));
}

TEST(StdEffects, TitleBand) {
  kwin::image_canvas band(240, 22);
  std_plugin::draw_effect_title_band(band, 240, 22, u"Weather", nullptr, 0);
  EXPECT_TRUE(kv_test::matches_golden(band, KELO_STD_GOLDEN, "effect_title_band"));
  // Without a page: the gradient alone, shadow at the left, face at the right.
  kwin::image_canvas empty(100, 10);
  std_plugin::draw_effect_title_band(empty, 100, 10, u"", nullptr, 0);
  EXPECT_NE(empty.pixel(0, 5), empty.pixel(99, 5));
  EXPECT_EQ(empty.pixel(10, 1), empty.pixel(10, 8));
}

}  // namespace

}  // namespace std_effects_test
