#pragma once
// Shared pieces of the datum tests: scratch folders, synthetic grid files in
// the published text format, angle units and the command-line oracles.

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "datum/grid_table.h"
#include "kernel/geo/latlon.h"

namespace datum_test {

inline constexpr double kDeg = std::numbers::pi / 180.0;
inline constexpr double kSec = std::numbers::pi / 648000.0;

// A scratch folder removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "kelodatum_XXXXXX").string();
    m_path = mkdtemp(templ.data()) ? templ : std::string();
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string path(const std::string& rel = "") const { return rel.empty() ? m_path : m_path + "/" + rel; }
  std::string write(const std::string& rel, const std::string& text) const {
    const std::filesystem::path p = path(rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string m_path;
};

// The 8-digit mesh code pp qq r s t u of the node at grid row and column.
inline std::string mesh_code(unsigned row, unsigned column) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02u%02u%u%u%u%u", row / 80, column / 80, (row % 80) / 10, (column % 80) / 10,
                row % 10, column % 10);
  return buf;
}

struct Node {
  unsigned row;
  unsigned column;
  double db;  // arc-seconds
  double dl;
};

// A grid file as published: two header lines, then one node per line.
inline std::string grid_text(const std::vector<Node>& nodes) {
  std::string text = "JGD2000-TokyoDatum Ver.2.1.1\nMeshCode   dB(sec)   dL(sec)\n";
  char buf[96];
  for (const Node& n : nodes) {
    std::snprintf(buf, sizeof buf, "%s %10.5f %10.5f\n", mesh_code(n.row, n.column).c_str(), n.db, n.dl);
    text += buf;
  }
  return text;
}

// Every node of the rows and columns given, with a constant shift.
inline std::vector<Node> block(unsigned row0, unsigned row1, unsigned col0, unsigned col1, double db, double dl) {
  std::vector<Node> out;
  for (unsigned r = row0; r <= row1; ++r)
    for (unsigned c = col0; c <= col1; ++c) out.push_back({r, c, db, dl});
  return out;
}

inline Kelo::datum::GridTable parse_or_die(const std::string& text) {
  Kelo::datum::GridTable table;
  std::string error;
  if (!Kelo::datum::parse_grid_text(text, "synthetic", table, error)) {
    std::fprintf(stderr, "synthetic grid refused: %s\n", error.c_str());
    std::abort();
  }
  return table;
}

// The position at a fraction (t north, u east) of the cell whose south-west
// node is (row, column).
inline Kelo::latlon cell_point(unsigned row, unsigned column, double t, double u) {
  return Kelo::latlon((row + t) / 120.0 * kDeg, (100.0 + (column + u) / 80.0) * kDeg);
}

inline Kelo::latlon degrees(double lat, double lon) { return Kelo::latlon(lat * kDeg, lon * kDeg); }

inline bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs `command` with the lines on its standard input; its output lines.
inline std::vector<std::string> run_tool(const std::string& command, const std::vector<std::string>& input = {}) {
  ScratchDir dir;
  std::string text;
  for (const std::string& l : input) text += l + "\n";
  const std::string in = dir.write("input.txt", text);
  std::vector<std::string> out;
  if (FILE* p = popen((command + " < " + quoted(in)).c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
      std::string s(buf);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      out.push_back(s);
    }
    pclose(p);
  }
  return out;
}

inline std::vector<double> numbers(const std::string& line) {
  std::istringstream is(line);
  std::vector<double> v;
  double d;
  while (is >> d) v.push_back(d);
  return v;
}

}  // namespace datum_test
