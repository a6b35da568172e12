#pragma once
// Runs an independent command-line tool once over a batch of input lines and
// returns its output lines, so a whole table is checked in one call.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/foundation/tests/oracle_tool.h"

namespace geo_test {

inline bool have_tool(const std::string& name) { return kelo_test::tool_present(name.c_str()); }

// Feeds the lines to `command` through a temporary file and collects stdout.
inline std::vector<std::string> run_tool(const std::string& command, const std::vector<std::string>& lines) {
  char path[] = "/tmp/kelo_geo_oracle_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  {
    std::ofstream in(path);
    for (const std::string& l : lines) in << l << '\n';
  }
  std::vector<std::string> out;
  const std::string full = command + " < " + path;
  if (FILE* p = popen(full.c_str(), "r")) {
    char buf[1024];
    while (std::fgets(buf, sizeof buf, p)) {
      std::string s(buf);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      out.push_back(s);
    }
    pclose(p);
  }
  std::remove(path);
  return out;
}

// The numbers of one output line.
inline std::vector<double> numbers(const std::string& line) {
  std::istringstream is(line);
  std::vector<double> v;
  double d;
  while (is >> d) v.push_back(d);
  return v;
}

inline std::string fmt(const char* format, double a, double b, double c = 0.0, double d = 0.0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a, b, c, d);
  return buf;
}

}  // namespace geo_test
