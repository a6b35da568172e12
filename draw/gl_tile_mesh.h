#pragma once
// The mesh of one terrain tile: a grid over the tile's bounds sampled from
// an elevation tile (its own or an ancestor's, or none: the ellipsoid),
// with skirts hanging from its edges so neighbours of another level leave no
// cracks. Vertices are floats relative to the tile's centre, so positions
// far from the earth's centre keep their precision.
#include "draw/kelodraw_export.h"
#include <cstdint>
#include <functional>
#include <vector>

#include "draw/gl_camera.h"
#include "kernel/data/dem_data.h"
#include "kernel/data/tile_grid.h"

namespace Kelo::draw {

struct tile_mesh {
  static constexpr int floats_per_vertex = 9;  // position 3, normal 3, u, v, height
  // Index ranges of the grid with its skirts taking every 1st, 2nd or 4th
  // grid line: far tiles draw fewer triangles from the same vertices.
  static constexpr int stride_count = 3;
  struct index_range {
    uint32_t first = 0;
    uint32_t count = 0;  // 0: the cells do not divide by the stride
  };
  datum_id id;
  vec3 centre;            // world
  double radius = 0;      // bounding sphere about the centre
  double min_height = 0;  // displayed metres
  double max_height = 0;
  int cells = 0;                 // grid cells per side
  uint32_t grid_index_count = 0;  // the first indices: the full grid without skirts
  index_range strides[stride_count];  // strides 1, 2 and 4
  std::vector<float> vertices;
  std::vector<uint32_t> indices;

  uint64_t bytes() const { return vertices.size() * sizeof(float) + indices.size() * sizeof(uint32_t); }
};

struct tile_mesh_options {
  int cells = 32;
  double vertical_scale = 1;
  bool skirts = true;
};

// Elevation (metres) at a position; no data, not finite: none there.
using elevation_sampler = std::function<double(const latlon&)>;

// Elevations where the source has none (no data, not finite, or no source)
// are filled from their nearest valid neighbours in the grid, else 0.
KELODRAW_API tile_mesh build_tile_mesh(const datum_id& id, const dem_data* source, const tile_mesh_options& options);
KELODRAW_API tile_mesh build_tile_mesh(const datum_id& id, const elevation_sampler& sample,
                                       const tile_mesh_options& options);

// Nearest hit of a ray with the grid's triangles (world ray); t along it.
KELODRAW_API bool intersect_tile_mesh(const tile_mesh& mesh, const vec3& origin, const vec3& direction, double& t);

}  // namespace Kelo::draw
