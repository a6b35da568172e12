// The UI manager tests run with the toolkit started (under Xvfb): panes,
// dialogs and their events need the event loop.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>

#include "platform/ui/resource_modules.h"
#include "ui/framework/tests/uimgr/uimgr_support.h"
#include "uimgrtest_dialogs.h"

namespace {
const char g_test_module = 0;
}

const void* uimgr_test::test_module() { return &g_test_module; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  uimgrtest_register_dialogs(uimgr_test::test_module());
  kwin::add_resource_module(uimgr_test::test_module());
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
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
