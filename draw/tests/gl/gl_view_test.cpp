// The OpenGL view on software GL: terrain pictures against reviewed
// references, and checks that do not depend on shading (hit test, overlay
// placement, fallbacks to parent data).
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "draw/gl_view.h"
#include "draw/gl_view_impl.h"
#include "draw/glshape.h"
#include "draw/gls_compound.h"
#include "kernel/data/landuse_data.h"
#include "kernel/imaging/image_buffer.h"
#include "draw/tests/dem_tiles.h"
#include "draw/tests/gl/reference_image.h"
#include "draw/tests/gl/gl_view_fixtures.h"
#include "kernel/data/tests/vector_bytes.h"
#include "kernel/data/vector_data.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace gl_view_test {

namespace {

using namespace gl_test;

// The view's picture for a page or a movie, at a resolution.
picture picture_of(glview& view, int dpi) {
  render_bitmap_context page;
  EXPECT_TRUE(page.create(width, height));
  page.set_resolution(dpi);
  render_bitmap_info info;
  EXPECT_TRUE(view.renderToBitmap(size2i{width, height}, page, info, systime(), nullptr, view3d_active_pane));
  picture p(width, height);
  for (int y = 0; y < height; ++y)
    std::copy_n(page.pixels() + size_t(y) * page.stride(), width * 4, p.bgra.begin() + size_t(y) * width * 4);
  return p;
}

struct GlView : ::testing::Test {
  cone_world data;
  view_on_frame on;
  void SetUp() override {
    data.write(false);
    data.load();
  }
};

TEST_F(GlView, ConeMatchesItsReference) {
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, data.shape.centre, 800, 30 * deg, 20 * deg, 42000);
  const picture p = on.render();
  EXPECT_TRUE(draw_test::matches_reference(p, "cone", 8, 0.01));
}

TEST_F(GlView, HitTestAtTheApexPixelFindsTheApexWithinOneCell) {
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, data.shape.centre, 0, 55 * deg, 0, 30000);
  on.render();
  view3d_point pt;
  ASSERT_TRUE(on.view->project(latlonalt(data.shape.centre, data.shape.peak), pt, view3d_active_pane));
  latlonalt hit;
  view3d_pane_id pane = -1;
  ASSERT_TRUE(on.view->hit_test(pt, hit, pane));
  EXPECT_EQ(pane, 0);
  const double cell = data.shape.cell_lat();
  EXPECT_NEAR(hit.lat, data.shape.centre.lat, cell);
  EXPECT_NEAR(hit.lon, data.shape.centre.lon, cell / std::cos(data.shape.centre.lat));
  EXPECT_NEAR(hit.alt, data.shape.peak, data.shape.peak * cell * 6378137.0 / data.shape.radius + 5);

  // Off the globe: the sky above the horizon.
  look(*on.view, data.shape.centre, 0, 2 * deg, 0, 30000);
  EXPECT_FALSE(on.view->hit_test({width / 2, 2}, hit, pane));
}

TEST_F(GlView, DrapedPolylineLandsOnItsProjectedVertices) {
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, data.shape.centre, 0, 50 * deg, 30 * deg, 45000);
  const latlon c = data.shape.centre;
  const double d = 0.09 * deg;
  draw::overlay_item ring;
  ring.positions = {latlonalt(c.lat - d, c.lon - d, 0), latlonalt(c.lat - d, c.lon + d, 0),
                    latlonalt(c.lat + d, c.lon + d, 0), latlonalt(c.lat + d, c.lon - d, 0)};
  ring.closed = true;
  ring.colour = {1, 0, 0, 1};
  auto* impl = static_cast<draw::glview_impl*>(on.view.get());
  impl->scene().overlays().add(ring);
  const picture p = on.render();
  for (const auto& v : ring.positions) {
    view3d_point pt;
    ASSERT_TRUE(on.view->project(latlonalt(v, data.shape(v)), pt, view3d_active_pane));
    bool red = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = pt.x + dx, y = pt.y + dy;
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        red |= p.red(x, y) > 200 && p.green(x, y) < 60 && p.blue(x, y) < 60;
      }
    EXPECT_TRUE(red) << "vertex at pixel " << pt.x << "," << pt.y;
  }
}

TEST_F(GlView, BackBufferAndFramebufferGiveTheSamePicture) {
  ASSERT_TRUE(on.open(data.datasets.get(), false));
  look(*on.view, data.shape.centre, 800, 30 * deg, 20 * deg, 42000);
  const picture p = on.render();
  EXPECT_TRUE(draw_test::matches_reference(p, "cone", 8, 0.01));
}

