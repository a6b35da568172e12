#pragma once
// One frame of the 3-D view: the transform from the camera, the tiles the
// quadtree chooses, the terrain drawn from the tile cache and the overlays
// over it, into whatever framebuffer is bound. Needs a current GL context.
#include "draw/kelodraw_export.h"
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "draw/gl_camera.h"
#include "draw/gl_overlay.h"
#include "draw/gl_program.h"
#include "draw/gl_terrain.h"
#include "draw/gl_tile_select.h"
#include "draw/gl_vector_overlays.h"
#include "draw/gl_view.h"

namespace Kelo::draw {

struct scene_stats : terrain_stats {
  uint64_t overlay_vertices = 0;
  int selected = 0;
};

// One look of the ground: elevation data of a category at a vertical
// scale under pictures of a category, each look with its own tiles. Panes
// showing the same look share it.
struct terrain_layer {
  uint64_t key = 0;
  terrain_cache cache;
  double vertical_scale = 1;
  int data_level = max_tile_level;  // tiles are not split beyond it
  ground_height ground;             // where draped overlays take their heights from
};

// One pane of a frame: its camera, its rectangle in window pixels (from the
// top-left corner), the bit of the pane in overlay pane masks, the ground
// it shows (none: the bare ellipsoid is not drawn), how opaque that is and
// how its icons and texts are laid out.
struct scene_pane {
  gl_camera camera;
  int left = 0, top = 0, width = 1, height = 1;
  uint32_t pane_bit = 1;
  terrain_layer* terrain = nullptr;
  float surface_alpha = 1;
  label_layout labels;
  double pixel_aspect = 1;  // width : height of a pixel as the picture is shown
};

class KELODRAW_API gl_scene {
 public:
  gl_scene() = default;
  gl_scene(const gl_scene&) = delete;
  gl_scene& operator=(const gl_scene&) = delete;
  ~gl_scene();

  // Compiles the programs; false with the reason.
  bool init(std::string& error);
  bool ready() const { return m_terrain_program.id() != 0; }
  void release();

  void set_colors(const view3d_colors& colors) { m_colors = colors; }
  // Where the light comes from (while the settings switch lighting on):
  // none (unlit), the eye, the sun's earth-fixed direction, or a position
  // over each pane's target, yaw clockwise from north and pitch above the
  // horizon (radians).
  struct light_source {
    enum kind_type { none, eye, sun, position };
    kind_type kind = position;
    vec3 sun_direction{0, 0, 1};
    double yaw = 0, pitch = 0;
  };
  void set_light(const light_source& light) { m_light = light; }
  void set_settings(const view3d_settings& settings);
  // Elevation colours of ground without a picture: (metres, RGB 0..1) of
  // rising elevation; none: the colours by height.
  struct elevation_stop {
    float elevation;
    float colour[3];
  };
  void set_elevation_colours(const std::vector<elevation_stop>& stops) { m_stops = stops; }
  // The look of that key, made with the scale when new.
  terrain_layer& layer(uint64_t key, double vertical_scale);
  terrain_layer* find_layer(uint64_t key) const;
  const std::vector<std::unique_ptr<terrain_layer>>& layers() const { return m_layers; }
  // Lets go of the looks no pane shows any more.
  void keep_layers(const std::vector<uint64_t>& keys);
  gl_overlay_set& overlays() { return m_overlays; }
  // The lines and points of the drawables attached to the view.
  gl_overlay_set& shape_overlays() { return m_shape_overlays; }
  // The view's latitude/longitude lines.
  gl_overlay_set& grid_overlays() { return m_grid_overlays; }
  // The vector dataset's shown categories.
  gl_vector_overlays& vectors() { return m_vectors; }
  // Draped heights are taken again (a look's ground changed).
  void invalidate_overlays() {
    m_overlays.invalidate();
    m_shape_overlays.invalidate();
    m_grid_overlays.invalidate();
    m_vectors.overlays().invalidate();
  }

  // The transform this camera gives for a viewport of the size.
  gl_transform transform(const gl_camera& camera, int width, int height) const;
  gl_transform transform(const scene_pane& pane) const;
  // Draws a frame of the panes into the bound framebuffer of the size, each
  // pane in its rectangle; the rest is cleared to the background.
  // complete: every tile loaded and built now.
  void draw(const std::vector<scene_pane>& panes, int width, int height, bool complete, scene_stats& stats);
  // One pane over the whole framebuffer.
  void draw(const gl_camera& camera, int width, int height, bool complete, scene_stats& stats);
  const gl_transform& last_transform() const { return m_last; }
  // Tiles still to load or build, or texts the last frame had no time for.
  bool has_pending() const;

 private:
  gl_program m_terrain_program;  // textured
  gl_program m_plain_program;    // coloured by height
  gl_program m_overlay_program;
  std::vector<std::unique_ptr<terrain_layer>> m_layers;
  gl_overlay_set m_overlays;
  gl_overlay_set m_shape_overlays;
  gl_overlay_set m_grid_overlays;
  gl_vector_overlays m_vectors;
  view3d_colors m_colors;
  view3d_settings m_settings;
  light_source m_light;
  tile_select_options m_select;  // of the settings; each look sets its levels and heights
  gl_transform m_last;
  void warm_up();
  void apply_options(terrain_layer& layer) const;
  tile_select_options select_options(const terrain_layer& layer) const;
  void draw_terrain(const scene_pane& pane, scene_stats& stats);
  void draw_pane(const scene_pane& pane, int framebuffer_height, const std::vector<datum_id>& tiles, bool complete,
                 scene_stats& stats);

  std::vector<std::vector<datum_id>> m_tiles;  // per pane
  std::vector<datum_id> m_all_tiles;
  std::vector<terrain_draw_item> m_items;
  std::vector<elevation_stop> m_stops;
  std::chrono::steady_clock::time_point m_render_texts_until;  // this frame's
};

}  // namespace Kelo::draw
