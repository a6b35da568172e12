// Tarvel with the std plug-in and its shipped menu configuration under
// Xvfb, as a person finds its commands: every command a plug-in registers
// sits in a menu, on a tool bar or behind a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/tarvel_run.h"
#include "plugins/std/tests/std_tarvel_datasets.h"
#include "platform/ui/canvas.h"
#include "ui/controls/tests/golden_image.h"

namespace std_commands_tarvel_test {

namespace {

namespace fs = std::filesystem;

// Seventeen favourites: the menu shows sixteen and "favoriteItem" for the
// rest, so each of the seventeen commands has its entry.
std::string seventeen_favourites() {
  std::string out = "<favorites>";
  for (int i = 0; i < 17; ++i)
    out += "<favorite name=\"Place " + std::to_string(i + 1) + "\" location=\"" + std::to_string(35 + i * 0.1) +
           ",139,6380000\" tilt=\"30\" heading=\"0\" fovy=\"60\" textureCategory=\"\" vectorCategory=\"\""
           " demLevel=\"-1\" surfaceAlpha=\"1\" zScale=\"1\"/>";
  return out + "</favorites>";
}

// A button as the probe saw it on the screen.
struct tool {
  int x = 0, y = 0, w = 0, h = 0;
  bool checked = false;
  bool hover = false;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};

using tool_map = std::map<std::string, tool>;

// The buttons of the probe's n-th report (0 for the first).
tool_map tools_of(const std::string& report, int n = 0) {
  std::size_t from = 0;
  for (int i = 0; i < n; ++i) from = report.find("tools done", from) + 10;
  const std::size_t to = report.find("tools done", from);
  tool_map out;
  std::istringstream lines(report.substr(from, to - from));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("tool ", 0) != 0) continue;
    std::istringstream in(line.substr(5));
    std::string name, checked, hover;
    tool t;
    in >> name >> t.x >> t.y >> t.w >> t.h >> checked >> hover;
    t.checked = checked == "checked=1";
    t.hover = hover == "hover=1";
    out[name] = t;
  }
  return out;
}

int reports_of(const std::string& report, const std::string& text) {
  int n = 0;
  for (std::size_t at = report.find(text); at != std::string::npos; at = report.find(text, at + 1)) ++n;
  return n;
}

