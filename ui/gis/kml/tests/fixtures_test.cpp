// Every style, view and region element of the example files reads, writes
// and reads back to an equal object, and the written text is well-formed
// for xmllint.
#include <gtest/gtest.h>

#include "kml_test_util.h"
#include "ui/gis/kml/kml_styles.h"
#include "ui/gis/kml/kml_views.h"

namespace fixtures_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;

// Field by field; both objects must be of the same class.
bool same(const Object* a, const Object* b);

// Order counts: element i is compared with element i. The sizes are compared first, which keeps
// the index within both lists.
template <class T>
bool same_list(const std::vector<intrusive_ptr<T>>& a, const std::vector<intrusive_ptr<T>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same(a[i].get(), b[i].get())) return false;
  return true;
}

// The part shared by the line, polygon, icon and label styles; their branches below add their own
// fields to it.
bool same_color_style(const ColorStyle& a, const ColorStyle& b) {
  return same_color(a.base_color, b.base_color) && a.colorMode == b.colorMode;
}

// Picks the comparison by the class of a and calls itself for nested objects. A class needs a
// branch here before check_all can be used on it.
bool same(const Object* a, const Object* b) {
  // Two absent objects are equal, an absent and a present one are not. The branches below count on
  // this when they pass optional parts without a check.
  if (!a || !b) return !a && !b;
  // The exact classes must match, which is what makes the static_cast of b in each branch below
  // valid.
  if (typeid(*a) != typeid(*b) || a->id != b->id) return false;
  if (auto* x = dynamic_cast<const Style*>(a)) {
    auto* y = static_cast<const Style*>(b);
    // Each of the six parts may be absent, so a part that is lost or made up on the way through
    // the text shows as a difference.
    return same(x->icon_style.get(), y->icon_style.get()) && same(x->label_style.get(), y->label_style.get()) &&
           same(x->line_style.get(), y->line_style.get()) && same(x->poly_style.get(), y->poly_style.get()) &&
           same(x->balloon_style.get(), y->balloon_style.get()) && same(x->list_style.get(), y->list_style.get());
  }
  if (auto* x = dynamic_cast<const StyleMap*>(a)) return same_list(x->pairs, static_cast<const StyleMap*>(b)->pairs);
  if (auto* x = dynamic_cast<const Pair*>(a)) {
    auto* y = static_cast<const Pair*>(b);
    // A pair with an inline style writes no URL.
    return x->key == y->key && (x->style || x->styleUrl == y->styleUrl) && same(x->style.get(), y->style.get());
  }
  if (auto* x = dynamic_cast<const LineStyle*>(a)) {
    auto* y = static_cast<const LineStyle*>(b);
    return same_color_style(*x, *y) && x->width == y->width;
  }
  if (auto* x = dynamic_cast<const PolyStyle*>(a)) {
    auto* y = static_cast<const PolyStyle*>(b);
    return same_color_style(*x, *y) && x->fill == y->fill && x->outline == y->outline;
  }
  if (auto* x = dynamic_cast<const IconStyle*>(a)) {
    auto* y = static_cast<const IconStyle*>(b);
    // The hot spots are compared only where both objects were given one.
    return same_color_style(*x, *y) && x->scale == y->scale && x->heading == y->heading && x->href == y->href &&
           (!x->hot_spot_given || !y->hot_spot_given || x->hot_spot == y->hot_spot);
  }
  if (auto* x = dynamic_cast<const LabelStyle*>(a)) {
    auto* y = static_cast<const LabelStyle*>(b);
    return same_color_style(*x, *y) && x->scale == y->scale;
  }
  if (auto* x = dynamic_cast<const BalloonStyle*>(a)) {
    auto* y = static_cast<const BalloonStyle*>(b);
    return same_color(x->bgColor, y->bgColor) && same_color(x->textColor, y->textColor) && x->text == y->text &&
           x->displayMode == y->displayMode;
  }
  if (auto* x = dynamic_cast<const ListStyle*>(a)) {
    auto* y = static_cast<const ListStyle*>(b);
    return x->listItemType == y->listItemType && same_color(x->bgColor, y->bgColor) &&
           same_list(x->item_icons, y->item_icons);
  }
  if (auto* x = dynamic_cast<const ItemIcon*>(a)) {
    auto* y = static_cast<const ItemIcon*>(b);
    return x->state == y->state && x->href == y->href;
  }
  if (auto* x = dynamic_cast<const Camera*>(a)) {
    auto* y = static_cast<const Camera*>(b);
    // The altitude is not written on the ground.
    return x->position.lat == y->position.lat && x->position.lon == y->position.lon &&
           (x->altitudeMode == clampToGround || x->position.alt == y->position.alt) && x->heading == y->heading &&
           x->tilt == y->tilt && x->roll == y->roll && x->altitudeMode == y->altitudeMode;
  }
  // The same ground rule as for the camera: a LookAt clamped to the ground may lose its altitude
  // in writing, and only there is a difference in altitude accepted.
  if (auto* x = dynamic_cast<const LookAt*>(a)) {
    auto* y = static_cast<const LookAt*>(b);
    return x->position.lat == y->position.lat && x->position.lon == y->position.lon &&
           (x->altitudeMode == clampToGround || x->position.alt == y->position.alt) && x->heading == y->heading &&
           x->tilt == y->tilt && x->range == y->range && x->altitudeMode == y->altitudeMode;
  }
  if (auto* x = dynamic_cast<const Region*>(a)) {
    auto* y = static_cast<const Region*>(b);
    return same(x->box.get(), y->box.get()) && same(x->lod.get(), y->lod.get());
  }
  if (auto* x = dynamic_cast<const LatLonAltBox*>(a)) {
    auto* y = static_cast<const LatLonAltBox*>(b);
    // The numbers are compared exactly. The bounds are held in radians and written in degrees, so
    // the text must carry enough digits to read back to the very same values.
    return x->bounds == y->bounds && x->minAltitude == y->minAltitude && x->maxAltitude == y->maxAltitude &&
           x->altitudeMode == y->altitudeMode;
  }
  if (auto* x = dynamic_cast<const Lod*>(a)) {
    auto* y = static_cast<const Lod*>(b);
    return x->minLodPixels == y->minLodPixels && x->maxLodPixels == y->maxLodPixels &&
           x->minFadeExtent == y->minFadeExtent && x->maxFadeExtent == y->maxFadeExtent;
  }
  // A class without a branch fails the test and does not pass as equal unnoticed.
  ADD_FAILURE() << "no comparison for " << typeid(*a).name();
  return false;
}

