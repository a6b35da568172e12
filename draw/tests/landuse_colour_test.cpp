// Land-use tiles as pictures: stored codes through the translation table to
// classes, or the codes themselves (GLCC), coloured from the view's table.
#include <gtest/gtest.h>

#include <cstring>

#include "draw/gl_tile_texture.h"
#include "draw/gl_view.h"

namespace landuse_colour_test {

namespace {

using namespace Kelo;

intrusive_ptr<landuse_data> tile_of_codes(const uint8_t (&codes)[16]) {
  landuse_header h{};
  std::memcpy(h.magic, "!LUS", 4);
  h.rows = h.columns = 4;
  h.min_lat = 0.1, h.max_lat = 0.2, h.min_lon = 0.3, h.max_lon = 0.4;
  xbuffer bytes;
  bytes.append(&h, sizeof h);
  bytes.append(codes, sizeof codes);
  intrusive_ptr<landuse_data> tile(new landuse_data(nullptr, datum_id(5, 0, 0), nullptr));
  EXPECT_TRUE(tile->load(bytes));
  return tile;
}

TEST(LanduseColours, CodesGoThroughClassesOrStandForThemselves) {
  uint8_t codes[16] = {};
  codes[0] = 3;   // row 0 lies south: the picture's bottom-left pixel
  codes[12] = 200;  // beyond the translation table: class 0
  const auto tile = tile_of_codes(codes);
  const uint8_t* table = landuse_data::get_translate_table();
  auto colour = [](unsigned value) { return std::array<uint8_t, 3>{uint8_t(value), 7, 9}; };
  const draw::tile_pixels classes = draw::pixels_of_landuse(*tile, colour);
  ASSERT_EQ(classes.width, 4);
  const uint8_t* bottom_left = &classes.rgba[size_t(3 * 4) * 4];
  EXPECT_EQ(bottom_left[0], table[3]);
  EXPECT_EQ(bottom_left[3], 255);
  EXPECT_EQ(classes.rgba[0], 0);  // the top-left, code 200
  const draw::tile_pixels raw = draw::pixels_of_landuse(*tile, colour, false);
  EXPECT_EQ(raw.rgba[size_t(3 * 4) * 4], 3);
  EXPECT_EQ(raw.rgba[0], 200);
  // Without a colouring there is no picture.
  EXPECT_TRUE(draw::pixels_of_landuse(*tile, draw::landuse_colour()).empty());
}

TEST(LanduseColours, DefaultTableHoldsBothClassificationsOpaque) {
  const glview::landuse_color_table& t = glview::default_landuse_colors();
  ASSERT_EQ(t.size(), 42u);
  for (const auto& c : t) EXPECT_EQ(c.alpha, 255);
  // Sea (class 12) is blue; forest (class 4) green.
  EXPECT_GT(t[12].blue, t[12].red);
  EXPECT_GT(t[4].green, t[4].red);
}

}  // namespace

}  // namespace landuse_colour_test
