#pragma once
// The fonts of the texts drawn on the 3-D view, by font role: 0 small,
// 1 normal, 2 large, 3 title. Other roles answer the normal font.
#include <cstdint>

#include "draw/kelodraw_export.h"
#include "kernel/foundation/kelo_string.h"

namespace Kelo {

using font_type = std::int32_t;

KELODRAW_API int32_t get_shape_font_size(font_type type);
KELODRAW_API bool get_shape_font_bold(font_type type);
KELODRAW_API CKeloString get_shape_font_name(font_type type);

}  // namespace Kelo
