// A scripted session in Tarvel under Xvfb and a window manager with the std
// plug-in and a probe (std_shapes_probe.cpp): a KMZ, a Shapefile and a point
// file are opened (the layer's name seen clear of its glyph in the pane's
// first paint), each kind of item's popup menu is opened by a real right
// click and kept as a screenshot, check boxes are toggled from the keyboard,
// the dialogs the popup menus and the cross section's pane open are closed
// every way they close with the program answering after each, the
// Shapefile's fill is picked in its colour panel and seen on the map, the
// document is saved as KMZ through its popup menu and the save dialog, the
// attribute search opens a placemark's balloon, and the save question is
// answered, once, at exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "app/tests/tarvel_run.h"
#include "kernel/foundation/tests/scope_end.h"
#include "kernel/geo/coordinate_system.h"
#include "ui/gis/kml/tests/shelters_kml.h"
#include "ui/gis/pointdata/lp_data.h"

namespace std_shapes_tarvel_test {

namespace {

using namespace tarvel_test;

// Loading, which draws the layers' outlines into the 3-D view first, gets a
// longer wait than the harness's 20 s. It stretches in the sanitizer builds
// with the harness's other waits (wait_report), as do the poll steps, so the
// polling loops below count unscaled steps.
constexpr int load_ms = 60000;

// One step of a poll (the polls below end on the state they wait for).
void poll_step(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms * wait_scale)); }

void xdo(const std::string& args) { run("timeout 5 xdotool " + args + " 2>/dev/null"); }

std::string new_dialog_shown(const std::vector<std::string>& before, int ms);

struct session {
  // Maximised, the objects pane shows every item without scrolling.
  explicit session(bool maximized = false)
      : tree{maximized ? "<maximized>true</maximized>" : "<maximized>false</maximized>", {"std", "shapesprobe"}} {}
  install_tree tree;
  std::string commands = tree.t.at("probe-commands.txt");

  void send(const std::string& command) {
    std::ofstream(commands, std::ios::app) << command << "\n";
  }
  // Sends the command and waits for its next answer line starting with
  // `prefix`; the line, or empty at the timeout.
  std::string ask(process& p, const std::string& command, const std::string& prefix, int ms = 8000) {
    const auto count = [&] {
      std::size_t n = 0;
      for (std::size_t at = tree.report().find(prefix); at != std::string::npos; at = tree.report().find(prefix, at + 1)) ++n;
      return n;
    };
    const std::size_t before = count();
    send(command);
    for (int waited = 0; waited < ms; waited += 50) {
      if (count() > before) {
        const std::string r = tree.report();
        const std::size_t at = r.rfind(prefix);
        return r.substr(at, r.find('\n', at) - at);
      }
      if (p.wait_exit(0) != -1) break;
      poll_step(50);
    }
    return "";
  }
  // Asks until the answer is the expected one (the program may still be
  // handling the input before).
  bool ask_until(process& p, const std::string& command, const std::string& expected, int ms = 8000) {
    for (int waited = 0; waited < ms; waited += 250) {
      if (ask(p, command, expected.substr(0, expected.find('=') + 1)) == expected) return true;
      poll_step(200);
    }
    return false;
  }
  // Right-clicks at the point; the popup menu shown, empty when none came.
  // The click waits behind what the program draws after a document was
  // loaded or changed, as long as a load.
  std::string popup(const std::string& point) const {
    const std::vector<std::string> before = program_windows();
    xdo("mousemove " + point + " click 3");
    return new_program_window(before, load_ms);
  }
  // Opens the dialog behind the entry of the popup menu at the point
  // (counted from 1, from the bottom when negative); its window, empty when
  // none came.
  std::string dialog_from_popup(const std::string& point, int entry) const {
    const std::vector<std::string> before = program_windows();
    const std::string menu = popup(point);
    if (menu.empty()) return "";
    std::string keys = "key --delay 150";
    for (int i = 0; i < std::abs(entry); ++i) keys += entry > 0 ? " Down" : " Up";
    xdo(keys);
    xdo("key Return");
    if (!window_closed(menu)) return "";
    // Only a dialog: a tooltip under the pointer is a new window too.
    return new_dialog_shown(before, 10000);
  }
  // The save dialog of a document's Save As (its popup menu's second
  // entry); empty when none came. The program builds the chooser with its
  // menu still open (the menu is no dialog): a first one took 9 s on a
  // loaded machine without a sanitizer, so it gets as long as a load.
  std::string save_dialog(const std::string& point) const {
    const std::vector<std::string> before = program_windows();
    const std::string menu = popup(point);
    if (menu.empty()) return "";
    xdo("key --delay 150 Down Down");
    xdo("key Return");
    return new_dialog_shown(before, load_ms);
  }
  // Types the path into the save dialog and presses Return until `done`
  // says so. Keys typed before the dialog takes them may be lost, and a
  // Return may only close its list of completions: the path is typed again
  // while the dialog stays and it is not done. True once done.
  static bool save_as(const std::string& dialog, const std::string& path, const std::function<bool()>& done) {
    for (int i = 0; i < 5 && !done() && window_viewable("", dialog); ++i) {
      xdo("windowfocus --sync " + dialog + " key ctrl+a");
      xdo("type --delay 5 '" + path + "'");  // paced: the chooser completes as it reads
      xdo("key Return");
      for (int waited = 0; waited < 3000 && !done(); waited += 100) poll_step(100);
    }
    return done();
  }
  // Closes the dialog one way a person does: "ok" and "cancel" click the
  // button, "escape" presses the key, "wm" asks the window manager (Alt+F4).
  // True once it is gone.
  bool close_dialog(process& p, const std::string& dialog, const std::string& how) {
    if (how == "escape") return press_until_closed(dialog, "Escape");
    if (how == "wm") return press_until_closed(dialog, "alt+F4");
    const std::string id = how == "ok" ? "1" : "2";
    const std::string at = ask(p, "button " + id, "button " + id + " ");
    if (at.empty() || at.find("none") != std::string::npos) return false;
    xdo("mousemove " + at.substr(8 + id.size()) + " click 1");
    return window_closed(dialog);
  }
  // The program still runs and answers the probe, given as long as a load:
  // a dialog's OK may have it draw a layer again (a Shapefile's coordinate
  // system, a placemark's label colour), which on a loaded machine took
  // 13 and 18 s in a build without a sanitizer.
  bool answers(process& p) { return p.wait_exit(0) == -1 && !ask(p, "state", "visible ", load_ms).empty(); }
  // "item TEXT X Y" lines of the report, by text.
  std::map<std::string, std::pair<int, int>> items() const {
    std::map<std::string, std::pair<int, int>> out;
    std::istringstream in(tree.report());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("item ", 0) != 0 || line == "items done") continue;
      std::istringstream words(line.substr(5));
      std::vector<std::string> w;
      for (std::string x; words >> x;) w.push_back(x);
      if (w.size() < 3) continue;
      std::string text;
      for (std::size_t i = 0; i + 2 < w.size(); ++i) text += (i ? " " : "") + w[i];
      out[text] = {std::stoi(w[w.size() - 2]), std::stoi(w.back())};
    }
    return out;
  }
};

