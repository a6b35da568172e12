// Geometries: what they read and write back, their counts, bounds,
// locations, types and tree icons, and the drawables they add.
#include <gtest/gtest.h>

#include <map>

#include "draw/gls_compound.h"
#include "kml_test_util.h"
#include "ui/gis/kml/kml_features.h"
#include "ui/gis/kml/kml_image_loader.h"

namespace geometries_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;
using kml_test::read;
using kml_test::round_trip;
using kml_test::write;

// Degrees to radians. Tuples in the texts are longitude, latitude, altitude in degrees, while the
// geometries hold radians.
constexpr double kDeg = 0.017453292519943295;

// Each search starts one character after the last match, so overlapping matches count too.
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Slot k holds 100 + k, so a result of 105 names slot 5 and cannot be mistaken for a plain slot
// number or an unset value.
IconIndices indices() {
  IconIndices i{};
  for (int k = 0; k < 10; ++k) i.index[k] = 100 + k;
  return i;
}

// Icons by href; the empty href is the built-in icon.
class fake_icons : public KmlImageLoader {
 public:
  std::map<std::u16string, image_buffer> images;
  std::vector<std::u16string> asked;
  // Notes each request in order, found or not, so a test can check which icons were tried. An href
  // missing from the map gives an empty image, which stands for a failed load.
  image_buffer get(const CKeloString& href, bool store) override {
    EXPECT_TRUE(store);
    std::u16string key(href.GetString(), size_t(href.GetLength()));
    asked.push_back(key);
    auto it = images.find(key);
    return it == images.end() ? image_buffer() : it->second;
  }
};

// Only the size matters to the tests; it decides the scale and the offsets of what is drawn.
image_buffer picture(int w, int h) {
  image_buffer image;
  EXPECT_TRUE(image.create32(size2i{w, h}));
  return image;
}

// What a geometry needs to be drawn into a compound of its own. The params point at the compound
// and icons of the same object, so a copy of this struct would still draw into the one it was
// copied from.
struct drawing {
  gls_compound compound;
  fake_icons icons;
  CShapeParams params{&compound, &icons, {}, nullptr};
  intrusive_ptr<Placemark> owner{new Placemark};
};

TEST(Geometries, RingsAreWrittenClosedAndPointsWriteTheirFirstTupleOnly) {
  auto open_ring = read<LinearRing>("<LinearRing><coordinates>1,2 3,4 5,6</coordinates></LinearRing>");
  std::string text = write(*open_ring);
  // The ring has three tuples and none is repeated, so the write adds the first one again at the
  // end.
  EXPECT_TRUE(contains(text, "\n1,2,0</coordinates>")) << text;
  // Four tuples are written, but the last is followed by the closing tag and not a line break,
  // which leaves three matches.
  EXPECT_EQ(count_of(text, ",0\n"), 3) << text;
  EXPECT_EQ(open_ring->coordinates.size(), 3u);  // closed in the file only
  // This ring already ends where it starts, so nothing is added to it.
  auto closed = read<LinearRing>("<LinearRing><coordinates>1,2 3,4 1,2</coordinates></LinearRing>");
  EXPECT_TRUE(contains(write(*closed), "<coordinates>1,2,0\n3,4,0\n1,2,0</coordinates>"));

  auto point = read<Point>(
      "<Point><coordinates>1,2,3</coordinates><coordinates>4,5</coordinates><tessellate>1</tessellate></Point>");
  // A second coordinates element adds to the first. Both points are kept in memory, but only the
  // first is written and used as the location.
  ASSERT_EQ(point->coordinates.size(), 2u);
  text = write(*point);
  EXPECT_TRUE(contains(text, "<coordinates>1,2,3</coordinates>")) << text;
  EXPECT_FALSE(contains(text, "tessellate"));
  latlonalt at;
  ASSERT_TRUE(point->get_location(at));
  EXPECT_DOUBLE_EQ(at.lat, 2 * kDeg);
  EXPECT_DOUBLE_EQ(at.lon, 1 * kDeg);
}

