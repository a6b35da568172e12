#pragma once
// The main of a GUI test program: the toolkit is started once (under Xvfb,
// see ui/CMakeLists.txt) and every test runs on its UI thread.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <functional>

#include "ui/controls/tests/gui/gui_support.h"

namespace kv_gui {

// What one test leaves behind is gone before the next starts: windows it
// destroyed (the toolkit deletes them when idle; one that held the keyboard
// focus would drop it in the middle of the next test) and the pointer it moved
// (without a window manager the keyboard focus follows the pointer).
class test_isolation : public testing::EmptyTestEventListener {
 public:
  test_isolation() : m_pointer(wxGetMousePosition()) {}
  void OnTestEnd(const testing::TestInfo&) override {
    // Only when there is something to put right: the loop's own tests count
    // the idle passes from a loop nobody has turned before them.
    if (!wxPendingDelete.IsEmpty()) pump(10);
    if (wxGetMousePosition() != m_pointer) {
      wxUIActionSimulator().MouseMove(m_pointer);
      pump(20);
    }
  }

 private:
  wxPoint m_pointer;
};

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
  testing::UnitTest::GetInstance()->listeners().Append(new test_isolation);
  const int result = !options.started || options.started() ? RUN_ALL_TESTS() : 1;
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}

}  // namespace kv_gui
