// The UI manager module: module image lists, registries, the idle update of
// the location panels and of the wide pane, the legend pane's pending
// visibility and the panes it makes in a frame.
#include <wx/frame.h>
#include <wx/imaglist.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/geo/globe.h"
#include "ui/base/control_ids.h"
#include "ui/base/keloview_resources.h"
#include "ui/framework/kml_traverse.h"
#include "ui/framework/module_images.h"
#include "ui/framework/tests/uimgr/uimgr_support.h"
#include "ui/framework/toolbar_images.h"
#include "ui/graph/multi_legend_ctrl.h"
#include "ui/map/index_map_pane.h"
#include "ui/uimanager/shared_pane_factory.h"

namespace ui_manager_test {

using namespace Kelo;
using uimgr_test::test_glview;
using uimgr_test::test_ui_manager;

namespace {

// The pixels of an image of a list, RGBA.
std::vector<unsigned> pixels_of(const wxBitmap& bitmap) {
  wxImage image = bitmap.ConvertToImage();
  if (!image.HasAlpha()) image.InitAlpha();
  std::vector<unsigned> out;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      out.push_back((unsigned(image.GetRed(x, y)) << 24) | (image.GetGreen(x, y) << 16) |
                    (image.GetBlue(x, y) << 8) | image.GetAlpha(x, y));
  return out;
}

bool transparent(const wxBitmap& bitmap) {
  for (unsigned p : pixels_of(bitmap))
    if (p & 0xFF) return false;
  return true;
}

struct UIManager : testing::Test {
  // The view outlives the manager, whose markers leave it when they go.
  test_glview view;
  CKeloModuleMgr mgr;
  test_ui_manager* ui = new test_ui_manager(mgr);
  void SetUp() override {
    mgr.set_ui_mgr(ui);
    ui->view = &view;
  }
};

TEST_F(UIManager, IsTheFirstModuleAndBuildsItsOwnImageList) {
  EXPECT_EQ(ui->module_id(), 1u);
  EXPECT_EQ(ui->name(), u"uimgr");
  EXPECT_EQ(ui->ui_mgr(), ui);
  ASSERT_TRUE(ui->OnCreate());
  // The strip is 113 pictures of 16 x 15; the colour 192,192,192 is clear.
  ASSERT_EQ(ui->default_image_list().GetImageCount(), 113);
  int w = 0, h = 0;
  ui->default_image_list().GetSize(0, w, h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 15);
  EXPECT_TRUE(transparent(ui->default_image_list().GetBitmap(5)));
  EXPECT_FALSE(transparent(ui->default_image_list().GetBitmap(1)));
  // The item icons come from their own strip, loaded once.
  wxImageList& items = ui->item_image_list();
  EXPECT_EQ(items.GetImageCount(), 7);
  EXPECT_EQ(&ui->item_image_list(), &items);
}

TEST_F(UIManager, ModuleImageListsFromStripsAndCopies) {
  ASSERT_TRUE(ui->OnCreate());
  const wxImageList& own = ui->default_image_list();
  const std::int32_t copies[][2] = {{0, 1}, {5, 3}};
  struct image_case {
    const char* name;
    int bitmap;
    unsigned copyCount;
    bool result;
    int count;
  };
  const image_case cases[] = {
      {"nothing: an empty list", -1, 0, true, 0},
      {"copies only: targets 0 and 5", -1, 2, true, 6},
      {"strip and copies: copies first, then the strip", 103, 2, true, 13},
      {"a strip that is not there", 4599, 0, false, 0},
  };
  for (const image_case& c : cases) {
    SCOPED_TRACE(c.name);
    wxImageList list;
    const CKeloModule::CDefaultImageData data{keloview_module(), c.bitmap, copies, c.copyCount};
    EXPECT_EQ(ui->CreateModuleImageList(list, data), c.result);
    if (!c.result) continue;
    EXPECT_EQ(image_count(list), c.count);
    if (c.copyCount == 0) continue;
    EXPECT_EQ(pixels_of(list.GetBitmap(0)), pixels_of(own.GetBitmap(1)));
    EXPECT_EQ(pixels_of(list.GetBitmap(5)), pixels_of(own.GetBitmap(3)));
    // Without a strip the places between the copies stay empty; with one
    // they hold its pictures.
    for (int i = 1; i < 5; ++i) EXPECT_EQ(transparent(list.GetBitmap(i)), c.bitmap < 0) << i;
  }
}

TEST_F(UIManager, OverlayInTheHighBitsDrawsOverTheImage) {
  ASSERT_TRUE(ui->OnCreate());
  const wxImageList& own = ui->default_image_list();
  // Image 111 (a marker) over image 112 (a page).
  const std::vector<unsigned> base = pixels_of(own.GetBitmap(112)), over = pixels_of(own.GetBitmap(111));
  const std::vector<unsigned> both = pixels_of(module_image(own, (111 << 16) | 112));
  ASSERT_EQ(both.size(), base.size());
  int covered = 0;
  for (std::size_t i = 0; i < both.size(); ++i) {
    if (over[i] & 0xFF) {
      EXPECT_EQ(both[i], over[i]) << i;
      ++covered;
    } else {
      EXPECT_EQ(both[i], base[i]) << i;
    }
  }
  EXPECT_GT(covered, 0);
  EXPECT_EQ(pixels_of(module_image(own, 112)), base);
  EXPECT_FALSE(module_image(own, 500).IsOk());
}

// A module with pictures and a command image table.
struct picture_module : CKeloModule {
  using CKeloModule::CKeloModule;
  mutable CommandImageDef rows[4] = {{41001, 1, 7}, {0, 2, 9}, {41002, (3 << 16) | 2, -1}, {0, -1, -1}};
  CDefaultImageData GetDefaultImageData() const override { return {keloview_module(), 103, nullptr, 0}; }
  CommandImageDef* GetCommandImageDef() const override { return rows; }
};

TEST_F(UIManager, ModulesGetTheirImagesAndRegisterCommandPictures) {
  ASSERT_TRUE(ui->OnCreate());
  picture_module m(u"pictures", mgr);
  ASSERT_TRUE(m.OnCreate());
  EXPECT_EQ(m.default_image_list().GetImageCount(), 7);
  command_images().remove(41001);
  command_images().remove(41002);
  ASSERT_TRUE(m.OnInitToolBarImages());
  EXPECT_TRUE(command_images().has(41001));
  EXPECT_TRUE(command_images().has(41002));
  EXPECT_GE(m.rows[0].toolBarImage, 0);
  EXPECT_EQ(m.rows[1].toolBarImage, 9);  // command 0: skipped, left as it was
  EXPECT_GE(m.rows[2].toolBarImage, 0);
  EXPECT_EQ(pixels_of(command_images().get(41002)), pixels_of(module_image(m.default_image_list(), (3 << 16) | 2)));
  EXPECT_EQ(m.OnQueryItemImageIndex(41002), (3 << 16) | 2);
  // A module without pictures keeps an empty list and registers nothing.
  CKeloModule plain(u"plain", mgr);
  ASSERT_TRUE(plain.OnCreate());
  EXPECT_EQ(image_count(plain.default_image_list()), 0);
  EXPECT_TRUE(plain.OnInitToolBarImages());
  EXPECT_EQ(plain.OnQueryItemImageIndex(41001), -1);
}

struct traversable : IKeloKmlTraversable {
  bool answer = true;
  int visits = 0;
  bool Traverse(IKeloKmlTraverseHandler&) override {
    ++visits;
    return answer;
  }
};

TEST_F(UIManager, Registries) {
  traversable a, b;
  EXPECT_FALSE(ui->add_kml_traversable(nullptr));
  EXPECT_TRUE(ui->add_kml_traversable(&a));
  EXPECT_FALSE(ui->add_kml_traversable(&a));
  EXPECT_TRUE(ui->add_kml_traversable(&b));
  struct : IKeloKmlTraverseHandler {
    bool OnTraverse(const intrusive_ptr<KML::Kml>&) override { return true; }
  } each;
  IKeloKmlTraverseHandler* handler = &each;
  EXPECT_FALSE(ui->traverse_kml(nullptr));
  EXPECT_TRUE(ui->traverse_kml(handler));
  EXPECT_EQ(a.visits + b.visits, 2);
  // A traversable answering false ends the walk.
  a.answer = b.answer = false;
  a.visits = b.visits = 0;
  EXPECT_TRUE(ui->traverse_kml(handler));
  EXPECT_EQ(a.visits + b.visits, 1);
  EXPECT_TRUE(ui->remove_kml_traversable(&a));
  EXPECT_FALSE(ui->remove_kml_traversable(&a));

  EXPECT_EQ(ui->shape_manager(), nullptr);
  auto* shapes = reinterpret_cast<IKeloShapeManager*>(&b);
  ui->set_shape_manager(shapes);
  EXPECT_EQ(ui->shape_manager(), shapes);
  EXPECT_TRUE(ui->keep_view_settings());
  ui->set_keep_view_settings(false);
  EXPECT_FALSE(ui->keep_view_settings());
  EXPECT_TRUE(ui->profile_data().empty());
  ui->register_profile_data(reinterpret_cast<CKeloProfileData*>(&a));
  ui->register_profile_data(reinterpret_cast<CKeloProfileData*>(&b));
  ASSERT_EQ(ui->profile_data().size(), 2u);
  ui->unregister_profile_data(reinterpret_cast<CKeloProfileData*>(&a));
  ASSERT_EQ(ui->profile_data().size(), 1u);
  EXPECT_EQ(ui->profile_data()[0], reinterpret_cast<CKeloProfileData*>(&b));
  // The wide pane's defaults.
  const WidePanePrefs& prefs = ui->wide_pane_prefs();
  EXPECT_EQ(prefs.view_point_color.red, 255);
  EXPECT_EQ(prefs.eye_point_color.green, 255);
  EXPECT_EQ(prefs.view_range_style.code2, 3);
  EXPECT_EQ(WidePanePrefs().view_range_style.code2, 1);
  // Legends need the pane's window, which only a frame gives.
  EXPECT_FALSE(ui->add_legend(legend_source(new CKeloLegendConnectorImpl(nullptr, u"a", nullptr)), true, false, false));
  EXPECT_FALSE(ui->show_legend_pane(true));
}

// Counts its updates and always reports a change.
struct counting_panel : glpanel_value {
  int updates = 0;
  int row_count() const override { return 1; }
  bool caption(int, CKeloString&) const override { return false; }
  bool value(int, CKeloString&, const glpanel_format&) const override { return false; }
  size2i caption_extent(const glfont_impl&) const override { return {0, 0}; }
  size2i value_extent(const glfont_impl&, int) const override { return {0, 0}; }
  bool update(const glpanel_context&) override {
    ++updates;
    return true;
  }
};

TEST_F(UIManager, IdleRefreshesThePanelsAtMostEvery30Milliseconds) {
  auto* panel = new counting_panel;
  ui->add_value_panel(panel);
  ASSERT_TRUE(ui->OnCreate());
  // The location panels first, then the added one, all on the view.
  EXPECT_EQ(view.panels.size(), 3u);
  EXPECT_EQ(ui->value_panels().size(), 3u);
  struct tick {
    std::uint32_t now;
    int updates;
  };
  // 10 ms apart: once; the clock wrapping round still counts the difference.
  const tick ticks[] = {{1000, 1}, {1010, 1}, {1029, 1}, {1030, 2}, {0xFFFFFFF0u, 3}, {0x0000000Eu, 4}};
  for (const tick& t : ticks) {
    ui->now = t.now;
    ui->OnIdleUpdateCmdUI();
    EXPECT_EQ(panel->updates, t.updates) << t.now;
  }
  EXPECT_EQ(view.log.named("redraw_panels").size(), 4u);
}

// A view looking from (0N, 0E) at `distance` from the centre, whose window
// points map onto the plane x = 0 at `metres` per pixel around (50, 50).
void look_from(test_glview& view, double distance, double metres) {
  view.camera.eye = latlonalt(0, 0, distance);
  view.camera.target = {0, 0, 0};
  double m[16] = {0, 0, 0, 0,                     // x = 0
                  metres, 0, 0, -50 * metres,     // y = (px - 50) * metres
                  0, -metres, 0, 50 * metres,     // z = (50 - py) * metres
                  0, 0, 0, 1};
  std::copy(std::begin(m), std::end(m), view.matrix);
}

TEST_F(UIManager, WidePaneOutlineIsTheGroundSeenInTheCorners) {
  ASSERT_TRUE(ui->OnCreate());
  look_from(view, 2 * kGlobeRadius, 1000);
  ui->OnIdleUpdateCmdUI();
  const latlon_line_t outline = ui->view_range();
  ASSERT_EQ(outline.size(), 4u);
  // (left, top), (right, top), (right, bottom), (left, bottom).
  const int signs[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(outline[i].lat > 0, signs[i][0] > 0) << i;
    EXPECT_EQ(outline[i].lon > 0, signs[i][1] > 0) << i;
    EXPECT_NEAR(std::fabs(outline[i].lat), std::fabs(outline[0].lat), 1e-12);
    // On the sphere and on the line from the eye through the corner.
    vector_3<double> u{};
    bl2g(outline[i], u);
    const double gx = u.x * kGlobeRadius, gy = u.y * kGlobeRadius, gz = u.z * kGlobeRadius;
    const double cy = signs[i][1] * 50000.0, cz = signs[i][0] * 50000.0;
    const double t = (2 * kGlobeRadius - gx) / (2 * kGlobeRadius);
    EXPECT_NEAR(gy, t * cy, 1e-3);
    EXPECT_NEAR(gz, t * cz, 1e-3);
  }
  EXPECT_EQ(ui->view_range_outline().log().named("set_line").size(), 1u);
  // The same view again: the outline is not given again.
  ui->now += 100;
  ui->OnIdleUpdateCmdUI();
  EXPECT_EQ(ui->view_range_outline().log().named("set_line").size(), 1u);
  // The markers: the view point at the target, the eye point under the eye.
  EXPECT_EQ(ui->view_point_marker().point().alt, -kGlobeRadius);
  EXPECT_EQ(ui->eye_point_marker().point(), latlonalt(0, 0, 0));

  struct miss_case {
    const char* name;
    double distance;
    double metres;
    bool w_zero;
  };
  const miss_case misses[] = {
      {"eye at 6,000,000 m from the centre", 6000000, 1000, false},
      {"eye just at the sphere", kGlobeRadius, 1000, false},
      {"a corner beside the globe", 2 * kGlobeRadius, 200000, false},
      {"a matrix without depth", 2 * kGlobeRadius, 1000, true},
  };
  for (const miss_case& c : misses) {
    SCOPED_TRACE(c.name);
    look_from(view, 2 * kGlobeRadius, 1000);
    ui->OnIdleUpdateCmdUI();
    ASSERT_EQ(ui->view_range().size(), 4u);
    ui->view_point_marker().log().clear();
    ui->eye_point_marker().log().clear();
    ui->view_range_outline().log().clear();
    look_from(view, c.distance, c.metres);
    if (c.w_zero) view.matrix[15] = 0;
    ui->OnIdleUpdateCmdUI();
    EXPECT_TRUE(ui->view_range().empty());
    EXPECT_EQ(ui->view_range_outline().log().named("clear").size(), 1u);
    EXPECT_EQ(ui->view_point_marker().log().named("set_point").size(), 1u);
    EXPECT_EQ(ui->eye_point_marker().log().named("set_point").size(), 1u);
  }
  // Nothing moves while the wide pane is hidden.
  view.wide_shown = false;
  ui->view_point_marker().log().clear();
  ui->OnIdleUpdateCmdUI();
  EXPECT_TRUE(ui->view_point_marker().log().calls().empty());
}

TEST_F(UIManager, WidePaneShapesAndTheirPreferences) {
  ASSERT_TRUE(ui->OnCreate());
  EXPECT_EQ(ui->view_point_marker().size(), 24);
  EXPECT_EQ(ui->eye_point_marker().size(), 16);
  EXPECT_EQ(ui->view_point_marker().pane_mask(), 16u);
  EXPECT_EQ(ui->view_point_marker().marker_type(), 9);
  EXPECT_FLOAT_EQ(ui->view_point_marker().color().red, 1.0f);
  EXPECT_FLOAT_EQ(ui->view_point_marker().color().alpha, 128 / 255.0f);
  EXPECT_FLOAT_EQ(ui->view_point_marker().second_color().alpha, 0.0f);
  EXPECT_TRUE(ui->view_range_outline().closed());
  EXPECT_EQ(ui->view_range_outline().pane_mask(), 16u);
  EXPECT_EQ(ui->view_range_outline().linestyle().code2, 3);

  ui->view_point_marker().log().clear();
  ui->eye_point_marker().log().clear();
  ui->view_range_outline().log().clear();
  WidePanePrefs prefs = ui->wide_pane_prefs();
  prefs.eye_point_color.blue = 200;
  ui->set_wide_pane_prefs(prefs);
  EXPECT_EQ(ui->eye_point_marker().log().named("set_marker_color").size(), 1u);
  EXPECT_TRUE(ui->view_point_marker().log().calls().empty());
  EXPECT_TRUE(ui->view_range_outline().log().calls().empty());
  EXPECT_EQ(ui->wide_pane_prefs().eye_point_color.blue, 200);
  prefs.view_range_style.color.alpha = 255;
  ui->set_wide_pane_prefs(prefs);
  EXPECT_EQ(ui->view_range_outline().log().named("set_linestyle").size(), 1u);
  EXPECT_EQ(ui->eye_point_marker().log().named("set_marker_color").size(), 1u);
}

TEST_F(UIManager, ViewCallbacksReachTheModules) {
  struct zscale_module : CKeloModule {
    using CKeloModule::CKeloModule;
    std::vector<int> scales;
    bool throws = false;
    void OnZScaleChanged(view3d_pane_id, int scale) override {
      scales.push_back(scale);
      if (throws) throw 1;
    }
    bool OnViewContextMenu(view3d_pane_id, point2i p) override {
      if (throws) throw 2;
      return p.x == 3;
    }
  };
  auto* first = new zscale_module(u"first", mgr);
  auto* second = new zscale_module(u"second", mgr);
  mgr.add_module(first);
  mgr.add_module(second);
  ASSERT_TRUE(ui->OnCreate());
  ASSERT_EQ(view.zscale_handler, ui);
  ASSERT_EQ(view.menu_handler, ui);
  view.zscale_handler->on_zscale_changed(0, 5);
  EXPECT_EQ(first->scales, std::vector<int>{5});
  EXPECT_EQ(second->scales, std::vector<int>{5});
  EXPECT_TRUE(view.menu_handler->on_context_menu(0, {3, 4}));
  EXPECT_FALSE(view.menu_handler->on_context_menu(0, {1, 4}));
  // A module that throws ends the walk; the view hears nothing of it.
  first->throws = true;
  view.zscale_handler->on_zscale_changed(0, 6);
  EXPECT_EQ(second->scales, std::vector<int>{5});
  EXPECT_FALSE(view.menu_handler->on_context_menu(0, {3, 4}));
  ASSERT_TRUE(ui->OnDestroy());
  EXPECT_EQ(view.zscale_handler, nullptr);
  EXPECT_EQ(view.menu_handler, nullptr);
}

// The UI manager in a frame: its panes, the legend pane shown and hidden on
// idle, the tool bars loaded in the first post-creation pass.
struct UIManagerInFrame : testing::Test {
  test_glview view;
  CKeloModuleMgr mgr;
  test_ui_manager* ui = new test_ui_manager(mgr);
  std::unique_ptr<uimgr_test::counting_frame> frame;
  void SetUp() override {
    mgr.set_ui_mgr(ui);
    ui->use_frame_view = true;
    mgr.set_dde_folder(u"/nonexistent-folder");
    frame = std::make_unique<uimgr_test::counting_frame>(mgr);
    frame->SetView(std::make_unique<uimgr_test::glview_frame_view>(&view));
    ASSERT_TRUE(frame->LoadFrame());
    frame->frame_window()->SetSize(40, 40, 800, 600);
    frame->frame_window()->Show();
    uimgr_test::pump_until([this] { return frame->frame_window()->IsShownOnScreen(); });
  }
  void TearDown() override {
    frame.reset();
    uimgr_test::pump(20);
  }
};

TEST_F(UIManagerInFrame, MakesTheSharedPanes) {
  EXPECT_EQ(frame->toolbar_loads, 1);
  CKeloPropertyPane& pane = ui->property_pane();
  ASSERT_NE(pane.GetWxWindow(), nullptr);
  EXPECT_NE(ui->property_ctrl().GetWxWindow(), nullptr);
  EXPECT_GE(pane.ctrl_id(), static_cast<int>(CKeloModuleMgr::first_control_id));
  EXPECT_EQ(ui->property_ctrl().GetDlgCtrlID(), toolkit_id_of_control(static_cast<unsigned>(pane.ctrl_id())));
  EXPECT_LT(ui->property_ctrl().GetDlgCtrlID(), 32767);
  EXPECT_EQ(pane.LayoutInfo(), PANE_LAYOUT_SECOND_GROUP);
  EXPECT_NE(pane.GetIcon(), nullptr);
  EXPECT_TRUE(pane.IsVisible());
  EXPECT_NE(ui->index_map_ctrl().GetWxWindow(), nullptr);
  EXPECT_FALSE(ui->index_map_pane().IsVisible());
  EXPECT_FALSE(ui->legend_pane().IsVisible());
  // Every pane is the frame's.
  const std::vector<IKeloPane*>& panes = frame->GetPanes();
  for (IKeloPane* p : {static_cast<IKeloPane*>(&pane), static_cast<IKeloPane*>(&ui->legend_pane()),
                       static_cast<IKeloPane*>(&ui->index_map_pane())})
    EXPECT_NE(std::find(panes.begin(), panes.end(), p), panes.end());
  // The view heard of the location panels and the callbacks.
  EXPECT_EQ(view.panels.size(), 2u);
  EXPECT_EQ(view.menu_handler, ui);
}

// The overview pane in the frame: at idle its cross follows the ground under
// the centre of the view; a location click on the map moves the view there.
TEST_F(UIManagerInFrame, OverviewPaneFollowsTheViewAndMovesIt) {
  CKeloIndexMapPane& pane = ui->index_map_pane();
  CKeloIndexMapCtrl& map = ui->index_map_ctrl();
  pane.ShowPane(true, false, false);
  ASSERT_TRUE(uimgr_test::pump_until([&] { return pane.IsVisible() && map.has_surface(); }));
  // The view's centre is (300, 200): 20 degrees north, 20 west.
  view.view_rect = {0, 0, 600, 400};
  ui->OnIdleUpdateCmdUI();
  EXPECT_TRUE(map.is_location_enabled());
  EXPECT_NEAR(map.location().lat * 180 / M_PI, 20, 1e-9);
  EXPECT_NEAR(map.location().lon * 180 / M_PI, -20, 1e-9);
  // Sky at the centre: the cross goes.
  view.terrain_answer = false;
  ui->OnIdleUpdateCmdUI();
  EXPECT_FALSE(map.is_location_enabled());
  // A click in location mode: the map tells the pane, the pane moves the view.
  view.inner.panes[Kelo::view3d_active_pane].camera.location = {0.1, 0.2, 5000};
  map.set_location_mode(true);
  const kwin::RECT r = map.GetClientRect();
  const kwin::POINT centre{r.width() / 2, r.height() / 2};
  Kelo::latlon expected;
  ASSERT_TRUE(map.get_location_from_point(centre, expected));
  kwin::SendMessage(map.GetSafeHwnd(), kwin::WM_LBUTTONUP, 0,
                    kwin::LPARAM((std::uint32_t(centre.y) << 16) | std::uint32_t(centre.x)));
  EXPECT_FALSE(map.is_location_mode());
  Kelo::camera_parameter3d camera;
  ASSERT_TRUE(view.inner.get_camera(camera, Kelo::view3d_active_pane));
  EXPECT_NEAR(camera.location.lat, expected.lat, 1e-12);
  EXPECT_NEAR(camera.location.lon, expected.lon, 1e-12);
  EXPECT_EQ(camera.location.alt, 5000);  // the eye keeps its height
  // The projection commands reach the map through the pane, and its menu
  // shows their state (the command names registered as the module's load
  // does).
  mgr.RegisterCommandNames(ui, ui->GetCommandNameDef());
  const Kelo::KeloCommandInfo* mollweide = mgr.FindCommandInfo(ui, u"projMollweide");
  const Kelo::KeloCommandInfo* graticule = mgr.FindCommandInfo(ui, u"projLatLonLine");
  ASSERT_TRUE(mollweide && graticule);
  EXPECT_TRUE(ui->OnCmdMsg(mollweide->id, 0));
  EXPECT_EQ(map.get_projection_type(), Kelo::projMollweide);
  EXPECT_TRUE(ui->OnCmdMsg(graticule->id, 0));
  EXPECT_FALSE(map.is_latlon_line_visible());
  kwin::CCmdUI state(mollweide->id, nullptr);
  EXPECT_TRUE(ui->OnUpdateCmdUI(state));
  const std::vector<Kelo::index_map_menu_item> menu = Kelo::index_map_menu(*ui, map);
  ASSERT_EQ(menu.size(), 19u);
  EXPECT_TRUE(menu[Kelo::projMollweide].checked);
  EXPECT_FALSE(menu[Kelo::projLatLon].checked);
  EXPECT_EQ(menu[15].command, 0u);
  // The projections are one choice of many, the overlays switches.
  for (std::size_t i = 0; i < menu.size(); ++i) EXPECT_EQ(menu[i].radio, i < 15) << i;
  EXPECT_FALSE(menu[16].checked);  // the graticule is off
  map.set_projection_type(Kelo::projGoode);
  EXPECT_FALSE(Kelo::index_map_menu(*ui, map)[17].enabled);  // no reference on Goode
}

TEST_F(UIManagerInFrame, LegendMenuNamesTheSettingCommandByItsCaption) {
  mgr.RegisterCommandNames(ui, ui->GetCommandNameDef());
  const Kelo::KeloCommandInfo* setting = mgr.FindCommandInfo(ui, u"legendSetting");
  ASSERT_NE(setting, nullptr);
  mgr.FindCommandInfo(setting->id)->caption = u"Legend settings...";
  EXPECT_TRUE(ui->OnPostCreate(0));
  EXPECT_EQ(Kelo::legend_setting_caption(), u"Legend settings...");
  mgr.FindCommandInfo(setting->id)->menuCaption = u"Legends";
  EXPECT_TRUE(ui->OnPostCreate(0));
  EXPECT_EQ(Kelo::legend_setting_caption(), u"Legends") << "the menu caption comes first";
  Kelo::legend_setting_caption() = u"legendSetting";
}

TEST_F(UIManagerInFrame, LegendPaneShownAndHiddenAtTheNextIdleCycle) {
  CKeloMultiLegendPane& legends = ui->legend_pane();
  const legend_source a(new CKeloLegendConnectorImpl(nullptr, u"a", nullptr)),
      b(new CKeloLegendConnectorImpl(nullptr, u"b", nullptr));
  ASSERT_TRUE(ui->add_legend(a, true, false, false));
  EXPECT_EQ(ui->pending_legend_change(), CKeloUIManagerImpl::legend_pane_show);
  EXPECT_FALSE(legends.IsVisible());
  ui->OnIdleUpdateCmdUI();
  EXPECT_EQ(ui->pending_legend_change(), CKeloUIManagerImpl::legend_pane_unchanged);
  EXPECT_TRUE(legends.IsVisible());
  ASSERT_TRUE(ui->add_legend(b, false, false, false));
  EXPECT_EQ(legends.GetLegendCount(), 2);
  EXPECT_TRUE(ui->show_legend(b, false));
  // Removing one of two legends with the hide flag leaves the pane.
  ASSERT_TRUE(ui->remove_legend(a, true));
  EXPECT_EQ(ui->pending_legend_change(), CKeloUIManagerImpl::legend_pane_unchanged);
  ASSERT_TRUE(ui->remove_legend(b, true));
  EXPECT_EQ(ui->pending_legend_change(), CKeloUIManagerImpl::legend_pane_hide);
  ui->OnIdleUpdateCmdUI();
  EXPECT_FALSE(legends.IsVisible());
  EXPECT_TRUE(ui->show_legend_pane(true));
  ui->OnIdleUpdateCmdUI();
  EXPECT_TRUE(legends.IsVisible());
}

}  // namespace

}  // namespace ui_manager_test
