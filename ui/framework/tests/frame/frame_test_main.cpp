// The frame tests run with the toolkit started (under Xvfb): the frame,
// its events and the simulated input need the event loop.
#include <gtest/gtest.h>

#include "framepanes_dialogs.h"
#include "platform/ui/resource_modules.h"
#include "ui/controls/tests/gui/gui_test_main.h"

namespace {
// The module handle the test dialog templates are registered under.
const char g_test_module = 0;
}  // namespace

int main(int argc, char** argv) {
  framepanes_register_dialogs(&g_test_module);
  kwin::add_resource_module(&g_test_module);
  kv_gui::gui_test_options options;
  options.toolkit_checks_fail = true;
  return kv_gui::run_gui_tests(argc, argv, options);
}