TEST(Geometries, FlagsAndModesAreReadLooselyAndWrittenOnlyWhenSet) {
  // "2" counts as set like the other two, and all three come back as 1.
  for (const char* text : {"true", "1", "2"}) {
    auto line = read<LineString>(std::string("<LineString><extrude>") + text + "</extrude><tessellate>" + text +
                                 "</tessellate><coordinates>1,2 3,4</coordinates></LineString>");
    EXPECT_TRUE(line->extrude) << text;
    EXPECT_TRUE(line->tessellate) << text;
    const std::string back = write(*line);
    EXPECT_TRUE(contains(back, "<extrude>1</extrude>"));
    EXPECT_TRUE(contains(back, "<tessellate>1</tessellate>"));
  }
  auto plain = read<LineString>(
      "<LineString><extrude>0</extrude><altitudeMode>absolute</altitudeMode>"
      "<altitudeMode>Absolute</altitudeMode></LineString>");
  EXPECT_EQ(plain->altitudeMode, absolute);  // a wrong case keeps the mode
  std::string text = write(*plain);
  // Flags that are off and an empty coordinate list leave their elements out altogether.
  EXPECT_FALSE(contains(text, "extrude"));
  EXPECT_FALSE(contains(text, "coordinates"));
  EXPECT_TRUE(contains(text, "<altitudeMode>absolute</altitudeMode>"));
  // Clamping to the ground is the default mode, so it is not written.
  plain->altitudeMode = clampToGround;
  EXPECT_FALSE(contains(write(*plain), "altitudeMode"));
}

TEST(Geometries, PolygonKeepsTheLastOuterRingAndWritesOneInnerElement) {
  auto polygon = read<Polygon>(
      "<Polygon id='p'>"
      "<outerBoundaryIs><LinearRing><coordinates>0,0 1,0 1,1</coordinates></LinearRing></outerBoundaryIs>"
      "<outerBoundaryIs><LinearRing><coordinates>0,0 2,0 2,2</coordinates></LinearRing></outerBoundaryIs>"
      "<innerBoundaryIs><LinearRing><coordinates>.1,.1 .2,.1 .2,.2</coordinates></LinearRing></innerBoundaryIs>"
      "<innerBoundaryIs><LinearRing><coordinates>.5,.5 .6,.5</coordinates></LinearRing>"
      "<comment/></innerBoundaryIs></Polygon>");
  ASSERT_TRUE(polygon->outer);
  // The second point of the first outer ring has longitude 1 and that of the second has 2, so this
  // tells which ring was kept.
  EXPECT_DOUBLE_EQ(polygon->outer->coordinates[1].lon, 2 * kDeg);
  // Inner rings are gathered from both elements, unlike the outer ring, and the unknown element
  // among them is passed over.
  ASSERT_EQ(polygon->inner.size(), 2u);
  uint64_t count = 0;
  polygon->count_objects(count);
  // The polygon, its outer ring and two inner rings.
  EXPECT_EQ(count, 4u);
  const std::string text = write(*polygon);
  // Both inner rings go into a single innerBoundaryIs, which reads back as two rings.
  EXPECT_EQ(count_of(text, "<innerBoundaryIs>"), 1) << text;
  EXPECT_EQ(count_of(text, "<LinearRing>"), 3);
  EXPECT_EQ(kml_test::xmllint(text), 0);
  auto back = round_trip(*polygon);
  EXPECT_EQ(back->inner.size(), 2u);
  // Too short to draw, kept in the file, and closed there like every ring.
  EXPECT_EQ(back->inner[1]->coordinates.size(), 3u);
}