// A picture shown with pixels of another shape (a 720 x 480 movie marked
// 8:9, shown at 4:3) is drawn for that shape: a 2 km square seen from above
// keeps its sides equal once its width is scaled to the shown pixels.
TEST_F(GlView, PictureForNonSquarePixelsKeepsASquareSquareWhenShown) {
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, data.shape.centre, 0, 90 * deg, 0, 6000);
  const latlon c = data.shape.centre;
  const double half = 1000.0 / 6371000.0;  // 1 km in radians of latitude, near enough
  draw::overlay_item ring;
  ring.positions = {latlonalt(c.lat - half, c.lon - half / std::cos(c.lat), 0),
                    latlonalt(c.lat - half, c.lon + half / std::cos(c.lat), 0),
                    latlonalt(c.lat + half, c.lon + half / std::cos(c.lat), 0),
                    latlonalt(c.lat + half, c.lon - half / std::cos(c.lat), 0)};
  ring.closed = true;
  ring.colour = {1, 0, 0, 1};
  static_cast<draw::glview_impl*>(on.view.get())->scene().overlays().add(ring);
  struct row {
    int w, h, pixel_w, pixel_h;
  };
  for (const row& r : {row{720, 480, 8, 9}, row{720, 480, 1, 1}, row{640, 360, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " at " << r.pixel_w << ":" << r.pixel_h);
    render_bitmap_context frame;
    ASSERT_TRUE(frame.create(r.w, r.h));
    frame.set_pixel_aspect(r.pixel_w, r.pixel_h);
    render_bitmap_info info;
    ASSERT_TRUE(on.view->renderToBitmap(size2i{r.w, r.h}, frame, info, systime(), nullptr, view3d_active_pane));
    int left = r.w, right = -1, top = r.h, bottom = -1;
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) {
        const uint8_t* p = frame.pixels() + size_t(y) * frame.stride() + size_t(x) * 4;
        if (p[2] > 200 && p[1] < 60 && p[0] < 60) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    ASSERT_GT(right, left);
    ASSERT_GT(bottom, top);
    const double shown_width = (right - left + 1) * double(r.pixel_w) / r.pixel_h;
    const double shown_height = bottom - top + 1;
    EXPECT_GT(shown_height, r.h / 4) << "the square fills a good part of the frame";
    EXPECT_NEAR(shown_width / shown_height, 1.0, 0.02) << shown_width << " x " << shown_height;
  }
}

// Luxembourg's 30" grid as tiles of levels 6 and 7 (tests/data, made by
// make_luxembourg_tiles.py); no-data cells and tiles without a file around it.
TEST(GlViewData, LuxembourgMatchesItsReference) {
  world w;
  w.initialize();
  const dataset_manager_ptr datasets =
      w.load_dataset(pathname(from_utf8(std::string(KELO_DRAW_DATA) + "/luxembourg/dataset.ini")), nullptr);
  ASSERT_TRUE(datasets);
  view_on_frame on;
  ASSERT_TRUE(on.open(datasets.get()));
  on.view->set_z_scale(4, view3d_active_pane);
  look(*on.view, latlon(49.75 * deg, 6.1 * deg), 300, 35 * deg, 15 * deg, 110000);
  const picture p = on.render();
  EXPECT_TRUE(draw_test::matches_reference(p, "luxembourg", 8, 0.01));
}

TEST(GlViewBadInput, MissingElevationTileDrawsFromItsParent) {
  cone_world data;
  data.write(false);
  std::filesystem::remove(data.tree.at(data.tile_file("dem9", data.shape.centre, 9)));
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, data.shape.centre, 0, 55 * deg, 0, 30000);
  on.render();
  view3d_point pt;
  ASSERT_TRUE(on.view->project(latlonalt(data.shape.centre, data.shape.peak), pt, view3d_active_pane));
  latlonalt hit;
  view3d_pane_id pane;
  ASSERT_TRUE(on.view->hit_test(pt, hit, pane));
  // The level-8 parent has the apex too, at twice the cell size.
  const double cell = 2 * data.shape.cell_lat();
  EXPECT_NEAR(hit.lat, data.shape.centre.lat, cell);
  EXPECT_NEAR(hit.alt, data.shape.peak, data.shape.peak * cell * 6378137.0 / data.shape.radius + 5);
}

TEST(GlViewBadInput, TextureTileThatFailsToDecodeDrawsFromItsParent) {
  cone_world data;
  data.write(true);
  // A tile beside the apex's, so the picture there is flat and lit alike.
  const tile_position t = tile_of_position(data.shape.centre, 9);
  const latlon_range b = tile_bounds(datum_id(9, t.id.x() + 1, t.id.y()));
  const latlon broken((b.min.lat + b.max.lat) / 2, (b.min.lon + b.max.lon) / 2);
  data.tree.file(data.tile_file("img9", broken, 9), "BM not a picture");
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, broken, 0, 90 * deg, 0, 9000);
  const picture p = on.render();
  // The broken tile shows its level-8 parent (blue); the tile east of it its own (red).
  EXPECT_GT(p.blue(width / 2, height / 2), 2 * p.red(width / 2, height / 2));
  view3d_point east;
  const latlon_range be = tile_bounds(datum_id(9, t.id.x() + 2, t.id.y()));
  ASSERT_TRUE(on.view->project(latlonalt(latlon((be.min.lat + be.max.lat) / 2, be.min.lon + be.width() * 0.3), 0),
                               east, view3d_active_pane));
  EXPECT_GT(p.red(east.x, east.y), 2 * p.blue(east.x, east.y));
}

// A panel of a title and one row that counts its updates.
class counting_panel : public glpanel_value {
 public:
  int updates = 0;
  const glview* seen = nullptr;
  int row_count() const override { return 2; }
  bool caption(int row, CKeloString& text) const override {
    text = row == 0 ? u"Panel" : u"Row";
    return row == 0 || row == 1;
  }
  bool value(int row, CKeloString& text, const glpanel_format&) const override {
    text = u"12.5m";
    return row == 1;
  }
  size2i caption_extent(const glfont_impl& font) const override { return font.get_extent(u"Row"); }
  size2i value_extent(const glfont_impl& font, int) const override { return font.get_extent(u"00000.0m"); }
  bool update(const glpanel_context& context) override {
    seen = context.view;
    return ++updates == 1;
  }
};

// A view without data whose panels are magenta, with the settings flags.
bool open_magenta_panels(view_on_frame& on, view3d_settings& s, uint32_t flags) {
  view3d_colors colors;
  const float magenta[4] = {1, 0, 1, 1};
  std::copy(magenta, magenta + 4, colors.panel);
  if (!on.open(nullptr, true, colors)) return false;
  on.view->get_settings(s);
  s.set_flags(flags);
  on.view->set_settings(s);
  return true;
}

