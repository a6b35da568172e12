// The std plug-in's measuring and cross-section commands on the recording
// view: lines and polygons drawn by scripted clicks, their lengths and areas
// against GeographicLib's GeodSolve and Planimeter on GRS80, the messages
// shown, the commands' toggling and state, and the cross-section pane that
// a drawn line opens in a docking frame (or leaves nothing behind when the
// frame cannot take it).
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/foundation/text_utils.h"
#include "kernel/foundation/tests/screenshot_folder.h"
#include "kernel/geo/tests/oracle.h"
#include "platform/ui/cmd_ui.h"
#include "platform/ui/dock_manager.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_measure.h"
#include "plugins/std/std_module.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/graph/cross_section_pane.h"
#include "ui/map/tests/gui/screen_grab.h"
#include "ui/map/tests/map_test_view.h"

namespace std_measure_test {

using namespace Kelo;
namespace cmd = std_plugin::cmd;

namespace {

// GRS80 for GeographicLib's tools.
const std::string grs80 = "-e 6378137 0.003352810681182319";

std::string u8(const CKeloString& s) { return to_utf8(s.GetString()); }

// The std module over the map tools' environment (no settings read: the
// handlers take the default line styles).
struct measure_env {
  kelo_map_test::map_env env;
  std_plugin::CStdModule& module = *new std_plugin::CStdModule(env.modules);

  measure_env() {
    env.modules.add_module(&module);
    env.modules.post_load_modules();
  }
  ~measure_env() { env.handlers.terminate(); }

  std_test::commands commands{module};
  bool run_command(unsigned row) { return commands.run(row); }
  std::pair<bool, int> state(unsigned row) { return commands.state(row); }
  template <class H>
  H* running() const {
    return dynamic_cast<H*>(env.handlers.active_handler());
  }
  // Clicks the vertices (degrees) and double-clicks the last one.
  void draw(const std::vector<std::pair<double, double>>& vertices) {
    std::string script;
    for (auto [lat, lon] : vertices) {
      const point2i p = kelo_map_test::px(lat, lon);
      const std::string at = std::to_string(p.x) + "," + std::to_string(p.y);
      script += "down " + at + "; up " + at + "; ";
    }
    const point2i last = kelo_map_test::px(vertices.back().first, vertices.back().second);
    script += "dbl " + std::to_string(last.x) + "," + std::to_string(last.y);
    env.run(script);
  }
  std::string information() const { return env.panel(1); }
};

std::string vertex(double lat, double lon) { return geo_test::fmt("%.12f %.12f", lat, lon); }

double geodsolve_length(const std::vector<std::pair<double, double>>& v) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i + 1 < v.size(); ++i)
    lines.push_back(geo_test::fmt("%.12f %.12f %.12f %.12f", v[i].first, v[i].second, v[i + 1].first,
                                  v[i + 1].second));
  double total = 0;
  for (const std::string& out : geo_test::run_tool("GeodSolve -i -p 9 " + grs80, lines)) {
    const std::vector<double> n = geo_test::numbers(out);
    if (n.size() != 3) return NAN;
    total += n[2];
  }
  return total;
}

double planimeter_area(const std::vector<std::pair<double, double>>& v) {
  std::vector<std::string> lines;
  for (auto [lat, lon] : v) lines.push_back(vertex(lat, lon));
  const auto out = geo_test::run_tool("Planimeter " + grs80, lines);
  const std::vector<double> n = out.empty() ? std::vector<double>{} : geo_test::numbers(out[0]);
  return n.size() == 3 ? std::fabs(n[2]) : NAN;
}

// A message as the module's texts shape it ("Distance: 12.34km").
std::string expected_text(const char* prefix, const CKeloString& value) { return prefix + u8(value); }

