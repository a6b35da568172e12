/*
 * Supplies the scene that the GL view tests draw, from tile files on disk to pixels read back. A
 * cone_world writes its files first, may then have them added to or changed, and only then loads
 * them. The loaded datasets go to view_on_frame::open as a plain pointer, so declare the
 * cone_world before the view_on_frame and it outlives the view. After that, look aims the camera
 * and render returns the picture.
 */
#pragma once
// Fixtures of the GL view tests: a cone DEM (and imagery) written as tiles
// and loaded, a shown frame with the view on it, and a look-at move.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <cmath>
#include <numbers>
#include <string>

#include "draw/gl_view.h"
#include "draw/tests/dem_tiles.h"
#include "draw/tests/gl/reference_image.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace gl_test {

using namespace Kelo;
using draw_test::picture;

constexpr double deg = std::numbers::pi / 180;
constexpr int width = 640, height = 480;

// The cone's apex sits on a sample of the level-9 and level-8 grids.
struct cone {
  static constexpr int levels[3] = {7, 8, 9};
  // An even count puts a sample on the middle of a tile, here 16 cells from its edge; an odd one
  // would leave the apex between samples and cut the peak off.
  static constexpr int cells = 32;
  latlon centre;
  double peak = 3000, radius = 20000;
  // Moves the centre from the given position to the middle of the level-9 tile that holds it,
  // which is what lines the apex up with the samples.
  cone() {
    const tile_position t = tile_of_position(latlon(35.2 * deg, 138.7 * deg), 9);
    const latlon_range b = tile_bounds(t.id);
    centre = latlon((b.min.lat + b.max.lat) / 2, (b.min.lon + b.max.lon) / 2);
  }
  double cell_lat() const { return tile_bounds(tile_of_position(centre, 9).id).height() / cells; }
  // Measures on a flat plane around the centre, with longitude shrunk by the cosine of its
  // latitude. Height falls in a straight line: 3000 m at the apex, 1500 m at 10000 m out, and 0
  // from 20000 m on.
  double operator()(const latlon& p) const {
    const double dn = (p.lat - centre.lat) * 6378137.0, de = (p.lon - centre.lon) * 6378137.0 * std::cos(centre.lat);
    return std::max(0.0, peak * (1 - std::hypot(dn, de) / radius));
  }
  latlon_range area() const { return latlon_range(centre, 0.3 * deg, 0.36 * deg); }
};

// Writes the cone's DEM levels (and optional imagery) and loads them.
struct cone_world {
  // Declared first so that it is destroyed last, after the world and the datasets that were loaded
  // from its files.
  kelo_test::temp_tree tree;
  cone shape;
  world w;
  dataset_manager_ptr datasets;

  void write(bool with_imagery) {
    // The names and the blocks grow in separate strings, so the list is complete before the first
    // block when they are joined.
    std::string ini = "[metadataList]\n";
    std::string blocks;
    for (int level : cone::levels) {
      const auto s = draw_test::span_of(shape.area(), level);
      const std::string name = "dem" + std::to_string(level);
      ini += name + "\n";
      blocks += draw_test::block(name, "dem", s, name, "dem");
      for (uint32_t y = s.y0; y < s.y1; ++y)
        for (uint32_t x = s.x0; x < s.x1; ++x)
          tree.file(name + "/" + std::to_string(x) + "_" + std::to_string(y) + ".dem",
                    draw_test::dem_tile(datum_id(level, x, y), cone::cells, shape));
    }
    if (with_imagery)
      for (int level : {8, 9}) {
        // Level 8 blue, level 9 red.
        const auto s = draw_test::span_of(shape.area(), level);
        const std::string name = "img" + std::to_string(level);
        ini += name + "\n";
        blocks += draw_test::block(name, "texture", s, name, "bmp");
        for (uint32_t y = s.y0; y < s.y1; ++y)
          for (uint32_t x = s.x0; x < s.x1; ++x)
            tree.file(name + "/" + std::to_string(x) + "_" + std::to_string(y) + ".bmp",
                      level == 8 ? draw_test::bmp_solid(4, 40, 60, 230) : draw_test::bmp_solid(4, 230, 40, 40));
      }
    tree.file("dataset.ini", ini + blocks);
  }
  // A failed ASSERT returns from this function only; the calling test runs on with null datasets.
  void load() {
    w.initialize();
    datasets = w.load_dataset(tree.path("dataset.ini"), nullptr);
    ASSERT_TRUE(datasets);
  }
  // Adds a level-8 tile of the vector category "vec8" to the written dataset.
  void add_vector_tile(const datum_id& tile, const std::string& bytes) {
    tree.file("vec8/" + std::to_string(tile.x()) + "_" + std::to_string(tile.y()) + ".vec", bytes);
    std::string ini = tree.read("dataset.ini");
    // Puts the name directly under the "[metadataList]" line, while the block goes to the end.
    // This needs the dataset.ini of write(), and has to come before load().
    ini.insert(ini.find('\n') + 1, "vec8\n");
    const draw_test::tile_span span{8, tile.x(), tile.y(), tile.x() + 1, tile.y() + 1};
    tree.file("dataset.ini", ini + draw_test::block("vec8", "vector", span, "vec8", "vec"));
  }
  // The path is relative to the tree. The folder and the level must agree, as in "dem9" with 9;
  // the folder's prefix picks the extension.
  std::string tile_file(const std::string& folder, const latlon& p, int level) const {
    const datum_id id = tile_of_position(p, level).id;
    return folder + "/" + std::to_string(id.x()) + "_" + std::to_string(id.y()) + "." +
           (folder.rfind("img", 0) == 0 ? "bmp" : "dem");
  }
};

// A shown frame of 640 x 480 with the view on it.
struct view_on_frame {
  wxFrame* frame = nullptr;
  glview_ptr view;
  bool too_old = false;

  bool open(dataset_manager_interface* datasets, bool framebuffer = true,
            const view3d_colors& colors = view3d_colors()) {
    frame = new wxFrame(nullptr, wxID_ANY, "view");
    frame->SetClientSize(width, height);
    frame->Show();
    view = create_glview(nullptr);
    view3d_settings s;
    view->get_settings(s);
    s.set_flags(framebuffer ? view3d_settings::flag_framebuffer : 0);
    view->set_settings(s);
    if (!view->create(frame, datasets, nullptr, colors, nullptr, too_old)) return false;
    // Lets the toolkit work through the events that showing the frame and creating the view set
    // off, before a test draws.
    for (int i = 0; i < 20; ++i) wxYield();
    return true;
  }
  ~view_on_frame() {
    // The view goes before the window it was created on. Destroy() merely queues a frame for
    // deletion, hence the yield afterwards.
    view = glview_ptr();
    if (frame) frame->Destroy();
    wxYield();
  }
  picture render() {
    picture p(width, height);
    auto surface = p.surface();
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the picture comes
    // back even when rendering fails.
    EXPECT_TRUE(view->render(surface, {width, height}, 96));
    return p;
  }
};

// Tilt and heading are in radians, so callers multiply degrees by deg.
inline void look(glview& v, const latlon& target, double target_height, double tilt, double heading, double range) {
  lookat_parameter3d l;
  l.target = latlonalt(target, target_height);
  l.tilt.value = tilt;
  l.heading.value = heading;
  l.range = range;
  ASSERT_TRUE(v.move_lookat(l, false, false, view3d_active_pane));
}

}  // namespace gl_test
