#pragma once
// Records the map tools, printing and movie output exchange with the 3-D
// view: the 48-byte hit record, the status panels' texts, display flags and
// the render-to-bitmap context.
#include <cstdint>
#include <vector>

#include "draw/kelodraw_export.h"
#include "kernel/data/view3d.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/value_types.h"

namespace Kelo {

// What lies under a window point. Plain 48 bytes, copied whole.
struct ht_primitive_id {
  enum : uint32_t { none = 0, terrain = 1, shape = 2, model = 3 };
  uint32_t kind = none;
  view3d_pane_id pane = -1;
  const void* drawable = nullptr;  // the drawable hit (not owned)
  const void* key = nullptr;       // the identity of its item
  uint64_t item = 0;               // index of the item in the drawable
  uint64_t element = 0;            // index within the item (vertex, segment, model part)
  uint64_t reserved = 0;
};
static_assert(sizeof(ht_primitive_id) == 48, "the hit record is 48 bytes");

// Bits of view3d_display_params::show_flags that callers read.
inline constexpr uint32_t display_flag_compass = 0x100;
inline constexpr uint32_t display_flag_scale = 0x4000;

// The text panels of the view: 0 the tool's guidance, 1 its information.
inline constexpr int view3d_guidance_panel = 0;
inline constexpr int view3d_information_panel = 1;

// One of the six status panels (positions 0 to 5) as printing shows it.
struct view3d_status_panel_info {
  CKeloString caption;
  CKeloString value;
};
inline constexpr int view3d_status_panel_count = 6;

// A 32-bit memory picture the view renders into: rows from the top, bytes
// blue, green, red, alpha; drawn at a resolution (dots per inch, 96 unless
// set).
class KELODRAW_API render_bitmap_context {
 public:
  // False for a size that is not positive or too large (over 16384 a side).
  bool create(int width, int height);
  int width() const { return m_width; }
  int height() const { return m_height; }
  int stride() const { return m_width * 4; }
  uint8_t* pixels() { return m_pixels.data(); }
  const uint8_t* pixels() const { return m_pixels.data(); }
  int resolution() const { return m_dpi; }
  void set_resolution(int dpi) { m_dpi = dpi > 0 ? dpi : 96; }
  // The shape of one pixel as the picture is shown (width : height, 1:1
  // unless set): the view draws so that the ground keeps its shape there.
  void set_pixel_aspect(int width, int height) {
    m_pixel_aspect = width > 0 && height > 0 ? double(width) / double(height) : 1.0;
  }
  double pixel_aspect() const { return m_pixel_aspect; }

 private:
  std::vector<uint8_t> m_pixels;
  int m_width = 0;
  int m_height = 0;
  int m_dpi = 96;
  double m_pixel_aspect = 1;
};

// What a render gave: the panes drawn (at most four) with where they lie in
// the picture and the scale and heading they were drawn at, the active one,
// and which acknowledgement texts of the datasets with ids 2 and 3 belong
// under the picture (bit i: text i).
struct render_bitmap_info {
  struct pane_info {
    view3d_pane_id id = -1;
    rect2i rect{0, 0, 0, 0};  // picture pixels, right and bottom exclusive
    // 2 * d * tan(a) is the height in metres the pane shows.
    double d = 0;
    double a = 0;
    double heading = 0;  // radians
  };
  static constexpr uint32_t max_panes = 4;
  uint32_t pane_count = 0;
  pane_info panes[max_panes];
  uint32_t active_pane = 0;  // index into panes
  uint32_t acknowledgement_mask[2] = {0, 0};
};

}  // namespace Kelo
