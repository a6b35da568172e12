#pragma once
// Vector overlays of the 3-D view: lines, markers, fills, icons and texts,
// draped on the ground (their heights taken from the terrain, segments cut
// so they follow it) or at their own altitudes, drawn after the terrain with
// a depth offset towards the eye so the ground does not hide them.
#include "draw/kelodraw_export.h"
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "draw/gl_api.h"
#include "draw/gl_camera.h"
#include "draw/gl_labels.h"
#include "draw/overlay_item.h"
#include "kernel/geo/latlon.h"

namespace Kelo::draw {

// Displayed ground height (metres) at a position.
using ground_height = std::function<double(const latlon&)>;

class KELODRAW_API gl_overlay_set {
 public:
  gl_overlay_set() = default;
  gl_overlay_set(const gl_overlay_set&) = delete;
  gl_overlay_set& operator=(const gl_overlay_set&) = delete;
  ~gl_overlay_set();

  // Returns the item's handle.
  uint64_t add(const overlay_item& item);
  bool replace(uint64_t handle, const overlay_item& item);
  bool remove(uint64_t handle);
  void clear();
  size_t size() const { return m_items.size(); }
  // Heights of draped items are sampled again at the next draw.
  void invalidate() { m_dirty = true; }

  // Cuts draped segments to pieces no longer than this (radians).
  void set_drape_step(double radians) {
    m_step = radians;
    m_dirty = true;
  }

  // Draws with the program's u_mvp, u_color, u_frame, u_marker,
  // u_depth_offset, u_point_size: fills, then lines, then markers; icons
  // and texts over them.
  // Only items whose pane mask has the pane's bit. Panes of other ground
  // (another elevation category or vertical scale) name it by another key:
  // the draped heights are kept for each.
  // Icons and texts follow the pane's label layout (none: as they come).
  void draw(GLuint program, const gl_transform& transform, const ground_height& ground, float depth_offset,
            uint64_t& vertices, uint32_t pane_bit = 1, uint64_t ground_key = 0, label_layout* layout = nullptr);
  void release_gl();
  // Whether a draw since begin_frame left texts for a later frame.
  void begin_frame() { m_labels_pending = false; }
  bool labels_pending() const { return m_labels_pending; }

  // World vertices of an item as drawn (after draping); for tests.
  std::vector<vec3> world_vertices(const overlay_item& item, const ground_height& ground) const;

 private:
  struct entry {
    uint64_t handle = 0;
    overlay_item item;
  };
  // The items' vertices over one ground.
  struct build {
    std::vector<std::pair<GLint, GLsizei>> ranges;  // first and count of each item
    std::vector<gl_labels::label> labels;           // into m_items
    vec3 centre;
    GLuint vao = 0, vbo = 0;
  };
  build& built(const ground_height& ground, uint64_t ground_key);
  void release_builds();

  std::vector<entry> m_items;
  std::map<uint64_t, build> m_builds;
  std::vector<gl_labels::label> m_pane_labels;
  gl_labels m_labels;
  uint64_t m_next = 1;
  bool m_dirty = true;
  bool m_labels_pending = false;
  double m_step = 0.0005;
};

}  // namespace Kelo::draw
