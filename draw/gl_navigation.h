#pragma once
// Moving a pane's camera by hand: grabbing the ground, zooming toward a
// point, turning and tilting about the target, and the camera records the
// callers read and write. Free of GL and of the toolkit: the view hands in
// what the pane shows (its transform, ground heights) and takes the camera
// back.
//
// Camera records (camera_parameter3d, view3d_camera) give the eye as
// geodetic latitude and longitude with the "altitude" 6,370,000 m plus the
// eye's height above the ellipsoid: the distance from the centre of the
// system's 6,370 km globe (kernel/geo/globe.h). Points in such records are
// in globe space: bl2g of their latitude and longitude times 6,370,000 m
// plus their height.
#include <functional>

#include "draw/gl_camera.h"
#include "draw/kelodraw_export.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"

namespace Kelo::draw {

// Displayed ground height (metres above the ellipsoid) at a position.
using nav_ground = std::function<double(const latlon&)>;

// The eye of a record: geodetic position, altitude = globe radius + height.
KELODRAW_API latlonalt eye_record(const vec3& world);
// A record's eye back in world space.
KELODRAW_API vec3 eye_from_record(const latlonalt& record);
// A world point in globe space and back.
KELODRAW_API point_3<double> world_to_globe(const vec3& world);
KELODRAW_API vec3 globe_to_world(const point_3<double>& globe);

struct nav_limits {
  static constexpr double clearance = 20;          // metres the eye stays above the ground
  static constexpr double max_radius = 4.5e7;      // metres from the centre the eye stays within
  static constexpr double min_tilt = 0.0872664626;  // 5 degrees above the horizontal
  static constexpr double max_tilt = 1.5620696805;  // 89.5 degrees: the heading still counts
};

// Keeps the eye above the ground under it and within reach of the globe;
// the camera goes on looking at its target.
KELODRAW_API void keep_clear(gl_camera& camera, const nav_ground& ground);
// The target becomes the ground where the eye looks, or a point at the
// horizon's distance when it looks past the globe.
KELODRAW_API void retarget(gl_camera& camera, const nav_ground& ground);
// The eye looking from a record's position with its tilt and heading
// (radians), the target where that look meets the ground.
KELODRAW_API gl_camera camera_from_record(const latlonalt& record, double tilt, double heading, double fovy_degrees,
                                          const nav_ground& ground);
// Eye and target closer to (factor < 1) or away from a world point.
KELODRAW_API gl_camera zoom_toward(const gl_camera& camera, const vec3& point, double factor, const nav_ground& ground);
// The camera turned about the earth's centre so that the grabbed world
// point lies on the window ray (origin, direction) of the camera given;
// false when the ray misses the grabbed point's sphere.
KELODRAW_API bool grab_to(const gl_camera& camera, const vec3& grabbed, const vec3& origin, const vec3& direction,
                          const nav_ground& ground, gl_camera& out);
// Heading and tilt changed about the target (radians), the tilt kept
// between nav_limits' bounds.
KELODRAW_API gl_camera orbit(const gl_camera& camera, double heading_change, double tilt_change,
                             const nav_ground& ground);

}  // namespace Kelo::draw
