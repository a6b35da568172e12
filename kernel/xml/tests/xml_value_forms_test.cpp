// Value text forms: every kind read from text and written back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <limits>
#include <numbers>
#include <string>

#include "kernel/xml/xml_document.h"
#include "kernel/xml/xml_value_forms.h"

namespace xml_value_forms_test {

using namespace Kelo;
using Kelo::xml::textNodeValue;

namespace {

// A holder filled from the text of an element, as the readers fill it.
textNodeValue from_text(const std::u16string& text) {
  // The document handle ends with the function, while callers go on to read text(), trim and
  // compare on the returned holder, so the holder must not depend on this local variable.
  dom::document doc = dom::document::create();
  dom::node e = doc.create_element(u"v");
  // An empty string still adds a text child, so the holder has a text of length zero rather than
  // none. The path row with an empty text relies on this: it expects an empty path back, while an
  // element without children gives FAIL.
  e.append_child(doc.create_text(text.c_str()));
  return textNodeValue(e);
}

// Plain UTF-8 lets results be compared with the narrow literals in the tables and printed readably
// on a mismatch.
std::string s8(const CKeloString& s) { return to_utf8(s); }

// Reads the text with one kind's getter and writes the result in that kind's
// written form; "FAIL" when the getter refuses the text.
using reader = std::function<std::string(const textNodeValue&)>;

// T is named by the caller; the getter, a pointer to member, and the formatter are deduced. The
// target starts as init, so whatever a getter leaves alone shows up in the written result: with
// {9, 9, 9, 200} the text 1,2,3,4 read as color4rgb comes back as 1,2,3,200.
template <class T, class Get, class Fmt>
reader kind(Get get, Fmt fmt, T init = T{}) {
  // Captured by copy because the reader is called after the parameters of kind() are gone.
  return [=](const textNodeValue& v) {
    T out = init;
    // A refused read returns before formatting, so a reader does not show whether the getter
    // touched its target.
    if (!(v.*get)(out)) return std::string("FAIL");
    return s8(CKeloString(fmt(out)));
  };
}

// Integer getters need their own wrapper because they also take the number base. A direct call
// such as getInt(target) can leave it out, but a pointer to member carries no default arguments,
// so 10 is passed explicitly.
template <class T, class Get, class Fmt>
reader int_kind(Get get, Fmt fmt) {
  return [=](const textNodeValue& v) {
    T out{};
    if (!(v.*get)(out, 10)) return std::string("FAIL");
    return s8(fmt(out));
  };
}

// One row: read text as kind, write the result, compare with expect. The kind must be a key of
// readers(). FAIL is an ordinary string used as a marker, so a path or URL whose text is really
// FAIL could not be told from a refusal.
struct form_case {
  const char* kind;
  std::u16string text;
  std::string expect;  // the value written back, or FAIL
};

// Pairs each kind's getter with the formatter that shows its result. The map is built anew on each
// call. A kind added to it is picked up by the no-text test at once, but its accepted and refused
// texts need rows in kFormCases.
std::map<std::string, reader> readers() {
  using xml::textNodeValue;
  // Widening to 64 bits loses nothing, so one signed and one unsigned formatter serve the narrower
  // integer kinds too.
  auto i64 = [](int64_t v) { return xml::formatInt(v); };
  auto u64 = [](uint64_t v) { return xml::formatUInt(v); };
  // color4rgb is read by the three-number getter but written by the four-number formatter on
  // purpose: formatColor4RGB leaves alpha out and would hide whether the target's alpha survived
  // the read.
  return {
      {"bool", kind<bool>(&textNodeValue::getBool, [](bool b) { return CKeloString(xml::formatBool(b)); })},
      {"char", int_kind<char>(&textNodeValue::getChar, [&](char c) { return i64(static_cast<signed char>(c)); })},
      {"uchar", int_kind<unsigned char>(&textNodeValue::getUChar, u64)},
      {"short", int_kind<short>(&textNodeValue::getShort, i64)},
      {"ushort", int_kind<unsigned short>(&textNodeValue::getUShort, u64)},
      {"int", int_kind<int>(&textNodeValue::getInt, i64)},
      {"uint", int_kind<unsigned>(&textNodeValue::getUInt, u64)},
      {"long", int_kind<int32_t>(&textNodeValue::getLong, i64)},
      {"ulong", int_kind<uint32_t>(&textNodeValue::getULong, u64)},
      {"int64", int_kind<int64_t>(&textNodeValue::getInt64, i64)},
      {"uint64", int_kind<uint64_t>(&textNodeValue::getUInt64, u64)},
      {"size_t", int_kind<size_t>(&textNodeValue::getSizeT, u64)},
      {"float", kind<float>(&textNodeValue::getFloat, xml::formatFloat)},
      {"double", kind<double>(&textNodeValue::getDouble, xml::formatDouble)},
      {"color", kind<uint32_t>(&textNodeValue::getColor, xml::formatColor)},
      {"color3ub", kind<color_3<unsigned char>>(&textNodeValue::getColor3ub, xml::formatColor3ub)},
      {"color4ub", kind<color_4<unsigned char>>(&textNodeValue::getColor4ub, xml::formatColor4ub)},
      {"color4rgb", kind<color_4<unsigned char>>(
                        &textNodeValue::getColor4RGB, xml::formatColor4ub, color_4<unsigned char>{9, 9, 9, 200})},
      {"color3f", kind<color_3<float>>(&textNodeValue::getColor3f, xml::formatColor3f)},
      {"color4f", kind<color_4<float>>(&textNodeValue::getColor4f, xml::formatColor4f)},
      {"line", kind<shape_line_style>(&textNodeValue::getLineStyle, xml::formatLineStyle)},
      {"fill", kind<shape_fill_style>(&textNodeValue::getFillStyle, xml::formatFillStyle)},
      {"latlon", kind<latlon>(&textNodeValue::getLatLon, xml::formatLatLon)},
      {"latlonalt", kind<latlonalt>(&textNodeValue::getLatLonAlt, xml::formatLatLonAlt)},
      {"angle", kind<angle_2<double>>(&textNodeValue::getAngle2d, xml::formatAngle2d)},
      {"degree", kind<degree_2<double>>(&textNodeValue::getDegree2d, xml::formatDegree2d)},
      {"cs", kind<CoordinateSystem>(&textNodeValue::getCoordinateSystem, xml::formatCoordinateSystem)},
      {"point", kind<point2i>(&textNodeValue::getPoint, xml::formatPoint)},
      {"size", kind<size2i>(&textNodeValue::getSize, xml::formatSize)},
      {"point2d", kind<point_2<double>>(&textNodeValue::getPoint2d, xml::formatPoint2d)},
      {"guid", kind<GUID>(&textNodeValue::getGuid, xml::formatGuid)},
      {"path", kind<pathname>(&textNodeValue::getPathName, [](const pathname& p) { return p.string(); })},
      {"url", kind<pathname>(&textNodeValue::getUrl, [](const pathname& p) { return p.string(); })},
  };
}

// Where expect differs from text, the row shows what reading or writing changes. Colour parts keep
// their low 8 bits: 300 = 256 + 44 gives 44, -1 gives 255. Style codes wrap to 32 bits first and
// are clamped afterwards: 4294967301 = 2^32 + 5 gives 5. A -1 in both line codes gives 0,10, as
// the first is negative and raised to 0, while the second is 4294967295 unsigned and cut to 10.
const form_case kFormCases[] = {
    // booleans: one digit, or the words in any case, blanks around
    {"bool", u"TRUE", "true"},
    {"bool", u" false\t", "false"},
    {"bool", u"1", "true"},
    {"bool", u"0", "false"},
    {"bool", u"yes", "FAIL"},
    {"bool", u"2", "FAIL"},
    {"bool", u"true1", "FAIL"},
    {"bool", u"\u00a0true", "FAIL"},  // no-break space is not white space
    // integers: base 10, whole text, range of the kind
    {"int", u" 12 ", "12"},
    {"int", u"12a", "FAIL"},
    {"int", u"0x10", "FAIL"},  // hexadecimal is not read
    {"int", u"-2147483648", "-2147483648"},
    {"int", u"2147483648", "FAIL"},
    {"uint", u"-1", "FAIL"},
    {"uint", u"4294967295", "4294967295"},
    {"uchar", u"300", "FAIL"},
    {"uchar", u"255", "255"},
    {"char", u"-128", "-128"},
    {"char", u"128", "FAIL"},
    {"short", u"-32769", "FAIL"},
    {"ushort", u"65535", "65535"},
    {"long", u"-5", "-5"},
    {"ulong", u"4294967296", "FAIL"},  // long is 32 bits
    {"int64", u"-9223372036854775808", "-9223372036854775808"},
    {"uint64", u"18446744073709551615", "18446744073709551615"},
    {"size_t", u"18446744073709551616", "FAIL"},
    // floating point: 15 and 6 significant digits written
    {"double", u"0.1", "0.1"},
    {"double", u"1e39", "1e+39"},
    {"double", u"123456789012345678", "1.23456789012346e+17"},
    {"double", u"0.0001", "0.0001"},
    {"double", u"0.00001", "1e-05"},
    {"double", u"1.5x", "FAIL"},
    {"float", u"1e39", "FAIL"},  // outside the float range
    {"float", u"3.14159265", "3.14159"},
    // colours: low 8 bits of each number, signs accepted
    {"color", u"300,-1,20", "44,255,20"},
    {"color", u" 1 , 2 ,3", "1,2,3"},
    {"color", u"1,2", "FAIL"},
    {"color", u"1;2;3", "FAIL"},
    {"color3ub", u"1,2,3 trailing", "1,2,3"},  // text after the last number is ignored
    {"color4ub", u"1,2,3,4", "1,2,3,4"},
    {"color4ub", u"1,2,3", "FAIL"},
    {"color4rgb", u"1,2,3,4", "1,2,3,200"},  // fourth number ignored, alpha kept
    {"color3f", u"0.5 , 1,0.25", "0.5,1,0.25"},
    {"color4f", u"0.1,0.2,0.3,0.4", "0.1,0.2,0.3,0.4"},
    // styles: codes clamped
    {"line", u"9,99,1,2,3,4", "5,10,1,2,3,4"},
    {"line", u"-1,-1,0,0,0,0", "0,10,0,0,0,0"},
    {"fill", u"-3,50,1,2,3,4", "0,41,1,2,3,4"},
    {"fill", u"1,7,256,0,0,255", "1,7,0,0,0,255"},
    {"line", u"1,2,3,4,5", "FAIL"},
    // style boundaries: the first line code and both fill codes are read as
    // signed 32-bit, so 2^31 and above count as negative and give 0; the
    // second line code is unsigned, so those give its limit
    {"line", u"0,0,0,0,0,0", "0,0,0,0,0,0"},
    {"line", u"5,10,0,0,0,0", "5,10,0,0,0,0"},
    {"line", u"6,11,0,0,0,0", "5,10,0,0,0,0"},
    {"line", u"2147483647,2147483647,0,0,0,0", "5,10,0,0,0,0"},
    {"line", u"2147483648,2147483648,0,0,0,0", "0,10,0,0,0,0"},
    {"line", u"4294967295,4294967295,0,0,0,0", "0,10,0,0,0,0"},
    {"line", u"4294967301,4294967298,0,0,0,0", "5,2,0,0,0,0"},  // wraps modulo 2^32
    {"fill", u"0,0,0,0,0,0", "0,0,0,0,0,0"},
    {"fill", u"2,41,0,0,0,0", "2,41,0,0,0,0"},
    {"fill", u"3,42,0,0,0,0", "2,41,0,0,0,0"},
    {"fill", u"2147483647,2147483647,0,0,0,0", "2,41,0,0,0,0"},
    {"fill", u"2147483648,2147483648,0,0,0,0", "0,0,0,0,0,0"},
    {"fill", u"4294967295,4294967295,0,0,0,0", "0,0,0,0,0,0"},
    {"fill", u"-1,-41,0,0,0,0", "0,0,0,0,0,0"},
    // positions: degrees in text, radians in memory
    {"latlon", u"35.5 ,139.25", "35.5,139.25"},
    {"latlon", u"35.5", "FAIL"},
    {"latlonalt", u"35.5,139.25, 12.5", "35.5,139.25,12.5"},
    {"angle", u" 90 ", "90"},
    {"angle", u"90 deg", "FAIL"},
    {"degree", u"-45.5", "-45.5"},
    {"point2d", u"1.5 , -2", "1.5,-2"},
    {"point", u"-3,4", "-3,4"},
    {"size", u"640 , 480", "640,480"},
    // coordinate systems: kind 0..5, zone valid for the kind
    {"cs", u"2,20", "FAIL"},
    {"cs", u"2,19", "2,19"},
    {"cs", u"4,60", "4,60"},
    {"cs", u"5,61", "FAIL"},
    {"cs", u"1,7", "1,0"},  // zone kept on reading, written as 0 for the geographic kinds
    {"cs", u"6,1", "FAIL"},
    {"cs", u"-1,0", "FAIL"},
    // identifiers: exactly 36 characters, either case, nothing around
    {"guid", u"0123ABCD-4567-89ab-cdef-0123456789AB", "0123abcd-4567-89ab-cdef-0123456789ab"},
    {"guid", u"{0123abcd-4567-89ab-cdef-0123456789ab}", "FAIL"},
    {"guid", u" 0123abcd-4567-89ab-cdef-0123456789ab", "FAIL"},
    {"guid", u"0123abcd-4567-89ab-cdef-0123456789ab ", "FAIL"},
    {"guid", u"0123abcd+4567-89ab-cdef-0123456789ab", "FAIL"},
    {"guid", u"0123abcd-4567-89ab-cdef-0123456789ag", "FAIL"},
    // paths: trimmed; '/' becomes '\' for a path, kept for a URL
    {"path", u" a/b\\c ", "a\\b\\c"},
    {"path", u"", ""},  // an empty text is still a path
    {"url", u" http://x/y ", "http://x/y"},
};

TEST(XmlValueForms, ReadAndWriteBack) {
  auto all = readers();
  for (const form_case& c : kFormCases) {
    // Must come before the lookup below: operator[] would insert an empty function for a misspelt
    // kind, and calling that throws.
    ASSERT_TRUE(all.count(c.kind)) << c.kind;
    // EXPECT rather than ASSERT, so one failing row does not hide the rest; the message names the
    // kind and the text.
    EXPECT_EQ(all[c.kind](from_text(c.text)), c.expect) << c.kind << " of '" << to_utf8(c.text) << "'";
  }
}

// Three ways to have no text: a first child that is an element, no child at all, and a holder made
// from nothing. In each case text() is null, which is not the same as an empty text.
TEST(XmlValueForms, NoTextFailsEveryGetterAndLeavesTargetAlone) {
  dom::document doc = dom::document::create();
  dom::node parent = doc.create_element(u"p");
  parent.append_child(doc.create_element(u"child"));
  for (const textNodeValue& v : {textNodeValue(parent), textNodeValue(doc.create_element(u"empty")),
                                 textNodeValue()}) {
    EXPECT_EQ(v.text(), nullptr);
    for (auto& [name, read] : readers()) EXPECT_EQ(read(v), "FAIL") << name;
    // The readers keep their targets to themselves, so an untouched target can only be seen by
    // calling a getter directly.
    int target = 7;
    EXPECT_FALSE(v.getInt(target));
    EXPECT_EQ(target, 7);
  }
}

// Formatters on their own, including values that reading would not produce. Writing does not
// clamp: line code -1 is written as 4294967295, which reads back as 0. The colour 0xff332211 gives
// its low byte first: 0x11, 0x22, 0x33 are 17,34,51. Zone 9 is kept for the kind written as 2 but
// becomes 0 for the geographic one.
TEST(XmlValueForms, WrittenFormsOfValues) {
  const double pi = std::numbers::pi;
  struct {
    CKeloString text;
    const char* expect;
  } cases[] = {
      {xml::formatLatLon(latlon(35.5 * pi / 180, 139.25 * pi / 180)), "35.5,139.25"},
      {xml::formatAngle2d({pi / 2}), "90"},
      {xml::formatDouble(1.0 / 3), "0.333333333333333"},
      {xml::formatFloat(1.0f / 3), "0.333333"},
      {xml::formatDouble(1e-5), "1e-05"},
      {xml::formatInt(int64_t(-1) << 63), "-9223372036854775808"},
      {xml::formatColor(0xff332211u), "17,34,51"},  // the upper byte is not written
      {xml::formatColor4RGB({1, 2, 3, 4}), "1,2,3"},
      {xml::formatCoordinateSystem(CoordinateSystem(cs_proj_jpr_jgd, 9)), "2,9"},
      {xml::formatCoordinateSystem(CoordinateSystem(cs_geog_grs, 9)), "0,0"},
      {xml::formatLineStyle({-1, 3, {1, 2, 3, 4}}), "4294967295,3,1,2,3,4"},
  };
  for (const auto& c : cases) EXPECT_EQ(s8(c.text), c.expect);
}

TEST(XmlValueForms, HolderComparesAndTrims) {
  textNodeValue v = from_text(u" \tAbc \r\n");
  size_t n = 0;
  // The length comes back through n, and the string is built from both; nothing in the test
  // promises a terminator right after Abc.
  const char16_t* p = v.trim(n);
  EXPECT_EQ(std::u16string(p, n), u"Abc");
  EXPECT_EQ(s8(v.trimmedString()), "Abc");
  textNodeValue abc = from_text(u"abc");
  // Exactly -1, 0 or 1 is expected, not just a sign. The holder is the left side, so abc against
  // its prefix ab gives 1.
  EXPECT_EQ(abc.compare(u"abd"), -1);
  EXPECT_EQ(abc.compare(u"abc"), 0);
  EXPECT_EQ(abc.compare(u"ab"), 1);
  EXPECT_EQ(abc.icompare(u"ABC"), 0);
  EXPECT_TRUE(textNodeValue() == nullptr);  // null counts as empty on both sides
  EXPECT_TRUE(textNodeValue() == u"");
  EXPECT_TRUE(from_text(u"") != u"x");
  // The argument is the fallback for unreadable text: maybe is no boolean and yields true, while 0
  // is readable and yields false in spite of the fallback.
  EXPECT_TRUE(from_text(u"maybe").toBool(true));
  EXPECT_FALSE(from_text(u"0").toBool(true));
}

// Only the first child counts and texts are not joined: d gives t, not tu, and f gives null
// because its first child is the element g, whose own text 1 is not searched for.
TEST(XmlValueForms, FirstChildDecidesTheText) {
  dom::document doc = dom::document::create();
  const std::string text = "<r a='' b=' '><c><!--note-->x</c><d>t<e/>u</d><f><g>1</g></f></r>";
  ASSERT_TRUE(doc.load_memory(text.data(), text.size()));
  dom::node r = doc.root_element();
  EXPECT_EQ(s8(CKeloString(textNodeValue(r.select_single(u"c")).text())), "note");  // a leading comment's text
  EXPECT_EQ(s8(CKeloString(textNodeValue(r.select_single(u"d")).text())), "t");
  EXPECT_EQ(textNodeValue(r.select_single(u"f")).text(), nullptr);
  // An attribute that is present but empty gives a pointer to an empty string, a missing one gives
  // null. The ASSERT keeps the dereference after it from running on null.
  textNodeValue empty(r.attributes(), u"a");
  ASSERT_NE(empty.text(), nullptr);
  EXPECT_EQ(*empty.text(), 0);
  EXPECT_EQ(textNodeValue(r.attributes(), u"missing").text(), nullptr);
  EXPECT_EQ(textNodeValue(dom::attribute_map(), u"a").text(), nullptr);
}

// Accepts one exact name, so results do not depend on the fonts of the machine. A name passed with
// its surrounding blanks would be refused, so the first row below also shows that list entries are
// trimmed before the check.
bool fake_fonts(const char16_t* face) { return CKeloString(face) == u"Installed Sans"; }

TEST(XmlValueForms, FontFaceIsFirstInstalledOfTheList) {
  // The checker is shared state outside the test, so the previous one is kept and put back at the
  // end. Use EXPECT between the two calls: a failing ASSERT would return early and leave the fake
  // in place for later tests.
  auto old = xml::set_font_checker(fake_fonts);
  // The first row splits at semicolons into two blank entries, Missing Face, Installed Sans and
  // Other. The blanks and the unknown face are passed over, and the fourth entry is returned
  // trimmed.
  struct {
    std::u16string text;
    const char* expect;
  } cases[] = {
      {u" ; ;Missing Face; Installed Sans ;Other", "Installed Sans"},
      {u"Missing Face", "FAIL"},
      {u"", "FAIL"},
  };
  for (const auto& c : cases) {
    // A recognisable start value, so that a write by a failing getter would be noticed.
    CKeloString face = u"unchanged";
    bool ok = from_text(c.text).getFontFace(face);
    EXPECT_EQ(ok ? s8(face) : std::string("FAIL"), c.expect);
    if (!ok) { EXPECT_EQ(s8(face), "unchanged"); }
  }
  xml::set_font_checker(old);
}

}  // namespace

}  // namespace xml_value_forms_test
