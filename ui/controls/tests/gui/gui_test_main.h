#pragma once
// The main of a GUI test program: the toolkit is started once (under Xvfb,
// see ui/CMakeLists.txt) and every test runs on its UI thread.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <functional>

namespace kv_gui {

struct gui_test_options {
  // A failed toolkit check fails the running test (and never shows a box
  // that waits).
  bool toolkit_checks_fail = false;
  bool image_handlers = false;
  // Runs once the toolkit has started; false ends the program with 1.
  std::function<bool()> started;
};

inline int run_gui_tests(int argc, char** argv, const gui_test_options& options) {
  testing::InitGoogleTest(&argc, argv);
  if (options.toolkit_checks_fail)
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
      std::fprintf(stderr, "toolkit assertion %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                   static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                   static_cast<const char*>(msg.utf8_str()));
      ADD_FAILURE() << "toolkit assertion";
    });
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "the toolkit could not start (no display?)\n");
    return 1;
  }
  if (options.image_handlers) wxInitAllImageHandlers();
  const int result = !options.started || options.started() ? RUN_ALL_TESTS() : 1;
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}

}  // namespace kv_gui
