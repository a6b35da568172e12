#pragma once
// The one process-wide generator of random style colours. Tests seed it.
#include <cstdint>

#include "ui/keloview_export.h"

namespace Kelo::KML {

// 0 to 32767, as the C runtime's rand.
KELOVIEW_API int random_color_draw();
KELOVIEW_API void seed_random_colors(uint32_t seed);

}  // namespace Kelo::KML
