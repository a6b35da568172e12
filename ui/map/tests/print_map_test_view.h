/*
 * Gives the map page tests a view and datasets whose answers are known in advance. A test fills in
 * the public members, and the page then asks for panes, rectangles and cameras, all answered from
 * the same list that renderToBitmap paints, so the picture and the geometry agree. Each render
 * also records the size and resolution it was asked for, which the test reads afterwards.
 */
#pragma once
// A view for map page tests: panes of known window rectangles and cameras,
// a known picture (each pane its own colour with a white grid every 32 window
// pixels), status panels, and datasets 2 and 3 with acknowledgement texts.
#include <cstring>
#include <string>
#include <vector>

#include "draw/fake/recording_glview.h"
#include "kernel/data/dem_data.h"
#include "kernel/data/loader.h"
#include "kernel/data/tests/dataset_fixtures.h"

namespace kelo_print_test {

class print_test_view : public Kelo::draw::recording_glview {
 public:
  struct pane {
    Kelo::view3d_pane_id id;
    // Right and bottom are exclusive, so panes that share an edge do not overlap.
    Kelo::rect2i window;
    double distance;
    double fovy_deg;
    double heading;
    uint32_t colour;  // 0x00RRGGBB
  };
  std::vector<pane> test_panes{{0, {0, 0, 1000, 800}, 5000, 90, 0, 0x3C8A5A}};
  bool render_answer = true;
  // Handed out with a render when it has panes; else the render reports none.
  Kelo::render_bitmap_info report;
  int rendered_width = 0, rendered_height = 0, rendered_dpi = 0;
  uint32_t shown_flags = Kelo::display_flag_compass | Kelo::display_flag_scale;

  print_test_view() { created = true; }

  // Fills at most four ids, the size of the array; entries past the returned count are left
  // untouched.
  int pane_ids(Kelo::view3d_pane_id (&ids)[4]) const override {
    int n = 0;
    for (const pane& p : test_panes)
      if (n < 4) ids[n++] = p.id;
    return n;
  }
  bool get_view_rect(Kelo::rect2i& rect, Kelo::view3d_pane_id id) const override {
    for (const pane& p : test_panes)
      if (p.id == id) return rect = p.window, true;
    return false;
  }
  // Resets the camera before setting three fields, so nothing from the caller survives; for an
  // unknown id it is left as it was.
  bool get_camera(Kelo::camera_parameter3d& c, Kelo::view3d_pane_id id) const override {
    for (const pane& p : test_panes)
      if (p.id == id) {
        c = Kelo::camera_parameter3d{};
        c.target_distance = p.distance;
        c.fovy.value = p.fovy_deg;
        c.heading.value = p.heading;
        return true;
      }
    return false;
  }
  using recording_glview::get_camera;
  uint32_t display_flags() const override { return shown_flags; }

  bool renderToBitmap(const Kelo::size2i&, Kelo::render_bitmap_context& context, Kelo::render_bitmap_info& info,
                      const Kelo::systime&, const Kelo::systime*, Kelo::view3d_pane_id) override {
    if (report.pane_count > 0) info = report;
    // Recorded before the failure answer, so a failed render leaves its size behind too.
    rendered_width = context.width(), rendered_height = context.height(), rendered_dpi = context.resolution();
    if (!render_answer) {
      Kelo::set_last_error(31);
      return false;
    }
    const int W = context.width(), H = context.height();
    int window_w = 1, window_h = 1;
    // The window is the extent of all panes, such as 1000 by 800, and is stretched over the whole
    // bitmap.
    for (const pane& p : test_panes) window_w = std::max(window_w, p.window.right), window_h = std::max(window_h, p.window.bottom);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // At a width of 2000, x = 1001 falls on window x 500, the first column of a right-hand
        // pane starting there.
        const int wx = int(int64_t(x) * window_w / W), wy = int(int64_t(y) * window_h / H);
        uint32_t c = 0x101828;
        for (const pane& p : test_panes)
          if (wx >= p.window.left && wx < p.window.right && wy >= p.window.top && wy < p.window.bottom) c = p.colour;
        // Drawn last, so the grid covers pane colours and gaps alike.
        if (wx % 32 == 0 || wy % 32 == 0) c = 0xFFFFFF;
        uint8_t* px = context.pixels() + size_t(y) * context.stride() + size_t(x) * 4;
        px[0] = uint8_t(c), px[1] = uint8_t(c >> 8), px[2] = uint8_t(c >> 16), px[3] = 255;
      }
    return true;
  }
};

// Datasets 2 and 3 with acknowledgement texts.
class credit_datasets : public kelo_test::one_dataset_manager {
 public:
  // The base gets an empty dataset because get_dataset is overridden below.
  credit_datasets() : one_dataset_manager(Kelo::dataset_ptr()) {
    second = new Kelo::dem_dataset_impl(u"Imagery", 2, &tiles);
    third = new Kelo::dem_dataset_impl(u"Roads", 3, &tiles);
    second->set_acknowledgement(0, u"Imagery courtesy of the Survey Office");
    second->set_acknowledgement(2, u"Elevation: national 10 m grid");
    third->set_acknowledgement(0, u"Roads from the open street data");
  }
  Kelo::dataset_ptr get_dataset(int id) const override {
    return id == 2 ? second : id == 3 ? third : Kelo::dataset_ptr();
  }
  // Declared before the datasets, which are given its address, so it is destroyed after these two
  // pointers let go.
  Kelo::loader tiles;
  Kelo::dataset_ptr second, third;
};

}  // namespace kelo_print_test
