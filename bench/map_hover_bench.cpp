// The hover hit tests of the map editors, each beside a plain loop of
// point-to-segment distances over the same points: one mouse move over a
// 10,000-vertex polygon (vertex scan and nearest edge), and one over a set
// of 10,000 separate segments.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "bench/ratio_reporter.h"
#include "draw/fake/recording_glview.h"
#include "kernel/xml/handler_view.h"
#include "ui/framework/handler_mgr.h"
#include "ui/framework/module.h"
#include "ui/framework/module_mgr.h"
#include "ui/map/edit_line_segs_controller.h"
#include "ui/map/edit_polyline_data.h"

namespace {

// Sends mouse moves through the window procedures of two map edit controllers and times them
// beside hand-written distance loops. ring() and segment_grid() make the points in radians, so the
// controller and the loop of a pair see the same geometry, while bench_view supplies the module,
// view and window behind a controller. Each hover benchmark looks at the last hit after its loop,
// so a wrong hit is reported as an error rather than passing as a time.
constexpr int vertex_count = 10000;

// A ring of radius 20 degrees around (0, 0): the recording view's window
// point (500, 400) is its centre, inside the bounds and far from every edge.
Kelo::latlon_line_t ring() {
  Kelo::latlon_line_t line;
  for (int i = 0; i < vertex_count; ++i) {
    const double a = 2 * std::numbers::pi * i / vertex_count;
    // Latitude follows the sine and longitude the cosine: vertex 2,500 is at a quarter turn,
    // latitude 20 degrees (0.349 radians) and longitude 0. The first vertex is not repeated at the
    // end.
    line.push_back(Kelo::latlon{20 * std::sin(a) * std::numbers::pi / 180, 20 * std::cos(a) * std::numbers::pi / 180});
  }
  return line;
}

// Posting and timer calls report success but deliver nothing, so no message or timer comes back to
// disturb the timing. The cursor stays at (500, 400), the same point the benchmarks' mouse moves
// carry, and no key is down.
struct null_window : Kelo::view_window {
  std::int64_t send_message(std::uint32_t, std::uint64_t, std::int64_t) override { return 0; }
  bool post_message(std::uint32_t, std::uint64_t, std::int64_t) override { return true; }
  bool set_timer(std::uint64_t, std::uint32_t) override { return true; }
  bool kill_timer(std::uint64_t) override { return true; }
  void set_focus() override {}
  Kelo::point2i cursor_client_pos() const override { return {500, 400}; }
  bool is_under_cursor() const override { return true; }
  bool is_key_down(std::uint32_t) const override { return false; }
};

// A module whose manager knows the recording view and a window that
// answers nothing.
struct bench_view {
  // The member order matters: module is constructed from modules, and handlers is given the window
  // and the view, so what is used stands before its user and is destroyed after it.
  Kelo::intrusive_ptr<Kelo::draw::recording_glview> view{new Kelo::draw::recording_glview};
  null_window window;
  Kelo::CKeloHandlerMgr handlers;
  Kelo::CKeloModuleMgr modules;
  Kelo::CKeloModule module{modules};
  bench_view() {
    handlers.initialize(window, view.get());
    modules.initialize(nullptr, &handlers);
  }
};

void BM_hover_hit_test(benchmark::State& state) {
  bench_view env;
  Kelo::CKeloModule& module = env.module;
  auto& view = env.view;
  Kelo::latlon_line_t vertices = ring();
  using Controller = Kelo::CKeloEditPolyLineController;
  Controller::UndoableLatLonDataInfo data(vertices, 0, 1);
  Controller::Info info(module, Controller::EditVertices, data, {0, 1, {0, 0, 0, 255}}, {1, 0, 0, 1},
                        {1, 1, 1, 1}, true, 0);
  Controller controller(info);
  // A mouse message packs y into the high 16 bits and x into the low ones: 400 * 65536 + 500 =
  // 26,214,900 is the point (500, 400).
  const std::int64_t at = (400 << 16) | 500;
  for (auto _ : state) {
    bool handled = false;
    controller.wndproc(Kelo::wm::MOUSEMOVE, 0, at, handled);
    benchmark::DoNotOptimize(controller.hover().type);
    // Emptied in each iteration, so that whatever a move records does not pile up over the run.
    view->log.clear();
  }
  // The centre is about 20 degrees from the whole ring, so the only right answer is no hit.
  if (controller.hover().type != Controller::HitTestInfo::HitNone) state.SkipWithError("the centre hit the ring");
}
BENCHMARK(BM_hover_hit_test)->Unit(benchmark::kMillisecond);

void BM_plain_segment_distances(benchmark::State& state) {
  const Kelo::latlon_line_t vertices = ring();
  // Longitude and latitude 0, the place that the window point (500, 400) stands for in the hover
  // benchmark.
  const double px = 0, py = 0;
  for (auto _ : state) {
    // A negative value means no distance yet, as a real one is at least 0.
    double best = -1;
    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i) {
      const Kelo::latlon& a = vertices[i];
      // The modulo joins vertex 9,999 back to vertex 0, closing the ring.
      const Kelo::latlon& b = vertices[(i + 1) % n];
      const double dx = b.lon - a.lon, dy = b.lat - a.lat;
      const double len2 = dx * dx + dy * dy;
      // t is how far along the edge the foot of the perpendicular lies, as a fraction of its
      // length. An edge of no length takes 0, which avoids the division by zero and measures to
      // its start.
      double t = len2 > 0 ? ((px - a.lon) * dx + (py - a.lat) * dy) / len2 : 0;
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      const double ex = a.lon + t * dx - px, ey = a.lat + t * dy - py;
      const double d = std::sqrt(ex * ex + ey * ey);
      if (best < 0 || d < best) best = d;
    }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_plain_segment_distances)->Unit(benchmark::kMillisecond);

// A 100 x 100 grid of segments half a degree long, 0.8 degrees apart around
// (0, 0); the window's centre lies on the one starting at (0, 0).
std::vector<Kelo::CKeloEditLineSegsController::LineSeg> segment_grid() {
  std::vector<Kelo::CKeloEditLineSegsController::LineSeg> out;
  const double r = std::numbers::pi / 180;
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j) {
      const double lat = (i - 50) * 0.8 * r, lon = (j - 50) * 0.8 * r;
      // 0.3 up and 0.4 across give a length of 0.5 degrees. Both are less than the 0.8 spacing, so
      // no two segments touch and the centre lies on just one.
      out.emplace_back(Kelo::latlon{lat, lon}, Kelo::latlon{lat + 0.3 * r, lon + 0.4 * r}, nullptr);
    }
  return out;
}

