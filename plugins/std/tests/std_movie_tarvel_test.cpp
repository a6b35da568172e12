// A movie of the globe in sunlight as a person makes one in Tarvel, under
// Xvfb with a window manager: View > Lighting > Sunlight, a moment fixed in
// the Time box half a day from now, File > Movie output… and OK with the
// dialog's defaults (720x480, 30 frames a second, 10 s of output over 24 h
// of source). The movie is read back with ffprobe and ffmpeg at its display
// aspect: the first frame shows the moment the view showed, the day passes
// over the frames, the last frame is a day on, and the round globe stays
// round in the frame's narrow pixels. A probe (std_view_probe.cpp) fixes
// the moment and says where the view is.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/tarvel_run.h"
#include "kernel/foundation/tests/oracle_tool.h"

namespace std_movie_tarvel_test {

namespace {

using namespace tarvel_test;

constexpr int file_menu = 18;

// The whole output of a command, bytes as they come.
std::string bytes_of(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// A picture as rows of red, green, blue bytes from the top.
struct picture {
  int w = 0, h = 0;
  std::string rgb;
  bool ok() const { return w > 0 && h > 0 && rgb.size() == std::size_t(w) * std::size_t(h) * 3; }
  const unsigned char* at(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(rgb.data()) + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
  }
  // The globe's green against the dark blue of space; lit where it is
  // brighter than the night's ambient light (green 39).
  bool globe(int x, int y) const { return at(x, y)[1] > at(x, y)[2] + 4; }
  bool lit(int x, int y) const { return at(x, y)[1] > 45; }
};

// Frame n of the movie, scaled to its display aspect (width times the
// sample aspect, rounded to even as ffmpeg's scale does).
picture frame_shown(const std::string& file, int n) {
  picture p;
  int w = 0, h = 0, sar_w = 1, sar_h = 1;
  const std::string size = bytes_of("ffprobe -v error -select_streams v:0 -show_entries stream=width,height,"
                                    "sample_aspect_ratio -of csv=p=0 '" + file + "'");
  if (std::sscanf(size.c_str(), "%d,%d,%d:%d", &w, &h, &sar_w, &sar_h) < 2 || w <= 0 || h <= 0) return p;
  if (sar_w <= 0 || sar_h <= 0) sar_w = sar_h = 1;
  p.w = int(std::lround(double(w) * sar_w / sar_h / 2)) * 2;
  p.h = h;
  p.rgb = bytes_of("ffmpeg -v error -i '" + file + "' -vf 'select=eq(n\\," + std::to_string(n) + "),scale=" +
                   std::to_string(p.w) + ":" + std::to_string(p.h) + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  return p;
}

// A part of the screen.
picture screen_part(int x, int y, int w, int h) {
  picture p;
  p.w = w;
  p.h = h;
  p.rgb = bytes_of("import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                   std::to_string(x) + "+" + std::to_string(y) + " +repage -depth 8 rgb:-");
  return p;
}

// Where the globe lies and how the sun lights it: its bounding box, and
// the lit share of the western and the eastern part of its upper half (the
// view's read-out panels may cover its lower left on the screen).
struct globe_look {
  int left = 0, right = -1, top = 0, bottom = -1;
  double west = 0, east = 0;
  double mean = 0;  // brightness of the whole picture, for the record
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

globe_look look_at(const picture& p) {
  globe_look g;
  g.left = p.w;
  g.top = p.h;
  double sum = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const unsigned char* c = p.at(x, y);
      sum += (c[0] + c[1] + c[2]) / 3.0;
      if (!p.globe(x, y)) continue;
      g.left = std::min(g.left, x), g.right = std::max(g.right, x);
      g.top = std::min(g.top, y), g.bottom = std::max(g.bottom, y);
    }
  g.mean = sum / (double(p.w) * p.h);
  if (g.right < g.left) return g;
  const int cx = (g.left + g.right) / 2, cy = (g.top + g.bottom) / 2;
  int n[2] = {0, 0}, lit[2] = {0, 0};
  for (int y = g.top; y < cy; ++y)
    for (int x = g.left; x <= g.right; ++x)
      if (p.globe(x, y)) {
        ++n[x >= cx];
        lit[x >= cx] += p.lit(x, y);
      }
  g.west = n[0] ? double(lit[0]) / n[0] : 0;
  g.east = n[1] ? double(lit[1]) / n[1] : 0;
  return g;
}

double apart(const globe_look& a, const globe_look& b) { return std::hypot(a.west - b.west, a.east - b.east); }

struct movie_session {
  install_tree tree{"<maximized>false</maximized>", {"std", "viewprobe"}};
  std::string commands = tree.t.at("view-commands.txt");
  std::unique_ptr<process> tarvel;

  movie_session() {
    const auto copy = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(KELO_STD_PLUGIN, tree.t.at("bin/std64f.plg"), copy);
    std::filesystem::copy_file(KELO_VIEW_PROBE, tree.t.at("bin/viewprobe64f.plg"), copy);
    tarvel = std::make_unique<process>(tree, std::vector<std::string>{},
                                       std::vector<std::string>{"VIEW_PROBE_COMMANDS=" + commands});
  }
  // Sends the probe a command and waits for its answer line starting with `prefix`.
  std::string ask(const std::string& command, const std::string& prefix, int ms = 10000) {
    return ask_probe(tree, commands, *tarvel, command, prefix, ms);
  }
};

TEST(StdMovieInTarvel, AMovieRunsThroughItsSourceFromTheMomentTheViewShows) {
  if (!kelo_test::tool_present("ffmpeg") || !kelo_test::tool_present("import"))
    GTEST_SKIP() << "ffmpeg or ImageMagick is not installed";
  window_manager wm;
  ASSERT_TRUE(wm.ready());
  movie_session s;
  ASSERT_TRUE(s.tarvel->started());
  ASSERT_TRUE(s.tarvel->wait_report("probe ready")) << s.tree.report() << s.tree.output();
  const std::string frame = window_titled(".*Tarvel.*", "", 60000);
  ASSERT_FALSE(frame.empty()) << s.tree.output();

  // Sunlight, and a moment half a day from now in the Time box: whenever
  // the test runs, the globe is then lit otherwise than now.
  ASSERT_EQ(s.ask("menu lighting.sun", "chosen"), "chosen");
  const long long moment = (std::time(nullptr) + 12 * 3600) / 60 * 60;
  ASSERT_EQ(s.ask("time " + std::to_string(moment), "timed"), "timed");
  int x = 0, y = 0, w = 0, h = 0;
  std::string last;
  ASSERT_TRUE(poll_until(20000, 500, [&] {
    const std::string now = s.ask("view", "view ");
    const bool same = now == last && now.size() > 5 && now != "view none";
    last = now;
    return same;
  })) << last;
  std::istringstream(last.substr(5)) >> x >> y >> w >> h;
  ASSERT_GT(w, 300);
  // The view as shown once two looks agree.
  picture shown, before;
  ASSERT_TRUE(poll_until(10000, 300, [&] {
    shown = screen_part(x, y, w, h);
    const bool same = shown.ok() && before.ok() && shown.rgb == before.rgb;
    before = shown;
    return same;
  }));
  const globe_look on_screen = look_at(shown);
  ASSERT_GT(on_screen.width(), 100) << "no globe in the view";

  // File > Movie output…, OK.
  ASSERT_TRUE(choose_from_menu(frame, file_menu, "Up Up"));
  const std::string dialog = window_titled("Movie output");
  ASSERT_FALSE(dialog.empty()) << "no movie dialog";
  run("timeout 10 xdotool windowfocus --sync " + dialog + " key Return 2>/dev/null");
  const std::string movie = s.tree.t.at("home/Documents/Tarvel/Tarvel.wmv");
  ASSERT_TRUE(poll_until(180000, 500, [&] {
    return std::filesystem::exists(movie) && windows_titled("Movie output").empty();
  })) << "no movie written\n" << s.tree.output();

  const std::string count = bytes_of("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                     "stream=sample_aspect_ratio,nb_read_frames -of csv=p=0 '" + movie + "'");
  EXPECT_EQ(count.substr(0, count.find_first_of("\r\n")), "8:9,300");
  const picture first = frame_shown(movie, 0), middle = frame_shown(movie, 150), end = frame_shown(movie, 299);
  ASSERT_TRUE(first.ok() && middle.ok() && end.ok()) << "frames not read back";
  const globe_look f = look_at(first), m = look_at(middle), e = look_at(end);
  const auto says = [](const globe_look& g) {
    std::ostringstream out;
    out << "lit west " << g.west << ", east " << g.east << ", mean " << g.mean;
    return out.str();
  };
  SCOPED_TRACE("screen: " + says(on_screen) + "; frames 0: " + says(f) + "; 150: " + says(m) + "; 299: " + says(e));
  // Half a day on, the sun lights the globe otherwise; a day on, as at first.
  EXPECT_GT(apart(f, m), 0.3) << "the day does not pass";
  EXPECT_LT(apart(f, e), 0.1) << "the last frame is not a day on";
  // The first frame shows the moment the view showed, not the clock's.
  EXPECT_LT(apart(f, on_screen), apart(m, on_screen));
  // The round globe is round in every frame shown at its display aspect.
  for (const globe_look* g : {&f, &m, &e}) {
    ASSERT_GT(g->height(), 100);
    EXPECT_NEAR(g->width(), g->height(), g->height() * 0.02) << g->width() << "x" << g->height() << " shown";
  }

  ASSERT_TRUE(choose_from_menu(frame, file_menu, "Up"));
  EXPECT_EQ(s.tarvel->wait_exit(30000), 0) << s.tree.output();
}

}  // namespace

}  // namespace std_movie_tarvel_test
