// The shape manager opening a KMZ of 100,000 placemarks until its tree
// items and drawables are ready (AddKml into the object pane of a frame),
// beside the document's own load of the same file in the same run. The
// tree and the drawables should add less than the load itself.
// And a city's shelters as users get them: 5,000 placemarks in 23 folders,
// each with a shared style and an HTML description, opened within 3 s.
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

constexpr int k_shelters = 5000;
constexpr int k_shelter_folders = 23;

pathname shelters_path() { return pathname(from_utf8(folder() + "/shelters.kml")); }

// Shelters by district: a style per district (icon colour, scale, label),
// a description in HTML with a table of the shelter's facts.
void prepare_shelters() {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                  "<Document><name>shelters</name>\n";
  char line[1200];
  for (int d = 0; d < k_shelter_folders; ++d) {
    std::snprintf(line, sizeof line,
                  "<Style id=\"district%d\"><IconStyle><color>ff%02x%02x%02x</color><scale>1.1</scale></IconStyle>"
                  "<LabelStyle><scale>0.8</scale></LabelStyle></Style>\n",
                  d, 40 + d * 9, 200 - d * 7, 90 + d * 5);
    s += line;
  }
  for (int i = 0; i < k_shelters; ++i) {
    const int district = i * k_shelter_folders / k_shelters;
    if (i == 0 || district != (i - 1) * k_shelter_folders / k_shelters)
      s += (i ? "</Folder>\n" : "") + std::string("<Folder><name>district ") + std::to_string(district) + "</name>\n";
    std::snprintf(line, sizeof line,
                  "<Placemark><name>shelter %d</name><styleUrl>#district%d</styleUrl><description><![CDATA["
                  "<h3>Shelter %d</h3><table border=\"1\"><tr><th>Capacity</th><td>%d</td></tr>"
                  "<tr><th>Address</th><td>%d Harbour Street</td></tr><tr><th>Phone</th><td>+55 81 3%03d-%04d</td></tr>"
                  "<tr><th>Accessible</th><td>%s</td></tr></table><p><b>Open</b> during flood warnings.</p>]]>"
                  "</description><Point><coordinates>%.6f,%.6f,0</coordinates></Point></Placemark>\n",
                  i, district, i, 50 + i % 400, 1 + i % 900, i % 1000, i, i % 3 ? "yes" : "no",
                  -34.90 + (i % 80) * 0.001, -8.05 + (i / 80) * 0.001);
    s += line;
  }
  s += "</Folder></Document></kml>\n";
  if (FILE* f = std::fopen((folder() + "/shelters.kml").c_str(), "wb")) {
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
  }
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
  // Under the display first, so that the files are written once.
  kelo_bench::rerun_under_xvfb_without_display(argc, argv);
  prepare();
  prepare_shelters();
  const int result =
      kelo_bench::run_gui_benchmarks(argc, argv, "std_shapes_bench", [](const kelo_bench::RatioReporter& r) {
        kelo_bench::print_ratios(r,
                                 {{"AddKml 100k placemarks (KMZ)", "BM_add_kml/gauges", "BM_document_load",
                                   "the document's own load", 2.0}},
                                 "std");
        if (const auto t = r.ms.find("BM_add_kml/shelters"); t != r.ms.end())
          std::printf("AddKml 5,000 shelters (KML, styles, HTML descriptions): %.0f ms (target at most 3000)%s\n",
                      t->second, t->second > 3000 ? "  (off target)" : "");
      });
  std::error_code ec;
  std::filesystem::remove_all(folder(), ec);
  return result;
}
