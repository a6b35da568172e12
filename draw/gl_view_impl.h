#pragma once
// The 3-D view on an OpenGL canvas: split panes 0 to 3 laid out by the
// pane style (0 one pane, 1 two above each other, 2 two side by side, 3
// four), the wide-map pane 4 in the bottom-right corner while display flag
// 0x2000000 is set, looking down on the active pane's target; -2 names the
// active pane (the last one clicked). Each pane has its camera and its look
// of the ground (pictures, elevation category, land use, vertical scale,
// opacity); panes of one look share its tiles, and every pane shares the
// datasets and drawables.
#include "draw/kelodraw_export.h"
#include <array>
#include <atomic>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <chrono>
#include <functional>

#include "draw/gl_camera_flight.h"
#include "draw/gl_decorations.h"
#include "draw/gl_navigation_input.h"
#include "draw/gl_panels.h"
#include "draw/gl_scene.h"
#include "draw/gl_shape_registry.h"
#include "draw/gl_view.h"
#include "draw/part_model.h"
#include "kernel/data/dem_data.h"

class wxGLCanvas;
class wxGLContext;

namespace Kelo::draw {

class gl_canvas;

class KELODRAW_API glview_impl final : public glview, public shape_registry, private view_navigator::host {
 public:
  explicit glview_impl(handler_manager* handlers);
  ~glview_impl() override;