TEST(GlViewPanels, PanelsDrawInTheirColoursAtTheBottomLeft) {
  view_on_frame on;
  view3d_settings s;
  // As the view window does after creation: the panels flag.
  ASSERT_TRUE(open_magenta_panels(on, s, view3d_settings::flag_panels));
  auto* panel = new counting_panel;
  on.view->add_panel(intrusive_ptr<glpanel_value>(panel));
  const picture p = on.render();
  EXPECT_GT(panel->updates, 0);
  EXPECT_EQ(panel->seen, on.view.get());
  // The panel's corner, inside its padding: the panel colour; beside it the view.
  EXPECT_EQ(p.at(10, height - 10), 0xFF00FFu);
  EXPECT_NE(p.at(width - 10, height - 10), 0xFF00FFu);
  // The read-outs speak of the screen and its mouse: a picture for a page
  // or a movie leaves them out.
  EXPECT_NE(picture_of(*on.view, 96).at(10, height - 10), 0xFF00FFu);
  // Without the panels flag nothing covers the view.
  s.set_flags(s.flags() & ~view3d_settings::flag_panels);
  on.view->set_settings(s);
  EXPECT_NE(on.render().at(10, height - 10), 0xFF00FFu);
}

// A panel whose owner updates it itself, as the program's read-outs are:
// after the owner's update has taken a change, a redraw of the panels
// draws it.
class owned_panel : public glpanel_value {
 public:
  CKeloString shown = u"1.0m", next = u"1.0m";
  int row_count() const override { return 2; }
  bool caption(int row, CKeloString& text) const override {
    text = row == 0 ? u"Eye" : u"Altitude";
    return row == 0 || row == 1;
  }
  bool value(int row, CKeloString& text, const glpanel_format&) const override {
    text = shown;
    return row == 1;
  }
  size2i caption_extent(const glfont_impl& font) const override { return font.get_extent(u"Altitude"); }
  size2i value_extent(const glfont_impl& font, int) const override { return font.get_extent(u"00000.0m"); }
  bool update(const glpanel_context&) override {
    if (shown == next) return false;
    shown = next;
    return true;
  }
};

TEST(GlViewPanels, APanelItsOwnerUpdatedIsDrawnAnewOnRedraw) {
  view_on_frame on;
  view3d_settings s;
  ASSERT_TRUE(open_magenta_panels(on, s, view3d_settings::flag_panels));
  auto* panel = new owned_panel;
  on.view->add_panel(intrusive_ptr<glpanel_value>(panel));
  const auto* impl = dynamic_cast<const draw::glview_impl*>(on.view.get());
  ASSERT_TRUE(impl);
  on.render();
  EXPECT_EQ(to_utf8(impl->drawn_panel(0)), "Eye | Altitude 1.0m");
  panel->next = u"2430.1m";
  glpanel_context context;
  context.view = on.view.get();
  ASSERT_TRUE(panel->update(context));
  on.view->redraw_panels();
  on.render();
  EXPECT_EQ(to_utf8(impl->drawn_panel(0)), "Eye | Altitude 2430.1m");
}

// Runs of the colour down the column: their heights, top first.
std::vector<int> runs_down(const picture& p, int x, uint32_t colour) {
  std::vector<int> runs;
  bool in = false;
  for (int y = 0; y < p.height; ++y) {
    const bool hit = p.at(x, y) == colour;
    if (hit && !in) runs.push_back(0);
    if (hit) ++runs.back();
    in = hit;
  }
  return runs;
}

TEST(GlViewPanels, GuidanceAndInformationTextsDrawDownFromTheTopLeft) {
  view_on_frame on;
  view3d_settings s;
  // The text panels do not need the value panels' flag.
  ASSERT_TRUE(open_magenta_panels(on, s, 0));
  const uint32_t panel = 0xFF00FF;
  EXPECT_TRUE(runs_down(on.render(), 10, panel).empty());

  on.view->set_panel_text(view3d_guidance_panel, u"Drag a vertex", 13);
  const std::vector<int> one = runs_down(on.render(), 10, panel);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(on.render().at(10, 10), panel);  // at the corner, inside the margin
  EXPECT_NE(on.render().at(width - 10, 10), panel);

  // Information goes below the guidance; two lines make a taller panel.
  on.view->set_panel_text(view3d_information_panel, u"12.5 km", 7);
  on.view->set_panel_text(view3d_guidance_panel, u"Drag a vertex\nEnter to confirm", 30);
  const std::vector<int> two = runs_down(on.render(), 10, panel);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_GT(two[0], one[0]);
  EXPECT_EQ(two[1], one[0]);

  // Information alone moves up to the corner; nothing is left once cleared.
  on.view->clear_panel_text(view3d_guidance_panel);
  EXPECT_EQ(runs_down(on.render(), 10, panel), std::vector<int>{one[0]});
  on.view->clear_panel_text(view3d_information_panel);
  EXPECT_TRUE(runs_down(on.render(), 10, panel).empty());
}