TEST(Geometries, MultiGeometryTakesTypeIconColourFromItsFirstPartAndLocationFromTheLastThatHasOne) {
  auto empty = read<MultiGeometry>("<MultiGeometry/>");
  EXPECT_EQ(empty->type(), geometry_multi_geometry);
  EXPECT_EQ(empty->icon_image(indices()), 104);
  latlonalt at(9, 9, 9);
  EXPECT_FALSE(empty->get_location(at));

  auto multi = read<MultiGeometry>(
      "<MultiGeometry><Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 1,0 1,1</coordinates>"
      "</LinearRing></outerBoundaryIs></Polygon><Style/><Point><coordinates>5,6,7</coordinates></Point>"
      "<MultiGeometry/></MultiGeometry>");
  // The Style between the parts is not a geometry and is skipped, while the empty multi-geometry
  // counts as a part.
  ASSERT_EQ(multi->parts.size(), 3u);
  EXPECT_EQ(multi->type(), geometry_polygon);
  EXPECT_EQ(multi->icon_image(indices()), 107);
  // One bit for each kind of direct part: bit 2 for the polygon, bit 0 for the point, bit 4 for
  // the nested multi-geometry.
  EXPECT_EQ(multi->type_mask, (1u << 2) | (1u << 0) | (1u << 4));
  // The empty multi-geometry comes last but has no location, so the point before it supplies the
  // one returned.
  ASSERT_TRUE(multi->get_location(at));
  EXPECT_DOUBLE_EQ(at.lat, 6 * kDeg);

  drawing d;
  // Polygon and point take their tree colour from different parameters, so giving them different
  // values shows which part the colour came from.
  d.params.fill_style.color = color{10, 20, 30, 255};
  d.params.label_color = color{1, 2, 3, 255};
  multi->create_shape(d.params, d.owner.get(), u"x");
  // Tree colours are packed with red in the low byte: 10 + 20 * 256 + 30 * 65536 = 1971210.
  EXPECT_EQ(multi->icon_color(), 10u | 20u << 8 | 30u << 16);
  EXPECT_EQ(d.compound.polygons().size(), 1u);
  EXPECT_FALSE(multi->add_object({}));

  // Only empty multi-geometries inside: the multi-geometry icon.
  auto nested = read<MultiGeometry>("<MultiGeometry><MultiGeometry/></MultiGeometry>");
  EXPECT_EQ(nested->icon_image(indices()), 104);
  EXPECT_EQ(nested->type(), geometry_multi_geometry);
}

TEST(Geometries, BoundsReplaceAnEmptyRangeAndWidenAnyOther) {
  // These degrees are 2 radians and 0.5 radians, which gives round numbers to compare with.
  auto point = read<Point>("<Point><coordinates>114.59155902616465,28.64788975654116</coordinates></Point>");
  latlon_range range;
  range.invalidate();
  point->get_bounds(range);
  EXPECT_NEAR(range.min.lat, 0.5, 1e-12);
  EXPECT_NEAR(range.min.lon, 2.0, 1e-12);
  EXPECT_EQ(range.min, range.max);
  auto line = read<LineString>("<LineString><coordinates>100,10 120,40</coordinates></LineString>");
  // The line spans latitudes 10 to 40 and longitudes 100 to 120. The point, at about 28.6 and
  // 114.6, lies inside, so the widened range has the line's edges.
  line->get_bounds(range);
  EXPECT_NEAR(range.min.lat, 10 * kDeg, 1e-12);
  EXPECT_NEAR(range.max.lat, 40 * kDeg, 1e-12);
  EXPECT_NEAR(range.max.lon, 120 * kDeg, 1e-12);
  latlon_range untouched;
  untouched.invalidate();
  // A point without coordinates leaves the range as it was, still invalid with its minimum above
  // its maximum.
  read<Point>("<Point/>")->get_bounds(untouched);
  EXPECT_GT(untouched.min.lat, untouched.max.lat);
}

TEST(Geometries, TypesAndTreeIcons) {
  EXPECT_EQ(read<Point>("<Point/>")->icon_image(indices()), 105);
  EXPECT_EQ(read<LineString>("<LineString/>")->icon_image(indices()), 106);
  EXPECT_EQ(read<Polygon>("<Polygon/>")->icon_image(indices()), 107);
  EXPECT_EQ(read<LinearRing>("<LinearRing/>")->icon_image(indices()), 108);
  EXPECT_EQ(read<LinearRing>("<LinearRing/>")->type(), geometry_linear_ring);
  // get_location needs an object to write to; this temporary lives until the end of the
  // expression, and only the result matters.
  EXPECT_EQ(read<LinearRing>("<LinearRing/>")->get_location(*std::make_unique<latlonalt>()), false);
}

