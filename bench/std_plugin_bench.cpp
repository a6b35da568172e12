// The std plug-in's hot paths: the legends' idle update, which runs on
// every idle pass (its reference: reading the view's state it decides on,
// alone), and the plug-in's share of start-up without a window (numbering
// its commands, creating and post-creating the module; its reference: the
// same for a module with no commands). Allocations are counted: the idle
// update must make none while the colourings stay as they are.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "draw/fake/recording_glview.h"
#include "plugins/std/std_module.h"
#include "ui/framework/module_mgr.h"
#include "ui/uimanager/ui_manager_impl.h"
#include "xvfb_rerun.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Not inlined: GCC 12 inlining the free() into a caller that took the
// pointer from operator new reports a mismatched pair (-Wmismatched-new-delete,
// GCC bug 103993), though both operators are these.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Kelo;

// Two split panes with GLCC land use, elevation colours on; nothing logged.
class bench_view : public draw::recording_glview {
 public:
  view3d_display_params params;
  int writes = 0;
  bool get_display_params(view3d_display_params& p) const override {
    p = params;
    return true;
  }
  void set_display_params(const view3d_display_params& p) override {
    params = p;
    ++writes;
  }
  bool is_pane_shown(view3d_pane_id pane) const override { return pane == 0 || pane == 1; }
  int landuse_kind(view3d_pane_id) const override { return 5; }
  int texture_category(view3d_pane_id pane) const override { return pane == 1 ? -1 : 2; }
  void set_landuse_colors(const landuse_color_table&) override { ++writes; }
};

class bench_module : public std_plugin::CStdModule {
 public:
  bench_module(CKeloModuleMgr& mgr, bench_view* v) : CStdModule(mgr), m_view(v) {}
  glview* view() const override { return m_view; }
  int legend_calls = 0;

 protected:
  void LoadSettings(std_plugin::CStdSettings& s) override { s.Load(std_plugin::settings_sources{}, m_view, ui_mgr(), &mgr()); }
  void AddLegend(const std_plugin::std_legends::sink_ptr&) override { ++legend_calls; }
  void RemoveLegend(const std_plugin::std_legends::sink_ptr&) override { ++legend_calls; }

 private:
  bench_view* m_view;
};

void BM_idle_legend_update(benchmark::State& state) {
  CKeloModuleMgr mgr;
  bench_view view;
  view.params.show_flags = 0x800000;
  auto* module = new bench_module(mgr, &view);
  mgr.add_module(module);
  mgr.post_load_modules();
  module->OnCreate();
  module->OnIdleUpdateCmdUI();  // the first pass adds the legends
  const int writes = view.writes, calls = module->legend_calls;
  const long before = g_allocations.load();
  for (auto _ : state) module->OnIdleUpdateCmdUI();
  state.counters["allocations"] = double(g_allocations.load() - before);
  state.counters["view_writes"] = double(view.writes - writes);
  state.counters["pane_calls"] = double(module->legend_calls - calls);
}
BENCHMARK(BM_idle_legend_update);

void BM_view_state_alone(benchmark::State& state) {
  bench_view view;
  // Through the interface, as the module calls the view.
  const glview* v = &view;
  benchmark::DoNotOptimize(v);
  for (auto _ : state) {
    view3d_display_params p;
    v->get_display_params(p);
    int sum = int(p.show_flags);
    for (int i = 0; i < 4; ++i)
      if (v->is_pane_shown(i)) sum += v->landuse_kind(i) + v->texture_category(i);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_view_state_alone);

template <bool Std>
void BM_startup(benchmark::State& state) {
  bench_view view;
  for (auto _ : state) {
    CKeloModuleMgr mgr;
    CKeloModule* module = Std ? static_cast<CKeloModule*>(new bench_module(mgr, &view)) : new CKeloModule(mgr);
    mgr.add_module(module);
    mgr.post_load_modules();
    benchmark::DoNotOptimize(module->OnCreate() && module->OnPostCreate(0));
  }
}
void BM_std_startup(benchmark::State& state) { BM_startup<true>(state); }
void BM_bare_module_startup(benchmark::State& state) { BM_startup<false>(state); }
BENCHMARK(BM_std_startup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_bare_module_startup)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_gui_benchmarks(argc, argv, "std_plugin_bench", [](const kelo_bench::RatioReporter& r) {
    kelo_bench::print_ratios(r,
                             {{"idle legend update", "BM_idle_legend_update", "BM_view_state_alone",
                               "reading the view's state alone", 0},
                              {"std start-up", "BM_std_startup", "BM_bare_module_startup", "a bare module", 0}},
                             "std");
  });
}
