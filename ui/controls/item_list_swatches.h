#pragma once
// The swatches of the item list's cells: line and fill styles, colours,
// check boxes and point markers, each in a box centred in the cell, and the
// none text where a style is "none".
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/canvas.h"
#include "ui/keloview_export.h"

namespace Kelo {

// The swatch box: 5 pixels in from the sides, 12 high about the centre;
// false when nothing is left.
KELOVIEW_API bool item_swatch_box(const kwin::RECT& cell, kwin::RECT& box);
KELOVIEW_API void draw_none_text(kwin::canvas& dc, const kwin::RECT& box);
KELOVIEW_API void draw_line_style_swatch(kwin::canvas& dc, const kwin::RECT& cell, const shape_line_style& style);
KELOVIEW_API void draw_fill_style_swatch(kwin::canvas& dc, const kwin::RECT& cell, const shape_fill_style& style);
KELOVIEW_API void draw_color_swatch(kwin::canvas& dc, const kwin::RECT& cell, const shape_fill_style& style);
KELOVIEW_API void draw_check_swatch(kwin::canvas& dc, const kwin::RECT& cell, bool checked);
KELOVIEW_API void draw_marker_swatch(kwin::canvas& dc, const kwin::RECT& cell, int marker);

}  // namespace Kelo
