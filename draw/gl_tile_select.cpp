#include "draw/gl_tile_select.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kelo::draw {

namespace {

constexpr double earth_radius = 6378137.0;

struct frustum {
  double plane[6][4];
  explicit frustum(const mat4& m) {
    // Gribb-Hartmann: rows of the clip matrix.
    for (int k = 0; k < 3; ++k)
      for (int s = 0; s < 2; ++s) {
        double* p = plane[k * 2 + s];
        const double sign = s ? -1 : 1;
        for (int c = 0; c < 4; ++c) p[c] = m.m[3][c] + sign * m.m[k][c];
        const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (l > 0)
          for (int c = 0; c < 4; ++c) p[c] /= l;
      }
  }
  bool outside(const vec3& c, double r) const {
    for (const auto& p : plane)
      if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return true;
    return false;
  }
  // All points further than margin beyond one plane.
  bool outside(const vec3* points, int count, double margin) const {
    for (const auto& p : plane) {
      bool all = true;
      for (int i = 0; i < count && all; ++i)
        all = p[0] * points[i].x + p[1] * points[i].y + p[2] * points[i].z + p[3] < -margin;
      if (all) return true;
    }
    return false;
  }
};

// A sphere entirely beyond the horizon of the eye, for ground up to
// max_height: the earth taken as a ball of the local radius under the eye.
bool beyond_horizon(const vec3& eye, const latlonalt& eye_position, const vec3& centre, double radius,
                    double max_height) {
  const double re = length(geodetic_to_world(eye_position, 0)) - 1000;
  const double de = length(eye);
  if (de <= re) return false;
  const vec3 e = eye * (1 / de);
  const double dc = length(centre);
  if (dc == 0) return false;
  const vec3 u = centre * (1 / dc);
  // Angle at the centre to the eye's horizon, then on to ground that high.
  const double horizon = std::acos(std::clamp(re / de, -1.0, 1.0)) +
                         std::acos(std::clamp(re / (re + std::max(max_height, 0.0) + 1000), -1.0, 1.0));
  const double angle = std::acos(std::clamp(dot(e, u), -1.0, 1.0));
  const double spread = std::asin(std::clamp(radius / std::max(dc, radius), -1.0, 1.0));
  return angle - spread > horizon;
}

// Distance from the eye to the nearest point of the tile's box of ground
// between the two heights.
double distance_to_tile(const latlon_range& b, const latlonalt& eye_position, const vec3& eye, double min_height,
                        double max_height) {
  double lon = eye_position.lon;
  // The eye's longitude taken to the tile's side of the date line.
  const double mid = (b.min.lon + b.max.lon) / 2;
  while (lon - mid > std::numbers::pi) lon -= 2 * std::numbers::pi;
  while (mid - lon > std::numbers::pi) lon += 2 * std::numbers::pi;
  const latlon nearest(std::clamp(eye_position.lat, b.min.lat, b.max.lat), std::clamp(lon, b.min.lon, b.max.lon));
  const double h = std::clamp(eye_position.alt, min_height, max_height);
  return std::max(length(geodetic_to_world(nearest, h) - eye), 1.0);
}

}  // namespace

void tile_bounding_sphere(const datum_id& id, double min_height, double max_height, vec3& centre, double& radius) {
  const latlon_range b = tile_bounds(id);
  vec3 pts[2][5][5];
  vec3 sum{};
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) {
        const latlon p(b.min.lat + b.height() * i / 4, b.min.lon + b.width() * j / 4);
        pts[h][i][j] = geodetic_to_world(p, h ? max_height : min_height);
        sum = sum + pts[h][i][j];
      }
  centre = sum * (1.0 / 50);
  radius = 0;
  for (auto& layer : pts)
    for (auto& row : layer)
      for (auto& p : row) radius = std::max(radius, length(p - centre));
  // The surface bulges between the samples.
  const double span = std::max(b.height(), b.width()) / 4;
  radius += earth_radius * (1 - std::cos(span / 2)) + 1;
}

