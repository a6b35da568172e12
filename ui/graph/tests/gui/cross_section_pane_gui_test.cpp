// The terrain cross-section pane docked in a frame over terrain that rises
// by a known slope: the first sampling runs through the posted message at
// the pitch chosen for the line, the profile and the map line match the
// line, a click marks its distance in the graph and on the map, the grid's
// edits reach the graph (pitch, fill colour, distance axis), a provider
// with a known precision picks its pitch, and a line of one point or no DEM
// gives an empty or flat graph without a crash, a line over ground without
// data says so over the graph. The pane as shown is compared with a
// reviewed reference picture.
#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/tests/scope_end.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dock_manager.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/graph/cross_section_pane.h"
#include "ui/graph/graph_container.h"
#include "ui/property/property_exchange.h"

namespace cross_section_pane_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

constexpr double kGrs80A = 6378137.0;

// Terrain along the equator that rises 1 m in 100 m east of longitude 0;
// with a data edge, none west of that many metres (0 m there, as the
// application's provider reads it).
struct sloped_dem : IKeloDemMgr {
  explicit sloped_dem(double precision = -1, double data_from = -1e9) : precision(precision), data_from(data_from) {}
  double precision;
  double data_from;
  int level = -1;
  double get_elevation(const latlon& p) override { return std::max(0.0, get_elevation_raw(p)); }
  double get_elevation_raw(const latlon& p) override {
    return kGrs80A * p.lon < data_from ? dem_no_data : 0.01 * kGrs80A * p.lon;
  }
  bool contains(const latlon&) override { return true; }
  latlon calc_origin(const latlon_range&) override { return {}; }
  void set_dem_info(int l, category_id) override { level = l; }
  double get_precision() override { return precision; }
};

latlon_line_t equator_line(double metres) {
  latlon_line_t line;
  line.push_back({0, 0});
  line.push_back({0, metres / kGrs80A});
  return line;
}

// The library's English texts, whichever test runs first.
struct docking_frame : kv_gui::docking_frame {
  docking_frame() : kv_gui::docking_frame("Cross-section", wxPoint(10, 10), wxSize(900, 520)) {
    kv_gui::load_library_texts();
  }
};

CKeloCrossSectionPropertyImpl& item_of(CKeloCrossSectionPane& p) {
  return *static_cast<CKeloCrossSectionPropertyImpl*>(p.Item());
}

std::size_t count_of(const gobject_graph& g) { return g.impl() ? g.impl()->count() : 0; }

// Made, registered and sampled once.
CKeloCrossSectionPane* open_pane(docking_frame& f, const latlon_line_t& line, IKeloDemMgr* dem, int wait_ms = 5000) {
  auto* pane = new CKeloCrossSectionPane(f.module, line, dem, {});
  if (!pane->Create(L"Cross-section")) return nullptr;
  f.frame.RegisterOutputPane(pane);
  // Tall enough for the elevation labels to stand apart.
  if (kwin::dock_manager* dock = f.frame.DockManager()) {
    dock->GetPane(pane->GetWxWindow()).MinSize(-1, 280);
    dock->Update();
  }
  kv_gui::pump_until([&] { return count_of(pane->terrain()) > 0; }, wait_ms);
  kv_gui::pump(50);
  return pane;
}

void close_pane(CKeloCrossSectionPane* pane) {
  if (pane && pane->GetWxWindow()) pane->GetWxWindow()->Destroy();
  kv_gui::pump(30);
}

struct message_log {
  static inline int shown = 0;
  static int handler(const char16_t*, unsigned) {
    ++shown;
    return 1;
  }
};

}  // namespace

