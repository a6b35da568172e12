/*
 * Keeps one record per tile with its mesh and picture on the GPU, and turns the tiles a view
 * selects into draw items. A frame runs begin_frame, then prepare for each pane, then evict;
 * intersect and known_heights read what those calls left behind. prepare picks an elevation source
 * for each tile, rebuilds the mesh when that source changed, lets an ancestor stand in where there
 * is no mesh, then looks for a picture at the tile or above it. The frame counter dates use and
 * requests in the records, and one byte total covers meshes and textures alike.
 */
#include "draw/gl_terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kelo::draw {

namespace {

// Packs y into bits 0 to 28, x into bits 29 to 57 and the level above them, so level 2, x 3, y 1
// gives 2 << 58 | 3 << 29 | 1. x and y must stay below 2^29 and the level below 64, or two tiles
// would share a record.
uint64_t key_of(const datum_id& id) { return uint64_t(id.level()) << 58 | uint64_t(id.x()) << 29 | id.y(); }

// Each level up halves x and y, so the shift is the level difference: x 13 at level 5 becomes 13
// >> 2 = 3 at level 3. The level asked for must not exceed the tile's own, as the unsigned
// difference would wrap.
datum_id ancestor(const datum_id& id, int level) {
  const uint32_t d = id.level() - uint32_t(level);
  return datum_id(uint32_t(level), id.x() >> d, id.y() >> d);
}

// Frames after which a tile not yet loaded is asked for again (the dataset
// may have purged it meanwhile).
constexpr uint64_t request_interval = 120;
// Records without GPU data are forgotten after this many frames unseen.
constexpr uint64_t forget_after = 600;
// Pictures uploaded per frame whatever the time budget.
constexpr int min_texture_uploads = 2;
// How many levels above a tile without any drawable ancestor the stand-in
// built for it lies.
constexpr int stand_in_levels = 3;
// The mesh level of a tile sampled from finer levels' data.
constexpr int finer_mesh = 1000;

}  // namespace

// A record outlives its GPU objects: free_mesh and free_texture empty it but leave the request
// frames and the failure mark alone. Ancestors searched for a picture get records too, not just
// selected tiles.
struct terrain_cache::record {
  datum_id id;
  // Set when the tile is selected, stands in for another or is searched for a picture. evict goes
  // by it alone.
  uint64_t last_frame = 0;
  // Mesh: the level of the elevation data it was built from; -1 the bare
  // ellipsoid, -2 none yet.
  int mesh_level = -2;
  // Takes two values: 0 for a mesh built with the current options, all ones for one that must be
  // rebuilt.
  uint64_t mesh_generation = 0;
  tile_mesh mesh;
  GLuint vao = 0, vbo = 0, ibo = 0;
  uint64_t mesh_bytes = 0;
  uint64_t dem_request_frame = 0;
  bool dem_requested = false;
  // Own picture.
  GLuint texture = 0;
  uint64_t texture_bytes = 0;
  uint64_t texels = 0;
  uint64_t texture_request_frame = 0;
  bool texture_requested = false;
  bool texture_failed = false;
  // Finer elevation data for a tile above every level that has some.
  bool finer_known = false;
  std::vector<datum_id> finer;
  // Compared with the number loaded now, so a mesh built from 3 finer tiles is built again once a
  // fourth has arrived.
  size_t finer_built = 0;  // of them loaded when the mesh was built
  uint64_t finer_request_frame = 0;
  bool finer_requested = false;
};

// The offsets follow the order in which build_tile_mesh writes a vertex: position at float 0,
// normal at 3, picture coordinates at 6, height at 8. Both must change together.
void bind_tile_vertex_layout() {
  const GLsizei stride = tile_mesh::floats_per_vertex * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
}

