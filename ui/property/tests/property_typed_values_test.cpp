// Typed and geographic values: degrees-minutes-seconds display, box rows,
// text refusals (what each kind keeps) and XML round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_string.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/property/property_value_geo.h"

namespace property_typed_values_test {

using namespace Kelo;

namespace {

constexpr double kMax = std::numeric_limits<double>::max();
// Radians per degree, pi/180. Tables and boxes below are written in degrees and multiplied by this
// wherever a kind stores radians.
constexpr double kRadPerDeg = 0.017453292519943295;

std::string u8(const char16_t* s) { return to_utf8(s); }

// The text is copied into a std::string before b goes out of scope, so the result stays valid even
// if the returned pointer is into b.
std::string raw(const CKeloPropertyValue& v, std::uint32_t flags = 0) {
  CKeloString b;
  return u8(v.GetTextRaw(flags, 0, b));
}
std::string user(const CKeloPropertyValue& v, std::uint32_t flags = 0) {
  CKeloString b;
  return u8(v.GetText(flags, 0, b));
}

// A document whose root is a single Item element. Values are saved onto that element, and the
// document has to live as long as the element is used, so both are kept together.
struct xml_item {
  dom::document doc = dom::document::create();
  dom::node element;
  xml_item() {
    element = doc.create_element(u"Item");
    doc.as_node().append_child(element);
  }
  std::string attribute(const char16_t* name) const {
    CKeloString t;
    // A missing attribute and an empty one both come back as "", because t is left empty when no
    // node is found.
    const dom::node a = element.attributes().get_named_item(name);
    if (a) a.value(t);
    return to_utf8(t);
  }
};

}  // namespace

// Rounding has to happen before the split into fields, so that it can carry. 35.9999999999 is
// about 0.0000004 seconds short of 36 and must show 36°00′00″, not a 60 in some field. For
// 35.12345 the fraction gives 7.407 minutes, and 0.407 minutes gives 24.42 seconds, hence
// 07′24″420. The sign belongs to the whole angle: -1e-7 rounds to zero in all fields and still
// shows its minus.
TEST(PropertyGeoValues, DegreesMinutesSecondsDisplay) {
  struct row {
    double degrees;
    const char* with_ms;     // CKeloPropertyLatLonDegree
    const char* whole_secs;  // CKeloPropertyLatLonAngle of the same angle in radians
  } rows[] = {
      {35.12345, "35°07′24″420", "35°07′24″"},
      {35.9999999999, "36°00′00″000", "36°00′00″"},
      {10.0004, "10°00′01″440", "10°00′01″"},
      {-135.5, "-135°30′00″000", "-135°30′00″"},
      {-1e-7, "-0°00′00″000", "-0°00′00″"},
      {0, "0°00′00″000", "0°00′00″"},
  };
  // Both kinds are built from the same angle, one in degrees and one in radians, so a row also
  // shows that the radian kind converts before it splits the fields.
  for (const row& r : rows) {
    EXPECT_EQ(user(CKeloPropertyLatLonDegree({r.degrees})), r.with_ms) << r.degrees;
    EXPECT_EQ(user(CKeloPropertyLatLonAngle({r.degrees * kRadPerDeg})), r.whole_secs) << r.degrees;
  }
  // The largest double stands for no value where the kind has one.
  EXPECT_EQ(user(CKeloPropertyLatLonDegree({kMax})), "");
  EXPECT_EQ(raw(CKeloPropertyLatLonDegree({kMax})), "");
  EXPECT_EQ(raw(CKeloPropertyAngle({kMax})), "");
  EXPECT_EQ(raw(CKeloPropertyDegree({kMax})), "");
  // This kind has no empty value, so the largest double is printed like any other number, at 15
  // significant digits.
  EXPECT_EQ(raw(CKeloPropertyLatLonAngle({kMax})), "1.79769313486232e+308");
  // Raw texts stay plain numbers: radians or degrees as stored.
  EXPECT_EQ(raw(CKeloPropertyLatLonDegree({35.12345})), "35.12345");
  EXPECT_EQ(raw(CKeloPropertyAngle({0.5})), "0.5");
  EXPECT_EQ(user(CKeloPropertyAngle({0.5})), "0.5");
}

// The low three bits of the flags choose the bound: 1 south, 2 west, 3 north, 4 east. The
// hemisphere label takes the place of the sign, so a latitude of -35.5 reads as the south label
// followed by 35°30′00″000.
TEST(PropertyGeoValues, BoxRowsShowOneBoundAfterItsHemisphere) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  const std::string north = to_utf8(keloview_resources().getString(134));
  const std::string south = to_utf8(keloview_resources().getString(135));
  const std::string east = to_utf8(keloview_resources().getString(136));
  const std::string west = to_utf8(keloview_resources().getString(137));
  // With an empty north label, or the same text for north and south, the rows below could pass
  // while showing the wrong hemisphere.
  ASSERT_FALSE(north.empty());
  ASSERT_NE(north, south);

