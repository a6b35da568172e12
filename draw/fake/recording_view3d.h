/*
 * Implements the view, weather and transport interfaces in memory, so that code driving a view can
 * run with nothing drawn. Calls such as set_dem_level and move_camera store their values in the
 * pane's record and then log; the getters read the same record. Geometry answers come from
 * constants, so moving a camera leaves project and pick unchanged. The view holds its weather and
 * transport as members and hands out pointers to them. Each of the three keeps its own log, so the
 * order of calls across them is not recorded.
 */
#pragma once
// A 3-D view for tests: one camera per pane, answers that tests set, and a
// log of every call with its arguments (draw/call_log.h). Pointer
// arguments are logged as identities, doubles with "%.16g".
//
// Window answers follow a fixed layout: a 1000 x 800 window split into four
// 500 x 400 quadrants, panes 0 to 3 left to right, top to bottom. Positions
// project linearly, 10 pixels a degree, latitude 0 and longitude 0 at the
// window's centre (500, 400), y growing southwards; a pick is the inverse at
// altitude 0. The pane argument does not change these answers.
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "draw/call_log.h"
#include "draw/describe.h"
#include "kernel/data/view3d.h"

namespace Kelo::draw {

// Weather with named presets; selecting preset i sets the state word to i.
class recording_weather : public Kelo::weather {
 public:
  call_log log;
  std::vector<std::string> presets{"clear", "rain", "snow"};
  uint32_t state_word = 0;

  int preset_count() const override { return int(presets.size()); }
  std::string preset_name(int index) const override {
    return index >= 0 && index < preset_count() ? presets[size_t(index)] : std::string();
  }
  // The index is logged even when it is out of range, but then the state stays as it was: with
  // three presets, select_preset(7) logs "7" and changes nothing.
  void select_preset(int index) override {
    log.add("select_preset", std::to_string(index));
    if (index >= 0 && index < preset_count()) state_word = uint32_t(index);
  }
  uint32_t state() const override { return state_word; }
  // Takes any word, including one that matches no preset.
  void set_state(uint32_t s) override {
    state_word = s;
    log.add("set_state", std::to_string(s));
  }
};

class recording_transport_route : public Kelo::transport_route {
 public:
  std::string route_name;
  std::string name() const override { return route_name; }
};

class recording_transport_vehicle : public Kelo::transport_vehicle {
 public:
  std::string vehicle_name;
  // Not owned; the route has to outlive the vehicle. Null means no route, and route() then clears
  // the caller's pointer.
  recording_transport_route* vehicle_route = nullptr;
  bool has_position = false;
  Kelo::latlonalt where;
  int choices = 1;
  std::vector<std::string> choice_names;  // the choices' texts, where a test gives them

  std::string name() const override { return vehicle_name; }
  void route(Kelo::intrusive_ptr<Kelo::transport_route>& r) const override { r = vehicle_route; }
  // Without a position, p keeps what the caller had in it.
  bool position(Kelo::latlonalt& p) const override {
    if (has_position) p = where;
    return has_position;
  }
  int ride_choice_count() const override { return choices; }
  // The names are independent of `choices`: a vehicle can report two choices and still give an
  // empty text for both.
  std::string ride_choice_name(int index) const override {
    return index >= 0 && index < int(choice_names.size()) ? choice_names[size_t(index)] : std::string();
  }
};

// Routes the test gives; each created vehicle is the manager's, named by
// its label, on its route, with `choices_of_new` ride choices.
class recording_transport_mgr : public Kelo::transport_mgr {
 public:
  call_log log;
  // Not owned; the test keeps the routes alive while the manager and its vehicles use them.
  std::vector<recording_transport_route*> routes;
  std::vector<std::unique_ptr<recording_transport_vehicle>> vehicles;
  int choices_of_new = 2;

