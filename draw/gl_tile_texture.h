#pragma once
// The picture a terrain tile is draped with, as RGBA rows from the north:
// an imagery tile's image, or a land-use tile's classes coloured by their
// legend.
#include "draw/kelodraw_export.h"
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/data/landuse_data.h"
#include "kernel/data/texture_data.h"

namespace Kelo::draw {

struct tile_pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows from the north
  bool empty() const { return rgba.empty(); }
};

using landuse_colour = std::function<std::array<uint8_t, 3>(unsigned landuse_class)>;

// The next level of a picture's mipmap chain, half as wide and high (a side
// of 1 stays 1): each texel the mean of the 2 x 2 above it, as two rounded
// halvings, across then down, which is the software renderer's own mipmap
// filter to the bit. Sides must be even or 1.
KELODRAW_API tile_pixels half_picture(const tile_pixels& picture);

// Empty when the image is empty or of a depth this does not read. A 32-bit
// image keeps its alpha unless that is zero everywhere.
KELODRAW_API tile_pixels pixels_of_image(const image_buffer& image);
// Stored codes go through the translation table to classes (unless
// classes is false: then the codes themselves), then colours.
KELODRAW_API tile_pixels pixels_of_landuse(const landuse_data& tile, const landuse_colour& colour,
                                           bool classes = true);

}  // namespace Kelo::draw
