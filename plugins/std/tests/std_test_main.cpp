// The std plug-in's tests run with the toolkit started (under Xvfb): image
// lists and the print job need it. The plug-in's texts load from the
// build's lang/ENG.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

#include "kernel/xml/path_conf.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/tests/std_test_support.h"

void std_register_pictures(const void* module);
void std_pages_register_dialogs(const void* module);

namespace {
const char g_module = 0;
}

const void* std_test::module_handle() { return &g_module; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "the toolkit could not start (no display?)\n");
    return 1;
  }
  std_register_pictures(std_test::module_handle());
  std_pages_register_dialogs(std_test::module_handle());
  Kelo::CPathConf::InitLangSpecificConfigPath(Kelo::pathname(Kelo::from_utf8(KELO_BUILD_DIR "/conf/")),
                                              Kelo::pathname(Kelo::from_utf8(KELO_BUILD_DIR "/lang/ENG/")));
  Kelo::xml::LoadErrorInfo error;
  std_plugin::resources();
  const bool texts = Kelo::resource_mgr::initialize_instances(&error);
  if (!texts) std::fprintf(stderr, "std.res.xml: %s\n", Kelo::to_utf8(error.getMessage().GetString()).c_str());
  const int result = texts ? RUN_ALL_TESTS() : 1;
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
