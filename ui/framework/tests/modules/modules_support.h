#pragma once
// Shared pieces of the module tests: the process log captured in a scratch
// folder, and the test plug-ins' folder.
#include <filesystem>
#include <string>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace modules_test {

class log_capture {
 public:
  log_capture() {
    Kelo::KeloGetSysLog().init_path(m_tree.path(), Kelo::syslog::quiet | Kelo::syslog::keep_single_file, u"modtest",
                                    u".log");
  }
  std::string text() const {
    std::string all;
    for (auto& e : std::filesystem::directory_iterator(m_tree.root())) all += m_tree.read(e.path().filename());
    return all;
  }

 private:
  kelo_test::temp_tree m_tree;
};

inline CKeloString plugin_folder() { return Kelo::from_utf8(KELO_TEST_PLUGIN_DIR); }

}  // namespace modules_test
