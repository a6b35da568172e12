// The 3-D view's geometry without GL: geodesy, the camera transform, the
// tile quadtree and the tile meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "draw/gl_camera.h"
#include "draw/gl_tile_mesh.h"
#include "draw/gl_tile_select.h"
#include "draw/tests/dem_tiles.h"
#include "kernel/data/dem_data.h"
#include "kernel/geo/spheroid.h"

namespace gl_geometry_test {

namespace {

using namespace Kelo;
using namespace Kelo::draw;

constexpr double deg = std::numbers::pi / 180;

TEST(GlGeodesy, WorldPositionsMatchTheKernelsGrs80) {
  const latlonalt rows[] = {{0, 0, 0}, {35.5 * deg, 139.2 * deg, 1234.5}, {-89.9 * deg, -179 * deg, -50},
                            {60 * deg, 10 * deg, 8.0e6}};
  for (const auto& p : rows) {
    point_3<double> k;
    GRS80::bla2xyz(p, k);
    const vec3 w = geodetic_to_world(p, p.alt);
    EXPECT_NEAR(w.x, k.x, 1e-6);
    EXPECT_NEAR(w.y, k.y, 1e-6);
    EXPECT_NEAR(w.z, k.z, 1e-6);
    const latlonalt back = world_to_geodetic(w);
    EXPECT_NEAR(back.lat, p.lat, 1e-10);
    EXPECT_NEAR(back.alt, p.alt, 1e-4);
  }
  // A ray from above straight down meets the raised ellipsoid at its height.
  const latlon at(35 * deg, 139 * deg);
  const vec3 eye = geodetic_to_world(at, 10000);
  double t = 0;
  ASSERT_TRUE(intersect_ellipsoid(eye, -ellipsoid_normal(at), 500, t));
  EXPECT_NEAR(t, 9500, 0.01);
  EXPECT_FALSE(intersect_ellipsoid(eye, ellipsoid_normal(at), 0, t));
}

TEST(GlCamera, ProjectRayAndWindowToWorldAgree) {
  gl_camera c;
  c.look_from(latlonalt(35 * deg, 139 * deg, 200), 40 * deg, 25 * deg, 30000);
  double tilt, heading;
  c.tilt_heading(tilt, heading);
  EXPECT_NEAR(tilt, 40 * deg, 1e-9);
  EXPECT_NEAR(heading, 25 * deg, 1e-9);
  const gl_transform t = c.transform(10, 20, 640, 480, 500, 10000);
  // The target lies at the viewport's centre.
  double x, y, depth;
  ASSERT_TRUE(t.project(c.target, x, y, &depth));
  EXPECT_NEAR(x, 10 + 320, 1e-6);
  EXPECT_NEAR(y, 20 + 240, 1e-6);
  EXPECT_GT(depth, 0);
  EXPECT_LT(depth, 1);
  // A point's window position, taken back through the matrix, is the point.
  const vec3 p = geodetic_to_world(latlon(35.05 * deg, 139.02 * deg), 300);
  ASSERT_TRUE(t.project(p, x, y, &depth));
  const auto h = t.window_to_world().apply(x, y, depth, 1);
  EXPECT_NEAR(h[0] / h[3], p.x, 0.05);
  EXPECT_NEAR(h[1] / h[3], p.y, 0.05);
  EXPECT_NEAR(h[2] / h[3], p.z, 0.05);
  // The ray through that position passes through the point.
  vec3 o, d;
  t.ray(x, y, o, d);
  const vec3 to = p - o;
  EXPECT_NEAR(length(cross(to, d)), 0, 0.05);
  EXPECT_GT(dot(to, d), 0);
  // Behind the eye projects nowhere.
  EXPECT_FALSE(t.project(c.eye - (c.target - c.eye), x, y));
}

TEST(GlCamera, StraightDownKeepsNorthUp) {
  gl_camera c;
  c.look_from(latlonalt(10 * deg, 20 * deg, 0), 90 * deg, 0, 5000);
  const gl_transform t = c.transform(0, 0, 400, 400, 0, 10000);
  double xn, yn, xs, ys;
  ASSERT_TRUE(t.project(geodetic_to_world(latlon(10.01 * deg, 20 * deg), 0), xn, yn));
  ASSERT_TRUE(t.project(geodetic_to_world(latlon(9.99 * deg, 20 * deg), 0), xs, ys));
  EXPECT_LT(yn, ys);  // north is up
  EXPECT_NEAR(xn, xs, 0.5);
}

TEST(GlTileSelect, FinerTilesNearTheEyeAndNoneBehindTheHorizon) {
  gl_camera c;
  const latlon at(35 * deg, 139 * deg);
  c.look_from(latlonalt(at, 0), 30 * deg, 0, 20000);
  const gl_transform t = c.transform(0, 0, 640, 480, 0, 10000);
  tile_select_options o;
  std::vector<datum_id> tiles;
  tile_select_stats stats;
  select_tiles(t, 60 * deg, o, tiles, &stats);
  ASSERT_FALSE(tiles.empty());
  EXPECT_LT(tiles.size(), 400u);
  EXPECT_LT(stats.visited, 4000);
  // The tile under the target is finer than any tile far away.
  int at_target = -1, coarsest = 99;
  for (const auto& id : tiles) {
    const latlon_range b = tile_bounds(id);
    if (at.lat >= b.min.lat && at.lat < b.max.lat && at.lon >= b.min.lon && at.lon < b.max.lon) at_target = int(id.level());
    coarsest = std::min(coarsest, int(id.level()));
    // Nothing on the far side of the earth.
    const latlon mid((b.min.lat + b.max.lat) / 2, (b.min.lon + b.max.lon) / 2);
    EXPECT_GT(dot(ellipsoid_normal(mid), ellipsoid_normal(at)), -0.2) << id.level() << " " << id.x() << " " << id.y();
  }
  EXPECT_GE(at_target, 9);
  EXPECT_LT(coarsest, at_target);
  // The screen-space error of the chosen tile is within the limit; its parent's is not.
  for (const auto& id : tiles) {
    const latlon_range b = tile_bounds(id);
    if (!(at.lat >= b.min.lat && at.lat < b.max.lat && at.lon >= b.min.lon && at.lon < b.max.lon)) continue;
    EXPECT_LE(tile_screen_error(id, t, 60 * deg, o.cells, o.ground_height), o.error_limit);
    const datum_id parent(id.level() - 1, id.x() / 2, id.y() / 2);
    EXPECT_GT(tile_screen_error(parent, t, 60 * deg, o.cells, o.ground_height), o.error_limit);
  }
}

// A DEM tile made in memory from a function of position.
dem_data_ptr make_tile(const datum_id& id, int cells, const std::function<double(const latlon&)>& f) {
  const std::string bytes = draw_test::dem_tile(id, cells, f);
  xbuffer b;
  b.append(bytes.data(), bytes.size());
  dem_data_ptr tile(new dem_data(nullptr, id, metadata_ptr()));
  EXPECT_TRUE(tile->load(b));
  return tile;
}

TEST(GlTileMesh, FollowsItsElevationsRelativeToTheTileCentre) {
  const datum_id id(9, 3150, 1060);
  const latlon_range b = tile_bounds(id);
  auto ramp = [&](const latlon& p) { return 100 + 1000 * (p.lon - b.min.lon) / b.width(); };
  const dem_data_ptr tile = make_tile(id, 16, ramp);
  tile_mesh_options o;
  o.cells = 16;
  o.vertical_scale = 2;
  const tile_mesh m = build_tile_mesh(id, tile.get(), o);
  const int n = 17;
  ASSERT_EQ(m.vertices.size(), size_t(n * n + 4 * n) * tile_mesh::floats_per_vertex);
  EXPECT_EQ(m.grid_index_count, 16u * 16u * 6u);
  EXPECT_NEAR(m.min_height, 200, 0.5);
  EXPECT_NEAR(m.max_height, 2200, 0.5);
  // Relative positions stay small; adding the centre gives the world point.
  for (int k : {0, n - 1, n * n - 1, n * 8 + 8}) {
    const float* v = &m.vertices[size_t(k) * tile_mesh::floats_per_vertex];
    EXPECT_LT(std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]), 60000.0);
    const int i = k / n, j = k % n;
    const latlon p(b.max.lat - i * b.height() / 16, b.min.lon + j * b.width() / 16);
    const vec3 w = geodetic_to_world(p, 2 * ramp(p));
    EXPECT_NEAR(v[0] + m.centre.x, w.x, 0.5);
    EXPECT_NEAR(v[1] + m.centre.y, w.y, 0.5);
    EXPECT_NEAR(v[2] + m.centre.z, w.z, 0.5);
    EXPECT_NEAR(v[8], 2 * ramp(p), 0.5);  // height attribute
  }
  // Skirts hang below the edge they belong to.
  const float* skirt = &m.vertices[size_t(n * n) * tile_mesh::floats_per_vertex];
  EXPECT_LT(skirt[8], m.vertices[8]);
}

