// Tarvel with the std plug-in and its shipped menus under Xvfb and a window
// manager, used as a person uses it: every entry of every menu chosen in
// turn, what opens read and closed, the program alive and answering after
// each, File > Exit last with a clean end. The desktop's accessibility bus
// gives the entries' labels, grey state, check marks and places; xdotool
// moves the mouse (tarvel_menu_walk.py does both).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/tarvel_run.h"
#include "platform/ui/canvas.h"
#include "plugins/std/tests/std_tarvel_datasets.h"
#include "ui/controls/tests/golden_image.h"

namespace std_menu_walk_tarvel_test {

namespace {

namespace fs = std::filesystem;
using namespace tarvel_test;

// Tarvel on a desktop with a session bus, over the sample terrain with
// imagery and vector data.
class MenuWalkInTarvel : public testing::Test {
 protected:
  void SetUp() override {
    add_plugins(tree, {{"std", KELO_STD_PLUGIN}, {"reachprobe", KELO_REACH_PROBE}});
    std_tarvel_datasets::add_imagery_and_vectors(tree);
    ASSERT_TRUE(wm.ready());
    ASSERT_TRUE(bus.ready());
    // The toolkit joins the accessibility bus (the tests' environment keeps
    // it off elsewhere); no web browser is started from a menu.
    tarvel = std::make_unique<process>(tree, std::vector<std::string>{},
                                       std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
                                                                "NO_AT_BRIDGE=0", "BROWSER=/bin/false",
                                                                "REACH_PROBE_MODE=bars"});
    ASSERT_TRUE(tarvel->started());
  }
  // The walker's verb and arguments; its output, and its exit status in `status`.
  std::string walker(const std::string& arguments, int& status) {
    const std::string out = tree.t.at("walker.out");
    status = run("DBUS_SESSION_BUS_ADDRESS='" + bus.address() + "' TARVEL_WAIT_SCALE=" +
                 std::to_string(wait_scale) + " timeout " + std::to_string(walker_seconds()) +
                 " /usr/bin/python3 '" KELO_MENU_WALKER "' --pid " + std::to_string(tarvel->pid()) + " " +
                 arguments + " >'" + out + "' 2>&1");
    return tree.t.read("walker.out");
  }
  std::string walker(const std::string& arguments) {
    int status = 0;
    const std::string out = walker(arguments, status);
    EXPECT_EQ(status, 0) << arguments << "\n" << out;
    return out;
  }
  // A walker that hangs is stopped (and says where it was) within the test's
  // time limit, so that what it did up to then is printed; ctest's kill at
  // the limit would take its output with it.
  static int walker_seconds() {
    const char* limit = std::getenv("KELO_TEST_TIME_LIMIT");
    const int seconds = limit ? std::atoi(limit) : 0;
    return seconds > 0 ? std::max(30, seconds * 3 / 4) : 300 * wait_scale;
  }
  // Walks one menu of the bar, then ends the program from File > Exit.
  void walk(const std::string& menu) {
    int status = 0;
    const std::string out = walker("walk '" + menu + "' --exit", status);
    std::printf("%s", out.c_str());
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("choose File > Exit"), std::string::npos) << out;
    EXPECT_EQ(tarvel->wait_exit(30000), 0) << out;
  }

  install_tree tree{"<maximized>true</maximized>", {"std", "reachprobe"}};
  window_manager wm;
  session_bus bus;
  std::unique_ptr<process> tarvel;
};

TEST_F(MenuWalkInTarvel, File) { walk("File"); }
TEST_F(MenuWalkInTarvel, View) { walk("View"); }
TEST_F(MenuWalkInTarvel, Favourites) { walk("Favourites"); }
TEST_F(MenuWalkInTarvel, Tools) { walk("Tools"); }
TEST_F(MenuWalkInTarvel, Help) { walk("Help"); }

// The interface in Japanese: every entry of the menus carries its access
// key the Japanese way, "(F)" after the text and before an ellipsis.
class JapaneseMenus : public MenuWalkInTarvel {
 protected:
  void SetUp() override {
    tree.t.dir("user/data/Tarvel");
    tree.t.file("user/data/Tarvel/Tarvel.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<configuration><settings><UILanguage>JPN</UILanguage></settings></configuration>\n");
    MenuWalkInTarvel::SetUp();
  }
};