// A screen region: left, top, width, height.
struct region {
  int x = 0, y = 0, w = 0, h = 0;
  std::string crop() const {
    return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
  }
};

// The screen's region as ImageMagick reads it, measured by `format`.
std::string measured(const region& r, const std::string& options, const std::string& format) {
  return output_of("import -window root png:- 2>/dev/null | convert png:- -crop " + r.crop() + " +repage " + options +
                   " -format '" + format + "' info: 2>/dev/null");
}

// How many colours the region shows: a blank box shows one or two.
int colours_in(const region& r) { return std::atoi(measured(r, "", "%k").c_str()); }

// The share of the region's pixels near the colour ("#RRGGBB").
double share_of(const region& r, const std::string& colour) {
  return std::atof(measured(r, "-alpha off -fuzz 12% -transparent '" + colour + "' -alpha extract -negate", "%[fx:mean]").c_str());
}

// The share of the region's pixels as dark as text (the tree's black text,
// not the grey outline or the fill of a glyph).
double dark_share(const region& r) {
  return std::atof(measured(r, "-alpha off -colorspace gray -threshold 35% -negate", "%[fx:mean]").c_str());
}

// The window's place on the screen; empty when it is gone.
region window_region(const std::string& window) {
  region r;
  const std::string g = output_of("timeout 5 xdotool getwindowgeometry --shell " + window + " 2>/dev/null | tr '\\n' ' '");
  if (std::sscanf(g.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &r.x, &r.y, &r.w, &r.h) != 4) return {};
  return r;
}

// A new dialog window of the program (not among `before`), once it shows
// what it holds. Other windows may come meanwhile (a tool tip, a pane's
// docking frame titled with the program's name), and a key sent before a
// loaded program has drawn its dialog may go elsewhere. Empty when none
// came within `ms`.
std::string new_dialog_shown(const std::vector<std::string>& before, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * wait_scale);
  std::vector<std::string> seen = before;
  std::string dialog;
  while (dialog.empty() && std::chrono::steady_clock::now() < end) {
    for (const std::string& w : program_windows()) {
      if (std::find(seen.begin(), seen.end(), w) != seen.end()) continue;
      if (output_of("xprop -id " + w + " _NET_WM_WINDOW_TYPE 2>/dev/null").find("_NET_WM_WINDOW_TYPE_DIALOG") ==
          std::string::npos) {
        seen.push_back(w);
        continue;
      }
      dialog = w;
      break;
    }
    if (dialog.empty()) poll_step(20);
  }
  while (!dialog.empty() && std::chrono::steady_clock::now() < end) {
    const region r = window_region(dialog);
    if (r.w > 0 && colours_in(r) >= 20) break;
    poll_step(100);
  }
  return dialog;
}

// The plug-ins beside the program, and the Shapefile lux and two points with
// their settings in in/.
void add_plugins_and_layers(session& s) {
  auto& t = s.tree.t;
  add_plugins(s.tree, {{"std", KELO_STD_PLUGIN}, {"shapesprobe", KELO_SHAPES_PROBE}});
  t.dir("in");
  for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
    std::filesystem::copy_file(std::string(KELO_SHP_FIXTURES) + "/lux" + ext, t.at(std::string("in/lux") + ext));
  t.file("in/pts.txt", "49.6,6.1,300\n49.7,6.2,320\n");
  Kelo::LPData::Conf conf;
  conf.cs = Kelo::CoordinateSystem(Kelo::cs_geog_grs, 0);
  conf.indices[0] = 0, conf.indices[1] = 1, conf.indices[2] = 2;
  Kelo::LPData::save_defs(t.path("in/pts.def"), conf);
}

// A city's shelters (SHAPES_DROP) dropped on the window: while they load
// and are drawn, the program answers each ping and never goes long without
// serving its events, and the load's progress shows in the status bar. The
// bounds are well above what a loaded machine takes between two turns of
// the event loop and below what one frame drawing every label took.
void drop_shelters(session& s, process& tarvel) {
  constexpr int answer_ms = 1000, stall_ms = 600;
  s.send("drop");
  int slowest = 0, pings = 0;
  while (s.tree.report().find("drawn ms=") == std::string::npos && tarvel.wait_exit(0) == -1) {
    const auto asked = std::chrono::steady_clock::now();
    const std::string pong = s.ask(tarvel, "ping", "pong ", load_ms);
    ASSERT_FALSE(pong.empty()) << "no answer\n" << s.tree.report();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    slowest = std::max(slowest, int(ms.count()));
    ++pings;
    poll_step(20);
  }
  ASSERT_TRUE(tarvel.wait_report("drawn ms=", load_ms)) << s.tree.report() << s.tree.output();
  const std::string report = s.tree.report();
  const std::size_t drawn = report.find("drawn ms=") + 9;
  int drawn_ms = -1, stall = -1;
  ASSERT_EQ(std::sscanf(report.c_str() + drawn, "%d stall=%d", &drawn_ms, &stall), 2) << report;
  std::printf("shelters drawn %d ms after the drop, the event loop stalled %d ms at most; %d pings, the slowest "
              "answered in %d ms\n",
              drawn_ms, stall, pings, slowest);
  EXPECT_LT(stall, stall_ms * wait_scale);
  const std::size_t dropped = report.find("dropped kml=2 progress=");
  ASSERT_NE(dropped, std::string::npos) << report;
  EXPECT_GT(std::atoi(report.c_str() + dropped + 23), 0) << "no progress shown while loading";
  EXPECT_LT(slowest, answer_ms * wait_scale) << pings << " pings";
}

}  // namespace