// rgba must hold width * height * 4 bytes. The caller owns the returned texture, and the 2D
// texture binding is left at 0.
GLuint upload_tile_picture(int width, int height, const uint8_t* rgba) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // The software renderer makes mipmaps by drawing each level, and every
  // level drawn hands a frame's worth of queued work to its threads and
  // waits for them: pictures arriving mid-frame stalled the frame. Levels
  // halved here are the same to the bit; other sides keep the driver's.
  const auto power_of_two = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
  if (power_of_two(width) && power_of_two(height)) {
    tile_pixels level{width, height, std::vector<uint8_t>(rgba, rgba + size_t(width) * height * 4)};
    // Runs down to 1 x 1, because a mipmapped texture with a level missing is incomplete and would
    // not sample. A 256 x 128 picture gets levels 1 to 8; a 1 x 1 picture needs none beyond level
    // 0.
    for (GLint i = 1; level.width > 1 || level.height > 1; ++i) {
      level = half_picture(level);
      glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   level.rgba.data());
    }
  } else {
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

terrain_cache::terrain_cache() = default;

terrain_cache::~terrain_cache() { release_gl(); }

// m_drawn holds bare pointers into the records, so both are cleared together. The GL context must
// be current if any record still holds GPU objects.
void terrain_cache::release_gl() {
  for (auto& [k, r] : m_records) {
    free_mesh(*r);
    free_texture(*r);
  }
  m_records.clear();
  m_drawn.clear();
  m_gpu_bytes = 0;
}

void terrain_cache::set_sources(const terrain_sources& sources) {
  if (sources.dem != m_sources.dem || sources.dem_category != m_sources.dem_category) {
    release_gl();
  } else {
    // The same ground under other pictures: the meshes stay.
    for (auto& [k, r] : m_records) {
      free_texture(*r);
      // With the request mark cleared, the new datasets are asked at once rather than after the
      // rest of the request interval.
      r->texture_requested = false;
      r->texture_failed = false;
    }
  }
  m_sources = sources;
}

void terrain_cache::set_options(const terrain_options& options) {
  // Only these options shape the vertices. The budget, build count and memory cap take effect
  // without touching a mesh. Outdated meshes stay drawable until update_mesh replaces them, so the
  // ground does not vanish meanwhile.
  const bool remesh = options.mesh.cells != m_options.mesh.cells ||
                      options.mesh.vertical_scale != m_options.mesh.vertical_scale ||
                      options.mesh.skirts != m_options.mesh.skirts;
  m_options = options;
  if (remesh)
    for (auto& [k, r] : m_records) r->mesh_generation = ~uint64_t(0);  // stale: rebuilt when drawn next
}

// Creates the record on first use. Records live behind unique_ptr, so references stay good while
// others are added; prepare relies on this when it collects pointers.
terrain_cache::record& terrain_cache::at(const datum_id& id) {
  auto& slot = m_records[key_of(id)];
  if (!slot) {
    slot = std::make_unique<record>();
    slot->id = id;
  }
  return *slot;
}

const terrain_cache::record* terrain_cache::find(const datum_id& id) const {
  const auto it = m_records.find(key_of(id));
  return it == m_records.end() ? nullptr : it->second.get();
}

// Walks from the tile towards level 0 and takes the first mesh built from real data. With heights
// of 200 to 700 found two levels up and a vertical scale of 1, the margin is 0.3 * 500 + 100 * 3 =
// 450, giving -250 to 1150. low and high are left untouched on false.
bool terrain_cache::known_heights(const datum_id& id, double& low, double& high) const {
  for (int l = int(id.level()); l >= 0; --l) {
    const record* r = find(ancestor(id, l));
    // Meshes of the bare ellipsoid say nothing: the data may be on its way.
    if (!r || !r->vao || r->mesh_level < 0) continue;
    // Finer data has peaks and pits the coarser samples miss.
    const double margin = 0.3 * (r->mesh.max_height - r->mesh.min_height) +
                          100 * std::max(std::fabs(m_options.mesh.vertical_scale), 1.0) * (int(id.level()) - l + 1);
    low = r->mesh.min_height - margin;
    high = r->mesh.max_height + margin;
    return true;
  }
  return false;
}

void terrain_cache::free_mesh(record& r) {
  if (r.vao) glDeleteVertexArrays(1, &r.vao);
  if (r.vbo) glDeleteBuffers(1, &r.vbo);
  if (r.ibo) glDeleteBuffers(1, &r.ibo);
  r.vao = r.vbo = r.ibo = 0;
  // The min keeps the unsigned total from wrapping below zero. Zeroing mesh_bytes afterwards makes
  // a second call harmless.
  m_gpu_bytes -= std::min(m_gpu_bytes, r.mesh_bytes);
  r.mesh_bytes = 0;
  r.mesh = tile_mesh();
  r.mesh_level = -2;
}

void terrain_cache::free_texture(record& r) {
  if (r.texture) glDeleteTextures(1, &r.texture);
  r.texture = 0;
  m_gpu_bytes -= std::min(m_gpu_bytes, r.texture_bytes);
  r.texture_bytes = 0;
  r.texels = 0;
}

// Returns the nearest loaded tile from the tile's level upwards and puts its level in `level`, or
// -1 with an empty pointer. `covered` can be true with nothing returned: data exists but is not
// loaded, which keeps update_mesh from turning to finer tiles.
dem_data_ptr terrain_cache::best_dem(const datum_id& id, bool complete, int& level, bool& covered) {
  level = -1;
  covered = false;
  auto* dem = m_sources.dem.get();
  if (!dem) return {};
  const category_id cat = m_sources.dem_category;
  for (int l = int(id.level()); l >= 0; --l) {
    const datum_id a = ancestor(id, l);
    if (!dem->exists(cat, a)) continue;
    covered = true;
    dem_data_ptr tile = complete ? dem->get_datum(cat, a) : dem->find_datum(cat, a);
    if (!tile && !complete && l == int(id.level())) {
      record& r = at(id);
      // A tile asked for in frame 10 is asked for again in frame 131 at the earliest, so a missing
      // tile does not flood the loader with a request per frame.
      if (!r.dem_requested || m_frame - r.dem_request_frame > request_interval) {
        dem->request_datum(cat, a);
        r.dem_requested = true;
        r.dem_request_frame = m_frame;
      }
    }
    if (tile && tile->is_initialized()) {
      level = l;
      return tile;
    }
  }
  return {};
}

// The caller must have checked that there is an elevation dataset. The tiles added to `tiles` may
// be only some of the list; the mesh is then built from those and once more when others arrive.
bool terrain_cache::finer_data(record& r, bool complete, std::vector<dem_data_ptr>& tiles) {
  auto* dem = m_sources.dem.get();
  const category_id cat = m_sources.dem_category;
  // The search can test tens of thousands of grid points per level, so its result is kept in the
  // record, even when it is empty.
  if (!r.finer_known) {
    r.finer_known = true;
    // The grid points of the tile's mesh, every stride-th, each in the
    // finer tile that holds it.
    const int cells = std::clamp(m_options.mesh.cells, 2, 256);
    const latlon_range b = tile_bounds(r.id);
    const int finest = std::min(dem->level_count(cat) - 1, int(max_tile_level));
    for (int level = int(r.id.level()) + 1; level <= finest && r.finer.empty(); ++level)
      for (int stride = 1; stride <= cells; stride *= 2) {
        std::vector<datum_id> found;
        for (int i = 0; i <= cells; i += stride)
          for (int j = 0; j <= cells; j += stride) {
            const latlon p(b.max.lat - b.height() * i / cells, b.min.lon + b.width() * j / cells);
            const datum_id id = tile_of_position(p, level).id;
            if (dem->exists(cat, id) && std::find(found.begin(), found.end(), id) == found.end()) found.push_back(id);
          }
        // Doubling the stride thins the points until their tiles fit the limit: 32 cells give 33 *
        // 33 = 1089 points at stride 1 and 5 * 5 = 25 at stride 8. The last stride leaves 4
        // points, so some stride always fits. An empty result also ends this loop, and the next
        // finer level is tried.
        if (found.size() <= max_finer_tiles) {
          r.finer = std::move(found);
          break;
        }
      }
  }
  bool missing = false;
  for (const datum_id& id : r.finer) {
    dem_data_ptr tile = complete ? dem->get_datum(cat, id) : dem->find_datum(cat, id);
    if (tile && tile->is_initialized())
      tiles.push_back(std::move(tile));
    else
      missing = true;
  }
  if (missing && !complete) {
    if (!r.finer_requested || m_frame - r.finer_request_frame > request_interval) {
      for (const datum_id& id : r.finer) dem->request_datum(cat, id);
      r.finer_requested = true;
      r.finer_request_frame = m_frame;
    }
    m_pending = true;
  }
  return !tiles.empty();
}

bool terrain_cache::update_mesh(record& r, bool complete, bool mandatory,
                                std::chrono::steady_clock::time_point deadline, terrain_stats& stats) {
  int level = -1;
  bool covered = false;
  dem_data_ptr source = best_dem(r.id, complete, level, covered);
  const bool stale = r.mesh_generation == ~uint64_t(0);
  elevation_sampler sample;
  std::vector<dem_data_ptr> finer;  // held while sampled
  // A loaded tile at this level or above comes first, then finer tiles. With neither, the sampler
  // stays empty and build_tile_mesh gives the bare ellipsoid. The sampler holds a bare pointer,
  // which `source` keeps alive until the mesh is built.
  if (source) {
    sample = [tile = source.get()](const latlon& p) { return tile->elevation(p); };
  } else if (!covered && m_sources.dem && (r.mesh_level != finer_mesh || r.finer_built < r.finer.size() || stale) &&
             finer_data(r, complete, finer)) {
    // Coarser than every level with data: the finer data, coarsened.
    if (r.mesh_level == finer_mesh && r.finer_built == finer.size() && !stale) return true;
    level = finer_mesh;
    // The list comes from a single level, so the front tile's level serves for all. A point in a
    // tile not loaded yet gives NaN, which the mesh builder treats as a gap and fills from its
    // neighbours.
    sample = [&finer, level = int(finer.front()->id().level())](const latlon& p) {
      const datum_id id = tile_of_position(p, level).id;
      for (const auto& t : finer)
        if (t->id() == id) return t->elevation(p);
      return std::numeric_limits<double>::quiet_NaN();
    };
  } else if (r.mesh_level == finer_mesh && !stale) {
    // Reached, for instance, when all finer tiles are already in the mesh. Going on would replace
    // it with the bare ellipsoid.
    return true;
  }
  if (r.mesh_level == level && !stale) return true;
  if (!complete && !mandatory && (stats.builds >= m_options.max_builds || std::chrono::steady_clock::now() > deadline)) {
    ++stats.deferred;
    m_pending = true;
    return false;
  }
  tile_mesh mesh = build_tile_mesh(r.id, sample, m_options.mesh);
  // Must come before the new values are stored, since it resets the mesh, its level and its byte
  // count. Draw items from an earlier prepare may name the vertex array deleted here, so they are
  // good only until the next prepare.
  free_mesh(r);
  glGenVertexArrays(1, &r.vao);
  glGenBuffers(1, &r.vbo);
  glGenBuffers(1, &r.ibo);
  // The vertex array is bound first because it records the index buffer binding and the attribute
  // pointers set below.
  glBindVertexArray(r.vao);
  glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(float)), mesh.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
               GL_STATIC_DRAW);
  bind_tile_vertex_layout();
  glBindVertexArray(0);
  r.mesh_bytes = mesh.bytes();
  m_gpu_bytes += r.mesh_bytes;
  r.mesh = std::move(mesh);
  r.mesh_level = level;
  r.finer_built = finer.size();
  r.mesh_generation = 0;
  ++stats.builds;
  return true;
}

