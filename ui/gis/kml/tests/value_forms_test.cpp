// Text forms of KML values, both ways, as tables; hostile texts never throw,
// never read past the text and leave the target as stated.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "ui/gis/kml/kml_value_forms.h"

namespace value_forms_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;
using namespace Kelo::KML::forms;

// Radians in one degree: angles and coordinates are held in radians, while their texts are in
// degrees. The tests run tables of texts through the readers and compare both the returned flag
// and the target, which starts at a recognisable value so that a refused text can be seen to leave
// it alone. The writers are then checked against exact texts, and in places their output is read
// back. Null is a separate case from an empty text throughout: several readers accept the empty
// one and refuse null.
constexpr double kDeg = 0.017453292519943295;

std::string s8(const CKeloString& s) { return to_utf8(s); }

TEST(ValueForms, BooleansReadTheWordsAndIntegersAndWriteDigits) {
  struct row {
    const char16_t* text;
    bool result;
    bool value;
  };
  // The words match in lower case only; anything else is read as a leading integer, and non-zero
  // is true. So " -3x" reads -3 and gives true, while "True" and "yes" have no digits, read 0 and
  // give false.
  const row rows[] = {
      {u"true", true, true},  {u"1", true, true},     {u"false", true, false}, {u"0", true, false},
      {u"2", true, true},     {u" -3x", true, true},  {u"True", true, false},  {u"", true, false},
      {u"yes", true, false},  {nullptr, false, true},
  };
  for (const auto& r : rows) {
    // Starts true, so a false result must have been stored and the null row must have left it
    // alone.
    bool v = true;
    EXPECT_EQ(parse_boolean(v, r.text), r.result) << (r.text ? to_utf8(r.text) : "null");
    EXPECT_EQ(v, r.value) << (r.text ? to_utf8(r.text) : "null");
  }
  int32_t n = 7;
  EXPECT_TRUE(parse_integer(n, u"  -42abc"));
  EXPECT_EQ(n, -42);
  // A text without digits is still accepted and stores 0; the false return is for null.
  EXPECT_TRUE(parse_integer(n, u"abc"));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(parse_integer(n, nullptr));
}

