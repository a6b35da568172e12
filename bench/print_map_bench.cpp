// An A4 map page printed at 1200 dpi into a PDF (render into the bitmap at
// the ceiling's 300 dpi, decorations, the page written), beside rendering
// the same bitmap alone; each with the process's peak memory after it (the
// reference runs first, so the page's figure includes the reference's).
// The recording view only fills the bitmap: a real view's render costs more,
// and the rest of the page stays the same.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "draw/fake/recording_glview.h"
#include "ui/map/print_map.h"

namespace {

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

Kelo::intrusive_ptr<Kelo::draw::recording_glview> make_view() {
  Kelo::intrusive_ptr<Kelo::draw::recording_glview> view(new Kelo::draw::recording_glview);
  view->created = true;
  return view;
}

std::string pdf_path() { return "/tmp/kelo_print_map_bench_" + std::to_string(::getpid()) + ".pdf"; }

// The bitmap size the page asks for.
Kelo::size2i page_bitmap() {
  Kelo::CKeloPrintDC dc(Kelo::make_file_print_target(pdf_path(), 210, 297, 1200));
  Kelo::glview_ptr view(make_view().get());
  const Kelo::CKeloPrintMapLayout layout(dc, {10, 10, 10, 10});
  const Kelo::CKeloPrintMapBitmap page(dc, view, layout, 0x1F, nullptr, 0, 600);
  return {page.bitmap_width(), page.bitmap_height()};
}

void BM_render_bitmap_alone(benchmark::State& state) {
  const Kelo::size2i size = page_bitmap();
  auto view = make_view();
  for (auto _ : state) {
    Kelo::render_bitmap_context context;
    Kelo::render_bitmap_info info;
    context.set_resolution(300);
    if (!context.create(size.cx, size.cy) ||
        !view->renderToBitmap(size, context, info, Kelo::systime(0), nullptr, Kelo::view3d_active_pane))
      state.SkipWithError("render");
    benchmark::DoNotOptimize(context.pixels());
    view->log.clear();
  }
  state.counters["peak_MiB"] = peak_mib();
  state.counters["bitmap_px"] = double(size.cx) * size.cy;
}
BENCHMARK(BM_render_bitmap_alone)->Unit(benchmark::kMillisecond);

void BM_a4_map_page_1200dpi(benchmark::State& state) {
  auto fake = make_view();
  Kelo::glview_ptr view(fake.get());
  const std::string path = pdf_path();
  int resolution = 0;
  for (auto _ : state) {
    Kelo::CKeloPrintDC dc(Kelo::make_file_print_target(path, 210, 297, 1200));
    dc.EnableShowMessage(false);
    const Kelo::CKeloPrintMapLayout layout(dc, {10, 10, 10, 10});
    Kelo::CKeloPrintMapBitmap page(dc, view, layout, 0x1F, nullptr, 0, 600);
    page.set_datasets(nullptr);
    resolution = page.bitmap_resolution();
    const bool ok = page.Create() && dc.StartDocW(u"Map") && dc.StartPage() && page.Print(dc) && dc.EndPage() &&
                    dc.EndDoc();
    if (!ok) state.SkipWithError("the page was not printed");
    fake->log.clear();
  }
  std::remove(path.c_str());
  if (resolution >= 600) state.SkipWithError("the bitmap reached the ceiling");
  state.counters["peak_MiB"] = peak_mib();
  state.counters["bitmap_dpi"] = resolution;
}
BENCHMARK(BM_a4_map_page_1200dpi)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    kelo_bench::print_ratios(reporter,
                             {{"A4 map page at 1200 dpi", "BM_a4_map_page_1200dpi", "BM_render_bitmap_alone",
                               "rendering the bitmap alone", 0}},
                             "keloview");
  });
}