TEST(StdMeasure, LinesAgainstGeodSolve) {
  if (!geo_test::have_tool("GeodSolve")) GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
  struct row {
    const char* name;
    std::vector<std::pair<double, double>> line;
  };
  const row rows[] = {
      {"one side along the equator", {{0, 0}, {0, 10}}},
      {"three sides", {{0, 0}, {10, 10}, {20, 5}, {30, 25}}},
      {"southern hemisphere", {{-35, -20}, {-33, -18}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    measure_env m;
    ASSERT_TRUE(m.run_command(cmd::measureDistance));
    auto* h = m.running<std_plugin::CMeasureDistanceHandler>();
    ASSERT_TRUE(h);
    EXPECT_EQ(m.state(cmd::measureDistance), std::make_pair(true, 1));
    m.draw(r.line);
    const double expected = geodsolve_length(r.line);
    EXPECT_NEAR(h->info().calc_distance(), expected, expected * 1e-6);
    EXPECT_EQ(m.information(),
              kelo_map_test::map_env::to_utf8(std_plugin::distance_message(h->info().calc_distance())));
    EXPECT_EQ(u8(h->information_text()), expected_text("Distance: ", format_distance(expected, true)));
    // The handler measures the next line until it is cancelled.
    EXPECT_EQ(m.running<std_plugin::CMeasureDistanceHandler>(), h);
    m.env.run("key 27");
    EXPECT_FALSE(m.env.handlers.active_handler());
  }
}

TEST(StdMeasure, PolygonsAgainstPlanimeter) {
  if (!geo_test::have_tool("Planimeter")) GTEST_SKIP() << "Planimeter (geographiclib-tools) is not installed";
  struct row {
    const char* name;
    std::vector<std::pair<double, double>> polygon;
    double tolerance;  // relative: the area comes from a local plane
    const char* prefix;
  };
  const row rows[] = {
      {"a small square", {{35, 39}, {35, 40}, {36, 40}, {36, 39}}, 2e-3, "Area: "},
      {"a triangle across the equator", {{-1, 0}, {1, 1}, {1, -1}}, 2e-3, "Area: "},
      // Large enough for the plane's scale to pass 1.0002: flagged.
      {"a continent-sized triangle", {{10, 10}, {20, 30}, {40, 15}}, 0.03, "Area (approximate): "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    measure_env m;
    ASSERT_TRUE(m.run_command(cmd::measureArea));
    auto* h = m.running<std_plugin::CMeasureAreaHandler>();
    ASSERT_TRUE(h);
    m.draw(r.polygon);
    // The message's figure (km² at two decimals) against the tool's.
    const std::string shown = u8(h->information_text());
    ASSERT_EQ(shown.rfind(r.prefix, 0), 0u) << shown;
    const double km2 = std::stod(shown.substr(std::string(r.prefix).size()));
    EXPECT_NE(shown.find("km"), std::string::npos) << shown;
    const double expected = planimeter_area(r.polygon) / 1e6;
    EXPECT_NEAR(km2, expected, expected * r.tolerance) << shown;
    m.env.run("key 27");
  }
}

TEST(StdMeasure, Messages) {
  // 1,234 m is shown in kilometres; the area's flag picks the text.
  EXPECT_EQ(u8(std_plugin::distance_message(1234)), "Distance: 1.23km");
  EXPECT_EQ(u8(std_plugin::distance_message(999)), "Distance: 999.00m");
  EXPECT_EQ(u8(std_plugin::area_message(2.5e6, false)), "Area: 2.50km²");
  EXPECT_EQ(u8(std_plugin::area_message(2.5e6, true)), "Area (approximate): 2.50km²");
}

TEST(StdMeasure, CommandsToggleAndHandOver) {
  measure_env m;
  EXPECT_EQ(m.state(cmd::measureDistance), std::make_pair(true, 0));
  // A second click ends the running handler.
  m.run_command(cmd::measureDistance);
  ASSERT_TRUE(m.running<std_plugin::CMeasureDistanceHandler>());
  EXPECT_NE(m.env.panel(0).find("measure a distance"), std::string::npos) << m.env.panel(0);
  m.run_command(cmd::measureDistance);
  EXPECT_FALSE(m.env.handlers.active_handler());
  EXPECT_EQ(m.state(cmd::measureDistance), std::make_pair(true, 0));
  // Another command's handler goes to the manager, which ends the one
  // running before it starts the new one.
  m.run_command(cmd::measureDistance);
  m.env.run("down 500,400; up 500,400");
  m.run_command(cmd::measureArea);
  EXPECT_TRUE(m.running<std_plugin::CMeasureAreaHandler>());
  EXPECT_EQ(m.state(cmd::measureArea), std::make_pair(true, 1));
  EXPECT_EQ(m.state(cmd::measureDistance), std::make_pair(true, 0));
  m.run_command(cmd::crossSection);
  EXPECT_TRUE(m.running<std_plugin::CCrossSectionHandler>());
  EXPECT_EQ(m.state(cmd::crossSection), std::make_pair(true, 1));
  m.env.run("key 27");
  EXPECT_FALSE(m.env.handlers.active_handler());
}

// A frame with docking over the environment's module manager.
struct docking_frame {
  wxFrame* window = new wxFrame(nullptr, wxID_ANY, "Cross section", wxPoint(10, 10), wxSize(900, 560));
  CKeloFrameWnd frame;
  explicit docking_frame(measure_env& m) {
    frame.Attach(window);
    frame.EnableDocking();
    window->Show();
    m.env.modules.initialize(&frame, &m.env.handlers);
  }
  ~docking_frame() {
    window->Destroy();
    kv_gui::pump(20);
  }
  std::vector<CKeloCrossSectionPane*> panes() const {
    std::vector<CKeloCrossSectionPane*> out;
    for (IKeloPane* p : frame.GetPanes())
      if (auto* c = dynamic_cast<CKeloCrossSectionPane*>(p)) out.push_back(c);
    return out;
  }
};

TEST(StdMeasure, CrossSectionOpensOnePane) {
  measure_env m;
  docking_frame f(m);
  ASSERT_TRUE(m.run_command(cmd::crossSection));
  m.draw({{0, 0}, {0, 1}, {1, 1}});
  // One line gives one pane: the handler has ended.
  EXPECT_FALSE(m.env.handlers.active_handler());
  const std::vector<CKeloCrossSectionPane*> panes = f.panes();
  ASSERT_EQ(panes.size(), 1u);
  CKeloCrossSectionPane* pane = panes[0];
  ASSERT_TRUE(pane->GetWxWindow());
  bool listed = false;
  f.frame.EnumOutputPane([&](IKeloOutputPane* p) { listed = listed || p == pane; });
  EXPECT_TRUE(listed);
  EXPECT_EQ(pane->GetWxWindow()->GetLabel().utf8_string(), "Cross section");
  ASSERT_EQ(pane->map_line().line().size(), 3u);
  if (kwin::dock_manager* dock = f.frame.DockManager()) {
    dock->GetPane(pane->GetWxWindow()).MinSize(-1, 280);
    dock->Update();
  }
  kv_gui::pump(200);
  const wxImage shot = kv_map_gui::save_screenshot(f.window, kelo_test::screenshot_folder() + "/std_cross_section.png");
  EXPECT_TRUE(shot.IsOk());
}

TEST(StdMeasure, ACrossSectionTheFrameRefusesLeavesNothing) {
  {
    // No frame: the pane's window cannot be made.
    measure_env m;
    m.run_command(cmd::crossSection);
    m.draw({{0, 0}, {0, 1}});
    EXPECT_FALSE(m.env.handlers.active_handler());
  }
  measure_env m;
  docking_frame f(m);
  int offered = 0;
  std_plugin::CCrossSectionHandler::SetPaneRegistrar([&](IKeloOutputPane*) { return ++offered, false; });
  m.run_command(cmd::crossSection);
  m.draw({{0, 0}, {0, 1}});
  std_plugin::CCrossSectionHandler::SetPaneRegistrar({});
  EXPECT_EQ(offered, 1);
  EXPECT_TRUE(f.panes().empty());
  std::size_t outputs = 0;
  f.frame.EnumOutputPane([&](IKeloOutputPane*) { ++outputs; });
  EXPECT_EQ(outputs, 0u);
  kv_gui::pump(30);
}

}  // namespace

}  // namespace std_measure_test