// Waits until the report holds `text` `count` times (10 s at most).
bool wait_count(const tarvel_test::install_tree& tree, const std::string& text, int count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (reports_of(tree.report(), text) < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Asks the probe for the buttons again until `ready` holds for them (10 s at
// most): a click or a move of the pointer shows once the toolkit has handled
// it. False when it never did; `tools` holds the last seen.
bool tools_when(const tarvel_test::install_tree& tree, tool_map& tools,
                const std::function<bool(const tool_map&)>& ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const int seen = reports_of(tree.report(), "tools done");
    tree.tell("again");
    if (!wait_count(tree, "tools done", seen + 1)) return false;
    tools = tools_of(tree.report(), seen);
    if (ready(tools)) return true;
    if (std::chrono::steady_clock::now() > end) return false;
  }
}

bool none_hovered(const tool_map& tools) {
  return std::none_of(tools.begin(), tools.end(), [](const auto& t) { return t.second.hover; });
}

// The pointer away from the bars, and no button lit under it any more.
bool pointer_away(const tarvel_test::install_tree& tree) {
  tarvel_test::run("timeout 5 xdotool mousemove --sync 5 1000 2>/dev/null");
  tool_map tools;
  return tools_when(tree, tools, none_hovered);
}

// The screen's rectangle once a repaint on its way has come, kept beside
// the test's results.
std::unique_ptr<kwin::image_canvas> grab(int x, int y, int w, int h, const std::string& name) {
  const std::string folder = kelo_test::screenshot_folder();
  return kv_test::steady_screen(x, y, w, h, folder + "/" + name + ".png");
}

void click(const tool& t) {
  tarvel_test::run("timeout 5 xdotool mousemove " + std::to_string(t.cx()) + " " + std::to_string(t.cy()) +
                   " click 1 2>/dev/null");
}

// The program with the std plug-in and the probe, started in a probe mode.
class StdCommandsInTarvel : public testing::Test {
 protected:
  void SetUp() override { tarvel_test::add_plugins(tree, {{"std", KELO_STD_PLUGIN}, {"reachprobe", KELO_REACH_PROBE}}); }
  // Starts the program and waits for `until` in the report.
  ::testing::AssertionResult start(const std::string& mode, const std::string& until,
                                   std::vector<std::string> env = {}) {
    if (!mode.empty()) env.push_back("REACH_PROBE_MODE=" + mode);
    tarvel = std::make_unique<tarvel_test::process>(tree, std::vector<std::string>{}, env);
    if (!tarvel->started()) return ::testing::AssertionFailure() << "not started";
    if (!tarvel->wait_report(until, 60000))
      return ::testing::AssertionFailure() << "no " << until << "\n" << tree.report() << tree.output();
    return ::testing::AssertionSuccess();
  }
  tarvel_test::install_tree tree{"<maximized>false</maximized>", {"std", "reachprobe"}};
  std::unique_ptr<tarvel_test::process> tarvel;
};

TEST_F(StdCommandsInTarvel, EveryPlugInCommandHasAMenuItemAButtonOrAKey) {
  // The user's configuration (the per-user data folder's Tarvel/Tarvel.xml).
  tree.t.dir("user/data/Tarvel");
  tree.t.file("user/data/Tarvel/Tarvel.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>" +
                                                   seventeen_favourites() + "</configuration>\n");
  ASSERT_TRUE(start("", "reach done"));
  const std::string report = tree.report();
  EXPECT_EQ(report.find("unreached"), std::string::npos) << report;
  const std::size_t at = report.find("reach commands=");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(std::stoi(report.substr(at + 15)), 100) << report;
  // Undo and redo answer to the usual keys: Ctrl (8) with a virtual key (1).
  EXPECT_NE(report.find("key undo=9+90\n"), std::string::npos) << report;
  EXPECT_NE(report.find("key redo=9+89\n"), std::string::npos) << report;
  EXPECT_EQ(tarvel->wait_exit(), 0) << tree.output();
}

TEST_F(StdCommandsInTarvel, MenuItemsSitUnderWhatTheyActOn) {
  std_tarvel_datasets::add_imagery_and_vectors(tree);
  ASSERT_TRUE(start("", "reach done"));
  std::istringstream lines(tree.report());
  std::vector<std::string> items;
  std::map<std::string, std::string> status;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("menu ", 0) == 0) items.push_back(line.substr(5));
    if (line.rfind("status ", 0) == 0) status[line.substr(7, line.find('\t') - 7)] = line.substr(line.find('\t') + 1);
  }
  ASSERT_FALSE(items.empty()) << tree.report();
  // No label and no status-bar text shows an unfilled placeholder.
  const std::regex placeholder("\\{[0-9]+\\}|%[sdS]");
  for (const std::string& item : items) EXPECT_FALSE(std::regex_search(item, placeholder)) << item;
  for (const auto& [item, text] : status) EXPECT_FALSE(std::regex_search(text, placeholder)) << item << ": " << text;
  // The dataset menus name the project's categories, in the status bar too.
  EXPECT_EQ(status["View>Imagery>No imagery"], "Shows the ground without imagery");
  EXPECT_EQ(status["View>Imagery>Relief shading"], "Shows the imagery Relief shading");
  EXPECT_EQ(status["View>Vector data>Rivers"], "Shows or hides Rivers");
  const auto has = [&](const std::string& path) {
    return std::find(items.begin(), items.end(), path) != items.end();
  };
  // The overview map's projections under a submenu that names the pane, not
  // unlabelled at the top of View.
  EXPECT_TRUE(has("View>Overview map pane>Mercator")) << tree.report();
  EXPECT_FALSE(has("View>Mercator")) << tree.report();
  // The axis-range commands act on the axis under the mouse: the graph's own
  // popup holds them, no menu of the bar.
  for (const std::string& item : items) EXPECT_EQ(item.find("axis range"), std::string::npos) << item;
  EXPECT_EQ(tarvel->wait_exit(), 0) << tree.output();
}

TEST_F(StdCommandsInTarvel, ToggleButtonsShowTheirCheck) {
  ASSERT_TRUE(start("bars", "tools done"));
  tool_map tools = tools_of(tree.report());
  ASSERT_TRUE(tools.contains("scrollMode") && tools.contains("measureDistance") && tools.contains("print"))
      << tree.report();
  // No tool runs: the scroll mode is the checked one.
  EXPECT_TRUE(tools.at("scrollMode").checked);
  EXPECT_FALSE(tools.at("measureDistance").checked);
  EXPECT_FALSE(tools.at("print").checked);
  // The scroll button has a drop-down (a plain button to the toolkit): its
  // check is drawn as well.
  ASSERT_TRUE(pointer_away(tree)) << tree.report();
  const tool scroll = tools.at("scrollMode");
  const auto scrollShot = grab(scroll.x - 2, scroll.y - 2, scroll.w + 4, scroll.h + 4, "std_scroll_button_checked");
  ASSERT_TRUE(scrollShot);
  EXPECT_TRUE(kv_test::matches_golden(*scrollShot, KELO_STD_GOLDEN, "scroll_button_checked", 24, 0.02));

  // A click on the distance tool, as a person makes it: the tool runs and
  // its button shows it; the scroll mode's does not any more.
  click(tools.at("measureDistance"));
  EXPECT_TRUE(tools_when(tree, tools, [](const tool_map& t) {
    return t.at("measureDistance").checked && !t.at("scrollMode").checked;
  })) << "the distance tool did not take over from the scroll mode\n" << tree.report();

  // The bar from the scroll button to the distance tool, with the pointer away.
  ASSERT_TRUE(pointer_away(tree)) << tree.report();
  const tool from = tools.at("scrollMode");
  const tool to = tools.at("measureDistance");
  const auto shot = grab(from.x - 2, from.y - 2, to.x + to.w - from.x + 4, from.h + 4, "std_map_bar_checked");
  ASSERT_TRUE(shot);
  EXPECT_TRUE(kv_test::matches_golden(*shot, KELO_STD_GOLDEN, "map_bar_checked", 24, 0.02));

  // A second click ends the tool again.
  click(tools.at("measureDistance"));
  EXPECT_TRUE(tools_when(tree, tools, [](const tool_map& t) {
    return !t.at("measureDistance").checked && t.at("scrollMode").checked;
  })) << "the second click did not end the distance tool\n" << tree.report();
}

