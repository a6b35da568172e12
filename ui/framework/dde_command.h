#pragma once
// The text form of an outside command, exact and without white space:
// "[name]", "[name()]" or "[name("arg","arg")]"; an argument runs to the
// next double quote and may hold anything else, commas and brackets too.
#include <cstddef>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

namespace Kelo {

struct dde_command {
  CKeloString name;
  std::vector<CKeloString> args;
};

// False when the text is not of that form.
KELOVIEW_API bool parse_dde_command(const char16_t* text, std::size_t length, dde_command& out);

// The command-line prefix that carries a command (case-sensitive).
inline constexpr char16_t dde_exec_prefix[] = u"-ddeexec:";

}  // namespace Kelo
