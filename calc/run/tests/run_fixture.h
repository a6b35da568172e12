#pragma once
// Shared pieces of the shell's tests: a scratch folder, the program's log
// turned to a file in it, and the application object reset between cases.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "calc/run/shell/calc_app.h"
#include "kernel/xml/path_conf.h"
#include "kernel/foundation/kelo_string.h"

namespace calc_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hydrorun-test-XXXXXX").string();
    if (mkdtemp(tmpl.data())) m_root = tmpl;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& root() const { return m_root; }
  std::string path(const std::string& name) const { return m_root + "/" + name; }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string p = path(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

 private:
  std::string m_root;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline CKeloString W(const std::string& s) { return Kelo::from_utf8(s); }
inline std::string N(const CKeloString& s) { return Kelo::to_utf8(s); }

// The program's texts, read from the build tree's lang/ and conf/ beside
// bin/ (the test programs live in bin/).
inline bool LoadProgramTexts() {
  static const bool loaded = [] {
    Kelo::CPathConf::InitDefaultConfigPath();
    Kelo::xml::LoadErrorInfo error;
    return CalcResources().initialize(&error);
  }();
  return loaded;
}

// Resets the application object and sends the program's log to a file of
// the scratch folder (quiet, every priority).
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadProgramTexts());
    TheCalcApp().ResetForTest();
    Kelo::syslog& log = CalcOwnLog();
    log.init_path(Kelo::pathname(W(scratch.root())), 0, u"test", u".log");
    log.set_priority(Kelo::syslog_debug);
    log.set_quiet_mode(true);
  }
  void TearDown() override { TheCalcApp().ResetForTest(); }

  std::string Log() const { return ReadFile(scratch.path("test.log")); }

  ScratchFolder scratch;
};

}  // namespace calc_test
