// A vector tile's records as the view's overlay items, without GL: lines
// broken where a piece was cut along the tile border, polygon fills with
// their real edges, texts; styles from the record, else from the layer
// entry of the record's group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "draw/gl_vector_overlays.h"
#include "kernel/data/tests/vector_bytes.h"

namespace vector_overlay_test {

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
  // Counter-clockwise seen from above: south-west, south-east, north-east, north-west.
  footprint.positions = {{0.1, 0.1, 0}, {0.1, 0.2, 0}, {0.2, 0.2, 0}, {0.2, 0.1, 0}};
  footprint.holes = {{{0.12, 0.12, 0}, {0.12, 0.13, 0}, {0.13, 0.13, 0}}};
  footprint.colour = {0.5f, 1, 0, 0.5f};
  footprint.pane_mask = 3;
  const std::vector<overlay_item> parts = draw::building_items(footprint, 30);
  ASSERT_GE(parts.size(), 4u);
  const overlay_item &roof = parts.front(), &corners = parts[parts.size() - 2], &eaves = parts.back();
  // The roof: the footprint less its hole 30 m above the ground, in
  // triangles straight between the walls' tops, opaque.
  EXPECT_EQ(roof.kind, overlay_item::solid);
  EXPECT_TRUE(roof.draped && roof.relative);
  ASSERT_EQ(roof.positions.size() % 3, 0u);
  EXPECT_GE(roof.positions.size(), 3u * (2 + 3));
  for (size_t t = 0; t < roof.positions.size(); t += 3) {
    const latlonalt &a = roof.positions[t], &b = roof.positions[t + 1], &c = roof.positions[t + 2];
    EXPECT_EQ(a.alt, 30);
    const double lat = (a.lat + b.lat + c.lat) / 3, lon = (a.lon + b.lon + c.lon) / 3;
    EXPECT_FALSE(lat > 0.12 && lon < 0.13 && lon > lat) << "a triangle over the hole at " << lat;
  }
  EXPECT_EQ(roof.colour, (std::array<float, 4>{0.5f, 1, 0, 1}));

  // The walls: two ground-standing triangles for each side of the outline
  // and of the hole, shaded by the way they face, opaque; the sides facing
  // north and west (towards the light) brighter than those facing south and east.
  const auto wall_shades = [](const std::vector<overlay_item>& items, size_t& triangles) {
    std::map<std::pair<long, long>, float> shade;  // a wall's middle (thousandths) -> its brightness
    triangles = 0;
    for (size_t i = 1; i + 2 < items.size(); ++i) {
      const overlay_item& w = items[i];
      EXPECT_EQ(w.kind, overlay_item::solid);
      EXPECT_TRUE(w.draped && w.relative);
      EXPECT_EQ(w.colour[3], 1);
      EXPECT_EQ(w.pane_mask, 3u);
      EXPECT_EQ(w.positions.size() % 6, 0u);
      triangles += w.positions.size() / 3;
      for (size_t q = 0; q + 6 <= w.positions.size(); q += 6) {
        EXPECT_EQ(w.positions[q].alt, 0);
        EXPECT_EQ(w.positions[q + 2].alt, 30);
        const latlonalt &a = w.positions[q], &b = w.positions[q + 1];
        shade[{std::lround((a.lat + b.lat) * 500), std::lround((a.lon + b.lon) * 500)}] = w.colour[1];
      }
    }
    return shade;
  };
  size_t triangles = 0;
  auto shade = wall_shades(parts, triangles);
  EXPECT_EQ(triangles, 2u * (4 + 3));
  const float south = shade[{100, 150}], east = shade[{150, 200}], north = shade[{200, 150}], west = shade[{150, 100}];
  EXPECT_GT(north, south);
  EXPECT_GT(west, east);
  EXPECT_EQ(north, west);
  // The hole's south side faces north, into the courtyard.
  EXPECT_GT((shade[{120, 125}]), south);
  EXPECT_LT(std::max({north, south, east, west}), 1.0f) << "every wall darker than the roof";
  EXPECT_EQ(shade.size(), 4u + 3u);

