/*
 * Apart from temp_dir, which owns a folder for as long as it lives, these are free functions that
 * do not depend on one another. Only load_texts keeps state, a result shared by the whole process.
 */
#pragma once
// Helpers of the document tests: the library's English texts, a scratch
// folder per test, files written and read whole, and outside tools run
// through the shell.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/foundation/pathname.h"
#include "kernel/xml/path_conf.h"
#include "ui/base/keloview_resources.h"

namespace kml_doc_test {

// The lambda runs on the first call and its result, even a failure, is kept. The root is what
// precedes the last "/ui/gis/" in the data path, so /src/ui/gis/kml/data gives /src/conf and
// /src/lang/ENG.
inline bool load_texts() {
  static const bool loaded = [] {
    const std::string data = KELO_TEST_DATA_DIR;
    const std::string root = data.substr(0, data.rfind("/ui/gis/"));
    Kelo::CPathConf::InitLangSpecificConfigPath(Kelo::from_utf8((root + "/conf").c_str()),
                                                Kelo::from_utf8((root + "/lang/ENG").c_str()));
    Kelo::xml::LoadErrorInfo error;
    return Kelo::keloview_resources().initialize(&error);
  }();
  return loaded;
}

class temp_dir {
 public:
  temp_dir() {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/kml_doc_XXXXXX";
    const char* made = mkdtemp(pattern);
    m_path = made ? made : "";
  }
  ~temp_dir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
  }
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  Kelo::pathname path(const std::string& name) const { return Kelo::pathname(Kelo::from_utf8(file(name))); }
  const std::string& str() const { return m_path; }

 private:
  std::string m_path;
};

inline void write_file(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the caller goes on.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string data_path(const std::string& name) { return std::string(KELO_TEST_DATA_DIR) + "/" + name; }

// The command's standard output; a test failure when it exits with an error.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  // This is the wait status, so exit code 1 shows as 256. The failure does not stop the test, and
  // the output read so far is still returned.
  const int rc = pclose(p);
  if (rc != 0) ADD_FAILURE() << command << " exited with " << rc;
  return out;
}

}  // namespace kml_doc_test