// The user's credit sits in the bottom-right corner of the screen's picture;
// a picture for a page or a movie leaves it to them.
TEST(GlViewPanels, CreditTextDrawsInTheBottomRightCornerOnScreenOnly) {
  view_on_frame on;
  view3d_settings s;
  ASSERT_TRUE(open_magenta_panels(on, s, 0));
  const uint32_t panel = 0xFF00FF;
  auto corner = [&](const picture& p) { return p.at(width - 10, height - 10); };
  EXPECT_NE(corner(on.render()), panel);
  on.view->set_credit_text(u"(c) Tokyo");
  EXPECT_EQ(on.view->credit_text(), u"(c) Tokyo");
  const picture shown = on.render();
  EXPECT_EQ(corner(shown), panel);
  EXPECT_NE(shown.at(10, 10), panel);
  EXPECT_NE(shown.at(width - 10, 10), panel);
  EXPECT_NE(shown.at(width / 2, height - 10), panel) << "a short text takes a short panel";
  EXPECT_NE(corner(picture_of(*on.view, 96)), panel);
  on.view->set_credit_text(CKeloString());
  EXPECT_NE(corner(on.render()), panel);
}

TEST(GlViewSettings, FramebufferFlagIsReadAtCreationAndRecordKeptWhole) {
  view_on_frame on;
  on.frame = new wxFrame(nullptr, wxID_ANY, "view");
  on.frame->SetClientSize(64, 48);
  on.frame->Show();
  on.view = create_glview(nullptr);
  view3d_settings s;
  on.view->get_settings(s);
  EXPECT_EQ(s.u8(0x00), 0x7A);
  EXPECT_EQ(s.flags(), view3d_settings::flag_panels);
  s.set_u8(0x05, 0xAB);  // a byte without meaning stays
  s.set_flags(view3d_settings::flag_framebuffer);
  on.view->set_settings(s);
  bool too_old = true;
  ASSERT_TRUE(on.view->create(on.frame, nullptr, nullptr, view3d_colors(), nullptr, too_old));
  EXPECT_FALSE(too_old);
  EXPECT_TRUE(on.view->is_created());
  view3d_settings back;
  on.view->get_settings(back);
  EXPECT_EQ(std::memcmp(back.bytes, s.bytes, view3d_settings::size), 0);
  // A second creation and a missing window fail.
  EXPECT_FALSE(on.view->create(on.frame, nullptr, nullptr, view3d_colors(), nullptr, too_old));
  EXPECT_FALSE(create_glview(nullptr)->create(nullptr, nullptr, nullptr, view3d_colors(), nullptr, too_old));
  EXPECT_FALSE(too_old);
}

// A drawable handing one closed red line, shown in the panes of its mask.
class ring_shape : public glshape {
 public:
  std::vector<latlonalt> ring;
  uint32_t mask = ~0u;
  void show_in(view3d* view) { attach(view); }
  // Its items' pane mask; a change the view sees, as any drawable's call.
  void set_item_mask(uint32_t m) {
    mask = m;
    m_log.mark_changed();
  }
  void geometry(std::vector<draw::overlay_item>& out) const override {
    draw::overlay_item item;
    item.positions = ring;
    item.closed = true;
    item.colour = {1, 0, 0, 1};
    item.pane_mask = mask;
    out.push_back(item);
  }
};

TEST_F(GlView, AttachedDrawableIsDrawnWhileVisibleInItsPanesUntilDetached) {
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, data.shape.centre, 0, 50 * deg, 30 * deg, 45000);
  const latlon c = data.shape.centre;
  const double d = 0.09 * deg;
  intrusive_ptr<ring_shape> shape(new ring_shape);
  shape->ring = {latlonalt(c.lat - d, c.lon - d, 0), latlonalt(c.lat - d, c.lon + d, 0),
                 latlonalt(c.lat + d, c.lon + d, 0), latlonalt(c.lat + d, c.lon - d, 0)};
  auto red_at_vertices = [&](const picture& p) {
    int found = 0;
    for (const auto& v : shape->ring) {
      view3d_point pt;
      if (!on.view->project(latlonalt(v, data.shape(v)), pt, view3d_active_pane)) continue;
      bool red = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = pt.x + dx, y = pt.y + dy;
          if (x >= 0 && y >= 0 && x < width && y < height)
            red |= p.red(x, y) > 200 && p.green(x, y) < 60 && p.blue(x, y) < 60;
        }
      found += red;
    }
    return found;
  };
  EXPECT_EQ(red_at_vertices(on.render()), 0);
  shape->show_in(on.view.get());
  EXPECT_EQ(red_at_vertices(on.render()), 4);  // draped: on the cone's flanks
  shape->set_visible(false);
  EXPECT_EQ(red_at_vertices(on.render()), 0);
  shape->set_visible(true);
  shape->set_item_mask(1u << view3d_wide_map_pane);  // another pane only
  EXPECT_EQ(red_at_vertices(on.render()), 0);
  shape->set_item_mask(1u);
  EXPECT_EQ(red_at_vertices(on.render()), 4);
  shape->detach();
  EXPECT_EQ(red_at_vertices(on.render()), 0);

  // A drawable still attached when the view goes is let go of.
  shape->show_in(on.view.get());
  on.view = glview_ptr();
  EXPECT_FALSE(shape->is_attached());
}

}  // namespace

