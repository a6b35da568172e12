// The shape manager opening a KMZ of 100,000 placemarks until its tree
// items and drawables are ready (AddKml into the object pane of a frame),
// beside the document's own load of the same file in the same run. The
// tree and the drawables should add less than the load itself.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/frame.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "draw/fake/recording_glview.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_shape_mgr.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/uimanager/ui_manager_impl.h"
#include "xvfb_rerun.h"

namespace {

using namespace Kelo;

constexpr int k_placemarks = 100000;

const std::string& folder() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/std_shapes_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

pathname kmz_path() { return pathname(from_utf8(folder() + "/gauges.kmz")); }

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
  const std::string source = folder() + "/gauges.kml";
  if (FILE* f = std::fopen(source.c_str(), "wb")) {
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
  }
  intrusive_ptr<KML::Kml> kml(new KML::Kml);
  if (!kml->load(pathname(from_utf8(source)), nullptr) || !kml->save(kmz_path(), nullptr, u"doc.kml")) std::abort();
}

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

void BM_add_kml(benchmark::State& state) {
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
      if (!shapes.AddKml(kmz_path().string(), true)) state.SkipWithError("AddKml failed");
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
BENCHMARK(BM_add_kml)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // As in the program: the drawables keep no call log.
  Kelo::draw::call_log::set_recording(false);
  prepare();
  const int result =
      kelo_bench::run_gui_benchmarks(argc, argv, "std_shapes_bench", [](const kelo_bench::RatioReporter& r) {
        kelo_bench::print_ratios(r,
                                 {{"AddKml 100k placemarks (KMZ)", "BM_add_kml", "BM_document_load",
                                   "the document's own load", 2.0}},
                                 "std");
      });
  std::error_code ec;
  std::filesystem::remove_all(folder(), ec);
  return result;
}