TEST(GeometryDrawing, LinesAndRingsNeedTheirPointsAndRecordTheLineColour) {
  drawing d;
  // The second value is the line width, expected again as line_width 3 below.
  d.params.line_style = shape_line_style{0, 3, color{200, 100, 50, 128}};
  d.params.fill_style.color = color{1, 1, 1, 1};
  auto one = read<LineString>("<LineString><coordinates>1,2</coordinates></LineString>");
  one->create_shape(d.params, d.owner.get(), nullptr);
  EXPECT_TRUE(d.compound.polylines().empty());
  // The colour is recorded although a single point draws no line. The alpha of 128 is not part of
  // it.
  EXPECT_EQ(one->icon_color(), 200u | 100u << 8 | 50u << 16);

  auto line = read<LineString>(
      "<LineString><tessellate>1</tessellate><extrude>1</extrude><coordinates>1,2 3,4</coordinates></LineString>");
  line->create_shape(d.params, d.owner.get(), nullptr);
  auto ring = read<LinearRing>(
      "<LinearRing><altitudeMode>relativeToGround</altitudeMode><coordinates>1,2 3,4</coordinates></LinearRing>");
  ring->create_shape(d.params, d.owner.get(), nullptr);  // two points: no ring
  ring->coordinates.push_back(latlonalt(0.1, 0.1, 0));
  ring->create_shape(d.params, d.owner.get(), nullptr);
  // The line and the completed ring; the one-point line and the two-point ring have added nothing.
  ASSERT_EQ(d.compound.polylines().size(), 2u);
  const auto& l = d.compound.polylines()[0].style;
  EXPECT_EQ(l.line_width, 3);
  EXPECT_EQ(l.altitude_mode, 0);  // tessellated on the ground
  EXPECT_EQ(l.key, d.owner.get());
  EXPECT_EQ(l.closed, 0);
  EXPECT_EQ(l.option1, 1);
  EXPECT_EQ(l.extrude, 1);
  // A line is given the fill colour along with its line colour.
  EXPECT_EQ(l.fill_color.red, 1);
  const auto& r = d.compound.polylines()[1].style;
  EXPECT_EQ(r.closed, 1);
  EXPECT_EQ(r.altitude_mode, 2);
  // The codes by mode: on the ground 0 when tessellated and 1 when not, 2 relative to the ground,
  // 3 absolute. Tessellation makes no difference to the absolute code.
  EXPECT_EQ(gls_altitude_code(clampToGround, false), 1);
  EXPECT_EQ(gls_altitude_code(absolute, true), 3);
}