namespace {

// Fills, icons and texts of a compound drawn on the cone; a drawable's own
// pane mask keeps it out of the panes it does not name.
TEST_F(GlView, CompoundFillsIconsAndTextsAreDrawnInTheirPanes) {
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, data.shape.centre, 0, 60 * deg, 0, 40000);
  const latlon c = data.shape.centre;
  const double d = 0.05 * deg;
  intrusive_ptr<gls_compound> shape(new gls_compound);
  shape->create(gls_render_order_0);
  int key = 0;
  __gls_compound_fill_style fill{};
  fill.fill_color = {0, 255, 0, 255};
  fill.line_color = {0, 0, 255, 255};
  fill.line_width = 2;
  fill.key = &key;
  fill.visible = fill.fill = fill.outline = 1;
  // A square west of the apex with a square hole.
  const latlon w(c.lat, c.lon - 2.5 * d);
  auto square = [](const latlon& at, double half) {
    return latlon_line_t{latlon(at.lat - half, at.lon - half), latlon(at.lat - half, at.lon + half),
                         latlon(at.lat + half, at.lon + half), latlon(at.lat + half, at.lon - half)};
  };
  shape->add_polygon(square(w, d), {square(w, d / 3)}, fill);
  // An 8 x 8 magenta icon east of the apex, its bottom-left corner on the position.
  image_buffer icon_image;
  ASSERT_TRUE(icon_image.create24({8, 8}));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      unsigned char* p = icon_image.pixels() + y * icon_image.scanline_bytes() + x * 3;
      p[0] = 255, p[1] = 0, p[2] = 255;
    }
  __gls_compound_icon_style icon{};
  icon.icon_color = {255, 255, 255, 255};
  icon.scale_x = icon.scale_y = 2;
  icon.key = &key;
  icon.visible = 1;
  const latlon e(c.lat, c.lon + 2.5 * d);
  shape->add_icon(latlonalt(e, 0), point2i{0, 0}, icon_image, icon);
  __gls_compound_text_style text{};
  text.text_color = {255, 255, 0, 255};
  text.shadow_color = {0, 0, 0, 255};
  text.size_code = 8;
  text.key = &key;
  text.visible = 1;
  const latlon s(c.lat - 2.5 * d, c.lon);
  shape->add_text(latlonalt(s, 0), point2i{0, 0}, u"HHHH", text);
  shape->finish(on.view.get());

  auto at = [&](const latlon& p) {
    view3d_point pt{};
    EXPECT_TRUE(on.view->project(latlonalt(p, data.shape(p)), pt, view3d_active_pane));
    return pt;
  };
  auto count = [&](const picture& p, int x0, int y0, int x1, int y1, auto test) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) n += test(p, x, y);
    return n;
  };
  auto green = [](const picture& p, int x, int y) { return p.green(x, y) > 200 && p.red(x, y) < 60 && p.blue(x, y) < 60; };
  auto magenta = [](const picture& p, int x, int y) {
    return p.red(x, y) > 200 && p.blue(x, y) > 200 && p.green(x, y) < 60;
  };
  auto yellow = [](const picture& p, int x, int y) {
    return p.red(x, y) > 200 && p.green(x, y) > 200 && p.blue(x, y) < 80;
  };
  const picture p = on.render();
  // The fill covers the ring between the squares, not the hole.
  const view3d_point ring_point = at(latlon(w.lat, w.lon + 2 * d / 3));
  const view3d_point hole = at(w);
  EXPECT_EQ(count(p, ring_point.x - 1, ring_point.y - 1, ring_point.x + 2, ring_point.y + 2, green), 9);
  EXPECT_EQ(count(p, hole.x - 1, hole.y - 1, hole.x + 2, hole.y + 2, green), 0);
  // The icon: 16 x 16 pixels up and right of its position.
  const view3d_point ip = at(e);
  EXPECT_GT(count(p, ip.x + 2, ip.y - 14, ip.x + 14, ip.y - 2, magenta), 130);
  EXPECT_EQ(count(p, ip.x - 14, ip.y + 2, ip.x - 2, ip.y + 14, magenta), 0);
  // The text: to the right of its position.
  const view3d_point tp = at(s);
  EXPECT_GT(count(p, tp.x, tp.y - 12, tp.x + 80, tp.y + 12, yellow), 20);
  EXPECT_EQ(count(p, tp.x - 80, tp.y - 12, tp.x - 2, tp.y + 12, yellow), 0);
  EXPECT_TRUE(draw_test::matches_reference(p, "shapes", 24, 0.01));

  // A picture at twice the screen's resolution, as for a page, shows the
  // text and the icon at twice their size on the screen.
  const picture page = picture_of(*on.view, 192);
  auto extent = [&](const picture& q, int x0, int y0, int x1, int y1, auto test) {
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
        if (test(q, x, y)) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    return std::pair{right - left + 1, bottom - top + 1};
  };
  const auto text_screen = extent(p, tp.x - 4, tp.y - 40, tp.x + 200, tp.y + 40, yellow);
  const auto text_page = extent(page, tp.x - 4, tp.y - 40, tp.x + 200, tp.y + 40, yellow);
  EXPECT_NEAR(text_page.first, 2 * text_screen.first, 4);
  EXPECT_NEAR(text_page.second, 2 * text_screen.second, 4);
  const auto icon_page = extent(page, ip.x - 4, ip.y - 40, ip.x + 40, ip.y + 4, magenta);
  EXPECT_NEAR(icon_page.first, 32, 2);
  EXPECT_NEAR(icon_page.second, 32, 2);

  // Shown only in the wide pane: gone from this one.
  shape->set_pane_mask(1u << view3d_wide_map_pane);
  const picture q = on.render();
  EXPECT_EQ(count(q, 0, 0, width, height, green) + count(q, 0, 0, width, height, magenta) +
                count(q, 0, 0, width, height, yellow),
            0);
}

}  // namespace

