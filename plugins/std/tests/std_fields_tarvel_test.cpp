// What Tarvel's fields make of what a person types, under Xvfb with a
// window manager: a table of typed texts, what each field then holds
// (copied out of it) and the word it says under itself when it refuses a
// key; and the boxes OK gives for what a field cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/tarvel_run.h"
#include "kernel/foundation/tests/oracle_tool.h"
#include "plugins/std/tests/std_tarvel_pictures.h"

namespace std_fields_tarvel_test {

namespace {

using namespace tarvel_test;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms * wait_scale)); }
void xdo(const std::string& args) { run("timeout 10 xdotool " + args + " 2>/dev/null"); }
void click(const std::string& window, int x, int y) {
  xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// The menu titles on the menu bar, by their places in the frame.
enum class menu { file = 18, favourites = 165, tools = 229 };

// What the focused field holds, copied out of it as a person would: the
// clipboard first holds a mark that an empty field leaves there.
std::string field_text() {
  run("printf '<none>' | timeout 5 xclip -loops 1 -selection clipboard 2>/dev/null");
  pause(100);
  xdo("key ctrl+a ctrl+c");
  pause(300);
  const std::string text = output_of("timeout 5 xclip -o -selection clipboard 2>/dev/null");
  return text == "<none>" ? std::string() : text;
}

// The word a field shows under itself: the tip window names itself with
// it. Empty when none shows (looked for up to `ms`).
std::string tip_shown(int ms) {
  std::string name;
  poll_until(ms, 100, [&] {
    for (const std::string& w : windows_titled("Please enter.*")) {
      name = output_of("timeout 5 xdotool getwindowname " + w + " 2>/dev/null");
      if (!name.empty()) return true;
    }
    return false;
  });
  return name;
}

// Legend settings from the legend pane's caption menu (its button at the
// frame's right edge), once shown; empty when it did not come. A click or
// keys the loaded program lost are given again.
std::string open_legend_settings(const std::string& frame) {
  const std::string width = output_of("timeout 5 xdotool getwindowgeometry --shell " + frame +
                                      " 2>/dev/null | sed -n 's/^WIDTH=//p'");
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::string> before = program_windows();
    click(frame, std::atoi(width.c_str()) - 12, 110);
    const std::string caption_menu = new_program_window(before, 3000);
    if (caption_menu.empty()) continue;
    pause(500);
    xdo("key --delay 150 Down Down Return");
    const std::string settings = window_titled("Legend settings");
    if (!settings.empty()) return settings;
    if (!window_viewable("", caption_menu)) return window_titled("Legend settings", "", 20000);
    xdo("key Escape");
    window_closed(caption_menu);
  }
  return "";
}

// A typed text and what the field makes of it.
struct typed_row {
  const char* typed;
  const char* kept;  // what the field holds then
  const char* says;  // the tip under it, empty for none
};

