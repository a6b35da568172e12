// Tarvel's online maps on a system without a desktop, under Xvfb with a
// window manager: the desktop's opener (xdg-open) then runs the browser
// itself and ends only when the browser does. The program answers the user
// all that while, and says there is no web browser once the opener fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/tarvel_run.h"
#include "kernel/foundation/tests/oracle_tool.h"
#include "kernel/foundation/tests/scope_end.h"
#include "plugins/std/tests/std_tarvel_pictures.h"

namespace std_online_map_tarvel_test {

namespace {

using namespace tarvel_test;

// Places of the menu titles on the frame's menu bar.
constexpr int file_menu = 18, tools_menu = 229;

// A browser that notes the address it was given, runs until the test
// tells it to end (a minute at most) and then fails, as one that cannot
// show the page does; xdg-open then tries the browsers it knows, finds
// none and ends with its "no method available" status (3).
constexpr const char* fake_browser =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "echo $$ > \"$here/pid\"\n"
    "echo \"$1\" > \"$here/asked\"\n"
    "i=0\n"
    "while [ ! -e \"$here/end\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
    "exit 1\n";

// True once the file is there (10 s at most).
bool appears(const kelo_test::temp_tree& t, const std::string& name) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(10000 * wait_scale);
  while (!t.exists(name)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Whether the process runs (is there and has not ended).
bool running(const std::string& pid) {
  const std::string stat = output_of("cat /proc/" + pid + "/stat 2>/dev/null");
  const std::size_t end = stat.rfind(')');
  return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] != 'Z';
}

TEST(StdOnlineMapInTarvel, ProgramAnswersWhileTheBrowserRunsAndReportsItsFailure) {
  if (!kelo_test::tool_present("xdg-open")) GTEST_SKIP() << "xdg-open is not installed";
  window_manager wm;
  ASSERT_TRUE(wm.ready());
  install_tree tree{"<maximized>false</maximized>", {"std"}};
  add_plugins(tree, {{"std", KELO_STD_PLUGIN}});
  tree.t.file("browser/x-www-browser", fake_browser);
  ::chmod(tree.t.at("browser/x-www-browser").c_str(), 0755);
  // The browser ends with the test, however it ends.
  kelo_test::at_scope_end end_browser([&tree] { tree.t.file("browser/end", ""); });
  // No desktop: the opener's generic path with the browsers it knows by name.
  process tarvel(tree, {},
                 {"PATH=" + tree.t.at("browser") + ":/usr/bin:/bin", "BROWSER=", "DE=", "KDE_FULL_SESSION=",
                  "GNOME_DESKTOP_SESSION_ID=", "MATE_DESKTOP_SESSION_ID=", "DESKTOP_SESSION=",
                  "DBUS_SESSION_BUS_ADDRESS=disabled:"});
  ASSERT_TRUE(tarvel.started());
  const std::string frame = window_titled(".*Tarvel.*", "", 60000);
  ASSERT_FALSE(frame.empty()) << tree.output();

  // Tools > Online maps > OpenStreetMap.
  ASSERT_TRUE(choose_from_menu(frame, tools_menu, "Up Up Right"));
  ASSERT_TRUE(appears(tree.t, "browser/asked")) << "the browser was not started";
  EXPECT_EQ(tree.t.read("browser/asked").rfind("https://", 0), 0u) << tree.t.read("browser/asked");

  // While the browser runs, the program opens its settings and closes them.
  const std::string browser = output_of("cat '" + tree.t.at("browser/pid") + "'");
  ASSERT_TRUE(running(browser)) << "the browser ended at once";
  EXPECT_TRUE(choose_from_menu(frame, tools_menu, "Up")) << "the menu does not open while the browser runs";
  const std::string settings = window_titled("Settings");
  EXPECT_FALSE(settings.empty()) << "the settings do not open while the browser runs";
  if (!settings.empty()) {
    run("timeout 10 xdotool windowfocus --sync " + settings + " key Escape 2>/dev/null");
    EXPECT_TRUE(window_gone("Settings"));
  }
  EXPECT_TRUE(running(browser)) << "the browser ended while the program was used";

  // The browser gives up: the opener finds no other and fails; the
  // program shows the address to copy.
  end_browser.now();
  const std::string box = window_titled("Tarvel", frame);
  ASSERT_FALSE(box.empty()) << "no box after the browser ended\n" << tree.output();
  // The message and the address to copy, as reviewed.
  EXPECT_TRUE(picture_matches(box, "no_browser", 0.02));
  run("timeout 10 xdotool windowfocus --sync " + box + " key Escape 2>/dev/null");
  EXPECT_TRUE(window_closed(box)) << "the box stayed";
  ASSERT_TRUE(choose_from_menu(frame, file_menu, "Up"));
  EXPECT_EQ(tarvel.wait_exit(30000), 0) << tree.output();
}

}  // namespace

}  // namespace std_online_map_tarvel_test
