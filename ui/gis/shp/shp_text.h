#pragma once
// dBASE names and values stay 8-bit as stored; they become wide text (and
// wide names 8-bit) through the table's code page, 0 for the content code
// page setting.
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

namespace Kelo::SHP {

KELOVIEW_API CKeloString content_to_wide(const char* text, int code_page = 0);
KELOVIEW_API std::string wide_to_content(const char16_t* text, int code_page = 0);

}  // namespace Kelo::SHP