  void add_ref() const override { m_refs.fetch_add(1, std::memory_order_relaxed); }
  void release_ref() const override {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // glview
  bool create(wxWindow* window, dataset_manager_interface* datasets, layer_manager_impl* layers,
              const view3d_colors& colors, world_notify_handler* notify, bool& gl_too_old) override;
  bool is_created() const override { return m_created; }
  void get_settings(view3d_settings& settings) const override { settings = m_settings; }
  void set_settings(const view3d_settings& settings) override;
  bool render(view3d_surface& surface, const size2i& size, int dpi) override;
  void idle() override;
  void menu_loop(bool ended) override { m_in_menu_loop = !ended; }
  bool hit_test(const view3d_point& point, latlonalt& position, view3d_pane_id& pane) const override;
  bool get_camera(view3d_camera& camera, view3d_pane_id pane) const override;
  bool get_viewport(int& left, int& top, int& right, int& bottom, view3d_pane_id pane) const override;
  bool get_window_to_world(double (&m)[16], view3d_pane_id pane) const override;
  void add_panel(const intrusive_ptr<glpanel_value>& panel) override;
  void redraw_panels() override;
  // What the value panel `index` showed when last drawn (tests look at it).
  CKeloString drawn_panel(size_t index) const { return m_panels.drawn(index); }
  bool is_pane_shown(view3d_pane_id pane) const override;
  void set_context_menu_handler(view3d_context_menu_handler* handler) override { m_menu_handler = handler; }
  void set_zscale_handler(view3d_zscale_changed_handler* handler) override { m_zscale_handler = handler; }

  // Land use (draw/gl_view_landuse.cpp).
  void get_landuse_colors(landuse_color_table& table) const override { table = m_landuse_colors; }
  void set_landuse_colors(const landuse_color_table& table) override;
  int landuse_kind(view3d_pane_id pane) const override;
  void set_elevation_colors(const std::vector<elevation_color>& colors) override;
  void set_landuse_kind(int kind, view3d_pane_id pane) override;

  // view3d
  bool get_camera(camera_parameter3d& camera, view3d_pane_id pane) const override;
  void move_camera(const camera_parameter3d& camera, bool animate, int from, int duration, view3d_pane_id pane,
                   bool redraw) override;
  bool move_lookat(const lookat_parameter3d& lookat, bool animate, bool redraw, view3d_pane_id pane) override;
  bool move_range(const latlon_range& range, double factor, bool animate, bool redraw, view3d_pane_id pane) override;
  int texture_category(view3d_pane_id pane) const override;
  void set_texture_category(int index, view3d_pane_id pane) override;
  bool is_vector_category_shown(int index, view3d_pane_id pane) const override;
  void show_vector_category(int index, bool visible, view3d_pane_id pane) override;
  void redraw() override;
  int dem_level(view3d_pane_id pane) const override;
  void set_dem_level(int level, view3d_pane_id pane) override;
  float surface_alpha(view3d_pane_id pane) const override;
  void set_surface_alpha(float alpha, view3d_pane_id pane) override;
  int z_scale(view3d_pane_id pane) const override;
  void set_z_scale(int scale, view3d_pane_id pane) override;
  int pane_ids(view3d_pane_id (&ids)[4]) const override;
  int pane_style() const override { return m_settings.u8(0x14); }
  void set_pane_style(int style) override;
  bool get_display_params(view3d_display_params& params) const override {
    params = m_display;
    return true;
  }
  void set_display_params(const view3d_display_params& params) override;
  bool project(const latlonalt& position, view3d_point& point, view3d_pane_id pane) const override;
  view3d_pane_id pane_at(const view3d_point& point) const override;
  bool pick(const view3d_point& point, latlonalt& position, view3d_pane_id pane) const override;
  double pixels_to_metres(double pixels, view3d_pane_id pane) const override;
  void reload() override;
  bool is_building_shown(int category, view3d_pane_id pane) const override;
  void show_building(int category, bool visible, view3d_pane_id pane) override;
  // Pictures for the printed page and movies: the page draws its own compass
  // and scale bar, so the view's compass, scale bar and mark stay out.
  bool renderToBitmap(const size2i& size, render_bitmap_context& context, render_bitmap_info& info,
                      const systime& draw_time, const systime* time, view3d_pane_id pane) override;
  using glview::renderToBitmap;
  bool get_global_time(systime& time, bool& current) const override;
  void set_global_time(const systime& time) override;
  void reset_global_time() override;

  // shape_registry (draw/gl_view_shapes.cpp)
  void shape_attached(glshape* shape) override;
  void shape_changed(glshape* shape) override;
  void shape_detached(glshape* shape) override;
  size_t shape_count() const { return m_shapes.size(); }
  std::shared_ptr<const part_model> find_part(const std::u16string& name) const override { return m_parts.find(name); }
  // The parts library (draw/part_model.h); errors go to the debug log.
  bool load_parts_library(const std::string& paths, const std::string& list, bool replace) override;

  // The drawing side, for the canvas and tests.
  gl_scene& scene() { return m_scene; }
  const scene_stats& last_stats() const { return m_stats; }
  void paint();
  // Draws a frame into the window's back buffer (shown with swap).
  bool draw_window(bool swap);
  void swap_buffers();
  // The mouse over the canvas, for the panels.
  void mouse_moved(const view3d_point& point, bool inside);
  // A click makes the pane under it the active one.
  void mouse_pressed(const view3d_point& point);
  size2i client_size() const;
  // Moves animations on to the time; true while one runs.
  bool animate(std::chrono::steady_clock::time_point now);
  bool animating() const;
  // True once idle() asks for no more frames: nothing moves, the loaders
  // are idle, and the last frame left no work or the frames that may still
  // finish it have passed.
  bool settled() const;
  // Mouse, wheel and keys that no map tool took move the camera
  // (draw/gl_view_navigation.cpp, draw/gl_navigation_input.h); true when
  // they did or a drag goes on.
  bool navigate_press(view_navigator::button b, bool ctrl, const view3d_point& at);
  bool navigate_motion(const view3d_point& at);
  bool navigate_release(view_navigator::button b, const view3d_point& at);
  bool navigate_wheel(int delta, const view3d_point& at);
  bool navigate_key(view_navigator::key k, bool shift);
  void navigate_cancel() { m_navigator.cancel(); }
  bool navigating() const { return m_navigator.dragging(); }
  // A map tool runs: the left button and the keys are its own.
  bool tool_running() const;
  view3d_pane_id active_pane() const override { return m_active; }

  static constexpr int pane_count = 5;  // split panes 0 to 3, the wide map 4
  static constexpr uint32_t wide_map_flag = 0x2000000;
  static constexpr int wide_map_frame = 2;  // pixels of the wide map's frame, in its margin

 protected:
  wxWindow* capture_window() const override { return m_parent; }
  uint32_t acknowledgement_mask(int dataset_id) const override;

 private:
  // What a pane shows of the ground. Panes of the same look (all but the
  // opacity) share their tiles.
  struct pane_look {
    int texture_category = 0;
    int dem_category = 0;
    int landuse_kind = 9;
    int z_scale = 1;
    float surface_alpha = 1;
    uint64_t key() const;
  };
  struct pane_state {
    pane_look look;
    gl_camera camera;
    camera_flight flight;
    std::chrono::steady_clock::time_point flight_start;
  };
  struct pane_rect {
    int left = 0, top = 0, width = 0, height = 0;
  };
  // The pane an id names (-2: the active one); -1 for none.
  int pane_of(view3d_pane_id pane) const;
  // Split panes the style shows.
  int split_count() const;
  bool shown(int pane) const;
  // Where a pane lies in a window of the size; empty when not shown.
  pane_rect layout(int pane, int width, int height) const;
  pane_rect rect_of(int pane) const;
  // The wide map looks down on the active pane's target.
  void follow_active();
  std::vector<scene_pane> frame_panes(int width, int height);
  scene_pane scene_pane_of(int pane, const pane_rect& rect) const;
  gl_transform transform_of(int pane) const;
  void draw_frame(int width, int height, bool complete);
  // Moves a pane's camera there, animated over the duration (milliseconds;
  // 0: the settings' duration) or at once.
  void fly(int pane, const gl_camera& to, bool animated, int duration_ms);
  bool make_current() const;
  bool ensure_scene();
  glpanel_context panel_context() const;
  void draw_panels(int width, int height);
  // The datasets to every look again (new datasets, colours, flags).
  void apply_sources();
  void apply_sources(terrain_layer& layer, const pane_look& look);
  void apply_landuse(terrain_sources& sources, int kind) const;
  // The look of each shown pane, made when new; the others are let go of.
  void update_layers();
  terrain_layer* layer_of(int pane) const;
  // A look changed: the pane's new look and a redraw.
  void set_look(view3d_pane_id pane, const std::function<bool(pane_look&)>& change);
  const pane_look& look_of(view3d_pane_id pane) const;
  // The elevation colours to the scene while their display flag is set.
  void apply_elevation_colors();
  static constexpr uint32_t elevation_colors_flag = 0x800000;
  static constexpr uint16_t sun_lighting = 2;

  // Displayed ground height under the pane's look.
  double ground_at(const latlon& p, int pane) const;
  double ground_of(const latlon& p, int dem_category, int z_scale) const;
  // Hands the attached drawables' geometry to the scene.
  void collect_shapes();
  void forget_shapes();

  mutable std::atomic<int> m_refs{0};
  handler_manager* m_handlers;
  dataset_manager_ptr m_datasets;
  layer_manager_impl* m_layers = nullptr;
  world_notify_handler* m_notify = nullptr;
  view3d_colors m_colors;
  view3d_settings m_settings;
  bool m_created = false;
  bool m_use_framebuffer = false;
  bool m_in_menu_loop = false;
  // Frames drawn for pending tiles since the loaders were last busy.
  int m_settling_frames = 0;
  static constexpr int settling_limit = 120;
  wxWindow* m_parent = nullptr;
  gl_canvas* m_canvas = nullptr;  // a child of m_parent; cleared when destroyed
  std::unique_ptr<wxGLContext> m_context;
  gl_scene m_scene;
  scene_stats m_stats;
  pane_state m_panes[pane_count];
  int m_active = 0;
  int m_panes_laid = 1;  // split panes of the layout last set; new ones start at the active one's camera
  view3d_display_params m_display;
  std::set<int> m_vector_shown[pane_count];  // per pane
  std::set<int> m_buildings_shown[pane_count];
  // The buildings shown and their height to the vector overlays.
  void apply_buildings();
  // The moment shown; none: the clock's.
  std::optional<systime> m_global_time;
  // The moment a picture for a page or a movie frame is drawn at, while
  // renderToBitmap draws; it stands for the moment shown.
  std::optional<systime> m_render_time;
  // What the sun and everything else drawn by time follow.
  systime drawn_time() const;
  // Each shown category with the bits of the panes it shows in.
  std::map<int, uint32_t> vector_categories() const;
  landuse_color_table m_landuse_colors = default_landuse_colors();
  std::vector<elevation_color> m_elevation_colors = default_elevation_colors();
  gl_panel_set m_panels;
  view3d_point m_mouse{0, 0};
  bool m_mouse_inside = false;
  view3d_context_menu_handler* m_menu_handler = nullptr;
  view3d_zscale_changed_handler* m_zscale_handler = nullptr;
  intrusive_ptr<dem_dataset_interface> m_dem;
  // One per elevation category: a cache answers from its last tile whatever the category.
  mutable std::map<int, dem_cache> m_ground_caches;
  parts_library m_parts;
  std::vector<glshape*> m_shapes;  // attached, not owned: they leave when destroyed
  std::vector<overlay_item> m_shape_geometry;
  std::vector<std::pair<const glshape*, uint64_t>> m_shape_generations;
  bool m_shapes_moved = true;
  // The compass, scale bar, look-at mark and latitude/longitude lines the
  // display flags ask for (draw/gl_view_decorations.cpp).
  void draw_decorations(int width, int height);
  void update_grid(int width, int height);
  // Metres a pixel spans at the ground in the middle of the pane; 0 off the globe.
  double centre_metres_per_pixel(int pane, const gl_transform& t) const;
  gl_decorations m_decorations;
  bool m_without_decorations = false;  // while renderToBitmap draws
  double m_pixel_aspect = 1;           // of the picture being rendered
  struct grid_key {
    double spacing = 0;
    std::array<long long, 4> cells{};  // the lines' south, north, west and east in spacings
    bool operator==(const grid_key&) const = default;
  } m_grid_key;
  view_navigator m_navigator;
  int m_nav_dragged = -1;  // the pane a drag under way has moved
  // The other split panes take this pane's camera as the synchronisation
  // setting asks (draw/gl_view_navigation.cpp).
  void follow_pane(int pane, bool move_ended);
  view_navigator::options navigation_options() const;
  // view_navigator::host
  int nav_pane_at(const view3d_point& point) const override;
  int nav_active_pane() const override { return m_active; }
  gl_transform nav_transform(int pane) const override { return transform_of(pane); }
  gl_camera nav_camera(int pane) const override { return m_panes[pane].camera; }
  void nav_set_camera(int pane, const gl_camera& camera) override;
  double nav_ground(int pane, const latlon& position) const override { return ground_at(position, pane); }
  bool nav_ground_point(int pane, double x, double y, vec3& world) const override;

  friend class gl_canvas;
};

}  // namespace Kelo::draw
