// The element protocol shared by every KML class: the id attribute, child
// names compared exactly (prefix included), progress steps while writing,
// the geometry dispatch and the static writers.
#include <gtest/gtest.h>

#include "kml_test_util.h"
#include "ui/gis/kml/kml_geometry.h"
#include "ui/gis/kml/kml_geometries.h"
#include "ui/gis/kml/kml_styles.h"
#include "ui/gis/kml/kml_views.h"

namespace object_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;
using kml_test::read;
using kml_test::write;

// Each test feeds a small piece of KML to a reader, looks at the fields of the object that
// results, then in some cases writes it and searches the text for what must or must not be there.
// The write helper also compares the streamed text with the tree-built text, so a test that goes
// through it exercises both writers. The searches are plain substring matches, so a bare name such
// as colorMode would be found in an opening or a closing tag alike.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ObjectProtocol, IdIsReadAndWrittenAsAnAttribute) {
  // The comment and the trailing text are children of the element too, so the reader has to pass
  // over them without losing minLodPixels. The id is held unescaped as l&1 and escaped again on
  // writing.
  auto lod = read<Lod>("<Lod id=\"l&amp;1\"><!-- a comment --><minLodPixels>64</minLodPixels>text</Lod>");
  EXPECT_EQ(to_utf8(lod->id), "l&1");
  EXPECT_EQ(lod->minLodPixels, 64);
  EXPECT_TRUE(contains(write(*lod), "<Lod id=\"l&amp;1\">"));
  auto unnamed = read<Lod>("<Lod/>");
  EXPECT_FALSE(contains(write(*unnamed), "id="));
}

TEST(ObjectProtocol, PrefixedNamesAreIgnoredUnlessNamedInFull) {
  auto line = read<LineStyle>(
      "<LineStyle xmlns:gx=\"http://www.google.com/kml/ext/2.2\" xmlns:k=\"http://www.opengis.net/kml/2.2\">"
      "<gx:width>7</gx:width><k:color>ff0000ff</k:color><Width>3</Width></LineStyle>");
  // Neither 7 nor 3 arrives, so width keeps its default of 1. The k prefix is bound to the KML
  // namespace and k:color is still ignored, because the qualified name is compared and not the
  // namespace.
  EXPECT_EQ(line->width, 1.0f);
  EXPECT_TRUE(same_color(line->base_color, opaque_white));
}

TEST(ObjectProtocol, EmptyElementsLeaveTheirFields) {
  auto look = read<LookAt>("<LookAt><range>10</range><range/><altitudeMode/><tilt><!--x-->5</tilt></LookAt>");
  // The later empty range does not reset the 10 read before it.
  EXPECT_EQ(look->range, 10);
  EXPECT_EQ(look->tilt, 0);  // the first child is a comment
}

// Keeps just the last position set, so after a write that began at 0 it holds the sum of the
// steps.
struct counting_progress : progress_sink {
  int32_t pos = 0;
  int32_t GetPos() const override { return pos; }
  void SetPos(int32_t p) override { pos = p; }
};

TEST(ObjectProtocol, EveryCountedObjectStepsTheProgressOnce) {
  auto map = read<StyleMap>(
      "<StyleMap><Pair><key>normal</key><Style><IconStyle/><ListStyle><ItemIcon/></ListStyle></Style></Pair>"
      "<Pair><styleUrl>#x</styleUrl></Pair></StyleMap>");
  uint64_t count = 0;
  map->count_objects(count);
  // StyleMap, two Pairs, Style, IconStyle, ListStyle and ItemIcon make 7. The kml root that
  // write_doc adds is no object and takes no step.
  EXPECT_EQ(count, 7u);
  counting_progress progress;
  kml_test::write_doc(*map, &progress);
  EXPECT_EQ(uint64_t(progress.pos), count);
}

// Exists to make parse_geometry callable from the test through the using-declaration. It is never
// instantiated, so its tag name is never written.
class dispatcher : public Object {
 public:
  const char16_t* TagName() const override { return u"x"; }
  using Object::parse_geometry;
};

