// Tarvel's dialogs and choosers as a person meets them, under Xvfb with a
// window manager: chosen from the menus with the keyboard, looked at
// (titles, places, sizes, reviewed pictures) and closed again.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/tarvel_run.h"
#include "plugins/std/tests/std_tarvel_pictures.h"

namespace std_dialogs_tarvel_test {

namespace {

namespace fs = std::filesystem;
using namespace tarvel_test;

// Between looks of a poll, and where a click must reach the program before
// the keys that follow it (nothing on the screen tells when it has).
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms * wait_scale)); }
void xdo(const std::string& args) { run("timeout 10 xdotool " + args + " 2>/dev/null"); }

struct geometry {
  int x = 0, y = 0, w = 0, h = 0;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};

// A window's place and size on the screen.
geometry geometry_of(const std::string& window) {
  geometry g;
  std::istringstream in(output_of("timeout 5 xdotool getwindowgeometry --shell " + window + " 2>/dev/null | tr '\\n' ' '"));
  for (std::string field; in >> field;) {
    const std::size_t eq = field.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = field.substr(0, eq);
    const int value = std::atoi(field.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.w = value;
    if (key == "HEIGHT") g.h = value;
  }
  return g;
}

// The menu titles on the menu bar, by their places in the frame.
enum class menu { file = 18, edit = 56, view = 100, favourites = 165, tools = 229 };

// The bar of value boxes in the frame's client area (below the menu bar
// and the first tool bar).
constexpr int value_bar_top = 50, value_bar_width = 360, value_bar_height = 30;

// The drop button of the transparency box on that bar, in the frame.
constexpr struct {
  int x, y;
} transparency_button{376, value_bar_top + value_bar_height / 2};

// The Delete button of Organise favourites, in the dialog.
constexpr struct {
  int x, y;
} delete_button{383, 357};

// The OK button of Settings, in the dialog.
constexpr struct {
  int x, y;
} ok_button{420, 519};

// The legend pane's caption button, from the frame's right edge, and the
// New... button of Legend settings, in the dialog.
constexpr struct {
  int right, y;
} legend_caption_button{12, 110};
constexpr struct {
  int x, y;
} new_pattern_button{370, 90}, import_button{370, 215}, export_button{370, 247}, add_item_button{189, 637};
// The item list's heading and first rows in Legend settings ("WxH+X+Y").
const std::string item_list = "388x92+25+278";
// The value and text fields of the item editor, in the dialog.
constexpr struct {
  int x, y;
} value_field{150, 65}, text_field{150, 137};

// Tarvel with the std plug-in, its user configuration and the home folder
// of the test, on the test's display with a window manager.
class StdDialogsInTarvel : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wm.ready());
    add_plugins(tree, {{"std", KELO_STD_PLUGIN}});
    tree.t.dir("home");
  }
  // Starts the program; true once its frame shows.
  bool start(std::vector<std::string> env = {}) {
    env.push_back("HOME=" + tree.t.at("home"));
    tarvel = std::make_unique<process>(tree, std::vector<std::string>{}, env);
    if (!tarvel->started()) return false;
    frame = window_titled(".*Tarvel.*", "", 60000);
    if (frame.empty()) return false;
    // Its panes and bars laid out.
    return steady_picture_of(frame, "std_dialogs_frame") != nullptr;
  }
  // Chooses a menu entry: a click on the menu's title, then the keys that
  // move to the entry (Down from the top, Up from the bottom), then Return.
  void choose(menu title, const std::string& moves) {
    EXPECT_TRUE(choose_from_menu(frame, int(title), moves));
  }
  void close(const std::string& window) { EXPECT_TRUE(press_until_closed(window, "Escape")) << "Escape left it open"; }
  // The dialog as a person sees it, against its reviewed picture.
  void look_at(const std::string& window, const std::string& name, double share = 0.02,
               const std::string& part = "") {
    EXPECT_TRUE(picture_matches(window, name, share, part));
  }
  // The program still answers and ends with status 0 on File > Exit.
  void exit_program() {
    choose(menu::file, "Up");
    EXPECT_EQ(tarvel->wait_exit(30000), 0) << tree.output();
  }

  window_manager wm;
  install_tree tree{"<maximized>false</maximized>", {"std"}};
  std::unique_ptr<process> tarvel;
  std::string frame;
};

// The user's configuration with one favourite, "Castle".
void keep_one_favourite(install_tree& tree) {
  tree.t.dir("user/data/Tarvel");
  tree.t.file("user/data/Tarvel/Tarvel.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration><favorites>"
              "<favorite name=\"Castle\" location=\"49.611,6.131,6390000\" tilt=\"30\" heading=\"0\" fovy=\"60\""
              " textureCategory=\"\" vectorCategory=\"\" demLevel=\"-1\" surfaceAlpha=\"1\" zScale=\"1\"/>"
              "</favorites></configuration>\n");
}