// Returns the record whose picture covers the tile, its own or an ancestor's, or null. The walk
// goes on past a level that is not ready, so coarser pictures are requested too and can serve
// until the finer one arrives.
terrain_cache::record* terrain_cache::texture_holder(const datum_id& id, bool complete,
                                                     std::chrono::steady_clock::time_point deadline,
                                                     terrain_stats& stats) {
  // Imagery first; land use only where no imagery block covers the tile.
  auto find = [&](auto* dataset, category_id cat, auto make_pixels) -> record* {
    if (!dataset) return nullptr;
    bool covered = false;
    for (int l = int(id.level()); l >= 0; --l) {
      const datum_id a = ancestor(id, l);
      if (!dataset->exists(cat, a)) continue;
      covered = true;
      record& r = at(a);
      // Marks the record as used this frame, so evict spares a picture that only serves tiles
      // below it.
      r.last_frame = m_frame;
      if (r.texture) return &r;
      if (r.texture_failed) continue;
      auto tile = complete ? dataset->get_datum(cat, a) : dataset->find_datum(cat, a);
      if (!tile) {
        if (complete) {
          r.texture_failed = true;  // loaded on this thread and failed
        } else if (!r.texture_requested || m_frame - r.texture_request_frame > request_interval) {
          dataset->request_datum(cat, a);
          r.texture_requested = true;
          r.texture_request_frame = m_frame;
          m_pending = true;
        }
        continue;
      }
      // Past the budget or the most uploads a frame an ancestor's picture
      // serves: a picture's first draw costs the renderer more than its
      // upload. A few uploads a frame go through regardless, so pictures
      // keep arriving.
      if (!complete && stats.texture_uploads >= min_texture_uploads &&
          (stats.texture_uploads >= m_options.max_builds || std::chrono::steady_clock::now() > deadline)) {
        m_pending = true;
        continue;
      }
      tile_pixels px = make_pixels(*tile);
      if (px.empty()) {
        r.texture_failed = true;
        continue;
      }
      r.texture = upload_tile_picture(px.width, px.height, px.rgba.data());
      r.texels = uint64_t(px.width) * uint64_t(px.height);
      // Four bytes a texel, and each mipmap level adds a quarter of the one before, which sums to
      // 4/3: 256 x 256 texels count as 349525 bytes.
      r.texture_bytes = r.texels * 4 * 4 / 3;  // with the mipmaps
      m_gpu_bytes += r.texture_bytes;
      ++stats.texture_uploads;
      return &r;
    }
    (void)covered;
    return nullptr;
  };
  record* holder = find(m_sources.imagery.get(), m_sources.imagery_category,
                        [](const texture_data& t) { return pixels_of_image(t.image()); });
  if (holder) return holder;
  if (!m_sources.colour) return nullptr;
  return find(m_sources.landuse.get(), m_sources.landuse_category, [this](const landuse_data& t) {
    return pixels_of_landuse(t, m_sources.colour, m_sources.landuse_classes);
  });
}