TEST(StdShapesInTarvel, ScriptedSession) {
  session s(true);
  auto& t = s.tree.t;
  add_plugins_and_layers(s);
  window_manager wm;
  ASSERT_TRUE(wm.ready());
  // The files: a KMZ of a folder with two gauges, lux with its .prj, points with their settings.
  t.file("in/doc.kml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
         "<name>Rivers</name><Folder><name>Gauges</name>"
         "<Placemark><name>Gauge A</name><description>Level 2.4 m</description>"
         "<Point><coordinates>6.1,49.6</coordinates></Point></Placemark>"
         "<Placemark><name>Gauge B</name><Point><coordinates>6.2,49.7</coordinates></Point></Placemark>"
         "</Folder></Document></kml>\n");
  ASSERT_EQ(run("cd '" + t.at("in") + "' && zip -q rivers.kmz doc.kml"), 0);

  // The toolkit's print dialog offers output.pdf in the program's working
  // folder.
  t.dir("home");
  kelo_test::at_scope_end back_to([folder = std::filesystem::current_path()] { std::filesystem::current_path(folder); });
  std::filesystem::current_path(t.at("home"));
  process tarvel(s.tree, {},
                 {"SHAPES_PROBE_COMMANDS=" + s.commands, "SHAPES_KMZ=" + t.at("in/rivers.kmz"),
                  "SHAPES_SHP=" + t.at("in/lux.shp"), "SHAPES_LP=" + t.at("in/pts.txt")});
  back_to.now();
  ASSERT_TRUE(tarvel.started());
  ASSERT_TRUE(tarvel.wait_report("probe ready")) << s.tree.output();
  // The layer as its first paint shows it, before anything else: its name
  // stands in its label, and nothing of it under the glyph in the icon's
  // place left of the label.
  s.send("load held");
  ASSERT_TRUE(tarvel.wait_report("painted ", load_ms)) << s.tree.report() << s.tree.output();
  {
    const std::string r = s.tree.report();
    region label;
    ASSERT_EQ(std::sscanf(r.c_str() + r.find("painted ") + 8, "%d %d %d %d", &label.x, &label.y, &label.w, &label.h), 4)
        << r;
    const region icon{label.x - 19, label.y, 18, label.h};
    const double in_label = dark_share(label), in_icon = dark_share(icon);
    steady_screenshot("std_pane_first_paint.png");  // for review
    EXPECT_GT(in_label, 0.03) << "the layer's name is not in its label";
    EXPECT_EQ(in_icon, 0) << "the layer's name is under its glyph";
  }
  s.tree.tell("looked");
  ASSERT_TRUE(tarvel.wait_report("items done", load_ms)) << s.tree.report() << s.tree.output();
  EXPECT_NE(s.tree.report().find("loaded kml=1 shp=1 lp=1"), std::string::npos) << s.tree.report();
  const auto items = s.items();
  for (const char* name : {"KML", "Rivers", "Gauges", "Gauge A", "Shapefiles", "lux", "Point data", "pts"})
    ASSERT_TRUE(items.count(name)) << name << "\n" << s.tree.report();
  const auto at = [&](const std::string& name) {
    return std::to_string(items.at(name).first) + " " + std::to_string(items.at(name).second);
  };

  // Each kind of item's popup menu, opened as a person does.
  const std::pair<const char*, const char*> popups[] = {
      {"KML", "kmlRoot"},        {"Rivers", "kmlTopLevel"}, {"Gauges", "kmlContainer"}, {"Gauge A", "kmlFeature"},
      {"Shapefiles", "shpRoot"}, {"lux", "shpItem"},        {"Point data", "lpDataRoot"}, {"pts", "lpData"},
  };
  for (const auto& [item, menu] : popups) {
    const std::string shown = s.popup(at(item));
    EXPECT_FALSE(shown.empty()) << "no popup menu on " << item;
    steady_screenshot(std::string("std_pane_popup_") + menu + ".png");  // for review
    xdo("key Escape");
    EXPECT_TRUE(window_closed(shown)) << menu << " stayed open";
  }

  // Check boxes toggled with the space key on the chosen item, each seen
  // by the program before the next.
  const char* toggled[] = {"Rivers", "lux", "pts"};
  const auto shown_after = [](int hidden, bool hiding) {
    std::string state = "visible";
    const char* names[] = {" doc=", " layer=", " lp="};
    for (int i = 0; i < 3; ++i) state += names[i] + std::string((i < hidden) == hiding ? "0" : "1");
    return state;
  };
  for (const bool hiding : {true, false})
    for (int i = 0; i < 3; ++i) {
      xdo("mousemove " + at(toggled[i]) + " click 1");
      EXPECT_TRUE(s.ask_until(tarvel, "selected", std::string("selected=") + toggled[i])) << s.tree.report();
      xdo("key space");
      EXPECT_TRUE(s.ask_until(tarvel, "state", shown_after(i + 1, hiding))) << toggled[i] << "\n" << s.tree.report();
    }
  steady_screenshot("std_pane.png");  // for review

  // The dialogs the objects' popup menus open, each closed every way it
  // closes, the program answering after each: the Shapefile's coordinate
  // system (its first entry; a move the window manager sends while it ends
  // must not reach the ended dialog), the document's and a placemark's
  // attributes edited (the second entry from the bottom, the second from
  // the top; one dialog class, whose ways to close are shared between them).
  const struct {
    const char* item;
    int entry;
    const char* dialog;
    std::vector<const char*> closes;
  } dialogs[] = {
      {"lux", 1, "coordinate system", {"cancel", "ok", "escape", "wm"}},
      {"Rivers", -2, "document attributes", {"ok", "wm"}},
      {"Gauge A", 2, "placemark attributes", {"cancel", "escape"}},
  };
  for (const auto& d : dialogs)
    for (const char* how : d.closes) {
      const std::string dialog = s.dialog_from_popup(at(d.item), d.entry);
      ASSERT_FALSE(dialog.empty()) << "no " << d.dialog << " dialog"
                                   << (tarvel.wait_exit(0) != -1 ? ": the program ended" : "");
      if (how == d.closes.front()) steady_screenshot(std::string("std_walk_") + d.dialog + ".png");  // for review
      EXPECT_TRUE(s.close_dialog(tarvel, dialog, how)) << d.dialog << " stayed open on " << how;
      ASSERT_TRUE(s.answers(tarvel)) << d.dialog << " closed with " << how << "\n" << s.tree.output();
    }

  // The colour panels of a placemark's label colour and of the Shapefile's
  // fill button in the Properties pane, opened as a person does: each shows
  // its colours (not a blank box), Escape closes it with nothing changed, a
  // click on a colour closes it with that colour, and the map shows the
  // picked fill at once.
  const auto open_panel = [&](const std::string& at) {
    const std::vector<std::string> shown = program_windows();
    xdo("mousemove " + at + " click 1");
    const std::string panel = new_dialog_shown(shown, 8000);
    return std::make_pair(panel, window_region(panel));
  };
  // Escape goes to whichever window has the keyboard, as a person's does; a
  // key pressed before the panel takes it is pressed again.
  const auto escape_closes = [&](const std::string& panel) {
    for (int i = 0; i < 3; ++i) {
      xdo("key Escape");
      if (window_closed(panel, 2000)) return true;
    }
    return false;
  };
  const auto pick_pink = [&](const std::string& panel) {
    const std::string cell = s.ask(tarvel, "colour 24", "colour 24 ");  // the palette's pink
    if (cell.find("none") != std::string::npos || cell.size() <= 10) return false;
    xdo("mousemove " + cell.substr(10) + " click 1");
    return window_closed(panel);
  };
  const char* const pink = "#FF00FF";  // nowhere else on the map
  {
    // The placemark's label colour: its drop-down arrow in the attributes
    // dialog opens the panel; the drop-down shows the picked colour.
    const std::string dialog = s.dialog_from_popup(at("Gauge A"), 2);
    ASSERT_FALSE(dialog.empty()) << "no placemark attributes dialog";
    const std::string drop = s.ask(tarvel, "droparrow 3072", "droparrow 3072 ");
    int ax = 0, ay = 0, sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(drop.c_str(), "droparrow 3072 %d %d %d %d", &ax, &ay, &sx, &sy), 4) << drop;
    const region swatch{sx - 3, sy - 3, 6, 6};
    for (const char* how : {"escape", "click"}) {
      const auto [panel, shown] = open_panel(std::to_string(ax) + " " + std::to_string(ay));
      ASSERT_FALSE(panel.empty()) << "no colour panel from the label colour";
      EXPECT_GE(colours_in(shown), 20) << "the label's colour panel shows no colours";
      if (how == std::string("escape")) {
        EXPECT_TRUE(escape_closes(panel)) << "the label's colour panel stayed open on Escape";
        EXPECT_TRUE(window_viewable("", dialog)) << "Escape reached the attributes dialog";
        EXPECT_LT(share_of(swatch, pink), 0.5);
      } else {
        EXPECT_TRUE(pick_pink(panel)) << "a click on a colour left the label's colour panel open";
        double seen = 0;
        poll_until(3000, 100, [&] { return (seen = share_of(swatch, pink)) >= 0.8; });
        EXPECT_GE(seen, 0.8) << "the drop-down does not show the picked colour";
      }
      ASSERT_TRUE(s.answers(tarvel)) << "label colour panel closed by " << how << "\n" << s.tree.output();
    }
    EXPECT_TRUE(s.close_dialog(tarvel, dialog, "ok")) << "the attributes dialog stayed open on OK";
    ASSERT_TRUE(s.answers(tarvel)) << s.tree.output();
  }
  {
    xdo("mousemove " + at("lux") + " click 1");
    ASSERT_TRUE(s.ask_until(tarvel, "selected", "selected=lux")) << s.tree.report();
    const std::string row = s.ask(tarvel, "fillrow", "fillrow ");
    region view;
    char cell[64] = {};
    int cx = 0, cy = 0;
    ASSERT_EQ(std::sscanf(row.c_str(), "fillrow %d %d %d %d %d %d", &cx, &cy, &view.x, &view.y, &view.w, &view.h), 6) << row;
    std::snprintf(cell, sizeof cell, "%d %d", cx, cy);
    // The whole layer in the view, drawn green; no pink anywhere.
    EXPECT_TRUE(s.ask_until(tarvel, "fillcolour", "fillcolour=0,255,0"));
    EXPECT_LT(share_of(view, pink), 0.001);
    for (const char* how : {"escape", "click"}) {
      // The row's button shows once the row is clicked.
      std::string button;
      for (int i = 0; i < 20 && button.empty(); ++i) {
        xdo(std::string("mousemove ") + cell + " click 1");
        const std::string b = s.ask(tarvel, "fillbutton", "fillbutton ");
        if (b.find("none") == std::string::npos && b.size() > 11) button = b.substr(11);
        else poll_step(200);
      }
      ASSERT_FALSE(button.empty()) << "no fill button in the Properties pane";
      const auto [panel, shown] = open_panel(button);
      ASSERT_FALSE(panel.empty()) << "no colour panel from the fill button";
      EXPECT_GE(colours_in(shown), 20) << "the fill's colour panel shows no colours";
      if (how == std::string("escape")) {
        steady_screenshot("std_walk_fill_colour_panel.png");  // for review
        EXPECT_TRUE(escape_closes(panel)) << "the fill's colour panel stayed open on Escape";
        EXPECT_TRUE(s.ask_until(tarvel, "fillcolour", "fillcolour=0,255,0"));
        EXPECT_LT(share_of(view, pink), 0.001);
      } else {
        EXPECT_TRUE(pick_pink(panel)) << "a click on a colour left the fill's colour panel open";
        EXPECT_TRUE(s.ask_until(tarvel, "fillcolour", "fillcolour=255,0,255"));
        // Drawn at once, nothing else touched.
        double seen = 0;
        for (int i = 0; i < 50 && seen < 0.05; ++i, poll_step(100)) seen = share_of(view, pink);
        EXPECT_GE(seen, 0.05) << "the map keeps the old fill colour";
        steady_screenshot("std_walk_fill_picked.png");  // for review
      }
      ASSERT_TRUE(s.answers(tarvel)) << "fill colour panel closed by " << how << "\n" << s.tree.output();
    }
  }

  // The cross section's pane, drawn with two points on the view: its Print
  // button opens the print dialog, closed with Escape and by the window
  // manager, the program answering after each.
  const std::string section = s.ask(tarvel, "section", "section ");
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_EQ(std::sscanf(section.c_str(), "section %d %d %d %d", &x1, &y1, &x2, &y2), 4) << section;
  xdo("mousemove " + std::to_string(x1) + " " + std::to_string(y1) + " click 1");
  poll_step(300);
  xdo("mousemove " + std::to_string(x2) + " " + std::to_string(y2) + " click --repeat 2 --delay 80 1");
  // The button's place once the pane has settled (two answers agree).
  const auto print_button = [&] {
    std::string last;
    for (int i = 0; i < 60; ++i) {
      const std::string now = s.ask(tarvel, "print", "print ");
      if (now.find_first_of("0123456789") != std::string::npos && now == last) return now.substr(6);
      last = now;
      poll_step(200);
    }
    return std::string();
  };
  for (const char* key : {"Escape", "alt+F4"}) {
    // A click the loaded program takes before the pane is done is made again.
    std::string dialog;
    for (int i = 0; i < 3 && dialog.empty() && tarvel.wait_exit(0) == -1; ++i) {
      const std::string at = print_button();
      ASSERT_FALSE(at.empty()) << "no cross section pane\n" << s.tree.report();
      const std::vector<std::string> shown = program_windows();
      xdo("mousemove " + at + " click 1");
      dialog = new_dialog_shown(shown, 8000);
    }
    ASSERT_FALSE(dialog.empty()) << "no print dialog" << (tarvel.wait_exit(0) != -1 ? ": the program ended" : "");
    const bool closed = press_until_closed(dialog, key);
    if (!closed) steady_screenshot(std::string("std_walk_print_stayed_") + key + ".png");  // to see why
    EXPECT_TRUE(closed) << "the print dialog stayed open on " << key << " ("
                        << output_of("xprop -id " + dialog + " WM_NAME _NET_WM_WINDOW_TYPE | tr '\\n' ' '")
                        << "; focus " << output_of("xdotool getwindowfocus 2>/dev/null") << ", dialog " << dialog << ")";
    ASSERT_TRUE(s.answers(tarvel)) << "print dialog closed with " << key << "\n" << s.tree.output();
  }

  // The line runs over the sample terrain (the view is over the
  // Shapefile, in Luxembourg): the pane draws its ground, without the note
  // of a line over no ground data.
  const std::string note = "There is no ground data along this line: the profile is drawn at 0 m.";
  EXPECT_EQ(s.ask(tarvel, "note", "note "), "note none");

  // Printed to a file from the same dialog: one A4 landscape page with the
  // graph's axes as the pane shows them, the elevations in hundreds of
  // metres, without the note's red.
  // Worked by keyboard as a person does: Tab to the list of printers, the
  // name typed there finds "Print to File", Return prints to it.
  {
    const std::string pdf = t.at("home/output.pdf");
    std::string info;
    for (int i = 0; i < 3 && info.find("Pages:") == std::string::npos && tarvel.wait_exit(0) == -1; ++i) {
      const std::string at = print_button();
      ASSERT_FALSE(at.empty()) << "no cross section pane";
      const std::vector<std::string> shown = program_windows();
      xdo("mousemove " + at + " click 1");
      const std::string dialog = new_dialog_shown(shown, 8000);
      if (dialog.empty()) continue;
      xdo("windowfocus --sync " + dialog + " key Tab");
      for (int tries = 0; tries < 5 && !std::filesystem::exists(pdf) && window_viewable("", dialog); ++tries) {
        xdo("windowfocus --sync " + dialog + " type 'Print to File'");
        xdo("key Return");
        for (int waited = 0; waited < 2000 && !std::filesystem::exists(pdf); waited += 100) poll_step(100);
      }
      for (int waited = 0; waited < 5000 && info.find("Pages:") == std::string::npos; waited += 100) {
        if (std::filesystem::exists(pdf)) info = output_of("pdfinfo '" + pdf + "' 2>/dev/null | tr '\\n' ' '");
        poll_step(100);
      }
    }
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << "no page written: " << info << s.tree.output();
    EXPECT_NE(info.find("841.89 x 595.276 pts (A4)"), std::string::npos) << info;
    const std::string text = output_of("pdftotext -layout '" + pdf + "' - 2>/dev/null | tr '\\n' ' '");
    for (const std::string& words : {std::string("Distance("), std::string("Elevation(m)"), std::string("200.0")})
      EXPECT_NE(text.find(words), std::string::npos) << words << " is not on the page: " << text;
    EXPECT_EQ(text.find(note), std::string::npos) << "the note is on the page: " << text;
    // The page as a picture: the ground's green fills most of it, on white
    // paper, without the note's red.
    const std::string png = t.at("home/page");
    ASSERT_EQ(run("pdftoppm -r 150 -png -singlefile '" + pdf + "' '" + png + "'"), 0);
    std::filesystem::copy_file(png + ".png", kelo_test::screenshot_folder() + "/std_section_page.png",
                               std::filesystem::copy_options::overwrite_existing);  // for review
    // The share of the page's pixels near a colour, and their number.
    const auto share = [&](const std::string& colour, const char* measure = "mean") {
      return std::atof(output_of("convert '" + png + ".png' -alpha off -fuzz 25% -transparent '" + colour +
                                 "' -alpha extract -negate -format '%[fx:" + measure + "]' info: 2>/dev/null").c_str());
    };
    EXPECT_LT(share("#C00000", "mean*w*h"), 50) << "a red note on the page";
    EXPECT_GT(share("#6CBF6C"), 0.5) << "the page shows no ground";
    EXPECT_GT(share("#FFFFFF"), 0.1) << "the page is not the graph on white paper";
  }

  // Save As from the document's popup menu, into the save dialog by name;
  // the dialog adds ".kmz".
  const std::string dialog = s.save_dialog(at("Rivers"));
  ASSERT_FALSE(dialog.empty()) << "no save dialog";
  steady_screenshot("std_save_as_dialog.png");  // for review
  ASSERT_TRUE(s.save_as(dialog, t.at("saved"), [&] { return t.exists("saved.kmz"); })) << s.tree.output();
  EXPECT_EQ(output_of("unzip -Z1 '" + t.at("saved.kmz") + "' | head -1"), "doc.kml");

  // The attribute search: a click on the placemark opens its balloon.
  s.send("search");
  ASSERT_TRUE(tarvel.wait_report("mark ")) << s.tree.report();
  const std::string report = s.tree.report();
  const std::string mark = report.substr(report.find("mark ") + 5, report.find('\n', report.find("mark ")) - report.find("mark ") - 5);
  ASSERT_NE(mark.find_first_of("0123456789"), std::string::npos) << mark;
  // A click before the search tool has taken the view does nothing: it is
  // made again while no balloon opens.
  bool balloon = false;
  for (int i = 0; i < 5 && !balloon; ++i) {
    xdo("mousemove " + mark + " click 1");
    balloon = s.ask_until(tarvel, "balloon", "balloon=1", 2000);
  }
  EXPECT_TRUE(balloon) << s.tree.report();
  steady_screenshot("std_attribute_balloon.png");  // for review

  // Closing with a changed document: the save question, answered No once.
  s.send("exit");
  EXPECT_EQ(answer_boxes(tarvel, "alt+n", "", 15000), 1);
  EXPECT_EQ(tarvel.wait_exit(), 0) << s.tree.output();
}

