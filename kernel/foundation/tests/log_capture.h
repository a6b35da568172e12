#pragma once
// Sends the process log to a scratch folder for the life of the object, so a
// test can read the lines written meanwhile.
#include <filesystem>
#include <string>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace kelo_test {

class log_capture {
 public:
  log_capture() {
    Kelo::KeloGetSysLog().init_path(m_tree.path(), Kelo::syslog::quiet | Kelo::syslog::keep_single_file, u"test",
                                    u".log");
  }
  std::string text() const {
    std::string all;
    for (auto& e : std::filesystem::directory_iterator(m_tree.root())) all += m_tree.read(e.path().filename());
    return all;
  }

 private:
  temp_tree m_tree;
};

}  // namespace kelo_test