  // The arguments run minimum latitude, minimum longitude, maximum latitude, maximum longitude, in
  // radians, which is also the order of rows 1 to 4.
  const CKeloPropertyLatLonRange box(
      latlon_range(-35.5 * kRadPerDeg, -140.25 * kRadPerDeg, 36 * kRadPerDeg, 141 * kRadPerDeg));
  EXPECT_EQ(user(box, 1), south + "35°30′00″000");
  EXPECT_EQ(user(box, 2), west + "140°15′00″000");
  EXPECT_EQ(user(box, 3), north + "36°00′00″000");
  EXPECT_EQ(user(box, 4), east + "141°00′00″000");
  // 0x104 & 7 is 4, so this is the east row again. The values 0, 5, 6 and 7 name no bound and give
  // an empty text.
  EXPECT_EQ(user(box, 0x104), east + "141°00′00″000") << "only the low three bits select";
  for (std::uint32_t flags : {0u, 5u, 6u, 7u}) EXPECT_EQ(user(box, flags), "") << flags;
  // The raw text holds the whole box in every row.
  EXPECT_EQ(raw(box, 1), raw(box, 4));

  // A box needs its maximum strictly above its minimum in both directions. Failing in one
  // direction blanks all four rows, including the bounds of the other direction.
  const latlon_range empty_boxes[] = {
      latlon_range(0.1, 0.2, 0.1, 0.5),  // no height
      latlon_range(0.1, 0.2, 0.3, 0.2),  // no width
      latlon_range(0.3, 0.2, 0.1, 0.5),  // maximum below minimum
  };
  for (const latlon_range& b : empty_boxes)
    for (std::uint32_t flags = 1; flags <= 4; ++flags) EXPECT_EQ(user(CKeloPropertyLatLonRange(b), flags), "");
}

// Each row parses one text into a fresh value, then reads the value back as raw text. The refused
// rows start from non-zero values, so "kept" and "zeroed" cannot be mistaken for each other.
TEST(PropertyGeoValues, RefusedTextsKeepOrZeroTheValue) {
  struct row {
    std::unique_ptr<CKeloPropertyValue> value;
    const char16_t* text;
    bool ok;
    const char* after;
  };
  // Range limits are part of the table. 4294967296 is 2^32 and would wrap to 0 in 32 bits, and
  // 2147483648 is one above the largest signed 32-bit value; both are refused. A size may be
  // negative, while a row and column dimension refuses zero and negative counts.
  row rows[] = {
      // One number: a refusal keeps the value.
      {std::make_unique<CKeloPropertyAngle>(angle_2<double>{1}), u" 2.5 ", true, "2.5"},
      {std::make_unique<CKeloPropertyAngle>(angle_2<double>{1}), u"2.5 x", false, "1"},
      {std::make_unique<CKeloPropertyLatLonDegree>(degree_2<double>{3}), u"35°07′", false, "3"},
      {std::make_unique<CKeloPropertyDegree>(degree_2<double>{3}), u"", false, "3"},
      // Several fields: text after the last is ignored, a refusal zeroes.
      {std::make_unique<CKeloPropertyLatLon>(latlon(1, 2)), u"1.5", false, "0 0"},
      {std::make_unique<CKeloPropertyLatLon>(latlon(1, 2)), u"1 2 3", true, "1 2"},
      {std::make_unique<CKeloPropertyLatLon>(latlon(1, 2)), u" 0.5\t-0.25x", true, "0.5 -0.25"},
      {std::make_unique<CKeloPropertyLatLonAlt>(latlonalt(1, 2, 3)), u"4 5", false, "0 0 0"},
      {std::make_unique<CKeloPropertyLatLonRange>(latlon_range(1, 2, 3, 4)), u"1 2 3", false, "0 0 0 0"},
      {std::make_unique<CKeloPropertyPoint2d>(point_2<double>{1, 2}), u"x 1", false, "0 0"},
      {std::make_unique<CKeloPropertySize2i>(size2i{1, 2}), u"-5 7", true, "-5 7"},
      {std::make_unique<CKeloPropertySize2i>(size2i{1, 2}), u"4294967296 0", false, "0 0"},
      {std::make_unique<CKeloPropertySize2i>(size2i{1, 2}), u"2147483648 1", false, "0 0"},
      {std::make_unique<CKeloPropertyRowColDimension>(CRowColDimension{1, 2}), u"3 4", true, "3 4"},
      {std::make_unique<CKeloPropertyRowColDimension>(CRowColDimension{1, 2}), u"0 5", false, "0 0"},
      {std::make_unique<CKeloPropertyRowColDimension>(CRowColDimension{1, 2}), u"-1 5", false, "0 0"},
      // Position on a line: the whole text, a refusal keeps the value.
      {std::make_unique<CKeloPropertyLatLonPosition>(latlon_position(7, 0.5)), u" 3 0.25 ", true, "3 0.25"},
      {std::make_unique<CKeloPropertyLatLonPosition>(latlon_position(7, 0.5)), u"3 0.25 x", false, "7 0.5"},
      {std::make_unique<CKeloPropertyLatLonPosition>(latlon_position(7, 0.5)), u"3", false, "7 0.5"},
      {std::make_unique<CKeloPropertyLatLonPosition>(latlon_position(7, 0.5)), u"4294967296 0", false, "7 0.5"},
      {std::make_unique<CKeloPropertyLatLonPosition>(latlon_position(7, 0.5)), u"-1 0", false, "7 0.5"},
  };
  for (row& r : rows) {
    // The text has to be set before the value is read back in the next line, since r.after
    // describes the state after the attempt, whether it was accepted or refused.
    EXPECT_EQ(r.value->SetTextRaw(0, 0, r.text), r.ok) << u8(r.text);
    EXPECT_EQ(raw(*r.value), r.after) << u8(r.text);
  }

  // A position with no index is written in full but refused when read back.
  CKeloPropertyLatLonPosition none;
  // A default position holds npos, and its index prints as 2^64 - 1.
  EXPECT_EQ(raw(none), "18446744073709551615 0");
  CKeloPropertyLatLonPosition p(latlon_position(2, 0.75));
  EXPECT_FALSE(p.SetTextRaw(0, 0, u"18446744073709551615 0"));
  EXPECT_EQ(p->index, 2u);
}

