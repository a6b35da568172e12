#pragma once
// Helpers shared by the kernel tests.
#include <clocale>
#include <cstdlib>
#include <string>

#include "kernel/foundation/tests/temp_tree.h"

namespace kelo_test {

// Switches `category` of the process locale to one with a decimal comma: an
// installed one, or else a small one compiled with localedef into a scratch
// folder (numbers only, so it is applied to LC_NUMERIC). Returns false when
// neither is possible. The caller restores the previous locale.
inline bool use_decimal_comma_locale(int category) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
    if (std::setlocale(category, name)) return true;
  temp_tree dir;
  if (dir.root().empty()) return false;
  dir.file("comma.src", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
  const std::string command =
      "localedef -c -i '" + dir.at("comma.src") + "' -f UTF-8 '" + dir.at("xx_COMMA.UTF-8") + "' >/dev/null 2>&1";
  (void)std::system(command.c_str());  // -c reports the categories left out, yet writes the locale
  setenv("LOCPATH", dir.root().c_str(), 1);
  const bool loaded = std::setlocale(LC_NUMERIC, "xx_COMMA.UTF-8") != nullptr;
  unsetenv("LOCPATH");
  return loaded;  // the loaded locale stays in memory once its folder is gone
}

}  // namespace kelo_test