TEST(GlTileMesh, CoarserStridesDrawFewerTrianglesFromTheSameVertices) {
  const datum_id id(9, 3150, 1060);
  tile_mesh_options o;
  o.cells = 16;
  const tile_mesh m = build_tile_mesh(id, nullptr, o);
  const uint32_t vertices = uint32_t(m.vertices.size() / tile_mesh::floats_per_vertex);
  for (int k = 0; k < tile_mesh::stride_count; ++k) {
    const uint32_t cells = 16u >> k;
    EXPECT_EQ(m.strides[k].count, cells * cells * 6 + 4 * cells * 6) << "stride " << (1 << k);
    ASSERT_LE(m.strides[k].first + m.strides[k].count, m.indices.size());
    for (uint32_t i = m.strides[k].first; i < m.strides[k].first + m.strides[k].count; ++i)
      ASSERT_LT(m.indices[i], vertices);
  }
  // Cells the stride does not divide have no range.
  o.cells = 6;
  EXPECT_EQ(build_tile_mesh(id, nullptr, o).strides[2].count, 0u);

  // Near the eye the full grid, far away the coarsest.
  gl_camera c;
  const latlon_range b = tile_bounds(id);
  const latlon mid((b.min.lat + b.max.lat) / 2, (b.min.lon + b.max.lon) / 2);
  for (const auto& [range, stride] : {std::pair{2000.0, 1}, std::pair{2.0e6, 4}}) {
    c.look_from(latlonalt(mid, 0), 90 * deg, 0, range);
    const gl_transform t = c.transform(0, 0, 640, 480, 0, 10000);
    EXPECT_EQ(tile_mesh_stride(id, t, world_to_geodetic(t.eye), 60 * deg, 32, 0, 0, 3.75), stride) << range;
  }
}

