// The route search: the option commands' bits and check marks, the route
// found on a small road network drawn as the route line, the three failures,
// and the marks and the clear command.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/wx.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "draw/gl_view.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/data/tests/drm_tile_writer.h"
#include "kernel/foundation/tests/screenshot_folder.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/std_route.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/map/tests/map_test_view.h"

namespace std_route_test {

using namespace Kelo;
using namespace std_plugin;
using std_test::std_fixture;

namespace {

constexpr double deg = std::numbers::pi / 180;
// Level-5 tile 284, 48 spans 139.5 to 140.625 E and 34.875 to 36 N.
constexpr int tx = 284, ty = 48;

// A road network in one level-5 tile: its nodes (degrees) and the roads,
// 900 m each, between them.
struct road_world {
  kelo_test::temp_tree t;
  world w;
  dataset_manager_ptr manager;
  road_world(uint32_t x, uint32_t y, const std::vector<std::pair<double, double>>& nodes,
             const std::vector<std::pair<uint32_t, uint32_t>>& links) {
    kelo_test::road_set set;
    kelo_test::road_tile& tile = set.tile(5, x, y);
    for (const auto& [lat, lon] : nodes) tile.add(lat, lon);
    for (const auto& [a, b] : links) tile.road(a, b, 900);
    w.initialize();
    manager = w.load_dataset(pathname(from_utf8(set.write(t.root()))), nullptr);
  }
};

// A road s - a - g and, apart, a road c - d that meets nothing.
struct roads : road_world {
  drm_pathfinder finder;
  roads()
      : road_world(tx, ty, {{35.5, 139.60}, {35.5, 139.61}, {35.5, 139.62}, {35.7, 140.20}, {35.7, 140.21}},
                   {{0, 1}, {1, 2}, {3, 4}}) {
    if (manager) finder = drm_pathfinder(*manager);
    finder.find_init();
  }
};

latlonalt at(double lat, double lon) { return latlonalt(lat * deg, lon * deg, 0); }

std::u16string u16string_of(const CKeloString& s) { return std::u16string(s.GetString(), std::size_t(s.GetLength())); }

}  // namespace

TEST(StdRoute, OptionCommandsChangeTheirBits) {
  std_fixture f;
  f.create();
  std_test::commands c{*f.module};
  std::uint32_t& options = f.module->RouteOptions();
  EXPECT_EQ(options, 0xC0000018u);
  // By time, with highways and toll roads, without impassable links.
  EXPECT_EQ(c.state(cmd::searchRouteByLength).second, 0);
  EXPECT_EQ(c.state(cmd::searchRouteByTime).second, 1);
  EXPECT_EQ(c.state(cmd::searchRouteUseHighway).second, 1);
  EXPECT_EQ(c.state(cmd::searchRouteUseTollroad).second, 1);
  EXPECT_EQ(c.state(cmd::searchRouteUseImpassable).second, 0);
  struct row {
    unsigned command;
    std::uint32_t after;
  } rows[] = {
      {cmd::searchRouteByLength, 0x80000018}, {cmd::searchRouteByLength, 0x80000018},
      {cmd::searchRouteByTime, 0xC0000018},   {cmd::searchRouteUseHighway, 0xC0000010},
      {cmd::searchRouteUseTollroad, 0xC0000000}, {cmd::searchRouteUseImpassable, 0xC0000001},
      {cmd::searchRouteUseHighway, 0xC0000009},  {cmd::searchRouteByLength, 0x80000009},
  };
  for (const row& r : rows) {
    EXPECT_TRUE(f.module->OnCmdMsg(cmd::id(r.command), 0));
    EXPECT_EQ(options, r.after) << r.command;
  }
  EXPECT_EQ(c.state(cmd::searchRouteByLength).second, 1);
  EXPECT_EQ(c.state(cmd::searchRouteByTime).second, 0);
  EXPECT_EQ(c.state(cmd::searchRouteUseImpassable).second, 1);
  EXPECT_EQ(c.state(cmd::searchRouteUseTollroad).second, 0);
}

TEST(StdRoute, FoundRouteIsDrawnAndCleared) {
  roads r;
  ASSERT_TRUE(r.manager);
  std_fixture f;
  f.create();
  std_test::commands c{*f.module};
  EXPECT_FALSE(c.state(cmd::searchRouteClear).first);
  route_drawables& d = f.module->Route();
  const latlonalt start = at(35.5001, 139.6001), goal = at(35.4999, 139.6199);
  f.module->ShowRouteMark(start, false);
  f.module->ShowRouteMark(goal, true);
  ASSERT_EQ(find_route(r.finder, start, goal, route_option::initial, d), route_result::found);
  ASSERT_TRUE(d.line);
  EXPECT_TRUE(d.line->is_visible());
  // Segments from s to g, joined end to start, on a line of width 3 that
  // shows only once the last segment is in.
  const auto& segments = d.line->segments();
  ASSERT_GE(segments.size(), 2u);
  EXPECT_NEAR(segments.front().from.lon / deg, 139.60, 1e-9);
  EXPECT_NEAR(segments.back().to.lon / deg, 139.62, 1e-9);
  for (std::size_t i = 1; i < segments.size(); ++i) EXPECT_EQ(segments[i].from.lon, segments[i - 1].to.lon);
  EXPECT_EQ(d.line->width(), 3.0f);
  std::vector<std::string> calls;
  for (const auto& c : d.line->log().calls()) {
    if (calls.empty() || calls.back() != c.name) calls.push_back(c.name);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"create", "set_visible", "set_width", "add_segment", "set_visible"}));
  EXPECT_EQ(d.line->log().named("add_segment").size(), segments.size());
  EXPECT_EQ(d.line->log().named("set_visible").back().args, "1");
  ASSERT_TRUE(d.start && d.goal);
  EXPECT_TRUE(d.start->is_visible());
  EXPECT_EQ(d.goal->log().named("create").size(), 1u);
  EXPECT_TRUE(c.state(cmd::searchRouteClear).first);
  EXPECT_TRUE(f.module->OnCmdMsg(cmd::id(cmd::searchRouteClear), 0));
  EXPECT_FALSE(d.line || d.start || d.goal);
  EXPECT_FALSE(c.state(cmd::searchRouteClear).first);
}

