// A person moving Tarvel's 3-D view over the Luxembourg sample, under Xvfb
// with a window manager, with the desktop's own mouse and keys (xdotool):
// a jump through its dialog and a scale as the scale box makes it, a tilt
// toward the horizon with Ctrl and the left button, then the wheel, drags
// with the left and middle buttons, arrows, Shift and PgDn, then the view's
// decorations, and zoomed out over Tokyo to the far limit and past it. A probe (std_view_probe.cpp) reads the camera, the ground
// under points and where the jump dialog's parts are; screenshots of the
// view are compared with reviewed pictures in tests/golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/tarvel_run.h"
#include "ui/controls/tests/golden_image.h"

namespace std_view_nav_tarvel_test {

namespace {

using namespace tarvel_test;

constexpr double nav_deg = std::numbers::pi / 180;

void nav_sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
void nav_xdo(const std::string& args) { run("timeout 10 xdotool " + args + " 2>/dev/null"); }

// The size of a drop-down menu shown now: a visible window of the root
// named as the program, narrower than the frame; 0 by 0 when none is.
void nav_open_menu_size(int frame_width, int& width, int& height) {
  width = height = 0;
  std::istringstream ids(output_of("timeout 10 xdotool search --onlyvisible --maxdepth 1 --name '^Tarvel$' 2>/dev/null"));
  for (std::string id; ids >> id;) {
    std::istringstream info(output_of("timeout 10 xwininfo -id " + id + " 2>/dev/null"));
    int w = 0, h = 0;
    for (std::string line; std::getline(info, line);) {
      if (line.find("Width:") != std::string::npos) w = std::stoi(line.substr(line.find(':') + 1));
      if (line.find("Height:") != std::string::npos) h = std::stoi(line.substr(line.find(':') + 1));
    }
    if (w > 0 && w < frame_width / 2) {
      width = w;
      height = h;
    }
  }
}

struct nav_camera_state {
  double lat = 0, lon = 0, height = 0, tilt = 0, heading = 0;
  bool flying = true;
};

struct nav_view_session {
  install_tree tree{"<maximized>true</maximized>", {"std", "viewprobe"}};
  std::string commands = tree.t.at("view-commands.txt");
  std::unique_ptr<process> tarvel;
  int x = 0, y = 0, w = 0, h = 0;  // the view on the screen

  nav_view_session() {
    const auto copy = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(KELO_STD_PLUGIN, tree.t.at("bin/std64f.plg"), copy);
    std::filesystem::copy_file(KELO_VIEW_PROBE, tree.t.at("bin/viewprobe64f.plg"), copy);
    tarvel = std::make_unique<process>(tree, std::vector<std::string>{}, std::vector<std::string>{"VIEW_PROBE_COMMANDS=" + commands});
  }
  // The view on the screen once the window manager has maximised the frame
  // and its panes have taken their places: the same answer a while apart.
  bool find_view() {
    std::string last;
    for (int i = 0; i < 30; ++i) {
      const std::string now = ask("view", "view ");
      if (now == last && now != "view none") {
        std::istringstream in(now);
        std::string word;
        in >> word >> x >> y >> w >> h;
        return true;
      }
      last = now;
      nav_sleep(500);
    }
    return false;
  }
  // Sends the command and waits for its answer line starting with `prefix`.
  std::string ask(const std::string& command, const std::string& prefix, int ms = 10000) {
    return ask_probe(tree, commands, *tarvel, command, prefix, ms);
  }
  nav_camera_state camera() {
    std::istringstream in(ask("camera", "camera "));
    std::string word;
    nav_camera_state c;
    int flying = 1;
    in >> word >> c.lat >> c.lon >> c.height >> c.tilt >> c.heading >> flying;
    c.flying = flying != 0;
    return c;
  }
  // The camera once a move has arrived: no flight under way and the same
  // camera on two looks a moment apart. A slow run (the sanitizer builds)
  // may still have drag steps to handle when the first look comes.
  nav_camera_state settled(int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * wait_scale);
    nav_camera_state c = camera();
    for (;;) {
      if (std::chrono::steady_clock::now() >= end) return c;
      nav_sleep(c.flying ? 50 : 100 * wait_scale);
      const nav_camera_state next = camera();
      const bool same = !c.flying && !next.flying && next.lat == c.lat && next.lon == c.lon &&
                        next.height == c.height && next.tilt == c.tilt && next.heading == c.heading;
      c = next;
      if (same) return c;
    }
  }
  // The ground under a point of the view (client pixels); false off the globe.
  bool ground(int px, int py, double& lat, double& lon) {
    std::istringstream in(ask("ground " + std::to_string(px) + " " + std::to_string(py), "ground "));
    std::string word, first;
    in >> word >> first;
    if (first.empty() || first == "none") return false;
    lat = std::stod(first);
    in >> lon;
    return true;
  }
  // The view as the screen shows it less `margin` pixels around, once two
  // looks agree (tiles stop arriving). The view's place is read again first:
  // on a loaded machine the frame's layout may have moved since.
  std::unique_ptr<kwin::image_canvas> steady_picture(int margin) {
    find_view();
    return steady_screen(x + margin, y + margin, w - 2 * margin, h - 2 * margin);
  }
  // A part of the screen once two looks agree.
  std::unique_ptr<kwin::image_canvas> steady_screen(int left, int top, int cw, int ch) {
    auto last = std::make_unique<kwin::image_canvas>(cw, ch);
    const std::string scratch = tree.t.at("shot.png");
    kv_test::grab_screen(left, top, *last, scratch);
    for (int i = 0; i < 40; ++i) {
      nav_sleep(250);
      auto now = std::make_unique<kwin::image_canvas>(cw, ch);
      if (!kv_test::grab_screen(left, top, *now, scratch)) break;
      bool same = true;
      for (int yy = 0; yy < ch && same; ++yy)
        for (int xx = 0; xx < cw && same; ++xx) same = now->pixel(xx, yy) == last->pixel(xx, yy);
      last = std::move(now);
      if (same) break;
    }
    return last;
  }
  // The view's guidance panel once it holds `part` (10 s at most); false,
  // with what it held last, when it never did.
  bool guidance_with(const std::string& part, std::string& shown, int ms = 10000) {
    return poll_until(ms, 50, [&] {
      shown = ask("panel 0", "panel ");
      shown = shown.size() > 6 ? shown.substr(6) : std::string();
      return shown.find(part) != std::string::npos;
    });
  }
  void screen_point(int px, int py) { nav_xdo("mousemove --sync " + std::to_string(x + px) + " " + std::to_string(y + py)); }