// Raw texts carry 15 significant digits, fewer than a double may need, so a value read back can
// differ in its last bits from the one in memory. Canonicalize first brings the memory value to
// what its text can hold, and after that the comparisons can be exact.
TEST(PropertyGeoValues, XmlRoundTripAfterCanonicalizeEqualsMemory) {
  xml_item item;
  CKeloPropertyLatLon tokyo(latlon(35 * kRadPerDeg, 140 * kRadPerDeg));
  // This save uses the value as constructed, to check the written digits. The loop below saves
  // tokyo again under the same name after canonicalizing it.
  ASSERT_TRUE(tokyo.Save(item.doc, item.element, item.element.attributes(), u"pos", 0, 0));
  EXPECT_EQ(item.attribute(u"pos"), "0.610865238198015 2.44346095279206");

  // Thirds and sevenths have no short decimal form, so these values do lose digits in the text.
  // With round numbers the test would pass even if Canonicalize did nothing.
  CKeloPropertyLatLonAlt alt(latlonalt(0.1 / 3, 2.0 / 7, 1e5 / 3));
  CKeloPropertyLatLonRange box(latlon_range(-0.1 / 3, 0.2 / 3, 0.3 / 7, 1.0 / 3));
  CKeloPropertyLatLonPosition pos(latlon_position(12, 1.0 / 3));
  CKeloPropertyPoint2d point(point_2<double>{1.0 / 3, -2.0 / 3});
  CKeloPropertyLatLonAngle angle({2.0 / 3});
  CKeloPropertyLatLonDegree degree({100.0 / 7});
  CKeloPropertySize2i size(size2i{-3, 4});
  CKeloPropertyRowColDimension dims(CRowColDimension{5, 6});
  struct named {
    CKeloPropertyValue* value;
    const char16_t* name;
  } values[] = {{&tokyo, u"pos"}, {&alt, u"alt"},       {&box, u"box"},   {&pos, u"at"},   {&point, u"pt"},
                {&angle, u"ang"}, {&degree, u"deg"}, {&size, u"size"}, {&dims, u"dims"}};
  for (const named& n : values) {
    n.value->Canonicalize();
    n.value->Save(item.doc, item.element, item.element.attributes(), n.name, 0, 0);
  }
  // Writing the document out and parsing it into a second one makes the values pass through real
  // XML text instead of being read from the nodes just written.
  const std::string text = item.doc.to_indented_utf8();
  dom::document again = dom::document::create();
  ASSERT_TRUE(again.load_memory(text.data(), text.size()));
  const dom::node e = again.root_element();
  // Loads into a default-constructed object of the same kind, so whatever matches the original can
  // only have come from the attribute.
  auto reload = [&](auto& original, const char16_t* name) {
    std::decay_t<decltype(original)> copy;
    EXPECT_TRUE(copy.Load(e, e.attributes(), name, 0, 0)) << u8(name);
    return copy;
  };
  EXPECT_EQ(*reload(tokyo, u"pos"), *tokyo);
  EXPECT_EQ(*reload(alt, u"alt"), *alt);
  EXPECT_EQ(*reload(box, u"box"), *box);
  EXPECT_EQ(*reload(pos, u"at"), *pos);
  EXPECT_EQ(reload(point, u"pt")->x, point->x);
  EXPECT_EQ(reload(point, u"pt")->y, point->y);
  EXPECT_EQ(reload(angle, u"ang")->value, angle->value);
  EXPECT_EQ(reload(degree, u"deg")->value, degree->value);
  EXPECT_EQ(reload(size, u"size")->cx, -3);
  EXPECT_EQ(*reload(dims, u"dims"), *dims);
  // A missing attribute leaves the value.
  CKeloPropertyLatLon kept(latlon(1, 2));
  EXPECT_FALSE(kept.Load(e, e.attributes(), u"missing", 0, 0));
  EXPECT_EQ(*kept, latlon(1, 2));
}