// The written texts, checked by xmllint together at the end of a test.
struct written_texts {
  // An XML document has a single root element, so the collected texts are wrapped in one made up
  // for the purpose.
  std::string all = "<all>";
  void add(const std::string& text) {
    // An XML declaration may stand only at the very start of a document, so it is cut from each
    // text before joining. The search accepts no match beginning after position 40: in a usual
    // UTF-8 declaration of 38 characters "?>" begins at 36, while one further on in the text is
    // left alone.
    const size_t body = text.rfind("?>", 40);
    all += body == std::string::npos ? text : text.substr(body + 2);
  }
  // Runs when the test's scope ends, so xmllint is started once per test and not once per element.
  // The closing tag is added here, which means nothing can be added afterwards.
  ~written_texts() { EXPECT_EQ(kml_test::xmllint(all + "</all>"), 0) << all; }
};

// Reads each T in the file, writes it, reads that text and writes again. It returns the number of
// elements found, so that the caller can tell a pass from a file in which nothing matched.
template <class T>
int check_all(const char* file, written_texts& lint) {
  dom::document doc = kml_test::parse_text(kml_test::read_file(file));
  std::vector<dom::node> nodes;
  // Elements are looked up by tag name through the whole document, so nested ones are checked on
  // their own as well as within their parents.
  kml_test::find_all(doc.as_node(), T::XmlTagName(), nodes);
  for (const auto& node : nodes) {
    auto first = kml_test::read_node<T>(node);
    const std::string text = kml_test::write(*first);
    auto second = kml_test::read<T>(text);
    EXPECT_TRUE(same(first.get(), second.get())) << file << ":\n" << text;
    // Comparing the second text with the first also catches differences in what same() leaves out,
    // such as an altitude on the ground.
    EXPECT_EQ(kml_test::write(*second), text) << file;
    lint.add(text);
  }
  return int(nodes.size());
}

