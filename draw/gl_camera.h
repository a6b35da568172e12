#pragma once
// The camera of the 3-D view and the one transform that drawing, the hit
// test, the viewport and the window-to-world matrix all derive from.
//
// World space is earth-centred (x towards latitude 0 longitude 0, y towards
// 90 E, z towards the north pole), in metres, on the GRS80 ellipsoid.
// Window space is pixels from the window's top-left corner, y downwards;
// pixel (i, j) covers [i, i + 1) x [j, j + 1).
#include "draw/kelodraw_export.h"
#include "draw/gl_math.h"
#include "kernel/geo/latlon.h"

namespace Kelo::draw {

// Geodetic position (GRS80) and height above the ellipsoid to world space.
KELODRAW_API vec3 geodetic_to_world(const latlon& position, double height);
// World space to geodetic latitude, longitude and height above the ellipsoid.
KELODRAW_API latlonalt world_to_geodetic(const vec3& p);
// Unit normal of the ellipsoid at a geodetic position.
KELODRAW_API vec3 ellipsoid_normal(const latlon& position);
// Nearest t >= 0 where origin + t * direction meets the ellipsoid raised by
// height; false on a miss.
KELODRAW_API bool intersect_ellipsoid(const vec3& origin, const vec3& direction, double height, double& t);

struct KELODRAW_API gl_transform {
  mat4 view;
  mat4 projection;
  mat4 view_projection;
  mat4 inverse_view_projection;
  int left = 0, top = 0, width = 1, height = 1;  // viewport in window pixels
  double near_clip = 1, far_clip = 2;
  vec3 eye;

  // Window position of a world point; false behind the eye. depth: 0 at
  // near, 1 at far.
  bool project(const vec3& p, double& x, double& y, double* depth = nullptr) const;
  // The world ray through a window position (normalised direction).
  void ray(double x, double y, vec3& origin, vec3& direction) const;
  // Maps (x, y, depth 0..1, 1) of the window to homogeneous world space.
  mat4 window_to_world() const;
  bool inside(double x, double y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
};

class KELODRAW_API gl_camera {
 public:
  vec3 eye{0, 0, 0};
  vec3 target{0, 0, 0};
  double fovy_degrees = 60;

  // The screen's up: the ellipsoid's up at the target, or north when the
  // view looks straight along it.
  vec3 up() const;
  // Look at a geodetic target from range metres, tilt (0 horizontal,
  // positive looking down) and heading (0 north, counter-clockwise seen from
  // above), radians.
  void look_from(const latlonalt& target_position, double tilt, double heading, double range);
  // The look runs down the vertical at the target (within rounding): its
  // heading is then the screen's up, not the look's own.
  bool looks_straight_down() const;
  // Tilt and heading of the view at the target.
  void tilt_heading(double& tilt, double& heading) const;
  // The same in the ground's frame at another position (a camera record's
  // at the eye). Looking straight down, the heading is the screen's up.
  void tilt_heading_at(const latlon& where, double& tilt, double& heading) const;
  // The transform for a viewport; near and far follow the eye's height
  // above the ground (ground: metres the terrain rises at most). A picture
  // shown with pixels of another shape (width : height) is drawn for the
  // aspect it is shown at.
  gl_transform transform(int left, int top, int width, int height, double ground, double max_near,
                         double pixel_aspect = 1) const;
};

}  // namespace Kelo::draw
