/*
 * Turns a tile's elevation samples into a grid of triangles with optional skirts, and intersects
 * rays with that grid. Building samples the heights, fills gaps, places the points on the
 * ellipsoid, derives normals, then writes vertices and one index range per stride. Vertices are
 * stored relative to the tile's centre, and the ray test moves the ray into the same frame. It
 * also relies on the full grid's triangles coming first in the index list, ahead of any skirt.
 */
#include "draw/gl_tile_mesh.h"

#include <algorithm>
#include <cmath>

namespace Kelo::draw {

namespace {

// NaN fails here too, which is how a sampler reports a point it has no data for.
bool valid(double e) { return std::isfinite(e) && e != dem_no_data && e > -12000 && e < 12000; }

// Fills invalid grid heights from valid 4-neighbours, pass by pass; what no
// pass reaches becomes 0.
void fill_gaps(std::vector<double>& h, std::vector<uint8_t>& ok, int n) {
  bool any_valid = false, any_gap = false;
  for (uint8_t v : ok) (v ? any_valid : any_gap) = true;
  if (!any_gap) return;
  if (!any_valid) {
    std::fill(h.begin(), h.end(), 0.0);
    return;
  }
  // Neighbours are judged by `ok` while results are marked in `next`, so a height filled in this
  // pass feeds others only in the next one and the scan direction has no effect. A gap between 100
  // and 200 becomes 150. Opposite corners lie 2 * (n - 1) steps apart, so 2 * n passes are enough
  // to cross the grid.
  std::vector<uint8_t> next = ok;
  for (int pass = 0; pass < 2 * n && any_gap; ++pass) {
    any_gap = false;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const size_t k = size_t(i) * n + j;
        if (ok[k]) continue;
        double sum = 0;
        int count = 0;
        auto take = [&](int ii, int jj) {
          if (ii < 0 || jj < 0 || ii >= n || jj >= n) return;
          const size_t kk = size_t(ii) * n + jj;
          if (ok[kk]) sum += h[kk], ++count;
        };
        take(i - 1, j), take(i + 1, j), take(i, j - 1), take(i, j + 1);
        if (count) {
          h[k] = sum / count;
          next[k] = 1;
        } else {
          any_gap = true;
        }
      }
    ok = next;
  }
  for (size_t k = 0; k < h.size(); ++k)
    if (!ok[k]) h[k] = 0;
}

}  // namespace

// A null or uninitialised source gives an empty sampler and so a tile at height 0. The source is
// read only during the call.
tile_mesh build_tile_mesh(const datum_id& id, const dem_data* source, const tile_mesh_options& options) {
  if (!source || !source->is_initialized()) return build_tile_mesh(id, elevation_sampler(), options);
  return build_tile_mesh(id, [source](const latlon& p) { return source->elevation(p); }, options);
}