namespace {

// Split panes by the pane style and the wide map by its display flag, each
// with its own camera, viewport, hit test and drawables of its mask.
TEST_F(GlView, PanesHaveTheirRectanglesCamerasAndDrawables) {
  ASSERT_TRUE(on.open(data.datasets.get()));
  auto* impl = static_cast<draw::glview_impl*>(on.view.get());
  view3d_pane_id ids[4];
  EXPECT_EQ(on.view->pane_ids(ids), 1);
  EXPECT_FALSE(on.view->is_pane_shown(1));
  on.view->set_pane_style(3);
  ASSERT_EQ(on.view->pane_ids(ids), 4);
  struct expected_rect {
    view3d_pane_id pane;
    int left, top, right, bottom;
  };
  for (const expected_rect& e : {expected_rect{0, 0, 0, 320, 240}, expected_rect{1, 320, 0, 640, 240},
                                 expected_rect{2, 0, 240, 320, 480}, expected_rect{3, 320, 240, 640, 480}}) {
    int l, t, r, b;
    ASSERT_TRUE(on.view->get_viewport(l, t, r, b, e.pane));
    EXPECT_EQ((std::array<int, 4>{l, t, r, b}), (std::array<int, 4>{e.left, e.top, e.right, e.bottom})) << e.pane;
  }
  EXPECT_FALSE(on.view->is_pane_shown(view3d_wide_map_pane));

  // Pane 1 looks at the apex, pane 2 far away; the apex projects into pane
  // 1's rectangle and a click there hits the apex in pane 1.
  const latlon c = data.shape.centre;
  lookat_parameter3d l;
  l.target = latlonalt(c, 0);
  l.tilt.value = 55 * deg;
  l.range = 30000;
  ASSERT_TRUE(on.view->move_lookat(l, false, false, 1));
  l.target = latlonalt(latlon(c.lat + 1 * deg, c.lon), 0);
  ASSERT_TRUE(on.view->move_lookat(l, false, false, 2));
  on.render();  // the hit test finds the ground drawn
  view3d_point pt;
  ASSERT_TRUE(on.view->project(latlonalt(c, data.shape.peak), pt, 1));
  EXPECT_GE(pt.x, 320);
  EXPECT_LT(pt.y, 240);
  latlonalt hit;
  view3d_pane_id pane = -1;
  ASSERT_TRUE(on.view->hit_test(pt, hit, pane));
  EXPECT_EQ(pane, 1);
  EXPECT_NEAR(hit.alt, data.shape.peak, 300);
  EXPECT_FALSE(on.view->pick(pt, hit, 2));  // not pane 2's point

  // A drawable of pane 1 only: red within pane 1's rectangle, nowhere else.
  const double d = 0.05 * deg;
  intrusive_ptr<ring_shape> shape(new ring_shape);
  shape->ring = {latlonalt(c.lat - d, c.lon - d, 0), latlonalt(c.lat - d, c.lon + d, 0),
                 latlonalt(c.lat + d, c.lon + d, 0), latlonalt(c.lat + d, c.lon - d, 0)};
  shape->set_pane_mask(1u << 1);
  shape->show_in(on.view.get());
  // Panes 0 and 3 look at the apex too.
  ASSERT_TRUE(on.view->move_lookat(l, false, false, 0));
  l.target = latlonalt(c, 0);
  ASSERT_TRUE(on.view->move_lookat(l, false, false, 0));
  ASSERT_TRUE(on.view->move_lookat(l, false, false, 3));
  const picture p = on.render();
  auto red = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += p.red(x, y) > 200 && p.green(x, y) < 60 && p.blue(x, y) < 60;
    return n;
  };
  EXPECT_GT(red(320, 0, 640, 240), 20);
  EXPECT_EQ(red(0, 0, 320, 240) + red(0, 240, 640, 480), 0);

  // The wide map: shown by its flag in the bottom-right corner, over pane 3.
  view3d_display_params dp;
  ASSERT_TRUE(on.view->get_display_params(dp));
  dp.show_flags |= 0x2000000;
  on.view->set_display_params(dp);
  EXPECT_TRUE(on.view->is_pane_shown(view3d_wide_map_pane));
  int wl, wt, wr, wb;
  ASSERT_TRUE(on.view->get_viewport(wl, wt, wr, wb, view3d_wide_map_pane));
  EXPECT_EQ(wr, width - 8);
  EXPECT_EQ(wb, height - 8);
  EXPECT_EQ(on.view->pane_at({wl + 2, wt + 2}), view3d_wide_map_pane);
  EXPECT_EQ(on.view->pane_at({wl - 2, wt + 2}), 3);

  // A click makes a split pane the active one (-2).
  impl->mouse_pressed({10, 300});
  EXPECT_EQ(impl->active_pane(), 2);
  view3d_camera active, two;
  ASSERT_TRUE(on.view->get_camera(active, view3d_active_pane));
  ASSERT_TRUE(on.view->get_camera(two, 2));
  EXPECT_EQ(active.target.x, two.target.x);

  // Back to one pane through the settings record: the others go.
  view3d_settings s;
  on.view->get_settings(s);
  s.set_u8(0x14, 0);
  on.view->set_settings(s);
  EXPECT_EQ(on.view->pane_ids(ids), 1);
  EXPECT_EQ(impl->active_pane(), 0);
  EXPECT_FALSE(on.view->get_viewport(wl, wt, wr, wb, 3));
  // Two side by side; the new pane starts with the active pane's camera.
  on.view->set_pane_style(2);
  view3d_camera first, second;
  ASSERT_TRUE(on.view->get_camera(first, 0));
  ASSERT_TRUE(on.view->get_camera(second, 1));
  EXPECT_EQ(first.target.x, second.target.x);
  int l1, t1, r1, b1;
  ASSERT_TRUE(on.view->get_viewport(l1, t1, r1, b1, 1));
  EXPECT_EQ((std::array<int, 4>{l1, t1, r1, b1}), (std::array<int, 4>{320, 0, 640, 480}));
}