// What a person does to a document, walked in the real program: the
// Properties pane follows the shown document's check, its new name from
// Edit... and a placemark's new place from Move mark; a name of blanks is
// refused as an empty one is; Close all KML asks about the changed document
// (Cancel keeps it, No closes it as the file was, Yes saves it); Save As
// writes what the typed name says, the coordinates as they were read, and
// asks before it replaces a file.
TEST(StdShapesInTarvel, ChangedDocumentsAskedAboutAndSavedAsNamed) {
  session s(true);
  auto& t = s.tree.t;
  add_plugins_and_layers(s);
  window_manager wm;
  ASSERT_TRUE(wm.ready());
  t.file("in/doc.kml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
         "<name>Rivers</name>"
         "<Placemark><name>Gauge A</name><description>Level 2.4 m</description>"
         "<Point><coordinates>139.6917,35.6896,0</coordinates></Point></Placemark>"
         "</Document></kml>\n");
  t.dir("out");
  process tarvel(s.tree, {},
                 {"SHAPES_PROBE_COMMANDS=" + s.commands, "SHAPES_KMZ=" + t.at("in/doc.kml"),
                  "SHAPES_SHP=" + t.at("in/lux.shp"), "SHAPES_LP=" + t.at("in/pts.txt")});
  ASSERT_TRUE(tarvel.started());
  ASSERT_TRUE(tarvel.wait_report("probe ready")) << s.tree.output();
  s.send("load");
  ASSERT_TRUE(tarvel.wait_report("items done", load_ms)) << s.tree.report() << s.tree.output();
  const auto items = s.items();
  for (const char* name : {"KML", "Rivers"}) ASSERT_TRUE(items.count(name)) << name << "\n" << s.tree.report();
  const auto at = [&](const std::string& name) {
    return std::to_string(items.at(name).first) + " " + std::to_string(items.at(name).second);
  };

  // The shown document unchecked: the pane says so at once.
  xdo("mousemove " + at("Rivers") + " click 1");
  ASSERT_TRUE(s.ask_until(tarvel, "selected", "selected=Rivers")) << s.tree.report();
  EXPECT_TRUE(s.ask_until(tarvel, "props", "props name=Rivers;visibility=True")) << s.tree.report();
  xdo("key space");
  EXPECT_TRUE(s.ask_until(tarvel, "props", "props name=Rivers;visibility=False")) << s.tree.report();

  // Edit... (the document's second entry from the bottom): a name of blanks
  // greys OK as an empty one does; a new name is in the tree and the pane.
  const auto type_name = [&](const std::string& keys) {
    const std::string field = s.ask(tarvel, "button 3000", "button 3000 ");
    if (field.size() <= 12 || field.find("none") != std::string::npos) return false;
    xdo("mousemove " + field.substr(12) + " click 1");
    xdo("key ctrl+a BackSpace" + keys);
    return true;
  };
  {
    const std::string dialog = s.dialog_from_popup(at("Rivers"), -2);
    ASSERT_FALSE(dialog.empty()) << "no attributes dialog";
    const struct {
      const char* edge;
      const char* keys;
      const char* ok;
    } names[] = {
        {"empty", "", "enabled 1 0"},
        {"two blanks", " space space", "enabled 1 0"},
        {"a name", " F l o o d s", "enabled 1 1"},
    };
    for (const auto& n : names) {
      ASSERT_TRUE(type_name(n.keys)) << "no name field";
      std::string ok;
      for (int i = 0; i < 20 && ok != n.ok; ++i, poll_step(200)) ok = s.ask(tarvel, "enabled 1", "enabled 1 ");
      EXPECT_EQ(ok, n.ok) << n.edge;
    }
    EXPECT_TRUE(s.close_dialog(tarvel, dialog, "ok")) << "the attributes dialog stayed open on OK";
    EXPECT_TRUE(s.ask_until(tarvel, "selected", "selected=Floods")) << s.tree.report();
    EXPECT_TRUE(s.ask_until(tarvel, "props", "props name=Floods;visibility=False")) << s.tree.report();
  }

  // Move mark (the third entry of a placemark with a balloon), then a click
  // on the map: the
  // pane shows the new place (a click before the tool has the view is made
  // again).
  {
    xdo("mousemove " + at("Gauge A") + " click 1");
    ASSERT_TRUE(s.ask_until(tarvel, "selected", "selected=Gauge A")) << s.tree.report();
    const std::string read = s.ask(tarvel, "props", "props ");
    EXPECT_NE(read.find(";latitude=Lat. N 35\u00b041'22.56\";"), std::string::npos) << read;
    const std::string menu = s.popup(at("Gauge A"));
    ASSERT_FALSE(menu.empty());
    xdo("key --delay 150 Down Down Down");
    xdo("key Return");
    EXPECT_TRUE(window_closed(menu)) << "the popup menu stayed";
    const std::string centre = s.ask(tarvel, "viewcentre", "viewcentre ");
    ASSERT_NE(centre.find_first_of("0123456789"), std::string::npos) << centre;
    std::string moved = read;
    for (int i = 0; i < 5 && moved == read; ++i) {
      xdo("mousemove " + centre.substr(11) + " click 1");
      for (int waited = 0; waited < 2000 && moved == read; waited += 200, poll_step(200))
        moved = s.ask(tarvel, "props", "props ");
    }
    EXPECT_NE(moved, read) << "the pane kept the old place";
    EXPECT_EQ(moved.find("latitude=Lat. N 35\u00b041'22.56"), std::string::npos) << moved;
    EXPECT_NE(moved.find("name=Gauge A;"), std::string::npos) << moved;
  }

  // Close all KML (the KML root's third entry), its question answered Yes,
  // then the save question as each row says.
  const struct {
    const char* answer;
    const char* key;
    int left;
    bool saved;
  } closes[] = {
      {"Cancel", "Escape", 1, false},
      {"No", "alt+n", 0, false},
      {"Yes", "alt+y", 0, true},
  };
  for (const auto& c : closes) {
    ASSERT_EQ(s.ask(tarvel, "change", "changed "), "changed kml=1") << c.answer;
    const std::string menu = s.popup(at("KML"));
    ASSERT_FALSE(menu.empty()) << c.answer;
    xdo("key --delay 150 Down Down Down");
    std::vector<std::string> before = program_windows();
    xdo("key Return");
    const std::string question = new_window_titled("Tarvel", before);
    ASSERT_FALSE(question.empty()) << c.answer << ": no close-all question";
    before = program_windows();
    EXPECT_TRUE(press_until_closed(question, "alt+y")) << c.answer;
    const std::string save = new_window_titled("Tarvel", before);
    ASSERT_FALSE(save.empty()) << c.answer << ": no save question\n" << s.tree.report();
    EXPECT_TRUE(press_until_closed(save, c.key)) << c.answer;
    EXPECT_TRUE(s.ask_until(tarvel, "kml", "kml=" + std::to_string(c.left))) << c.answer;
    EXPECT_EQ(output_of("ogrinfo -ro -al '" + t.at("in/doc.kml") + "' 2>&1 | grep -c 'Name (String) = Gauge Z'"),
              c.saved ? "1" : "0")
        << c.answer;
  }
  const std::string report = s.tree.report();
  EXPECT_NE(report.find("box Do you want to close all KML documents?\n"), std::string::npos) << report;
  EXPECT_NE(report.find("box Do you want to save the changes to \"Floods\"?\n"), std::string::npos) << report;
  EXPECT_NE(report.find("box Do you want to save the changes to \"Rivers\"?\n"), std::string::npos) << report;

  // Save As (the document's second entry) by a typed name: what is written
  // is the format the name says, with the coordinates as read. The second
  // name is no prefix of the first file's: the chooser would complete it to
  // that file once it has read the folder.
  ASSERT_EQ(s.ask(tarvel, "change", "changed "), "changed kml=1");
  const struct {
    const char* typed;
    const char* file;
    bool zip;
  } saves[] = {
      {"edited.kml", "out/edited.kml", false},
      {"zipped", "out/zipped.kmz", true},
  };
  for (const auto& v : saves) {
    const std::string dialog = s.save_dialog(at("Rivers"));
    ASSERT_FALSE(dialog.empty()) << "no save dialog";
    ASSERT_TRUE(s.save_as(dialog, t.at("out") + "/" + v.typed, [&] { return t.exists(v.file); }))
        << v.typed << "\n" << output_of("ls '" + t.at("out") + "' | tr '\\n' ' '");
    EXPECT_EQ(output_of("unzip -Z1 '" + t.at(v.file) + "' 2>/dev/null | head -1"), v.zip ? "doc.kml" : "") << v.typed;
    const std::string text = v.zip ? "unzip -p '" + t.at(v.file) + "' doc.kml" : "cat '" + t.at(v.file) + "'";
    EXPECT_EQ(output_of(text + " | grep -o '<coordinates>[^<]*'"), "<coordinates>139.6917,35.6896,0") << v.typed;
  }
  EXPECT_EQ(output_of("ls '" + t.at("out") + "' | tr '\\n' ' '"), "edited.kml zipped.kmz ");

  // A name taken already: the chooser asks before the file is replaced, and
  // Cancel there leaves the file as it was (bytes of the user's own, which
  // a save would not write again).
  {
    std::ofstream(t.at("out/edited.kml"), std::ios::app) << "<!-- kept by hand -->\n";
    const std::string kept = output_of("md5sum < '" + t.at("out/edited.kml") + "'");
    const std::string dialog = s.save_dialog(at("Rivers"));
    ASSERT_FALSE(dialog.empty()) << "no save dialog";
    std::string question;
    std::vector<std::string> before = program_windows();
    s.save_as(dialog, t.at("out/edited.kml"), [&] {
      if (question.empty()) question = new_dialog_shown(before, 300);
      return !question.empty();
    });
    ASSERT_FALSE(question.empty()) << "no question before replacing";
    steady_screenshot("std_save_as_replace.png");  // for review
    EXPECT_TRUE(press_until_closed(question, "Escape"));
    EXPECT_TRUE(press_until_closed(dialog, "Escape"));
    EXPECT_EQ(output_of("md5sum < '" + t.at("out/edited.kml") + "'"), kept);
    ASSERT_TRUE(s.answers(tarvel)) << s.tree.output();
  }

  s.send("exit");
  EXPECT_EQ(answer_boxes(tarvel, "alt+n", "", 15000), 1);
  EXPECT_EQ(tarvel.wait_exit(), 0) << s.tree.output();
}

