// Progress dialog and splash figures. SetPos: 10 million positions over a
// 1,000-step range on a real dialog (target: about 1,000 pumps and under
// 20 ns per call that leaves the bar where it is), beside the same clamp and
// shift done inline. Splash: one frame composed while a module's picture is
// wiped in (target: under 5 ms), beside a plain copy of a 480 x 360 surface.
// Runs itself under xvfb-run when there is no display.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <memory>

#include "kernel/imaging/colour_convert.h"
#include "ratio_reporter.h"
#include "ui/controls/do_events.h"
#include "ui/controls/progress_dialog.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/splash_wnd.h"
#include "xvfb_rerun.h"

namespace {

constexpr std::int64_t positions = 10000000;
long g_pumps = 0;

void BM_progress_setpos(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(10, 10), wxSize(300, 200));
  frame->Show();
  kwin::CWnd owner;
  owner.Attach(frame);
  Kelo::SetEventPumpHook([] {
    ++g_pumps;
    return Kelo::ToolkitPumpOneEvent();
  });
  for (auto _ : state) {
    Kelo::CKeloProgressDialog d;
    d.Create(&owner);
    d.SetRange(0, positions - 1, 1000);
    g_pumps = 0;
    for (std::int64_t p = 0; p < positions; ++p) benchmark::DoNotOptimize(d.SetPos(p));
    state.counters["pumps"] = static_cast<double>(g_pumps);
  }
  Kelo::SetEventPumpHook({});
  owner.Detach();
  frame->Destroy();
  state.SetItemsProcessed(state.iterations() * positions);
}
BENCHMARK(BM_progress_setpos)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the same clamp, shift and compare with nothing else.
void BM_inline_clamp_shift(benchmark::State& state) {
  Kelo::CKeloScaledRangeValue range;
  range.SetRange(0, positions - 1, 1000);
  for (auto _ : state) {
    std::int32_t bar = 0;
    long moves = 0;
    for (std::int64_t p = 0; p < positions; ++p) {
      const std::int32_t v = range.GetValue(range.Clamp(p));
      if (v != bar) {
        bar = v;
        ++moves;
      }
      benchmark::DoNotOptimize(bar);
    }
    benchmark::DoNotOptimize(moves);
  }
  state.SetItemsProcessed(state.iterations() * positions);
}
BENCHMARK(BM_inline_clamp_shift)->Unit(benchmark::kMillisecond)->Iterations(3);

struct picture_module : Kelo::CKeloModule {
  picture_module() : Kelo::CKeloModule(Kelo::KeloApp().ModuleMgr()) {}
  bool get_splash_image(Kelo::image_buffer& image) override {
    image.create32({200, 100});
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        unsigned char* p = image.pixels() + y * image.scanline_bytes() + 4 * x;
        p[0] = 200, p[1] = 120, p[2] = 40, p[3] = static_cast<unsigned char>(x);
      }
    return true;
  }
};

void BM_splash_compose_fading(benchmark::State& state) {
  picture_module module;
  const auto fresh = [] {
    auto c = std::make_unique<Kelo::SplashImageContext>();
    c->SetLines(u"Tarvel Version 3.4.11", u"Build 2026-01-15 (4f2a9c1)");
    c->LoadImage(kwin::HWND{}, kwin::SIZE{480, 360});
    c->CollectModuleImages();
    return c;
  };
  auto c = fresh();
  for (auto _ : state) {
    c->FadeStep();
    if (!c->IsFading()) {
      state.PauseTiming();
      c = fresh();
      state.ResumeTiming();
    }
    c->Compose();
  }
}
BENCHMARK(BM_splash_compose_fading)->Unit(benchmark::kMillisecond);

void BM_surface_copy(benchmark::State& state) {
  Kelo::CKeloAlphaDC a, b;
  a.create({480, 360});
  b.create({480, 360});
  for (auto _ : state) {
    b.BitBlt(0, 0, 480, 360, &a, 0, 0, kwin::SRCCOPY);
    kwin::GdiFlush();
  }
}
BENCHMARK(BM_surface_copy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_gui_benchmarks(argc, argv, "progress_bench", [](kelo_bench::RatioReporter& reporter) {
    double k = 0, r = 0;
    if (reporter.find_pair("BM_progress_setpos", "BM_inline_clamp_shift", k, r))
      std::printf("SetPos %6.2f ns per call (target under 20; %ld pumps for 10,000,000 positions, target about 1,000); "
                  "inline clamp and shift %6.2f ns\n",
                  k * 1e6 / positions, g_pumps, r * 1e6 / positions);
    if (reporter.find_pair("BM_splash_compose_fading", "BM_surface_copy", k, r))
      std::printf("splash frame while fading %6.3f ms (target under 5); 480x360 surface copy %6.3f ms\n", k, r);
  });
}
