// A vector tile's records as the view's overlay items, without GL: lines
// broken where a piece was cut along the tile border, polygon fills with
// their real edges, texts; styles from the record, else from the layer
// entry of the record's group.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/gl_vector_overlays.h"
#include "kernel/data/tests/vector_bytes.h"

namespace {

using namespace Kelo;
using draw::overlay_item;

void set_style(vector_test::bytes& image, size_t record_at, uint32_t flag, size_t offset, int32_t code1, int32_t code2,
               std::array<uint8_t, 4> rgba) {
  vector_test::u32(image, record_at + 8, Kelo::le::u32(&image[record_at + 8]) | flag);
  vector_test::u32(image, record_at + offset, uint32_t(code1));
  vector_test::u32(image, record_at + offset + 4, uint32_t(code2));
  for (size_t k = 0; k < 4; ++k) image[record_at + offset + 8 + k] = rgba[k];
}

TEST(VectorOverlays, TileRecordsBecomeLinesFillsAndTexts) {
  vector_test::bytes image = vector_test::header();
  vector_test::record_spec line;  // group 7: styled by the layer
  line.id = {0, 0, 7, 1};
  line.points = {{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.1}};
  vector_test::append(image, line, 112);
  vector_test::record_spec cut;  // edge flags 0 1 0 1: only segments 1-2 and 3-4 are real
  cut.points = {{0.1, 0.1}, {0.1, 0.2}, {0.2, 0.2}, {0.2, 0.3}, {0.3, 0.3}};
  cut.edge_flags = true;
  const size_t cut_at = image.size();
  vector_test::append(image, cut, 112);
  set_style(image, cut_at, vector_layout::flag_line_style, 88, 0, 3, {255, 0, 0, 255});
  vector_test::record_spec polygon;
  polygon.type = 3;
  polygon.points = {{0.1, 0.1}, {0.1, 0.2}, {0.2, 0.2}};
  const size_t polygon_at = image.size();
  vector_test::append(image, polygon, 112);
  set_style(image, polygon_at, vector_layout::flag_fill_style, 100, 0, 0, {0, 255, 0, 128});
  set_style(image, polygon_at, vector_layout::flag_line_style, 88, 5, 1, {0, 0, 0, 255});  // no outline
  vector_test::record_spec text;
  text.type = 6;
  text.text = u"Tokyo";
  const size_t text_at = image.size();
  vector_test::append(image, text, 112);
  vector_test::f64(image, text_at + 16, 0.15);  // its bounds: the position
  vector_test::f64(image, text_at + 24, 0.25);
  vector_test::record_spec deleted;  // deleted once loaded
  const size_t deleted_at = image.size();
  vector_test::append(image, deleted, 112);

  xbuffer bytes;
  bytes.append(image.data(), image.size());
  intrusive_ptr<vector_data> tile(new vector_data(nullptr, datum_id(2, 0, 0), nullptr));
  ASSERT_TRUE(tile->load(bytes));
  uint8_t* flags = tile->begin_writable() - vector_layout::file_header_size + deleted_at + 8;
  le::put32(flags, le::u32(flags) | vector_layout::flag_deleted);

  layer_ptr layer(new layer_impl);
  layer->resize(10);
  layer_entry entry;
  entry.no = 7;
  entry.line_style = {0, 2, {0, 0, 255, 255}};
  entry.flags = layer_visible;
  ASSERT_TRUE(layer->set_layer_data({entry}));

  const std::vector<overlay_item> items = draw::vector_tile_items(*tile, layer.get());
  std::vector<overlay_item::kind_type> kinds;
  for (const auto& i : items) kinds.push_back(i.kind);
  ASSERT_EQ(kinds, (std::vector<overlay_item::kind_type>{overlay_item::line, overlay_item::line, overlay_item::line,
                                                         overlay_item::fill, overlay_item::text}));
  EXPECT_EQ(items[0].colour, (std::array<float, 4>{0, 0, 1, 1}));
  EXPECT_EQ(items[0].width, 2.0f);
  EXPECT_EQ(items[0].positions.size(), 3u);
  // The cut piece: two runs of one segment each, in the record's own style.
  EXPECT_EQ(items[1].positions, (std::vector<latlonalt>{{0.1, 0.2, 0}, {0.2, 0.2, 0}}));
  EXPECT_EQ(items[2].positions, (std::vector<latlonalt>{{0.2, 0.3, 0}, {0.3, 0.3, 0}}));
  EXPECT_EQ(items[1].colour, (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_NEAR(items[3].colour[3], 128 / 255.0, 1e-6);
  EXPECT_EQ(items[3].positions.size(), 3u);
  EXPECT_EQ(items[4].label, u"Tokyo");
  EXPECT_EQ(items[4].positions.front(), latlonalt(0.15, 0.25, 0));

  // A hidden layer entry hides its group.
  entry.flags = 0;
  entry.line_style.code2 = 3;
  ASSERT_TRUE(layer->set_layer_data({entry}));
  EXPECT_EQ(draw::vector_tile_items(*tile, layer.get()).size(), 4u);
}

}  // namespace

namespace {

TEST(VectorOverlays, AFillStandsAsABuilding) {
  overlay_item footprint;
  footprint.kind = overlay_item::fill;
  footprint.positions = {{0.1, 0.1, 0}, {0.1, 0.2, 0}, {0.2, 0.2, 0}, {0.2, 0.1, 0}};
  footprint.holes = {{{0.12, 0.12, 0}, {0.12, 0.13, 0}, {0.13, 0.13, 0}}};
  footprint.colour = {0.5f, 1, 0, 0.5f};
  footprint.pane_mask = 3;
  const std::vector<overlay_item> parts = draw::building_items(footprint, 30);
  ASSERT_EQ(parts.size(), 3u);
  const overlay_item &roof = parts[0], &walls = parts[1], &eaves = parts[2];
  // The roof: the footprint 30 m above the ground, its holes too.
  EXPECT_EQ(roof.kind, overlay_item::fill);
  EXPECT_TRUE(roof.draped && roof.relative);
  for (const latlonalt& p : roof.positions) EXPECT_EQ(p.alt, 30);
  EXPECT_EQ(roof.holes[0][2], latlonalt(0.13, 0.13, 30));
  EXPECT_EQ(roof.colour, footprint.colour);
  EXPECT_EQ(roof.pane_mask, 3u);
  // The walls: up the first corner, along the roof, down the second, along
  // the ground, ... so every corner has its vertical edge.
  EXPECT_EQ(walls.kind, overlay_item::line);
  EXPECT_TRUE(walls.draped && walls.relative);
  EXPECT_EQ(walls.positions, (std::vector<latlonalt>{{0.1, 0.1, 0},
                                                     {0.1, 0.1, 30},
                                                     {0.1, 0.2, 30},
                                                     {0.1, 0.2, 0},
                                                     {0.2, 0.2, 0},
                                                     {0.2, 0.2, 30},
                                                     {0.2, 0.1, 30},
                                                     {0.2, 0.1, 0}}));
  EXPECT_EQ(walls.colour, (std::array<float, 4>{0.3f, 0.6f, 0, 1}));
  // The eaves: the roof's outline, closed.
  EXPECT_EQ(eaves.kind, overlay_item::line);
  EXPECT_TRUE(eaves.closed);
  EXPECT_EQ(eaves.positions, roof.positions);

  // Nothing stands for other items, too few corners or no height.
  overlay_item line = footprint;
  line.kind = overlay_item::line;
  overlay_item sliver = footprint;
  sliver.positions.resize(2);
  struct row {
    const char* what;
    const overlay_item& item;
    double height;
  } rows[] = {{"a line", line, 30}, {"two corners", sliver, 30}, {"no height", footprint, 0},
              {"not a number", footprint, std::nan("")}};
  for (const row& r : rows) EXPECT_TRUE(draw::building_items(r.item, r.height).empty()) << r.what;
}

}  // namespace