TEST(StdRoute, TheThreeFailures) {
  roads r;
  ASSERT_TRUE(r.manager);
  struct row {
    const char* what;
    latlonalt start, goal;
    route_result result;
  } rows[] = {
      {"no road near the start", at(10, 10), at(35.5, 139.62), route_result::no_start},
      {"no road near the goal", at(35.5, 139.60), at(-40, -60), route_result::no_goal},
      {"no road between them", at(35.5, 139.60), at(35.7, 140.21), route_result::no_route},
  };
  for (const row& x : rows) {
    route_drawables d;
    EXPECT_EQ(find_route(r.finder, x.start, x.goal, route_option::initial, d), x.result) << x.what;
    EXPECT_FALSE(d.line_visible()) << x.what;
  }
}

namespace {

// The std module in the map tools' test environment, over a road network
// where the recording view shows it (10 pixels a degree around 500, 400):
// level-5 tile 169, 71 spans 10.125 to 11.25 E and 9 to 10.125 N.
struct route_module : CStdModule {
  route_module(Kelo::CKeloModuleMgr& mgr, glview* v) : CStdModule(mgr, std_test::module_handle()), m_view(v) {}
  dataset_manager_ptr datasets;
  const dataset_manager_ptr& Datasets() const override { return datasets; }
  glview* view() const override { return m_view; }
  glview* m_view;
};

// Three nodes in a row, on the map test view's screen.
struct screen_roads : road_world {
  screen_roads() : road_world(169, 71, {{9.5, 10.5}, {9.5, 10.6}, {9.5, 10.7}}, {{0, 1}, {1, 2}}) {}
};

std::string point(double lat, double lon) {
  const point2i p = kelo_map_test::px(lat, lon);
  return std::to_string(p.x) + "," + std::to_string(p.y);
}

}  // namespace