TEST(GlTileMesh, NoDataAndNanNeverMakeSpikes) {
  const datum_id id(9, 3150, 1060);
  const latlon_range b = tile_bounds(id);
  // A hole in the middle, and a quarter with no value at all.
  auto holes = [&](const latlon& p) {
    const double u = (p.lon - b.min.lon) / b.width(), v = (p.lat - b.min.lat) / b.height();
    if (u > 0.4 && u < 0.6 && v > 0.4 && v < 0.6) return std::nan("");
    if (u < 0.25 && v < 0.25) return std::nan("");
    return 400.0;
  };
  const tile_mesh m = build_tile_mesh(id, make_tile(id, 32, holes).get(), tile_mesh_options{});
  EXPECT_NEAR(m.min_height, 400, 1e-6);
  EXPECT_NEAR(m.max_height, 400, 1e-6);
  // Without any source the tile is the bare ellipsoid.
  const tile_mesh flat = build_tile_mesh(id, nullptr, tile_mesh_options{});
  EXPECT_EQ(flat.min_height, 0);
  EXPECT_EQ(flat.max_height, 0);
  // All no-data: the ellipsoid too.
  const tile_mesh none = build_tile_mesh(id, make_tile(id, 8, [](const latlon&) { return std::nan(""); }).get(),
                                         tile_mesh_options{});
  EXPECT_EQ(none.max_height, 0);
}

TEST(GlTileMesh, RayMeetsTheMeshWhereTheGroundIs) {
  const datum_id id(9, 3150, 1060);
  const latlon_range b = tile_bounds(id);
  const tile_mesh m = build_tile_mesh(id, make_tile(id, 32, [](const latlon&) { return 750.0; }).get(),
                                      tile_mesh_options{});
  const latlon mid(b.min.lat + b.height() * 0.3, b.min.lon + b.width() * 0.7);
  const vec3 eye = geodetic_to_world(mid, 5000);
  double t = 0;
  ASSERT_TRUE(intersect_tile_mesh(m, eye, -ellipsoid_normal(mid), t));
  EXPECT_NEAR(t, 4250, 1.0);
  // A ray beside the tile misses.
  const latlon off(b.max.lat + b.height(), mid.lon);
  EXPECT_FALSE(intersect_tile_mesh(m, geodetic_to_world(off, 5000), -ellipsoid_normal(off), t));
}

}  // namespace

}  // namespace gl_geometry_test
