// Painting a graph: a 1,000,000-point line series redrawn at 1280 x 720
// beside a plain cairo polyline of the same points (target: a time ratio of
// at most 1.5), and 100,000 markers through the marker renderer beside as
// many blits of one cached marker image.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <random>
#include <vector>

#include "ratio_reporter.h"
#include "platform/ui/canvas.h"
#include "ui/graph/graph_container.h"
#include "ui/graph/marker_renderer.h"

namespace {

// Times two chart drawing paths, each followed by a reference that draws the same points through
// cairo alone. The benchmarks take their points from walk(), which holds one shared series and
// rebuilds it when the size asked for changes, so a reference it returned must not be used after a
// call with another size. Charts, surfaces and points are set up before the timed loops. main
// passes the timings on to the ratio printer, which pairs each path with its reference by
// benchmark name.
constexpr int width = 1280, height = 720;
constexpr std::size_t line_points = 1000000, marker_points = 100000;

// A random walk over x = 0 .. 1000, y within 0 .. 100.
const std::vector<Kelo::point_2<double>>& walk(std::size_t n) {
  static std::vector<Kelo::point_2<double>> pts;
  if (pts.size() != n) {
    pts.resize(n);
    // The fixed seed gives the same points on each rebuild with the same n, so a path and its
    // reference draw identical data.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    double y = 50;
    for (std::size_t i = 0; i < n; ++i) {
      y = std::clamp(y + step(rng), 0.0, 100.0);
      // Dividing by n - 1 puts the last point at x = 1000. n must be at least 2, as n = 1 would
      // divide zero by zero.
      pts[i] = {1000.0 * double(i) / double(n - 1), y};
    }
  }
  return pts;
}

struct chart {
  Kelo::graph_data_container box;
  // Members are initialised in declaration order, so box must stay ahead of the axes, and both
  // axes ahead of g.
  Kelo::gobject_axis x = box.create_x_axis();
  Kelo::gobject_axis y = box.create_y_axis();
  Kelo::gobject_graph g = box.create_graph(x, y);
  explicit chart(std::size_t n, int style) {
    // The first arguments, 1000 here and 100 for y, equal the upper ends of the walk's x and y.
    x.set_range(1000, 100);
    y.set_range(100, 10);
    g.set_graph_style(Kelo::gobject_graph::graph_style(style));
    g.append(walk(n).data(), n);
  }
};

void BM_graph_line_1M(benchmark::State& state) {
  chart ch(line_points, Kelo::gobject_graph::style_line);
  kwin::image_canvas canvas(width, height);
  for (auto _ : state) {
    // Nothing in the chart changes between iterations, so a redraw is asked for before each paint.
    ch.box.request_redraw();
    ch.box.paint_container(&canvas, {width, height}, true);
    benchmark::DoNotOptimize(canvas.pixel(1, 1));
  }
}
BENCHMARK(BM_graph_line_1M)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The reference: the same points mapped to the same plot and stroked as one
// cairo path of one-pixel width on a cleared image, without antialiasing
// like the canvas's one-pixel pens.
void BM_cairo_polyline_1M(benchmark::State& state) {
  const auto& pts = walk(line_points);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // The plot spans x 60 to 1270 and y 10 to 670, so sx is 1.21 and sy 6.6. Cairo's y grows
  // downwards, hence the subtraction from bottom: y = 50 lands at 670 - 330 = 340, before the
  // half-pixel shift.
  const double left = 60, right = width - 10, top = 10, bottom = height - 50;
  const double sx = (right - left) / 1000.0, sy = (bottom - top) / 100.0;
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, left + pts[0].x * sx, bottom - pts[0].y * sy);
    for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, left + pts[i].x * sx + 0.5, bottom - pts[i].y * sy + 0.5);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Cairo requires a flush before the pixels are read directly; here it also keeps pending
    // drawing inside the timed loop.
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s)[0]);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_cairo_polyline_1M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_marker_renderer_100k(benchmark::State& state) {
  const auto& pts = walk(marker_points);
  kwin::image_canvas canvas(width, height);
  const Kelo::shape_line_style line{0, 1, {0, 0, 255, 255}};
  const Kelo::shape_fill_style fill{0, 0, {0, 255, 255, 255}};
  for (auto _ : state) {
    // Built inside the loop, so the renderer's set-up counts towards the time; the blit reference
    // prepares its marker beforehand.
    const Kelo::CKeloMarkerRenderer r(Kelo::marker_circle, 5, line, fill, 1);
    // x maps to 20 .. 1220 and y to 30 .. 630, so the positions stay inside the canvas.
    for (const auto& p : pts) r.Draw(canvas, {int(p.x * 1.2) + 20, int(p.y * 6) + 30});
    benchmark::DoNotOptimize(canvas.pixel(1, 1));
  }
}
BENCHMARK(BM_marker_renderer_100k)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The reference: one premultiplied marker image of the same size painted
// at every point with cairo.
void BM_cached_marker_blits_100k(benchmark::State& state) {
  const auto& pts = walk(marker_points);
  const Kelo::shape_line_style line{0, 1, {0, 0, 255, 255}};
  const Kelo::shape_fill_style fill{0, 0, {0, 255, 255, 255}};
  const Kelo::CKeloMarkerRenderer r(Kelo::marker_circle, 5, line, fill, 1);
  const int n = r.ImageSide();
  cairo_surface_t* marker = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, n);
  cairo_surface_flush(marker);
  // The renderer's image: bottom-up 0xAARRGGBB rows, premultiplied.
  const std::uint32_t* bits = r.Image().bits();
  unsigned char* data = cairo_image_surface_get_data(marker);
  const int stride = cairo_image_surface_get_stride(marker);
  // Cairo keeps the top row first, so its row 0 comes from row n - 1 of bits. The destination
  // advances by cairo's stride in bytes, the source by n pixels.
  for (int y = 0; y < n; ++y)
    std::memcpy(data + std::size_t(y) * stride, bits + std::size_t(n - 1 - y) * n, std::size_t(n) * 4);
  // Cairo must be told that the pixels were changed behind its back before the surface is used as
  // a source.
  cairo_surface_mark_dirty(marker);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(s);
  for (auto _ : state) {
    for (const auto& p : pts) {
      // The positions match the renderer benchmark's; stepping back n / 2 centres the image on
      // them.
      const int x = int(p.x * 1.2) + 20 - n / 2, y = int(p.y * 6) + 30 - n / 2;
      cairo_set_source_surface(cr, marker, x, y);
      cairo_rectangle(cr, x, y, n, n);
      cairo_fill(cr);
    }
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s)[0]);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  cairo_surface_destroy(marker);
}
BENCHMARK(BM_cached_marker_blits_100k)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // Fills the series at the line size up front; the marker benchmarks later rebuild it at theirs,
  // outside their timed loops.
  walk(line_points);
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("\n");
    kelo_bench::print_ratios(reporter,
                             {
                                 {"line series 1M pts", "BM_graph_line_1M", "BM_cairo_polyline_1M", "cairo polyline",
                                  1.5},
                                 {"markers 100k", "BM_marker_renderer_100k", "BM_cached_marker_blits_100k",
                                  "cached blits"},
                             },
                             "keloview");
  });
}
