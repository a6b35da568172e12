#pragma once
// Message boxes on the toolkit: the handler behind KeloMessageBox while the
// toolkit runs (a modal message dialog with the style's buttons and icon);
// without a running toolkit the kernel's default answers.
#include "platform/ui/kwin_export.h"

namespace kwin {

KWIN_API int ToolkitMessageBox(const char16_t* text, unsigned style);

}  // namespace kwin
