// Tarvel with the std plug-in under Xvfb: the module manager loads
// std64f.plg, the plug-in's commands are numbered in table order, its menus
// and tool bar show in the frame, and its About box opens. The open View
// menu, the box and the land-use legend's setting dialog are compared with
// reviewed pictures; screenshots of the frame and of the legend pane are
// kept for review in the build's screenshots/ folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/tarvel_run.h"
#include "plugins/std/tests/std_tarvel_pictures.h"

namespace std_tarvel_test {

namespace {

using namespace tarvel_test;

// The About box's size; the build's date and commit below the picture's
// first 280 rows change with every build.
constexpr const char* about_size = "480x360";
constexpr const char* about_part = "480x280+0+0";
constexpr const char* about_version_line = "300x17+180+288";

// Tells the probe to open the About box; the new window of the box's size
// (the toolkit's helper windows are 1x1), empty when none came.
std::string open_about_box(const install_tree& tree, process& tarvel) {
  const std::vector<std::string> before = program_windows();
  tree.tell("about");
  if (!tarvel.wait_report("about shown")) return "";
  for (int i = 0; i < 100 * wait_scale; ++i) {
    for (const std::string& w : program_windows())
      if (std::find(before.begin(), before.end(), w) == before.end() &&
          output_of("timeout 5 xdotool getwindowgeometry " + w + " 2>/dev/null").find(std::string("Geometry: ") +
                                                                                    about_size) != std::string::npos)
        return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

TEST(StdInTarvel, LoadsDeclaresItsCommandsAndShowsTheAboutBox) {
  install_tree tree("<maximized>false</maximized>", {"std", "stdprobe"});
  add_plugins(tree, {{"std", KELO_STD_PLUGIN}, {"stdprobe", KELO_STD_PROBE}});
  // The shipped global resources with one online map.
  process tarvel(tree, {}, {"STD_PROBE_ABOUT=1"});
  ASSERT_TRUE(tarvel.started());
  ASSERT_TRUE(tarvel.wait_report("std first=")) << tree.report() << tree.output();
  const std::string report = tree.report();
  // The UI manager's commands come first; the plug-in's follow in table
  // order, consecutively.
  const std::size_t at = report.find("std first=");
  const unsigned first = unsigned(std::stoul(report.substr(at + 10)));
  EXPECT_GE(first, 40000u);
  EXPECT_NE(report.find("last=" + std::to_string(first + 186) + " count=187 map1=OpenStreetMap"), std::string::npos)
      << report;
  // The plug-in's File, Tools and Help beside View and Graph; its bar
  // beside the standard one.
  const std::size_t menus = report.find(" menus="), bars = report.find(" bars=");
  ASSERT_NE(menus, std::string::npos);
  ASSERT_NE(bars, std::string::npos);
  EXPECT_GE(std::stoi(report.substr(menus + 7)), 5) << report;
  EXPECT_GE(std::stoi(report.substr(bars + 6)), 2) << report;
  EXPECT_EQ(tree.output().find("std64f.plg skipped"), std::string::npos) << tree.output();
  steady_screenshot("std_frame.png");  // for review
  // The View menu open, as a person would open it: a click on its title.
  const std::string frame = window_titled(".*Tarvel.*");
  EXPECT_FALSE(frame.empty()) << "no frame";
  if (!frame.empty()) {
    const std::vector<std::string> before = program_windows();
    run("timeout 5 xdotool mousemove --window " + frame + " 100 12 click 1 2>/dev/null");
    const std::string menu = new_program_window(before);
    EXPECT_FALSE(menu.empty()) << "no View menu";
    if (!menu.empty()) {
      EXPECT_TRUE(picture_matches(menu, "view_menu", 0.0001));
    }
    run("timeout 5 xdotool key Escape 2>/dev/null");
  }
  const std::string about = open_about_box(tree, tarvel);
  ASSERT_FALSE(about.empty()) << "no About box of " << about_size;
  EXPECT_TRUE(picture_matches(about, "about", 0.0001, about_part));
  tree.tell("close");
  EXPECT_TRUE(tarvel.wait_report("about closed")) << tree.report();
  EXPECT_EQ(tarvel.wait_exit(), 0) << tree.output();
}

// Japanese chosen in Settings while the system's locale names no language:
// the About box's caption, version line and credits are Japanese.
TEST(StdInTarvel, AboutBoxSpeaksTheChosenLanguage) {
  install_tree tree("<maximized>false</maximized>", {"std", "stdprobe"});
  add_plugins(tree, {{"std", KELO_STD_PLUGIN}, {"stdprobe", KELO_STD_PROBE}});
  tree.t.dir("user/data/Tarvel");
  tree.t.file("user/data/Tarvel/Tarvel.xml",
              "<configuration><settings><UILanguage>JPN</UILanguage></settings></configuration>");
  process tarvel(tree, {}, {"STD_PROBE_ABOUT=1", "LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"});
  ASSERT_TRUE(tarvel.started());
  ASSERT_TRUE(tarvel.wait_report("std first=")) << tree.report() << tree.output();
  const std::string about = open_about_box(tree, tarvel);
  ASSERT_FALSE(about.empty()) << "no About box of " << about_size;
  EXPECT_TRUE(picture_matches(about, "about_jpn", 0.0001, about_part));
  // The version line under it, right-aligned as the caption (its last rows
  // touch the build line, which changes with every build).
  EXPECT_TRUE(picture_matches(about, "about_jpn_version", 0.0001, about_version_line));
  tree.tell("close");
  EXPECT_TRUE(tarvel.wait_report("about closed")) << tree.report();
  EXPECT_EQ(tarvel.wait_exit(), 0) << tree.output();
}

TEST(StdInTarvel, LegendPaneShowsTheLandUseAndElevationLegends) {
  install_tree tree("<maximized>false</maximized>", {"std", "stdprobe"});
  add_plugins(tree, {{"std", KELO_STD_PLUGIN}, {"stdprobe", KELO_STD_PROBE}});
  process tarvel(tree, {}, {"STD_PROBE_LEGENDS=1"});
  ASSERT_TRUE(tarvel.started());
  ASSERT_TRUE(tarvel.wait_report("legends=")) << tree.report() << tree.output();
  const std::string report = tree.report();
  EXPECT_NE(report.find("legends=2"), std::string::npos) << report;
  steady_screenshot("std_legend_pane.png");  // for review
  // The land-use legend's setting dialog over the frame.
  ASSERT_TRUE(tarvel.wait_report("setting shown")) << tree.report();
  const std::string setting = window_titled("Legend settings");
  ASSERT_FALSE(setting.empty()) << "no legend setting dialog";
  EXPECT_TRUE(picture_matches(setting, "legend_setting", 0.0001));
  tree.tell("close");
  EXPECT_TRUE(tarvel.wait_report("setting closed")) << tree.report();
  EXPECT_EQ(tarvel.wait_exit(), 0) << tree.output();
}

}  // namespace

}  // namespace std_tarvel_test