TEST_F(GlView, AnimatedMovesArriveAfterTheirDuration) {
  ASSERT_TRUE(on.open(data.datasets.get()));
  auto* impl = static_cast<draw::glview_impl*>(on.view.get());
  look(*on.view, data.shape.centre, 0, 55 * deg, 0, 30000);
  camera_parameter3d start;
  ASSERT_TRUE(on.view->get_camera(start, view3d_active_pane));
  const latlon_range range(latlon(data.shape.centre.lat + 0.5 * deg, data.shape.centre.lon),
                           latlon(data.shape.centre.lat + 0.6 * deg, data.shape.centre.lon + 0.1 * deg));
  ASSERT_TRUE(on.view->move_range(range, 1.0, true, false, view3d_active_pane));
  camera_parameter3d now;
  ASSERT_TRUE(on.view->get_camera(now, view3d_active_pane));
  EXPECT_NEAR(now.location.lat, start.location.lat, 1e-9);  // not yet moved
  EXPECT_TRUE(impl->animating());
  // The settings' duration (500 ms) later it is there, looking down on the range.
  EXPECT_TRUE(impl->animate(std::chrono::steady_clock::now() + std::chrono::milliseconds(250)));
  ASSERT_TRUE(on.view->get_camera(now, view3d_active_pane));
  EXPECT_GT(now.location.lat, start.location.lat);
  EXPECT_TRUE(impl->animate(std::chrono::steady_clock::now() + std::chrono::seconds(2)));
  EXPECT_FALSE(impl->animate(std::chrono::steady_clock::now() + std::chrono::seconds(3)));
  EXPECT_FALSE(impl->animating());
  ASSERT_TRUE(on.view->get_camera(now, view3d_active_pane));
  EXPECT_NEAR(now.location.lat, (range.min.lat + range.max.lat) / 2, 0.01 * deg);
  EXPECT_NEAR(now.tilt.value, 90 * deg, 1e-6);

  // A move of explicit duration without animation is there at once.
  camera_parameter3d back = start;
  back.target_distance = 0;
  on.view->move_camera(back, false, 0, 1000, view3d_active_pane, false);
  ASSERT_TRUE(on.view->get_camera(now, view3d_active_pane));
  EXPECT_NEAR(now.location.lat, start.location.lat, 1e-6);
}

}  // namespace

namespace {

// With the elevation colouring flag, ground without a picture takes the
// legend's colours by elevation (the vertical scale left out).
TEST_F(GlView, ElevationColoursFollowTheLegendWhileTheirFlagIsSet) {
  ASSERT_TRUE(on.open(data.datasets.get()));
  on.view->set_z_scale(2, view3d_active_pane);
  look(*on.view, data.shape.centre, 0, 90 * deg, 0, 60000);
  on.view->set_elevation_colors({{0, {0, 0, 255, 255}}, {3000, {255, 0, 0, 255}}, {1500, {0, 255, 0, 255}}});
  view3d_point apex, base;
  const latlon c = data.shape.centre;
  const latlon middle(c.lat, c.lon + 0.5 * data.shape.radius / (6378137.0 * std::cos(c.lat)));
  ASSERT_TRUE(on.view->project(latlonalt(c, data.shape.peak * 2), apex, view3d_active_pane));
  ASSERT_TRUE(on.view->project(latlonalt(middle, data.shape.peak), base, view3d_active_pane));
  const picture before = on.render();
  EXPECT_LT(before.red(apex.x, apex.y), 200) << "the colours by height";
  view3d_display_params dp;
  ASSERT_TRUE(on.view->get_display_params(dp));
  dp.show_flags |= 0x800000;
  on.view->set_display_params(dp);
  const picture p = on.render();
  // The apex at 3000 m red, half way down (1500 m) green, beyond the foot blue; lit, so not full.
  EXPECT_GT(p.red(apex.x, apex.y), 2 * std::max(p.green(apex.x, apex.y), p.blue(apex.x, apex.y)) + 20);
  EXPECT_GT(p.green(base.x, base.y), 2 * std::max(p.red(base.x, base.y), p.blue(base.x, base.y)) + 20);
  EXPECT_GT(p.blue(5, 5), 2 * std::max(p.red(5, 5), p.green(5, 5)) + 20);
  dp.show_flags &= ~0x800000u;
  on.view->set_display_params(dp);
  EXPECT_LT(on.render().red(apex.x, apex.y), 200);
}

}  // namespace

namespace {

// Land use where no imagery is: coloured from the view's table, which a
// legend rewrites; kind 0 shows none.
TEST(GlViewLanduse, LanduseTakesTheTablesColours) {
  cone_world data;
  data.write(false);
  // Level-8 land-use tiles of stored code 1 over the cone's area.
  const uint8_t code = 1;
  const unsigned cls = landuse_data::get_translate_table()[code];
  const auto s = draw_test::span_of(data.shape.area(), 8);
  for (uint32_t y = s.y0; y < s.y1; ++y)
    for (uint32_t x = s.x0; x < s.x1; ++x) {
      const latlon_range b = tile_bounds(datum_id(8, x, y));
      landuse_header h{};
      std::memcpy(h.magic, "!LUS", 4);
      h.rows = h.columns = 4;
      h.min_lat = b.min.lat, h.max_lat = b.max.lat, h.min_lon = b.min.lon, h.max_lon = b.max.lon;
      std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
      bytes.append(16, char(code));
      data.tree.file("lus8/" + std::to_string(x) + "_" + std::to_string(y) + ".lus", bytes);
    }
  std::string ini = data.tree.read("dataset.ini");
  ini.insert(ini.find('\n') + 1, "lus8\n");
  data.tree.file("dataset.ini", ini + draw_test::block("lus8", "landuse", s, "lus8", "lus"));
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, latlon(data.shape.centre.lat, data.shape.centre.lon + 0.12 * deg), 0, 90 * deg, 0, 8000);
  view3d_settings st;
  on.view->get_settings(st);
  st.set_u8(0x0F, 0);  // unlit: the colours as they are
  on.view->set_settings(st);
  const auto colour = glview::default_landuse_colors()[cls];
  picture p = on.render();
  EXPECT_NEAR(p.green(width / 2, height / 2), colour.green, 3);
  EXPECT_NEAR(p.red(width / 2, height / 2), colour.red, 3);
  // A legend's colour for the class.
  glview::landuse_color_table colours;
  on.view->get_landuse_colors(colours);
  colours[cls] = {250, 0, 250, 255};
  on.view->set_landuse_colors(colours);
  p = on.render();
  EXPECT_NEAR(p.red(width / 2, height / 2), 250, 3);
  EXPECT_NEAR(p.blue(width / 2, height / 2), 250, 3);
  // No land use: the colours by height.
  on.view->set_landuse_kind(0, view3d_active_pane);
  EXPECT_EQ(on.view->landuse_kind(view3d_active_pane), 0);
  p = on.render();
  EXPECT_LT(p.blue(width / 2, height / 2), 200);