terrain_cache::record* terrain_cache::stand_in(const datum_id& id, bool complete,
                                                std::chrono::steady_clock::time_point deadline,
                                                terrain_stats& stats) {
  for (int l = int(id.level()) - 1; l >= 0; --l) {
    const auto it = m_records.find(key_of(ancestor(id, l)));
    if (it != m_records.end() && it->second->vao) return it->second.get();
  }
  record& r = at(ancestor(id, std::max(int(id.level()) - stand_in_levels, 0)));
  r.last_frame = m_frame;
  update_mesh(r, complete, true, deadline, stats);
  return r.vao ? &r : nullptr;
}

void terrain_cache::begin_frame() {
  ++m_frame;
  m_pending = false;
  m_drawn.clear();
  // Kept because this frame's maximum starts again at 0 and grows only as prepare runs.
  m_previous_max_height = m_drawn_max_height;
  m_drawn_max_height = 0;
}

// Adds to the counts in stats without resetting them, so panes sharing one stats object also share
// the build limit, while the time budget starts anew with each call.
void terrain_cache::prepare(const std::vector<datum_id>& tiles, bool complete, std::vector<terrain_draw_item>& items,
                            terrain_stats& stats) {
  items.clear();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::microseconds(int64_t(m_options.budget_ms * 1000));
  // Tiles with a mesh draw with it (a better one is built within the
  // budget); one without is built within the budget, else its nearest
  // ancestor with a mesh draws in place of every chosen tile under it.
  std::vector<record*> chosen;
  std::vector<record*> stand_ins;
  chosen.reserve(tiles.size());
  for (const datum_id& id : tiles) {
    record& r = at(id);
    r.last_frame = m_frame;
    update_mesh(r, complete, false, deadline, stats);
    if (r.vao) {
      chosen.push_back(&r);
    } else if (record* a = stand_in(id, complete, deadline, stats)) {
      a->last_frame = m_frame;
      if (std::find(stand_ins.begin(), stand_ins.end(), a) == stand_ins.end()) stand_ins.push_back(a);
      m_pending = true;
    }
  }
  if (!stand_ins.empty()) {
    std::vector<uint64_t> keys;
    for (const record* a : stand_ins) keys.push_back(key_of(a->id));
    std::sort(keys.begin(), keys.end());
    auto covered = [&](const datum_id& id) {
      for (int l = int(id.level()) - 1; l >= 0; --l)
        if (std::binary_search(keys.begin(), keys.end(), key_of(ancestor(id, l)))) return true;
      return false;
    };
    std::erase_if(chosen, [&](const record* r) { return covered(r->id); });
    for (record* a : stand_ins)
      if (!covered(a->id)) chosen.push_back(a);
  }
  for (record* r : chosen) {
    terrain_draw_item item;
    item.mesh = &r->mesh;
    item.vao = r->vao;
    item.index_count = GLsizei(r->mesh.strides[0].count);
    if (const record* holder = texture_holder(r->id, complete, deadline, stats)) {
      item.texture = holder->texture;
      item.texels = holder->texels;
      // Finds the tile's part of the holder's picture. For x 13 at level 5 under x 3 at level 3, d
      // is 2, the scale 0.25 and the offset (13 - 12) * 0.25 = 0.25. A tile with its own picture
      // gets scale 1 and offset 0.
      const int d = int(r->id.level() - holder->id.level());
      const double scale = 1.0 / double(uint64_t(1) << d);
      item.uv[0] = item.uv[1] = float(scale);
      item.uv[2] = float((r->id.x() - (holder->id.x() << d)) * scale);
      item.uv[3] = float((r->id.y() - (holder->id.y() << d)) * scale);
    }
    items.push_back(item);
    m_drawn.push_back(r);
    m_drawn_max_height = std::max(m_drawn_max_height, r->mesh.max_height);
    stats.triangles += r->mesh.strides[0].count / 3;
    stats.texels += item.texels;
    ++stats.tiles;
  }
  // A tile whose own elevation is still on its way counts as pending.
  if (!complete)
    for (const record* r : m_drawn)
      if (r->mesh_level < int(r->id.level()) && m_sources.dem &&
          m_sources.dem->exists(m_sources.dem_category, r->id) && r->dem_requested)
        m_pending = true;
  stats.gpu_bytes = m_gpu_bytes;
}