TEST_F(StdDialogsInTarvel, OrganiseFavouritesIsTitledAsItsMenuEntryAndShowsDegrees) {
  keep_one_favourite(tree);
  ASSERT_TRUE(start());
  choose(menu::favourites, "Down Down");
  const std::string dialog = window_titled("Organise favourites");
  ASSERT_FALSE(dialog.empty()) << "no dialog titled as the menu entry";
  look_at(dialog, "organise_favourites");
  close(dialog);
  exit_program();
}

// The last favourite deleted in the dialog: no empty band of tabs, every
// field empty and greyed (the boxes without their old choice), OK and Cancel
// still there.
TEST_F(StdDialogsInTarvel, OrganiseFavouritesAfterTheLastIsDeletedShowsNoFavourite) {
  keep_one_favourite(tree);
  ASSERT_TRUE(start());
  choose(menu::favourites, "Down Down");
  const std::string dialog = window_titled("Organise favourites");
  ASSERT_FALSE(dialog.empty());
  look_at(dialog, "organise_favourites");
  const std::vector<std::string> before = program_windows();
  xdo("mousemove --window " + dialog + " " + std::to_string(delete_button.x) + " " + std::to_string(delete_button.y) +
      " click 1");
  xdo("mousemove 5 1000");
  const std::string asked = new_window_titled("Tarvel", before);
  ASSERT_FALSE(asked.empty()) << "Delete asked nothing";
  // The question names the favourite in quotes, once.
  look_at(asked, "delete_favourite_question");
  // Yes (Return) until no new window of that title is left: the box may come
  // as more than one window, and a key sent before it takes the focus is lost.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(20000 * wait_scale);
  for (std::string question; !(question = new_window_titled("Tarvel", before, 0)).empty();) {
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "the question stayed";
    press_until_closed(question, "Return", 2000);
  }
  look_at(dialog, "organise_favourites_none", 0.0005);
  // The keys still reach the dialog, though the field that had them is greyed.
  close(dialog);
  exit_program();
}

