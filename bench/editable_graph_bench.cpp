// The editable x-y graph on a 100,000-point curve at 1280 x 720: the hover
// hit test (a mouse off the curve, so every point and every segment is
// tried) beside a plain loop of point-to-segment distances over the same
// pixels, and a full redraw (grid, labels, curve) beside a plain cairo
// polyline of the same points. Targets: at most 2x each reference, and the
// hover test under 5 ms. Point markers are the owner's; this owner draws none.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/ui/canvas.h"
#include "ratio_reporter.h"
#include "ui/graph/graph_edit_owner.h"

namespace {

constexpr int width = 1280, height = 720;
constexpr std::size_t curve_points = 100000;

const std::vector<Kelo::point_2<double>>& walk() {
  static std::vector<Kelo::point_2<double>> pts;
  if (pts.empty()) {
    pts.resize(curve_points);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    double y = 50;
    for (std::size_t i = 0; i < curve_points; ++i) {
      y = std::clamp(y + step(rng), 0.0, 100.0);
      pts[i] = {1000.0 * double(i) / double(curve_points - 1), y};
    }
  }
  return pts;
}

struct quiet_owner : Kelo::CKeloGraphEditOwner {
  void OnGraph_DrawPoints(Kelo::KeloEGraphDrawContext&, const Kelo::editable_graph_point&, const kwin::POINT&,
                          bool) const override {}
};

struct curve {
  quiet_owner owner;
  Kelo::CKeloEditableGraphEditor graph{owner};
  Kelo::editable_graph_points pts;
  kwin::image_canvas canvas{width, height};
  curve() {
    owner.attach_graph(graph);
    for (const auto& p : walk()) pts.push_back(Kelo::editable_graph_point(new Kelo::CKeloEditableGraphPointImpl(p)));
    graph.calc_font_size(canvas, -1);
    graph.set_client_size(width, height);
    graph.set_edit_data(&pts, nullptr, true, true);
    graph.set_cursor_mode(Kelo::CKeloEditableGraphView::cursor_point);
  }
};

curve& shared_curve() {
  static curve c;
  return c;
}

// Above the curve's range, inside the graph area.
kwin::POINT off_curve(const curve& c) {
  const kwin::RECT a = c.graph.screen_graph_area();
  return {(a.left + a.right) / 2, a.top + 2};
}

void BM_egraph_hover_hittest_100k(benchmark::State& state) {
  curve& c = shared_curve();
  const kwin::POINT mouse = off_curve(c);
  Kelo::KeloEditableGraphHittestInfo hit;
  for (auto _ : state) {
    c.graph.hittest(mouse, hit, false);
    benchmark::DoNotOptimize(hit.kind);
  }
}
BENCHMARK(BM_egraph_hover_hittest_100k)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The reference: the same points mapped to pixels and measured against the
// mouse, one distance per segment.
void BM_plain_segment_distances_100k(benchmark::State& state) {
  curve& c = shared_curve();
  const kwin::POINT mouse = off_curve(c);
  const Kelo::KeloEGraphDrawContext ctx(c.graph);
  const double left = ctx.graph_area.left, bottom = ctx.graph_area.bottom;
  const double sx = c.graph.scale().x, sy = c.graph.scale().y, ox = c.graph.origin().x, oy = c.graph.origin().y;
  const auto& pts = walk();
  for (auto _ : state) {
    int hits = 0;
    double ax = left + sx * (pts[0].x - ox), ay = bottom - sy * (pts[0].y - oy);
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const double bx = left + sx * (pts[i].x - ox), by = bottom - sy * (pts[i].y - oy);
      const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((mouse.x - ax) * dx + (mouse.y - ay) * dy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double qx = ax + t * dx - mouse.x, qy = ay + t * dy - mouse.y;
      if (std::sqrt(qx * qx + qy * qy) < 4) ++hits;
      ax = bx;
      ay = by;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_plain_segment_distances_100k)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_egraph_redraw_100k(benchmark::State& state) {
  curve& c = shared_curve();
  for (auto _ : state) {
    Kelo::KeloEGraphDrawContext ctx(c.graph);
    ctx.dc = &c.canvas;
    c.canvas.FillSolidRect(ctx.client, kwin::RGB(255, 255, 255));
    c.graph.draw(ctx);
    benchmark::DoNotOptimize(c.canvas.pixel(1, 1));
  }
}
BENCHMARK(BM_egraph_redraw_100k)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The reference: the same points mapped to the same plot and stroked as one
// one-pixel cairo path without antialiasing on a cleared image.
void BM_cairo_polyline_100k(benchmark::State& state) {
  curve& c = shared_curve();
  const Kelo::KeloEGraphDrawContext ctx(c.graph);
  const double left = ctx.graph_area.left, bottom = ctx.graph_area.bottom;
  const double sx = c.graph.scale().x, sy = c.graph.scale().y, ox = c.graph.origin().x, oy = c.graph.origin().y;
  const auto& pts = walk();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, left + sx * (pts[0].x - ox) + 0.5, bottom - sy * (pts[0].y - oy) + 0.5);
    for (std::size_t i = 1; i < pts.size(); ++i)
      cairo_line_to(cr, left + sx * (pts[i].x - ox) + 0.5, bottom - sy * (pts[i].y - oy) + 0.5);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s)[0]);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_cairo_polyline_100k)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  shared_curve();
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("\n");
    kelo_bench::print_ratios(reporter,
                             {
                                 {"hover hit test 100k", "BM_egraph_hover_hittest_100k",
                                  "BM_plain_segment_distances_100k", "plain distances", 2.0},
                                 {"full redraw 100k", "BM_egraph_redraw_100k", "BM_cairo_polyline_100k",
                                  "cairo polyline", 2.0},
                             },
                             "keloview");
    double hover = 0, plain = 0;
    if (reporter.find_pair("BM_egraph_hover_hittest_100k", "BM_plain_segment_distances_100k", hover, plain))
      std::printf("hover hit test      %.2f ms (target under 5 ms)%s\n", hover, hover < 5 ? "" : "  (off target)");
  });
}
