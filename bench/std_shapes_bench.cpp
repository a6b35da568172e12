// The shape manager opening a KMZ of 100,000 placemarks until its tree
// items and drawables are ready (AddKml into the object pane of a frame),
// beside the document's own load of the same file in the same run. The
// tree and the drawables should add less than the load itself.
// And a city's shelters as users get them: 5,000 placemarks in 23 folders,
// each with its district's style (an icon file beside the document) and an
// HTML description, opened within 3 s.
#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include <cstdio>
#include <string>

#include "bench/xvfb_rerun.h"
#include "draw/fake/recording_glview.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_shape_mgr.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/gis/kml/tests/shelters_kml.h"
#include "ui/uimanager/ui_manager_impl.h"

namespace {

using namespace Kelo;
using kelo_bench::fixture_pathname;
using kelo_bench::write_fixture;

constexpr int k_placemarks = 100000;

pathname kmz_path() { return fixture_pathname("gauges.kmz"); }

// Gauges in 100 folders of 1,000, written as a KMZ by the document itself.
void prepare() {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                  "<Document><name>gauges</name>";
  char line[320];
  for (int i = 0; i < k_placemarks; ++i) {
    if (i % 1000 == 0) s += (i ? "</Folder>" : "") + std::string("<Folder><name>block ") + std::to_string(i / 1000) + "</name>";
    std::snprintf(line, sizeof line,
                  "<Placemark><name>gauge %d</name><Point><coordinates>%.6f,%.6f,0</coordinates></Point></Placemark>\n",
                  i, 135.0 + (i % 1000) * 0.001, 34.0 + (i / 1000) * 0.001);
    s += line;
  }
  s += "</Folder></Document></kml>\n";
  write_fixture("gauges.kml", s);
  intrusive_ptr<KML::Kml> kml(new KML::Kml);
  if (!kml->load(fixture_pathname("gauges.kml"), nullptr) || !kml->save(kmz_path(), nullptr, u"doc.kml")) std::abort();
  if (kml_test::write_shelters(kelo_bench::fixture_folder()).empty()) std::abort();
}

pathname shelters_path() { return fixture_pathname("shelters.kml"); }

class bench_module : public std_plugin::CStdModule {
 public:
  bench_module(CKeloModuleMgr& mgr, glview* v) : CStdModule(mgr), m_view(v) {}
  glview* view() const override { return m_view; }

 protected:
  void LoadSettings(std_plugin::CStdSettings& s) override {
    s.Load(std_plugin::settings_sources{}, m_view, ui_mgr(), &mgr());
  }

 private:
  glview* m_view;
};

void BM_add_kml(benchmark::State& state, pathname (*path)()) {
  draw::recording_glview view;
  view.add_ref();  // held here: the items' counted uses never delete it
  wxFrame* window = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(600, 500));
  {
    auto mgr = std::make_unique<CKeloModuleMgr>();
    CKeloFrameWnd frame(*mgr);
    frame.Attach(window);
    frame.EnableDocking();
    window->Show();
    mgr->set_ui_mgr(new CKeloUIManagerImpl(*mgr));
    auto* module = new bench_module(*mgr, &view);
    mgr->add_module(module);
    mgr->post_load_modules();
    // Without the plug-in's pictures the module's own creation stops early;
    // the pane is made directly.
    module->OnCreate();
    std_plugin::CStdShapeMgr& shapes = module->shapes();
    if (!shapes.pane() && !shapes.CreatePane()) state.SkipWithError("no pane");
    std::size_t items = 0;
    for (auto _ : state) {
      if (!shapes.AddKml(path().string(), true)) state.SkipWithError("AddKml failed");
      state.PauseTiming();
      items += shapes.kml_list().size();
      shapes.RemoveAll();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(items);
    mgr.reset();
    frame.Detach();
  }
  window->Destroy();
}

void BM_document_load(benchmark::State& state) {
  for (auto _ : state) {
    intrusive_ptr<KML::Kml> kml(new KML::Kml);
    if (!kml->load(kmz_path(), nullptr)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(kml->feature().get());
  }
}

BENCHMARK(BM_document_load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_add_kml, gauges, kmz_path)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_add_kml, shelters, shelters_path)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // As in the program: the drawables keep no call log.
  Kelo::draw::call_log::set_recording(false);
  return kelo_bench::run_gui_with_fixtures(argc, argv, "std_shapes_bench", prepare, [](const kelo_bench::RatioReporter& r) {
    kelo_bench::print_ratios(r,
                             {{"AddKml 100k placemarks (KMZ)", "BM_add_kml/gauges", "BM_document_load",
                               "the document's own load", 2.0}},
                             "std");
    if (const auto t = r.ms.find("BM_add_kml/shelters"); t != r.ms.end())
      std::printf("AddKml 5,000 shelters (KML, styles, HTML descriptions): %.0f ms (target at most 3000)%s\n",
                  t->second, t->second > 3000 ? "  (off target)" : "");
  });
}
