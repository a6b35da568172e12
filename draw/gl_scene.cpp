/*
 * Draws frames of one or more panes: it selects tiles for each pane, hands them to the vector
 * overlays together, then draws pane by pane the ground and the overlays above it. Each look of
 * the ground has its own tile cache, while the settings, programs and overlay sets are shared, so
 * a change in the number of looks means dividing the memory cap anew. init() must succeed before
 * ground or overlays appear; until then a frame shows the background. A frame opens with
 * begin_frame() on the overlays and caches and closes with eviction, once no pane needs its tiles
 * any more.
 */
#include "draw/gl_scene.h"

#include <malloc.h>

#include <algorithm>
#include <mutex>
#include <numbers>

namespace Kelo::draw {

namespace {

// The software renderer takes each frame's command memory from the heap in
// 64 KiB blocks (a copy of the fragment state for every tile drawn) and
// frees it once the frame is drawn. Under glibc's default threshold that
// freed top of the heap went back to the system every frame, and the next
// frame faulted megabytes of fresh pages in again: most of a frame's time
// on a virtual machine. A frame's worth stays in the heap now.
void keep_frame_memory() {
  // mallopt acts on the whole process, so one call serves however many scenes are made. 64 << 20
  // is 64 MiB.
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_TRIM_THRESHOLD, 64 << 20); });
}

}  // namespace

gl_scene::~gl_scene() { release(); }

bool gl_scene::init(std::string& error) {
  if (ready()) return true;
  if (!m_terrain_program.build(terrain_vertex_shader, terrain_fragment_shader, error, terrain_textured) ||
      !m_plain_program.build(terrain_vertex_shader, terrain_fragment_shader, error, terrain_plain) ||
      !m_overlay_program.build(overlay_vertex_shader, overlay_fragment_shader, error)) {
    // ready() looks at the textured program alone. Were it kept after a later build failed, the
    // scene would pass for ready and the next init() would return true without trying again.
    m_terrain_program.release();
    m_plain_program.release();
    return false;
  }
  keep_frame_memory();
  // Only after the builds, since it draws with both terrain programs.
  warm_up();
  return true;
}