  void show_vehicles(bool show) override { log.add("show_vehicles", std::to_string(int(show))); }
  void ride(const Kelo::intrusive_ptr<Kelo::transport_vehicle>& v, int choice) override {
    log.add("ride", arg(static_cast<const void*>(v.get())) + " " + std::to_string(choice));
  }
  int route_count() const override { return int(routes.size()); }
  // An index out of range sets r to null rather than leaving the old route in it.
  void get_route(int index, Kelo::intrusive_ptr<Kelo::transport_route>& r) const override {
    r = index >= 0 && index < route_count() ? routes[size_t(index)] : nullptr;
  }
  // The position goes to the log only. The new vehicle's has_position stays false until a test
  // sets it together with `where`. A route "Loop", position 0.5 and label "Bus" log "Loop 0.5
  // Bus"; a null route logs "-".
  void create_vehicle(const Kelo::intrusive_ptr<Kelo::transport_route>& route, double position,
                      const std::string& label, Kelo::intrusive_ptr<Kelo::transport_vehicle>& v) override {
    log.add("create_vehicle", (route ? route->name() : std::string("-")) + " " + arg(position) + " " + label);
    auto made = std::make_unique<recording_transport_vehicle>();
    made->vehicle_name = label;
    // Null when the route is null or is not a recording_transport_route.
    made->vehicle_route = dynamic_cast<recording_transport_route*>(route.get());
    made->choices = choices_of_new;
    // Taken before the move below, which empties `made`; the vehicle itself stays at the same
    // address.
    v = made.get();
    vehicles.push_back(std::move(made));
  }
  void advance(double step) override { log.add("advance", arg(step)); }
};

class recording_view3d : public Kelo::view3d {
 public:
  // The defaults are also what the getters report for a pane that is not in the map. Setting
  // has_camera to false makes get_camera fail for a pane that does exist.
  struct pane_state {
    bool has_camera = true;
    Kelo::camera_parameter3d camera;
    int texture = 0;
    int dem_level = 0;
    float alpha = 1.0f;
    int z_scale = 1;
    int landuse_kind = 9;
    int operation_mode = 0;
  };

  call_log log;
  // Starts empty. A pane comes into being through pane() or the first call that stores something
  // for it; reading one does not create it.
  std::map<Kelo::view3d_pane_id, pane_state> panes;
  // What move_lookat and move_range return. A false answer still logs the call and updates
  // last_lookat or last_range.
  bool lookat_answer = true;
  bool range_answer = true;
  Kelo::lookat_parameter3d last_lookat;
  Kelo::latlon_range last_range;

  Kelo::view3d_display_params display;
  recording_weather weather_effect;
  recording_transport_mgr transport;
  double metres_per_pixel = 10.0;
  bool parts_answer = true;

  static constexpr int window_width = 1000;
  static constexpr int window_height = 800;
  static constexpr double pixels_per_degree = 10.0;

  // Creates the pane with default state if it is missing, which also makes it appear in pane_ids.
  pane_state& pane(Kelo::view3d_pane_id id) { return panes[id]; }