tile_mesh build_tile_mesh(const datum_id& id, const elevation_sampler& sample, const tile_mesh_options& options) {
  tile_mesh mesh;
  mesh.id = id;
  // At most 257 * 257 = 66049 grid vertices, more than 16-bit indices could address.
  const int cells = std::clamp(options.cells, 2, 256);
  const int n = cells + 1;
  mesh.cells = cells;
  const latlon_range bounds = tile_bounds(id);
  const double dlat = bounds.height() / cells, dlon = bounds.width() / cells;

  std::vector<double> heights(size_t(n) * n, 0.0);
  std::vector<uint8_t> ok(heights.size(), 1);
  if (sample) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // Row 0 is the north edge and column 0 the west edge. The picture coordinates below count
        // the same way, matching pictures whose rows start in the north.
        const latlon p(bounds.max.lat - i * dlat, bounds.min.lon + j * dlon);
        const double e = sample(p);
        const size_t k = size_t(i) * n + j;
        ok[k] = valid(e);
        heights[k] = ok[k] ? e : 0.0;
      }
    fill_gaps(heights, ok, n);
  }

  const latlon middle((bounds.min.lat + bounds.max.lat) / 2, (bounds.min.lon + bounds.max.lon) / 2);
  // Points lie millions of metres from the earth's centre, where a float resolves only about half
  // a metre. Subtracting this centre in double precision first keeps the stored floats fine
  // enough.
  mesh.centre = geodetic_to_world(middle, 0);
  std::vector<vec3> world(heights.size());
  std::vector<vec3> normal(heights.size());
  mesh.min_height = 1e300;
  mesh.max_height = -1e300;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const size_t k = size_t(i) * n + j;
      const double h = heights[k] * options.vertical_scale;
      // The scaled height is written back, so the height range, the skirt depth and the height
      // stored per vertex are all displayed heights.
      heights[k] = h;
      mesh.min_height = std::min(mesh.min_height, h);
      mesh.max_height = std::max(mesh.max_height, h);
      const latlon p(bounds.max.lat - i * dlat, bounds.min.lon + j * dlon);
      world[k] = geodetic_to_world(p, h);
      normal[k] = ellipsoid_normal(p);
    }
  // Surface normals from the grid's neighbours (one-sided at the edges).
  std::vector<vec3> surface(heights.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const vec3 east = world[size_t(i) * n + std::min(j + 1, n - 1)] - world[size_t(i) * n + std::max(j - 1, 0)];
      const vec3 south = world[size_t(std::min(i + 1, n - 1)) * n + j] - world[size_t(std::max(i - 1, 0)) * n + j];
      vec3 s = normalized(cross(south, east));
      const vec3& up = normal[size_t(i) * n + j];
      if (dot(s, up) < 0) s = -s;
      if (length(s) == 0) s = up;  // a degenerate row at a pole
      surface[size_t(i) * n + j] = s;
    }

  const double width_m = std::max(bounds.height(), bounds.width() * std::cos(middle.lat)) * 6378137.0;
  // The skirt hides cracks beside neighbours of another detail. A tile 64000 m wide with 32 cells
  // and 1000 m of relief gets 2 * 2000 + 100 = 4100 m; the cell part never falls below 20 m.
  const double skirt = std::max(width_m / cells * 2, 20.0) + (mesh.max_height - mesh.min_height) * 0.1;
  const size_t grid_vertices = size_t(n) * n;
  const size_t skirt_vertices = options.skirts ? size_t(4) * n : 0;
  mesh.vertices.reserve((grid_vertices + skirt_vertices) * tile_mesh::floats_per_vertex);
  double radius = 0;
  auto push = [&](const vec3& w, const vec3& nrm, double u, double v, double h) {
    const vec3 r = w - mesh.centre;
    // Skirt vertices pass through here as well, so the bounding sphere holds them too.
    radius = std::max(radius, length(r));
    const float f[tile_mesh::floats_per_vertex] = {float(r.x),   float(r.y), float(r.z), float(nrm.x), float(nrm.y),
                                                   float(nrm.z), float(u),   float(v),   float(h)};
    mesh.vertices.insert(mesh.vertices.end(), f, f + tile_mesh::floats_per_vertex);
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const size_t k = size_t(i) * n + j;
      push(world[k], surface[k], double(j) / cells, double(i) / cells, heights[k]);
    }
  // Walks the border clockwise as seen from above. With n = 33, side 1 and t = 2 give 2 * 33 + 32
  // = 98. Each corner belongs to two sides, hence 4 * n skirt vertices.
  auto edge_vertex = [&](int side, int t) -> size_t {
    switch (side) {
      case 0: return size_t(t);                              // north, west to east
      case 1: return size_t(t) * n + (n - 1);                // east, north to south
      case 2: return size_t(n - 1) * n + size_t(n - 1 - t);  // south, east to west
      default: return size_t(n - 1 - t) * n;                 // west, south to north
    }
  };
  // The skirt vertices: one under every edge vertex, side by side.
  const uint32_t skirt_first = uint32_t(mesh.vertices.size() / tile_mesh::floats_per_vertex);
  if (options.skirts)
    for (int side = 0; side < 4; ++side)
      for (int t = 0; t < n; ++t) {
        const size_t k = edge_vertex(side, t);
        const int i = int(k / size_t(n)), j = int(k % size_t(n));
        // Normal and picture coordinates are those of the edge vertex above, so the skirt is
        // shaded and coloured like the edge it hangs from.
        push(world[k] - normal[k] * skirt, surface[k], double(j) / cells, double(i) / cells, heights[k] - skirt);
      }
  auto append = [&](int stride) {
    const uint32_t first = uint32_t(mesh.indices.size());
    for (int i = 0; i < cells; i += stride)
      for (int j = 0; j < cells; j += stride) {
        // a and b are the northern corners of the square, c and d the southern ones. Both
        // triangles run counter-clockwise from above.
        const uint32_t a = uint32_t(i * n + j), b = a + uint32_t(stride), c = a + uint32_t(n * stride),
                       d = c + uint32_t(stride);
        mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
      }
    // Stride 1 is appended first, so its grid triangles occupy the indices from 0 to this count,
    // before its skirts.
    if (stride == 1) mesh.grid_index_count = uint32_t(mesh.indices.size());
    if (options.skirts)
      // Each edge walked so the skirt's front (counter-clockwise, as the
      // grid's seen from above) faces outwards.
      for (int side = 0; side < 4; ++side)
        for (int t = 0; t < cells; t += stride) {
          const uint32_t top0 = uint32_t(edge_vertex(side, t)), top1 = uint32_t(edge_vertex(side, t + stride));
          const uint32_t low0 = skirt_first + uint32_t(side * n + t), low1 = low0 + uint32_t(stride);
          mesh.indices.insert(mesh.indices.end(), {top0, top1, low0, top1, low1, low0});
        }
    return tile_mesh::index_range{first, uint32_t(mesh.indices.size()) - first};
  };
  for (int s = 0; s < tile_mesh::stride_count; ++s) {
    const int stride = 1 << s;
    // A stride that does not divide the cells would miss the far edges, so its range keeps its
    // default. 12 cells allow strides 1, 2 and 4 but not 8. Stride 1 always fits.
    if (cells % stride == 0) mesh.strides[s] = append(stride);
  }
  mesh.radius = radius;
  return mesh;
}

