#pragma once
// dBASE names and values stay 8-bit as stored; they become wide text (and
// wide names 8-bit) through the content code page setting.
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

namespace Kelo::SHP {

KELOVIEW_API CKeloString content_to_wide(const char* text);
KELOVIEW_API std::string wide_to_content(const char16_t* text);

}  // namespace Kelo::SHP