// A KML file without an encoding declaration, in the legacy Japanese code
// page, opened with Japanese chosen in Settings while the system's locale
// names no language: the name reads in the language's code page, CP932. A
// Shapefile whose ".cpg" says UTF-8 shows its table's texts as written,
// and the view flown to either shows all their points with room around
// them.
TEST(StdShapesInTarvel, KmlWithoutDeclarationFollowsTheChosenLanguage) {
  session s;
  auto& t = s.tree.t;
  add_plugins_and_layers(s);
  t.dir("user/data/Tarvel");
  t.file("user/data/Tarvel/Tarvel.xml", "<configuration><settings><UILanguage>JPN</UILanguage></settings></configuration>");
  // "浸水想定" in code page 932.
  t.file("in/doc.kml",
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>\x90\x5a\x90\x85\x91\x7a\x92\xe8</name>"
         "<Placemark><name>A</name><Point><coordinates>6.1,49.6</coordinates></Point></Placemark>"
         "<Placemark><name>B</name><Point><coordinates>6.5,49.8</coordinates></Point></Placemark>"
         "</Document></kml>\n");
  for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
    std::filesystem::copy_file(std::string(KELO_SHP_FIXTURES) + "/tokyo" + ext, t.at(std::string("in/tokyo") + ext));

  const std::string shelters = kml_test::write_shelters(t.at("in"));
  ASSERT_FALSE(shelters.empty());

  window_manager wm;
  ASSERT_TRUE(wm.ready());
  process tarvel(s.tree, {},
                 {"SHAPES_PROBE_COMMANDS=" + s.commands, "SHAPES_KMZ=" + t.at("in/doc.kml"),
                  "SHAPES_SHP=" + t.at("in/tokyo.shp"), "SHAPES_LP=" + t.at("in/pts.txt"), "LC_ALL=",
                  "LANG=C.UTF-8", "LC_MESSAGES=", "SHAPES_DROP=" + shelters});
  ASSERT_TRUE(tarvel.started());
  ASSERT_TRUE(tarvel.wait_report("probe ready")) << s.tree.output();
  s.send("load");
  ASSERT_TRUE(tarvel.wait_report("items done", load_ms)) << s.tree.report() << s.tree.output();
  EXPECT_TRUE(s.items().count("\u6d78\u6c34\u60f3\u5b9a")) << s.tree.report();

  s.send("table");
  ASSERT_TRUE(tarvel.wait_report("table done")) << s.tree.report();
  for (const char* row : {"row 0: NAME|VAL", "row 1: \u6771\u4eac\u99c5|10", "row 2: \u7687\u5c45|20",
                          "row 4: \u30b9\u30ab\u30a4\u30c4\u30ea\u30fc|40"})
    EXPECT_NE(s.tree.report().find(std::string(row) + "\n"), std::string::npos) << row << "\n" << s.tree.report();

  const std::string fit = s.ask(tarvel, "fit", "fit ");
  int shp = -1, kml = -1;
  ASSERT_EQ(std::sscanf(fit.c_str(), "fit shp=%d kml=%d", &shp, &kml), 2) << fit;
  EXPECT_GE(shp, 20) << fit;
  EXPECT_GE(kml, 20) << fit;

  // A large document dropped on the window in the same session.
  drop_shelters(s, tarvel);
  // The interface is Japanese (the user's choice, English alone offered in
  // the configuration): so is the jump dialog's refusal of 95 degrees north
  // on its Degrees tab.
  // (The window tool finds no window by a Japanese title: the dialog is the
  // program's new window.)
  std::vector<std::string> before = program_windows();
  s.send("jump");
  const std::string jump = new_program_window(before);
  ASSERT_FALSE(jump.empty()) << s.tree.report();
  const std::string tab = s.ask(tarvel, "tab 3125 1", "tab 3125 1 ");
  ASSERT_NE(tab.find_first_of("0123456789", 10), std::string::npos) << tab;
  xdo("mousemove " + tab.substr(11) + " click 1");
  std::string field;
  for (int i = 0; i < 20 && (field.empty() || field.find("none") != std::string::npos); ++i) {
    field = s.ask(tarvel, "button 3184", "button 3184 ");
    poll_step(100);
  }
  ASSERT_EQ(field.find("none"), std::string::npos) << "the Degrees tab did not show";
  xdo("mousemove " + field.substr(12) + " click 1");
  xdo("key ctrl+a type --delay 50 95");
  before = program_windows();
  xdo("key Return");
  ASSERT_TRUE(tarvel.wait_report("box ")) << s.tree.report();
  EXPECT_NE(s.tree.report().find("box -90 \u304b\u3089 90 \u307e\u3067\u306e\u6570\u5024\u3092\u5165\u529b"
                                 "\u3057\u3066\u304f\u3060\u3055\u3044\u3002\n"),
            std::string::npos)
      << s.tree.report();  // "-90 から 90 までの数値を入力してください。"
  const std::string box = new_window_titled("Tarvel", before);
  ASSERT_FALSE(box.empty());
  EXPECT_TRUE(press_until_closed(box, "Return"));
  EXPECT_TRUE(press_until_closed(jump, "Escape"));
}

