#pragma once
// The quadtree walk that chooses which terrain tiles to draw: from the
// grid's level-0 tiles down, a tile is split into its four children while
// its screen-space error (half a mesh cell's size seen from the eye, pixels)
// is above the limit and a deeper level is allowed. Tiles outside the view
// frustum or behind the horizon are left out.
#include "draw/kelodraw_export.h"
#include <functional>
#include <vector>

#include "draw/gl_camera.h"
#include "kernel/data/tile_grid.h"

namespace Kelo::draw {

struct tile_select_options {
  double error_limit = 3.75;  // pixels
  int max_level = 20;
  int cells = 32;             // mesh cells per tile side
  double min_height = 0;      // displayed metres the ground spans at most (culling)
  double max_height = 9000;
  double ground_height = 0;   // highest ground seen so far: where the error is measured from
  // The displayed heights a tile's ground spans, where known: tighter than
  // min_height and max_height, so fewer tiles pass culling and the error is
  // measured to the ground itself.
  std::function<bool(const datum_id&, double& low, double& high)> heights;
};

struct tile_select_stats {
  int visited = 0;
  int culled = 0;
};

// Bounding sphere of a tile between two heights.
KELODRAW_API void tile_bounding_sphere(const datum_id& id, double min_height, double max_height, vec3& centre, double& radius);

// Screen-space error of a tile's mesh: half a mesh cell seen from the
// transform's eye at the tile's nearest ground.
KELODRAW_API double tile_screen_error(const datum_id& id, const gl_transform& transform, double fovy_radians, int cells,
                         double ground_height);

// The coarsest index stride (1, 2 or 4) a chosen tile's mesh may draw
// with: its drawn cell, seen from the eye (eye_position: the transform's eye
// as latitude, longitude and height) at the tile's nearest ground, stays
// within stride_error_factor times the error limit. Tiles are chosen finer
// than that for their pictures' sake; their shape needs fewer triangles,
// and software rasterisers spend most of a frame on small triangles' edges.
inline constexpr double stride_error_factor = 6;
KELODRAW_API int tile_mesh_stride(const datum_id& id, const gl_transform& transform, const latlonalt& eye_position,
                                  double fovy_radians, int cells, double low, double high, double error_limit);

// Appends the tiles to draw, coarse to fine.
KELODRAW_API void select_tiles(const gl_transform& transform, double fovy_radians, const tile_select_options& options,
                  std::vector<datum_id>& out, tile_select_stats* stats = nullptr);

}  // namespace Kelo::draw