  // Two panes on the same ground: a new pane starts as the active one
  // (no land use); land use then shown in the right pane only.
  on.view->set_pane_style(2);
  EXPECT_EQ(on.view->landuse_kind(1), 0);
  on.view->set_landuse_kind(9, 1);
  p = on.render();
  EXPECT_LT(p.blue(width / 4, height / 2), 200);
  EXPECT_NEAR(p.red(3 * width / 4, height / 2), 250, 3);
  EXPECT_NEAR(p.blue(3 * width / 4, height / 2), 250, 3);
}

}  // namespace

namespace {

// A vector dataset's category: its tiles' lines drawn while the category is
// shown.
TEST(GlViewVectors, ShownCategoryDrawsItsTilesLines) {
  cone_world data;
  data.write(false);
  const latlon c = data.shape.centre;
  const datum_id tile = tile_of_position(c, 8).id;
  const latlon_range b = tile_bounds(tile);
  vector_test::bytes image = vector_test::header(b.min.lat, b.max.lat, b.min.lon, b.max.lon);
  vector_test::record_spec line;
  line.points = {latlon(c.lat, c.lon - 0.03 * deg), latlon(c.lat, c.lon + 0.03 * deg)};
  vector_test::append(image, line, 112);
  // Its own style: red, 3 pixels.
  vector_test::u32(image, 40 + 8, Kelo::le::u32(&image[40 + 8]) | vector_layout::flag_line_style);
  vector_test::u32(image, 40 + 88, 0);
  vector_test::u32(image, 40 + 92, 3);
  image[40 + 96] = 255, image[40 + 97] = 0, image[40 + 98] = 0, image[40 + 99] = 255;
  data.add_vector_tile(tile, std::string(image.begin(), image.end()));
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, c, 0, 90 * deg, 0, 12000);
  view3d_point east, west;
  ASSERT_TRUE(on.view->project(latlonalt(latlon(c.lat, c.lon + 0.02 * deg), 0), east, view3d_active_pane));
  ASSERT_TRUE(on.view->project(latlonalt(latlon(c.lat, c.lon - 0.02 * deg), 0), west, view3d_active_pane));
  auto red_near = [](const picture& p, const view3d_point& at) {
    int n = 0;
    for (int dy = -3; dy <= 3; ++dy) n += p.red(at.x, at.y + dy) > 200 && p.green(at.x, at.y + dy) < 60;
    return n;
  };
  picture p = on.render();
  EXPECT_EQ(red_near(p, east) + red_near(p, west), 0);
  // Category -1 asks for any category (the menus' "no vector data" entry).
  EXPECT_FALSE(on.view->is_vector_category_shown(-1, view3d_active_pane));
  on.view->show_vector_category(0, true, view3d_active_pane);
  EXPECT_TRUE(on.view->is_vector_category_shown(0, view3d_active_pane));
  EXPECT_TRUE(on.view->is_vector_category_shown(-1, view3d_active_pane));
  p = on.render();
  EXPECT_GT(red_near(p, east), 0);
  EXPECT_GT(red_near(p, west), 0);
  on.view->show_vector_category(0, false, view3d_active_pane);
  p = on.render();
  EXPECT_EQ(red_near(p, east) + red_near(p, west), 0);

  // Shown in the right pane of two only: the same ground in the left pane
  // stays without it.
  on.view->set_pane_style(2);
  for (view3d_pane_id pane : {0, 1}) {
    lookat_parameter3d l;
    l.target = latlonalt(c, 0);
    l.tilt.value = 90 * deg;
    l.range = 12000;
    ASSERT_TRUE(on.view->move_lookat(l, false, false, pane));
  }
  on.view->show_vector_category(0, true, 1);
  EXPECT_FALSE(on.view->is_vector_category_shown(0, 0));
  EXPECT_FALSE(on.view->is_vector_category_shown(-1, 0));
  p = on.render();
  view3d_point left, right;
  ASSERT_TRUE(on.view->project(latlonalt(latlon(c.lat, c.lon + 0.01 * deg), 0), left, 0));
  ASSERT_TRUE(on.view->project(latlonalt(latlon(c.lat, c.lon + 0.01 * deg), 0), right, 1));
  EXPECT_EQ(red_near(p, left), 0);
  EXPECT_GT(red_near(p, right), 0);
}

}  // namespace

}  // namespace gl_view_test
