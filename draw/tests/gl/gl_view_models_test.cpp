// Placed models: drawn with the triangles of the view's parts library,
// hiding the ground behind them; without their model, the edges of their
// bounds.
#include <gtest/gtest.h>

#include "draw/gls_parts.h"
#include "draw/tests/gl/gl_view_fixtures.h"

namespace gl_view_models_test {

namespace {

using namespace gl_test;

// A box 4 km square and 2 km high, red, standing on its origin.
const char* const red_box =
    "v -2000 -2000 0 1 0 0\nv 2000 -2000 0 1 0 0\nv 2000 2000 0 1 0 0\nv -2000 2000 0 1 0 0\n"
    "v -2000 -2000 2000 1 0 0\nv 2000 -2000 2000 1 0 0\nv 2000 2000 2000 1 0 0\nv -2000 2000 2000 1 0 0\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

TEST(GlViewModels, PlacedModelIsDrawnFromThePartsLibrary) {
  cone_world data;
  data.write(false);
  data.tree.file("parts/box.obj", red_box);
  data.tree.file("parts/parts.txt", "# models\nbox = box.obj\n");
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  const latlon c = data.shape.centre;
  const latlon site(c.lat - 0.08 * deg, c.lon + 0.1 * deg);
  look(*on.view, site, 0, 50 * deg, 0, 30000);

  intrusive_ptr<gls_parts> model = gls_parts::create(u"box", {{-2000, -2000, 0}, {2000, 2000, 2000}}, gls_render_order_0);
  gls_parts_place place;
  place.position = latlonalt(site, data.shape(site));
  ASSERT_TRUE(model->set_place(on.view.get(), place));
  view3d_point middle, beyond;
  ASSERT_TRUE(on.view->project(latlonalt(site, data.shape(site) + 1000), middle, view3d_active_pane));
  // Ground north of the box, hidden by it once it is solid.
  ASSERT_TRUE(on.view->project(latlonalt(latlon(site.lat + 0.025 * deg, site.lon), data.shape(site)), beyond,
                               view3d_active_pane));
  auto red = [](const picture& p, const view3d_point& at) {
    return p.red(at.x, at.y) > 2 * p.green(at.x, at.y) && p.red(at.x, at.y) > 2 * p.blue(at.x, at.y) &&
           p.red(at.x, at.y) > 60;
  };

  // No library yet: the bounds' edges only.
  picture p = on.render();
  EXPECT_FALSE(red(p, middle));

  const std::string folder = data.tree.at("parts");
  EXPECT_FALSE(on.view->load_parts_library(folder, "missing.txt", false));
  ASSERT_TRUE(on.view->load_parts_library(folder + "/", "parts.txt", false));
  p = on.render();
  EXPECT_TRUE(red(p, middle));
  EXPECT_TRUE(red(p, beyond));
  // A model of another name keeps to its edges.
  auto other = gls_parts::create(u"tower", {{-2000, -2000, 0}, {2000, 2000, 2000}}, gls_render_order_0);
  model->clear();
  ASSERT_TRUE(other->set_place(on.view.get(), place));
  EXPECT_FALSE(red(on.render(), middle));
}

}  // namespace

}  // namespace gl_view_models_test