  bool project(const Kelo::latlonalt& p, Kelo::view3d_point& pt, Kelo::view3d_pane_id id) const override {
    const_cast<call_log&>(log).add("project", describe(p) + " " + std::to_string(id));
    // Radians to degrees, then to pixels: longitude 10 degrees gives x = 500 + 100 = 600, and
    // latitude 10 degrees gives y = 400 - 100 = 300.
    double x = window_width / 2 + p.lon * 180 / std::numbers::pi * pixels_per_degree;
    double y = window_height / 2 - p.lat * 180 / std::numbers::pi * pixels_per_degree;
    // Written as a negated range so that a NaN coordinate fails too. pt is left alone on failure.
    if (!(x >= 0 && x < window_width && y >= 0 && y < window_height)) return false;
    pt = {int(std::lround(x)), int(std::lround(y))};
    return true;
  }
  Kelo::view3d_pane_id pane_at(const Kelo::view3d_point& pt) const override {
    const_cast<call_log&>(log).add("pane_at", std::to_string(pt.x) + " " + std::to_string(pt.y));
    if (!inside(pt)) return -1;
    // Integer division gives column and row: (700, 500) is column 1, row 1, so index 1 + 2 * 1 =
    // 3. The check above keeps both at 0 or 1.
    return pane_id_from_index(pt.x / (window_width / 2) + 2 * (pt.y / (window_height / 2)));
  }
  bool pick(const Kelo::view3d_point& pt, Kelo::latlonalt& p, Kelo::view3d_pane_id id) const override {
    const_cast<call_log&>(log).add("pick", std::to_string(pt.x) + " " + std::to_string(pt.y) + " " +
                                               std::to_string(id));
    if (!inside(pt)) return false;
    // Dividing by a double keeps tenths of a degree: x = 503 is 0.3 degrees east. The point (600,
    // 300) gives back latitude and longitude 10 degrees, stored in radians.
    p.lon = (pt.x - window_width / 2) / pixels_per_degree * std::numbers::pi / 180;
    p.lat = (window_height / 2 - pt.y) / pixels_per_degree * std::numbers::pi / 180;
    p.alt = 0;
    return true;
  }
  // The pane is logged but does not affect the scale: 25 pixels are 250 metres at the default.
  double pixels_to_metres(double pixels, Kelo::view3d_pane_id id) const override {
    const_cast<call_log&>(log).add("pixels_to_metres", arg(pixels) + " " + std::to_string(id));
    return pixels * metres_per_pixel;
  }
  bool get_display_params(Kelo::view3d_display_params& params) const override {
    const_cast<call_log&>(log).add("get_display_params");
    params = display;
    return true;
  }
  // The log shows just these two fields; a test that cares about the others has to look at
  // `display`.
  void set_display_params(const Kelo::view3d_display_params& params) override {
    display = params;
    log.add("set_display_params", std::to_string(params.show_flags) + " " + std::to_string(params.lighting_mode));
  }
  void get_weather(Kelo::intrusive_ptr<Kelo::weather>& w) const override {
    // Points at the view's own member, so what a caller changes is visible to the test through
    // weather_effect, and the pointer must not be used after the view is gone. The call is not
    // logged.
    w = const_cast<recording_weather*>(&weather_effect);
  }
  void get_transport_mgr(Kelo::intrusive_ptr<Kelo::transport_mgr>& m) const override {
    m = const_cast<recording_transport_mgr*>(&transport);
  }
  bool load_parts_library(const std::string& paths, const std::string& list, bool replace) override {
    // The brackets keep empty strings and spaces inside the arguments readable in the log. Nothing
    // is loaded.
    log.add("load_parts_library", "[" + paths + "] [" + list + "] " + std::to_string(int(replace)));
    return parts_answer;
  }