// Viewport, depth test and depth function stay as they are set here; draw() and draw_pane() set
// their own before they draw.
void gl_scene::warm_up() {
  // Software rasterisers compile a shader for each new combination of
  // program and state at its first draw, which can take several frames'
  // time: one pixel drawn here in the terrain's states takes that out of
  // the first frames that show pictures.
  float vertices[3 * tile_mesh::floats_per_vertex] = {};
  // Counter-clockwise, which is the front side by GL's default, so face culling does not drop the
  // triangle.
  const float corners[3][2] = {{-1, -1}, {1, -1}, {-1, 1}};
  for (int i = 0; i < 3; ++i) {
    float* v = vertices + i * tile_mesh::floats_per_vertex;
    v[0] = corners[i][0], v[1] = corners[i][1], v[5] = 1;  // position, normal up
  }
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
  bind_tile_vertex_layout();
  const uint8_t picture[4 * 4 * 4] = {};
  const GLuint texture = upload_tile_picture(4, 4, picture);
  glViewport(0, 0, 1, 1);
  glScissor(0, 0, 1, 1);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  const mat4 identity;
  const auto mvp = identity.to_gl();
  // Uniforms not set here still hold the zero they get at linking: the sampler reads unit 0,
  // lighting is off and there are no elevation stops.
  for (const gl_program* p : {&m_terrain_program, &m_plain_program}) {
    glUseProgram(p->id());
    glUniformMatrix4fv(p->uniform("u_mvp"), 1, GL_FALSE, mvp.data());
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  // Waits until the draws are really done; otherwise the compiling could still fall into the first
  // frame.
  glFinish();
  glUseProgram(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glDeleteTextures(1, &texture);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  // Removes the depth the triangle left. The scissor test is switched off first because glClear
  // obeys it.
  glClear(GL_DEPTH_BUFFER_BIT);
}

// Needs the GL context current, also when it comes from the destructor. Looks, settings and
// overlay sets stay in place, and ready() turns false, so init() can build the programs again.
void gl_scene::release() {
  for (auto& l : m_layers) l->cache.release_gl();
  m_overlays.release_gl();
  m_shape_overlays.release_gl();
  m_grid_overlays.release_gl();
  m_vectors.overlays().release_gl();
  m_terrain_program.release();
  m_plain_program.release();
  m_overlay_program.release();
}

// Starts from the cache's present options, so fields not named here keep their values. The memory
// share depends on the number of looks: a setting of 512 with two looks gives each 256 MiB.
// Whoever adds or removes a look must therefore call this for the others too. The lower bounds
// keep a setting of 0 from stopping all building.
void gl_scene::apply_options(terrain_layer& layer) const {
  terrain_options o = layer.cache.options();
  o.budget_ms = std::max<double>(m_settings.u16(0x08), 1);
  o.max_builds = std::max<int>(m_settings.u16(0x0A), 1);
  // The looks share the memory cap.
  o.gpu_cap_bytes = (uint64_t(std::max<int>(m_settings.u16(0x10), 16)) << 20) / std::max<size_t>(m_layers.size(), 1);
  o.mesh.skirts = m_settings.u8(0x0E) != 0;
  o.mesh.vertical_scale = layer.vertical_scale;
  layer.cache.set_options(o);
}

tile_select_options gl_scene::select_options(const terrain_layer& layer) const {
  tile_select_options o = m_select;
  // Height bounds grow with exaggeration but never shrink: scale 3 gives -1500 to 27000, scale 0.5
  // still -500 to 9000.
  const double scale = std::max(layer.vertical_scale, 1.0);
  // The tightest of three limits holds: the setting, the tile scheme's own maximum and the depth
  // of the look's data.
  o.max_level = std::min<int>({m_settings.u8(0x12), max_tile_level, layer.data_level});
  o.max_height = 9000 * scale;
  o.min_height = -500 * scale;
  o.ground_height = layer.cache.drawn_max_height();
  // Holds a reference to the look, so the options must not outlive it; draw() uses them up within
  // one pass of its loop.
  o.heights = [&layer](const datum_id& id, double& low, double& high) {
    return layer.cache.known_heights(id, low, high);
  };
  return o;
}

void gl_scene::set_settings(const view3d_settings& settings) {
  m_settings = settings;
  // The setting counts in quarters: 8 gives a limit of 2.0, and 0 is raised to 1, giving 0.25, so
  // the limit is never zero.
  m_select.error_limit = std::max(settings.u16(0x0C), uint16_t(1)) / 4.0;
  m_select.cells = tile_mesh_options().cells;
  for (auto& l : m_layers) apply_options(*l);
  invalidate_overlays();
}

terrain_layer* gl_scene::find_layer(uint64_t key) const {
  for (const auto& l : m_layers)
    if (l->key == key) return l.get();
  return nullptr;
}

// For a known key the scale passed in is ignored and the look keeps its first one. The reference
// stays valid while other looks are added, since the vector holds pointers; it ends when
// keep_layers() drops the look.
terrain_layer& gl_scene::layer(uint64_t key, double vertical_scale) {
  if (terrain_layer* l = find_layer(key)) return *l;
  m_layers.push_back(std::make_unique<terrain_layer>());
  terrain_layer& l = *m_layers.back();
  l.key = key;
  l.vertical_scale = vertical_scale;
  // Every look, not just the new one, because each share of the memory cap has become smaller.
  for (auto& each : m_layers) apply_options(*each);
  return l;
}

// Destroys the looks not listed, so a scene_pane must not go on pointing to one of them. Keys
// without a look are ignored, and an empty list drops every look.
void gl_scene::keep_layers(const std::vector<uint64_t>& keys) {
  const size_t before = m_layers.size();
  std::erase_if(m_layers, [&](const std::unique_ptr<terrain_layer>& l) {
    return std::find(keys.begin(), keys.end(), l->key) == keys.end();
  });
  // The looks that remain get larger shares: with a cap of 600 MiB, going from three looks to two
  // raises each from 200 to 300.
  if (m_layers.size() != before)
    for (auto& l : m_layers) apply_options(*l);
}

bool gl_scene::has_pending() const {
  for (const auto& l : m_layers)
    if (l->cache.has_pending()) return true;
  for (const gl_overlay_set* set : {&m_grid_overlays, &m_vectors.overlays(), &m_overlays, &m_shape_overlays})
    if (set->labels_pending()) return true;
  return m_vectors.has_pending();
}

gl_transform gl_scene::transform(const gl_camera& camera, int width, int height) const {
  return camera.transform(0, 0, width, height, 0, m_settings.f64(0x20));
}

gl_transform gl_scene::transform(const scene_pane& pane) const {
  // A collapsed pane is treated as one pixel wide or high, so no zero size reaches the camera.
  return pane.camera.transform(pane.left, pane.top, std::max(pane.width, 1), std::max(pane.height, 1),
                               pane.terrain ? pane.terrain->cache.drawn_max_height() : 0, m_settings.f64(0x20),
                               pane.pixel_aspect);
}

void gl_scene::draw(const gl_camera& camera, int width, int height, bool complete, scene_stats& stats) {
  scene_pane pane;
  pane.camera = camera;
  pane.width = width;
  pane.height = height;
  // Shows the look that was made first; with no looks the pane has no ground.
  pane.terrain = m_layers.empty() ? nullptr : m_layers.front().get();
  draw({pane}, width, height, complete, stats);
}

void gl_scene::draw(const std::vector<scene_pane>& panes, int width, int height, bool complete, scene_stats& stats) {
  stats = scene_stats();
  // New texts take at most this share of a frame: thousands of them (a
  // large document's labels) come over a few frames while the window
  // answers, rather than in one long frame.
  constexpr auto text_budget = std::chrono::milliseconds(40);
  // A complete frame gets a deadline that never comes, so no text is put off.
  m_render_texts_until =
      complete ? std::chrono::steady_clock::time_point::max() : std::chrono::steady_clock::now() + text_budget;
  for (gl_overlay_set* set : {&m_grid_overlays, &m_vectors.overlays(), &m_overlays, &m_shape_overlays})
    set->begin_frame();
  for (auto& l : m_layers) l->cache.begin_frame();
  // glClear obeys the scissor rectangle and the depth mask, so both are reset before it; otherwise
  // leftovers of earlier drawing could keep parts of the buffers from being cleared.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glClearColor(m_colors.background[0], m_colors.background[1], m_colors.background[2], m_colors.background[3]);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Every pane's tiles first: the vector overlays then serve them all at once.
  m_tiles.resize(panes.size());
  m_all_tiles.clear();
  for (size_t i = 0; i < panes.size(); ++i) {
    // The lists are reused from frame to frame. Clearing comes before the size check so that a
    // hidden pane does not keep its old tiles.
    m_tiles[i].clear();
    const scene_pane& p = panes[i];
    if (p.width <= 0 || p.height <= 0) continue;
    const tile_select_options options = p.terrain ? select_options(*p.terrain) : m_select;
    select_tiles(transform(p), p.camera.fovy_degrees * std::numbers::pi / 180, options, m_tiles[i]);
    stats.selected += int(m_tiles[i].size());
    // Panes that see the same ground add the same tile more than once.
    m_all_tiles.insert(m_all_tiles.end(), m_tiles[i].begin(), m_tiles[i].end());
  }
  if (m_settings.u8(0x34)) m_vectors.update(m_all_tiles, complete);
  for (size_t i = 0; i < panes.size(); ++i)
    if (panes[i].width > 0 && panes[i].height > 0) draw_pane(panes[i], height, m_tiles[i], complete, stats);
  // Panes leave their own rectangle set; the caller gets the whole framebuffer back.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  // Last, because the draw items of the panes point to meshes and textures of these caches.
  for (auto& l : m_layers) l->cache.evict();
}

void gl_scene::draw_pane(const scene_pane& pane, int framebuffer_height, const std::vector<datum_id>& tiles,
                         bool complete, scene_stats& stats) {
  const gl_camera& camera = pane.camera;
  const double fovy = camera.fovy_degrees * std::numbers::pi / 180;
  // prepare() may add triangles of its own count; the value is put back after it so that the loop
  // below counts just the indices really drawn.
  const uint64_t triangles = stats.triangles;  // counted below at the strides drawn
  m_items.clear();
  if (pane.terrain) pane.terrain->cache.prepare(tiles, complete, m_items, stats);
  stats.triangles = triangles;
  m_last = transform(pane);
  // Each tile's mesh at the stride its distance allows.
  const latlonalt eye_position = world_to_geodetic(m_last.eye);
  for (auto& item : m_items) {
    const tile_mesh& mesh = *item.mesh;
    const int stride = tile_mesh_stride(mesh.id, m_last, eye_position, fovy, mesh.cells, mesh.min_height,
                                        mesh.max_height, m_select.error_limit);
    // Strides 4, 2 and 1 are kept at places 2, 1 and 0. Where a mesh has no indices for the wanted
    // stride, the next finer one is taken: stride 4 with place 2 empty draws place 1.
    int k = stride == 4 ? 2 : stride == 2 ? 1 : 0;
    while (k > 0 && mesh.strides[k].count == 0) --k;
    item.first_index = mesh.strides[k].first;
    item.index_count = GLsizei(mesh.strides[k].count);
    stats.triangles += mesh.strides[k].count / 3;
  }
  // Near tiles first: the depth test then spares the shading of what they hide.
  const vec3 eye = m_last.eye;
  std::sort(m_items.begin(), m_items.end(), [&](const terrain_draw_item& a, const terrain_draw_item& b) {
    // Squared distances give the same order without a square root.
    const vec3 da = a.mesh->centre - eye, db = b.mesh->centre - eye;
    return dot(da, da) < dot(db, db);
  });
  // The ground may have risen: near and far follow what was drawn.
  m_last = transform(pane);

  // Panes count from the top, GL from the bottom: in a framebuffer 1000 high, a pane at top 100
  // and 300 high starts at 600.
  const int gl_y = framebuffer_height - pane.top - pane.height;
  glViewport(pane.left, gl_y, pane.width, pane.height);
  glScissor(pane.left, gl_y, pane.width, pane.height);
  glEnable(GL_SCISSOR_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Ground faces away from the eye only on slopes nearer ground hides.
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  if (!ready()) return;
  const latlonalt t = world_to_geodetic(camera.target);
  const vec3 up = ellipsoid_normal(t);
  // With the normal this gives local axes: at latitude and longitude 0, up is x, east is y and
  // their cross product, north, is z.
  const vec3 east{-std::sin(t.lon), std::cos(t.lon), 0};
  const vec3 north = cross(up, east);
  vec3 light = up;
  switch (m_light.kind) {
    case light_source::eye:
      light = camera.eye - camera.target;
      break;
    case light_source::sun:
      light = m_light.sun_direction;
      break;
    case light_source::position:
      // Yaw 0 at pitch 0 shines from the north, a quarter turn from the east; at a pitch of a
      // quarter turn the light stands overhead whatever the yaw.
      light = up * std::sin(m_light.pitch) +
              (north * std::cos(m_light.yaw) + east * std::sin(m_light.yaw)) * std::cos(m_light.pitch);
      break;
    case light_source::none:
      break;
  }
  // A direction of zero length, such as an eye on its target, cannot be normalised and falls back
  // to straight up.
  light = length(light) > 0 ? normalized(light) : up;
  const bool lit = m_settings.u8(0x0F) != 0 && m_light.kind != light_source::none;
  struct program_uniforms {
    GLuint id;
    GLint mvp, uv;
  } programs[2];
  // Place 0 is the plain program and 1 the textured one, matching the choice by item.texture
  // below. Uniforms belong to a program, so both get them. One that a variant does not use has
  // location -1, which glUniform ignores.
  for (int k = 0; k < 2; ++k) {
    const gl_program& p = k ? m_terrain_program : m_plain_program;
    glUseProgram(p.id());
    glUniform3f(p.uniform("u_light"), float(light.x), float(light.y), float(light.z));
    glUniform3f(p.uniform("u_base"), m_settings.u8(0) / 255.0f, m_settings.u8(1) / 255.0f, m_settings.u8(2) / 255.0f);
    // At 0.6 a face turned away from the light keeps 0.4 of its colour and one facing it has all.
    glUniform1f(p.uniform("u_diffuse"), std::clamp(m_settings.f32(0x30), 0.0f, 1.0f));
    glUniform1i(p.uniform("u_lighting"), lit);
    glUniform1i(p.uniform("u_texture"), 0);
    programs[k] = {p.id(), p.uniform("u_mvp"), p.uniform("u_uv")};
  }
  {
    // 32 is the size of the stop arrays in the vertex shader; further stops are dropped.
    const size_t n = std::min<size_t>(m_stops.size(), 32);
    std::vector<float> heights(n), colours(n * 3);
    for (size_t i = 0; i < n; ++i) {
      heights[i] = m_stops[i].elevation;
      std::copy(m_stops[i].colour, m_stops[i].colour + 3, colours.begin() + std::ptrdiff_t(i * 3));
    }
    // The loop above left the textured program current, and glUniform writes to the current one.
    glUseProgram(m_plain_program.id());
    glUniform1i(m_plain_program.uniform("u_stops"), GLint(n));
    glUniform1f(m_plain_program.uniform("u_unscale"),
                float(1 / std::max(pane.terrain ? pane.terrain->vertical_scale : 1.0, 1e-9)));
    if (n) {
      glUniform1fv(m_plain_program.uniform("u_stop_height"), GLsizei(n), heights.data());
      glUniform3fv(m_plain_program.uniform("u_stop_colour"), GLsizei(n), colours.data());
    }
  }
  // A see-through surface: its nearest ground only, laid over what is behind.
  const float alpha = std::clamp(pane.surface_alpha, 0.0f, 1.0f);
  glActiveTexture(GL_TEXTURE0);
  // An opaque surface needs pass 1 alone, writing colour and depth together. A see-through one
  // first lays down depth without colour, then colours just the fragments matching that depth,
  // which GL_LEQUAL lets through. At alpha 0 the depth is still written, so the unseen ground goes
  // on hiding what lies behind it.
  for (int pass = alpha < 1 ? 0 : 1; pass < 2; ++pass) {
    const bool colour = pass == 1;
    if (colour && alpha <= 0) break;
    const GLboolean write = alpha >= 1 || colour;
    glColorMask(write, write, write, write);
    if (alpha < 1) {
      glDepthMask(colour ? GL_FALSE : GL_TRUE);
      if (colour) {
        glEnable(GL_BLEND);
        // The shaders put out alpha 1, so the blend takes its weight from this constant: 0.3 mixes
        // 0.3 of the ground with 0.7 of what is there.
        glBlendColor(0, 0, 0, alpha);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
      }
    }
    // Items are sorted by distance, not by program, so the program is switched whenever textured
    // and plain tiles alternate.
    int in_use = -1;
    for (const auto& item : m_items) {
      const int k = item.texture != 0;
      if (k != in_use) {
        glUseProgram(programs[k].id);
        in_use = k;
      }
      // Vertices are relative to their mesh's centre, so each tile needs a matrix of its own.
      const auto mvp = (m_last.view_projection * mat4::translation(item.mesh->centre)).to_gl();
      glUniformMatrix4fv(programs[k].mvp, 1, GL_FALSE, mvp.data());
      if (k) {
        glUniform4fv(programs[k].uv, 1, item.uv);
        glBindTexture(GL_TEXTURE_2D, item.texture);
      }
      glBindVertexArray(item.vao);
      // GL wants the start as a byte offset into the index buffer: index 300 is byte 1200.
      glDrawElements(GL_TRIANGLES, item.index_count, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(uintptr_t(item.first_index) * sizeof(uint32_t)));
    }
  }
  // Also needed after the early break at alpha 0, which leaves colour writing off; the overlays
  // and the next glClear would then have no effect on colour.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_CULL_FACE);

  if (m_settings.u8(0x34)) {
    // A setting of 4 gives about 0.00012 in normalised depth, whose whole range is 2.
    const float offset = float(m_settings.u8(0x13)) * 2.0f / 65536.0f;
    // Static because the reference below needs an object that lasts; it serves the panes without
    // ground.
    static const ground_height none;
    const ground_height& ground = pane.terrain ? pane.terrain->ground : none;
    const uint64_t key = pane.terrain ? pane.terrain->key : ~uint64_t(0);
    // A copy, as the pane is const and the deadline belongs to this frame.
    label_layout labels = pane.labels;
    labels.render_until = m_render_texts_until;
    // The depth test still runs with GL_LEQUAL, so at equal depth the later set wins: shapes over
    // overlays, over vectors, over the grid.
    for (gl_overlay_set* set : {&m_grid_overlays, &m_vectors.overlays(), &m_overlays, &m_shape_overlays})
      set->draw(m_overlay_program.id(), m_last, ground, offset, stats.overlay_vertices, pane.pane_bit, key, &labels);
  }
  glUseProgram(0);
}

}  // namespace Kelo::draw
