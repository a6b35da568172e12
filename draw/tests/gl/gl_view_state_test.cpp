// The GL view's reload, active pane, buildings shown per pane and the
// moment it shows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "draw/gl_view_impl.h"
#include "draw/tests/dem_tiles.h"
#include "draw/tests/gl/gl_view_fixtures.h"

namespace {

using namespace gl_test;

// Changed pictures on disk show only after a reload: the view and the
// dataset keep what they read.
TEST(GlViewState, ReloadReadsChangedTilesAgain) {
  cone_world data;
  data.write(true);
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, data.shape.centre, 0, 90 * deg, 0, 9000);
  picture p = on.render();
  EXPECT_GT(p.red(width / 2, height / 2), 2 * p.green(width / 2, height / 2));

  const auto s = draw_test::span_of(data.shape.area(), 9);
  for (uint32_t y = s.y0; y < s.y1; ++y)
    for (uint32_t x = s.x0; x < s.x1; ++x)
      data.tree.file("img9/" + std::to_string(x) + "_" + std::to_string(y) + ".bmp",
                     draw_test::bmp_solid(4, 40, 230, 40));
  p = on.render();
  EXPECT_GT(p.red(width / 2, height / 2), 2 * p.green(width / 2, height / 2)) << "still the tiles read before";

  on.view->reload();
  p = on.render();
  EXPECT_GT(p.green(width / 2, height / 2), 2 * p.red(width / 2, height / 2));
}

TEST(GlViewState, ActivePaneBuildingsAndGlobalTime) {
  view_on_frame on;
  ASSERT_TRUE(on.open(nullptr));
  auto* impl = dynamic_cast<draw::glview_impl*>(on.view.get());
  ASSERT_TRUE(impl);
  glview& v = *on.view;
  v.set_pane_style(3);
  EXPECT_EQ(v.active_pane(), 0);
  impl->mouse_pressed({width - 10, height - 10});
  EXPECT_EQ(v.active_pane(), 3);

  // Buildings are a pane's own; -2 names the active pane.
  v.show_building(7, true, view3d_active_pane);
  struct row {
    int category;
    view3d_pane_id pane;
    bool shown;
  };
  for (const row& r : {row{7, 3, true}, row{7, view3d_active_pane, true}, row{7, 0, false}, row{8, 3, false}})
    EXPECT_EQ(v.is_building_shown(r.category, r.pane), r.shown) << r.category << " " << r.pane;
  v.show_building(7, true, 9);  // no such pane: nothing
  EXPECT_FALSE(v.is_building_shown(7, 9));
  v.show_building(7, false, 3);
  EXPECT_FALSE(v.is_building_shown(7, view3d_active_pane));

  // The clock's time until a moment is set, and again after a reset.
  systime t;
  bool current = false;
  ASSERT_TRUE(v.get_global_time(t, current));
  EXPECT_TRUE(current);
  EXPECT_LT(std::llabs(t.value() - systime::current_time().value()), 5000);
  const systime moment(systime::unix_epoch + 1600000000000LL);
  v.set_global_time(moment);
  ASSERT_TRUE(v.get_global_time(t, current));
  EXPECT_FALSE(current);
  EXPECT_EQ(t.value(), moment.value());
  v.reset_global_time();
  ASSERT_TRUE(v.get_global_time(t, current));
  EXPECT_TRUE(current);
}

}  // namespace
