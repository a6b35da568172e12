// Node and attribute readers and writers, and the typed operations they all
// share: every kind written, its exact text, and read back equal; conditional
// puts; missing nodes and bad values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "kernel/xml/tests/value_equality.h"
#include "kernel/xml/xml_document.h"
#include "kernel/xml/xml_node_access.h"

namespace xml_node_access_test {

using namespace Kelo;
using Kelo::dom::dom_error;

namespace {

std::string s8(const CKeloString& s) { return to_utf8(s); }
std::string s8(const char16_t* s) { return s ? to_utf8(CKeloString(s)) : std::string("(null)"); }

constexpr double kDeg = std::numbers::pi / 180.0;

// A document with a root element <root/>; the handle lives as long as the
// writers that refer to it.
struct doc_fixture {
  dom::document doc = dom::document::create();
  dom::node root;
  doc_fixture() {
    root = doc.create_element(u"root");
    xml::appendRootElement(doc, root);
  }
  std::string xml() const { return doc.to_own_text(); }
};

// The stored text of a value: the attribute's value, or the text of the
// first element of that name.
std::string attribute_text(const dom::node& element, const char16_t* name) {
  xml::textNodeValue v(element.attributes(), name);
  return s8(v.text());
}
std::string element_text(const dom::node& element, const char16_t* name) {
  xml::textNodeValue v(xml::queryNode(element, name));
  return s8(v.text());
}

using kelo_test::eq;

// Every kind: its name, the value written, the reader's target before the
// read, and the exact text written.
#define KELO_ALL_KINDS(X)                                                                                     \
  X(Bool, bool, true, false, "true")                                                                          \
  X(Char, char, char(-5), char(0), "-5")                                                                      \
  X(SChar, signed char, std::numeric_limits<signed char>::min(), 0, "-128")                                   \
  X(UChar, unsigned char, 255, 0, "255")                                                                      \
  X(Short, short, std::numeric_limits<short>::min(), 0, "-32768")                                            \
  X(UShort, unsigned short, 65535, 0, "65535")                                                                \
  X(Int, int, std::numeric_limits<int>::min(), 0, "-2147483648")                                             \
  X(Long, int32_t, std::numeric_limits<int32_t>::max(), 0, "2147483647")                                      \
  X(UInt, unsigned, 4294967295u, 0u, "4294967295")                                                            \
  X(ULong, uint32_t, 4000000000u, 0u, "4000000000")                                                           \
  X(Int64, int64_t, std::numeric_limits<int64_t>::min(), 0, "-9223372036854775808")                          \
  X(UInt64, uint64_t, std::numeric_limits<uint64_t>::max(), 0u, "18446744073709551615")                      \
  X(SizeT, size_t, size_t(123456789012ull), 0u, "123456789012")                                               \
  X(Float, float, 0.1f, 0.f, "0.1")                                                                           \
  X(Double, double, -1234.5678, 0.0, "-1234.5678")                                                            \
  X(Color, uint32_t, 0x00302010u, 0u, "16,32,48") /* red in the low byte */                                   \
  X(Color3ub, color_3<unsigned char>, (color_3<unsigned char>{1, 2, 3}), {}, "1,2,3")                         \
  X(Color4ub, color_4<unsigned char>, (color_4<unsigned char>{1, 2, 3, 4}), {}, "1,2,3,4")                    \
  /* alpha is not written; the reader leaves the target's own */                                              \
  X(Color4RGB, color_4<unsigned char>, (color_4<unsigned char>{10, 20, 30, 77}), (color_4<unsigned char>{0, 0, 0, 77}), \
    "10,20,30")                                                                                               \
  X(Color3f, color_3<float>, (color_3<float>{0.5f, 0.25f, 1.f}), {}, "0.5,0.25,1")                            \
  X(Color4f, color_4<float>, (color_4<float>{0.5f, 0.25f, 1.f, 0.f}), {}, "0.5,0.25,1,0")                     \
  X(LineStyle, shape_line_style, (shape_line_style{5, 10, {1, 2, 3, 4}}), {}, "5,10,1,2,3,4") /* largest codes */ \
  X(FillStyle, shape_fill_style, (shape_fill_style{2, 41, {255, 0, 0, 128}}), {}, "2,41,255,0,0,128")         \
  X(LatLon, latlon, latlon(35.5 * kDeg, -139.75 * kDeg), {}, "35.5,-139.75")                                   \
  X(LatLonAlt, latlonalt, latlonalt(35.5 * kDeg, 139.75 * kDeg, 12.5), {}, "35.5,139.75,12.5")                 \
  X(Angle2d, angle_2<double>, angle_2<double>{90 * kDeg}, {}, "90")                                           \
  X(Degree2d, degree_2<double>, degree_2<double>{45.25}, {}, "45.25")                                         \
  X(Point, point2i, (point2i{-3, 7}), {}, "-3,7")                                                             \
  X(Size, size2i, (size2i{640, 480}), {}, "640,480")                                                          \
  X(Point2d, point_2<double>, (point_2<double>{1.5, -2.25}), {}, "1.5,-2.25")                                 \
  X(Guid, GUID, (GUID{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}}), {},                              \
    "12345678-9abc-def0-0102-030405060708")                                                                   \
  X(PathName, pathname, pathname(u"data\\flood\\a.xml"), {}, "data\\flood\\a.xml")                          \
  X(Url, pathname, pathname(u"http://example.com/tiles/a.png"), {}, "http://example.com/tiles/a.png")

// Writes every kind through w, checks the exact text through text_of, and
// reads each back through r.
template <class Writer, class Reader, class TextOf>
void round_trip_all_kinds(Writer& w, const Reader& r, TextOf text_of) {
#define KELO_ROUND_TRIP(NAME, T, VALUE, INIT, TEXT)                   \
  {                                                                   \
    SCOPED_TRACE(#NAME);                                              \
    const T in = VALUE;                                               \
    EXPECT_TRUE(bool(w.put##NAME(u"k" #NAME, in)));                   \
    EXPECT_EQ(text_of(u"k" #NAME), std::string(TEXT));                \
    T out = INIT;                                                     \
    EXPECT_TRUE(r.get##NAME(u"k" #NAME, out));                        \
    EXPECT_TRUE(eq(in, out));                                         \
    EXPECT_TRUE(r.hasValue(u"k" #NAME));                              \
  }
  KELO_ALL_KINDS(KELO_ROUND_TRIP)
#undef KELO_ROUND_TRIP
}

TEST(XmlTypedAccess, EveryKindRoundTripsThroughAttributes) {
  doc_fixture f;
  CXmlAttributeWriter w(f.doc, f.root);
  CXmlAttributeReader r(f.root);
  round_trip_all_kinds(w, r, [&](const char16_t* name) { return attribute_text(f.root, name); });
}

TEST(XmlTypedAccess, EveryKindRoundTripsThroughElements) {
  doc_fixture f;
  CXmlNodeWriter w(f.doc, f.root);
  CXmlNodeReader r(f.root);
  round_trip_all_kinds(w, r, [&](const char16_t* name) { return element_text(f.root, name); });
}

TEST(XmlTypedAccess, TimeAndStringRoundTrip) {
  doc_fixture f;
  CXmlNodeWriter w(f.doc, f.root);
  CXmlNodeReader r(f.root);
  systime t;
  ASSERT_GE(t.parse(u"2024/05/06 07:08:09", milliseconds(0)), 0);

  w.putSysTime(u"utc", t, milliseconds(0), 2);       // YYYY/MM/DD hh:mm:ss
  w.putSysTime(u"jst", t, hours(-9), 2);             // bias is subtracted: local = UTC + 9 h
  w.putSysTime(u"undefined", t, milliseconds(0), 99);
  w.putString(u"text", u" a b ");
  EXPECT_EQ(element_text(f.root, u"utc"), "2024/05/06 07:08:09");
  EXPECT_EQ(element_text(f.root, u"jst"), "2024/05/06 16:08:09");
  EXPECT_EQ(element_text(f.root, u"text"), " a b ");  // texts pass unchanged
  // An undefined format still writes its element, empty.
  EXPECT_TRUE(bool(xml::queryNode(f.root, u"undefined")));
  EXPECT_FALSE(r.hasValue(u"undefined"));

  const int date_time = int(systime::get_dtfmt_spec(2));
  systime back(milliseconds(1));
  EXPECT_TRUE(r.getSysTime(u"jst", back, hours(-9), date_time, date_time));
  EXPECT_EQ(back.value(), t.value());
  // A mask asking for milliseconds the text lacks refuses it, target untouched.
  const int with_ms = int(systime::get_dtfmt_spec(4));
  systime refused(milliseconds(1));
  EXPECT_FALSE(r.getSysTime(u"utc", refused, milliseconds(0), with_ms, with_ms));
  EXPECT_EQ(refused.value(), 1);
}

// What the readers make of missing places and texts of the wrong form: false,
// and the target untouched.
TEST(XmlTypedAccess, MissingAndBadValuesLeaveTheTarget) {
  doc_fixture f;
  const std::string text =
      "<root a=' ' empty='' hex='0x10' num=' 42 ' junk='12abc' big='256'>"
      "<n> 7 </n><e/><deep><v>3</v></deep></root>";
  ASSERT_TRUE(f.doc.load_memory(text.data(), text.size()));
  const dom::node root = f.doc.root_element();
  CXmlAttributeReader ar(root);
  CXmlNodeReader nr(root);

  struct attr_case {
    const char16_t* name;
    bool has_value;
    bool int_ok;
    int value;
  };
  const attr_case cases[] = {
      {u"a", true, false, -1},       // a single blank is a value, but no number
      {u"empty", false, false, -1},  // empty attribute
      {u"missing", false, false, -1},
      {u"hex", true, false, -1},     // base 10 only
      {u"num", true, true, 42},      // blanks around the number are allowed
      {u"junk", true, false, -1},    // trailing garbage
      {nullptr, false, false, -1},   // no name at all
  };
  for (const attr_case& c : cases) {
    SCOPED_TRACE(s8(c.name));
    EXPECT_EQ(ar.hasValue(c.name), c.has_value);
    int v = -1;
    EXPECT_EQ(ar.getInt(c.name, v), c.int_ok);
    EXPECT_EQ(v, c.value);
  }
  unsigned char uc = 9;
  EXPECT_FALSE(ar.getUChar(u"big", uc));  // out of range for the kind
  EXPECT_EQ(uc, 9);

  struct node_case {
    const char16_t* path;
    bool int_ok;
    int value;
  };
  const node_case paths[] = {
      {u"n", true, 7},
      {u"deep/v", true, 3},      // relative path below the node
      {u"e", false, -1},         // element without text
      {u"nothere", false, -1},   // selects nothing
      {u"[[bad", false, -1},     // rejected path: logged, selects nothing
      {nullptr, false, -1},      // the root itself: its first child is an element
  };
  for (const node_case& c : paths) {
    SCOPED_TRACE(s8(c.path));
    int v = -1;
    EXPECT_EQ(nr.getInt(c.path, v), c.int_ok);
    EXPECT_EQ(v, c.value);
  }
}

TEST(XmlNodeAccess, EmptyReadersFindNothing) {
  CXmlAttributeReader from_null{dom::node()};
  CXmlNodeReader node_null{dom::node()};
  EXPECT_FALSE(bool(from_null));
  EXPECT_FALSE(bool(node_null));
  int v = 5;
  double d = 1;
  EXPECT_FALSE(from_null.getInt(u"a", v));
  EXPECT_FALSE(node_null.getDouble(u"a", d));
  EXPECT_FALSE(node_null.getDouble(nullptr, d));
  EXPECT_FALSE(from_null.hasValue(u"a"));
  EXPECT_EQ(v, 5);
  EXPECT_FALSE(bool(node_null.getNode(u"a")));
  EXPECT_FALSE(bool(node_null.getNodes(u"a")));
  try {
    node_null.nodeName();
    ADD_FAILURE() << "nodeName on an empty reader must raise";
  } catch (const dom_error& e) {
    EXPECT_EQ(e.code(), dom::code::invalid_pointer);
  }
}

TEST(XmlNodeAccess, ReaderLookupsAndOwnership) {
  doc_fixture f;
  CXmlNodeWriter w(f.doc, f.root);
  w.putInt(u"x", 1);
  w.putInt(u"x", 2);
  CXmlNodeReader r(f.root);
  EXPECT_EQ(s8(r.nodeName()), "root");
  EXPECT_EQ(r.getNode(nullptr), f.root);
  EXPECT_EQ(r.getNodes(u"x").length(), 2);
  EXPECT_FALSE(bool(r.getNodes(nullptr)));
  EXPECT_EQ(r.queryNodes(u"x").length(), 2);
  int first = 0;
  EXPECT_TRUE(r.getInt(u"x", first));
  EXPECT_EQ(first, 1);  // the first of two siblings
  int second = 0;
  EXPECT_TRUE(r.getInt(u"x[1]", second));  // positions count from 0
  EXPECT_EQ(second, 2);

  CXmlNodeReader copy(r);
  CXmlNodeReader moved(std::move(r));
  EXPECT_FALSE(bool(r));  // NOLINT: a moved-from reader is empty
  EXPECT_EQ(static_cast<const dom::node&>(moved), f.root);
  EXPECT_EQ(copy->name(), moved->name());
  moved = dom::node();
  EXPECT_FALSE(bool(moved));

  CXmlAttributeReader ar(f.root);
  CXmlAttributeReader ar_moved(std::move(ar));
  EXPECT_FALSE(bool(ar));  // NOLINT
  EXPECT_TRUE(bool(ar_moved));
  ar_moved = dom::node();
  EXPECT_FALSE(bool(ar_moved));
}

TEST(XmlNodeAccess, WritersPlaceValuesAsDocumented) {
  doc_fixture f;
  CXmlNodeWriter w(f.doc, f.root);
  CXmlAttributeWriter aw(w);

  // Same name twice: two elements through a node writer, one attribute with
  // the last value through an attribute writer.
  w.putInt(u"n", 1);
  w.putInt(u"n", 2);
  dom::node a1 = aw.putInt(u"a", 1);
  dom::node a2 = aw.putInt(u"a", 2);
  EXPECT_EQ(a2, f.root.attributes().get_named_item(u"a"));
  EXPECT_NE(a1, a2);
  // A null name adds the text to the writer's own element.
  CXmlNodeWriter child(w, u"c");
  EXPECT_EQ(child.putString(nullptr, u"own"), child.node());
  // A writer for a new element below a parent, by document.
  CXmlNodeWriter made(f.doc, f.root, u"made");
  made.putBool(u"b", false);
  EXPECT_EQ(&made.doc(), &f.doc);
  EXPECT_EQ(&child.doc(), &f.doc);

  EXPECT_EQ(f.xml(), "<root a=\"2\"><n>1</n><n>2</n><c>own</c><made><b>false</b></made></root>\n");

  // Copies share the document and write into the same element.
  CXmlNodeWriter copy(made);
  copy.putInt(u"k", 3);
  EXPECT_EQ(&copy.doc(), &f.doc);
  EXPECT_EQ(element_text(made.node(), u"k"), "3");

  // Removal: a missing attribute or path changes nothing and raises nothing.
  aw.remove(u"nothere");
  aw.remove(u"a");
  w.remove(u"nothere");
  w.remove(u"[[bad");
  w.remove(u"n");  // the first of the two
  w.remove(u"made");
  EXPECT_EQ(f.xml(), "<root><n>2</n><c>own</c></root>\n");
}

TEST(XmlNodeAccess, WritingWithoutATargetRaises) {
  doc_fixture f;
  dom::document none;
  CXmlNodeWriter no_node(f.doc, dom::node());
  CXmlNodeWriter no_doc(none, f.root);
  CXmlAttributeWriter no_map(f.doc, dom::node());
  CXmlAttributeWriter attr_no_doc(none, f.root);
  CXmlNodeWriter moved_from(f.doc, f.root);
  CXmlNodeWriter taker(std::move(moved_from));

  struct raise_case {
    const char* what;
    std::function<void()> call;
  };
  const raise_case cases[] = {
      {"node writer without element", [&] { no_node.putInt(u"x", 1); }},
      {"node writer without document", [&] { no_doc.putInt(u"x", 1); }},
      {"attribute writer without map", [&] { no_map.putInt(u"x", 1); }},
      {"attribute writer without document", [&] { attr_no_doc.putInt(u"x", 1); }},
      {"moved-from node writer", [&] { moved_from.putInt(u"x", 1); }},
      {"appendNode without element", [&] { no_node.appendNode(u"x"); }},
  };
  for (const raise_case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "expected a raise";
    } catch (const dom_error& e) {
      EXPECT_EQ(e.code(), dom::code::invalid_pointer);
    }
  }
  // Removing through a node writer a node that is not its child.
  CXmlNodeWriter inner(f.doc, f.root, u"inner");
  CXmlNodeWriter outer(f.doc, f.root);
  inner.putInt(u"deep", 1);
  EXPECT_THROW(outer.remove(u"inner/deep"), dom_error);
  EXPECT_NO_THROW(outer.remove(u"inner"));
  EXPECT_EQ(f.xml(), "<root/>\n");
}

// The conditional puts: written only when the condition holds, a null node
// and nothing touched otherwise.
TEST(XmlTypedAccess, ConditionalPuts) {
  doc_fixture f;
  CXmlAttributeWriter w(f.doc, f.root);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const color_4<unsigned char> c = {10, 20, 30, 40}, c_alpha = {10, 20, 30, 41};
  const shape_line_style s1 = {1, 2, {3, 4, 5, 6}}, s2 = {1, 2, {3, 4, 5, 7}};
  const GUID g1 = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, g2 = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 12}};

  struct cond_case {
    const char* what;
    std::function<dom::node()> put;
    bool written;
    const char* text;  // the stored text when written
  };
  const cond_case cases[] = {
      {"IfNot NaN,NaN writes", [&] { return w.putDoubleIfNot(u"v", nan, nan); }, true, "nan"},
      {"If NaN,NaN does not", [&] { return w.putDoubleIf(u"v", nan, nan); }, false, nullptr},
      {"If equal", [&] { return w.putIntIf(u"v", 3, 3); }, true, "3"},
      {"IfNot equal", [&] { return w.putIntIfNot(u"v", 3, 3); }, false, nullptr},
      {"IfNot differs", [&] { return w.putUInt64IfNot(u"v", 4, 3); }, true, "4"},
      // differs only in alpha: written, though the three numbers are the same
      {"Color4RGB IfNot alpha", [&] { return w.putColor4RGBIfNot(u"v", c_alpha, c); }, true, "10,20,30"},
      {"Color4RGB If alpha", [&] { return w.putColor4RGBIf(u"v", c_alpha, c); }, false, nullptr},
      {"LineStyle IfNot last byte", [&] { return w.putLineStyleIfNot(u"v", s2, s1); }, true, "1,2,3,4,5,7"},
      {"LineStyle If same", [&] { return w.putLineStyleIf(u"v", s1, s1); }, true, "1,2,3,4,5,6"},
      {"Guid IfNot last byte", [&] { return w.putGuidIfNot(u"v", g2, g1); }, true,
       "00000001-0002-0003-0405-060708090a0c"},
      {"Guid If differs", [&] { return w.putGuidIf(u"v", g2, g1); }, false, nullptr},
      {"LatLonAlt IfNot altitude", [&] { return w.putLatLonAltIfNot(u"v", latlonalt(0, 0, 1), latlonalt(0, 0, 2)); },
       true, "0,0,1"},
      {"LatLon If equal", [&] { return w.putLatLonIf(u"v", latlon(0, 0), latlon(0, 0)); }, true, "0,0"},
      {"Float If differs", [&] { return w.putFloatIf(u"v", 1.f, 2.f); }, false, nullptr},
      {"Bool IfNot differs", [&] { return w.putBoolIfNot(u"v", true, false); }, true, "true"},
      // strings: two nulls are equal, a null and a text are not
      {"StringIfNot null,text", [&] { return w.putStringIfNot(u"v", nullptr, u"x"); }, true, ""},
      {"StringIfNot null,null", [&] { return w.putStringIfNot(u"v", nullptr, nullptr); }, false, nullptr},
      {"StringIf null,null", [&] { return w.putStringIf(u"v", nullptr, nullptr); }, true, ""},
      {"StringIf text,text", [&] { return w.putStringIf(u"v", u"ab", u"ab"); }, true, "ab"},
      {"StringIf prefix", [&] { return w.putStringIf(u"v", u"ab", u"abc"); }, false, nullptr},
      {"NonEmptyString empty", [&] { return w.putNonEmptyString(u"v", u""); }, false, nullptr},
      {"NonEmptyString null", [&] { return w.putNonEmptyString(u"v", nullptr); }, false, nullptr},
      {"NonEmptyString text", [&] { return w.putNonEmptyString(u"v", u" "); }, true, " "},
      {"NonEmptyPathName empty", [&] { return w.putNonEmptyPathName(u"v", pathname()); }, false, nullptr},
      {"NonEmptyPathName path", [&] { return w.putNonEmptyPathName(u"v", pathname(u"a/b")); }, true, "a/b"},
  };
  for (const cond_case& c : cases) {
    SCOPED_TRACE(c.what);
    w.remove(u"v");
    dom::node n = c.put();
    EXPECT_EQ(bool(n), c.written);
    EXPECT_EQ(bool(f.root.attributes().get_named_item(u"v")), c.written);
    if (c.written) { EXPECT_EQ(attribute_text(f.root, u"v"), c.text); }
  }
}

}  // namespace

}  // namespace xml_node_access_test
