#pragma once
// Kelo::KeloShellOpen: the shell's "open" of a link or file. Only web and
// mail links ("http:", "https:", "mailto:") and "file:" links that name an
// existing folder or a regular file that is not executable are handed to
// xdg-open, as one argument and without a shell; anything else is refused.
// xdg-open missing, or ending in failure (no browser), counts as no program.
// The answer follows the shell-execution numbering: above 32 on success,
// else an error number that KeloSEErrorMessage turns into a text.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/kwin_export.h"

namespace Kelo {

// The answer when no program opens the target (for a web link: no browser).
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;

KWIN_API std::intptr_t KeloShellOpen(const char16_t* target);

// KeloShellOpen's answer handed to `ended` without waiting for the opener:
// xdg-open on a system without a desktop runs the browser itself and ends
// only when the browser does, and the program's windows would stand still
// that long. A refused target, a test's launcher or a program without a
// running event loop answers at once; otherwise `ended` runs on the UI
// thread once the opener has ended.
KWIN_API void KeloShellOpenAsync(const char16_t* target, std::function<void(std::intptr_t)> ended);

// The program that opens an accepted target (UTF-8); answers whether it
// started and took the target. Tests put a recorder here; null restores
// xdg-open.
using shell_launcher = std::function<bool(const std::string& target)>;
KWIN_API shell_launcher set_shell_launcher(shell_launcher launcher);

}  // namespace Kelo