  // The jump dialog as the probe sees it.
  struct jump_dialog {
    bool open = false;
    int page = -1, tab_x = 0, tab_y = 0, ok_x = 0, ok_y = 0;
    int lat_x = 0, lat_y = 0, lon_x = 0, lon_y = 0;  // 0 without number fields
    std::string lat, lon;                            // what the fields hold
  };
  // Asks for the dialog until `done` holds for it (10 s at most); false
  // when it never did.
  bool jump_dialog_when(const std::function<bool(const jump_dialog&)>& done, jump_dialog& d, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * wait_scale);
    while (std::chrono::steady_clock::now() < end) {
      std::istringstream in(ask("jumpdialog", "jumpdialog "));
      std::string word, page, lat, lon;
      d = jump_dialog{};
      in >> word >> page >> d.tab_x >> d.tab_y >> d.ok_x >> d.ok_y >> d.lat_x >> d.lat_y >> d.lon_x >> d.lon_y >> lat >>
          lon;
      d.open = !page.empty() && page != "none";
      d.page = d.open && std::isdigit(static_cast<unsigned char>(page[0])) ? std::stoi(page) : -1;
      d.lat = lat.substr(std::min<std::size_t>(4, lat.size()));
      d.lon = lon.substr(std::min<std::size_t>(4, lon.size()));
      if (done(d)) return true;
      nav_sleep(50);
    }
    return false;
  }
  // "Go to latitude and longitude" as a person goes there: the command as
  // the menu sends it, the "Degrees" tab clicked, each number typed over its
  // field's, and OK clicked once the fields hold them.
  ::testing::AssertionResult jump_to(const std::string& lat, const std::string& lon) {
    if (ask("jump", "jump chosen") != "jump chosen") return ::testing::AssertionFailure() << "no jump command";
    jump_dialog d;
    if (!jump_dialog_when([](const jump_dialog& j) { return j.page >= 0; }, d))
      return ::testing::AssertionFailure() << "no jump dialog";
    const auto click = [](int px, int py) {
      nav_xdo("mousemove --sync " + std::to_string(px) + " " + std::to_string(py) + " click 1");
    };
    // The dialog may still be put in its place after it first shows: a
    // click that missed the tab is made again where the tab is now.
    const auto degrees = [](const jump_dialog& j) { return j.page == 1 && j.lat_x > 0; };
    for (int i = 0; i < 5 && !degrees(d); ++i) {
      click(d.tab_x, d.tab_y);
      if (!jump_dialog_when(degrees, d, 2000)) jump_dialog_when([](const jump_dialog& j) { return j.page >= 0; }, d);
    }
    if (!degrees(d)) return ::testing::AssertionFailure() << "the degrees page did not show: page " << d.page;
    click(d.lat_x, d.lat_y);
    nav_xdo("key ctrl+a type " + lat);
    click(d.lon_x, d.lon_y);
    nav_xdo("key ctrl+a type " + lon);
    if (!jump_dialog_when([&](const jump_dialog& j) { return j.lat == lat && j.lon == lon; }, d))
      return ::testing::AssertionFailure() << "the fields hold " << d.lat << " and " << d.lon;
    click(d.ok_x, d.ok_y);
    if (!jump_dialog_when([](const jump_dialog& j) { return !j.open; }, d))
      return ::testing::AssertionFailure() << "the dialog stayed";
    return ::testing::AssertionSuccess();
  }
};