TEST(StdRoute, AScriptedSearchDrawsTheRoute) {
  screen_roads roads;
  ASSERT_TRUE(roads.manager);
  kelo_map_test::map_env env;
  route_module m(env.modules, env.view.get());
  m.datasets = roads.manager;
  route_drawables& d = m.Route();

  // Escape at the goal step takes the start mark away and asks for the start
  // again; a click beside the ground beeps.
  ASSERT_TRUE(env.handlers.start(new CSearchRouteHandler(m)));
  env.window.pump();
  EXPECT_TRUE(dynamic_cast<CSearchRouteHandler*>(env.handlers.active_handler()));
  env.run("down " + point(9.5, 10.5));
  EXPECT_TRUE(d.start && d.start->is_visible());
  env.run("key 27");
  EXPECT_FALSE(d.start);
  env.view->terrain_answer = false;
  env.run("down " + point(9.5, 10.5));
  EXPECT_EQ(env.services.beeps, 1);
  env.view->terrain_answer = true;

  // Start, goal, Return: the route stays with its marks after the mode ends.
  env.run("down " + point(9.5, 10.5) + ";down " + point(9.5, 10.7));
  ASSERT_TRUE(d.start && d.goal);
  EXPECT_FALSE(d.line);
  env.run("key 13");
  EXPECT_EQ(env.handlers.active_handler(), nullptr);
  ASSERT_TRUE(d.line);
  EXPECT_TRUE(d.line->is_visible());
  ASSERT_GE(d.line->segments().size(), 2u);
  EXPECT_NEAR(d.line->segments().front().from.lon * 180 / std::numbers::pi, 10.5, 1e-9);
  EXPECT_NEAR(d.line->segments().back().to.lon * 180 / std::numbers::pi, 10.7, 1e-9);
  EXPECT_TRUE(d.start && d.goal);

  // A new search clears the old route. A start far from every road: the tip
  // for 3 seconds, nothing drawn, and the start is asked for again.
  ASSERT_TRUE(env.handlers.start(new CSearchRouteHandler(m)));
  env.window.pump();
  EXPECT_FALSE(d.line || d.start || d.goal);
  env.run("down " + point(-20, -30) + ";down " + point(9.5, 10.7) + ";key 13");
  handler* h = env.handlers.active_handler();
  ASSERT_TRUE(h);
  EXPECT_EQ(to_utf8(h->information_text().GetString()),
            to_utf8(resources().getString(text::startNotFound).GetString()));
  EXPECT_EQ(to_utf8(h->guidance_text().GetString()),
            to_utf8(resources().getString(text::searchRouteStart).GetString()));
  EXPECT_FALSE(d.line || d.start || d.goal);
  // Escape at the start ends the mode with nothing left.
  env.run("key 27");
  EXPECT_EQ(env.handlers.active_handler(), nullptr);
  EXPECT_FALSE(d.line || d.start || d.goal);
}

namespace {

// The route search running on the map tools' test view over a data set.
struct scripted_search {
  kelo_map_test::map_env env;
  route_module m{env.modules, env.view.get()};
  handler* h = nullptr;
  explicit scripted_search(dataset_manager_ptr datasets) {
    m.datasets = std::move(datasets);
    EXPECT_TRUE(env.handlers.start(new CSearchRouteHandler(m)));
    env.window.pump();
    h = env.handlers.active_handler();
  }
  // The tool ends (Escape takes the goal back, then ends the mode) before
  // the module it draws into goes.
  ~scripted_search() {
    for (int i = 0; i < 3 && env.handlers.active_handler(); ++i) env.run("key 27");
  }
  static std::string text_of(unsigned id) { return to_utf8(resources().getString(id).GetString()); }
  std::string guidance() const { return to_utf8(h->guidance_text().GetString()); }
  std::string information() const { return to_utf8(h->information_text().GetString()); }
};

}  // namespace

// Whatever is missing, Return after the goal says so at once and leaves the
// tool asking for a start again.
TEST(StdRoute, ASearchWithoutRoadsSaysSoAndStaysReady) {
  screen_roads near;
  // Roads only at the goal, and roads at both ends that do not meet.
  road_world goal_only(169, 71, {{9.5, 10.7}, {9.5, 10.71}}, {{0, 1}});
  road_world apart(169, 71, {{9.5, 10.5}, {9.5, 10.51}, {9.5, 10.7}, {9.5, 10.71}}, {{0, 1}, {2, 3}});
  ASSERT_TRUE(near.manager && goal_only.manager && apart.manager);
  // A data set description that names no data at all.
  kelo_test::temp_tree t;
  std::ofstream(t.root() + "/dataset.ini") << "[metadataList]\n";
  world w;
  w.initialize();
  const dataset_manager_ptr nothing = w.load_dataset(pathname(from_utf8(t.root() + "/dataset.ini")), nullptr);
  ASSERT_TRUE(nothing);
  // The roads' tile spans 10.125 to 11.25 E; 12 and 20 E lie beyond it.
  const struct {
    const char* what;
    dataset_manager_ptr datasets;
    double start_lon, goal_lon;
    unsigned tip;
  } rows[] = {
      {"no data at all", nullptr, 10.5, 10.7, text::startNotFound},
      {"data without roads", nothing, 10.5, 10.7, text::startNotFound},
      {"no road near the start", goal_only.manager, 12.0, 10.7, text::startNotFound},
      {"no road near the goal", near.manager, 10.5, 20.0, text::goalNotFound},
      {"roads that do not meet", apart.manager, 10.5, 10.7, text::routeNotFound},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    scripted_search s(r.datasets);
    ASSERT_TRUE(s.h);
    s.env.run("down " + point(9.5, r.start_lon) + ";down " + point(9.5, r.goal_lon));
    EXPECT_EQ(s.guidance(), s.text_of(text::searchRouteEnter));
    const auto began = std::chrono::steady_clock::now();
    s.env.run("key 13");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    ASSERT_EQ(s.env.handlers.active_handler(), s.h);
    EXPECT_EQ(s.information(), s.text_of(r.tip));
    EXPECT_EQ(s.guidance(), s.text_of(text::searchRouteStart));
    EXPECT_FALSE(s.m.Route().line || s.m.Route().start || s.m.Route().goal);
  }
}

