#pragma once
// The 3-D view of the drawing library as the kernel sees it: the camera of
// each pane, the texture category, vector categories and DEM level it shows,
// its surface alpha and z-scale, and the layout of its panes. The drawing
// library implements it; tests use a recording stand-in.
#include <cstdint>
#include <string>

#include "kernel/geo/geo_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

using view3d_pane_id = int32_t;

// A pane's camera. The first four fields are the kernel's; the rest belongs
// to the drawing library and is carried along unchanged.
struct camera_parameter3d {
  latlonalt location{0, 0, 0};     // radians, radians, metres
  angle_2<double> tilt{0};         // radians
  angle_2<double> heading{0};      // radians
  degree_2<double> fovy{60};       // vertical field of view, degrees
  double target_distance = 0;
  double near_clip = 0;
  double far_clip = 0;
  uint32_t flags = 0;
  // Filled by a camera query: the point the eye looks at, in globe space.
  point_3<double> target{0, 0, 0};
};

// A look-at move: the target position (altitude absolute, metres), the
// view's tilt and heading there and the eye's distance from the target.
struct lookat_parameter3d {
  latlonalt target{0, 0, 0};
  angle_2<double> tilt{0};     // radians
  angle_2<double> heading{0};  // radians
  double range = 0;            // metres
};

// A point in the view's window, in pixels from its top-left corner.
struct view3d_point {
  int x = 0;
  int y = 0;
};

// The view's display parameters, handed out and taken back whole. The
// settings store the fields in this order.
struct view3d_display_params {
  uint32_t show_flags = 0;  // 0x40 grid lines, 0x100 compass, 0x4000 scale bar, 0x800000 elevation colours ...
  uint16_t lighting_mode = 0;  // 0 none, 1 eye, 2 sun, 3 position
  uint16_t compass_type = 0;
  uint16_t building[3] = {0, 0, 0};
  uint8_t cloud[2] = {0, 0};
  uint16_t cloud_quantity = 0;
  uint8_t bowel_color[3] = {0, 0, 0};
  uint32_t enable_flags = 0;
  double cliff_range = 0;
  double alpha_range = 0;
  float cliff_alpha = 0;
  uint8_t cliff = 0;
  uint8_t view_point_color[4] = {0, 0, 0, 0};
  double light_yaw = 0;    // radians
  double light_pitch = 0;  // radians
  uint16_t sync_flags = 0;
  uint16_t pan_flags = 0;
};

// Weather effect of a view: named presets and a state word.
class KELOBASE_API weather {
 public:
  static constexpr uint32_t state_rain = 1u << 0;
  static constexpr uint32_t state_snow = 1u << 1;
  static constexpr uint32_t state_animation = 1u << 2;

  virtual ~weather() = default;
  virtual void add_ref() const {}
  virtual void release_ref() const {}
  virtual int preset_count() const = 0;
  virtual std::string preset_name(int index) const = 0;
  virtual void select_preset(int index) = 0;
  virtual uint32_t state() const = 0;
  virtual void set_state(uint32_t state) = 0;
};

class KELOBASE_API transport_route {
 public:
  virtual ~transport_route() = default;
  virtual void add_ref() const {}
  virtual void release_ref() const {}
  virtual std::string name() const = 0;
};

class KELOBASE_API transport_vehicle {
 public:
  virtual ~transport_vehicle() = default;
  virtual void add_ref() const {}
  virtual void release_ref() const {}
  virtual std::string name() const = 0;
  virtual void route(intrusive_ptr<transport_route>& route) const = 0;
  // False when the vehicle has no position yet.
  virtual bool position(latlonalt& position) const = 0;
  virtual int ride_choice_count() const = 0;
  // The menu text of a ride choice; empty outside 0..count-1.
  virtual std::string ride_choice_name(int /*index*/) const { return std::string(); }
};

class KELOBASE_API transport_mgr {
 public:
  virtual ~transport_mgr() = default;
  virtual void add_ref() const {}
  virtual void release_ref() const {}
  virtual void show_vehicles(bool show) = 0;
  virtual void ride(const intrusive_ptr<transport_vehicle>& vehicle, int choice) = 0;
  // The routes in the manager's order.
  virtual int route_count() const { return 0; }
  virtual void get_route(int /*index*/, intrusive_ptr<transport_route>& route) const {
    route = static_cast<transport_route*>(nullptr);
  }
  // Puts a new vehicle on the route at a position along it (0 the start);
  // leaves the pointer empty when the manager cannot.
  virtual void create_vehicle(const intrusive_ptr<transport_route>& /*route*/, double /*position*/,
                              const std::string& /*label*/, intrusive_ptr<transport_vehicle>& vehicle) {
    vehicle = static_cast<transport_vehicle*>(nullptr);
  }
  // Moves every vehicle on by a step of the animation (seconds).
  virtual void advance(double /*step*/) {}
};

