/*
 * Gives each object its own new folder under the system's temporary directory and turns relative
 * names into paths beneath it. If the folder cannot be made the root stays empty, so a caller can
 * test root() first.
 */
#pragma once
// A scratch folder for file-system tests, removed with everything in it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"

namespace kelo_test {

class temp_tree {
 public:
  temp_tree() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kelo-files-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so tmpl must be writable and holds the real name
    // afterwards.
    m_root = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~temp_tree() {
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }
  // Two copies would both remove the same folder.
  temp_tree(const temp_tree&) = delete;
  temp_tree& operator=(const temp_tree&) = delete;

  const std::string& root() const { return m_root; }
  std::string at(const std::string& rel) const { return m_root + "/" + rel; }
  Kelo::pathname path(const std::string& rel = "") const {
    return Kelo::pathname(Kelo::from_utf8(rel.empty() ? m_root : at(rel)));
  }
  void file(const std::string& rel, const std::string& content = "x") const {
    std::filesystem::create_directories(std::filesystem::path(at(rel)).parent_path());
    std::ofstream(at(rel), std::ios::binary) << content;
  }
  void dir(const std::string& rel) const { std::filesystem::create_directories(at(rel)); }
  bool exists(const std::string& rel) const {
    struct stat st;
    // lstat does not follow links, so a dangling link counts as existing.
    return lstat(at(rel).c_str(), &st) == 0;
  }
  // A missing file reads as empty text, the same as an empty one.
  std::string read(const std::string& rel) const {
    std::ifstream in(at(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string m_root;
};

inline std::string utf8(const Kelo::pathname& p) { return Kelo::to_utf8(p.string()); }

}  // namespace kelo_test
