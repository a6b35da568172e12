// The property grid's GUI tests: the toolkit is started once (under Xvfb,
// see ui/CMakeLists.txt) and every test runs on its UI thread.
#include <gtest/gtest.h>

#include "ui/controls/tests/gui/gui_test_main.h"

int main(int argc, char** argv) {
  kv_gui::gui_test_options options;
  options.image_handlers = true;
  return kv_gui::run_gui_tests(argc, argv, options);
}
