#pragma once
// The toolkit's own dialogs (file choosers, the print dialog, the buttons of
// message boxes) in the program's language rather than the system locale's.
#include "platform/ui/kwin_export.h"

namespace kwin {

// The language of a user-interface code ("JPN", "ENG") as gettext names it;
// null for a code the toolkit is not told about.
KWIN_API const char* ToolkitLanguageOf(const char16_t* code);

// Makes the toolkit's translations follow `code`. Called once at start-up,
// on the UI thread, before the first toolkit dialog shows.
KWIN_API void UseToolkitLanguage(const char16_t* code);

}  // namespace kwin
