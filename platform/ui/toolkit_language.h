#pragma once
// The toolkit's own dialogs (file choosers, the print dialog, the buttons of
// message boxes) in the program's language rather than the system locale's.
#include <string>

#include "platform/ui/kwin_export.h"

namespace kwin {

// The language of a user-interface code ("JPN", "ENG") as gettext names it;
// null for a code the toolkit is not told about.
KWIN_API const char* ToolkitLanguageOf(const char16_t* code);

// Makes the toolkit's translations follow `code`. Called once at start-up,
// on the UI thread, before the first toolkit dialog shows. `catalogs`: a
// folder of the program's own catalogs for the toolkit's libraries
// (<language>/LC_MESSAGES/<domain>.mo), taken where it holds one.
KWIN_API void UseToolkitLanguage(const char16_t* code, const std::string& catalogs = {});

}  // namespace kwin
