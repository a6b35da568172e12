// Features and containers: what they read and write, counting against the
// progress steps, style resolution down the tree, drawing, radio folders,
// searches and fly-to.
#include <gtest/gtest.h>

#include "draw/fake/recording_view3d.h"
#include "draw/gls_compound.h"
#include "kml_test_util.h"
#include "ui/gis/kml/kml_features.h"

namespace features_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;
using kml_test::read;
using kml_test::write;

// Degrees to radians. Coordinates stand in the KML text in degrees, but positions are held in
// radians, so a longitude of 2 is expected as 2 * kDeg, about 0.0349.
constexpr double kDeg = 0.017453292519943295;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
std::string u8(const CKeloString& s) { return to_utf8(s); }

// Keeps nothing but the position. It starts at 0, so what stands in pos after a write is the
// number of steps that write advanced by.
class counting_progress : public progress_sink {
 public:
  int32_t pos = 0;
  int32_t GetPos() const override { return pos; }
  void SetPos(int32_t p) override { pos = p; }
};

// Shared by most tests here, which rely on its exact shape: children[0] is the folder with two
// lines, children[1] the point placemark, and the document itself holds one identified and one
// anonymous style. Adding a geometry or moving a child changes the expected counts and indices
// below.
const char* const kDocument =
    "<kml><Document id='d'><name>Doc</name><open>1</open>"
    "<Style id='red'><LineStyle><color>ff0000ff</color><width>4</width></LineStyle></Style>"
    "<Style><LineStyle><width>9</width></LineStyle></Style>"
    "<Schema id='s'><SimpleField name='f'/></Schema>"
    "<Folder><name>F</name><visibility>0</visibility>"
    "<Style id='blue'><LineStyle><color>ffff0000</color></LineStyle></Style>"
    "<Placemark><name>Line</name><styleUrl>#red</styleUrl>"
    "<LineString><coordinates>1,2 3,4</coordinates></LineString></Placemark>"
    "<Placemark><name>Blue?</name><styleUrl>#blue</styleUrl>"
    "<LineString><coordinates>1,2 3,4</coordinates></LineString></Placemark>"
    "</Folder>"
    "<Placemark><name>Point</name><description>d</description><LookAt><longitude>1</longitude></LookAt>"
    "<LookAt><longitude>2</longitude></LookAt><Region><LatLonAltBox><north>1</north></LatLonAltBox></Region>"
    "<ExtendedData><Data name='x'><value>1</value></Data></ExtendedData>"
    "<Point><coordinates>5,6</coordinates></Point></Placemark>"
    "</Document></kml>";

TEST(Features, ReadAndWriteKeepOrderAndDefaults) {
  auto doc = read<Document>(kDocument);
  EXPECT_EQ(u8(doc->name), "Doc");
  EXPECT_TRUE(doc->open);
  ASSERT_EQ(doc->children.size(), 2u);
  ASSERT_EQ(doc->style_selectors.size(), 2u);
  // Styles and the schema are kept apart from the children, so the point placemark has index 1
  // although five elements stand before it in the text.
  auto* point = dynamic_cast<Placemark*>(doc->children[1].get());
  ASSERT_TRUE(point);
  auto* look = dynamic_cast<LookAt*>(point->view.get());
  ASSERT_TRUE(look);
  EXPECT_DOUBLE_EQ(look->position.lon, 2 * kDeg);  // the second replaces the first
  EXPECT_TRUE(point->region);
  EXPECT_FALSE(doc->children[0]->visibility);

  const std::string text = write(*doc);
  EXPECT_EQ(kml_test::xmllint(text), 0);
  // The input has the schema before the folder; the written text is expected to have the folder
  // first.
  EXPECT_LT(text.find("<Folder>"), text.find("<Schema"));
  EXPECT_TRUE(contains(text, "<visibility>0</visibility>"));
  EXPECT_TRUE(contains(text, "<open>1</open>"));
  // Defaults write nothing.
  intrusive_ptr<Placemark> bare(new Placemark);
  const std::string nothing = write(*bare);
  // The search is for "<name" without the closing bracket, so an element written with attributes,
  // such as a Snippet with maxLines, would be found as well.
  for (const char* element : {"name", "visibility", "open", "Snippet", "description", "styleUrl"})
    EXPECT_FALSE(contains(nothing, std::string("<") + element)) << element;
}

