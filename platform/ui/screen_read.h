#pragma once
// Reading back what the screen shows in a rectangle (screen coordinates),
// straight from the display server, as 0x00RRGGBB pixels, rows from the top.
#include <cstdint>
#include <vector>

#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

namespace kwin {

// False when the display cannot be read (no X display) or the rectangle is
// empty or leaves the screen.
KWIN_API bool ReadScreen(const RECT& area, std::vector<std::uint32_t>& pixels);

}  // namespace kwin
