// The GUI tests' entry: the toolkit is started once (under Xvfb, see
// ui/CMakeLists.txt) and every test runs on its UI thread.
#include <gtest/gtest.h>

#include "guitest_dialogs.h"
#include "kernel/xml/path_conf.h"
#include "platform/ui/resource_modules.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/gui/gui_test_main.h"

namespace {
// Only the address matters: it is the key under which the dialogs and the resource module are
// registered.
const char g_test_module = 0;
}

const void* kv_gui::test_module() { return &g_test_module; }

bool kv_gui::load_library_texts() {
  // Runs at the first call; later calls get the same result, a failure included.
  static const bool loaded = [] {
    // Climbs five directories from the test data to the one holding conf and lang.
    const std::string root = std::string(KELO_GUI_TEST_DATA) + "/../../../../..";
    Kelo::CPathConf::InitLangSpecificConfigPath(Kelo::from_utf8((root + "/conf").c_str()),
                                                Kelo::from_utf8((root + "/lang/ENG").c_str()));
    Kelo::xml::LoadErrorInfo error;
    return Kelo::keloview_resources().initialize(&error);
  }();
  return loaded;
}

int main(int argc, char** argv) {
  // Both registrations come before the toolkit starts, so the templates are there for the first
  // test.
  guitest_register_dialogs(kv_gui::test_module());
  kwin::add_resource_module(kv_gui::test_module());
  kv_gui::gui_test_options options;
  // Without this wxWidgets handles only BMP images.
  options.image_handlers = true;
  return kv_gui::run_gui_tests(argc, argv, options);
}
