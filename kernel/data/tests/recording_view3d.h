/*
 * Setters write a pane's entry in `state` and append a line of text to `calls`; getters read the
 * same entry and log nothing. A test can prepare state through `pane()` or the public fields
 * without leaving a line in `calls`. The list `panes` and the map `state` are independent, so a
 * listed pane may have no entry yet.
 */
#pragma once
// A 3-D view for tests: panes with a camera and display state each, and a
// record of every change made to it, in order.
#include <map>
#include <string>
#include <vector>

#include "kernel/data/view3d.h"

namespace kelo_test {

class recording_view3d : public Kelo::view3d {
 public:
  struct pane_state {
    bool has_camera = true;
    Kelo::camera_parameter3d camera;
    int texture = 0;
    std::vector<bool> vectors_shown;
    int dem_level = 0;
    float alpha = 1.0f;
    int z_scale = 1;
  };

  // Braces make this a list of one pane with id 100, not 100 panes.
  std::vector<Kelo::view3d_pane_id> panes{100};
  std::map<Kelo::view3d_pane_id, pane_state> state;
  int style = 0;
  std::vector<std::string> calls;  // "set_texture_category 3 @100" ...

  // Creates the entry if absent; since `has_camera` starts true, this alone makes get_camera
  // succeed for the pane.
  pane_state& pane(Kelo::view3d_pane_id id) { return state[id]; }

  bool get_camera(Kelo::camera_parameter3d& camera, Kelo::view3d_pane_id pane) const override {
    auto it = state.find(pane);
    // On failure the caller's camera is left untouched.
    if (it == state.end() || !it->second.has_camera) return false;
    camera = it->second.camera;
    return true;
  }
  void move_camera(const Kelo::camera_parameter3d& camera, bool animate, int from, int duration,
                   Kelo::view3d_pane_id pane, bool redraw) override {
    // The jump is immediate whatever `animate` and `duration` say, and `has_camera` keeps its
    // value. The camera itself is not in the logged text: animate true, from 0, duration 500,
    // redraw false on pane 100 gives "move_camera 1 0 500 0 @100".
    state[pane].camera = camera;
    note("move_camera " + std::to_string(animate) + " " + std::to_string(from) + " " + std::to_string(duration) + " " +
             std::to_string(redraw),
         pane);
  }
  int texture_category(Kelo::view3d_pane_id pane) const override { return at(pane).texture; }
  void set_texture_category(int index, Kelo::view3d_pane_id pane) override {
    state[pane].texture = index;
    note("set_texture_category " + std::to_string(index), pane);
  }
  bool is_vector_category_shown(int index, Kelo::view3d_pane_id pane) const override {
    const auto& v = at(pane).vectors_shown;
    return index >= 0 && size_t(index) < v.size() && v[size_t(index)];
  }
  void show_vector_category(int index, bool visible, Kelo::view3d_pane_id pane) override {
    auto& v = state[pane].vectors_shown;
    if (index >= 0) {
      // Grows just enough, with new slots false: index 3 on an empty list gives four. A negative
      // index changes nothing but is still logged.
      if (v.size() <= size_t(index)) v.resize(size_t(index) + 1);
      v[size_t(index)] = visible;
    }
    note("show_vector_category " + std::to_string(index) + " " + std::to_string(visible), pane);
  }
  void redraw() override { calls.push_back("redraw"); }
  int dem_level(Kelo::view3d_pane_id pane) const override { return at(pane).dem_level; }
  void set_dem_level(int level, Kelo::view3d_pane_id pane) override {
    state[pane].dem_level = level;
    note("set_dem_level " + std::to_string(level), pane);
  }
  float surface_alpha(Kelo::view3d_pane_id pane) const override { return at(pane).alpha; }
  void set_surface_alpha(float alpha, Kelo::view3d_pane_id pane) override {
    state[pane].alpha = alpha;
    // std::to_string prints six decimals, so 0.5 is logged as "0.500000".
    note("set_surface_alpha " + std::to_string(alpha), pane);
  }
  int z_scale(Kelo::view3d_pane_id pane) const override { return at(pane).z_scale; }
  void set_z_scale(int scale, Kelo::view3d_pane_id pane) override {
    state[pane].z_scale = scale;
    note("set_z_scale " + std::to_string(scale), pane);
  }
  int pane_ids(Kelo::view3d_pane_id (&ids)[4]) const override {
    for (size_t i = 0; i < panes.size() && i < 4; ++i) ids[i] = panes[i];
    return int(panes.size());
  }
  int pane_style() const override { return style; }
  void set_pane_style(int s) override {
    style = s;
    calls.push_back("set_pane_style " + std::to_string(s));
  }

 private:
  const pane_state& at(Kelo::view3d_pane_id pane) const {
    // Static, so the reference returned for an unknown pane stays valid after the call; a const
    // getter thus reads defaults without adding an entry.
    static const pane_state none{};
    auto it = state.find(pane);
    return it == state.end() ? none : it->second;
  }
  void note(const std::string& what, Kelo::view3d_pane_id pane) { calls.push_back(what + " @" + std::to_string(pane)); }
};

}  // namespace kelo_test