namespace {

// Half a mesh cell seen from the eye at the tile's nearest point: how far the
// cell's flat triangles may stray from ground sampled at their corners.
double screen_error(const latlon_range& b, const gl_transform& transform, const latlonalt& eye_position,
                    double fovy_radians, int cells, double low, double high) {
  const double half_cell = b.height() * earth_radius / std::max(cells, 1) / 2;
  const double distance = distance_to_tile(b, eye_position, transform.eye, low, high);
  return half_cell * transform.height / (2 * distance * std::tan(fovy_radians / 2));
}

}  // namespace

double tile_screen_error(const datum_id& id, const gl_transform& transform, double fovy_radians, int cells,
                         double ground_height) {
  return screen_error(tile_bounds(id), transform, world_to_geodetic(transform.eye), fovy_radians, cells, 0,
                      std::max(ground_height, 0.0));
}

int tile_mesh_stride(const datum_id& id, const gl_transform& transform, const latlonalt& eye_position,
                     double fovy_radians, int cells, double low, double high, double error_limit) {
  const double cell = 2 * screen_error(tile_bounds(id), transform, eye_position, fovy_radians, cells, low, high);
  for (int stride : {4, 2})
    if (cell * stride <= stride_error_factor * error_limit) return stride;
  return 1;
}

void select_tiles(const gl_transform& transform, double fovy_radians, const tile_select_options& options,
                  std::vector<datum_id>& out, tile_select_stats* stats) {
  const frustum f(transform.view_projection);
  const int max_level = std::clamp(options.max_level, 0, max_tile_level);
  const latlonalt eye_position = world_to_geodetic(transform.eye);
  std::function<void(const datum_id&)> visit = [&](const datum_id& id) {
    if (stats) ++stats->visited;
    double low = options.min_height, high = options.max_height;
    // Where the error is measured from: the tile's own ground, else the
    // highest ground drawn.
    double error_low = 0, error_high = std::max(options.ground_height, 0.0);
    if (options.heights && options.heights(id, low, high)) {
      low = std::max(low, options.min_height);
      high = std::min(std::max(high, low), options.max_height);
      error_low = low;
      error_high = high;
    }
    // The tile's box of ground: a 3 x 3 grid of its surface at both heights,
    // with the bulge between the samples as a margin. A tight box matters
    // at the view's edges, where a bounding sphere reaches far outside.
    const latlon_range b = tile_bounds(id);
    vec3 box[18];
    vec3 c{};
    for (int h = 0; h < 2; ++h)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          const latlon p(b.min.lat + b.height() * i / 2, b.min.lon + b.width() * j / 2);
          vec3& v = box[h * 9 + i * 3 + j];
          v = geodetic_to_world(p, h ? high : low);
          c = c + v;
        }
    c = c * (1.0 / 18);
    const double bulge = earth_radius * (1 - std::cos(std::max(b.height(), b.width()) / 4)) + 1;
    double r = 0;
    for (const vec3& v : box) r = std::max(r, length(v - c));
    r += bulge;
    if (f.outside(c, r) || f.outside(box, 18, bulge) ||
        beyond_horizon(transform.eye, eye_position, c, r, options.ground_height)) {
      if (stats) ++stats->culled;
      return;
    }
    const int level = int(id.level());
    if (level < max_level) {
      const double error =
          screen_error(b, transform, eye_position, fovy_radians, options.cells, error_low, error_high);
      // Large tiles are split regardless: one mesh cannot follow the curve.
      if (error > options.error_limit || level < 1) {
        for (uint32_t dy = 0; dy < 2; ++dy)
          for (uint32_t dx = 0; dx < 2; ++dx) visit(datum_id(level + 1, id.x() * 2 + dx, id.y() * 2 + dy));
        return;
      }
    }
    out.push_back(id);
  };
  for (uint32_t y = 0; y < tile_rows(0); ++y)
    for (uint32_t x = 0; x < tile_columns(0); ++x) visit(datum_id(0, x, y));
}

}  // namespace Kelo::draw