// Mean brightness of the rows from `top` down.
double nav_mean_brightness(const kwin::image_canvas& c, int top) {
  double sum = 0;
  for (int yy = top; yy < c.height(); ++yy)
    for (int xx = 0; xx < c.width(); ++xx) {
      const std::uint32_t p = c.pixel(xx, yy);
      sum += (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3.0;
    }
  return sum / (double(c.width()) * (c.height() - top));
}

int nav_pixels_changed(const kwin::image_canvas& a, const kwin::image_canvas& b) {
  int n = 0;
  for (int yy = 0; yy < a.height(); ++yy)
    for (int xx = 0; xx < a.width(); ++xx) n += a.pixel(xx, yy) != b.pixel(xx, yy);
  return n;
}

// Metres between two positions on the 6,370 km globe.
double nav_apart(double lat0, double lon0, double lat1, double lon1) {
  const double dlat = (lat1 - lat0) * nav_deg, dlon = (lon1 - lon0) * nav_deg * std::cos(lat0 * nav_deg);
  return std::hypot(dlat, dlon) * 6370000.0;
}

double nav_turned(double from, double to) { return std::remainder(to - from, 360.0); }

const std::string nav_golden_dir = std::string(KELO_STD_GOLDEN);
// In a program run several times slower (the sanitizer builds) the view is
// not where the reference shows it: tiles still arrive after two looks
// agree, and the drags, wheel and keys, each within its tolerance, add up to
// some hundred metres. The camera checks still hold there.
constexpr bool nav_pictures_compared = !kelo_test::k_sanitized_build;

TEST(StdViewInTarvel, MouseWheelAndKeysMoveTheViewAndItsDecorationsDraw) {
  window_manager wm;
  ASSERT_TRUE(wm.ready());
  nav_view_session s;
  ASSERT_TRUE(s.tarvel->started());
  ASSERT_TRUE(s.tarvel->wait_report("probe ready")) << s.tree.report() << s.tree.output();
  ASSERT_TRUE(s.find_view());
  ASSERT_GT(s.w, 500);
  ASSERT_GT(s.h, 400);
  const int cx = s.w / 2, cy = s.h / 2;

  // Menus from the map, the first time after the start: after a click in
  // the map Alt+H opens the Help menu, as high as its one entry (it kept the
  // height of the help entries the configuration leaves out).
  s.screen_point(cx, cy);
  nav_xdo("click 1");
  nav_sleep(300);
  nav_xdo("key alt+h");
  int menu_w = 0, menu_h = 0;
  for (int i = 0; i < 30 && menu_h == 0; ++i) {
    nav_sleep(100);
    nav_open_menu_size(s.w, menu_w, menu_h);
  }
  EXPECT_GT(menu_h, 0) << "Alt+H in the map opened no menu";
  EXPECT_LT(menu_h, 60) << "the Help menu's one entry in a box " << menu_h << " high";
  // Closed before the next command's dialog opens, which a late Escape
  // would close instead.
  nav_xdo("key Escape");
  EXPECT_TRUE(poll_until(10000, 100, [&] {
    nav_open_menu_size(s.w, menu_w, menu_h);
    return menu_h == 0;
  })) << "the Help menu stayed open";

  // "Go to latitude and longitude" 49.61 / 6.13: 2,000 m over the point,
  // looking straight down.
  ASSERT_TRUE(s.jump_to("49.61", "6.13"));
  nav_camera_state c = s.settled();
  EXPECT_NEAR(c.lat, 49.61, 1e-6);
  EXPECT_NEAR(c.lon, 6.13, 1e-6);
  EXPECT_NEAR(c.height, 2000, 1);
  EXPECT_NEAR(c.tilt, 90, 0.5);

  // 1:50,000 in the scale box: higher up, still north up, the ground lit.
  ASSERT_EQ(s.ask("scale 50000", "scaled"), "scaled");
  c = s.settled();
  EXPECT_NEAR(c.height, s.h * 0.00013229166666666665 * 50000 / std::tan(30 * nav_deg), 2);
  double top_lat = 0, top_lon = 0, bottom_lat = 0, bottom_lon = 0;
  ASSERT_TRUE(s.ground(cx, 10, top_lat, top_lon));
  ASSERT_TRUE(s.ground(cx, s.h - 10, bottom_lat, bottom_lon));
  EXPECT_GT(top_lat, bottom_lat) << "north at the top";

  // Ctrl and the left button dragged up three quarters of the view tilt it
  // from straight down toward the horizon, 90 degrees over the view's
  // height: the sky at the top, the horizon in the upper third, the ground
  // lit below.
  const int lift = s.h * 3 / 40 * 10;
  s.screen_point(cx, cy + lift / 2);
  nav_xdo("keydown ctrl");
  nav_xdo("mousedown 1");
  for (int i = 1; i <= 10; ++i) s.screen_point(cx, cy + lift / 2 - lift / 10 * i);
  nav_xdo("mouseup 1");
  nav_xdo("keyup ctrl");
  c = s.settled();
  EXPECT_NEAR(c.tilt, 90 - 90.0 * (lift / 10 * 10) / s.h, 1.0);
  EXPECT_NEAR(c.heading, 0, 0.5) << "still facing north";
  EXPECT_FALSE(s.ground(cx, s.h / 10, top_lat, top_lon)) << "sky at the top";
  EXPECT_TRUE(s.ground(cx, s.h / 3, top_lat, top_lon)) << "the horizon in the upper third";
  auto jumped = s.steady_picture(2);
  EXPECT_GT(nav_mean_brightness(*jumped, jumped->height() / 2), 60) << "the ground is lit";
  if (nav_pictures_compared) {
    EXPECT_TRUE(kv_test::matches_golden(*jumped, nav_golden_dir, "view_jump_scale_tilt", 16, 0.03));
  }

  // Five wheel notches forward, a third of the way right of the middle:
  // down toward the ground there, which stays under the cursor.
  const int wx = cx + s.w / 6, wy = cy;
  double before_lat = 0, before_lon = 0;
  ASSERT_TRUE(s.ground(wx, wy, before_lat, before_lon));
  s.screen_point(wx, wy);
  for (int i = 0; i < 5; ++i) nav_xdo("click 4");
  nav_camera_state zoomed = s.settled();
  for (int i = 0; i < 40 && zoomed.height > c.height * 0.5; ++i) {
    nav_sleep(50);
    zoomed = s.settled();
  }
  EXPECT_NEAR(zoomed.height, c.height * std::pow(0.8, 5), c.height * 0.05);
  double after_lat = 0, after_lon = 0;
  ASSERT_TRUE(s.ground(wx, wy, after_lat, after_lon));
  EXPECT_LT(nav_apart(before_lat, before_lon, after_lat, after_lon), 60) << "the ground under the cursor stays";
  auto wheeled = s.steady_picture(2);
  EXPECT_GT(nav_pixels_changed(*jumped, *wheeled), (s.w - 4) * (s.h - 4) / 4);

  // A left drag from the middle down and to the right: the ground grabbed
  // ends under the cursor.
  double grabbed_lat = 0, grabbed_lon = 0;
  ASSERT_TRUE(s.ground(cx, cy, grabbed_lat, grabbed_lon));
  s.screen_point(cx, cy);
  nav_xdo("mousedown 1");
  for (int i = 1; i <= 10; ++i) s.screen_point(cx + 15 * i, cy + 10 * i);
  nav_xdo("mouseup 1");
  s.settled();
  double dropped_lat = 0, dropped_lon = 0;
  ASSERT_TRUE(s.ground(cx + 150, cy + 100, dropped_lat, dropped_lon));
  EXPECT_LT(nav_apart(grabbed_lat, grabbed_lon, dropped_lat, dropped_lon), 30) << "the ground followed the mouse";

  // The middle button across a quarter of the view turns the view.
  const nav_camera_state before_turn = s.settled();
  s.screen_point(cx - s.w / 8, cy);
  nav_xdo("mousedown 2");
  for (int i = 1; i <= 10; ++i) s.screen_point(cx - s.w / 8 + s.w / 40 * i, cy);
  nav_xdo("mouseup 2");
  const nav_camera_state after_turn = s.settled();
  EXPECT_NEAR(nav_turned(before_turn.heading, after_turn.heading), 180.0 * (s.w / 40 * 10) / s.w, 1.0);

  // Keys: Shift+Left turns back ten degrees, Up scrolls north (heading
  // aside), Page_Down zooms out.
  nav_xdo("key shift+Left");
  const nav_camera_state keyed = s.settled();
  EXPECT_NEAR(nav_turned(after_turn.heading, keyed.heading), -10, 0.5);
  nav_xdo("key Page_Down");
  const nav_camera_state out = s.settled();
  EXPECT_GT(out.height, keyed.height * 1.1);
  nav_xdo("key Up");
  const nav_camera_state up = s.settled();
  EXPECT_GT(nav_apart(out.lat, out.lon, up.lat, up.lon), 100) << "the arrow scrolled";
  EXPECT_GT(up.height, 0);

  // The decorations: lines, compass, scale bar and look-at mark in the view.
  auto plain = s.steady_picture(2);
  ASSERT_EQ(s.ask("decorate", "decorated"), "decorated");
  auto decorated = s.steady_picture(2);
  EXPECT_GT(nav_pixels_changed(*plain, *decorated), 2000);
  if (nav_pictures_compared) {
    EXPECT_TRUE(kv_test::matches_golden(*decorated, nav_golden_dir, "view_decorations", 16, 0.03));
  }

  // View > Wide map: a quarter of the view (320 x 240 at most) in its
  // bottom-right corner, 8 pixels in, framed by a light line inside a dark
  // one; the same item hides it again.
  ASSERT_EQ(s.ask("menu showWideMap", "chosen"), "chosen");
  {
    const int mw = std::min(s.w / 4, 320), mh = std::min(s.h / 4, 240);
    const int left = s.x + s.w - 8 - mw - 2, top = s.y + s.h - 8 - mh - 2;
    const auto corner = s.steady_screen(left, top, mw + 4, mh + 4);
    const auto grey = [&corner](int x, int y) {
      const std::uint32_t p = corner->pixel(x, y);
      return int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
    };
    for (const auto& [x, y, dx, dy] : {std::array{2 + mw / 2, 1, 0, -1}, std::array{2 + mw / 2, mh + 2, 0, 1},
                                       std::array{1, 2 + mh / 2, -1, 0}, std::array{mw + 2, 2 + mh / 2, 1, 0}}) {
      EXPECT_GE(grey(x, y), 0xE0) << "light line at " << x << "," << y;
      EXPECT_LE(grey(x + dx, y + dy), 0x40) << "dark line at " << x + dx << "," << y + dy;
    }
    if (nav_pictures_compared) {
      EXPECT_TRUE(kv_test::matches_golden(*corner, nav_golden_dir, "view_wide_map", 16, 0.03));
    }
    // Tools > Measure distance: a click inside the overview map is no point
    // of the line. A, a click in the map's middle, then D double-clicked:
    // the distance is A to D (through the ground under the map it would be
    // kilometres longer). The menu's command runs after the probe's answer,
    // in the program's own time: the clicks go once the tool's guidance asks
    // for the start point (a click before it is the view's, and the line
    // would start at the overview map or at D), and the map once A is taken.
    ASSERT_EQ(s.ask("menu measureDistance", "chosen"), "chosen");
    std::string guidance;
    ASSERT_TRUE(s.guidance_with("Click the start point", guidance)) << "the tool is not ready: " << guidance;
    const int ax = cx - s.w / 8, dx = cx + s.w / 8;
    double alat = 0, alon = 0, dlat = 0, dlon = 0;
    ASSERT_TRUE(s.ground(ax, cy, alat, alon));
    ASSERT_TRUE(s.ground(dx, cy, dlat, dlon));
    s.screen_point(ax, cy);
    nav_xdo("click 1");
    ASSERT_TRUE(s.guidance_with("Click the next point", guidance)) << "A was not taken: " << guidance;
    s.screen_point(s.w - 10 - mw / 2, s.h - 10 - mh / 2);
    nav_xdo("click 1");
    nav_sleep(300);
    s.screen_point(dx, cy);
    nav_xdo("click --repeat 2 --delay 80 1");
    std::string shown;
    for (int i = 0; i < 50 && shown.find_first_of("0123456789") == std::string::npos; ++i) {
      nav_sleep(100);
      shown = s.ask("panel 1", "panel ");
      shown = shown.size() > 6 ? shown.substr(6) : std::string();
    }
    const std::size_t digit = shown.find_first_of("0123456789");
    ASSERT_NE(digit, std::string::npos) << "no distance shown: " << shown;
    double measured = std::stod(shown.substr(digit));
    if (shown.find("km", digit) != std::string::npos) measured *= 1000;
    const double expected = nav_apart(alat, alon, dlat, dlon);
    EXPECT_NEAR(measured, expected, expected * 0.03 + 1) << shown;
    // Escape ends the tool. A loaded machine may take the key after the
    // next command has opened its dialog, which the key would then close:
    // the session goes on once the tool's guidance has gone.
    nav_xdo("key Escape");
    ASSERT_TRUE(poll_until(10000, 50, [&] {
      guidance = s.ask("panel 0", "panel ");
      return guidance.rfind("panel", 0) == 0 && guidance.find("Click points") == std::string::npos;
    })) << "the tool stayed: " << guidance;
  }
  ASSERT_EQ(s.ask("menu showWideMap", "chosen"), "chosen");

  // Over Tokyo, 1:50,000,000 in the scale box (10,000 km up) and PgDn
  // pressed on past the far limit: the eye stops there over the same place,
  // north up on the globe and the compass; once there PgDn, the wheel and
  // the scale box change nothing, and PgUp comes back in with north up.
  ASSERT_TRUE(s.jump_to("35.68", "139.76")) << s.tree.report();
  s.settled();
  ASSERT_EQ(s.ask("scale 50000000", "scaled"), "scaled");
  s.settled();
  nav_xdo("key --delay 30 --repeat 10 Page_Down");
  const nav_camera_state far = s.settled();
  EXPECT_GT(far.height, 38.5e6);
  EXPECT_LT(far.height, 38.7e6);
  EXPECT_NEAR(far.lat, 35.68, 1e-4);
  EXPECT_NEAR(far.lon, 139.76, 1e-4);
  EXPECT_NEAR(nav_turned(0, far.heading), 0, 0.01);
  const auto north_up = [&s, cx, cy] {
    double top_lat = 0, top_lon = 0, bottom_lat = 0, bottom_lon = 0;
    return s.ground(cx, cy - s.h / 20, top_lat, top_lon) && s.ground(cx, cy + s.h / 20, bottom_lat, bottom_lon) &&
           top_lat > bottom_lat + 1;
  };
  EXPECT_TRUE(north_up());
  // The compass in the view's top-right corner.
  const auto compass = [&s] {
    const int size = std::min(s.w, s.h) / 6;
    return s.steady_screen(s.x + s.w - size, s.y, size, size);
  };
  const auto at_limit = compass();
  const auto unmoved = [&far](const nav_camera_state& c) {
    return std::fabs(c.lat - far.lat) < 1e-6 && std::fabs(c.lon - far.lon) < 1e-6 && std::fabs(c.height - far.height) < 1 &&
           std::fabs(nav_turned(far.heading, c.heading)) < 1e-4;
  };
  nav_xdo("key --delay 30 --repeat 3 Page_Down");
  EXPECT_TRUE(unmoved(s.settled())) << "PgDn past the limit";
  s.screen_point(cx, cy);
  // Notch by notch, as a hand turns the wheel: each comes long after the
  // read-outs' last refresh.
  for (int i = 0; i < 3; ++i) {
    nav_xdo("click 5");
    nav_sleep(400);
  }
  EXPECT_TRUE(unmoved(s.settled())) << "the wheel past the limit";
  ASSERT_EQ(s.ask("scale 900000000", "scaled"), "scaled");
  EXPECT_TRUE(unmoved(s.settled())) << "the scale box past the limit";
  EXPECT_EQ(nav_pixels_changed(*at_limit, *compass()), 0) << "the compass turned";
  nav_xdo("key Page_Up");
  const nav_camera_state in = s.settled();
  EXPECT_LT(in.height, far.height * 0.9);
  EXPECT_NEAR(in.lat, 35.68, 1e-4);
  EXPECT_NEAR(nav_turned(0, in.heading), 0, 0.01);
  EXPECT_TRUE(north_up());

  EXPECT_EQ(s.ask("exit", "exiting"), "exiting");
  EXPECT_EQ(s.tarvel->wait_exit(), 0) << s.tree.output();
}


// The value panels as last drawn: the rows of the eye panel and of the
// mouse panel ("caption value"), once two looks agree.
struct readout_panels {
  std::vector<std::string> eye, mouse;
};

std::vector<std::string> readout_rows(const std::string& panel) {
  std::vector<std::string> rows;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = panel.find(" | ", from);
    rows.push_back(panel.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) return rows;
    from = bar + 3;
  }
}

