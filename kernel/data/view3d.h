#pragma once
// The 3-D view of the drawing library as the kernel sees it: the camera of
// each pane, the texture category, vector categories and DEM level it shows,
// its surface alpha and z-scale, and the layout of its panes. The drawing
// library implements it; tests use a recording stand-in.
#include <cstdint>

#include "kernel/geo/geo_types.h"
#include "kernel/geo/latlon.h"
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
  // Moves the pane so the range fills it, enlarged by factor; false when the
  // view cannot.
  virtual bool move_range(const latlon_range& /*range*/, double /*factor*/, bool /*animate*/, bool /*redraw*/,
                          view3d_pane_id /*pane*/) {
    return false;
  }
};

}  // namespace Kelo