// The Objects pane's tree in the text size of the menus and captions, its
// labels apart ("Shapes", not squeezed to a few pixels high).
TEST_F(StdCommandsInTarvel, ObjectsTreeReadsInTheTextSizeOfTheFrame) {
  ASSERT_TRUE(start("bars", "tools done"));
  const std::string report = tree.report();
  const std::size_t at = report.find("pane Objects ");
  ASSERT_NE(at, std::string::npos) << report;
  std::istringstream in(report.substr(at + 13));
  int x = 0, y = 0, w = 0, h = 0;
  in >> x >> y >> w >> h;
  ASSERT_GT(w, 0);
  ASSERT_TRUE(pointer_away(tree)) << tree.report();
  const auto shot = grab(x, y, std::min(w, 160), std::min(h, 76), "std_objects_tree");
  ASSERT_TRUE(shot);
  EXPECT_TRUE(kv_test::matches_golden(*shot, KELO_STD_GOLDEN, "objects_tree", 24, 0.02));
}

TEST_F(StdCommandsInTarvel, ToolBarsAndPanesDialogListsTheBarsAndHidesOne) {
  ASSERT_TRUE(start("dialog", "listed "));
  const std::string report = tree.report();
  // The panes first, then every tool bar of the frame, each checked while shown.
  const std::size_t at = report.find("listed ");
  const std::string listed = report.substr(at + 7, report.find('\n', at) - at - 7);
  const std::size_t standard = listed.find("Standard+"), map = listed.find("|Map+"), view = listed.find("|View+");
  EXPECT_NE(standard, std::string::npos) << listed;
  EXPECT_NE(map, std::string::npos) << listed;
  EXPECT_NE(view, std::string::npos) << listed;
  EXPECT_LT(standard, map) << listed;
  EXPECT_LT(map, view) << listed;
  const std::string dialog = tarvel_test::window_titled("Tool bars and panes");
  if (!dialog.empty()) tarvel_test::run("import -window " + dialog + " '" + kelo_test::screenshot_folder() +
                                        "/std_toolbar_dialog.png' 2>/dev/null");
  tree.tell("uncheck");
  EXPECT_TRUE(tarvel->wait_report("map shown=0")) << tree.report();
}

TEST_F(StdCommandsInTarvel, LegendSettingsButtonOpensTheLegendSettings) {
  ASSERT_TRUE(start("bars", "tools done"));
  const tool_map tools = tools_of(tree.report());
  ASSERT_TRUE(tools.contains("legendSetting")) << tree.report();
  click(tools.at("legendSetting"));
  const std::string dialog = tarvel_test::window_titled("Legend settings");
  ASSERT_FALSE(dialog.empty()) << "no legend setting dialog after a click on its button";
  tarvel_test::run("import -window " + dialog + " '" + kelo_test::screenshot_folder() +
                   "/std_legend_setting_from_bar.png' 2>/dev/null");
  tarvel_test::run("timeout 5 xdotool windowfocus --sync " + dialog + " key Escape 2>/dev/null");
}