readout_panels readout_shown(nav_view_session& s) {
  std::string last;
  readout_panels p;
  poll_until(5000, 100, [&] {
    const std::string now = s.ask("panels", "panels ");
    const bool same = now == last;
    last = now;
    return same;
  });
  const std::size_t split = last.find(" || ");
  if (last.size() < 7 || split == std::string::npos) return p;
  p.eye = readout_rows(last.substr(7, split - 7));
  p.mouse = readout_rows(last.substr(split + 4));
  return p;
}

// The metres of a row ("Altitude 253.4m", "Distance 1234.567m"); NaN when
// the row shows no value.
double readout_metres(const std::vector<std::string>& rows, std::size_t row) {
  if (row >= rows.size()) return std::nan("");
  const std::string& r = rows[row];
  const std::size_t space = r.rfind(' ');
  if (space == std::string::npos || r.size() < space + 3 || r.back() != 'm') return std::nan("");
  return std::atof(r.substr(space + 1, r.size() - space - 2).c_str());
}

// The cross section over the sample terrain: its heights at the line's two
// ends are those the mouse panel reads there, at a fine and at a coarse
// pitch, with no note of missing ground and an elevation axis that spans
// them (not the 0 to 1 m of a line over nothing).
TEST(StdReadoutsInTarvel, CrossSectionDrawsTheGroundTheMousePanelReads) {
  window_manager wm;
  ASSERT_TRUE(wm.ready());
  nav_view_session s;
  ASSERT_TRUE(s.tarvel->started());
  ASSERT_TRUE(s.tarvel->wait_report("probe ready")) << s.tree.report() << s.tree.output();
  ASSERT_TRUE(s.find_view());
  ASSERT_TRUE(s.jump_to("49.6", "6.1"));
  s.settled();
  ASSERT_EQ(s.ask("scale 50000", "scaled"), "scaled");
  s.settled();
  s.steady_picture(2);  // the terrain's tiles in
  const int cx = s.w / 2, cy = s.h / 2;
  const int ends[2][2] = {{cx - s.w / 4, cy - s.h / 10}, {cx + s.w / 4, cy + s.h / 10}};
  double read[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    s.screen_point(ends[i][0], ends[i][1]);
    nav_sleep(300);
    read[i] = readout_metres(readout_shown(s).mouse, 3);
    ASSERT_GT(read[i], 100) << "the mouse panel reads no ground at end " << i;
  }

  ASSERT_EQ(s.ask("menu crossSection", "chosen"), "chosen");
  std::string guidance;
  ASSERT_TRUE(s.guidance_with("start point", guidance)) << "the tool is not ready: " << guidance;
  s.screen_point(ends[0][0], ends[0][1]);
  nav_xdo("click 1");
  ASSERT_TRUE(poll_until(10000, 50, [&] {
    s.guidance_with("point", guidance, 100);
    return guidance.find("next point") != std::string::npos || guidance.find("end point") != std::string::npos;
  })) << "the start was not taken: " << guidance;
  s.screen_point(ends[1][0], ends[1][1]);
  nav_xdo("click --repeat 2 --delay 80 1");

  // Pitch 6 (50 m, the first choice) and 2 (1 km).
  for (const int pitch : {6, 2}) {
    if (pitch != 6) {
      ASSERT_EQ(s.ask("pitch " + std::to_string(pitch), "pitched"), "pitched");
    }
    std::string shown;
    int count = 0;
    double first = 0, last = 0, low = 0, high = 0;
    char note[200] = "";
    const bool sampled = poll_until(20000, 200, [&] {
      const std::string now = s.ask("profile", "terrain ");
      const bool same = now == shown;
      shown = now;
      if (std::sscanf(now.c_str(), "terrain %d %lf %lf %lf %lf note=%199[^\n]", &count, &first, &last, &low, &high,
                      note) != 6)
        return false;
      // At 50 m the line of some kilometres has many samples, at 1 km few.
      return same && (pitch == 6 ? count > 40 : count < 15);
    });
    ASSERT_TRUE(sampled) << "pitch " << pitch << ": " << shown;
    EXPECT_STREQ(note, "none") << "pitch " << pitch;
    EXPECT_NEAR(first, read[0], 15) << "pitch " << pitch << ": the start's height";
    EXPECT_NEAR(last, read[1], 15) << "pitch " << pitch << ": the end's height";
    EXPECT_LE(low, std::min(first, last));
    EXPECT_GE(high, std::max(first, last));
  }
  steady_screenshot("std_section_ground.png");  // for review

  EXPECT_EQ(s.ask("exit", "exiting"), "exiting");
  EXPECT_EQ(s.tarvel->wait_exit(), 0) << s.tree.output();
}