// Types each row into the field (made empty first) that `focus` gives the
// keys, and looks at what it holds and says; `leave` then ends the row (an
// in-place editor cancelled, so that the next row starts from the value
// kept).
void type_rows(const char* field, const std::function<void()>& focus, const std::vector<typed_row>& rows,
               const std::function<void()>& leave = [] {}) {
  for (const typed_row& r : rows) {
    SCOPED_TRACE(std::string(field) + ": " + r.typed);
    focus();
    pause(400);
    xdo("key ctrl+a BackSpace");
    // Characters the keyboard map lacks are typed through a key remapped
    // for each: slowly, or the program reads one with the map before (the
    // more so in a sanitized build).
    const std::string typed = r.typed;
    const bool ascii = std::all_of(typed.begin(), typed.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const int delay = ascii ? 80 : 300 * wait_scale;
    xdo("type --delay " + std::to_string(delay) + " -- '" + typed + "'");
    EXPECT_EQ(tip_shown(*r.says ? 3000 : 300), r.says);
    EXPECT_EQ(field_text(), r.kept);
    leave();
  }
}

// Tarvel with the std plug-in, a favourite and the home folder of the test,
// on the test's display with a window manager.
class StdFieldsInTarvel : public testing::Test {
 protected:
  void SetUp() override {
    if (!kelo_test::tool_present("xclip")) GTEST_SKIP() << "xclip is not installed";
    ASSERT_TRUE(wm.ready());
    add_plugins(tree, {{"std", KELO_STD_PLUGIN}});
    tree.t.dir("home");
    // Both languages offered, as the shipped configuration does: the
    // settings list the language last.
    std::string conf = tree.t.read("conf/Tarvel.xml");
    const std::string offered = "<UILanguages>ENG</UILanguages>";
    ASSERT_NE(conf.find(offered), std::string::npos);
    tree.t.file("conf/Tarvel.xml", conf.replace(conf.find(offered), offered.size(), "<UILanguages>JPN,ENG</UILanguages>"));
    tree.t.dir("user/data/Tarvel");
    tree.t.file("user/data/Tarvel/Tarvel.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration><favorites>"
                "<favorite name=\"Castle\" location=\"49.611,6.131,6390000\" tilt=\"30\" heading=\"0\" fovy=\"60\""
                " textureCategory=\"\" vectorCategory=\"\" demLevel=\"-1\" surfaceAlpha=\"1\" zScale=\"1\"/>"
                "</favorites></configuration>\n");
    tarvel = std::make_unique<process>(tree, std::vector<std::string>{},
                                       std::vector<std::string>{"HOME=" + tree.t.at("home")});
    ASSERT_TRUE(tarvel->started());
    frame = window_titled(".*Tarvel.*", "", 60000);
    ASSERT_FALSE(frame.empty());
    ASSERT_NE(steady_picture_of(frame, "std_fields_frame"), nullptr);
  }
  void choose(menu title, const std::string& moves) { EXPECT_TRUE(choose_from_menu(frame, int(title), moves)); }
  void close(const std::string& window) { EXPECT_TRUE(press_until_closed(window, "Escape")) << "Escape left it open"; }
  // Enter in the field: a box titled as the program comes and is answered,
  // and the dialog stays.
  void refused_on_ok(const std::string& dialog, const char* what) {
    const std::vector<std::string> before = program_windows();
    xdo("key Return");
    const std::string box = new_window_titled("Tarvel", before, 5000);
    EXPECT_FALSE(box.empty()) << what << " was taken without a word";
    if (!box.empty()) {
      EXPECT_TRUE(press_until_closed(box, "Return"));
    }
    EXPECT_TRUE(window_viewable("", dialog)) << what << " closed the dialog";
  }
  void exit_program() {
    choose(menu::file, "Up");
    EXPECT_EQ(tarvel->wait_exit(30000), 0) << tree.output();
  }

  window_manager wm;
  install_tree tree{"<maximized>false</maximized>", {"std"}};
  std::unique_ptr<process> tarvel;
  std::string frame;
};

// The fields the people who tried the program met: a key the field
// refuses is refused with what the field takes, and the keys typed on
// after it are refused too; full-width digits are digits; Enter right after
// a refusal answers it, and OK refuses what the field cannot take with a
// box rather than taking another value.
TEST_F(StdFieldsInTarvel, TypedValuesAreTakenOrRefusedWithWhatTheFieldTakes) {
  // The legend pane's Legend settings, Add...: the value of a land-use
  // item. The refused key leaves what was typed before it, never 145.
  const std::string settings = open_legend_settings(frame);
  ASSERT_FALSE(settings.empty()) << "no legend settings";
  click(settings, 189, 637);
  const std::string item = window_titled("Item settings", settings);
  ASSERT_FALSE(item.empty()) << "Add... opened no item editor";
  type_rows("legend value", [&] { click(item, 150, 65); },
            {{"14.5", "14", "Please enter an integer between 0 and 255."},
             {"0.5", "0", "Please enter an integer between 0 and 255."},
             {"-3", "", "Please enter an integer between 0 and 255."},
             {"\uFF12\uFF15", "25", ""}});
  click(item, 150, 65);
  xdo("key ctrl+a BackSpace type --delay 80 300");
  refused_on_ok(item, "a land-use class of 300");
  close(item);
  close(settings);

  // Tools > Go to latitude and longitude, Degrees: the latitude.
  choose(menu::tools, "Down Down Down Down");
  const std::string jump = window_titled("Go to latitude and longitude");
  ASSERT_FALSE(jump.empty());
  click(jump, 212, 30);
  pause(1000);
  type_rows("latitude", [&] { click(jump, 200, 77); },
            {{"12.3.4", "12.3", "Please enter a number between -90 and 90."},
             {"\uFF13\uFF15\uFF0E\uFF16", "35.6", ""},
             {"\uFF0D\uFF13\uFF15", "-35", ""},
             {"1e5", "1", "Please enter a number between -90 and 90."}});
  // Enter right after the refusal answers it; the dialog stays.
  click(jump, 200, 77);
  xdo("key ctrl+a BackSpace type --delay 80 12.3.4");
  ASSERT_FALSE(tip_shown(3000).empty());
  xdo("key Return");
  pause(500);
  EXPECT_TRUE(window_viewable("", jump)) << "Enter after a refused key took the field";
  EXPECT_TRUE(tip_shown(300).empty()) << "Enter left the tip";
  xdo("key ctrl+a BackSpace type --delay 80 95");
  refused_on_ok(jump, "95 degrees north");
  close(jump);

  // Tools > Settings, Display, the last rows: the building rows of the
  // list, edited in place.
  choose(menu::tools, "Up");
  const std::string display = window_titled("Settings");
  ASSERT_FALSE(display.empty());
  click(display, 70, 53);
  pause(500);
  click(display, 250, 70);
  xdo("key --delay 200 End");
  const auto cancel = [] {
    xdo("key Escape");
    pause(300);
  };
  type_rows("buildings hidden from level", [&] { click(display, 420, 267); },
            {{"-7", "", "Please enter an integer between 0 and 15."}, {"\uFF11\uFF12", "12", ""}}, cancel);
  type_rows("building height", [&] { click(display, 420, 307); },
            {{"1e3", "1", "Please enter an integer between 0 and 10."}}, cancel);
  // Cancel (the list keeps Escape for its rows).
  click(display, 517, 519);
  EXPECT_TRUE(window_closed(display)) << "Cancel left the settings open";

  // Favourites > Organise favourites: the altitude.
  choose(menu::favourites, "Down Down");
  const std::string favourites = window_titled("Organise favourites");
  ASSERT_FALSE(favourites.empty());
  click(favourites, 170, 200);
  xdo("key ctrl+a BackSpace type --delay 50 99999999999");
  refused_on_ok(favourites, "an altitude of 99999999999");
  close(favourites);

  exit_program();
}

}  // namespace

}  // namespace std_fields_tarvel_test