  // Fails for an unknown pane or one without a camera, leaving the caller's record untouched.
  bool get_camera(Kelo::camera_parameter3d& camera, Kelo::view3d_pane_id id) const override {
    const_cast<call_log&>(log).add("get_camera", std::to_string(id));
    auto it = panes.find(id);
    if (it == panes.end() || !it->second.has_camera) return false;
    // The caller's preset field of view is kept; the view fills the rest.
    auto fovy = camera.fovy;
    camera = it->second.camera;
    camera.fovy = fovy;
    return true;
  }
  // The camera arrives at once; animate, from and duration are just logged. The stored field of
  // view can be read from `panes`, since get_camera keeps the caller's.
  void move_camera(const Kelo::camera_parameter3d& camera, bool animate, int from, int duration,
                   Kelo::view3d_pane_id id, bool redraw) override {
    panes[id].camera = camera;
    log.add("move_camera", describe(camera.location) + " " + arg(camera.tilt.value) + " " +
                               arg(camera.heading.value) + " " + arg(camera.fovy.value) + " " +
                               std::to_string(int(animate)) + " " + std::to_string(from) + " " +
                               std::to_string(duration) + " " + std::to_string(id) + " " +
                               std::to_string(int(redraw)));
  }
  // Leaves the pane's camera as it is, so get_camera still answers with the one set by move_camera
  // or the test.
  bool move_lookat(const Kelo::lookat_parameter3d& l, bool animate, bool redraw, Kelo::view3d_pane_id id) override {
    last_lookat = l;
    log.add("move_lookat", describe(l.target) + " " + arg(l.tilt.value) + " " + arg(l.heading.value) + " " +
                               arg(l.range) + " " + std::to_string(int(animate)) + " " +
                               std::to_string(int(redraw)) + " " + std::to_string(id));
    return lookat_answer;
  }
  bool move_range(const Kelo::latlon_range& r, double factor, bool animate, bool redraw,
                  Kelo::view3d_pane_id id) override {
    last_range = r;
    // The corners are given altitude 0 because describe is used here with full positions.
    log.add("move_range", describe(Kelo::latlonalt(r.min, 0)) + " " + describe(Kelo::latlonalt(r.max, 0)) + " " +
                              arg(factor) + " " + std::to_string(int(animate)) + " " +
                              std::to_string(int(redraw)) + " " + std::to_string(id));
    return range_answer;
  }
  int texture_category(Kelo::view3d_pane_id id) const override { return at(id).texture; }
  void set_texture_category(int index, Kelo::view3d_pane_id id) override {
    panes[id].texture = index;
    log.add("set_texture_category", std::to_string(index) + " " + std::to_string(id));
  }
  // A fixed answer: show_vector_category logs its arguments and stores nothing.
  bool is_vector_category_shown(int, Kelo::view3d_pane_id) const override { return false; }
  void show_vector_category(int index, bool visible, Kelo::view3d_pane_id id) override {
    log.add("show_vector_category", std::to_string(index) + " " + std::to_string(int(visible)) + " " +
                                        std::to_string(id));
  }
  void redraw() override { log.add("redraw"); }
  int dem_level(Kelo::view3d_pane_id id) const override { return at(id).dem_level; }
  void set_dem_level(int level, Kelo::view3d_pane_id id) override {
    panes[id].dem_level = level;
    log.add("set_dem_level", std::to_string(level) + " " + std::to_string(id));
  }
  float surface_alpha(Kelo::view3d_pane_id id) const override { return at(id).alpha; }
  void set_surface_alpha(float alpha, Kelo::view3d_pane_id id) override {
    panes[id].alpha = alpha;
    log.add("set_surface_alpha", arg(alpha) + " " + std::to_string(id));
  }
  int z_scale(Kelo::view3d_pane_id id) const override { return at(id).z_scale; }
  void set_z_scale(int scale, Kelo::view3d_pane_id id) override {
    panes[id].z_scale = scale;
    log.add("set_z_scale", std::to_string(scale) + " " + std::to_string(id));
  }
  // Not part of the view3d overrides, so this and its setter need a recording_view3d to call.
  int landuse_kind(Kelo::view3d_pane_id id) const { return at(id).landuse_kind; }
  void set_landuse_kind(int kind, Kelo::view3d_pane_id id) {
    panes[id].landuse_kind = kind;
    log.add("set_landuse_kind", std::to_string(kind) + " " + std::to_string(id));
  }
  int pane_ids(Kelo::view3d_pane_id (&ids)[4]) const override {
    int n = 0;
    for (const auto& [id, state] : panes) {
      // The caller's array has four slots, so further panes are dropped. The map's order makes the
      // ids ascending, and slots past the returned count are not written.
      if (n == 4) break;
      ids[n++] = id;
    }
    return n;
  }
  int pane_style() const override { return m_style; }
  void set_pane_style(int style) override {
    m_style = style;
    log.add("set_pane_style", std::to_string(style));
  }
  int operation_mode(Kelo::view3d_pane_id id) const override { return at(id).operation_mode; }
  void set_operation_mode(int mode, Kelo::view3d_pane_id id) override {
    panes[id].operation_mode = mode;
    log.add("set_operation_mode", std::to_string(mode) + " " + std::to_string(id));
  }

 private:
  // Returns a copy, since for an unknown pane there is no stored state to refer to. Using find
  // keeps the lookup from adding a pane, as operator[] would.
  pane_state at(Kelo::view3d_pane_id id) const {
    auto it = panes.find(id);
    return it == panes.end() ? pane_state{} : it->second;
  }
  // The upper bounds are exclusive: (999, 799) is the last pixel inside.
  static bool inside(const Kelo::view3d_point& pt) {
    return pt.x >= 0 && pt.x < window_width && pt.y >= 0 && pt.y < window_height;
  }
  // One style for the whole view, unlike the settings kept in pane_state.
  int m_style = 0;
};

}  // namespace Kelo::draw