class KELOBASE_API view3d {
 public:
  virtual ~view3d();

  // Holders may count the view through intrusive_ptr; a view that is owned
  // elsewhere keeps these empty.
  virtual void add_ref() const {}
  virtual void release_ref() const {}

  // False when the pane has no camera.
  virtual bool get_camera(camera_parameter3d& camera, view3d_pane_id pane) const = 0;
  virtual void move_camera(const camera_parameter3d& camera, bool animate, int from, int duration, view3d_pane_id pane,
                           bool redraw) = 0;
  virtual int texture_category(view3d_pane_id pane) const = 0;
  virtual void set_texture_category(int index, view3d_pane_id pane) = 0;
  virtual bool is_vector_category_shown(int index, view3d_pane_id pane) const = 0;
  virtual void show_vector_category(int index, bool visible, view3d_pane_id pane) = 0;
  // Draws the view again with what was changed.
  virtual void redraw() = 0;
  virtual int dem_level(view3d_pane_id pane) const = 0;
  virtual void set_dem_level(int level, view3d_pane_id pane) = 0;
  virtual float surface_alpha(view3d_pane_id pane) const = 0;
  virtual void set_surface_alpha(float alpha, view3d_pane_id pane) = 0;
  virtual int z_scale(view3d_pane_id pane) const = 0;
  virtual void set_z_scale(int scale, view3d_pane_id pane) = 0;
  // Fills up to four pane ids; returns how many panes the view has.
  virtual int pane_ids(view3d_pane_id (&ids)[4]) const = 0;
  virtual int pane_style() const = 0;
  virtual void set_pane_style(int style) = 0;

  // Moves the pane to look at a target; false when the view cannot.
  virtual bool move_lookat(const lookat_parameter3d& /*lookat*/, bool /*animate*/, bool /*redraw*/,
                           view3d_pane_id /*pane*/) {
    return false;
  }
  // The factor for move_range that fits a view to data just opened: the
  // data fills the pane with room around it, so that symbols and labels at
  // its edge show too.
  static constexpr double fit_factor = 1.25;
  // Moves the pane so the range fills it, enlarged by factor; false when the
  // view cannot.
  virtual bool move_range(const latlon_range& /*range*/, double /*factor*/, bool /*animate*/, bool /*redraw*/,
                          view3d_pane_id /*pane*/) {
    return false;
  }

  // The pane's operation mode: 0 normal, 1 riding a vehicle.
  virtual int operation_mode(view3d_pane_id /*pane*/) const { return 0; }
  virtual void set_operation_mode(int /*mode*/, view3d_pane_id /*pane*/) {}

  // Split panes are addressed by index 0 to 3; -1 for any other index.
  static constexpr view3d_pane_id pane_id_from_index(int index) { return index >= 0 && index < 4 ? index : -1; }

  // Window point of a position in the pane; false when it is not in view.
  virtual bool project(const latlonalt& /*position*/, view3d_point& /*point*/, view3d_pane_id /*pane*/) const {
    return false;
  }
  // The pane under a window point; -1 when there is none.
  virtual view3d_pane_id pane_at(const view3d_point& /*point*/) const { return -1; }
  // The ground position under a window point of the pane; false on a miss.
  virtual bool pick(const view3d_point& /*point*/, latlonalt& /*position*/, view3d_pane_id /*pane*/) const {
    return false;
  }
  // Metres on the ground that the number of pixels spans at the pane's
  // centre; 0 when unknown.
  virtual double pixels_to_metres(double /*pixels*/, view3d_pane_id /*pane*/) const { return 0; }
  // False when the view has no display parameters to give.
  virtual bool get_display_params(view3d_display_params& /*params*/) const { return false; }
  virtual void set_display_params(const view3d_display_params& /*params*/) {}
  // Leaves the pointer empty when the view has no weather.
  virtual void get_weather(intrusive_ptr<weather>& w) const { w = static_cast<weather*>(nullptr); }
  virtual void get_transport_mgr(intrusive_ptr<transport_mgr>& m) const { m = static_cast<transport_mgr*>(nullptr); }
  // Loads the parts library from the given folders and list of parts.
  virtual bool load_parts_library(const std::string& /*paths*/, const std::string& /*list*/, bool /*replace*/) {
    return false;
  }
};

}  // namespace Kelo
