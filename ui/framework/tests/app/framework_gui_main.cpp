// The application object's GUI tests: the toolkit is started once with a plain
// application object (under Xvfb, see ui/CMakeLists.txt); each test makes
// its own application object of the framework for as long as it runs.
#include <gtest/gtest.h>

#include "ui/controls/tests/gui/gui_test_main.h"

int main(int argc, char** argv) {
  kv_gui::gui_test_options options;
  options.image_handlers = true;
  return kv_gui::run_gui_tests(argc, argv, options);
}
