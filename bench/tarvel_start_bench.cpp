// Tarvel's start: from starting the program to its first idle pass with the
// frame shown over the sample dataset (the probe plug-in reports that pass,
// then closes the program), with and without the splash window, on the X
// server's software OpenGL. The reference is the toolkit alone: this
// program started again to show a bare frame and report its first idle
// pass. Target: under 3 s.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/tests/tarvel_process.h"
#include "xvfb_rerun.h"

namespace {

using clock_type = std::chrono::steady_clock;

double run_tarvel(const std::string& settings) {
  tarvel_test::plain_install_tree tree(settings);
  const auto start = clock_type::now();
  tarvel_test::process tarvel(tree, {}, {"TARVEL_PROBE_CLOSE=1"});
  while (tree.report().find("shown ") == std::string::npos) {
    if (tarvel.wait_exit(0) != -1) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  tarvel.wait_exit();
  return seconds;
}

void measure(benchmark::State& state, const std::string& settings) {
  for (auto _ : state) {
    const double s = run_tarvel(settings);
    if (s < 0) {
      state.SkipWithError("Tarvel ended before its first idle pass");
      return;
    }
    state.SetIterationTime(s);
  }
}

void BM_tarvel_start_to_idle(benchmark::State& state) { measure(state, ""); }
BENCHMARK(BM_tarvel_start_to_idle)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_tarvel_start_no_logo(benchmark::State& state) { measure(state, "<noLogo>true</noLogo>"); }
BENCHMARK(BM_tarvel_start_no_logo)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

std::string g_self;

void BM_toolkit_frame_to_idle(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = clock_type::now();
    FILE* p = popen(("'" + g_self + "' --bare-frame").c_str(), "r");
    char line[64] = {};
    const bool idle = p && fgets(line, sizeof line, p) && std::strncmp(line, "idle", 4) == 0;
    state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
    if (p) pclose(p);
    if (!idle) {
      state.SkipWithError("the bare frame did not report");
      return;
    }
  }
}
BENCHMARK(BM_toolkit_frame_to_idle)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The reference program: a bare frame that says "idle" at its first idle
// pass and ends.
class bare_app : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(800, 600));
    frame->Show();
    Bind(wxEVT_IDLE, [this, frame](wxIdleEvent&) {
      if (m_done) return;
      m_done = true;
      std::printf("idle\n");
      std::fflush(stdout);
      frame->Destroy();
    });
    return true;
  }

 private:
  bool m_done = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--bare-frame") == 0) {
    wxApp::SetInstance(new bare_app);
    return wxEntry(argc, argv);
  }
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) > 0) g_self = self;
  kelo_bench::rerun_under_xvfb_without_display(argc, argv);
  benchmark::Initialize(&argc, argv);
  kelo_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double k = 0, r = 0;
  if (reporter.find_pair("BM_tarvel_start_to_idle", "BM_toolkit_frame_to_idle", k, r))
    std::printf("Tarvel start to first idle pass %7.1f ms (target under 3000); bare toolkit frame %7.1f ms\n", k, r);
  if (reporter.find_pair("BM_tarvel_start_no_logo", "BM_toolkit_frame_to_idle", k, r))
    std::printf("Tarvel without the splash      %7.1f ms\n", k);
  benchmark::Shutdown();
  return 0;
}