// Escape held down stops a long search: back to the goal with the start
// kept; the Escape press still on its way does not take the start back too.
TEST(StdRoute, EscapeStopsALongSearch) {
  constexpr uint32_t n = 3 * drm_pathfinder::stop_check_expansions;
  std::vector<std::pair<double, double>> nodes;
  std::vector<std::pair<uint32_t, uint32_t>> links;
  for (uint32_t i = 0; i < n; ++i) nodes.emplace_back(9.5, 10.2 + 0.8 * i / n);
  for (uint32_t i = 0; i + 1 < n; ++i) links.emplace_back(i, i + 1);
  road_world chain(169, 71, nodes, links);
  ASSERT_TRUE(chain.manager);
  scripted_search s(chain.manager);
  ASSERT_TRUE(s.h);
  s.env.run("down " + point(9.5, 10.2) + ";down " + point(9.5, 11.0));
  s.env.window.keys_down.insert(27);
  s.env.run("key 13");
  s.env.window.keys_down.erase(27);
  ASSERT_EQ(s.env.handlers.active_handler(), s.h);
  EXPECT_EQ(s.guidance(), s.text_of(text::searchRouteGoal));
  EXPECT_EQ(s.information(), "");
  EXPECT_TRUE(s.m.Route().start && !s.m.Route().goal && !s.m.Route().line);
  s.env.run("key 27");
  EXPECT_EQ(s.guidance(), s.text_of(text::searchRouteGoal));
  // Released, Escape takes the start back as usual; held no longer, the
  // same search runs to its route.
  s.env.run("keyup 27;key 27");
  EXPECT_EQ(s.guidance(), s.text_of(text::searchRouteStart));
  s.env.run("down " + point(9.5, 10.2) + ";down " + point(9.5, 11.0) + ";key 13");
  EXPECT_EQ(s.env.handlers.active_handler(), nullptr);
  EXPECT_TRUE(s.m.Route().line_visible());
}

namespace {

// The GL view on a shown frame, looking straight down on a position.
struct gl_view_on_frame {
  static constexpr int width = 640, height = 480;
  wxFrame* frame = nullptr;
  glview_ptr view;
  bool open(dataset_manager_interface* datasets) {
    frame = new wxFrame(nullptr, wxID_ANY, "route");
    frame->SetClientSize(width, height);
    frame->Show();
    view = create_glview(nullptr);
    bool too_old = false;
    if (!view->create(frame, datasets, nullptr, view3d_colors(), nullptr, too_old)) return false;
    for (int i = 0; i < 20; ++i) wxYield();
    return true;
  }
  ~gl_view_on_frame() {
    view = glview_ptr();
    if (frame) frame->Destroy();
    wxYield();
  }
  // The picture as red, green, blue bytes from the top row.
  std::vector<std::uint8_t> render() {
    std::vector<std::uint8_t> bgra(std::size_t(width) * height * 4);
    view3d_surface surface{bgra.data(), width, height, width * 4};
    EXPECT_TRUE(view->render(surface, {width, height}, 96));
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
      for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = bgra[i * 4 + 2 - k];
    return rgb;
  }
};

}  // namespace

