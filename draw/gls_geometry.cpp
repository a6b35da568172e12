/*
 * Converts colours, altitude modes, pictures and text sizes into the form overlay items use. Lines
 * pass through add_line, which applies the altitude mode and minimum width before appending.
 */
#include "draw/gls_geometry.h"

#include <algorithm>

#include "draw/gl_tile_texture.h"
#include "kernel/imaging/image_buffer.h"

namespace Kelo::draw {

std::array<float, 4> overlay_colour(const gls_color& c) {
  return {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
}

std::array<float, 4> overlay_colour(const color_4<float>& c) { return {c.red, c.green, c.blue, c.alpha}; }

void place_by_altitude_mode(overlay_item& item, int32_t altitude_mode) {
  // Relative mode sets both flags, absolute mode clears both, and other modes only drape.
  item.draped = altitude_mode != gls_altitude_absolute;
  item.relative = altitude_mode == gls_altitude_relative;
}

bool add_line(std::vector<overlay_item>& out, const std::vector<latlonalt>& positions, const std::array<float, 4>& colour,
              float width, bool closed, int32_t altitude_mode) {
  // Callers need not check the length first; out stays untouched on false.
  if (positions.size() < 2) return false;
  overlay_item item;
  item.positions = positions;
  place_by_altitude_mode(item, altitude_mode);
  item.closed = closed;
  item.colour = colour;
  item.width = std::max(width, 1.0f);
  out.push_back(std::move(item));
  return true;
}

std::shared_ptr<const overlay_image> overlay_picture(const image_buffer& image) {
  if (image.empty()) return nullptr;
  tile_pixels px = pixels_of_image(image);
  // An unreadable picture gives null, just as an empty one does.
  if (px.empty()) return nullptr;
  auto out = std::make_shared<overlay_image>();
  out->width = px.width;
  out->height = px.height;
  out->rgba = std::move(px.rgba);
  return out;
}

// Code 3 gives 14.5 pixels; codes outside 0 to 8 are clamped, so 12 gives 22.
float text_pixels(int32_t size_code) { return 10.0f + 1.5f * float(std::clamp(size_code, 0, 8)); }

}  // namespace Kelo::draw
