#pragma once
// Turning the drawables' items into the view's overlay items: colours,
// line and fill styles, icon pictures and text sizes.
#include <memory>

#include "draw/gls_styles.h"
#include "draw/overlay_item.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo {
class image_buffer;
}

namespace Kelo::draw {

std::array<float, 4> overlay_colour(const gls_color& c);
inline bool same_colour(const gls_color& a, const gls_color& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}
std::array<float, 4> overlay_colour(const color_4<float>& c);
// Pen style 5 draws nothing; a brush of style 1 or a transparent colour
// fills nothing.
inline bool draws_line(int32_t pen_style, const gls_color& c) { return pen_style != 5 && c.alpha != 0; }
inline bool draws_fill(int32_t brush_style, const gls_color& c) { return brush_style != 1 && c.alpha != 0; }
// How an altitude mode places an item.
void place_by_altitude_mode(overlay_item& item, int32_t altitude_mode);
// A line of at least two positions, else nothing.
bool add_line(std::vector<overlay_item>& out, const std::vector<latlonalt>& positions, const std::array<float, 4>& colour,
              float width, bool closed, int32_t altitude_mode);
// The picture with its alpha (a 32-bit picture whose alpha is all zero is
// opaque); empty for a picture this cannot read.
std::shared_ptr<const overlay_image> overlay_picture(const image_buffer& image);
// A text's pixel height from its size code (0 smallest, 8 largest).
float text_pixels(int32_t size_code);

}  // namespace Kelo::draw
