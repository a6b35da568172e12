#pragma once
// The kernel's clipboard on the toolkit's: Unicode text (format 13) as the
// system's text, every other format as raw bytes of a named toolkit format,
// so that data of this program's registered formats passes between its
// instances. Installed by the UI library once the toolkit runs.
#include "platform/ui/kwin_export.h"

namespace Kelo {
class clipboard_backend;
}

namespace kwin {

// The process-wide backend; install it with Kelo::set_clipboard_backend.
KWIN_API Kelo::clipboard_backend& toolkit_clipboard();

}  // namespace kwin