// Dialogs over a frame moved off the screen's centre: centred on it (or on
// the dialog that asks), every page of the settings tree showing when
// chosen, and Escape closing a dialog also after an error box.
TEST_F(StdDialogsInTarvel, SettingsOpenCentredOnTheFrameWithThePageShownChosen) {
  // Both languages offered, as the shipped configuration does; the system's
  // (C) makes the interface English.
  std::string conf = tree.t.read("conf/Tarvel.xml");
  const std::string offered = "<UILanguages>ENG</UILanguages>";
  ASSERT_NE(conf.find(offered), std::string::npos);
  tree.t.file("conf/Tarvel.xml", conf.replace(conf.find(offered), offered.size(), "<UILanguages>JPN,ENG</UILanguages>"));
  ASSERT_TRUE(start());
  const auto centred_on = [](const std::string& owner, const std::string& window) {
    const geometry o = geometry_of(owner), w = geometry_of(window);
    EXPECT_NEAR(w.cx(), o.cx(), 40) << "owner " << o.x << "," << o.y << " window " << w.x << "," << w.y;
    EXPECT_NEAR(w.cy(), o.cy(), 60) << "owner " << o.x << "," << o.y << " window " << w.x << "," << w.y;
  };
  xdo("windowmove " + frame + " 300 100");
  for (int i = 0; i < 50 && std::abs(geometry_of(frame).x - 300) > 10; ++i) pause(100);
  // Moved, and off the screen's centre by more than the checks allow: a
  // dialog centred on the screen must not pass for one centred on the frame.
  const geometry moved = geometry_of(frame);
  ASSERT_NEAR(moved.x, 300, 10) << "the frame did not move";
  ASSERT_NEAR(moved.y, 100, 60) << "the frame did not move";  // below the window manager's title
  geometry screen;
  std::istringstream(output_of("timeout 5 xdotool getdisplaygeometry 2>/dev/null")) >> screen.w >> screen.h;
  ASSERT_GT(std::abs(moved.cx() - screen.cx()), 40) << "the frame is " << moved.w << "x" << moved.h;
  choose(menu::tools, "Up");
  const std::string dialog = window_titled("Settings");
  ASSERT_FALSE(dialog.empty());
  look_at(dialog, "settings");
  centred_on(frame, dialog);
  // The tree has the keys: Folders, then Layers, which shows as itself
  // (no layers loaded) rather than leaving the folder page beside it.
  xdo("key --delay 200 Down Down");
  look_at(dialog, "settings_layers", 0.001);
  // Back on Display, its last row is within reach: the language, English
  // now, Japanese chosen from its list (F4 opens it), and OK tells that
  // the choice waits for the next start.
  xdo("key --delay 200 Up Up");
  xdo("mousemove --window " + dialog + " 250 70 click 1");
  xdo("key --delay 200 End");
  look_at(dialog, "settings_language", 0.001);
  // A light elevation out of its range is put back, and a box says what
  // the row takes, in the words of the jump dialog.
  std::vector<std::string> before = program_windows();
  xdo("mousemove --window " + dialog + " 420 228 click 1");
  xdo("key ctrl+a type --delay 50 999");
  xdo("key Return");
  const std::string refusal = new_window_titled("Tarvel", before);
  ASSERT_FALSE(refusal.empty()) << "999 was put back without a word";
  look_at(refusal, "settings_light_999", 0.001);
  EXPECT_TRUE(press_until_closed(refusal, "Return"));
  look_at(dialog, "settings_language_light_kept", 0.001);
  xdo("mousemove --window " + dialog + " 250 70 click 1");
  xdo("key --delay 200 End");
  xdo("key --delay 300 F4 Up Return");
  look_at(dialog, "settings_language_chosen", 0.001);
  before = program_windows();
  xdo("mousemove --window " + dialog + " " + std::to_string(ok_button.x) + " " + std::to_string(ok_button.y) +
      " click 1");
  const std::string note = new_window_titled("Tarvel", before);
  ASSERT_FALSE(note.empty()) << "no word that the language waits for the next start";
  EXPECT_TRUE(press_until_closed(note, "Return"));
  EXPECT_TRUE(window_closed(dialog)) << "OK left the settings open";

  choose(menu::tools, "Down Down Down Down");
  const std::string jump = window_titled("Go to latitude and longitude");
  ASSERT_FALSE(jump.empty());
  centred_on(frame, jump);
  // 95 degrees north on the Degrees tab: refused with a box over the dialog.
  // The page and the typed figure as reviewed: a click that missed the tab
  // or the field would also end in a refusal.
  xdo("mousemove --window " + jump + " 212 30 click 1");
  look_at(jump, "jump_degrees", 0.002);
  xdo("mousemove --window " + jump + " 200 77 click 1");
  xdo("key ctrl+a type --delay 50 95");
  look_at(jump, "jump_95", 0.0005);
  before = program_windows();
  xdo("key Return");
  const std::string box = new_window_titled("Tarvel", before);
  ASSERT_FALSE(box.empty()) << "95 degrees north was taken";
  centred_on(jump, box);
  EXPECT_TRUE(press_until_closed(box, "Return"));
  close(jump);
  exit_program();
  // The choice is kept where the next start reads it.
  EXPECT_NE(tree.t.read("user/data/Tarvel/Tarvel.xml").find("<UILanguage>JPN</UILanguage>"), std::string::npos);
}

TEST_F(StdDialogsInTarvel, FileChoosersSayWhatTheyOpenAndShowTheirColumns) {
  ASSERT_TRUE(start());
  struct chooser {
    const char* moves;  // from the File menu's first entry
    const char* title;
    const char* types;  // the reviewed picture of its file types and buttons
  };
  for (const chooser& c : {chooser{"Down Down", "Open KML", "chooser_kml"},
                           chooser{"Down Down Down", "Open Shapefile", "chooser_shapefile"},
                           chooser{"Down Down Down Down", "Open point data", "chooser_point_data"}}) {
    choose(menu::file, c.moves);
    const std::string dialog = window_titled(c.title);
    ASSERT_FALSE(dialog.empty()) << "no chooser titled " << c.title;
    // Wide enough for the name, size, type and date columns of the list.
    const geometry g = geometry_of(dialog);
    EXPECT_GE(g.w, 800) << c.title;
    // Its bottom right corner; the list shows the folder the program runs
    // in, which differs between checkouts.
    EXPECT_TRUE(picture_matches(dialog, c.types, 0.0001,
                                "400x100+" + std::to_string(g.w - 400) + "+" + std::to_string(g.h - 100)));
    close(dialog);
    ASSERT_TRUE(window_gone(c.title)) << c.title << " stayed open";
  }
  exit_program();
}

TEST_F(StdDialogsInTarvel, OnlineMapWithoutABrowserShowsItsAddressToCopy) {
  // The desktop's opener finds no browser, as xdg-open does (status 3); it
  // notes the address it was given.
  tree.t.dir("opener");
  tree.t.file("opener/xdg-open", "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/asked\"\nexit 3\n");
  ::chmod(tree.t.at("opener/xdg-open").c_str(), 0755);
  ASSERT_TRUE(start({"PATH=" + tree.t.at("opener") + ":/usr/bin:/bin"}));
  choose(menu::tools, "Up Up Right");
  const std::string box = window_titled("Tarvel", frame);
  ASSERT_FALSE(box.empty()) << "no box about the missing browser";
  look_at(box, "no_browser");
  ASSERT_TRUE(tree.t.exists("opener/asked"));
  EXPECT_EQ(tree.t.read("opener/asked").rfind("https://", 0), 0u) << tree.t.read("opener/asked");
  close(box);
  exit_program();
}