TEST(Features, SnippetIsWrittenWhenItHasTextOrANonDefaultLineCount) {
  // The text is empty, but a line count of 0 is not the default, and that alone is enough to have
  // the element written.
  auto p = read<Placemark>("<Placemark><Snippet maxLines='0'></Snippet></Placemark>");
  EXPECT_EQ(p->snippet_lines, 0);
  EXPECT_TRUE(contains(write(*p), "<Snippet maxLines=\"0\"></Snippet>")) << write(*p);
  // The default line count leaves the attribute out; setting it to 3 below brings it back with the
  // same text.
  p = read<Placemark>("<Placemark><Snippet>Short</Snippet></Placemark>");
  EXPECT_TRUE(contains(write(*p), "<Snippet>Short</Snippet>"));
  p->snippet_lines = 3;
  EXPECT_TRUE(contains(write(*p), "<Snippet maxLines=\"3\">Short</Snippet>"));
}

TEST(Features, CountMatchesTheProgressStepsOfAWrite) {
  auto doc = read<Document>(kDocument);
  // count_objects adds to the number it is given, so the count must start at 0.
  uint64_t count = 0;
  doc->count_objects(count);
  counting_progress progress;
  kml_test::write_doc(*doc, &progress);
  EXPECT_EQ(uint64_t(progress.pos), count);
  // A lower bound, so that two counts which are both zero or nearly so do not pass as a match.
  EXPECT_GT(count, 15u);
}

TEST(Features, StylesResolveThroughTheDocumentsTableOnly) {
  auto doc = read<Document>(kDocument);
  gls_compound compound;
  // The arguments are the compound to draw into, the icon loader, the view and the geometry being
  // asked about. With no geometry asked about, create_shape draws.
  CShapeParams params(&compound, nullptr, {}, nullptr);
  // update_style has to come before create_shape: it puts the document's own style and its style
  // table into params, and create_shape hands these down the tree.
  doc->update_style(params);
  // The identified style is not applied to the document; the anonymous one is.
  EXPECT_EQ(params.line_style.code2, 9);
  // The anonymous style gives a width only, so the colour is the default white.
  EXPECT_EQ(params.line_style.color.red, 255);
  EXPECT_EQ(params.line_style.color.blue, 255);
  doc->create_shape(params);
  ASSERT_EQ(compound.polylines().size(), 2u);
  const auto& red = compound.polylines()[0].style;
  // KML colours are written alpha, blue, green, red: ff0000ff is opaque with blue 00, green 00 and
  // red ff. The width of 4 shows that "#red" took the place of the document's 9.
  EXPECT_EQ(red.line_color.red, 255);
  EXPECT_EQ(red.line_color.blue, 0);
  EXPECT_EQ(red.line_width, 4);
  // "blue" sits in a folder: applied to the folder inline, so its children
  // inherit it, but "#blue" finds nothing.
  const auto& blue = compound.polylines()[1].style;
  EXPECT_EQ(blue.line_color.red, 0);
  EXPECT_EQ(blue.line_color.blue, 255);
  // The folder's LineStyle names no width. Expecting 1 and not the document's 9 means that a
  // LineStyle replaces the inherited line style as a whole and is not merged into it.
  EXPECT_EQ(blue.line_width, 1);
  // Drawing does not inherit the folder's hidden state.
  EXPECT_EQ(blue.visible, 1);
  // The document works on a copy of the table it is given.
  CShapeParams outside(&compound, nullptr, {}, nullptr);
  intrusive_ptr<style_table> given(new style_table);
  outside.styles = given;
  doc->update_style(outside);
  EXPECT_TRUE(given->entries.empty());
  ASSERT_NE(outside.styles.get(), given.get());
  EXPECT_TRUE(outside.styles->find(u"red"));
  EXPECT_FALSE(outside.styles->find(u"blue"));
}

