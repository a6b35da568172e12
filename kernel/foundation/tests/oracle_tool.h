#pragma once
// Runs an independent command-line tool for a test and captures its output.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelo_test {

struct tool_result {
  int status = -1;  // exit code, -1 when the tool could not run
  std::string output;
};

inline bool tool_present(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// The output of `command`, its error output included unless `with_errors` is false.
inline tool_result run_tool(const std::string& command, bool with_errors = true) {
  tool_result r;
  FILE* p = ::popen((with_errors ? command + " 2>&1" : command).c_str(), "r");
  if (!p) return r;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) r.output.append(chunk, n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace kelo_test
