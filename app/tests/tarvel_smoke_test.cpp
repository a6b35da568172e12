// The Tarvel program as a user starts it, under the X server of the tests:
// the splash while the world loads, the frame with the menus and tool bars
// of the shipped menu configuration and the 3-D view over the sample
// terrain, a project opened from the command line and by an outside
// command, a screenshot compared with a reviewed picture, and the close
// command with its save question.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/tarvel_run.h"
#include "platform/ui/canvas.h"
#include "ui/controls/tests/golden_image.h"

namespace tarvel_smoke_test {

using namespace tarvel_test;

namespace {

std::string project_file(const install_tree& tree, const std::string& name, std::vector<std::string> leaves) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProbeProject name=\"" + name + "\">\n";
  for (const std::string& l : leaves) xml += "  <Leaf name=\"" + l + "\"/>\n";
  xml += "</ProbeProject>\n";
  tree.t.file(name + ".tprj", xml);
  return tree.t.at(name + ".tprj");
}

// The screen as it is now, beside the test's results.
std::unique_ptr<kwin::image_canvas> screenshot(const std::string& file) {
  if (run("import -window root '" + file + "' 2>/dev/null") != 0) return nullptr;
  return kv_test::load_png_canvas(file);
}

}  // namespace

TEST(TarvelSmoke, StartsOpensProjectsAndClosesWithExitCodeZero) {
  install_tree tree("<maximized>false</maximized>");
  const std::string first = project_file(tree, "Sample", {"river", "levee"});
  const std::string second = project_file(tree, "Second", {"dam"});
  process tarvel(tree, {"-ddeexec:[probeOpen(\"" + first + "\")]"}, {"TARVEL_PROBE_HOLD=" + tree.t.at("go")});
  ASSERT_TRUE(tarvel.started());
  // Start-up held while the modules load, with no event handled: the X
  // server shows the splash at its size with its picture.
  ASSERT_TRUE(tarvel.wait_report("create ")) << tree.report();
  const std::string splash =
      output_of("xwininfo -root -tree 2>/dev/null | grep -m1 -E ' 480x360\\+' | awk '{print $1}'");
  EXPECT_FALSE(splash.empty()) << output_of("xwininfo -root -tree 2>/dev/null");
  if (!splash.empty()) {
    const std::string shot = kelo_test::screenshot_folder() + "/tarvel_splash.png";
    run("import -window " + splash + " '" + shot + "' 2>/dev/null");
    // Width, height and the number of colours: a picture, not a blank window.
    std::istringstream seen(output_of("identify -format '%w %h %k' '" + shot + "' 2>/dev/null"));
    int w = 0, h = 0, colours = 0;
    seen >> w >> h >> colours;
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 360);
    EXPECT_GT(colours, 100);
  }
  tree.t.file("go", "");
  ASSERT_TRUE(tarvel.wait_report("shown ")) << tree.report();
  const std::string report = tree.report();
  // The splash stood while the modules made their windows and took the
  // start-up texts; it is gone when the frame shows.
  EXPECT_NE(report.find("create splash=1 notify=1"), std::string::npos) << report;
  EXPECT_NE(report.find("opened Sample items=2"), std::string::npos) << report;
  // The View menu and one tool bar from the menu configuration (the other
  // menus hold the std plug-in's commands), the view made over the sample's
  // two elevation datasets.
  EXPECT_NE(report.find("menus=1 bars=1 view=1 datasets=5 splash=0"), std::string::npos) << report;
  EXPECT_NE(report.find("shown title=Tarvel"), std::string::npos) << report;

  // The terrain's tiles load in the background: look until the screen
  // shows what the reviewed picture does, for ten seconds at most.
  ::testing::AssertionResult same = ::testing::AssertionFailure() << "no screenshot";
  for (int attempt = 0; attempt < 20 && !same; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (const auto shot = screenshot("tarvel_screen.png"))
      same = kv_test::matches_golden(*shot, KELO_APP_TEST_DATA, "tarvel_screen", 24, 0.03);
  }
  EXPECT_TRUE(same);

  // An outside command opens another project; the changed one is not saved.
  ASSERT_TRUE(dde(tree, "[probeOpen(\"" + second + "\")]"));
  EXPECT_TRUE(tarvel.wait_report("opened Second items=1")) << tree.report();
  EXPECT_FALSE(dde(tree, "[noSuchCommand()]"));

  ASSERT_TRUE(dde(tree, "[probeClose()]"));
  EXPECT_EQ(tarvel.wait_exit(), 0);
  const std::string end = tree.report();
  EXPECT_NE(end.find("box "), std::string::npos) << "the save question reached the modules first\n" << end;
  EXPECT_NE(end.find("\nexit\n"), std::string::npos) << end;
}

}  // namespace tarvel_smoke_test