// Finds the nearest hit on the full-detail grid, from either side of a triangle and without the
// skirts. t is left alone on a miss.
bool intersect_tile_mesh(const tile_mesh& mesh, const vec3& origin, const vec3& direction, double& t) {
  // Bounding sphere first.
  const vec3 oc = origin - mesh.centre;
  // Uses the sphere equation for a direction of length 1. At radius 5 and distance 13, c is 144: b
  // = -12 just grazes, b = -10 misses. A positive b with the origin outside means the sphere lies
  // behind.
  const double b = dot(oc, direction), c = dot(oc, oc) - mesh.radius * mesh.radius;
  if (c > 0 && b > 0) return false;
  if (b * b - c < 0) return false;
  const vec3 o = oc;  // tile-relative ray
  const float* v = mesh.vertices.data();
  auto at = [&](uint32_t i) {
    const float* p = v + size_t(i) * tile_mesh::floats_per_vertex;
    return vec3{p[0], p[1], p[2]};
  };
  bool hit = false;
  double best = 1e300;
  for (uint32_t k = 0; k + 2 < mesh.grid_index_count; k += 3) {
    const vec3 p0 = at(mesh.indices[k]), p1 = at(mesh.indices[k + 1]), p2 = at(mesh.indices[k + 2]);
    // Moller-Trumbore.
    const vec3 e1 = p1 - p0, e2 = p2 - p0;
    const vec3 p = cross(direction, e2);
    const double det = dot(e1, p);
    // The ray runs along the triangle's plane, or the triangle has no area, as at a pole; dividing
    // would give no usable result.
    if (std::fabs(det) < 1e-12) continue;
    const double inv = 1 / det;
    const vec3 s = o - p0;
    const double u = dot(s, p) * inv;
    if (u < 0 || u > 1) continue;
    const vec3 q = cross(s, e1);
    const double w = dot(direction, q) * inv;
    if (w < 0 || u + w > 1) continue;
    const double d = dot(e2, q) * inv;
    if (d >= 0 && d < best) {
      best = d;
      hit = true;
    }
  }
  if (hit) t = best;
  return hit;
}

}  // namespace Kelo::draw
