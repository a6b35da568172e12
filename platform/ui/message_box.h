#pragma once
// Message boxes on the toolkit: the handler behind KeloMessageBox while the
// toolkit runs (a modal message dialog with the style's buttons and icon);
// without a running toolkit the kernel's default answers.
#include "platform/ui/kwin_export.h"

class wxWindow;

namespace kwin {

// The owner of a modal window given none: the window the user works in (a
// dialog open over the frame, else the frame), so that it opens centred over
// it; null when none is shown.
KWIN_API wxWindow* ModalOwner();

KWIN_API int ToolkitMessageBox(const char16_t* text, unsigned style);

}  // namespace kwin
