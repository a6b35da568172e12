// The std plug-in's tests run with the toolkit started (under Xvfb): image
// lists and the print job need it. The GUI tests' main starts it and clears
// up after each test. The plug-in's texts load from the build's lang/ENG.
#include <cstdio>

#include "kernel/xml/path_conf.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/controls/tests/gui/gui_test_main.h"

void std_register_pictures(const void* module);
void std_pages_register_dialogs(const void* module);

namespace {
const char g_module = 0;
}

const void* std_test::module_handle() { return &g_module; }

int main(int argc, char** argv) {
  kv_gui::gui_test_options options;
  options.started = [] {
    std_register_pictures(std_test::module_handle());
    std_pages_register_dialogs(std_test::module_handle());
    Kelo::CPathConf::InitLangSpecificConfigPath(Kelo::pathname(Kelo::from_utf8(KELO_BUILD_DIR "/conf/")),
                                                Kelo::pathname(Kelo::from_utf8(KELO_BUILD_DIR "/lang/ENG/")));
    Kelo::xml::LoadErrorInfo error;
    std_plugin::resources();
    const bool texts = Kelo::resource_mgr::initialize_instances(&error);
    if (!texts) std::fprintf(stderr, "std.res.xml: %s\n", Kelo::to_utf8(error.getMessage().GetString()).c_str());
    return texts;
  };
  return kv_gui::run_gui_tests(argc, argv, options);
}
