// Tarvel's start-up settings, each a run of the real program: the splash
// and where the start-up texts go, its lines in every language, the title
// from the caption, the window maximised or not, and the dataset-folder
// dialog cancelled at first start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tests/tarvel_run.h"

namespace tarvel_startup_test {

using namespace tarvel_test;

TEST(TarvelStartup, SettingsOfTheDefaultConfiguration) {
  const struct {
    const char* what;
    std::string settings;
    std::string expected;  // in the probe's report
  } rows[] = {
      {"defaults", "", "create splash=1 notify=1"},
      {"no logo: no splash, the texts go nowhere", "<noLogo>true</noLogo>", "create splash=0 notify=0"},
      {"blank caption", "<caption>  \t </caption>", "shown title=Tarvel menus="},
      {"caption trimmed", "<caption>  Flood desk </caption>", "shown title=Flood desk menus="},
      // At the screen's width (1280) when first shown, not drawn smaller first.
      {"maximized absent", "", " maximized=1 width=1280 "},
      {"maximized true", "<maximized>true</maximized>", " maximized=1"},
      {"maximized false", "<maximized>false</maximized>", " maximized=0"},
      // The program's own texts: the idle message, and its small menu when
      // the menu configuration has no menu bar, in the UI language; the
      // built-in ones where the language file has none.
      {"idle message", "", " idle=Ready"},
      {"menu of the program", "", "menus=1 bars=0 view=1"},
      {"menu of the program", "", " menu0=&Help "},
      {"built-in texts", "", " idle=レディ"},
      {"built-in texts", "", " menu0=ヘルプ(&H) "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    install_tree tree(r.settings);
    if (std::string(r.what) == "menu of the program" || std::string(r.what) == "built-in texts")
      tree.t.file("conf/Tarvel-menu.xml", "<?xml version=\"1.0\"?><configuration><toolBars/></configuration>");
    if (std::string(r.what) == "built-in texts")
      tree.t.file("lang/ENG/Tarvel.res.xml", "<?xml version=\"1.0\"?><resources><strings/></resources>");
    process tarvel(tree, {}, {"TARVEL_PROBE_CLOSE=1"});
    ASSERT_TRUE(tarvel.started());
    EXPECT_TRUE(tarvel.wait_report("shown ")) << tree.report();
    EXPECT_EQ(tarvel.wait_exit(), 0) << tree.report();
    EXPECT_NE(tree.report().find(r.expected), std::string::npos) << tree.report();
  }
}

// The build's layout copied to a folder of its own runs there: the program
// and its plug-ins load the libraries beside them, not the build's, and the
// shipped profile names the data relative to the program.
TEST(TarvelStartup, CopiedLayoutRunsOnItsOwnLibrariesAndData) {
  install_tree tree("", {"std", "tarvelprobe"}, false);
  // Copies in place of the links to the build's libraries, the std plug-in,
  // and the shipped profile of the data path.
  for (const auto& e : fs::directory_iterator(build_dir() + "/bin"))
    if (e.path().extension() == ".so" || e.path().filename() == "std64f.plg") {
      const std::string copy = tree.t.at("bin/" + e.path().filename().string());
      fs::remove(copy);
      fs::copy_file(e.path(), copy);
    }
  fs::copy_file(build_dir() + "/conf/DataPath.ini", tree.t.at("conf/DataPath.ini"));
  EXPECT_EQ(tree.t.read("conf/DataPath.ini").find(build_dir()), std::string::npos) << "no path into the build";
  process tarvel(tree, {}, {"TARVEL_PROBE_HOLD=" + tree.t.at("go"), "TARVEL_PROBE_CLOSE=1"});
  ASSERT_TRUE(tarvel.started());
  ASSERT_TRUE(tarvel.wait_report("create ")) << tree.report();
  std::ifstream in("/proc/" + std::to_string(tarvel.pid()) + "/maps");
  const std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tree.t.file("go", "");
  const std::string bin = fs::canonical(tree.t.at("bin")).string();
  for (const char* library : {"/libkelobase.so", "/libkeloview.so", "/libkelodraw.so", "/std64f.plg"}) {
    EXPECT_NE(maps.find(bin + library), std::string::npos) << library;
    EXPECT_EQ(maps.find(build_dir() + "/bin" + library), std::string::npos) << library;
  }
  ASSERT_TRUE(tarvel.wait_report("shown ")) << tree.report();
  EXPECT_EQ(tarvel.wait_exit(), 0) << tree.report();
  EXPECT_NE(tree.report().find(" datasets=5 "), std::string::npos) << "the sample loaded: " << tree.report();
}

// The splash names the product as the product names itself, whatever the
// interface language: its caption and its version and build lines are the
// same pixels under the Japanese interface as under the English one.
TEST(TarvelStartup, SplashLinesAreTheSameInEveryLanguage) {
  std::vector<std::string> shots;
  for (const char* language : {"ENG", "JPN"}) {
    SCOPED_TRACE(language);
    install_tree tree("");
    tree.t.dir("user/data/Tarvel");
    tree.t.file("user/data/Tarvel/Tarvel.xml", std::string("<configuration><settings><UILanguage>") + language +
                                                   "</UILanguage></settings></configuration>");
    process tarvel(tree, {}, {"TARVEL_PROBE_HOLD=" + tree.t.at("go"), "TARVEL_PROBE_CLOSE=1"});
    ASSERT_TRUE(tarvel.started());
    // Held while the modules load: the splash stands still.
    ASSERT_TRUE(tarvel.wait_report("create ")) << tree.report();
    const std::string splash =
        output_of("xwininfo -root -tree 2>/dev/null | grep -m1 -E ' 480x360\\+' | awk '{print $1}'");
    ASSERT_FALSE(splash.empty()) << output_of("xwininfo -root -tree 2>/dev/null");
    // The caption, and the version and build lines at the bottom right
    // (the loading texts at the left change as the program goes on).
    for (const char* part : {"300x26+111+90", "330x62+150+286"}) {
      const std::string shot = tree.t.at(std::string("splash_") + part + ".png");
      run("import -window " + splash + " -crop " + part + " +repage '" + shot + "' 2>/dev/null");
      shots.push_back(build_dir() + "/screenshots/splash_" + language + "_" + part + ".png");
      run("mkdir -p '" + build_dir() + "/screenshots' && cp '" + shot + "' '" + shots.back() + "'");
    }
    tree.t.file("go", "");
    ASSERT_TRUE(tarvel.wait_report("shown ")) << tree.report();
    EXPECT_EQ(tarvel.wait_exit(), 0) << tree.report();
  }
  ASSERT_EQ(shots.size(), 4u);
  for (std::size_t i = 0; i < 2; ++i) {
    // Lines were drawn there: more than the picture's few colours.
    EXPECT_GT(std::atoi(output_of("identify -format '%k' '" + shots[i] + "' 2>/dev/null").c_str()), 20) << shots[i];
    EXPECT_EQ(output_of("compare -metric AE '" + shots[i] + "' '" + shots[i + 2] + "' null: 2>&1"), "0")
        << shots[i] << " and " << shots[i + 2];
  }
}

}  // namespace tarvel_startup_test