TEST(CrossSectionPaneGui, SamplesTheLineAndMarksClicks) {
  docking_frame f;
  auto* dem = new sloped_dem;
  CKeloCrossSectionPane* pane = open_pane(f, equator_line(20000), dem);
  ASSERT_NE(pane, nullptr);
  CKeloCrossSectionPropertyImpl& item = item_of(*pane);

  // 20 km allow the finest pitch (1 m gives 20,000 samples: too many; 5 m 4,000).
  EXPECT_EQ(*item.dataPitch, 6) << "the default 50 m stays";
  EXPECT_EQ(item.dataPitch.GetLimitCount(), 10) << "indices 0 to 9 offered";
  EXPECT_EQ(dem->level, 12);
  const double C = pane->profile().arc_length();
  const std::size_t n = count_of(pane->terrain());
  EXPECT_EQ(n, static_cast<std::size_t>(std::ceil(C / 50)) + 1);
  EXPECT_EQ(pane->sampled_positions().size(), n);
  EXPECT_EQ(pane->distance_factor(), 0.001) << "kilometres";
  const point_2<double>* pts = pane->terrain().impl()->points();
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(pts[i].y, 10 * pts[i].x, 0.01) << i;  // 10 m a kilometre
  EXPECT_NEAR(pts[n - 1].x, 20, 1e-6);
  EXPECT_EQ(pane->map_line().line().size(), 2u);
  EXPECT_EQ(pane->map_line().linestyle().code2, 3);
  EXPECT_FALSE(pane->ground_note().get()) << "ground all along: no note";

  // The elevation axis keeps sea level in view: 0 to above 200 m.
  EXPECT_EQ(pane->y_axis().get_origin(), 0);
  double range = 0, pitch = 0;
  pane->y_axis().get_range(range, pitch);
  EXPECT_GE(range, 200);

  // A click at 5 km marks 5 km in the graph and on the map; beyond the end
  // marks the end.
  CKeloGraphCtrl& g = pane->GraphCtrl();
  const graph_draw_context c = g.container().query_context();
  const RECT plot = g.container().plot_rect();
  const int at5 = pane->x_axis().impl()->g2p(c, 5.0);
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at5, plot.top + 4));
  ASSERT_EQ(count_of(pane->marker_graph()), 2u);
  const point_2<double>* m = pane->marker_graph().impl()->points();
  EXPECT_NEAR(m[0].x, 5, 0.05);
  EXPECT_EQ(m[0].y, -DBL_MAX);
  EXPECT_EQ(m[1].y, DBL_MAX);
  ASSERT_TRUE(pane->map_marker().has_point());
  EXPECT_NEAR(pane->map_marker().point().lon * kGrs80A, m[0].x * 1000, 60);
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(plot.right + 8, plot.bottom - 4));
  EXPECT_NEAR(pane->marker_graph().impl()->points()[0].x, 20, 1e-6) << "the end of the line";
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(plot.left - 20, plot.top + 4));
  EXPECT_EQ(pane->marker_graph().impl()->points()[0].x, 0) << "left of the origin: distance 0";

  // The pane as shown, with the marker at 5 km.
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at5, plot.top + 4));
  g.Refresh();
  kv_gui::pump(100);
  CWnd view;
  view.UseHandle(pane->Dialog().GetSafeHwnd());
  const RECT r = view.GetWindowRect();
  image_canvas shot(r.width(), r.height());
  ASSERT_TRUE(kv_test::grab_screen(r.left, r.top, shot, "/tmp/cross_section_pane_shot.png"));
  EXPECT_TRUE(kv_test::matches_golden(shot, std::string(KELO_GUI_TEST_DATA) + "/../../../../graph/tests/gui/golden",
                                      "cross_section_pane", 8, 0.02));

  // Grid edits: a coarser pitch samples again; a fill colour switches the
  // elevation colours off; the scrolling distance axis becomes the scroll axis.
  *item.dataPitch = 2;
  item.OnPropAfterEdit(CKeloPropertyExchange(item.dataPitch));
  ASSERT_TRUE(kv_gui::pump_until([&] { return count_of(pane->terrain()) == std::size_t(std::ceil(C / 1000)) + 1; }));
  EXPECT_EQ(dem->level, 9);
  *item.fillColor = color_4<unsigned char>{200, 30, 30, 255};
  item.OnPropAfterEdit(CKeloPropertyExchange(item.fillColor));
  EXPECT_FALSE(*item.useGradation);
  EXPECT_EQ(pane->terrain_fill().get_fill_style().color.red, 200);
  *item.distanceRange = 1;
  item.OnPropAfterEdit(CKeloPropertyExchange(item.distanceRange));
  EXPECT_GT(g.scroll_info().max, 0) << "the line scrolls";
  close_pane(pane);
}

