#pragma once
// The desktop's per-user folders (documents, desktop, ...) as xdg-user-dir
// reports them: the XDG_<NAME>_DIR lines of user-dirs.dirs in the user's
// configuration folder, written by the desktop when the user renames or
// moves such a folder. Defined with the shell-folder mapping that uses
// them (file_ops.cpp).
#include <string>
#include <string_view>

#include "kernel/kelobase_export.h"

namespace Kelo {

// The value that the text of a user-dirs.dirs file gives XDG_<name>_DIR
// (name as "DOCUMENTS"), read as the shell reads the file: the last
// assignment wins, quotes and backslashes are taken off, and "$HOME" or
// "${HOME}" at its start becomes `home`. Empty when the text does not set
// it to an absolute path.
KELOBASE_API std::string user_dir_in_text(std::string_view text, std::string_view name, std::string_view home);

// The folder of XDG_<name>_DIR: from user-dirs.dirs in $XDG_CONFIG_HOME
// (~/.config when that is not set), else from the environment variable of
// that name, else $HOME followed by `home_suffix` ("/Documents"). Empty
// without an absolute $HOME.
KELOBASE_API std::string user_dir(std::string_view name, const char* home_suffix);

}  // namespace Kelo
