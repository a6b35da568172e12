#include "draw/gl_navigation.h"

#include <algorithm>
#include <cmath>

#include "kernel/geo/globe.h"

namespace Kelo::draw {

namespace {

constexpr double nav_semi_major = 6378137.0;

double nav_ground_at(const nav_ground& ground, const latlon& p) {
  const double h = ground ? ground(p) : 0.0;
  return std::isfinite(h) ? h : 0.0;
}

// Rodrigues' rotation of v about the unit axis.
vec3 nav_rotate(const vec3& v, const vec3& axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1 - c));
}

// Nearest t >= 0 where origin + t * direction meets the sphere of radius r.
bool nav_hit_sphere(const vec3& origin, const vec3& direction, double r, double& t) {
  const double b = dot(origin, direction), c = dot(origin, origin) - r * r;
  const double disc = b * b - c;
  if (disc < 0) return false;
  const double root = std::sqrt(disc);
  if (-b - root >= 0) {
    t = -b - root;
    return true;
  }
  if (-b + root >= 0) {
    t = -b + root;
    return true;
  }
  return false;
}

}  // namespace

latlonalt eye_record(const vec3& world) {
  latlonalt p = world_to_geodetic(world);
  p.alt += kGlobeRadius;
  return p;
}

vec3 eye_from_record(const latlonalt& record) { return geodetic_to_world(record, record.alt - kGlobeRadius); }

point_3<double> world_to_globe(const vec3& world) {
  const latlonalt p = world_to_geodetic(world);
  const double r = kGlobeRadius + p.alt, cl = std::cos(p.lat);
  return {r * cl * std::cos(p.lon), r * cl * std::sin(p.lon), r * std::sin(p.lat)};
}

vec3 globe_to_world(const point_3<double>& g) {
  const double r = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
  if (!(r > 0)) return {};
  const latlon p(std::asin(std::clamp(g.z / r, -1.0, 1.0)), std::atan2(g.y, g.x));
  return geodetic_to_world(p, r - kGlobeRadius);
}

void keep_clear(gl_camera& camera, const nav_ground& ground) {
  latlonalt eye = world_to_geodetic(camera.eye);
  if (length(camera.eye) > nav_limits::max_radius) {
    // Lowered along its own vertical, the eye keeps its place over the
    // ground: pulled toward the centre it would creep toward the equator
    // (the vertical misses the centre), turning the look a little each time.
    const vec3 foot = geodetic_to_world(eye, 0), up = ellipsoid_normal(eye);
    const double b = dot(foot, up), c = dot(foot, foot) - nav_limits::max_radius * nav_limits::max_radius;
    eye.alt = -b + std::sqrt(b * b - c);
    camera.eye = geodetic_to_world(eye, eye.alt);
  }
  const double lowest = nav_ground_at(ground, eye) + nav_limits::clearance;
  if (!(eye.alt >= lowest)) camera.eye = geodetic_to_world(eye, lowest);
}

void retarget(gl_camera& camera, const nav_ground& ground) {
  const vec3 forward = normalized(camera.target - camera.eye);
  if (length(forward) == 0) return;
  // The ground's height where the look meets it, found again from the
  // first guess (the height under the eye).
  double height = nav_ground_at(ground, world_to_geodetic(camera.eye));
  double t = 0;
  bool hit = false;
  for (int pass = 0; pass < 3; ++pass) {
    double tt = 0;
    if (!intersect_ellipsoid(camera.eye, forward, height, tt)) break;
    t = tt;
    hit = true;
    height = nav_ground_at(ground, world_to_geodetic(camera.eye + forward * t));
  }
  if (!hit) {
    // Past the globe: a point as far as the horizon.
    const double h = std::max(world_to_geodetic(camera.eye).alt, 0.0);
    t = std::max(std::sqrt(h * (2 * nav_semi_major + h)), 1000.0);
  }
  camera.target = camera.eye + forward * std::max(t, 1.0);
}

gl_camera camera_from_record(const latlonalt& record, double tilt, double heading, double fovy_degrees,
                             const nav_ground& ground) {
  gl_camera c;
  c.fovy_degrees = fovy_degrees;
  c.eye = eye_from_record(record);
  const vec3 up = ellipsoid_normal(record);
  const vec3 east{-std::sin(record.lon), std::cos(record.lon), 0};
  const vec3 north = cross(up, east);
  const double ct = std::cos(tilt);
  const vec3 forward =
      normalized(east * (-ct * std::sin(heading)) + north * (ct * std::cos(heading)) + up * (-std::sin(tilt)));
  c.target = c.eye + forward * 1000.0;
  // Raised over the ground, the eye keeps the direction it was given.
  const vec3 before = c.eye;
  keep_clear(c, ground);
  c.target = c.target + (c.eye - before);
  retarget(c, ground);
  return c;
}

gl_camera zoom_toward(const gl_camera& camera, const vec3& point, double factor, const nav_ground& ground) {
  if (factor > 1) {
    // Out no further than the limit, along the same line: at the limit a
    // further zoom-out leaves the camera as it is.
    const vec3 v = camera.eye - point;
    const double vv = dot(v, v), pv = dot(point, v);
    const double c = dot(point, point) - nav_limits::max_radius * nav_limits::max_radius;
    if (vv > 0 && c < 0) factor = std::min(factor, (-pv + std::sqrt(pv * pv - vv * c)) / vv);
    if (factor <= 1 + 1e-9) return camera;
  }
  gl_camera c = camera;
  c.eye = point + (camera.eye - point) * factor;
  c.target = point + (camera.target - point) * factor;
  keep_clear(c, ground);
  retarget(c, ground);
  if (camera.looks_straight_down() && !c.looks_straight_down()) {
    // Moved off the vertical by a hair in whatever direction the point
    // lay, the look would take that as its heading and turn the screen:
    // it goes on looking straight down, north up.
    c.eye = c.target + ellipsoid_normal(world_to_geodetic(c.target)) * length(c.eye - c.target);
    keep_clear(c, ground);
  }
  return c;
}

bool grab_to(const gl_camera& camera, const vec3& grabbed, const vec3& origin, const vec3& direction,
             const nav_ground& ground, gl_camera& out) {
  const double r = length(grabbed);
  double t = 0;
  if (!(r > 0) || !nav_hit_sphere(origin, normalized(direction), r, t)) return false;
  const vec3 from = normalized(origin + normalized(direction) * t), to = normalized(grabbed);
  const vec3 axis = cross(from, to);
  const double s = length(axis), c = dot(from, to);
  out = camera;
  if (s > 1e-15) {
    const double angle = std::atan2(s, c);
    const vec3 unit = axis * (1 / s);
    out.eye = nav_rotate(camera.eye, unit, angle);
    out.target = nav_rotate(camera.target, unit, angle);
  }
  keep_clear(out, ground);
  retarget(out, ground);
  return true;
}

gl_camera orbit(const gl_camera& camera, double heading_change, double tilt_change, const nav_ground& ground) {
  double tilt = 0, heading = 0;
  camera.tilt_heading(tilt, heading);
  const double range = length(camera.target - camera.eye);
  tilt = std::clamp(tilt + tilt_change, nav_limits::min_tilt, nav_limits::max_tilt);
  heading = std::remainder(heading + heading_change, 2 * std::acos(-1.0));
  gl_camera c = camera;
  c.look_from(world_to_geodetic(camera.target), tilt, heading, range);
  keep_clear(c, ground);
  return c;
}

}  // namespace Kelo::draw
