// Repainting the multi-legend control while scrolling: 200 legends of 50
// rows each, one screen of 260 x 600 pixels per repaint at a new scroll
// position, beside a blit of the same surface (the reference). Target:
// under 16 ms per repaint.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "ratio_reporter.h"
#include "ui/graph/multi_legend_ctrl.h"
#include "ui/property/property_value_typed.h"

namespace {

using namespace Kelo;

// Times repainting a scrolled legend pane against copying a surface of the same size. The pane is
// filled once and kept for the whole run; each timed pass scrolls it and paints it into an
// off-screen image, while the reference blits one such image into another. Main runs both under
// one reporter, then prints their ratio and the repaint time. The member order matters: the
// control is destroyed first, then the connectors given to it, then the values those connectors
// were built on.
struct pane {
  std::vector<std::unique_ptr<CKeloPropertyLegendValue>> values;
  std::vector<legend_connector_ptr> connectors;
  CKeloMultiLegendCtrl ctrl;
  pane() {
    ctrl.set_view_size({260, 600});
    for (int i = 0; i < 200; ++i) {
      legend_pattern_ptr p(new CLegendPatternImpl);
      p->set_name(u"p");
      p->set_unit(u"m");
      p->set_value_type(legend_value_double);
      p->set_boundary(0);
      for (int k = 0; k < 50; ++k) {
        const CKeloString v = from_utf8(std::to_string(k * 10));
        // The first colour component runs from 0 to 245 in steps of 5, so 50 rows fit an unsigned
        // char; k = 52 would wrap to 4.
        p->append(v.GetString(), u"", color_4<unsigned char>{(unsigned char)(k * 5), 90, 200, 255}, 0);
      }
      values.emplace_back(new CKeloPropertyLegendValue);
      (*values.back())->patterns().push_back(p);
      // Letter and digit together keep the names distinct: i = 27 gives "Legend B1" and i = 199
      // gives "Legend R7".
      const std::u16string name = u"Legend " + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i / 26);
      connectors.emplace_back(new CKeloLegendConnectorImpl(nullptr, name.c_str(), values.back().get()));
      ctrl.add_legend(connectors.back().get(), true, true);
    }
  }
};

void BM_legend_repaint_scrolling(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count, so the scroll position carries over between calls.
  static pane p;
  kwin::image_canvas surface(260, 600);
  p.ctrl.paint(surface, {260, 600});
  for (auto _ : state) {
    p.ctrl.vscroll(1, 0, 7);  // seven lines down, back to the top at the end
    if (p.ctrl.scroll_pos() + 600 >= p.ctrl.scroll_range()) p.ctrl.vscroll(5, 0, 1);
    p.ctrl.paint(surface, {260, 600});
    benchmark::DoNotOptimize(surface.pixel(10, 10));
  }
}
BENCHMARK(BM_legend_repaint_scrolling)->Unit(benchmark::kMillisecond);

void BM_surface_blit(benchmark::State& state) {
  kwin::image_canvas surface(260, 600), window(260, 600);
  for (auto _ : state) {
    window.BitBlt(0, 0, 260, 600, &surface, 0, 0, kwin::SRCCOPY);
    benchmark::DoNotOptimize(window.pixel(10, 10));
  }
}
BENCHMARK(BM_surface_blit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kelo_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  kelo_bench::print_ratios(reporter,
                           {{"legend pane repaint", "BM_legend_repaint_scrolling", "BM_surface_blit", "surface blit"}},
                           "keloview");
  double ms = 0, ref = 0;
  if (reporter.find_pair("BM_legend_repaint_scrolling", "BM_surface_blit", ms, ref))
    std::printf("legend pane repaint: %.3f ms per repaint (target: under 16 ms)\n", ms);
  benchmark::Shutdown();
  return 0;
}
