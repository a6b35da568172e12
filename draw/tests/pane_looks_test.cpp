// What each pane shows of the ground, as the framework sets it through the
// drawing library's calls: saved views applied to two panes of the
// recording view stay apart, and a saved view taken from a pane reads that
// pane's settings.
#include <gtest/gtest.h>

#include "draw/fake/recording_glview.h"
#include "kernel/data/view_parameters.h"

namespace pane_looks_test {

namespace {

using namespace Kelo;

// Texture categories "photo" (0) and "map" (1); no vector categories.
struct two_textures : view_category_source {
  const char16_t* texture_category_name(int i) const override { return i == 0 ? u"photo" : i == 1 ? u"map" : nullptr; }
  int find_texture_category(const char16_t* name) const override {
    const std::u16string n = name ? name : u"";
    return n == u"photo" ? 0 : n == u"map" ? 1 : -1;
  }
  int vector_category_count() const override { return 0; }
  const char16_t* vector_category_name(int) const override { return nullptr; }
  int find_vector_category(const char16_t*) const override { return -1; }
  bool is_vector_category_invisible(int) const override { return false; }
  void show_vector(view3d&, int, int, view3d_pane_id, bool) override {}
};

TEST(PaneLooks, EachPaneKeepsWhatIsSetForIt) {
  intrusive_ptr<draw::recording_glview> view(new draw::recording_glview);
  two_textures datasets;
  struct look {
    view3d_pane_id pane;
    const char16_t* texture;
    int dem_level;
    float alpha;
    int z_scale;
  };
  const look looks[] = {{1, u"map", 12, 0.25f, 3}, {3, u"photo", 9, 0.75f, 2}, {view3d_wide_map_pane, u"", 0, 1, 5}};
  for (const look& l : looks) {
    CKeloViewParameter saved(camera_parameter3d(), l.texture, u"", l.dem_level);
    saved.EnableIoExtraInfo(true);
    saved.m_surfaceAlpha = l.alpha;
    saved.m_zScale = l.z_scale;
    saved.Validate();
    ASSERT_TRUE(saved.MoveTo(datasets, *view, false, l.pane));
  }
  view->set_landuse_kind(5, 3);
  for (const look& l : looks) {
    EXPECT_EQ(view->texture_category(l.pane), datasets.find_texture_category(l.texture)) << l.pane;
    EXPECT_EQ(view->dem_level(l.pane), l.dem_level) << l.pane;
    EXPECT_EQ(view->surface_alpha(l.pane), l.alpha) << l.pane;
    EXPECT_EQ(view->z_scale(l.pane), l.z_scale) << l.pane;
    EXPECT_EQ(view->landuse_kind(l.pane), l.pane == 3 ? 5 : 9) << l.pane;
    // Taken back from the pane: its own settings.
    CKeloViewParameter taken;
    taken.EnableIoExtraInfo(true);
    view->inner.pane(l.pane).has_camera = true;
    ASSERT_TRUE(taken.Init(datasets, *view, l.pane));
    EXPECT_EQ(std::u16string(taken.m_textureCategory.GetString()), std::u16string(l.texture)) << l.pane;
    EXPECT_EQ(taken.m_demLevel, l.dem_level) << l.pane;
    EXPECT_EQ(taken.m_zScale, l.z_scale) << l.pane;
  }
  // Each call names its pane.
  EXPECT_EQ(view->log.named("set_z_scale").at(1).args, "2 3");
  EXPECT_EQ(view->log.named("set_landuse_kind").at(0).args, "5 3");
  // A pane nothing was set for shows the defaults.
  EXPECT_EQ(view->z_scale(0), 1);
  EXPECT_EQ(view->landuse_kind(0), 9);
}

}  // namespace

}  // namespace pane_looks_test