TEST(GeometryDrawing, PolygonsRecordTheirColourEvenWhenNothingIsDrawnAndLeaveShortHolesOut) {
  // The first inner ring has two points and the second three, so only the second can become a
  // hole.
  const char* xml =
      "<Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 1,0 1,1</coordinates></LinearRing>"
      "</outerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>.1,.1 .2,.1</coordinates></LinearRing>"
      "<LinearRing><coordinates>.1,.1 .2,.1 .2,.2</coordinates></LinearRing></innerBoundaryIs></Polygon>";
  auto polygon = read<Polygon>(xml);
  const uint32_t line_rgb = 9u | 8u << 8 | 7u << 16, poly_rgb = 1u | 2u << 8 | 3u << 16;
  struct flags_case {
    bool fill, outline;
    uint32_t colour;
    bool drawn;
  };
  // The line colour is recorded only for an outline without a fill; the other three cases record
  // the polygon colour, including the one with neither, where nothing is drawn.
  for (const flags_case c : {flags_case{false, false, poly_rgb, false}, flags_case{false, true, line_rgb, true},
                             flags_case{true, false, poly_rgb, true}, flags_case{true, true, poly_rgb, true}}) {
    // A new drawing for each case keeps the polygon counts apart. The polygon itself is shared,
    // and each create_shape overwrites its recorded colour.
    drawing d;
    d.params.line_style.color = color{9, 8, 7, 255};
    d.params.fill_style.color = color{1, 2, 3, 255};
    d.params.fill = c.fill;
    d.params.outline = c.outline;
    polygon->create_shape(d.params, d.owner.get(), nullptr);
    EXPECT_EQ(polygon->icon_color(), c.colour) << c.fill << c.outline;
    ASSERT_EQ(d.compound.polygons().size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    const auto& drawn = d.compound.polygons()[0];
    EXPECT_EQ(drawn.holes.size(), 1u);
    EXPECT_EQ(drawn.style.fill, c.fill);
    EXPECT_EQ(drawn.style.outline, c.outline);
    EXPECT_EQ(drawn.style.altitude_mode, 1);
  }
  // The short hole that was left out of the drawing is still written, and closed with a third
  // tuple like other rings.
  EXPECT_TRUE(contains(write(*polygon), "<coordinates>0.1,0.1,0\n0.2,0.1,0\n0.1,0.1,0</coordinates>"));
}

TEST(GeometryDrawing, PointIconScaleOffsetAndLabelPlacement) {
  drawing d;
  // The longer side is brought to 32 pixels at icon scale 1, so a 64 x 32 image is drawn at 32 /
  // 64 = 0.5 on both axes.
  d.icons.images[u"wide.png"] = picture(64, 32);
  d.params.icon_href = u"wide.png";
  // A default vec2 puts the hot spot in the middle of the image: half of 64 and half of 32, so
  // offsets of -32 and -16. Offsets are in pixels of the image before scaling.
  d.params.hot_spot = vec2{};
  d.params.label_color = color{10, 20, 30, 77};
  d.params.icon_color = color{5, 6, 7, 8};
  auto point = read<Point>("<Point><extrude>1</extrude><coordinates>1,2,3</coordinates></Point>");
  d.owner->description = u"has a balloon";
  point->create_shape(d.params, d.owner.get(), u"Mark");
  // A point records its label colour for the tree, not its icon colour of 5, 6, 7.
  EXPECT_EQ(point->icon_color(), 10u | 20u << 8 | 30u << 16);
  ASSERT_EQ(d.compound.icons().size(), 1u);
  const auto& icon = d.compound.icons()[0];
  EXPECT_EQ(icon.offset.x, -32);
  EXPECT_EQ(icon.offset.y, -16);
  EXPECT_FLOAT_EQ(icon.style.scale_x, 0.5f);
  EXPECT_FLOAT_EQ(icon.style.scale_y, 0.5f);
  EXPECT_EQ(icon.style.icon_color.alpha, 8);
  // The description on the owner makes the icon sensitive; the second drawing's owner has none,
  // and its icon is expected not to be.
  EXPECT_EQ(icon.style.sensitive, 1);
  EXPECT_EQ(icon.style.extrude, 1);
  EXPECT_EQ(icon.style.altitude_mode, 1);
  ASSERT_EQ(d.compound.texts().size(), 1u);
  const auto& label = d.compound.texts()[0];
  // The label starts 2 pixels past the icon's right edge: the icon is drawn 32 wide with its hot
  // spot in the middle, so 32 * 0.5 + 2 = 18.
  EXPECT_EQ(label.offset.x, 18);
  EXPECT_EQ(label.offset.y, 0);
  EXPECT_EQ(label.style.extrude, 0);  // the icon carries the extrusion
  EXPECT_EQ(label.style.size_code, 2);
  // The shadow is black but takes its alpha from the label colour, so both fade together.
  EXPECT_EQ(label.style.shadow_color.alpha, 77);
  EXPECT_EQ(label.style.shadow_color.red, 0);
  EXPECT_EQ(label.style.option2, 2);
  EXPECT_EQ(label.style.option3a, 3);
  EXPECT_EQ(label.text, u"Mark");
  EXPECT_DOUBLE_EQ(label.position.alt, 3);

  // Pixel and inset hot spots.
  drawing p;
  p.icons.images[u"wide.png"] = picture(64, 32);
  p.params.icon_href = u"wide.png";
  // Inset pixels count from the far edge: 8 in from the end of 32 is 24, hence the offset of -24,
  // while x is a plain 16.
  p.params.hot_spot = vec2{16, 8, units_pixels, units_insetPixels};
  p.params.icon_scale = 2.0;
  point->create_shape(p.params, p.owner.get(), u"Mark");
  ASSERT_EQ(p.compound.icons().size(), 1u);
  EXPECT_EQ(p.compound.icons()[0].offset.x, -16);
  EXPECT_EQ(p.compound.icons()[0].offset.y, -24);
  // An icon scale of 2 times the 0.5 that fits the image gives 1.
  EXPECT_FLOAT_EQ(p.compound.icons()[0].style.scale_x, 1.0f);
  // The hot spot lies a quarter of the way across, so three quarters of the 64 drawn pixels are to
  // its right: 48 + 2 = 50.
  EXPECT_EQ(p.compound.texts()[0].offset.x, int(2 * 32 * 0.75 + 2));
  EXPECT_EQ(p.compound.icons()[0].style.sensitive, 0);
}

// The drawn icon is offset by the hot spot as the icon style reckons it,
// whatever the units, on both axes of a 64 x 32 icon.
TEST(GeometryDrawing, IconOffsetFollowsTheStylesHotSpotFractionInEveryUnit) {
  struct unit_case {
    double x, y;
    int32_t units;
    int offset_x, offset_y;
  };
  // The first three rows name the same x in different ways: 16 pixels, 48 in from the right edge
  // of 64, and 0.25 of 64 all give -16. The others put the hot spot on corners of the image.
  const unit_case cases[] = {
      {16, 8, units_pixels, -16, -8},       {48, 8, units_insetPixels, -16, -24},
      {0.25, 0.75, units_fraction, -16, -24}, {0, 0, units_pixels, 0, 0},
      {64, 32, units_insetPixels, 0, 0},    {1, 1, units_fraction, -64, -32},
  };
  auto point = read<Point>("<Point><coordinates>1,2</coordinates></Point>");
  for (const unit_case& c : cases) {
    drawing d;
    d.icons.images[u"wide.png"] = picture(64, 32);
    d.params.icon_href = u"wide.png";
    d.params.hot_spot = vec2{c.x, c.y, c.units, c.units};
    point->create_shape(d.params, d.owner.get(), nullptr);
    ASSERT_EQ(d.compound.icons().size(), 1u);
    const auto& icon = d.compound.icons()[0];
    EXPECT_EQ(icon.offset.x, c.offset_x) << c.units;
    EXPECT_EQ(icon.offset.y, c.offset_y) << c.units;
    // Checks the literal numbers against calc_hotspot, which gives a fraction of the size. The
    // product is cut to a whole number before the sign is turned.
    EXPECT_EQ(icon.offset.x, -int(64 * IconStyle::calc_hotspot(c.x, c.units, 64))) << c.units;
    EXPECT_EQ(icon.offset.y, -int(32 * IconStyle::calc_hotspot(c.y, c.units, 32))) << c.units;
  }
}

TEST(GeometryDrawing, AnIconThatCannotBeLoadedFallsBackToTheDefaultIconAsItIs) {
  drawing d;
  // Only the built-in icon can be loaded, so the request for the named one fails and the fallback
  // is taken.
  d.icons.images[u""] = picture(32, 32);
  d.params.icon_href = u"missing.png";
  d.params.icon_color = color{255, 0, 0, 128};
  d.params.icon_scale = 3.0;
  d.params.hot_spot = vec2{0, 0, units_pixels, units_pixels};
  auto point = read<Point>("<Point><coordinates>1,2</coordinates></Point>");
  point->create_shape(d.params, d.owner.get(), u"Mark");
  // The named icon is tried first and the empty href after it, once each.
  EXPECT_EQ(d.icons.asked, (std::vector<std::u16string>{u"missing.png", u""}));
  ASSERT_EQ(d.compound.icons().size(), 1u);
  const auto& icon = d.compound.icons()[0];
  // Colour, scale and hot spot of the style were meant for the missing icon, so the built-in one
  // is drawn in white at scale 1 with the default hot spot, not in red at 3 from the corner.
  vec2 fallback;
  IconStyle::init_hotspot(fallback);
  EXPECT_TRUE(same_color(icon.style.icon_color, opaque_white));
  EXPECT_FLOAT_EQ(icon.style.scale_x, 1.0f);
  EXPECT_EQ(icon.offset.x, -int(32 * fallback.x));
  EXPECT_EQ(icon.offset.y, -int(32 * fallback.y));
  EXPECT_EQ(d.params.icon_scale, 3.0);  // the caller's parameters stay

  // Neither icon: the label alone.
  drawing none;
  // This drawing has no images at all, so the built-in icon fails to load as well.
  none.params.icon_href = u"missing.png";
  point->create_shape(none.params, none.owner.get(), u"Mark");
  EXPECT_TRUE(none.compound.icons().empty());
  EXPECT_EQ(none.compound.texts().size(), 1u);
}

TEST(GeometryDrawing, WithoutAnIconTheLabelSitsOnThePointAndCarriesTheExtrusion) {
  drawing d;
  d.icons.images[u""] = picture(32, 32);
  // A scale of 0 turns the icon off even though the built-in one could be loaded.
  d.params.icon_scale = 0;
  auto point = read<Point>(
      "<Point><extrude>1</extrude><altitudeMode>absolute</altitudeMode><coordinates>1,2,5</coordinates></Point>");
  point->create_shape(d.params, d.owner.get(), u"Label");
  EXPECT_TRUE(d.compound.icons().empty());
  ASSERT_EQ(d.compound.texts().size(), 1u);
  // With no icon to clear, the label has no offset, and it takes over the extrusion that the icon
  // would carry.
  EXPECT_EQ(d.compound.texts()[0].offset.x, 0);
  EXPECT_EQ(d.compound.texts()[0].style.extrude, 1);
  EXPECT_EQ(d.compound.texts()[0].style.altitude_mode, 3);
  // A null and an empty label are treated alike. The cast gives both list entries one type,
  // without which the list would not compile.
  for (const char16_t* no_label : {static_cast<const char16_t*>(nullptr), u""}) {
    drawing e;
    point->create_shape(e.params, e.owner.get(), no_label);
    EXPECT_TRUE(e.compound.texts().empty());
  }
  drawing zero;
  zero.params.label_scale = 0;
  point->create_shape(zero.params, zero.owner.get(), u"Label");
  EXPECT_TRUE(zero.compound.texts().empty());
}

TEST(GeometryDrawing, LabelSizeCodes) {
  // Codes rise in steps, and the pairs lie close to the limits: 0.7 gives 0 and 0.8 gives 1, while
  // 2.2 still gives 6 and 2.21 already 8.
  const std::pair<float, int32_t> cases[] = {{0.5f, 0}, {0.7f, 0}, {0.8f, 1},  {0.85f, 1}, {1.0f, 2}, {1.25f, 2},
                                             {1.3f, 4}, {1.6f, 4}, {2.2f, 6},  {2.21f, 8}, {3.0f, 8}};
  for (const auto& [scale, code] : cases) EXPECT_EQ(label_size_code(scale), code) << scale;
}

TEST(GeometryDrawing, ReplaceRemovesThePointsEarlierIconAndLabelAndSetLocationMovesIt) {
  drawing d;
  d.icons.images[u""] = picture(16, 16);
  auto point = read<Point>("<Point><altitudeMode>absolute</altitudeMode><coordinates>1,2,9</coordinates></Point>");
  point->create_shape(d.params, d.owner.get(), u"A");
  // Without this flag the second call would add another icon and label beside the first; with it,
  // one of each is left, and the label is the new one.
  d.params.replace = true;
  point->create_shape(d.params, d.owner.get(), u"B");
  ASSERT_EQ(d.compound.texts().size(), 1u);
  EXPECT_EQ(d.compound.texts()[0].text, u"B");
  EXPECT_EQ(d.compound.icons().size(), 1u);

  // The new place is a latitude and longitude in radians without an altitude, so the point drops
  // its altitude of 9 and its absolute mode and is put on the ground.
  point->set_location(d.compound, d.owner.get(), nullptr, latlon(0.25, 0.5));
  ASSERT_EQ(point->coordinates.size(), 1u);
  EXPECT_EQ(point->altitudeMode, clampToGround);
  EXPECT_DOUBLE_EQ(point->coordinates[0].alt, 0);
  EXPECT_DOUBLE_EQ(d.compound.icons()[0].position.lat, 0.25);
}

TEST(GeometryDrawing, WalkVisitsEveryPartAndStopsWhenAskedTo) {
  auto multi = read<MultiGeometry>(
      "<MultiGeometry><Point/><MultiGeometry><LineString/><Polygon/></MultiGeometry><LinearRing/></MultiGeometry>");
  std::vector<GeometryType> seen;
  // A made-up address: the walk only has to hand the owner on to the callback, and nothing may
  // read through it.
  const Placemark* owner = reinterpret_cast<const Placemark*>(0x10);
  EXPECT_TRUE(multi->WalkGeometries(owner, [&](const Placemark* p, const Geometry* g) {
    EXPECT_EQ(p, owner);
    seen.push_back(g->type());
    return true;
  }));
  // Parts come in document order, going down into the nested multi-geometry. The multi-geometries
  // themselves are not visited.
  EXPECT_EQ(seen, (std::vector<GeometryType>{geometry_point, geometry_line_string, geometry_polygon,
                                             geometry_linear_ring}));
  int calls = 0;
  EXPECT_FALSE(multi->WalkGeometries(owner, [&](const Placemark*, const Geometry* g) {
    ++calls;
    return g->type() != geometry_line_string;
  }));
  // The callback says stop at the line string inside the nested multi-geometry. That ends the
  // outer walk too, so the polygon beside it and the ring after it are not visited.
  EXPECT_EQ(calls, 2);
}

}  // namespace

}  // namespace geometries_test