TEST_F(JapaneseMenus, EveryEntryHasAnAccessKey) {
  const std::regex keyed(R"(\([A-Z0-9]\)(\.\.\.)?$)");
  // The menus and sub-menus by their paths (the dataset lists of the view,
  // the favourites and the help files are the data's own names).
  for (const char* path : {"'ファイル(F)'", "'編集(E)'", "'表示(V)'", "'表示(V)' '広域図ペイン(P)'", "'表示(V)' '照明(G)'",
                           "'表示(V)' '画面分割(N)'", "'表示(V)' 'スクロール(R)'", "'ツール(T)'", "'ツール(T)' '経路探索(R)'"}) {
    const std::string listing = walker(std::string("list ") + path);
    int entries = 0;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string kind, label;
      if (!std::getline(fields, kind, '\t') || !std::getline(fields, label, '\t')) continue;
      ++entries;
      EXPECT_TRUE(std::regex_search(label, keyed)) << path << ": " << label;
    }
    EXPECT_GT(entries, 1) << path << "\n" << listing;
  }
  // The walker's exit is the English one: it may find the program gone.
  int status = 0;
  walker("choose 'ファイル(F)' '終了(X)'", status);
  EXPECT_EQ(tarvel->wait_exit(30000), 0);
}

// The entries that stand for no data and the online maps carry their
// access keys too (the dataset lists after them are the data's own names).
TEST_F(JapaneseMenus, NoDataAndOnlineMapEntriesHaveAnAccessKey) {
  struct row {
    const char* path;
    const char* first;
  } rows[] = {
      {"'表示(V)' '画像(I)'", "画像なし(N)"},
      {"'表示(V)' 'ベクトルデータ(V)'", "ベクトルデータなし(N)"},
      {"'ツール(T)' 'オンライン地図(O)'", "OpenStreetMap(1)"},
  };
  for (const row& r : rows) {
    const std::string listing = walker(std::string("list ") + r.path);
    std::istringstream fields(listing.substr(0, listing.find('\n')));
    std::string kind, label;
    std::getline(fields, kind, '\t');
    std::getline(fields, label, '\t');
    EXPECT_EQ(label, r.first) << r.path << "\n" << listing;
  }
  int status = 0;
  walker("choose 'ファイル(F)' '終了(X)'", status);
  EXPECT_EQ(tarvel->wait_exit(30000), 0);
}

// A menu's entries as the walker lists them: label, then "grey" and
// "checked" when they apply.
std::vector<std::string> entries_of(const std::string& listing) {
  std::vector<std::string> out;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string kind, label, sensitive, checked;
    if (!std::getline(fields, kind, '\t') || !std::getline(fields, label, '\t') ||
        !std::getline(fields, sensitive, '\t') || !std::getline(fields, checked, '\t'))
      continue;
    out.push_back(label + (sensitive == "0" ? " grey" : "") + (checked == "1" ? " checked" : ""));
  }
  return out;
}

// Undo and Redo take back a running tool's steps; with no tool running both
// are grey and there is nothing to walk: the entries are checked instead.
TEST_F(MenuWalkInTarvel, Edit) {
  EXPECT_EQ(entries_of(walker("list Edit")), (std::vector<std::string>{"Undo grey", "Redo grey"}));
  walker("choose File Exit");
  EXPECT_EQ(tarvel->wait_exit(30000), 0);
}

// The mean colour of a square at the view's middle.
struct colour {
  double r = 0, g = 0, b = 0;
};
colour view_colour(const std::string& name) {
  const std::string file = kelo_test::screenshot_folder() + "/" + name + ".png";
  colour c;
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  if (!kv_test::import_screen(590, 480, 100, 100, file) || !kv_test::load_png_pixels(file, w, h, pixels) ||
      pixels.empty())
    return c;
  for (const std::uint32_t p : pixels) {
    c.r += (p >> 16) & 0xFF;
    c.g += (p >> 8) & 0xFF;
    c.b += p & 0xFF;
  }
  const double n = double(pixels.size());
  return {c.r / n, c.g / n, c.b / n};
}