TEST(Features, TheIconAttributeQueryThrowsTheResolvedParameters) {
  auto doc = read<Document>(kDocument);
  auto* folder = static_cast<Container*>(doc->children[0].get());
  auto* line = static_cast<Placemark*>(folder->children[0].get());
  // The query names its geometry by pointer and has no compound. When drawing reaches that very
  // geometry, create_shape throws the parameters as they stand there, with all styles above it
  // applied.
  CShapeParams query(nullptr, nullptr, {}, line->geometry.get());
  doc->update_style(query);
  try {
    doc->create_shape(query);
    FAIL() << "nothing thrown";
  } catch (const CShapeParams& resolved) {
    // Width 4 comes from "#red" on the placemark, so the parameters thrown are those resolved at
    // the geometry and not the document's, whose width is 9.
    EXPECT_EQ(resolved.line_style.code2, 4);
  }
  // With neither a compound nor a geometry to look for, the walk ends without drawing or throwing.
  CShapeParams none(nullptr, nullptr, {}, nullptr);
  EXPECT_NO_THROW(doc->create_shape(none));
}

TEST(Features, RadioFoldersKeepOneVisibleChild) {
  intrusive_ptr<Folder> folder(new Folder);
  std::vector<intrusive_ptr<Placemark>> marks;
  for (int i = 0; i < 3; ++i) {
    intrusive_ptr<Placemark> p(new Placemark);
    p->radio = true;
    p->geometry = read<Point>("<Point><coordinates>1,2</coordinates></Point>");
    marks.push_back(p);
    folder->children.push_back(p);
  }
  gls_compound compound;
  // All three start out visible and no child is named as the one to keep, so the last visible one,
  // marks[2], stays on.
  EXPECT_TRUE(folder->update_radio(&compound, {}));
  EXPECT_FALSE(marks[0]->visibility);
  EXPECT_FALSE(marks[1]->visibility);
  EXPECT_TRUE(marks[2]->visibility);
  marks[0]->set_visible(&compound, true);
  // marks[0] has just been shown and is passed as the child to keep, so it wins over marks[2],
  // which the rule of the first call would have kept.
  EXPECT_TRUE(folder->update_radio(&compound, marks[0]));
  EXPECT_TRUE(marks[0]->visibility);
  EXPECT_FALSE(marks[2]->visibility);

  intrusive_ptr<Folder> single(new Folder);
  // marks[2] is hidden at this point, so a folder that forced one radio child on would show it
  // here.
  single->children.push_back(marks[2]);
  EXPECT_FALSE(single->update_radio(&compound, {}));
  EXPECT_FALSE(marks[2]->visibility);  // one radio child is never touched

  // Hiding a container hides its whole subtree.
  folder->set_visible(&compound, false);
  for (const auto& m : marks) EXPECT_FALSE(m->visibility);
}