// The scale, z-scale and transparency boxes of the second bar: each value
// centred in its box, level with its label. The transparency's slider,
// dropped from its button, closes on Escape: the popup never takes the
// focus, so the key goes to the frame and the popup hears it first.
TEST_F(StdDialogsInTarvel, ToolBarBoxesShowTheirTextCentred) {
  ASSERT_TRUE(start());
  xdo("mousemove 5 1000");
  EXPECT_TRUE(picture_matches(frame, "value_bar", 0.02,
                              std::to_string(value_bar_width) + "x" + std::to_string(value_bar_height) + "+0+" +
                                  std::to_string(value_bar_top)));
  const std::vector<std::string> before = program_windows();
  xdo("mousemove --window " + frame + " " + std::to_string(transparency_button.x) + " " +
      std::to_string(transparency_button.y) + " click 1");
  const std::string slider = new_program_window(before, 5000);
  ASSERT_FALSE(slider.empty()) << "no slider dropped";
  xdo("key Escape");
  EXPECT_TRUE(window_closed(slider, 5000)) << "Escape left the slider open";
  exit_program();
}

// Point data with a header read in each interface language: the columns
// go by the header's names, the coordinate system by the name every dialog
// gives it; the coordinate-system dialog it opens ends under its buttons,
// with no box for a file it does not save. The pictures are the words'
// table: one row a language.
TEST_F(StdDialogsInTarvel, PointDataWordsInBothLanguages) {
  std::string conf = tree.t.read("conf/Tarvel.xml");
  const std::string offered = "<UILanguages>ENG</UILanguages>";
  ASSERT_NE(conf.find(offered), std::string::npos);
  tree.t.file("conf/Tarvel.xml", conf.replace(conf.find(offered), offered.size(), "<UILanguages>JPN,ENG</UILanguages>"));
  tree.t.file("home/pts.csv", "id,lat,lon,elev\n1,35.7100,139.8000,3\n2,35.6896,139.6917,40\n3,35.7148,139.7967,5\n");
  tree.t.dir("user/data/Tarvel");
  const struct {
    const char* language;
    const char* point_data;  // reviewed pictures
    const char* coordinate_system;
  } languages[] = {{"JPN", "point_data_words_ja", "coordinate_system_ja"},
                   {"ENG", "point_data_words_en", "coordinate_system_en"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    tree.t.file("user/data/Tarvel/Tarvel.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                           "<configuration><settings><UILanguage>") +
                                                   l.language + "</UILanguage></settings></configuration>\n");
    ASSERT_TRUE(start());
    // File > Open point data; the chooser takes the file's path.
    std::vector<std::string> before = program_windows();
    choose(menu::file, "Down Down Down Down");
    const std::string chooser = new_program_window(before);
    ASSERT_FALSE(chooser.empty());
    before = program_windows();
    // Typed from the home folder: the location box watches each folder the
    // typed text passes, and one as busy as /tmp leaves GLib holding the
    // names of files that other processes make and remove meanwhile, which
    // the leak check of a sanitized build then reports.
    xdo("key --delay 200 ctrl+l");
    xdo("type --delay 20 '~/pts.csv'");
    xdo("key Return");
    std::string dialog;
    for (int i = 0; i < 50 && dialog.empty(); ++i) {
      for (const std::string& w : program_windows())
        if (std::find(before.begin(), before.end(), w) == before.end() && w != chooser &&
            geometry_of(w).h > 500)
          dialog = w;
      pause(200);
    }
    ASSERT_FALSE(dialog.empty()) << "no point-data dialog";
    // Below the file's name, which differs between runs.
    const geometry g = geometry_of(dialog);
    EXPECT_TRUE(picture_matches(dialog, l.point_data, 0.002,
                                std::to_string(g.w) + "x" + std::to_string(g.h - 70) + "+0+70"));
    // "..." beside the coordinate system.
    before = program_windows();
    std::string cs;
    for (int i = 0; i < 5 && cs.empty(); ++i) {
      xdo("mousemove " + std::to_string(g.x + g.w - 140) + " " + std::to_string(g.y + 103) + " click 1");
      cs = new_program_window(before, 3000);
    }
    ASSERT_FALSE(cs.empty()) << "no coordinate-system dialog";
    look_at(cs, l.coordinate_system, 0.002);
    close(cs);
    close(dialog);
    exit_program();
  }
}

TEST_F(StdDialogsInTarvel, DocumentsFolderIsTheDesktopsOne) {
  // The desktop keeps the documents in a renamed folder.
  tree.t.file("user/config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  ASSERT_TRUE(start());
  EXPECT_TRUE(fs::is_directory(tree.t.at("home/Dokumente/Tarvel")));
  EXPECT_FALSE(fs::exists(tree.t.at("home/Documents")));
  exit_program();
}

// The screen's rectangle now, in a file of the test's tree.
std::string shot(install_tree& tree, const geometry& r, const std::string& name) {
  const std::string file = tree.t.at(name + ".png");
  run("import -window root -crop " + std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
      std::to_string(r.y) + " +repage '" + file + "' 2>/dev/null");
  return file;
}

// How many pixels of two pictures differ.
long differing(const std::string& a, const std::string& b) {
  return std::atol(output_of("compare -metric AE '" + a + "' '" + b + "' null: 2>&1").c_str());
}

// The screen's rectangle once two looks in a row agree (a repaint may still
// be on its way; 10 s at most).
std::string steady_shot(install_tree& tree, const geometry& r, const std::string& name) {
  std::string last = shot(tree, r, name + "_0"), now;
  int n = 0;
  poll_until(10000, 50, [&] {
    now = shot(tree, r, name + "_" + std::to_string(++n % 2));
    return differing(last, now) == 0 || (last = now, false);
  });
  return now;
}

// A menu the program opened: a new window of its own of a menu's kind (a
// tool tip or a dialog is none); empty when none came within 5 s.
std::string new_menu(const std::vector<std::string>& before) {
  std::string found;
  poll_until(5000, 20, [&] {
    for (const std::string& w : program_windows())
      if (std::find(before.begin(), before.end(), w) == before.end() &&
          output_of("xprop -id " + w + " _NET_WM_WINDOW_TYPE 2>/dev/null").find("_MENU") != std::string::npos) {
        found = w;
        return true;
      }
    return false;
  });
  return found;
}

// Measure distance running with two points placed: a click on a menu's
// title, or its key, opens that menu, and the map stays where it was while the pointer
// is on the menu bar and after the menu is closed. The tool keeps its
// points: a third click goes on with the line. The view probe reads the
// tool's guidance, the ground under the clicks and the length measured.
TEST_F(StdDialogsInTarvel, MenusOpenWhileAMapToolRuns) {
  add_plugins(tree, {{"viewprobe", KELO_VIEW_PROBE}});
  std::string config = tree.t.read("conf/Tarvel.xml");
  config.insert(config.find("</plugins>"), "<plugin>viewprobe</plugin>");
  tree.t.file("conf/Tarvel.xml", config);
  const std::string commands = tree.t.at("view-probe.txt");
  ASSERT_TRUE(start({"VIEW_PROBE_COMMANDS=" + commands}));
  ASSERT_TRUE(tarvel->wait_report("probe ready")) << tree.report();
  const auto ask = [&](const std::string& command, const std::string& prefix) {
    return ask_probe(tree, commands, *tarvel, command, prefix);
  };
  // The tool's guidance, once it says `text`.
  const auto guidance_says = [&](const std::string& text) -> ::testing::AssertionResult {
    std::string shown;
    if (poll_until(10000, 50, [&] { return (shown = ask("panel 0", "panel ")).find(text) != std::string::npos; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the guidance says \"" << shown << "\", not \"" << text << "\"";
  };
  choose(menu::tools, "Down");
  ASSERT_TRUE(guidance_says("Click the start point.")) << "Measure distance did not start";
  const geometry f = geometry_of(frame);
  // The middle of the map, where the earth is.
  const geometry map{f.x + f.w / 2 - 150, f.y + f.h / 2 - 150, 300, 300};
  geometry view;
  ASSERT_EQ(std::sscanf(ask("view", "view ").c_str(), "view %d %d %d %d", &view.x, &view.y, &view.w, &view.h), 4);
  // The ground under a point of the map, and a click there.
  struct spot {
    int dx, dy;
    double lat = 0, lon = 0;
  };
  std::vector<spot> spots{{-60, -30}, {40, 20}, {60, -40}};
  for (spot& p : spots)
    ASSERT_EQ(std::sscanf(ask("ground " + std::to_string(map.cx() + p.dx - view.x) + " " +
                                  std::to_string(map.cy() + p.dy - view.y),
                              "ground ")
                              .c_str(),
                          "ground %lf %lf", &p.lat, &p.lon),
              2);
  const auto click_map = [&](const spot& p) {
    xdo("mousemove " + std::to_string(map.cx() + p.dx) + " " + std::to_string(map.cy() + p.dy) + " click 1");
  };
  click_map(spots[0]);
  ASSERT_TRUE(guidance_says("or double-click to finish.")) << "the start point was not taken";
  click_map(spots[1]);
  ASSERT_TRUE(guidance_says("or press Enter to finish.")) << "the second point was not taken";
  // A click on the title, or its key (Alt+E).
  struct opening {
    menu title;
    const char* key;
  };
  for (const opening& o : {opening{menu::edit, ""}, opening{menu::view, ""}, opening{menu::edit, "alt+e"}}) {
    const menu title = o.title;
    // The title's place on the bar names its pictures.
    const std::string x = std::to_string(int(title));
    xdo("mousemove --window " + frame + " " + x + " 12");
    const std::string before_click = steady_shot(tree, map, "map_" + x + "_a");
    // A while with the pointer on the bar.
    pause(700);
    EXPECT_LT(differing(before_click, shot(tree, map, "map_" + x + "_b")), 50)
        << "the map moves while the pointer is on the menu bar (" << x << ")";
    const std::vector<std::string> before = program_windows();
    xdo(*o.key ? std::string("key ") + o.key : std::string("click 1"));
    const std::string opened = new_menu(before);
    EXPECT_FALSE(opened.empty()) << "no menu opened at " << x << " " << o.key << " while the tool runs";
    if (!opened.empty()) {
      steady_screenshot("std_menu_during_measure_" + x + ".png");  // for review
      xdo("key Escape");
      EXPECT_TRUE(window_closed(opened, 5000)) << "the menu stayed open";
    }
    EXPECT_LT(differing(before_click, steady_shot(tree, map, "map_" + x + "_c")), 50)
        << "the map moved for the menu (" << x << ")";
  }
  ASSERT_TRUE(guidance_says("or press Enter to finish.")) << "the tool lost its points to the menus";
  click_map(spots[2]);
  steady_screenshot("std_measure_after_menus.png");  // for review: three points, one line
  // Enter ends the line: its length is that of both legs.
  xdo("key Return");
  std::string shown;
  poll_until(10000, 100, [&] { return (shown = ask("panel 1", "panel ")).find_first_of("0123456789") != std::string::npos; });
  const std::size_t digit = shown.find_first_of("0123456789");
  ASSERT_NE(digit, std::string::npos) << "no length shown: " << shown;
  double measured = std::stod(shown.substr(digit));
  if (shown.find("km", digit) != std::string::npos) measured *= 1000;
  // Along the great circle: the points lie far apart on the whole globe.
  const auto apart = [](const spot& a, const spot& b) {
    constexpr double deg = 3.14159265358979323846 / 180;
    const double h = std::pow(std::sin((b.lat - a.lat) * deg / 2), 2) +
                     std::cos(a.lat * deg) * std::cos(b.lat * deg) * std::pow(std::sin((b.lon - a.lon) * deg / 2), 2);
    return 2 * std::asin(std::sqrt(h)) * 6371000.0;
  };
  const double legs = apart(spots[0], spots[1]) + apart(spots[1], spots[2]);
  EXPECT_NEAR(measured, legs, legs * 0.03) << shown << "; the first leg alone is " << apart(spots[0], spots[1]) << " m";
  xdo("key Escape");
  exit_program();
}

// Legend settings from the legend pane's caption menu, once shown; empty
// when it did not come.
std::string open_legend_settings(const std::string& frame) {
  const geometry f = geometry_of(frame);
  // A click the loaded program takes before the pane is done is made again,
  // and so are keys a menu lost because it had not yet taken the keyboard
  // (the menu is closed first).
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::string> before = program_windows();
    xdo("mousemove --window " + frame + " " + std::to_string(f.w - legend_caption_button.right) + " " +
        std::to_string(legend_caption_button.y) + " click 1");
    const std::string caption_menu = new_program_window(before, 3000);
    if (caption_menu.empty()) continue;
    pause(500);
    xdo("key --delay 150 Down Down Return");
    const std::string settings = window_titled("Legend settings");
    if (!settings.empty()) return settings;
    // The menu took the keys: the dialog is only slow to come.
    if (!window_viewable("", caption_menu)) return window_titled("Legend settings", "", 20000);
    xdo("key Escape");
    window_closed(caption_menu);
  }
  return "";
}

// Clicks a button of the dialog and returns the dialog it opens, titled so.
std::string dialog_behind(const std::string& dialog, int x, int y, const std::string& title) {
  xdo("mousemove --window " + dialog + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  return window_titled(title, dialog);
}

// Types the path of a file in the program's home folder into a chooser and
// takes it: typed again while the chooser stays (keys sent before it takes
// them are lost). True once it closed. The path is typed from "~/": typed in
// full, its completion would list /tmp on the way, and the toolkit never
// frees the names it keeps of a listed file that another program removes
// meanwhile, which the leak checker reports when the program ends.
bool choose_file(const std::string& chooser, const std::string& path) {
  const std::size_t home = path.rfind("/home/");
  if (home == std::string::npos) {
    ADD_FAILURE() << path << " is not in the home folder";
    return false;
  }
  const std::string typed = "~" + path.substr(home + 5);
  for (int i = 0; i < 5 && window_viewable("", chooser); ++i) {
    xdo("windowfocus --sync " + chooser + " key ctrl+a");
    xdo("type --delay 5 '" + typed + "'");
    xdo("key Return");
    if (window_closed(chooser, 3000)) return true;
  }
  return !window_viewable("", chooser);
}

// A pattern the user makes in Legend settings is kept as a pattern file
// (Export…) and comes back from it after a restart (Import…): exported
// again, the file is the same, and its items show in the list. Chosen in
// the legend pane, its items are the pane's rows (the view probe reads them:
// a picture of the pane shifts by a few pixels between runs).
TEST_F(StdDialogsInTarvel, LegendPatternExportedComesBackAfterARestart) {
  add_plugins(tree, {{"viewprobe", KELO_VIEW_PROBE}});
  std::string config = tree.t.read("conf/Tarvel.xml");
  config.insert(config.find("</plugins>"), "<plugin>viewprobe</plugin>");
  tree.t.file("conf/Tarvel.xml", config);
  const std::string commands = tree.t.at("view-probe.txt");
  ASSERT_TRUE(start());
  std::string settings = open_legend_settings(frame);
  ASSERT_FALSE(settings.empty()) << "no legend settings";
  const std::string editor = dialog_behind(settings, new_pattern_button.x, new_pattern_button.y, "Pattern settings");
  ASSERT_FALSE(editor.empty()) << "New... opened no pattern editor";
  xdo("windowfocus --sync " + editor + " key ctrl+a");
  xdo("type Depth");
  xdo("key Return");
  ASSERT_TRUE(window_closed(editor)) << "the pattern editor stayed";
  for (const char* item : {"1 Shallow", "2 Medium", "3 Deep"}) {
    const std::string adder = dialog_behind(settings, add_item_button.x, add_item_button.y, "Item settings");
    ASSERT_FALSE(adder.empty()) << "Add... opened no item editor";
    const std::string words(item);
    const auto type_at = [&](const auto& field, const std::string& text) {
      xdo("mousemove --window " + adder + " " + std::to_string(field.x) + " " + std::to_string(field.y) +
          " click 1 type '" + text + "'");
    };
    type_at(value_field, words.substr(0, 1));
    type_at(text_field, words.substr(2));
    xdo("key Return");
    ASSERT_TRUE(window_closed(adder)) << "the item " << item << " was not taken";
  }
  const std::string kept = tree.t.at("home/depth.legend"), again = tree.t.at("home/again.legend");
  std::string chooser = dialog_behind(settings, export_button.x, export_button.y, "Save As");
  ASSERT_FALSE(chooser.empty()) << "Export... opened no chooser";
  ASSERT_TRUE(choose_file(chooser, kept));
  ASSERT_TRUE(poll_until(5000, 100, [&] { return fs::exists(kept); })) << "nothing exported";
  const std::string items = output_of("xmllint --xpath 'count(/legendPattern/item)' '" + kept + "' 2>&1");
  EXPECT_EQ(items, "3") << tree.t.read("home/depth.legend");
  EXPECT_EQ(output_of("xmllint --xpath 'string(/legendPattern/@name)' '" + kept + "' 2>&1"), "Depth");
  xdo("key Return");  // OK
  EXPECT_TRUE(window_closed(settings)) << "OK left the settings open";
  exit_program();

  ASSERT_TRUE(start({"VIEW_PROBE_COMMANDS=" + commands}));
  ASSERT_TRUE(tarvel->wait_report("probe ready")) << tree.report();
  settings = open_legend_settings(frame);
  ASSERT_FALSE(settings.empty()) << "no legend settings after the restart";
  chooser = dialog_behind(settings, import_button.x, import_button.y, "Open");
  ASSERT_FALSE(chooser.empty()) << "Import... opened no chooser";
  ASSERT_TRUE(choose_file(chooser, kept));
  // The imported pattern's tab is the one shown: exported again, it is the
  // same pattern.
  chooser = dialog_behind(settings, export_button.x, export_button.y, "Save As");
  ASSERT_FALSE(chooser.empty()) << "Export... opened no chooser after the import";
  ASSERT_TRUE(choose_file(chooser, again));
  ASSERT_TRUE(poll_until(5000, 100, [&] { return fs::exists(again); })) << "nothing exported after the import";
  EXPECT_EQ(tree.t.read("home/again.legend"), tree.t.read("home/depth.legend"));
  // Its items in the list, each with its value and text.
  look_at(settings, "legend_settings_imported", 0.02, item_list);
  xdo("key Return");  // OK
  ASSERT_TRUE(window_closed(settings)) << "OK left the settings open";
  // The pane's caption menu lists the patterns, the imported one last, above
  // a separator and Legend settings…; a click or keys the loaded program
  // lost are made again.
  const geometry f = geometry_of(frame);
  std::string shown;
  const auto depth_shown = [&] {
    shown = ask_probe(tree, commands, *tarvel, "legend", "legend ");
    return shown.find("[Depth] 0:") != std::string::npos;
  };
  for (int i = 0; i < 3 && !depth_shown(); ++i) {
    const std::vector<std::string> before = program_windows();
    xdo("mousemove --window " + frame + " " + std::to_string(f.w - legend_caption_button.right) + " " +
        std::to_string(legend_caption_button.y) + " click 1");
    const std::string caption_menu = new_program_window(before, 3000);
    if (caption_menu.empty()) continue;
    pause(500);
    xdo("key --delay 150 Up Up Return");
    if (!window_closed(caption_menu, 3000)) xdo("key Escape");
    poll_until(5000, 100, depth_shown);
  }
  ASSERT_NE(shown.find("[Depth] 0:"), std::string::npos) << "the pane does not show the imported pattern: " << shown;
  const std::string rows = shown.substr(shown.find("[Depth] 0:"));
  for (const char* label : {"=Shallow", "=Medium", "=Deep"})
    EXPECT_NE(rows.substr(0, rows.find(" || ")).find(label), std::string::npos)
        << label + 1 << " is no row of the pane: " << shown;
  exit_program();
}

// Legend settings under the input method a Japanese, Chinese or Korean
// locale picks (XIM, named here so that no such locale is needed): the
// pattern's information and buttons on the tab and the item buttons under
// the list are drawn as in the reviewed picture, with the pointer away and
// on New…, and New… opens the pattern editor.
TEST_F(StdDialogsInTarvel, LegendSettingsDrawTheirButtonsUnderTheXInputMethod) {
  ASSERT_TRUE(start({"GTK_IM_MODULE=xim"}));
  const std::string settings = open_legend_settings(frame);
  ASSERT_FALSE(settings.empty()) << "no legend settings";
  look_at(settings, "legend_setting", 0.0001);
  xdo("mousemove --window " + settings + " " + std::to_string(new_pattern_button.x) + " " +
      std::to_string(new_pattern_button.y));
  look_at(settings, "legend_setting", 0.0001);
  const std::string editor = dialog_behind(settings, new_pattern_button.x, new_pattern_button.y, "Pattern settings");
  ASSERT_FALSE(editor.empty()) << "New... opened no pattern editor";
  close(editor);
  close(settings);
  exit_program();
}

// The legend pane's caption menu > Legend settings… > New…: a pattern's
// name is taken as typed, an empty one, one of blanks and one that another
// pattern has too, without a word; the editor closes and the new pattern,
// exported, bears the name.
TEST_F(StdDialogsInTarvel, LegendPatternNameIsTakenAsTyped) {
  ASSERT_TRUE(start());
  const std::string settings = open_legend_settings(frame);
  ASSERT_FALSE(settings.empty()) << "no legend settings";
  int n = 0;
  for (const char* name : {"", "   ", "Default", "Default"}) {
    SCOPED_TRACE(std::string("'") + name + "'");
    xdo("mousemove --window " + settings + " " + std::to_string(new_pattern_button.x) + " " +
        std::to_string(new_pattern_button.y) + " click 1");
    const std::string editor = window_titled("Pattern settings");
    ASSERT_FALSE(editor.empty()) << "New... opened no pattern editor";
    xdo("windowfocus --sync " + editor + " key ctrl+a BackSpace");
    if (*name) xdo(std::string("type '") + name + "'");
    const std::vector<std::string> before = program_windows();
    xdo("key Return");
    EXPECT_TRUE(window_closed(editor)) << "the editor stayed open";
    EXPECT_TRUE(new_window_titled("Tarvel", before, 1000).empty()) << "a box came";
    // The new pattern's tab is the one shown: exported, it is named so.
    const std::string file = tree.t.at("home/pattern" + std::to_string(++n) + ".legend");
    const std::string chooser = dialog_behind(settings, export_button.x, export_button.y, "Save As");
    ASSERT_FALSE(chooser.empty()) << "Export... opened no chooser";
    ASSERT_TRUE(choose_file(chooser, file));
    ASSERT_TRUE(poll_until(5000, 100, [&] { return fs::exists(file); })) << "nothing exported";
    EXPECT_EQ(output_of("xmllint --xpath 'string(/legendPattern/@name)' '" + file + "' 2>&1"), name);
  }
  close(settings);
  exit_program();
}

}  // namespace

}  // namespace std_dialogs_tarvel_test