// Marks imported from a CSV file as a person imports them under the English
// interface: the folder's popup menu, the chooser, the import dialog (its
// coordinate system chosen through "..."), OK. The lists start at the
// columns the header names, the preview shows the five rows below the
// header, every blank name (empty, ASCII spaces, full-width spaces) gives
// no mark, nor does a latitude that is a word, and the box after the import
// counts those rows and names the first.
TEST(StdMarkImportInTarvel, TakesTheHeadersColumnsAndCountsTheRowsLeftOut) {
  session s;
  auto& t = s.tree.t;
  add_plugins_and_layers(s);
  t.dir("home");
  t.dir("user/data/Tarvel");
  t.file("user/data/Tarvel/Tarvel.xml", "<configuration><settings><UILanguage>ENG</UILanguage></settings></configuration>");
  t.file("in/doc.kml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
         "<name>Rivers</name><Folder><name>Gauges</name></Folder></Document></kml>\n");
  t.file("home/gauges.csv",
         "id,name,lat,lon,note\n"
         "1,Gauge A,49.60,6.10,upstream\n"
         "2,Gauge B,49.65,6.15,\n"
         "3,,49.70,6.20,no name\n"
         "4,   ,49.70,6.20,spaces\n"
         "5,\u3000\u3000,49.70,6.20,full-width spaces\n"
         "6,Gauge F,north,6.25,a word\n"
         "7,Gauge G,49.75,6.30,\n");
  window_manager wm;
  ASSERT_TRUE(wm.ready());
  process tarvel(s.tree, {},
                 {"SHAPES_PROBE_COMMANDS=" + s.commands, "SHAPES_KMZ=" + t.at("in/doc.kml"),
                  "SHAPES_SHP=" + t.at("in/lux.shp"), "SHAPES_LP=" + t.at("in/pts.txt"), "HOME=" + t.at("home"),
                  "LC_ALL=", "LANG=C.UTF-8", "LC_MESSAGES="});
  ASSERT_TRUE(tarvel.started());
  ASSERT_TRUE(tarvel.wait_report("probe ready")) << s.tree.output();
  s.send("load");
  ASSERT_TRUE(tarvel.wait_report("items done", load_ms)) << s.tree.report() << s.tree.output();
  const auto items = s.items();
  ASSERT_TRUE(items.count("Gauges")) << s.tree.report();
  const std::string folder = std::to_string(items.at("Gauges").first) + " " + std::to_string(items.at("Gauges").second);

  // Import marks... is the third entry of a folder's popup menu. The
  // chooser takes the path typed from the home folder.
  const std::string chooser = s.dialog_from_popup(folder, 3);
  ASSERT_FALSE(chooser.empty()) << "no chooser";
  xdo("key --delay 200 ctrl+l");
  xdo("type --delay 20 '~/gauges.csv'");
  xdo("key Return");
  std::string shown;
  for (int i = 0; i < 100 && (shown.empty() || shown == "import none"); ++i) {
    shown = s.ask(tarvel, "import", "import ");
    poll_step(200);
  }
  EXPECT_EQ(shown, "import rows=5 columns=Column 2: name|Column 3: lat|Column 4: lon|Column 5: note");
  std::vector<std::string> before = program_windows();
  const std::string ref = s.ask(tarvel, "button 3068", "button 3068 ");
  ASSERT_EQ(ref.find("none"), std::string::npos) << ref;
  xdo("mousemove " + ref.substr(12) + " click 1");
  const std::string cs = new_dialog_shown(before, 10000);
  ASSERT_FALSE(cs.empty()) << "no coordinate-system dialog";
  const std::string geographic = s.ask(tarvel, "button 3010", "button 3010 ");
  ASSERT_EQ(geographic.find("none"), std::string::npos) << geographic;
  xdo("mousemove " + geographic.substr(12) + " click 1");
  EXPECT_TRUE(s.close_dialog(tarvel, cs, "ok"));
  std::string enabled;
  for (int i = 0; i < 20 && enabled != "enabled 1 1"; ++i) {
    enabled = s.ask(tarvel, "enabled 1", "enabled 1 ");
    poll_step(100);
  }
  ASSERT_EQ(enabled, "enabled 1 1") << "OK stays disabled";
  before = program_windows();
  const std::string ok = s.ask(tarvel, "button 1", "button 1 ");
  ASSERT_EQ(ok.find("none"), std::string::npos) << ok;
  xdo("mousemove " + ok.substr(9) + " click 1");
  ASSERT_TRUE(tarvel.wait_report("box ", 20000)) << s.tree.report();
  EXPECT_NE(s.tree.report().find("box Marks imported from gauges.csv: 3. Rows that gave none: 4. The first: "
                                 "Row 4, column 2 (name): the name is blank.\n"),
            std::string::npos)
      << s.tree.report();
  const std::string box = new_program_window(before);
  ASSERT_FALSE(box.empty());
  EXPECT_TRUE(press_until_closed(box, "Return"));

  s.send("items");
  for (int i = 0; i < 50 && !s.items().count("Gauge G"); ++i) poll_step(100);
  const auto marks = s.items();
  for (const char* name : {"Gauge A", "Gauge B", "Gauge G"}) EXPECT_TRUE(marks.count(name)) << name << "\n" << s.tree.report();
  for (const char* name : {"Gauge F", "\u3000\u3000"}) EXPECT_FALSE(marks.count(name)) << name;
  s.send("exit");
  answer_boxes(tarvel, "alt+n", "", 15000);
  EXPECT_EQ(tarvel.wait_exit(), 0) << s.tree.output();
}

