// The module tests run with the toolkit started (under Xvfb): the message
// wake-up and the command server need its event loop.
#include <gtest/gtest.h>

#include "ui/controls/tests/gui/gui_test_main.h"

int main(int argc, char** argv) {
  kv_gui::gui_test_options options;
  options.toolkit_checks_fail = true;
  return kv_gui::run_gui_tests(argc, argv, options);
}
