#pragma once
// Runs the independent Python reader of log sets over a set on disk and
// gives its flat "path=value" lines as a map.
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

namespace calc_test {

struct OracleResult {
  int status = -1;
  std::map<std::string, std::string> values;
  const std::string& operator[](const std::string& key) const {
    static const std::string missing = "<missing>";
    auto it = values.find(key);
    return it == values.end() ? missing : it->second;
  }
};

// extra: further arguments of the reader ("units" reads the plane unit records).
inline OracleResult RunLogSetOracle(const std::string& base, bool drawing = false, const std::string& extra = "") {
  const std::string script = std::string(KELO_TEST_DATA_DIR) + "/../logset_reader.py";
  const std::string command =
      "/usr/bin/python3 '" + script + "' '" + base + "' " + (drawing ? "drawing " : "") + extra + " --flat 2>/dev/null";
  OracleResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char line[4096];
  while (fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t eq = text.find('=');
    if (eq != std::string::npos) result.values[text.substr(0, eq)] = text.substr(eq + 1);
  }
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Whether the independent reader accepts each set ("ok" or "bad" per base),
// in one run of the interpreter.
inline std::vector<std::string> LogSetOracleStatus(const std::vector<std::string>& bases) {
  std::string command = "/usr/bin/python3 '" + std::string(KELO_TEST_DATA_DIR) + "/../logset_reader.py' --status";
  for (const std::string& b : bases) command += " '" + b + "'";
  std::vector<std::string> lines;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return lines;
  char line[256];
  while (fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  pclose(pipe);
  return lines;
}

}  // namespace calc_test
