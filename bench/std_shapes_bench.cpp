// The shape manager opening a KMZ of 100,000 placemarks until its tree
// items and drawables are ready (AddKml into the object pane of a frame),
// beside the document's own load of the same file in the same run. The
// tree and the drawables should add less than the load itself.
// And a city's shelters as users get them: 5,000 placemarks in 23 folders,
// each with its district's style (an icon file beside the document) and an
// HTML description, opened into the pane, and opened and drawn in a real
// 3-D view within 3 s, beside the document's own load of the same file.
#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include <cstdio>
#include <string>

#include "bench/xvfb_rerun.h"
#include "draw/fake/recording_glview.h"
#include "draw/gl_api.h"
#include "draw/gl_view_impl.h"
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
  void set_view(glview* v) { m_view = v; }

 protected:
  void LoadSettings(std_plugin::CStdSettings& s) override {
    s.Load(std_plugin::settings_sources{}, m_view, ui_mgr(), &mgr());
  }

 private:
  glview* m_view;
};

// The std module in a frame of its own with the objects pane, drawing into
// the view given.
class module_frame {
 public:
  explicit module_frame(glview* view)
      : m_window(new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(600, 500))),
        m_mgr(std::make_unique<CKeloModuleMgr>()),
        m_frame(*m_mgr) {
    m_frame.Attach(m_window);
    m_frame.EnableDocking();
    m_window->Show();
    m_mgr->set_ui_mgr(new CKeloUIManagerImpl(*m_mgr));
    m_module = new bench_module(*m_mgr, view);
    m_mgr->add_module(m_module);
    m_mgr->post_load_modules();
    // Without the plug-in's pictures the module's own creation stops early;
    // the pane is made directly.
    m_module->OnCreate();
    if (!shapes().pane()) shapes().CreatePane();
  }
  ~module_frame() {
    m_mgr.reset();
    m_frame.Detach();
    m_window->Destroy();
  }
  std_plugin::CStdShapeMgr& shapes() { return m_module->shapes(); }
  bool ready() { return bool(shapes().pane()); }
  void set_view(glview* view) { m_module->set_view(view); }

 private:
  wxFrame* m_window;
  std::unique_ptr<CKeloModuleMgr> m_mgr;
  CKeloFrameWnd m_frame;
  bench_module* m_module = nullptr;
};

void BM_add_kml(benchmark::State& state, pathname (*path)()) {
  draw::recording_glview view;
  view.add_ref();  // held here: the items' counted uses never delete it
  module_frame frame(&view);
  if (!frame.ready()) state.SkipWithError("no pane");
  std::size_t items = 0;
  for (auto _ : state) {
    if (!frame.shapes().AddKml(path().string(), true)) state.SkipWithError("AddKml failed");
    state.PauseTiming();
    items += frame.shapes().kml_list().size();
    frame.shapes().RemoveAll();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(items);
}

// The shelters opened and drawn as in the program: AddKml, the view put
// over them, and the frames of a real 3-D view (software GL on the display)
// until it has settled, every icon and label drawn. Each time in a new
// view, which has no picture of a label yet.
void BM_open_and_draw(benchmark::State& state) {
  draw::recording_glview none;
  none.add_ref();
  module_frame frame(&none);
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    wxFrame* window = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(0, 0), wxSize(1000, 700));
    window->Show();
    glview_ptr view = create_glview(nullptr);
    bool too_old = false;
    const bool made = view->create(window, nullptr, nullptr, view3d_colors(), nullptr, too_old);
    for (int i = 0; i < 20; ++i) wxYield();
    frame.set_view(view.get());
    auto* gl = static_cast<draw::glview_impl*>(view.get());
    state.ResumeTiming();
    if (!made) {
      state.SkipWithError("no OpenGL 3.3 view");
    } else {
      const auto document = frame.shapes().AddKml(shelters_path().string(), true);
      if (!document) state.SkipWithError("AddKml failed");
      if (document) document->lookat(intrusive_ptr<view3d>(view.get()), false);
      do {
        gl->draw_window(true);
        glFinish();
        gl->idle();
        ++frames;
      } while (!gl->settled() && frames < 100000);
    }
    state.PauseTiming();
    frame.shapes().RemoveAll();
    frame.set_view(&none);
    view = glview_ptr();
    window->Destroy();
    wxYield();
    state.ResumeTiming();
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

void BM_document_load(benchmark::State& state, pathname (*path)()) {
  for (auto _ : state) {
    intrusive_ptr<KML::Kml> kml(new KML::Kml);
    if (!kml->load(path(), nullptr)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(kml->feature().get());
  }
}

BENCHMARK_CAPTURE(BM_document_load, gauges, kmz_path)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_document_load, shelters, shelters_path)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_add_kml, gauges, kmz_path)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_add_kml, shelters, shelters_path)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_open_and_draw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // As in the program: the drawables keep no call log.
  Kelo::draw::call_log::set_recording(false);
  return kelo_bench::run_gui_with_fixtures(argc, argv, "std_shapes_bench", prepare, [](const kelo_bench::RatioReporter& r) {
    kelo_bench::print_ratios(r,
                             {{"AddKml 100k placemarks (KMZ)", "BM_add_kml/gauges", "BM_document_load/gauges",
                               "the document's own load", 2.0},
                              {"AddKml 5,000 shelters", "BM_add_kml/shelters", "BM_document_load/shelters",
                               "the document's own load", 0},
                              {"shelters drawn", "BM_open_and_draw", "BM_document_load/shelters",
                               "the document's own load", 0}},
                             "std");
    if (const auto t = r.ms.find("BM_open_and_draw"); t != r.ms.end())
      std::printf("5,000 shelters (KML, styles with icons, HTML descriptions) opened and drawn: %.0f ms "
                  "(target at most 3000)%s\n",
                  t->second, t->second > 3000 ? "  (off target)" : "");
  });
}
