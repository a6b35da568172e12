#pragma once
// A text of the library's resource file by its key, for texts the library
// names by key rather than by numeric id (colour names, zone descriptions);
// the key itself when the file has no such text.
#include <string>

#include "ui/keloview_export.h"

namespace Kelo {

KELOVIEW_API std::u16string keloview_text_by_key(const char16_t* key);

}  // namespace Kelo
