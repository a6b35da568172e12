#pragma once
// GUI benchmarks need a display: without one, the program starts itself again
// under xvfb-run (96 dpi, like the GUI tests) and never returns here.
// run_gui_benchmarks is the whole main of such a benchmark.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_fixtures.h"
#include "ratio_reporter.h"

namespace kelo_bench {

// Returns only when a display is there (or the re-run already happened);
// otherwise execs xvfb-run and, when that fails, exits with 1.
inline void rerun_under_xvfb_without_display(int argc, char** argv) {
  if (std::getenv("DISPLAY") || std::getenv("KELO_BENCH_NO_XVFB")) return;
  std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                             const_cast<char*>("-screen 0 1280x1024x24 -dpi 96")};
  args.insert(args.end(), argv, argv + argc);
  args.push_back(nullptr);
  setenv("KELO_BENCH_NO_XVFB", "1", 1);
  execvp("xvfb-run", args.data());
  std::perror("xvfb-run");
  std::exit(1);
}

// A display, the toolkit, the benchmarks with the ratio reporter; then
// summary(reporter) prints the figures beside their references.
template <class Summary>
int run_gui_benchmarks(int argc, char** argv, const char* name, Summary summary) {
  rerun_under_xvfb_without_display(argc, argv);
  benchmark::Initialize(&argc, argv);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "%s: the toolkit could not start\n", name);
    return 1;
  }
  run_reported(summary);
  wxEntryCleanup();
  return 0;
}

// The same with fixtures (bench_fixtures.h): written once, under the display
// the program starts itself on when there is none, and removed at the end.
template <class Prepare, class Summary>
int run_gui_with_fixtures(int argc, char** argv, const char* name, Prepare prepare, Summary summary) {
  rerun_under_xvfb_without_display(argc, argv);
  prepare();
  const int result = run_gui_benchmarks(argc, argv, name, summary);
  remove_fixtures();
  return result;
}

}  // namespace kelo_bench