void BM_line_segs_hover(benchmark::State& state) {
  bench_view env;
  Kelo::CKeloModule& module = env.module;
  auto& view = env.view;
  using Controller = Kelo::CKeloEditLineSegsController;
  const Kelo::shape_line_style style{0, 1, {0, 0, 0, 255}};
  Controller::Info info(module, CKeloString(), CKeloString(), 0, segment_grid(), style, style, style,
                        {0, 8, {255, 255, 255, 255}, {0, 0, 0, 255}}, 0, 0);
  Controller controller(info);
  const std::int64_t at = (400 << 16) | 500;
  for (auto _ : state) {
    bool handled = false;
    controller.wndproc(Kelo::wm::MOUSEMOVE, 0, at, handled);
    benchmark::DoNotOptimize(controller.hover());
    view->log.clear();
  }
  // Unlike the ring, the grid must give a hit. Segments are stored row by row, so the one starting
  // at (0, 0), with i = 50 and j = 50, has index 50 * 100 + 50 = 5050.
  if (controller.hover() != 5050) state.SkipWithError("the centre missed its segment");
}
BENCHMARK(BM_line_segs_hover)->Unit(benchmark::kMillisecond);

void BM_plain_line_seg_distances(benchmark::State& state) {
  const auto segments = segment_grid();
  const double px = 0, py = 0;
  for (auto _ : state) {
    double best = -1;
    size_t nearest = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
      const Kelo::latlon& a = segments[i].start;
      const Kelo::latlon& b = segments[i].end;
      const double dx = b.lon - a.lon, dy = b.lat - a.lat;
      const double len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((px - a.lon) * dx + (py - a.lat) * dy) / len2 : 0;
      // Clamping keeps the nearest point on the segment. For the left neighbour of the centre one,
      // from longitude -0.8 to -0.4 and latitude 0 to 0.3 degrees, t is 0.32 / 0.25 = 1.28, cut to
      // 1, so the distance is taken to its end: 0.5 degrees.
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      const double ex = a.lon + t * dx - px, ey = a.lat + t * dy - py;
      const double d = std::sqrt(ex * ex + ey * ey);
      // The comma keeps both assignments under the if; on equal distances the earlier segment
      // stays.
      if (best < 0 || d < best) best = d, nearest = i;
    }
    benchmark::DoNotOptimize(best);
    benchmark::DoNotOptimize(nearest);
  }
}
BENCHMARK(BM_plain_line_seg_distances)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    kelo_bench::print_ratios(
        reporter,
        {{"hover, 10,000 vertices", "BM_hover_hit_test", "BM_plain_segment_distances", "plain loop", 2.0},
         {"hover, 10,000 segments", "BM_line_segs_hover", "BM_plain_line_seg_distances", "plain loop", 2.0}},
        "keloview");
    double k = 0, r = 0;
    if (reporter.find_pair("BM_hover_hit_test", "BM_plain_segment_distances", k, r))
      std::printf("hover hit test per mouse move: %.3f ms (target under 2 ms%s)\n", k, k < 2 ? "" : ", missed");
  });
}