// Tiles used in the current frame are spared even if the total stays above the cap, so the
// pointers in m_drawn remain good.
void terrain_cache::evict() {
  if (m_gpu_bytes > m_options.gpu_cap_bytes) {
    std::vector<record*> resident;
    for (auto& [k, r] : m_records)
      if ((r->vao || r->texture) && r->last_frame < m_frame) resident.push_back(r.get());
    std::sort(resident.begin(), resident.end(),
              [](const record* a, const record* b) { return a->last_frame < b->last_frame; });
    for (record* r : resident) {
      if (m_gpu_bytes <= m_options.gpu_cap_bytes) break;
      free_mesh(*r);
      free_texture(*r);
    }
  }
  for (auto it = m_records.begin(); it != m_records.end();) {
    record& r = *it->second;
    // A record last seen in frame 1000 goes in frame 1601. Its request and failure marks go with
    // it, so the tile starts afresh if it returns.
    if (!r.vao && !r.texture && m_frame - r.last_frame > forget_after)
      it = m_records.erase(it);
    else
      ++it;
  }
}

// t is written only on a hit. The direction must have length 1, as the sphere test in
// intersect_tile_mesh assumes it.
bool terrain_cache::intersect(const vec3& origin, const vec3& direction, double& t) const {
  bool hit = false;
  double best = 1e300;
  for (const record* r : m_drawn) {
    double d;
    if (intersect_tile_mesh(r->mesh, origin, direction, d) && d < best) {
      best = d;
      hit = true;
    }
  }
  if (hit) t = best;
  return hit;
}

}  // namespace Kelo::draw
