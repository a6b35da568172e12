/*
 * Converts between geodetic positions, world space and window pixels for a camera held as two
 * world points, eye and target. look_from places both from angles and a range, and tilt_heading
 * reads the angles back in the same east, north, up frame. transform turns the camera into
 * matrices, which project and ray then use in opposite directions. A gl_transform is a snapshot,
 * so a camera that has moved needs a new one.
 */
#include "draw/gl_camera.h"

#include <algorithm>
#include <numbers>

#include "kernel/geo/spheroid.h"

namespace Kelo::draw {

namespace {
// These have to describe the same ellipsoid as GRS80 in world_to_geodetic, or positions would
// shift on a round trip.
constexpr double semi_major = 6378137.0;
constexpr double flattening = 1 / 298.257222101;
constexpr double e2 = flattening * (2 - flattening);
constexpr double semi_minor = semi_major * (1 - flattening);
}  // namespace

vec3 geodetic_to_world(const latlon& p, double height) {
  const double sl = std::sin(p.lat), cl = std::cos(p.lat);
  // Distance along the normal from the surface to the polar axis. At the pole the z below becomes
  // n * (1 - e2), which equals semi_minor, about 6356752.3.
  const double n = semi_major / std::sqrt(1 - e2 * sl * sl);
  return {(n + height) * cl * std::cos(p.lon), (n + height) * cl * std::sin(p.lon), (n * (1 - e2) + height) * sl};
}

latlonalt world_to_geodetic(const vec3& p) {
  latlonalt r;
  GRS80::xyz2bla(point_3<double>{p.x, p.y, p.z}, r);
  return r;
}

vec3 ellipsoid_normal(const latlon& p) {
  const double cl = std::cos(p.lat);
  return {cl * std::cos(p.lon), cl * std::sin(p.lon), std::sin(p.lat)};
}

bool intersect_ellipsoid(const vec3& origin, const vec3& direction, double height, double& t) {
  // Scale z so the (raised) ellipsoid becomes a unit sphere.
  const double a = semi_major + height, b = semi_minor + height;
  // Scaling origin and direction alike leaves t unchanged, so it still counts lengths of the
  // unscaled direction. From 2a out on the x axis, looking inwards with a unit direction, the
  // roots are a and 3a.
  const vec3 o{origin.x / a, origin.y / a, origin.z / b};
  const vec3 d{direction.x / a, direction.y / a, direction.z / b};
  const double qa = dot(d, d), qb = 2 * dot(o, d), qc = dot(o, o) - 1;
  const double disc = qb * qb - 4 * qa * qc;
  if (disc < 0 || qa == 0) return false;
  const double root = std::sqrt(disc);
  const double t0 = (-qb - root) / (2 * qa), t1 = (-qb + root) / (2 * qa);
  if (t0 >= 0) {
    t = t0;
    return true;
  }
  // The nearer root is behind the origin, so the origin is inside and the ray meets the surface on
  // its way out.
  if (t1 >= 0) {
    t = t1;
    return true;
  }
  return false;
}

bool gl_transform::project(const vec3& p, double& x, double& y, double* depth) const {
  const auto c = view_projection.apply(p.x, p.y, p.z, 1);
  // Zero would divide by zero, and a negative w would mirror a point behind the eye onto the
  // screen. Success does not mean the point lies in the viewport.
  if (!(c[3] > 0)) return false;
  const double nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
  x = left + (nx + 1) / 2 * width;
  y = top + (1 - ny) / 2 * height;
  if (depth) *depth = (nz + 1) / 2;
  return true;
}

void gl_transform::ray(double x, double y, vec3& origin, vec3& direction) const {
  const mat4 m = window_to_world();
  const auto n = m.apply(x, y, 0, 1);
  const auto f = m.apply(x, y, 1, 1);
  const vec3 pn{n[0] / n[3], n[1] / n[3], n[2] / n[3]};
  const vec3 pf{f[0] / f[3], f[1] / f[3], f[2] / f[3]};
  // Starting at the eye rather than the near plane, with a unit direction, makes t from
  // intersect_ellipsoid the distance from the eye in metres.
  origin = eye;
  direction = normalized(pf - pn);
}

mat4 gl_transform::window_to_world() const {
  // Undoes the mapping in project: with left 0 and width 800, x = 600 becomes 2 * 600 / 800 - 1 =
  // 0.5. Entries not set here must come from an identity default.
  mat4 to_ndc;
  to_ndc.m[0][0] = 2.0 / width;
  to_ndc.m[0][3] = -1 - 2.0 * left / width;
  to_ndc.m[1][1] = -2.0 / height;
  to_ndc.m[1][3] = 1 + 2.0 * top / height;
  to_ndc.m[2][2] = 2;
  to_ndc.m[2][3] = -1;
  return inverse_view_projection * to_ndc;
}

namespace {
// Looking this close to straight along the vertical at the target, the
// screen's up is north rather than the ground's up.
bool camera_looks_along_vertical(const vec3& forward, const vec3& normal) {
  // Both vectors must have unit length. The limit is an angle of about 0.08 degrees, and fabs
  // accepts looking up as well as down.
  return std::fabs(dot(forward, normal)) >= 0.999999;
}
}  // namespace

vec3 gl_camera::up() const {
  const latlonalt t = world_to_geodetic(target);
  const vec3 normal = ellipsoid_normal(t);
  const vec3 forward = normalized(target - eye);
  if (!camera_looks_along_vertical(forward, normal)) return normal;
  // Straight down: north is up on the screen.
  const vec3 east{-std::sin(t.lon), std::cos(t.lon), 0};
  return cross(normal, east);
}

bool gl_camera::looks_straight_down() const {
  const vec3 forward = normalized(target - eye);
  const vec3 normal = ellipsoid_normal(world_to_geodetic(target));
  return dot(forward, normal) < 0 && camera_looks_along_vertical(forward, normal);
}

void gl_camera::look_from(const latlonalt& where, double tilt, double heading, double range) {
  target = geodetic_to_world(where, where.alt);
  const vec3 up_dir = ellipsoid_normal(where);
  const vec3 east{-std::sin(where.lon), std::cos(where.lon), 0};
  const vec3 north = cross(up_dir, east);
  const double ct = std::cos(tilt);
  // Heading grows counter-clockwise, hence the minus on east: tilt 0 and heading 90 degrees look
  // due west.
  const vec3 forward = east * (-ct * std::sin(heading)) + north * (ct * std::cos(heading)) + up_dir * (-std::sin(tilt));
  // At least one metre, because with eye and target equal there would be no direction to
  // normalise.
  eye = target - forward * std::max(range, 1.0);
}

void gl_camera::tilt_heading(double& tilt, double& heading) const {
  tilt_heading_at(world_to_geodetic(target), tilt, heading);
}

void gl_camera::tilt_heading_at(const latlon& where, double& tilt, double& heading) const {
  const vec3 up_dir = ellipsoid_normal(where);
  const vec3 east{-std::sin(where.lon), std::cos(where.lon), 0};
  const vec3 north = cross(up_dir, east);
  const vec3 f = normalized(target - eye);
  // Rounding can push the dot product just past 1, where asin would return NaN.
  tilt = std::asin(std::clamp(-dot(f, up_dir), -1.0, 1.0));
  // Along the vertical the look's own horizontal part is rounding noise; the
  // screen's top (north, see up()) is where the view heads. Looking up, the
  // screen's top lies behind.
  vec3 ahead = f;
  // Tested at the target, not at `where`, so that it switches exactly when up() does.
  if (camera_looks_along_vertical(f, ellipsoid_normal(world_to_geodetic(target))))
    ahead = dot(f, up_dir) < 0 ? up() : up() * -1.0;
  const double e = dot(ahead, east), n = dot(ahead, north);
  // Inverts look_from: due west has e = -1 and n = 0, and atan2(1, 0) is 90 degrees.
  heading = (e == 0 && n == 0) ? 0.0 : std::atan2(-e, n);
}

gl_transform gl_camera::transform(int left, int top, int width, int height, double ground, double max_near,
                                  double pixel_aspect) const {
  gl_transform t;
  t.left = left;
  t.top = top;
  t.width = std::max(width, 1);
  t.height = std::max(height, 1);
  t.eye = eye;
  const double h = world_to_geodetic(eye).alt;
  const double above = std::max(h - std::max(ground, 0.0), 2.0);
  // A quarter of the height above ground: eye at 1000 and ground at 200 give 200, if max_near
  // allows it. The inner max keeps the clamp's bounds in order.
  t.near_clip = std::clamp(above * 0.25, 0.5, std::max(max_near, 0.5));
  // The horizon of the eye, plus the far side of the highest ground.
  const double r = semi_major;
  const double hh = std::max(h, 0.0);
  // Tangent distance from the eye plus that from the ground, taken as at least 9000 m high: an eye
  // at 1000 m gives about 113 + 339 = 452 km.
  const double horizon = std::sqrt(hh * (2 * r + hh)) + std::sqrt(std::max(ground, 9000.0) * 2 * r);
  t.far_clip = std::max(horizon, t.near_clip * 4);
  t.view = look_at(eye, target, up());
  t.projection = perspective(fovy_degrees * std::numbers::pi / 180,
                             double(t.width) * (pixel_aspect > 0 ? pixel_aspect : 1.0) / t.height, t.near_clip,
                             t.far_clip);
  // The view applies first, then the projection. The inverse is kept because ray and
  // window_to_world depend on it.
  t.view_projection = t.projection * t.view;
  invert(t.view_projection, t.inverse_view_projection);
  return t;
}

}  // namespace Kelo::draw
