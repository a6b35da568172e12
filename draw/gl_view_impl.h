#pragma once
// The 3-D view on an OpenGL canvas: one pane (id 0; -2 names it too) over
// the whole canvas, its camera, the scene it draws and the datasets it
// draws from.
#include "draw/kelodraw_export.h"
#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "draw/gl_panels.h"
#include "draw/gl_scene.h"
#include "draw/gl_shape_registry.h"
#include "draw/gl_view.h"
#include "kernel/data/dem_data.h"

class wxGLCanvas;
class wxGLContext;

namespace Kelo::draw {

class gl_canvas;

class KELODRAW_API glview_impl final : public glview, public shape_registry {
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
  bool is_pane_shown(view3d_pane_id pane) const override { return pane_of(pane) == 0; }
  void set_context_menu_handler(view3d_context_menu_handler* handler) override { m_menu_handler = handler; }
  void set_zscale_handler(view3d_zscale_changed_handler* handler) override { m_zscale_handler = handler; }

  // view3d
  bool get_camera(camera_parameter3d& camera, view3d_pane_id pane) const override;
  void move_camera(const camera_parameter3d& camera, bool animate, int from, int duration, view3d_pane_id pane,
                   bool redraw) override;
  bool move_lookat(const lookat_parameter3d& lookat, bool animate, bool redraw, view3d_pane_id pane) override;
  bool move_range(const latlon_range& range, double factor, bool animate, bool redraw, view3d_pane_id pane) override;
  int texture_category(view3d_pane_id) const override { return m_texture_category; }
  void set_texture_category(int index, view3d_pane_id pane) override;
  bool is_vector_category_shown(int index, view3d_pane_id) const override { return m_vector_shown.count(index) != 0; }
  void show_vector_category(int index, bool visible, view3d_pane_id pane) override;
  void redraw() override;
  int dem_level(view3d_pane_id) const override { return m_dem_category; }
  void set_dem_level(int level, view3d_pane_id pane) override;
  float surface_alpha(view3d_pane_id) const override { return m_surface_alpha; }
  void set_surface_alpha(float alpha, view3d_pane_id) override { m_surface_alpha = alpha; }
  int z_scale(view3d_pane_id) const override { return m_z_scale; }
  void set_z_scale(int scale, view3d_pane_id pane) override;
  int pane_ids(view3d_pane_id (&ids)[4]) const override {
    ids[0] = 0;
    return 1;
  }
  int pane_style() const override { return m_settings.u8(0x14); }
  void set_pane_style(int style) override { m_settings.set_u8(0x14, uint8_t(style)); }
  bool project(const latlonalt& position, view3d_point& point, view3d_pane_id pane) const override;
  view3d_pane_id pane_at(const view3d_point& point) const override;
  bool pick(const view3d_point& point, latlonalt& position, view3d_pane_id pane) const override;
  double pixels_to_metres(double pixels, view3d_pane_id pane) const override;

  // shape_registry (draw/gl_view_shapes.cpp)
  void shape_attached(glshape* shape) override;
  void shape_changed(glshape* shape) override;
  void shape_detached(glshape* shape) override;
  size_t shape_count() const { return m_shapes.size(); }

  // The drawing side, for the canvas and tests.
  gl_scene& scene() { return m_scene; }
  const scene_stats& last_stats() const { return m_stats; }
  void paint();
  // Draws a frame into the window's back buffer (shown with swap).
  bool draw_window(bool swap);
  void swap_buffers();
  // The mouse over the canvas, for the panels.
  void mouse_moved(const view3d_point& point, bool inside);
  size2i client_size() const;

 protected:
  wxWindow* capture_window() const override { return m_parent; }
  uint32_t acknowledgement_mask(int dataset_id) const override;

 private:
  static int pane_of(view3d_pane_id pane) { return pane == view3d_active_pane || pane == 0 ? 0 : -1; }
  bool make_current() const;
  bool ensure_scene();
  glpanel_context panel_context() const;
  void draw_panels(int width, int height);
  void apply_sources();
  gl_transform current_transform() const;
  double ground_at(const latlon& p) const;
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
  wxWindow* m_parent = nullptr;
  gl_canvas* m_canvas = nullptr;  // a child of m_parent; cleared when destroyed
  std::unique_ptr<wxGLContext> m_context;
  gl_scene m_scene;
  scene_stats m_stats;
  gl_camera m_camera;
  int m_texture_category = 0;
  int m_dem_category = 0;
  int m_z_scale = 1;
  float m_surface_alpha = 1;
  std::set<int> m_vector_shown;
  gl_panel_set m_panels;
  view3d_point m_mouse{0, 0};
  bool m_mouse_inside = false;
  view3d_context_menu_handler* m_menu_handler = nullptr;
  view3d_zscale_changed_handler* m_zscale_handler = nullptr;
  intrusive_ptr<dem_dataset_interface> m_dem;
  mutable dem_cache m_ground_cache;
  std::vector<glshape*> m_shapes;  // attached, not owned: they leave when destroyed
  std::vector<overlay_item> m_shape_geometry;

  friend class gl_canvas;
};

}  // namespace Kelo::draw
