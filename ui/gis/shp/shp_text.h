#pragma once
// dBASE names and values stay 8-bit as stored; they become wide text (and
// wide names 8-bit) through the table's code page, 0 for the legacy code
// page of the interface language.
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

namespace Kelo::SHP {

KELOVIEW_API CKeloString content_to_wide(const char* text, int code_page = 0);
KELOVIEW_API std::string wide_to_content(const char16_t* text, int code_page = 0);

// The code page a dBASE header's language driver byte (byte 29) declares;
// 0 for none: 0, 0x57 (the writing system's own ANSI code page, which
// names nothing here) and ids of code pages the conversions lack.
KELOVIEW_API int language_driver_code_page(unsigned char driver);

}  // namespace Kelo::SHP