TEST(CrossSectionPaneGui, ProviderPrecisionChoosesThePitch) {
  docking_frame f;
  auto* dem = new sloped_dem(30);
  // Arc points of just over 100 km on the sphere: 10 m would take 10,000 samples.
  CKeloCrossSectionPane* pane = open_pane(f, equator_line(100010 * kGrs80A / 6370000), dem);
  ASSERT_NE(pane, nullptr);
  CKeloCrossSectionPropertyImpl& item = item_of(*pane);
  EXPECT_EQ(*item.dataPitch, 6) << "50 m for 30 m data";
  EXPECT_EQ(item.dataPitch.GetLimitCount(), 8) << "100 km: the finest offered is 25 m";
  close_pane(pane);
}

TEST(CrossSectionPaneGui, DegenerateLinesAndNoDemGiveNoCrash) {
  docking_frame f;
  const message_box_handler before = set_message_box_handler(&message_log::handler);
  kelo_test::at_scope_end restore_handler([before] { set_message_box_handler(before); });
  // One point: the end point alone, at distance 0.
  latlon_line_t one;
  one.push_back({0, 0});
  CKeloCrossSectionPane* single = open_pane(f, one, new sloped_dem, 300);
  ASSERT_NE(single, nullptr);
  EXPECT_LE(count_of(single->terrain()), 1u);
  single->GraphCtrl().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 20));
  close_pane(single);
  // Zero length: the same point twice.
  latlon_line_t zero;
  zero.push_back({0.1, 0.1});
  zero.push_back({0.1, 0.1});
  CKeloCrossSectionPane* flat = open_pane(f, zero, new sloped_dem, 300);
  ASSERT_NE(flat, nullptr);
  EXPECT_LE(count_of(flat->terrain()), 1u);
  close_pane(flat);
  // No DEM loaded: the application's provider reads every height as 0.
  CKeloCrossSectionPane* none = open_pane(f, equator_line(3000), nullptr);
  ASSERT_NE(none, nullptr);
  ASSERT_GT(count_of(none->terrain()), 1u);
  const point_2<double>* pts = none->terrain().impl()->points();
  for (std::size_t i = 0; i < count_of(none->terrain()); ++i) EXPECT_EQ(pts[i].y, 0);
  // The flat line is said to be no ground, over the graph.
  ASSERT_TRUE(none->ground_note().get()) << "no word on the missing ground";
  EXPECT_EQ(none->ground_note().impl()->m_text,
            keloview_resources().getString(keloview_text::crossSectionNoGround).GetString());
  close_pane(none);
}

// Ground data on the line's eastern half only: the note says part of the
// line has none; sampled again where all of it has data, the note goes.
TEST(CrossSectionPaneGui, GroundMissingOnPartOfTheLineIsSaid) {
  docking_frame f;
  auto* dem = new sloped_dem(-1, 1500);
  CKeloCrossSectionPane* pane = open_pane(f, equator_line(3000), dem);
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(pane->ground_note().get());
  EXPECT_EQ(pane->ground_note().impl()->m_text,
            keloview_resources().getString(keloview_text::crossSectionPartGround).GetString());
  dem->data_from = -1e9;
  CKeloCrossSectionPropertyImpl& item = item_of(*pane);
  *item.dataPitch = 5;
  item.OnPropAfterEdit(CKeloPropertyExchange(item.dataPitch));
  EXPECT_TRUE(kv_gui::pump_until([&] { return !pane->ground_note().get(); })) << "the note stayed";
  close_pane(pane);
}

}  // namespace cross_section_pane_gui_test
