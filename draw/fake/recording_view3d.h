#pragma once
// A 3-D view for tests: one camera per pane, answers that tests set, and a
// log of every call with its arguments (draw/call_log.h). Pointer
// arguments are logged as identities, doubles with "%.16g".
#include <map>
#include <string>

#include "draw/call_log.h"
#include "draw/describe.h"
#include "kernel/data/view3d.h"

namespace Kelo::draw {

class recording_view3d : public Kelo::view3d {
 public:
  struct pane_state {
    bool has_camera = true;
    Kelo::camera_parameter3d camera;
    int texture = 0;
    int dem_level = 0;
    float alpha = 1.0f;
    int z_scale = 1;
  };

  call_log log;
  std::map<Kelo::view3d_pane_id, pane_state> panes;
  bool lookat_answer = true;
  bool range_answer = true;
  Kelo::lookat_parameter3d last_lookat;
  Kelo::latlon_range last_range;

  pane_state& pane(Kelo::view3d_pane_id id) { return panes[id]; }

  bool get_camera(Kelo::camera_parameter3d& camera, Kelo::view3d_pane_id id) const override {
    const_cast<call_log&>(log).add("get_camera", std::to_string(id));
    auto it = panes.find(id);
    if (it == panes.end() || !it->second.has_camera) return false;
    // The caller's preset field of view is kept; the view fills the rest.
    auto fovy = camera.fovy;
    camera = it->second.camera;
    camera.fovy = fovy;
    return true;
  }
  void move_camera(const Kelo::camera_parameter3d& camera, bool animate, int from, int duration,
                   Kelo::view3d_pane_id id, bool redraw) override {
    panes[id].camera = camera;
    log.add("move_camera", describe(camera.location) + " " + arg(camera.tilt.value) + " " +
                               arg(camera.heading.value) + " " + arg(camera.fovy.value) + " " +
                               std::to_string(int(animate)) + " " + std::to_string(from) + " " +
                               std::to_string(duration) + " " + std::to_string(id) + " " +
                               std::to_string(int(redraw)));
  }
  bool move_lookat(const Kelo::lookat_parameter3d& l, bool animate, bool redraw, Kelo::view3d_pane_id id) override {
    last_lookat = l;
    log.add("move_lookat", describe(l.target) + " " + arg(l.tilt.value) + " " + arg(l.heading.value) + " " +
                               arg(l.range) + " " + std::to_string(int(animate)) + " " +
                               std::to_string(int(redraw)) + " " + std::to_string(id));
    return lookat_answer;
  }
  bool move_range(const Kelo::latlon_range& r, double factor, bool animate, bool redraw,
                  Kelo::view3d_pane_id id) override {
    last_range = r;
    log.add("move_range", describe(Kelo::latlonalt(r.min, 0)) + " " + describe(Kelo::latlonalt(r.max, 0)) + " " +
                              arg(factor) + " " + std::to_string(int(animate)) + " " +
                              std::to_string(int(redraw)) + " " + std::to_string(id));
    return range_answer;
  }
  int texture_category(Kelo::view3d_pane_id id) const override { return at(id).texture; }
  void set_texture_category(int index, Kelo::view3d_pane_id id) override {
    panes[id].texture = index;
    log.add("set_texture_category", std::to_string(index) + " " + std::to_string(id));
  }
  bool is_vector_category_shown(int, Kelo::view3d_pane_id) const override { return false; }
  void show_vector_category(int index, bool visible, Kelo::view3d_pane_id id) override {
    log.add("show_vector_category", std::to_string(index) + " " + std::to_string(int(visible)) + " " +
                                        std::to_string(id));
  }
  void redraw() override { log.add("redraw"); }
  int dem_level(Kelo::view3d_pane_id id) const override { return at(id).dem_level; }
  void set_dem_level(int level, Kelo::view3d_pane_id id) override {
    panes[id].dem_level = level;
    log.add("set_dem_level", std::to_string(level) + " " + std::to_string(id));
  }
  float surface_alpha(Kelo::view3d_pane_id id) const override { return at(id).alpha; }
  void set_surface_alpha(float alpha, Kelo::view3d_pane_id id) override {
    panes[id].alpha = alpha;
    log.add("set_surface_alpha", arg(alpha) + " " + std::to_string(id));
  }
  int z_scale(Kelo::view3d_pane_id id) const override { return at(id).z_scale; }
  void set_z_scale(int scale, Kelo::view3d_pane_id id) override {
    panes[id].z_scale = scale;
    log.add("set_z_scale", std::to_string(scale) + " " + std::to_string(id));
  }
  int pane_ids(Kelo::view3d_pane_id (&ids)[4]) const override {
    int n = 0;
    for (const auto& [id, state] : panes) {
      if (n == 4) break;
      ids[n++] = id;
    }
    return n;
  }
  int pane_style() const override { return m_style; }
  void set_pane_style(int style) override {
    m_style = style;
    log.add("set_pane_style", std::to_string(style));
  }

 private:
  pane_state at(Kelo::view3d_pane_id id) const {
    auto it = panes.find(id);
    return it == panes.end() ? pane_state{} : it->second;
  }
  int m_style = 0;
};

}  // namespace Kelo::draw
