#pragma once
// What a hydrorun started by a test keeps of the test's own environment:
// where its libraries are, and the sanitizers' options (suppressions, the
// folder their reports go to), so a sanitizer build judges the child as it
// judges the test.
#include <string>
#include <vector>

extern char** environ;

namespace hydrorun_test {

inline void keep_from_environment(std::vector<std::string>& env) {
  static const char* const kept[] = {"LD_LIBRARY_PATH=", "ASAN_OPTIONS=", "LSAN_OPTIONS=", "UBSAN_OPTIONS=",
                                     "TSAN_OPTIONS="};
  for (char** e = environ; *e; ++e)
    for (const char* name : kept)
      if (std::string(*e).rfind(name, 0) == 0) env.push_back(*e);
}

}  // namespace hydrorun_test
