#pragma once
// Runs one case of a test program (this one, or a copy of it) in a child
// process. The child gets none of the test framework's variables of this run
// (GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX would leave it no case outside
// the first shard, GTEST_OUTPUT would overwrite this run's report) and none
// of the harness's, and the result says whether that one case really ran and
// passed: a child that ran nothing also ends with 0.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kernel/foundation/tests/oracle_tool.h"

namespace kelo_test {

struct case_run {
  int status = -1;  // exit code, -1 when the program did not end by itself
  std::string output;
  std::string name;
  // The case ran, alone, and passed (not skipped).
  bool passed() const {
    return status == 0 && output.find("[==========] 1 test from 1 test suite ran.") != std::string::npos &&
           output.find("[       OK ] " + name + " (") != std::string::npos &&
           output.find("[  PASSED  ] 1 test.") != std::string::npos;
  }
};

// `program` may be "/proc/self/exe" (this program). `name` is "Suite.Case";
// it may be a DISABLED_ case, which only such a run reaches. `environment` holds "NAME=value" entries set in the child's
// environment, `removed` the names of variables taken out of it.
inline case_run run_test_case(const std::string& program, const std::string& name,
                              const std::vector<std::string>& environment = {},
                              const std::vector<std::string>& removed = {}) {
  std::string command = "env";
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable(*entry);
    if (variable.rfind("GTEST_", 0) == 0 || variable.rfind("KELO_TEST_", 0) == 0)
      command += " -u " + quoted(variable.substr(0, variable.find('=')));
  }
  for (const std::string& variable : removed) command += " -u " + quoted(variable);
  for (const std::string& assignment : environment) command += " " + quoted(assignment);
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(program, ec);  // not the shell's own
  command += " " + quoted(ec ? program : real.string()) + " " + quoted("--gtest_filter=" + name) + " --gtest_also_run_disabled_tests";
  const tool_result result = run_tool(command);
  return case_run{result.status, result.output, name};
}

}  // namespace kelo_test
