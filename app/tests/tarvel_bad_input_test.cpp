// Tarvel given bad input, answered from outside as a person would: a
// configuration that is not well-formed, a dataset folder that is not
// there (the folder dialog cancelled at first start), a plug-in that
// cannot make its windows, an X server without OpenGL. Each shows one box,
// ends with a non-zero exit code and without a crash; the main frame never
// shows. A plug-in file that does not load is skipped with a log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/tarvel_run.h"

namespace tarvel_bad_input_test {

using namespace tarvel_test;

namespace {

// The process's end as it was: no signal, no core file left anywhere near.
void expect_clean_failure(process& p, const install_tree& tree, int code) {
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1) << "still running";
  EXPECT_FALSE(p.signaled());
  EXPECT_FALSE(p.dumped_core());
  for (const char* place : {"", "bin"})
    for (const auto& entry : std::filesystem::directory_iterator(tree.t.at(place)))
      EXPECT_NE(entry.path().filename().string().rfind("core", 0), 0u) << entry.path();
  EXPECT_EQ(tree.report().find("shown "), std::string::npos) << "no frame\n" << tree.report();
}

}  // namespace

TEST(TarvelBadInput, OneBoxAndANonZeroExit) {
  server_without_gl noGl;
  ASSERT_FALSE(noGl.display().empty()) << "a second X server";
  const struct {
    const char* what;
    std::string settings;
    std::string brokenConfig;       // replaces conf/Tarvel.xml when set
    std::vector<std::string> env;   // of the program
    std::string key;                // answers the box
    std::string display;            // "" the test's
    bool modules;                   // the modules were asked to make their windows
  } rows[] = {
      {"configuration not well-formed", "", "<configuration><settings></configuration>", {}, "Return", "", false},
      {"dataset folder not there: the folder dialog cancelled",
       "<dataset>/nonexistent/folder/dataset.ini</dataset>", "", {}, "Escape", "", false},
      {"a plug-in that cannot make its windows", "", "", {"TARVEL_PROBE_FAIL=1"}, "Return", "", true},
      {"no OpenGL", "", "", {"DISPLAY=" + noGl.display()}, "Return", noGl.display(), false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    install_tree tree(r.settings, {"std", "tarvelprobe"}, r.settings.empty());
    if (!r.brokenConfig.empty()) tree.t.file("conf/Tarvel.xml", r.brokenConfig);
    process tarvel(tree, {}, r.env);
    ASSERT_TRUE(tarvel.started());
    EXPECT_EQ(answer_boxes(tarvel, r.key, r.display), 1) << tree.output();
    expect_clean_failure(tarvel, tree, tarvel.wait_exit(10000));
    EXPECT_EQ(tree.report().find("create ") != std::string::npos, r.modules) << tree.report();
  }
}

TEST(TarvelBadInput, PlugInThatDoesNotLoadIsSkipped) {
  install_tree tree("", {"std", "broken", "tarvelprobe"});
  tree.t.file("bin/broken64f.plg", "not a library");
  process tarvel(tree, {}, {"TARVEL_PROBE_CLOSE=1"});
  ASSERT_TRUE(tarvel.started());
  EXPECT_TRUE(tarvel.wait_report("shown ")) << tree.output();
  EXPECT_EQ(tarvel.wait_exit(), 0);
  const std::string log = tree.output();
  EXPECT_NE(log.find("plug-in " + tree.t.at("bin/broken64f.plg") + " skipped"), std::string::npos) << log;
  EXPECT_NE(log.find("plug-in " + tree.t.at("bin/std64f.plg") + " skipped"), std::string::npos) << log;
}

}  // namespace tarvel_bad_input_test