// View > Imagery and View > Vector data list the project's categories by
// name; choosing one moves the check and, for imagery, changes the view;
// their first entry shows none, and choosing a shown category again goes
// back to none.
TEST_F(MenuWalkInTarvel, DatasetMenusListAndSwitchTheProjectsData) {
  using V = std::vector<std::string>;
  EXPECT_EQ(entries_of(walker("list View Imagery")), (V{"No imagery", "Aerial photographs", "Relief shading"}));
  const colour before = view_colour("std_walk_view_default");
  walker("choose View Imagery 'Relief shading'");
  EXPECT_EQ(entries_of(walker("list View Imagery")),
            (V{"No imagery", "Aerial photographs", "Relief shading checked"}));
  // The globe turns from the land-use green to the imagery's orange.
  const auto orange = [](const colour& c) { return c.r > c.g + 40 && c.g > c.b + 20; };
  EXPECT_FALSE(orange(before));
  colour after;
  for (int i = 0; i < 50 * wait_scale && !orange(after); ++i) after = view_colour("std_walk_view_relief");
  EXPECT_TRUE(orange(after)) << before.r << "," << before.g << "," << before.b << " -> " << after.r << "," << after.g
                             << "," << after.b;
  walker("choose View Imagery 'No imagery'");
  EXPECT_EQ(entries_of(walker("list View Imagery")), (V{"No imagery checked", "Aerial photographs", "Relief shading"}));

  EXPECT_EQ(entries_of(walker("list View 'Vector data'")), (V{"No vector data checked", "Roads", "Rivers"}));
  walker("choose View 'Vector data' Rivers");
  EXPECT_EQ(entries_of(walker("list View 'Vector data'")), (V{"No vector data", "Roads", "Rivers checked"}));
  // Chosen twice, "No vector data" hides what shows, then shows the default
  // category again (not listed, as the first category of a dataset is not).
  walker("choose View 'Vector data' 'No vector data'");
  EXPECT_EQ(entries_of(walker("list View 'Vector data'")), (V{"No vector data checked", "Roads", "Rivers"}));
  walker("choose View 'Vector data' 'No vector data'");
  EXPECT_EQ(entries_of(walker("list View 'Vector data'")), (V{"No vector data", "Roads", "Rivers"}));

  // Help files and online maps: only what the configuration names.
  EXPECT_EQ(entries_of(walker("list Help")), (V{"About Tarvel..."}));
  EXPECT_EQ(entries_of(walker("list Tools 'Online maps'")), (V{"OpenStreetMap(1)"}));
  walker("choose File Exit");
  EXPECT_EQ(tarvel->wait_exit(30000), 0);
}

// A KML object chosen in the Objects pane shows its values in the
// Properties pane (File > New KML twice leaves the second chosen).
TEST_F(MenuWalkInTarvel, ChosenKmlObjectShowsItsProperties) {
  ASSERT_TRUE(tarvel->wait_report("tools done", 60000)) << tree.report();
  walker("choose File 'New KML'");
  walker("choose File 'New KML'");
  const std::string report = tree.report();
  const std::size_t at = report.find("pane Properties ");
  ASSERT_NE(at, std::string::npos) << report;
  std::istringstream in(report.substr(at + 16));
  int x = 0, y = 0, w = 0, h = 0;
  in >> x >> y >> w >> h;
  ASSERT_GT(w, 0);
  run("timeout 5 xdotool mousemove 5 1000 2>/dev/null");
  // The grid repaints after the choice: the picture is taken once two
  // grabs a moment apart agree.
  const std::string file = kelo_test::screenshot_folder() + "/std_kml_properties.png";
  std::vector<std::uint32_t> last, now;
  for (int i = 0; i < 40 * wait_scale; ++i) {
    ASSERT_TRUE(kv_test::import_screen(x, y, std::min(w, 220), 64, file));
    int pw = 0, ph = 0;
    ASSERT_TRUE(kv_test::load_png_pixels(file, pw, ph, now));
    if (now == last) break;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto shot = kv_test::load_png_canvas(file);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(kv_test::matches_golden(*shot, KELO_STD_GOLDEN, "kml_properties", 24, 0.02));
  walker("choose File Exit");
  EXPECT_EQ(tarvel->wait_exit(30000), 0);
}

}  // namespace

}  // namespace std_menu_walk_tarvel_test
