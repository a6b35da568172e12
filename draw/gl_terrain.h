#pragma once
// The terrain's tiles on the GPU: for each tile the view selects, the best
// elevation data loaded so far (its own, else its nearest loaded ancestor's,
// else the bare ellipsoid) and the best picture (its own imagery, else an
// ancestor's part of one, else land use, else none). Tiles are asked of the
// datasets' loader threads; meshes are built and uploaded on the calling
// (GL) thread within a time budget per frame, except for tiles that have
// nothing to draw at all. GPU memory is kept under a cap, least recently
// drawn tiles first out.
#include "draw/kelodraw_export.h"
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "draw/gl_api.h"
#include "draw/gl_tile_mesh.h"
#include "draw/gl_tile_texture.h"

namespace Kelo::draw {

struct terrain_sources {
  intrusive_ptr<dem_dataset_interface> dem;
  category_id dem_category = 0;
  intrusive_ptr<texture_dataset_interface> imagery;
  category_id imagery_category = 0;
  intrusive_ptr<landuse_dataset_interface> landuse;
  category_id landuse_category = 0;
  landuse_colour colour;  // none: land use is not drawn
  bool landuse_classes = true;  // colour by class; else by stored code
};

struct terrain_options {
  tile_mesh_options mesh;
  double budget_ms = 12;
  int max_builds = 13;
  uint64_t gpu_cap_bytes = uint64_t(500) << 20;
};

struct terrain_stats {
  int tiles = 0;
  uint64_t triangles = 0;
  uint64_t texels = 0;
  int builds = 0;
  int texture_uploads = 0;
  int deferred = 0;  // tiles drawn from older data than they could be
  uint64_t gpu_bytes = 0;
};

// One tile ready to draw: its mesh and the picture over it.
struct terrain_draw_item {
  const tile_mesh* mesh = nullptr;
  GLuint vao = 0;
  GLsizei index_count = 0;
  uint32_t first_index = 0;
  GLuint texture = 0;  // 0: coloured by height
  float uv[4] = {1, 1, 0, 0};
  uint64_t texels = 0;
};

// The tile mesh's vertex attributes on the bound vertex array and buffer.
KELODRAW_API void bind_tile_vertex_layout();
// A tile's picture as a texture with mipmaps (RGBA rows from the north).
KELODRAW_API GLuint upload_tile_picture(int width, int height, const uint8_t* rgba);

class KELODRAW_API terrain_cache {
 public:
  terrain_cache();
  terrain_cache(const terrain_cache&) = delete;
  terrain_cache& operator=(const terrain_cache&) = delete;
  ~terrain_cache();  // the GL context must be current, or release_gl called before

  // New elevation data drops every tile; new pictures only the pictures.
  void set_sources(const terrain_sources& sources);
  // A change of the mesh options rebuilds every mesh.
  void set_options(const terrain_options& options);
  const terrain_options& options() const { return m_options; }

  // A frame of one or more panes starts: what was drawn is forgotten.
  void begin_frame();
  // Makes the tiles drawable and lists what to draw. complete: load every
  // tile on this thread and build everything, without a budget. Called once
  // per pane of the frame; the hit test sees the tiles of every pane.
  void prepare(const std::vector<datum_id>& tiles, bool complete, std::vector<terrain_draw_item>& items,
               terrain_stats& stats);
  // Frees GPU memory above the cap, least recently drawn first; at the
  // frame's end.
  void evict();
  // Whether a tile drawn last frame could still get better data.
  bool has_pending() const { return m_pending; }
  // The nearest hit among the meshes drawn last frame.
  bool intersect(const vec3& origin, const vec3& direction, double& t) const;
  // The displayed heights (metres) the ground of a tile spans, from the
  // elevation data of the tile or its nearest ancestor built so far, with a
  // margin for finer data; false when no elevation data has been seen there.
  bool known_heights(const datum_id& id, double& low, double& high) const;
  static constexpr size_t max_finer_tiles = 64;
  // The highest displayed ground drawn in this frame so far or the last
  // (metres).
  double drawn_max_height() const { return std::max(m_drawn_max_height, m_previous_max_height); }
  void release_gl();
  uint64_t gpu_bytes() const { return m_gpu_bytes; }

 private:
  struct record;
  record& at(const datum_id& id);
  const record* find(const datum_id& id) const;
  // covered: elevation data lies at the tile's level or above, loaded or not.
  dem_data_ptr best_dem(const datum_id& id, bool complete, int& level, bool& covered);
  // For a tile above every level with elevation data there: the tiles of
  // the coarsest finer level that has some, at most max_finer_tiles of them
  // (sampled on a coarser grid when more would be needed); those loaded so
  // far go to `tiles`. False when there are none.
  bool finer_data(record& r, bool complete, std::vector<dem_data_ptr>& tiles);
  bool update_mesh(record& r, bool complete, bool mandatory, std::chrono::steady_clock::time_point deadline,
                   terrain_stats& stats);
  record* texture_holder(const datum_id& id, bool complete, std::chrono::steady_clock::time_point deadline,
                         terrain_stats& stats);
  // The nearest ancestor with a mesh, drawn while a tile has none; built
  // (a few levels up, so it stands in for many) when no ancestor has one.
  record* stand_in(const datum_id& id, bool complete, std::chrono::steady_clock::time_point deadline,
                   terrain_stats& stats);
  void free_mesh(record& r);
  void free_texture(record& r);

  terrain_sources m_sources;
  terrain_options m_options;
  std::map<uint64_t, std::unique_ptr<record>> m_records;
  std::vector<const record*> m_drawn;
  uint64_t m_frame = 0;
  uint64_t m_gpu_bytes = 0;
  bool m_pending = false;
  double m_drawn_max_height = 0;
  double m_previous_max_height = 0;
};

}  // namespace Kelo::draw