TEST(Features, SearchesBoundsAndLocation) {
  auto doc = read<Document>(kDocument);
  EXPECT_TRUE(doc->find_feature(u"F"));
  EXPECT_FALSE(doc->find_feature(u"Line"));  // not among the direct children
  auto* folder = static_cast<Container*>(doc->children[0].get());
  CKeloString name;
  // find_name goes below the direct children and hands the name back through its second argument.
  // For the folder itself it returns false, although the folder has a name.
  EXPECT_TRUE(doc->find_name(folder->children[1].get(), name));
  EXPECT_EQ(u8(name), "Blue?");
  EXPECT_FALSE(doc->find_name(folder, name));
  EXPECT_TRUE(doc->is_descendant(folder->children[0]));
  EXPECT_FALSE(folder->is_descendant(doc->children[1]));

  latlon_range range;
  // The range must start out invalid, so that the first geometry replaces it and whatever it held
  // has no part in the bounds.
  range.invalidate();
  doc->get_bounds(range);
  // Tuples are longitude first: 1,2 3,4 and 5,6 give a largest latitude of 6 and a smallest
  // longitude of 1.
  EXPECT_NEAR(range.max.lat, 6 * kDeg, 1e-12);
  EXPECT_NEAR(range.min.lon, 1 * kDeg, 1e-12);
  latlonalt at;
  EXPECT_TRUE(doc->get_location(at));
  EXPECT_NEAR(at.lon, 5 * kDeg, 1e-12);
  int geometries = 0;
  // The callback returns true at each call, so the walk runs to the end: two lines and one point.
  EXPECT_TRUE(doc->WalkGeometries([&](const Placemark*, const Geometry*) { return ++geometries > 0; }));
  EXPECT_EQ(geometries, 3);

  auto* point = static_cast<Placemark*>(doc->children[1].get());
  GeometryType type;
  uint32_t colour = 0;
  ASSERT_TRUE(point->GeometryTypeAndColor(type, colour));
  EXPECT_EQ(type, geometry_point);
  EXPECT_TRUE(point->is_sensitive());
  EXPECT_FALSE(folder->children[0]->is_sensitive());
  IconIndices icons{};
  // Slot k holds k, so the index handed back is the number of the slot that was chosen.
  for (int k = 0; k < 10; ++k) icons.index[k] = k;
  int index = -1;
  EXPECT_TRUE(doc->IconImageIndex(false, icons, index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(folder->IconImageIndex(true, icons, index));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(point->IconImageIndex(true, icons, index));
  EXPECT_EQ(index, 5);
}

TEST(Features, FlyToShowsTheBoundsWithAMarginAroundASinglePoint) {
  draw::recording_view3d view;
  // Declared after the view, so this reference is given up first, while the view still exists.
  intrusive_ptr<view3d> target(&view);
  auto point = read<Placemark>("<Placemark><Point><coordinates>10,20</coordinates></Point></Placemark>");
  EXPECT_TRUE(point->lookat(target, true));
  ASSERT_EQ(view.log.calls().size(), 1u);
  EXPECT_EQ(view.log.calls()[0].name, "move_range");
  // A single point has bounds of no extent; the margin is added on both sides, hence twice the
  // margin from edge to edge.
  EXPECT_NEAR(view.last_range.max.lat - view.last_range.min.lat, 2 * single_point_margin, 1e-15);
  EXPECT_NEAR(view.last_range.center().lon, 10 * kDeg, 1e-12);
  EXPECT_TRUE(contains(view.log.calls()[0].args, " " + draw::arg(view3d::fit_factor) + " 1 1 -2"));
  // A folder without geometries has no bounds to show: lookat returns false and the log stays at
  // one call.
  intrusive_ptr<Folder> empty(new Folder);
  EXPECT_FALSE(empty->lookat(target, true));
  EXPECT_EQ(view.log.calls().size(), 1u);
}

TEST(Features, ExtendedDataAndBalloonStyleMakeAFeatureSensitive) {
  auto p = read<Placemark>(
      "<Placemark><Style><BalloonStyle><text>$[name]</text></BalloonStyle></Style>"
      "<Point><coordinates>1,2</coordinates></Point></Placemark>");
  // The placemark has neither a description nor extended data, so only the balloon style can make
  // it sensitive, and that is not known to the feature until update_style has resolved it.
  EXPECT_FALSE(p->is_sensitive());
  draw::recording_view3d view;
  gls_compound compound;
  CShapeParams params(&compound, nullptr, intrusive_ptr<view3d>(&view), nullptr);
  p->update_style(params);
  EXPECT_TRUE(p->is_sensitive());
  auto with_data = read<Placemark>(
      "<Placemark><ExtendedData><SchemaData schemaUrl='#x'/></ExtendedData></Placemark>");
  // A SchemaData element is enough by itself, even with a schemaUrl that names no schema in the
  // text.
  EXPECT_TRUE(with_data->has_balloon_extended_data());
}

}  // namespace

namespace {

TEST(Features, TextsAroundCdataAreReadWhole) {
  // The line breaks around the CDATA section are text of their own, so a reader that took only the
  // first piece would get white space and lose the markup.
  auto p = kml_test::read<Kelo::KML::Placemark>(
      "<Placemark><description>\n  <![CDATA[<b>bold</b>]]>\n</description>"
      "<Style><BalloonStyle><text>\n<![CDATA[<i>$[name]</i>]]>\n</text></BalloonStyle></Style></Placemark>");
  // Searched for and not compared whole, so the test does not depend on whether the surrounding
  // white space is kept.
  EXPECT_NE(Kelo::to_utf8(p->description).find("<b>bold</b>"), std::string::npos);
  auto* style = dynamic_cast<Kelo::KML::Style*>(p->style_selectors.at(0).get());
  ASSERT_TRUE(style && style->balloon_style);
  EXPECT_NE(Kelo::to_utf8(style->balloon_style->text).find("<i>$[name]</i>"), std::string::npos)
      << Kelo::to_utf8(style->balloon_style->text);
}

}  // namespace

}  // namespace features_test
