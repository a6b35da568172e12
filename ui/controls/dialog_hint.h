#pragma once
// The line beside a disabled OK that says what it waits for, broken between
// phrases to the label's width.
#include <string>

#include "platform/ui/window.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Sets the text of the dialog's static control `id`; an empty text clears it.
KELOVIEW_API void SetDialogHint(kwin::CWnd& dialog, int id, const std::u16string& text);

}  // namespace Kelo
