#pragma once
// Completing folder names of the settings record.
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"

// A name that carries a path: the folder and the name combined, then split
// again at the last separator; the folder ends with a backslash. An empty
// name changes nothing but the folder's trailing backslash.
void SplitFolderAndName(Kelo::pathname& folder, CKeloString& name);