// Where the wide map draws the main view's outline: the middle of its
// blue pixels, as shares of the map's width and height from its top-left
// corner, and how many there are.
struct outline_seen {
  double x = -1, y = -1;
  int pixels = 0;
};

outline_seen readout_outline(const kwin::image_canvas& map) {
  outline_seen o;
  double sx = 0, sy = 0;
  for (int y = 0; y < map.height(); ++y)
    for (int x = 0; x < map.width(); ++x) {
      const std::uint32_t p = map.pixel(x, y);
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      if (b > 100 && b > r + 60 && b > g + 40) {
        sx += x;
        sy += y;
        ++o.pixels;
      }
    }
  if (o.pixels > 0) {
    o.x = sx / o.pixels / map.width();
    o.y = sy / o.pixels / map.height();
  }
  return o;
}

// The read-outs follow the view as it moves: after a wheel zoom out with
// the pointer still, the eye panel shows the camera's new height and the
// mouse panel a longer distance to the ground under the pointer; the wide map's
// outline of the main view lies around its middle (the main view's
// centre), also after a drag.
TEST(StdReadoutsInTarvel, PanelsAndTheWideMapFollowTheView) {
  window_manager wm;
  ASSERT_TRUE(wm.ready());
  nav_view_session s;
  ASSERT_TRUE(s.tarvel->started());
  ASSERT_TRUE(s.tarvel->wait_report("probe ready")) << s.tree.report() << s.tree.output();
  ASSERT_TRUE(s.find_view());
  ASSERT_TRUE(s.jump_to("49.61", "6.13"));
  s.settled();
  ASSERT_EQ(s.ask("scale 50000", "scaled"), "scaled");
  const nav_camera_state before = s.settled();
  const int cx = s.w / 2, cy = s.h / 2;

  s.screen_point(cx + s.w / 6, cy);
  nav_sleep(300);
  const readout_panels first = readout_shown(s);
  const double eye_before = readout_metres(first.eye, 3), distance_before = readout_metres(first.mouse, 4);
  EXPECT_NEAR(eye_before, before.height, 0.1) << "the eye panel before the wheel";
  ASSERT_GT(distance_before, 1000);
  // Notch by notch, as a hand turns the wheel: each comes long after the
  // read-outs' last refresh.
  for (int i = 0; i < 3; ++i) {
    nav_xdo("click 5");
    nav_sleep(400);
  }
  nav_camera_state zoomed = s.settled();
  for (int i = 0; i < 40 && zoomed.height < before.height * 1.6; ++i) {
    nav_sleep(50);
    zoomed = s.settled();
  }
  ASSERT_GT(zoomed.height, before.height * 1.6);
  const readout_panels wheeled = readout_shown(s);
  EXPECT_NEAR(readout_metres(wheeled.eye, 3), zoomed.height, 0.1) << "the eye panel after the wheel";
  EXPECT_NE(wheeled.eye, first.eye);
  EXPECT_GT(readout_metres(wheeled.mouse, 4), distance_before * 1.4) << "the mouse panel's distance after the wheel";

  // View > Wide map: the outline around the map's middle, before and after
  // a drag of the main view.
  ASSERT_EQ(s.ask("menu showWideMap", "chosen"), "chosen");
  const int mw = std::min(s.w / 4, 320), mh = std::min(s.h / 4, 240);
  // The wide map comes up a while after the menu (long in a sanitized
  // build): looked at until it shows an outline, for up to 10 s.
  const auto outline = [&] {
    outline_seen o;
    poll_until(10000, 250, [&] {
      o = readout_outline(*s.steady_screen(s.x + s.w - 8 - mw, s.y + s.h - 8 - mh, mw, mh));
      return o.pixels > 40;
    });
    return o;
  };
  const outline_seen placed = outline();
  steady_screenshot("std_wide_map_outline.png");  // for review
  s.screen_point(cx, cy);
  nav_xdo("mousedown 1");
  for (int i = 1; i <= 10; ++i) s.screen_point(cx - 20 * i, cy - 12 * i);
  nav_xdo("mouseup 1");
  s.settled();
  const outline_seen dragged = outline();
  for (const outline_seen& o : {placed, dragged}) {
    EXPECT_GT(o.pixels, 40) << "no outline of the main view in the wide map";
    EXPECT_NEAR(o.x, 0.5, 0.1) << "the outline is beside the view's centre";
    EXPECT_NEAR(o.y, 0.5, 0.1) << "the outline is above or below the view's centre";
  }

  EXPECT_EQ(s.ask("exit", "exiting"), "exiting");
  EXPECT_EQ(s.tarvel->wait_exit(), 0) << s.tree.output();
}

}  // namespace

}  // namespace std_view_nav_tarvel_test