  // The corners: up the first, along the roof, down the second, along the
  // ground, ... so every corner has its vertical edge.
  EXPECT_EQ(corners.kind, overlay_item::line);
  EXPECT_TRUE(corners.draped && corners.relative && corners.straight);
  EXPECT_EQ(corners.positions, (std::vector<latlonalt>{{0.1, 0.1, 0},
                                                       {0.1, 0.1, 30},
                                                       {0.1, 0.2, 30},
                                                       {0.1, 0.2, 0},
                                                       {0.2, 0.2, 0},
                                                       {0.2, 0.2, 30},
                                                       {0.2, 0.1, 30},
                                                       {0.2, 0.1, 0}}));
  EXPECT_EQ(corners.colour[3], 1);
  // The eaves: the roof's outline, closed.
  EXPECT_EQ(eaves.kind, overlay_item::line);
  EXPECT_TRUE(eaves.closed && eaves.straight);
  EXPECT_EQ(eaves.positions, (std::vector<latlonalt>{{0.1, 0.1, 30}, {0.1, 0.2, 30}, {0.2, 0.2, 30}, {0.2, 0.1, 30}}));

  // Turned the other way round, the outline gives the same walls.
  overlay_item reversed = footprint;
  std::reverse(reversed.positions.begin(), reversed.positions.end());
  EXPECT_EQ(wall_shades(draw::building_items(reversed, 30), triangles), shade);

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

// Which fills may stand as buildings: those whose layer entry has the
// building flag, and those no entry styles.
TEST(VectorOverlays, TheLayerEntriesSayWhichFillsAreBuildings) {
  vector_test::bytes image = vector_test::header();
  for (uint32_t group : {1u, 2u, 3u}) {
    vector_test::record_spec polygon;
    polygon.type = 3;
    polygon.id = {0, 0, group, 1};
    polygon.points = {{0.1, 0.1}, {0.1, 0.2}, {0.2, 0.2}};
    const size_t at = image.size();
    vector_test::append(image, polygon, 112);
    set_style(image, at, vector_layout::flag_fill_style, 100, 0, 0, {200, 90, 80, 255});
    set_style(image, at, vector_layout::flag_line_style, 88, 5, 1, {0, 0, 0, 255});  // no outline
  }
  xbuffer bytes;
  bytes.append(image.data(), image.size());
  intrusive_ptr<vector_data> tile(new vector_data(nullptr, datum_id(2, 0, 0), nullptr));
  ASSERT_TRUE(tile->load(bytes));

  layer_ptr layer(new layer_impl);
  layer->resize(10);
  layer_entry house, park;
  house.no = 1;
  house.flags = layer_visible | layer_building;
  park.no = 2;
  park.flags = layer_visible;
  ASSERT_TRUE(layer->set_layer_data({house, park}));
  std::vector<bool> stands;
  EXPECT_EQ(draw::vector_tile_items(*tile, layer.get(), &stands).size(), 3u);
  EXPECT_EQ(stands, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(draw::vector_tile_items(*tile, nullptr, &stands).size(), 3u);
  EXPECT_EQ(stands, (std::vector<bool>{true, true, true})) << "without a layer every fill may stand";
}

// Buildings disappear below one tile level and stand whole from another,
// growing level by level between the two.
TEST(VectorOverlays, BuildingsStandByTheLevelOfTheGround) {
  struct row {
    int level, invisible, visible;
    double share;
  } rows[] = {{0, 0, 0, 1},       {15, 0, 0, 1},      {11, 12, 14, 0},    {12, 12, 14, 1.0 / 3},
              {13, 12, 14, 2.0 / 3}, {14, 12, 14, 1},  {18, 12, 14, 1},    {9, 10, 10, 0},
              {10, 10, 10, 1},    {11, 14, 12, 0},    {14, 14, 12, 1},    {13, 0, 15, 14.0 / 16}};
  for (const row& r : rows)
    EXPECT_DOUBLE_EQ(draw::building_share(r.level, r.invisible, r.visible), r.share)
        << r.level << " " << r.invisible << " " << r.visible;
}

}  // namespace

}  // namespace vector_overlay_test