// Files the program refuses say why, in the language chosen in Settings
// whatever the system's locale: a KMZ of junk and an empty Shapefile.
TEST(StdShapesInTarvel, RefusalsOfDamagedFilesSayWhyInBothLanguages) {
  const struct {
    const char* language;
    const char* kmz;
    const char* shp;
  } languages[] = {
      {"ENG", "junk.kmz is not a KMZ archive, or it is cut short: the archive's list of entries was not found.",
       "empty.shp is empty: the file holds no bytes."},
      {"JPN",
       "junk.kmz \u306f KMZ \u30a2\u30fc\u30ab\u30a4\u30d6\u3067\u306f\u306a\u3044\u304b\u3001\u9014\u4e2d\u3067"
       "\u5207\u308c\u3066\u3044\u307e\u3059\u3002",  // は KMZ アーカイブではないか、途中で切れています。
       "empty.shp \u306f\u7a7a\u306e\u30d5\u30a1\u30a4\u30eb\u3067\u3059\u3002"},  // は空のファイルです。
  };
  window_manager wm;
  ASSERT_TRUE(wm.ready());
  for (const auto& l : languages) {
    session s;
    auto& t = s.tree.t;
    add_plugins_and_layers(s);
    t.file("in/junk.kmz", std::string(300, 'Z'));
    t.file("in/empty.shp", "");
    t.dir("user/data/Tarvel");
    t.file("user/data/Tarvel/Tarvel.xml", std::string("<configuration><settings><UILanguage>") + l.language +
                                              "</UILanguage></settings></configuration>");
    process tarvel(s.tree, {},
                   {"SHAPES_PROBE_COMMANDS=" + s.commands, "SHAPES_KMZ=" + t.at("in/junk.kmz"),
                    "SHAPES_SHP=" + t.at("in/empty.shp"), "SHAPES_LP=" + t.at("in/pts.txt"), "LC_ALL=", "LANG=C.UTF-8",
                    "LC_MESSAGES="});
    ASSERT_TRUE(tarvel.started());
    ASSERT_TRUE(tarvel.wait_report("probe ready")) << s.tree.output();
    s.send("load");
    // Each refusal is a box the load waits on.
    for (int i = 0; i < 30 && s.tree.report().find("items done") == std::string::npos; ++i)
      answer_boxes(tarvel, "Return", "", 1000);
    const std::string report = s.tree.report();
    ASSERT_NE(report.find("items done"), std::string::npos) << l.language << "\n" << report << s.tree.output();
    EXPECT_NE(report.find("loaded kml=0 shp=0 lp=1"), std::string::npos) << l.language << "\n" << report;
    for (const char* says : {l.kmz, l.shp})
      EXPECT_NE(report.find(says), std::string::npos) << l.language << ": " << says << "\n" << report;
  }
}

}  // namespace std_shapes_tarvel_test