TEST(ObjectProtocol, GeometryDispatchMakesTheNamedClassOnly) {
  auto doc = kml_test::parse_text("<Point id=\"p\"><coordinates>1,2</coordinates></Point>");
  dom::node node = doc.root_element();
  auto g = dispatcher::parse_geometry(node, u"Point");
  ASSERT_TRUE(g);
  // The returned pointer is the sole owner; a higher count would mean a leaked reference.
  EXPECT_EQ(g->get_ref_count(), 1);
  EXPECT_EQ(to_utf8(g->id), "p");
  ASSERT_TRUE(dynamic_cast<Point*>(g.get()));
  EXPECT_EQ(static_cast<Point*>(g.get())->coordinates.size(), 1u);
  const std::pair<const char16_t*, GeometryType> classes[] = {{u"LineString", geometry_line_string},
                                                              {u"LinearRing", geometry_linear_ring},
                                                              {u"Polygon", geometry_polygon},
                                                              {u"MultiGeometry", geometry_multi_geometry}};
  // The node is still the Point element, so the class made follows from the name argument and not
  // from the node.
  for (const auto& [name, type] : classes) {
    auto other = dispatcher::parse_geometry(node, name);
    ASSERT_TRUE(other) << to_utf8(name);
    EXPECT_EQ(other->type(), type) << to_utf8(name);
    EXPECT_EQ(to_utf8(other->TagName()), to_utf8(name));
  }
  // Wrong case, a prefix, another element, a text node's name and the abstract name each give
  // null.
  for (const char16_t* other : {u"point", u"kml:Point", u"Style", u"#text", u"Geometry"})
    EXPECT_FALSE(dispatcher::parse_geometry(node, other)) << to_utf8(other);
}

TEST(ObjectProtocol, StaticWritersMakeOneTextElementEach) {
  // The body runs twice, once streamed and once into a tree, so it must give the same calls each
  // time.
  const auto body = [](dom::element_writer& out) {
    out.start_element(u"kml");
    // append_element writes an element even for an empty text, while append_text writes nothing
    // for an empty or null one.
    Object::append_element(out, u"empty", u"");
    Object::append_text(out, u"none", u"");
    Object::append_text(out, u"nothing", static_cast<const char16_t*>(nullptr));
    Object::append_element(out, u"narrow", "富士 & <");
    Object::append_boolean(out, u"b", true);
    Object::append_integer(out, u"i", -12);
    Object::append_double(out, u"d", 1.0 / 3);
    // 3 has no altitude mode text, so this call must leave no element; the colour mode 2, style
    // state 5 and list item type 4 below are refused in the same way.
    Object::append_altitude_mode(out, 3);
    Object::append_altitude_mode(out, absolute);
    Object::append_color(out, color{1, 2, 3, 4}, u"c");
    Object::append_color_mode(out, 2);
    Object::append_display_mode(out, displayMode_hide);
    Object::append_style_state(out, 5);
    Object::append_list_item_type(out, 4);
    Object::append_item_icon_mode(out, 0);
    // 6 is the closed bit 2 plus the error bit 4, written as two words; the 0 before it writes no
    // state element.
    Object::append_item_icon_mode(out, 6);
    Object::append_coordinates(out, {}, true, false);
    out.end_element();
  };
  const std::string text = kelo_test::streamed_text(body);
  EXPECT_EQ(text, kelo_test::tree_built_text(body));
  EXPECT_TRUE(contains(text, "<empty></empty>") || contains(text, "<empty/>"));
  EXPECT_FALSE(contains(text, "none"));
  EXPECT_FALSE(contains(text, "nothing"));
  EXPECT_TRUE(contains(text, "<narrow>富士 &amp; &lt;</narrow>"));
  EXPECT_TRUE(contains(text, "<b>1</b>"));
  EXPECT_TRUE(contains(text, "<i>-12</i>"));
  EXPECT_TRUE(contains(text, "<d>0.3333333333333333</d>"));
  EXPECT_TRUE(contains(text, "<altitudeMode>absolute</altitudeMode>"));
  // Had mode 3 written an element, it would come first and the two positions would differ.
  EXPECT_EQ(text.find("altitudeMode>"), text.find("<altitudeMode>absolute") + 1);  // only the valid mode
  EXPECT_TRUE(contains(text, "<c>04030201</c>"));
  EXPECT_FALSE(contains(text, "colorMode"));
  EXPECT_TRUE(contains(text, "<displayMode>hide</displayMode>"));
  EXPECT_FALSE(contains(text, "<key>"));
  EXPECT_FALSE(contains(text, "listItemType"));
  EXPECT_TRUE(contains(text, "<state>closed error</state>"));
  EXPECT_EQ(text.find("<state>"), text.rfind("<state>"));
  EXPECT_FALSE(contains(text, "coordinates"));
}

}  // namespace

}  // namespace object_test
