#pragma once
// Small routines that paint samples of the shape styles (list and tree
// items, property cells, picker buttons, legends, style panels, graphs).
// Each restores the pen, brush and colours it selects; those that draw
// lines or text leave the background mode transparent.
#include <cstdint>
#include <string>

#include "kernel/foundation/value_types.h"
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/canvas.h"
#include "ui/graph/graph_style.h"
#include "ui/keloview_export.h"

namespace Kelo {

// --- exported ----------------------------------------------------------
KELOVIEW_API void draw_line(kwin::canvas* dc, const kwin::POINT* points, int count, const shape_line_style& style);
// A horizontal sample line across the rectangle, 4 pixels in from each side.
KELOVIEW_API void draw_item_line(kwin::canvas* dc, const kwin::RECT& rect, const shape_line_style& style);
// A cell filled with the fill colour and framed in the line style.
KELOVIEW_API void draw_item_rect(kwin::canvas* dc, const kwin::RECT& rect, const shape_line_style& line,
                                 const shape_fill_style& fill);
// A two-colour gradient cell.
KELOVIEW_API void draw_item_rect(kwin::canvas* dc, const kwin::RECT& rect, const shape_line_style& line,
                                 const color_4<unsigned char>& from, const color_4<unsigned char>& to, bool vertical,
                                 DR_BORDER_TYPE border);
KELOVIEW_API void draw_item_fill(kwin::canvas* dc, const kwin::RECT& rect, const shape_fill_style& fill);
KELOVIEW_API void draw_item_fill(kwin::canvas* dc, const kwin::RECT& rect, const shape_line_style& line,
                                 const shape_fill_style& fill);
KELOVIEW_API void draw_item_color(kwin::canvas* dc, const kwin::RECT& rect, const color_4<unsigned char>& color,
                                  bool with_name, bool disabled);
// A marker shape with the canvas's current pen and brush.
KELOVIEW_API void draw_item_marker(kwin::canvas* dc, const kwin::POINT& centre, point_marker_type type, int size);

// --- used by the pickers, panels, legends and item lists ------------------
// The halftone brush: alternate pixels in the two colours (a disabled look).
KELOVIEW_API void fill_halftone(kwin::canvas* dc, const kwin::RECT& rect, kwin::COLORREF fore, kwin::COLORREF back);
KELOVIEW_API void draw_styled_polyline(kwin::canvas* dc, const kwin::POINT* points, int count, int pen_style,
                                       int width, kwin::COLORREF color);
KELOVIEW_API void draw_styled_frame(kwin::canvas* dc, const kwin::RECT& rect, int pen_style, int width,
                                    kwin::COLORREF color);
KELOVIEW_API void draw_styled_fill(kwin::canvas* dc, const kwin::RECT& rect, const shape_line_style& line,
                                   const shape_fill_style& fill);
KELOVIEW_API void draw_fill_style_rect(kwin::canvas* dc, const kwin::RECT& rect, const shape_fill_style& fill,
                                       kwin::COLORREF color, bool with_name);
KELOVIEW_API void draw_line_pattern_item(kwin::canvas* dc, const kwin::RECT& rect, int pen_style, int width,
                                         kwin::COLORREF color, bool with_name);
KELOVIEW_API void draw_line_width_item(kwin::canvas* dc, const kwin::RECT& rect, int width);

// Names shown beside the samples.
// Key of a fill style: the fill type for types 0 and 1, hatch + 2 for type 2 (0 to 7); -1 otherwise.
KELOVIEW_API int fill_pattern_key(const shape_fill_style& fill);
KELOVIEW_API std::u16string fill_pattern_name(int key);
KELOVIEW_API std::u16string line_pattern_name(int pen_style);
KELOVIEW_API std::u16string line_width_text(int width);
// The colour's name: "%d, %d, %d" of red, green and blue.
KELOVIEW_API std::u16string style_color_name(kwin::COLORREF color);

}  // namespace Kelo