TEST(ValueForms, NumbersReadTheLeadingNumberIndependentlyOfTheLocale) {
  struct row {
    const char16_t* text;
    double value;
  };
  // A comma is not taken as a decimal point, so ",5" reads 0. The words nan and inf read 0 too,
  // and infinity arises just from a number too large.
  const row rows[] = {
      {u"2.5", 2.5},      {u"  -1e3", -1000}, {u"12abc", 12}, {u"abc", 0}, {u"", 0},
      {u"nan", 0},        {u"inf", 0},        {u",5", 0},     {u"+.5", 0.5},
  };
  for (const auto& r : rows) {
    double v = -1;
    EXPECT_TRUE(parse_double(v, r.text));
    EXPECT_EQ(v, r.value) << to_utf8(r.text);
  }
  double huge = 0;
  parse_double(huge, u"1e99999");
  EXPECT_TRUE(std::isinf(huge));
  float f = 0;
  // 1e300 fits a double but not a float, so narrowing gives infinity.
  EXPECT_TRUE(parse_float(f, u"1e300"));
  EXPECT_TRUE(std::isinf(f));
  // Casting NaN or an oversized double to an integer is undefined in C++, so the helper settles
  // both cases itself.
  EXPECT_EQ(truncate_to_int(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(truncate_to_int(1e300), INT32_MAX);
  // The float is widened to a double first, and the digits are those of the widened value; a whole
  // number is written without a decimal point.
  EXPECT_EQ(s8(format_double(2.9f)), "2.900000095367432");
  EXPECT_EQ(s8(format_double(-170)), "-170");
  EXPECT_EQ(s8(format_double(0.1)), "0.1");
}

TEST(ValueForms, AnglesKeepTheirLimitsInclusive) {
  struct row {
    bool (*reader)(double&, const char16_t*);
    const char16_t* text;
    bool accepted;
  };
  // Each reader has its own range: -90 to 90, 0 to 90, -180 to 180 and -360 to 360. A value
  // outside is refused, neither wrapped nor clamped, so 400 does not become 40.
  const row rows[] = {
      {parse_angle90, u"90", true},      {parse_angle90, u"-90", true},     {parse_angle90, u"90.0001", false},
      {parse_anglepos90, u"0", true},    {parse_anglepos90, u"-1", false},  {parse_anglepos90, u"90", true},
      {parse_angle180, u"180", true},    {parse_angle180, u"-180.5", false}, {parse_angle360, u"-360", true},
      {parse_angle360, u"400", false},   {parse_angle90, u"1e99999", false}, {parse_angle90, u"0e99999", false},
      {parse_angle180, nullptr, false},
  };
  for (const auto& r : rows) {
    double v = 123;
    EXPECT_EQ(r.reader(v, r.text), r.accepted) << (r.text ? to_utf8(r.text) : "null");
    // Accepted degrees are stored as radians, so 90 becomes about 1.5708. A refused text leaves
    // the 123.
    if (r.accepted)
      EXPECT_DOUBLE_EQ(v, wtof(r.text) * kDeg);
    else
      EXPECT_EQ(v, 123);
  }
}

TEST(ValueForms, EnumerationsMatchExactlyAndWriteTheirTexts) {
  // One variable serves the whole test, so after a refused text it must still hold the value from
  // the call before.
  int32_t m = 1;
  EXPECT_FALSE(parse_altitude_mode(m, u"Absolute"));
  EXPECT_EQ(m, 1);
  EXPECT_FALSE(parse_altitude_mode(m, u"absolute "));
  EXPECT_TRUE(parse_altitude_mode(m, u"absolute"));
  EXPECT_EQ(m, 2);
  EXPECT_TRUE(parse_units(m, u"insetPixels"));
  EXPECT_EQ(m, 2);
  EXPECT_TRUE(parse_list_item_type(m, u"radioFolder"));
  EXPECT_EQ(m, 3);
  EXPECT_TRUE(parse_style_state(m, u"highlight"));
  EXPECT_FALSE(parse_style_state(m, u"Normal"));
  EXPECT_EQ(m, 1);
  EXPECT_TRUE(parse_display_mode(m, u"hide"));
  EXPECT_TRUE(parse_color_mode(m, u"random"));
  EXPECT_EQ(m, 1);
  // A number outside the enumeration gives the text for fraction, so the units function has a text
  // for each of these values. altitude_mode_text returns null instead, and its caller has to
  // check.
  for (int32_t v : {-1, 0, 3, 100}) EXPECT_EQ(to_utf8(unitsEnum_string(v)), "fraction");
  EXPECT_EQ(to_utf8(unitsEnum_string(1)), "pixels");
  EXPECT_EQ(to_utf8(unitsEnum_string(2)), "insetPixels");
  EXPECT_EQ(altitude_mode_text(3), nullptr);
  EXPECT_EQ(to_utf8(list_item_type_text(2)), "checkHideChildren");
}

TEST(ValueForms, ColoursReadAsAabbggrrAndWriteBack) {
  struct row {
    const char16_t* text;
    bool result;
    color value;
    const char* written;
  };
  // Four different channel values, so a change to any of them or a swap would show.
  const color unchanged{1, 2, 3, 4};
  // The hexadecimal digits form one 32-bit number read as aabbggrr. "12zz" stops after 12, which
  // lands in the lowest byte, red. Nine digits keep the low 32 bits, so the leading 1 of 1ff0000ff
  // is lost. Leading blanks and 0x are accepted, but a full-width space is not a blank.
  const row rows[] = {
      {u"ff0000ff", true, {255, 0, 0, 255}, "ff0000ff"},
      {u"7f00ff00", true, {0, 255, 0, 127}, "7f00ff00"},
      {u"ff0000", true, {0, 0, 255, 0}, "00ff0000"},  // six digits: transparent blue
      {u"  0xFFffFFff", true, {255, 255, 255, 255}, "ffffffff"},
      {u"12zz", true, {0x12, 0, 0, 0}, "00000012"},
      {u"1ff0000ff", true, {255, 0, 0, 255}, "ff0000ff"},  // wraps to 32 bits
      {u"", false, unchanged, nullptr},
      {u"zz", false, unchanged, nullptr},
      {u"\u3000ff", false, unchanged, nullptr},
      {nullptr, false, unchanged, nullptr},
  };
  for (const auto& r : rows) {
    color c = unchanged;
    EXPECT_EQ(parse_color(c, r.text), r.result) << (r.text ? to_utf8(r.text) : "null");
    EXPECT_TRUE(same_color(c, r.value)) << (r.text ? to_utf8(r.text) : "null");
    if (r.written) { EXPECT_EQ(s8(format_color(c)), r.written); }
  }
}

TEST(ValueForms, ItemIconStatesAreWordsInBitOrder) {
  struct row {
    const char16_t* text;
    int32_t bits;
  };
  // The bits are open 1, closed 2, error 4, fetching0 8, fetching1 16 and fetching2 32. "error
  // fetching2 OPEN" gives 4 + 32 = 36 because the word in the wrong case is ignored, and the two
  // words split by a line break give 8 + 16 = 24.
  const row rows[] = {{u"open closed", 3},      {u"closed open", 3}, {u"bogus", 0},          {u"", 0},
                      {u"  \t ", 0},             {u"error fetching2 OPEN", 36}, {u"fetching0\nfetching1", 24}};
  for (const auto& r : rows) {
    // Starts at -1 to show that an empty or unknown text stores 0, whereas null below leaves the
    // target alone.
    int32_t bits = -1;
    EXPECT_TRUE(parse_item_icon_mode(bits, r.text));
    EXPECT_EQ(bits, r.bits) << to_utf8(r.text);
  }
  int32_t bits = 5;
  EXPECT_FALSE(parse_item_icon_mode(bits, nullptr));
  EXPECT_EQ(bits, 5);
  // The words come out in the order of the bits, whatever order they were read in.
  EXPECT_EQ(s8(format_item_icon_mode(3)), "open closed");
  EXPECT_EQ(s8(format_item_icon_mode(63)), "open closed error fetching0 fetching1 fetching2");
  EXPECT_EQ(s8(format_item_icon_mode(0)), "");
}

TEST(ValueForms, CoordinateTuplesRead) {
  struct row {
    const char16_t* text;
    bool result;
    size_t points;
  };
  const row rows[] = {
      {u"139.5,35.25", true, 1},
      {u"139.5,35.25,10 140,36", true, 2},
      {u"\n  139.5,35.25,10\n\t140,36,-5  \n", true, 2},
      {u"139.5, 35.25", false, 0},        // a blank after a comma
      {u"1,2,3,4", false, 1},             // a fourth number: the first point stays
      {u"1,2,3 x", false, 1},
      {u"1,2\u30003,4", false, 0},         // full-width space: nothing appended
      {u"139.5", false, 0},
      {u"", false, 0},
      {u"   ", false, 0},
      {u"nan,inf", false, 0},
      {u"1,2,", false, 0},
      {u",", false, 0},
  };
  for (const auto& r : rows) {
    // Needs a new line for each row, because the reader appends to what the line holds.
    latlonalt_line_t line;
    EXPECT_EQ(parse_coordinates(line, r.text), r.result) << to_utf8(r.text);
    // A false result does not mean an empty line: points completed before the bad part stay, so a
    // caller that must not use them has to clear the line.
    EXPECT_EQ(line.size(), r.points) << to_utf8(r.text);
  }
  latlonalt_line_t line;
  EXPECT_FALSE(parse_coordinates(line, nullptr));
  ASSERT_TRUE(parse_coordinates(line, u"139.5,35.25"));
  // The text gives longitude first. Altitude is not an angle, so it is not scaled, and it is 0
  // when left out.
  EXPECT_DOUBLE_EQ(line[0].lon, 139.5 * kDeg);
  EXPECT_DOUBLE_EQ(line[0].lat, 35.25 * kDeg);
  EXPECT_EQ(line[0].alt, 0);
  // A line that already holds points keeps them and reads true on an empty text.
  EXPECT_TRUE(parse_coordinates(line, u""));
}

TEST(ValueForms, CoordinatesAreNormalised) {
  latlonalt_line_t line;
  ASSERT_TRUE(parse_coordinates(line, u"190,95,1 -190,-95,2"));
  // Longitude wraps by a full turn, 190 - 360 = -170, while latitude is clamped, 95 to 90. The
  // wrap's arithmetic may cost a last digit, hence the small tolerance.
  EXPECT_NEAR(line[0].lon, -170 * kDeg, 1e-15);
  EXPECT_DOUBLE_EQ(line[0].lat, 90 * kDeg);
  EXPECT_NEAR(line[1].lon, 170 * kDeg, 1e-15);
  EXPECT_DOUBLE_EQ(line[1].lat, -90 * kDeg);
}

TEST(ValueForms, CoordinatesWriteTuplesAndCloseRings) {
  // The fields are latitude, longitude, altitude, the reverse of the text's first two, so the
  // second point is written 1,0,5.
  latlonalt_line_t open{{0, 0, 0}, {0, 1 * kDeg, 5}, {1 * kDeg, 1 * kDeg, 0}};
  EXPECT_EQ(s8(format_coordinates(open, false, false)), "0,0,0\n1,0,5\n1,1,0");
  // The first flag closes the ring by repeating the first point, and the second limits the output
  // to the first tuple.
  EXPECT_EQ(s8(format_coordinates(open, true, false)), "0,0,0\n1,0,5\n1,1,0\n0,0,0");
  EXPECT_EQ(s8(format_coordinates(open, false, true)), "0,0,0");
  // The close test looks at the line's last point even with one tuple written.
  EXPECT_EQ(s8(format_coordinates(open, true, true)), "0,0,0\n0,0,0");
  latlonalt_line_t closed{{0, 0, 0}, {0, 1 * kDeg, 0}, {0, 0, 0}};
  // The line already ends on its first point, so closing it adds nothing.
  EXPECT_EQ(s8(format_coordinates(closed, true, false)), "0,0,0\n1,0,0\n0,0,0");
  EXPECT_EQ(s8(format_coordinates({}, true, false)), "");

  // Written tuples read back to the same radians.
  latlonalt_line_t read;
  latlonalt_line_t exact{{35.681236 * kDeg, 139.767125 * kDeg, 12.5}, {-33.8 * kDeg, -70.25 * kDeg, -3}};
  ASSERT_TRUE(parse_coordinates(read, format_coordinates(exact, false, false).GetString()));
  ASSERT_EQ(read.size(), 2u);
  // Compared exactly, since the writer must give enough digits for the reader to arrive at the
  // very same radians.
  EXPECT_EQ(read[0], exact[0]);
  EXPECT_EQ(read[1], exact[1]);
}

// Degrees typed or read are written back as they were, not as their trip
// through radians left them ("35.68960000000001"); any held value reads
// back to itself.
TEST(ValueForms, NumbersAreWrittenInTheFewestDigitsThatReadBack) {
  struct row {
    double lat, lon, alt;
    const char* written;
  } rows[] = {
      {35.6896, 139.6917, 0, "139.6917,35.6896,0"},            // 35.689600000000006 after the trip
      {-33.8, -70.25, 12.5, "-70.25,-33.8,12.5"},
      {0.1, 1e-5, 0.1 + 0.2, "1e-05,0.1,0.30000000000000004"},  // the altitude is held as it is
      {90, 180, -3, "180,90,-3"},
  };
  for (const row& r : rows) {
    const latlonalt_line_t line{{r.lat * kDeg, r.lon * kDeg, r.alt}};
    EXPECT_EQ(s8(format_coordinates(line, false, false)), r.written);
    // Cuts the latitude out from between the first and last comma, 35.6896 in the first row, so
    // format_angle must choose the same digits as the coordinate writer.
    EXPECT_EQ(s8(format_angle(r.lat * kDeg)), std::string(r.written).substr(std::string(r.written).find(',') + 1,
                                                                           std::string(r.written).rfind(',') -
                                                                               std::string(r.written).find(',') - 1));
  }
  // Radians of no short decimal read back through a correct reader of
  // numbers to themselves, or to their neighbour where no decimal degrees
  // multiply to them.
  const auto same_or_next = [](double read, double held) { return read == held || std::nextafter(read, held) == held; };
  // from_chars rounds correctly and ignores the locale, so this check does not depend on the KML
  // number reader.
  const auto number = [](const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  };
  int longest = 0;
  // About 500 values between -3.1 and 3.1. Halving them for the latitude keeps it within a quarter
  // turn, and the longitude stays within half a turn.
  for (double radians = -3.1; radians < 3.1; radians += 0.0123456789) {
    const std::string text = s8(format_coordinates({{radians / 2, radians, radians * 1000}}, false, false));
    const std::size_t first = text.find(','), second = text.rfind(',');
    EXPECT_TRUE(same_or_next(number(text.substr(0, first)) * kDeg, radians)) << text;
    EXPECT_TRUE(same_or_next(number(text.substr(first + 1, second - first - 1)) * kDeg, radians / 2)) << text;
    // The altitude makes no trip through degrees, so it must come back exactly.
    EXPECT_EQ(number(text.substr(second + 1)), radians * 1000) << text;
    // The position of the first comma is the length of the longitude's text.
    longest = std::max(longest, int(first));
  }
  EXPECT_LE(longest, 19);  // a sign, three digits, the point and fifteen digits
}

TEST(ValueForms, HostileTextsNeverThrowAndNeverReadPastTheText) {
  std::u16string million;
  million.reserve(1000000 * 6);
  // Each tuple is six characters with its blank, which is what the reserve above multiplies by.
  for (int i = 0; i < 1000000; ++i) million += u"1,2,3 ";
  std::u16string huge_exponent = u"1e" + std::u16string(5000, u'9');
  std::u16string long_digits(100000, u'7');
  const std::u16string texts[] = {
      u"", u"   ", u"\t\n", huge_exponent, u"nan", u"inf", u"-inf,nan", u"1,2,3,4", u"\u3000", u"1\u3000",
      long_digits, long_digits + u"," + long_digits, u"0x", u"-", u"+", u"e5", u"1e", u"1e+", u".", u"-.e",
      std::u16string(u"1,2") + u'\0' + u"3,4", million,
  };
  for (const auto& t : texts) {
    // The readers take a null-terminated pointer, so the text with a null inside it ends for them
    // after "1,2".
    const char16_t* p = t.c_str();
    bool b;
    int32_t i;
    double d;
    float f;
    color c;
    // The results are not compared; the point is that each reader returns on each text, and an
    // exception would fail the test.
    parse_boolean(b, p);
    parse_integer(i, p);
    parse_double(d, p);
    parse_float(f, p);
    parse_angle180(d, p);
    parse_angle90(d, p);
    parse_angle360(d, p);
    parse_anglepos90(d, p);
    parse_altitude_mode(i, p);
    parse_color(c, p);
    parse_units(i, p);
    parse_item_icon_mode(i, p);
    latlonalt_line_t line;
    parse_coordinates(line, p);
    // Points kept from a partly bad text must be fit for the number writer too.
    for (const auto& q : line) (void)format_double(q.lon);
  }
  latlonalt_line_t line;
  // Parsed once more to check the result: a long valid text must give up none of its points.
  EXPECT_TRUE(parse_coordinates(line, million.c_str()));
  EXPECT_EQ(line.size(), 1000000u);
}

}  // namespace

}  // namespace value_forms_test
