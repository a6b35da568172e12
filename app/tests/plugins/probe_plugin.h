#pragma once
// What the program's test plug-ins share: the report file named by
// TARVEL_PROBE_REPORT (one line an event), the test's word that a step may
// start, the main frame at the first idle pass after its window shows, and
// the plug-in's entry point.
#include <wx/frame.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"

namespace probe_plugin {

inline void report(const std::string& line) {
  const char* file = std::getenv("TARVEL_PROBE_REPORT");
  if (!file) return;
  if (FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// True once the test has said it is ready for the step (a file named by
// the report's name, a dot and the step); the word is taken away.
inline bool told(const std::string& step) {
  const char* file = std::getenv("TARVEL_PROBE_REPORT");
  if (!file) return false;
  return std::remove((std::string(file) + "." + step).c_str()) == 0;
}

// The main frame the first time it is asked for with its window shown
// (seen is then set); null before and after.
inline Kelo::CKeloFrameWnd* first_shown(const Kelo::CKeloModuleMgr& mgr, bool& seen) {
  Kelo::CKeloFrameWnd* frame = mgr.GetMainFrame();
  wxFrame* window = frame ? frame->frame_window() : nullptr;
  if (seen || !window || !window->IsShown()) return nullptr;
  seen = true;
  return frame;
}

}  // namespace probe_plugin

// The entry point the module manager looks for, making the probe module.
#define TARVEL_PROBE_PLUGIN(module_class)                                                                 \
  extern "C" __attribute__((visibility("default"))) Kelo::CKeloModule* KeloInitModule(Kelo::CKeloModuleMgr& mgr) { \
    return new module_class(mgr);                                                                         \
  }
