// Tarvel with the std plug-in under Xvfb: the module manager loads
// std64f.plg, the plug-in's commands are numbered in table order, its menus
// and tool bar show in the frame, and its About box opens. Screenshots of
// the frame and of the box are kept in the build's screenshots/ folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/tests/tarvel_run.h"

namespace std_tarvel_test {

namespace {

using namespace tarvel_test;

std::string screenshot(const std::string& name) {
  const std::string folder = build_dir() + "/screenshots";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/" + name;
  return run("import -window root '" + file + "' 2>/dev/null") == 0 ? file : std::string();
}

TEST(StdInTarvel, LoadsDeclaresItsCommandsAndShowsTheAboutBox) {
  install_tree tree("<maximized>false</maximized>", {"std", "stdprobe"});
  const auto copy = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(KELO_STD_PLUGIN, tree.t.at("bin/std64f.plg"), copy);
  std::filesystem::copy_file(KELO_STD_PROBE, tree.t.at("bin/stdprobe64f.plg"), copy);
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
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_FALSE(screenshot("std_frame.png").empty());
  // The View menu open, as a person would open it.
  const std::string window = output_of("timeout 5 xdotool search --onlyvisible --classname '^Tarvel$' 2>/dev/null | head -1");
  if (!window.empty()) {
    run("timeout 5 xdotool windowfocus --sync " + window + " key alt+v 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(screenshot("std_view_menu.png").empty());
    run("timeout 5 xdotool key Escape 2>/dev/null");
  }
  tree.tell("about");
  ASSERT_TRUE(tarvel.wait_report("about shown")) << tree.report();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(screenshot("std_about.png").empty());
  tree.tell("close");
  EXPECT_TRUE(tarvel.wait_report("about closed")) << tree.report();
  EXPECT_EQ(tarvel.wait_exit(), 0) << tree.output();
}

TEST(StdInTarvel, LegendPaneShowsTheLandUseAndElevationLegends) {
  install_tree tree("<maximized>false</maximized>", {"std", "stdprobe"});
  const auto copy = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(KELO_STD_PLUGIN, tree.t.at("bin/std64f.plg"), copy);
  std::filesystem::copy_file(KELO_STD_PROBE, tree.t.at("bin/stdprobe64f.plg"), copy);
  process tarvel(tree, {}, {"STD_PROBE_LEGENDS=1"});
  ASSERT_TRUE(tarvel.started());
  ASSERT_TRUE(tarvel.wait_report("legends=")) << tree.report() << tree.output();
  const std::string report = tree.report();
  EXPECT_NE(report.find("legends=2"), std::string::npos) << report;
  EXPECT_FALSE(screenshot("std_legend_pane.png").empty());
  // The land-use legend's setting dialog over the frame.
  ASSERT_TRUE(tarvel.wait_report("setting shown")) << tree.report();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(screenshot("std_legend_setting.png").empty());
  EXPECT_TRUE(tarvel.wait_report("setting closed")) << tree.report();
  EXPECT_EQ(tarvel.wait_exit(), 0) << tree.output();
}

}  // namespace

}  // namespace std_tarvel_test