// The scripted search on a GL view: the route as a magenta line three pixels
// wide, the pins at both ends with their texts on dark boxes. The picture
// is kept as screenshots/std_route_search.png.
TEST(StdRoute, ScriptedSearchDrawsTheRouteAndMarksOnTheGlView) {
  screen_roads roads;
  ASSERT_TRUE(roads.manager);
  gl_view_on_frame gl;
  ASSERT_TRUE(gl.open(roads.manager.get()));
  lookat_parameter3d look;
  look.target = latlonalt(9.5 * deg, 10.6 * deg, 0);
  look.tilt.value = std::numbers::pi / 2;
  look.heading.value = 0;
  look.range = 40000;
  ASSERT_TRUE(gl.view->move_lookat(look, false, false, view3d_active_pane));

  // Picks go through the map tools' recording view; the drawables land on
  // the module's view, the GL one.
  kelo_map_test::map_env env;
  route_module m(env.modules, gl.view.get());
  m.datasets = roads.manager;
  ASSERT_TRUE(env.handlers.start(new CSearchRouteHandler(m)));
  env.window.pump();
  env.run("down " + point(9.5, 10.5) + ";down " + point(9.5, 10.7) + ";key 13");
  EXPECT_EQ(env.handlers.active_handler(), nullptr);
  route_drawables& d = m.Route();
  ASSERT_TRUE(d.line && d.start && d.goal);
  EXPECT_TRUE(d.line->is_attached() && d.start->is_attached() && d.goal->is_attached());
  // The marks' calls: text, white on half-transparent black, the pin picture.
  for (const auto* mark : {d.start.get(), d.goal.get()}) {
    EXPECT_EQ(mark->log().named("set_text_color").at(0).args, "1 1 1 1");
    EXPECT_EQ(mark->log().named("set_background_color").at(0).args, "0 0 0 0.5");
    EXPECT_EQ(mark->log().named("set_image").at(0).args, "24x32");
  }
  EXPECT_EQ(d.start->text(), u16string_of(resources().getString(text::startPoint)));
  EXPECT_EQ(d.goal->text(), u16string_of(resources().getString(text::goalPoint)));

  const std::vector<std::uint8_t> rgb = gl.render();
  const int w = gl_view_on_frame::width, h = gl_view_on_frame::height;
  auto px = [&](int x, int y) { return &rgb[(std::size_t(y) * w + x) * 3]; };
  auto magenta = [&](int x, int y) {
    const std::uint8_t* p = px(x, y);
    return p[0] > 200 && p[1] < 60 && p[2] > 200;
  };
  auto at = [&](double lat, double lon) {
    view3d_point pt{};
    EXPECT_TRUE(gl.view->project(latlonalt(lat * deg, lon * deg, 0), pt, view3d_active_pane));
    return pt;
  };
  // Across the line halfway between the pins: three pixels or more of it.
  const view3d_point mid = at(9.5, 10.6);
  int across = 0;
  for (int y = mid.y - 8; y <= mid.y + 8; ++y) across += magenta(mid.x, y);
  EXPECT_GE(across, 3);
  EXPECT_LE(across, 5);
  // The pins: green over the start, red over the goal, above their points.
  auto pin = [&](const view3d_point& p, int channel) {
    int n = 0;
    for (int y = std::max(p.y - 32, 0); y < p.y; ++y)
      for (int x = std::max(p.x - 12, 0); x < std::min(p.x + 12, w); ++x) {
        const std::uint8_t* c = px(x, y);
        n += c[channel] > 150 && c[(channel + 1) % 3] < 100 && c[(channel + 2) % 3] < 100;
      }
    return n;
  };
  const view3d_point s = at(9.5, 10.5), g = at(9.5, 10.7);
  EXPECT_GT(pin(s, 1), 50);
  EXPECT_GT(pin(g, 0), 50);
  // The texts' boxes right of the pins' heads: dark with white letters.
  auto box = [&](const view3d_point& p) {
    int dark = 0, white = 0;
    for (int y = std::max(p.y - 30, 0); y < std::max(p.y - 14, 0); ++y)
      for (int x = p.x + 16; x < std::min(p.x + 50, w); ++x) {
        const std::uint8_t* c = px(x, y);
        dark += c[0] < 90 && c[1] < 90 && c[2] < 90;
        white += c[0] > 180 && c[1] > 180 && c[2] > 180;
      }
    return std::pair{dark, white};
  };
  for (const view3d_point& p : {s, g}) {
    const auto [dark, white] = box(p);
    EXPECT_GT(dark, 100);
    EXPECT_GT(white, 10);
  }
  ASSERT_GT(h, 0);

  const std::string folder = kelo_test::screenshot_folder();
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage picture(w, h, const_cast<unsigned char*>(rgb.data()), true);
  EXPECT_TRUE(picture.SaveFile(folder + "/std_route_search.png", wxBITMAP_TYPE_PNG));
}

}  // namespace std_route_test