TEST_F(StdCommandsInTarvel, LegendExportSavesUnderTheDefaultExtensionFromATitledChooser) {
  tree.t.dir("home");
  ASSERT_TRUE(start("legend", "legend shown", {"HOME=" + tree.t.at("home")}));
  tree.tell("export");
  // The toolkit's chooser says what it does.
  const std::string chooser = tarvel_test::window_titled("Save As");
  ASSERT_FALSE(chooser.empty()) << "no chooser titled Save As";
  // A name typed without its extension, as people do, and Return once the
  // chooser has looked up the typed folder and takes the name in it. Keys
  // typed before the chooser is ready for them may be lost: the name is
  // typed again while the chooser does not have it.
  const std::string name = tree.t.at("home/lu");
  bool taken = false;
  for (int i = 0; i < 5 && !taken; ++i) {
    tarvel_test::run("timeout 5 xdotool windowfocus --sync " + chooser + " key ctrl+a type '" + name + "' 2>/dev/null");
    taken = tarvel->wait_report("chooser " + name + "\n", 2000);
  }
  ASSERT_TRUE(taken) << tree.report();
  // A Return may only close the chooser's list of completions: it is
  // pressed again while the chooser stays.
  bool done = false;
  for (int i = 0; i < 5 && !done; ++i) {
    tarvel_test::run("timeout 5 xdotool windowfocus --sync " + chooser + " key Return 2>/dev/null");
    done = tarvel->wait_report("export done", 3000);
  }
  ASSERT_TRUE(done) << tree.report() << tree.output();
  EXPECT_TRUE(fs::exists(tree.t.at("home/lu.legend")));
  EXPECT_FALSE(fs::exists(tree.t.at("home/lu")));
}

TEST_F(StdCommandsInTarvel, PrintToFileWritesTheMapPage) {
  tree.t.dir("home");
  // The toolkit's dialog offers output.pdf in the program's working folder.
  const fs::path folder = fs::current_path();
  fs::current_path(tree.t.at("home"));
  const bool started = start("bars", "tools done", {"HOME=" + tree.t.at("home")});
  fs::current_path(folder);
  ASSERT_TRUE(started);
  const tool_map tools = tools_of(tree.report());
  ASSERT_TRUE(tools.contains("print")) << tree.report();
  click(tools.at("print"));
  // The toolkit's print dialog; with no printer on this machine its only
  // choice is the file.
  const std::string dialog = tarvel_test::window_titled("Print");
  ASSERT_FALSE(dialog.empty()) << "no print dialog";
  // Nothing is chosen at first. Worked by keyboard: Tab takes the focus
  // from the dialog's tabs to its list of printers, the name typed there
  // finds "Print to File" and Return prints to it. The dialog fills the list
  // as it learns of the printers: the name is typed again while it stays.
  const std::string pdf = tree.t.at("home/output.pdf");
  const std::string shot = kelo_test::screenshot_folder() + "/std_print_dialog.png";
  tarvel_test::run("timeout 5 xdotool windowfocus --sync " + dialog + " key Tab 2>/dev/null");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string info;
  while (info.find("Pages:") == std::string::npos && std::chrono::steady_clock::now() < end) {
    if (!fs::exists(pdf) && !tarvel_test::window_titled("Print", "", 1000).empty())
      tarvel_test::run("timeout 5 xdotool windowfocus --sync " + dialog + " type 'Print to File' 2>/dev/null && " +
                       "import -window " + dialog + " '" + shot + "' 2>/dev/null; " +
                       "timeout 5 xdotool key Return 2>/dev/null");
    for (int i = 0; i < 20 && info.find("Pages:") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (fs::exists(pdf)) info = tarvel_test::output_of("pdfinfo '" + pdf + "' 2>/dev/null | tr '\\n' ' '");
    }
  }
  // One A4 page in landscape, read back by poppler.
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info << tree.output();
  EXPECT_NE(info.find("841.89 x 595.276 pts (A4)"), std::string::npos) << info;
  // Kept beside the test's results to be looked at.
  if (fs::exists(pdf))
    fs::copy_file(pdf, kelo_test::screenshot_folder() + "/std_print_page.pdf", fs::copy_options::overwrite_existing);
  // The page's own scale bar under the map, read back as text: "1:" and the
  // scale, and the bar's labels from 0 on.
  const std::string text = tarvel_test::output_of("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  EXPECT_TRUE(std::regex_search(text, std::regex("1:[0-9]{1,3}(,[0-9]{3})*"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\\b0(mm|cm|m|km)\\b"))) << text;
  // The map (the dark sky around the globe) and its frame sit between the
  // page's 10 mm margins, as far from the left edge as from the right:
  // the page drawn by poppler, its dark columns measured.
  const std::string page = tree.t.at("home/page");
  const std::string sides = tarvel_test::output_of(
      "pdftoppm -r 100 -gray -singlefile '" + pdf + "' '" + page + "' && /usr/bin/python3 -c \""
      "import sys; f=open(sys.argv[1],'rb').read().split(b'\\n',3); w,h=map(int,f[1].split()); d=f[3]; "
      "dark=[x for x in range(w) if sum(d[y*w+x]<100 for y in range(0,h,4))*4>h//3]; "
      "print(round(dark[0]*25.4/100), round((w-1-dark[-1])*25.4/100))\" '" + page + ".pgm'");
  EXPECT_EQ(sides, "10 10") << "left and right margins in mm";
}

}  // namespace

}  // namespace std_commands_tarvel_test