// View parameters are a structure, so Save writes them as a child element with the given name and
// Load looks for that child under the element it is given.
TEST(PropertyTypedValues, ViewParametersAsAChildElement) {
  xml_item item;
  CKeloViewParameters views;
  views.m_paneStyle = 2;
  views[0].m_textureCategory = u"photo";
  views[0].m_demLevel = 3;
  views[0].Validate();
  const CKeloPropertyViewParameters value(views);
  ASSERT_TRUE(value.Save(item.doc, item.element, item.element.attributes(), u"views", 0, 0));
  // Without this check a value stored in some other form, such as an attribute, would go
  // unnoticed, since Save and Load could still agree with each other.
  ASSERT_TRUE(item.element.select_single(u"views"));

  CKeloPropertyViewParameters back;
  ASSERT_TRUE(back.Load(item.element, item.element.attributes(), u"views", 0, 0));
  EXPECT_EQ(back->m_paneStyle, 2);
  EXPECT_TRUE(bool((*back)[0]));
  EXPECT_EQ(to_utf8((*back)[0].m_textureCategory), "photo");

  // There is no child called "other", so Load reports false and the value set by the constructor
  // stays.
  CKeloPropertyViewParameters untouched(views);
  EXPECT_FALSE(untouched.Load(item.element, item.element.attributes(), u"other", 0, 0));
  EXPECT_EQ(untouched->m_paneStyle, 2);
}

namespace {
// It has no definition, so an instance for its pointer must compile without knowing the size or
// members of the target.
struct opaque_layer;  // the value only points at it
}

// Covers the template itself, apart from the kinds that add texts to it: default values, copying,
// moving, access through * and ->, and pointers as values.
TEST(PropertyTypedValues, TemplateHoldsItsValueAndCopiesOnlyIt) {
  // Defaults: zero, and no index for a position.
  EXPECT_EQ(CKeloPropertyValueT<latlon_position>()->index, latlon_position::npos);
  EXPECT_EQ(CKeloPropertyValueT<size2i>()->cx, 0);
  EXPECT_EQ(CKeloPropertyLatLonRange()->max.lon, 0.0);
  EXPECT_TRUE(CKeloPropertyLegendValue()->empty());
  // A raw text the template does not have, and no text it accepts.
  CKeloPropertyValueT<point_2<double>> bare(point_2<double>{1, 2});
  // CKeloPropertyPoint2d reads and writes points, but the bare template over the same point type
  // has an empty raw text and refuses the text "1 2".
  EXPECT_EQ(raw(bare), "");
  EXPECT_FALSE(bare.SetTextRaw(0, 0, u"1 2"));

  CKeloPropertyLatLon a(latlon(1, 2)), b;
  b = a;
  EXPECT_EQ(*b, latlon(1, 2));
  // The source is not read again after the move; only c is checked.
  CKeloPropertyLatLon c(std::move(a));
  EXPECT_EQ(c->lon, 2.0);
  (*c).lat = 5;
  EXPECT_EQ(c->lat, 5.0);

  // A pointer instance leaves what it points at to its owner.
  auto* layer = reinterpret_cast<opaque_layer*>(0x1000);
  {
    // The address is made up and must not be dereferenced. Both objects are destroyed at the
    // closing brace, so a destructor that freed its pointer would act on that address and bring
    // the test down.
    CKeloPropertyValueT<opaque_layer*> held(layer);
    CKeloPropertyValueT<opaque_layer*> copy(held);
    EXPECT_EQ(*copy, layer);
  }
  EXPECT_EQ(*CKeloPropertyValueT<opaque_layer*>(), nullptr);
}

}  // namespace property_typed_values_test
