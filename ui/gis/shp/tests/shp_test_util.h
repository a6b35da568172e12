#pragma once
// Helpers of the Shapefile tests: a fresh folder per test, shell tools run
// as oracles, raw bytes written field by field.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/xml/path_conf.h"
#include "ui/base/keloview_resources.h"

namespace shp_test {

#ifdef KELO_TEST_DATA_DIR
// The source tree's root, above ui/gis/<area>/tests/data.
inline std::string source_root() {
  const std::string data = KELO_TEST_DATA_DIR;
  return data.substr(0, data.rfind("/ui/gis/"));
}

// The library's English texts of the source tree.
inline bool load_texts() {
  static const bool loaded = [] {
    const std::string root = source_root();
    Kelo::CPathConf::InitLangSpecificConfigPath(Kelo::from_utf8((root + "/conf").c_str()),
                                                Kelo::from_utf8((root + "/lang/ENG").c_str()));
    Kelo::xml::LoadErrorInfo error;
    return Kelo::keloview_resources().initialize(&error);
  }();
  return loaded;
}
#endif

class temp_dir {
 public:
  temp_dir() {
    char pattern[] = "/tmp/shp_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    m_path = made ? made : "";
  }
  ~temp_dir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  Kelo::pathname path(const std::string& name) const { return Kelo::pathname(Kelo::from_utf8(file(name))); }
  const std::string& str() const { return m_path; }

 private:
  std::string m_path;
};

// Runs a command through the shell; its standard output, or "" and a test
// failure when it exits with an error.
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
  const int rc = pclose(p);
  if (rc != 0) ADD_FAILURE() << command << " exited with " << rc;
  return out;
}

inline bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

#ifdef KELO_TEST_DATA_DIR
inline const std::vector<std::string> tokyo_names = {"\u6771\u4eac\u99c5", "\u7687\u5c45", "\u65b0\u5bbf",
                                                     "\u30b9\u30ab\u30a4\u30c4\u30ea\u30fc"};

// The four points of the fixture tokyo.* copied into the folder as `name`,
// with a table of their names (NAME) and 10, 20, 30, 40 (VAL) written in
// the given encoding by dbfcreate and iconv.
inline void tokyo_set(const temp_dir& dir, const std::string& name, const char* encoding,
                      const std::vector<std::string>& names = tokyo_names) {
  // Made once per test program for each table (the tools are slow to start).
  static temp_dir made;
  std::string all = encoding;
  for (const auto& n : names) all += "|" + n;
  const std::string cached = made.file(std::to_string(std::hash<std::string>()(all)));
  if (!std::filesystem::exists(cached + ".dbf")) {
    std::string script = "dbfcreate '" + cached + "' -s NAME 24 -n VAL 6 0";
    for (size_t i = 0; i < names.size(); ++i)
      script += " && dbfadd '" + cached + "' \"$(printf '%s' '" + names[i] + "' | iconv -f UTF-8 -t " + encoding +
                ")\" " + std::to_string(10 * (i + 1));
    run(script);
  }
  const std::string from = std::string(KELO_TEST_DATA_DIR) + "/tokyo";
  const auto overwrite = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(from + ".shp", dir.file(name + ".shp"), overwrite);
  std::filesystem::copy_file(from + ".shx", dir.file(name + ".shx"), overwrite);
  std::filesystem::copy_file(cached + ".dbf", dir.file(name + ".dbf"), overwrite);
}
#endif

// Byte builders.
inline void put_be32(std::vector<uint8_t>& b, int32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(uint32_t(v) >> s));
}
inline void put_le32(std::vector<uint8_t>& b, int32_t v) {
  for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(uint32_t(v) >> s));
}
inline void put_le16(std::vector<uint8_t>& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put_double(std::vector<uint8_t>& b, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  for (int s = 0; s < 64; s += 8) b.push_back(uint8_t(v >> s));
}
inline void set_be32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (24 - 8 * i));
}

// A main-file header of the given total length in bytes.
inline std::vector<uint8_t> main_header(int32_t shape_type, size_t total_length) {
  std::vector<uint8_t> b;
  put_be32(b, 9994);
  for (int i = 0; i < 5; ++i) put_be32(b, 0);
  put_be32(b, int32_t(total_length / 2));
  put_le32(b, 1000);
  put_le32(b, shape_type);
  for (int i = 0; i < 8; ++i) put_double(b, 0);
  return b;
}

// One record: number, content length in words (of type plus content), type.
inline void put_record(std::vector<uint8_t>& b, int32_t number, int32_t type, const std::vector<uint8_t>& content) {
  put_be32(b, number);
  put_be32(b, int32_t((content.size() + 4) / 2));
  put_le32(b, type);
  b.insert(b.end(), content.begin(), content.end());
}

// The content of a multi-part record (2-D, or with z values when given).
inline std::vector<uint8_t> multipart(const std::vector<int32_t>& starts, const std::vector<double>& xy,
                                      const std::vector<double>* z = nullptr) {
  std::vector<uint8_t> c;
  for (int i = 0; i < 4; ++i) put_double(c, 0);
  put_le32(c, int32_t(starts.size()));
  put_le32(c, int32_t(xy.size() / 2));
  for (int32_t s : starts) put_le32(c, s);
  for (double v : xy) put_double(c, v);
  if (z) {
    put_double(c, 0);
    put_double(c, 0);
    for (double v : *z) put_double(c, v);
  }
  return c;
}

}  // namespace shp_test