TEST(Fixtures, StylesAndStyleMapsRoundTrip) {
  int n = 0;
  // Declared outside the loop, so one object gathers the texts of all three files for a single
  // check.
  written_texts lint;
  for (const char* f : {"allstyles.kml", "styles.kml", "inline-stylemap.kml"}) {
    n += check_all<Style>(f, lint);
    n += check_all<StyleMap>(f, lint);
    n += check_all<IconStyle>(f, lint);
    n += check_all<ListStyle>(f, lint);
    n += check_all<BalloonStyle>(f, lint);
  }
  // The exact number of elements in the three files. It must be changed along with them, and it
  // fails if a tag name stops matching and the loops have nothing to do.
  EXPECT_EQ(n, 20);
}

TEST(Fixtures, ViewsAndRegionsRoundTrip) {
  int n = 0;
  written_texts lint;
  for (const char* f : {"abstractview.kml", "altitudemode.kml", "region.kml"}) {
    n += check_all<Camera>(f, lint);
    n += check_all<LookAt>(f, lint);
    n += check_all<Region>(f, lint);
    n += check_all<LatLonAltBox>(f, lint);
    n += check_all<Lod>(f, lint);
  }
  // Only a lower bound here: elements may be added to these files without touching the test.
  EXPECT_GE(n, 14);
}

TEST(Fixtures, TheExampleValuesAreRead) {
  auto style = kml_test::read<Style>(kml_test::read_file("allstyles.kml"));
  EXPECT_EQ(to_utf8(style->id), "allstyles");
  // Compared with a float literal, since 1.2 has no exact binary form and the double 1.2 would
  // differ from the stored float.
  EXPECT_EQ(style->icon_style->scale, 1.2f);
  EXPECT_EQ(to_utf8(style->icon_style->href), "http://example.com/image.png");
  EXPECT_EQ(style->label_style->scale, 0.8f);
  EXPECT_EQ(style->line_style->width, 2.0f);
  EXPECT_FALSE(style->poly_style->fill);
  EXPECT_FALSE(style->poly_style->outline);
  // "bgcolor" is not the element's name: the default stays.
  EXPECT_TRUE(same_color(style->balloon_style->bgColor, opaque_white));
  // Red 00, green 11, blue 22 and alpha 33, the colour that KML writes as 33221100.
  EXPECT_TRUE(same_color(style->balloon_style->textColor, color{0x00, 0x11, 0x22, 0x33}));
  EXPECT_EQ(style->balloon_style->displayMode, displayMode_hide);
  EXPECT_EQ(style->list_style->listItemType, checkHideChildren);

  auto region = kml_test::read<Region>(kml_test::read_file("region.kml"));
  ASSERT_TRUE(region->box);
  // The file gives degrees and the box holds radians, so the expected values go through the same
  // factor.
  EXPECT_DOUBLE_EQ(region->box->bounds.max.lat, 50.625 * kDegreesToRadians);
  EXPECT_DOUBLE_EQ(region->box->bounds.min.lon, 5.625 * kDegreesToRadians);
  EXPECT_EQ(to_utf8(region->lod->id), "lod456");

  auto look = kml_test::read<LookAt>(kml_test::read_file("altitudemode.kml"));
  EXPECT_EQ(look->altitudeMode, absolute);
}

}  // namespace

}  // namespace fixtures_test
