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

// A command longer than this is refused unread.
inline constexpr std::size_t dde_max_command_bytes = 1 << 20;

// The text of an execute transaction's data, UTF-16LE; false (and no text)
// for no data, an odd byte count or more than dde_max_command_bytes.
KELOVIEW_API bool dde_command_text(const void* data, std::size_t size, std::vector<char16_t>& text);

// The command-line prefix that carries a command (case-sensitive).
inline constexpr char16_t dde_exec_prefix[] = u"-ddeexec:";

}  // namespace Kelo
