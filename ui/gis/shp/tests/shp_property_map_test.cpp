// The layer in the property grid: its rows, the attribute-table row's text
// and enabled state, and style edits made through the rows reaching the
// drawables and marking the layer for saving.
#include <gtest/gtest.h>

#include <string>

#include "draw/fake/recording_view3d.h"
#include "kernel/xml/profile_file.h"
#include "ui/base/keloview_resources.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/tests/shp_test_util.h"
#include "ui/property/property_exchange.h"

namespace shp_property_map_test {

using namespace Kelo;
using namespace Kelo::SHP;
using namespace shp_test;

// Walks the map to its closing entry, whose offset is -1, and skips rows without a name. Names are
// compared exactly, and null is returned when none fits.
const Kelo_PROPERTY_MAP_ENTRY* row_named(const Shape& layer, const std::u16string& name) {
  for (const Kelo_PROPERTY_MAP_ENTRY* row = layer.GetPropertyMap().entries; row->offset != -1; ++row)
    if (row->name && name == row->name) return row;
  return nullptr;
}

// Returns a reference to the value object inside the layer, so assigning through it changes the
// layer itself. The name must be in the map and Value must be the row's real type; the
// expectations report a mismatch but do not end the function.
template <class Value>
Value& value_of(Shape& layer, const std::u16string& name) {
  const Kelo_PROPERTY_MAP_ENTRY* row = row_named(layer, name);
  EXPECT_NE(row, nullptr) << to_utf8(name.c_str());
  auto* value = dynamic_cast<Value*>(layer.ValueOf(*row));
  EXPECT_NE(value, nullptr) << to_utf8(name.c_str());
  return *value;
}

// The text may point into the buffer, so it is converted to a string of its own before the buffer
// goes out of scope. The name must be one of the map's rows.
std::string display_text(const Shape& layer, const std::u16string& name) {
  const Kelo_PROPERTY_MAP_ENTRY* row = row_named(layer, name);
  CKeloString buffer;
  const char16_t* text = layer.ValueOf(*row)->GetDisplayText(row->flags, row->extra, buffer, nullptr);
  return to_utf8(text);
}

std::string text_of(unsigned id) { return to_utf8(keloview_resources().getString(id)); }

// A line and a polygon with one field, drawn on the recording view.
class ShpPropertyMap : public ::testing::Test {
 protected:
  // The order matters: the records are loaded, then given a coordinate system because the set has
  // no ".prj", and then drawn. The drawables must exist before a test edits a style, or there
  // would be nothing to check the edit on.
  void SetUp() override {
    ASSERT_TRUE(load_texts());
    if (!have_tool("shpcreate")) GTEST_SKIP() << "shapelib tools missing";
    const std::string base = dir.file("s");
    // One line of three points, (0, 0), (1, 1) and (2, 0), with one table row to match, so the
    // layer has one record and one field.
    run("shpcreate '" + base + "' arc && shpadd '" + base + "' 0 0 1 1 2 0");
    run("dbfcreate '" + base + "' -s NAME 8 && dbfadd '" + base + "' road");
    ASSERT_TRUE(layer->load(dir.path("s.shp"), nullptr));
    layer->set_cs(CoordinateSystem(cs_geog_grs, 0));
    layer->create_shape(view_ptr);
  }
  temp_dir dir;
  // The view outlives the layer, whose drawables leave it when they go.
  draw::recording_view3d view;
  // Members are destroyed in reverse order: the layer lets go first, then this pointer, then the
  // view it points to. Moving the layer above the view would break that.
  intrusive_ptr<view3d> view_ptr{&view};
  intrusive_ptr<Shape> layer{new Shape};
};

TEST_F(ShpPropertyMap, RowsInOrderWithTheirLabelsAndFlags) {
  const struct {
    const char16_t* name;
    unsigned id;
    uint32_t flags;
  } expected[] = {
      {u"filename", 147, 0x2E000000}, {u"attributes", 151, 0x08000000}, {u"lineStyle", 148, 0x08400000},
      {u"fillStyle", 149, 0x08400000}, {u"pointColor", 150, 0x08400000},
  };
  const Kelo_PROPERTY_MAP_ENTRY* row = layer->GetPropertyMap().entries;
  // The map is walked in step with the expected rows, so order counts as well as content. The
  // check after the loop finds the closing entry and thereby rules out extra rows.
  for (const auto& e : expected) {
    // Stops at the closing entry if the map is too short, before the fields of a row that does not
    // exist are read.
    ASSERT_NE(row->offset, -1);
    EXPECT_EQ(std::u16string(row->name), e.name);
    EXPECT_EQ(row->id, e.id) << to_utf8(e.name);
    EXPECT_EQ(row->flags, e.flags) << to_utf8(e.name);
    EXPECT_EQ(row->resource, &keloview_resources());
    EXPECT_FALSE(text_of(row->id).empty()) << to_utf8(e.name);
    ++row;
  }
  EXPECT_EQ(row->offset, -1);
  // The rows hold the layer's own values.
  EXPECT_EQ(to_utf8(value_of<CKeloPropertyPathname>(*layer, u"filename")->c_str()), dir.file("s.shp"));
  EXPECT_EQ((*value_of<CKeloShapePropertyLineStyle>(*layer, u"lineStyle")).code2, 2);
  EXPECT_EQ((*value_of<CKeloShapePropertyColor>(*layer, u"pointColor")).red, 255);
}

TEST_F(ShpPropertyMap, AttributeTableRowOnlyWithRecordsAndFields) {
  // A row describes a place in the class and belongs to no single layer, so the same two rows are
  // used below with other Shape objects through their own ValueOf.
  const Kelo_PROPERTY_MAP_ENTRY* attributes = row_named(*layer, u"attributes");
  const Kelo_PROPERTY_MAP_ENTRY* line = row_named(*layer, u"lineStyle");
  ASSERT_TRUE(attributes && line);
  const CKeloPropertyExchange px_attributes(*layer->ValueOf(*attributes));
  const CKeloPropertyExchange px_line(*layer->ValueOf(*line));
  EXPECT_TRUE(layer->OnPropIsEnabled(px_attributes));
  EXPECT_EQ(display_text(*layer, u"attributes"), text_of(keloview_text::shpAttributesShow));

  // Without a table: disabled, and its text says so; other rows stay.
  const std::string base = dir.file("bare");
  // No table is created, so this layer has a record but no fields.
  run("shpcreate '" + base + "' point && shpadd '" + base + "' 1 2");
  intrusive_ptr<Shape> bare(new Shape);
  ASSERT_TRUE(bare->load(dir.path("bare.shp"), nullptr));
  // The exchange is built on this layer's own value and not on the one taken from the fixture's
  // layer.
  EXPECT_FALSE(bare->OnPropIsEnabled(CKeloPropertyExchange(*bare->ValueOf(*attributes))));
  EXPECT_TRUE(bare->OnPropIsEnabled(CKeloPropertyExchange(*bare->ValueOf(*line))));
  EXPECT_EQ(display_text(*bare, u"attributes"), text_of(keloview_text::shpAttributesNone));
  // A layer that was never loaded has neither records nor fields and must give the same text
  // instead of failing.
  intrusive_ptr<Shape> empty(new Shape);
  EXPECT_EQ(display_text(*empty, u"attributes"), text_of(keloview_text::shpAttributesNone));
  EXPECT_TRUE(layer->OnPropIsEnabled(px_line));
}

TEST_F(ShpPropertyMap, StyleEditsReachTheDrawablesAndMarkTheLayer) {
  ASSERT_EQ(layer->get_shape()->polylines().size(), 1u);
  EXPECT_FALSE(layer->attributes_changed());

  // The file name row is no style: editing it changes nothing.
  auto& filename = value_of<CKeloPropertyPathname>(*layer, u"filename");
  // Stands for the grid reporting that an edit of this row has ended.
  layer->OnPropAfterEdit(CKeloPropertyExchange(filename));
  EXPECT_FALSE(layer->attributes_changed());

  auto& line = value_of<CKeloShapePropertyLineStyle>(*layer, u"lineStyle");
  *line = shape_line_style{3, 4, {10, 20, 30, 255}};
  // An edit takes two steps: the new value is stored through the reference, then the layer is
  // told. The checks below see both the drawables and the changed mark follow.
  layer->OnPropAfterEdit(CKeloPropertyExchange(line));
  EXPECT_TRUE(layer->attributes_changed());
  EXPECT_EQ(layer->line_style().code2, 4);
  EXPECT_EQ(layer->get_shape()->polylines()[0].style.line_width, 4);
  EXPECT_EQ(layer->get_shape()->polylines()[0].style.line_color.green, 20);
  // A fill style also carries the outline's width, so a line edit concerns polygons too. The calls
  // are looked for although this set holds only a line.
  EXPECT_FALSE(layer->get_shape()->log().named("set_fillstyle").empty());
  EXPECT_FALSE(layer->get_polylines()->log().named("set_linestyle").empty());

  auto& point = value_of<CKeloShapePropertyColor>(*layer, u"pointColor");
  // Counted beforehand because drawing the layer may already have logged such calls. The
  // difference of one shows that the edit is passed on once, even with no points in the set.
  const size_t before = layer->get_points()->log().named("set_style").size();
  *point = color_4<unsigned char>{1, 2, 3, 255};
  layer->OnPropAfterEdit(CKeloPropertyExchange(point));
  EXPECT_EQ(layer->get_points()->log().named("set_style").size(), before + 1);

  // What was edited is written to ".atr" when the layer is saved.
  layer->set_save_attributes(true);
  ASSERT_TRUE(layer->save_attributes());
  // Reads the file itself, with -1 as the fallback for a missing key; 4 is the width set through
  // the row above.
  EXPECT_EQ(GetLocalProfileInt(dir.path("s.atr"), u"DefaultAttributes", u"lineWidth", -1), 4);
  EXPECT_EQ(to_utf8(GetLocalProfileString(dir.path("s.atr"), u"DefaultAttributes", u"pointColor", u"")), "1,2,3,255");
}

TEST(ShpStyleValues, TextsNameTheColourAndTheLine) {
  ASSERT_TRUE(load_texts());
  CKeloShapePropertyColor colour(color_4<unsigned char>{12, 34, 56, 255});
  CKeloString buffer;
  // The raw text holds all four numbers separated by blanks, whereas name() below uses commas and
  // leaves out the alpha.
  EXPECT_EQ(to_utf8(colour.GetTextRaw(0, 0, buffer)), "12 34 56 255");
  EXPECT_EQ(to_utf8(colour.name()), "12, 34, 56");
  CKeloShapePropertyFillColor fill(shape_fill_style{0, 0, {1, 2, 3, 255}});
  // The two style codes come first, then the four colour numbers. The buffer is used again for
  // each call, so every result is converted before the next one.
  EXPECT_EQ(to_utf8(fill.GetTextRaw(0, 0, buffer)), "0 0 1 2 3 255");
  CKeloShapePropertyLineStyle solid(shape_line_style{0, 2, {0, 0, 0, 255}});
  EXPECT_EQ(to_utf8(solid.GetTextRaw(0, 0, buffer)), "0 2 0 0 0 255");
}

}  // namespace shp_property_map_test
