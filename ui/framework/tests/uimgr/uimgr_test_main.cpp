// The UI manager tests run with the toolkit started (under Xvfb): panes,
// dialogs and their events need the event loop.
#include <gtest/gtest.h>

#include "platform/ui/resource_modules.h"
#include "ui/controls/tests/gui/gui_test_main.h"
#include "ui/framework/tests/uimgr/uimgr_support.h"
#include "uimgrtest_dialogs.h"

namespace {
const char g_test_module = 0;
}

const void* uimgr_test::test_module() { return &g_test_module; }

int main(int argc, char** argv) {
  uimgrtest_register_dialogs(uimgr_test::test_module());
  kwin::add_resource_module(uimgr_test::test_module());
  kv_gui::gui_test_options options;
  options.toolkit_checks_fail = true;
  return kv_gui::run_gui_tests(argc, argv, options);
}
