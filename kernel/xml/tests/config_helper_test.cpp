// Two-way configuration access: one routine writes every kind and reads it
// back; defaults, found flags and the read-only fallback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "kernel/foundation/xbuffer.h"
#include "kernel/xml/config_helper.h"
#include "kernel/xml/tests/value_equality.h"

namespace config_helper_test {

using namespace Kelo;
using namespace Kelo::xml;

namespace {

// Checks CConfigHelper, whose io routines write a variable into a configuration or read it back,
// depending on the flag given at construction. A single table of kinds is expanded twice, first as
// writes and then as reads of the same in-memory document, so the write pass has to come first.
// The other tests parse small texts through load and cover a second configuration as fallback,
// writes that have nowhere to go, times checked against a format, and the alpha that a three-part
// colour leaves alone. This factor turns the table's degrees into the radians that the angle types
// hold.
constexpr double kDeg = std::numbers::pi / 180.0;

std::string s8(const CKeloString& s) { return to_utf8(s); }

// Returns void because a fatal gtest assertion leaves the function with a plain return. A failed
// parse therefore ends only this helper; the calling test is marked as failed but runs on.
void load(CConfiguration& conf, const std::string& text) {
  xbuffer b;
  b.append(text.data(), text.size());
  ASSERT_TRUE(conf.loadDocument(b, nullptr, u"conf"));
}

using kelo_test::eq;

// Every io kind: the value written, the variable's value before the read
// (the default of the form without one), and the text stored.
#define KELO_IO_KINDS(X)                                                                                       \
  X(PathName, pathname, pathname(u"data\\a.xml"), pathname(), "data\\a.xml")                                   \
  X(Url, pathname, pathname(u"http://example.com/a"), pathname(), "http://example.com/a")                      \
  X(Bool, bool, true, false, "true")                                                                           \
  X(Char, char, char(-7), char(0), "-7")                                                                       \
  X(SChar, signed char, -128, 0, "-128")                                                                       \
  X(UChar, unsigned char, 200, 0, "200")                                                                       \
  X(Short, short, -300, 0, "-300")                                                                             \
  X(UShort, unsigned short, 60000, 0, "60000")                                                                 \
  X(Int, int, -5, 0, "-5")                                                                                     \
  X(UInt, unsigned, 4000000000u, 0u, "4000000000")                                                             \
  X(Long, int32_t, std::numeric_limits<int32_t>::min(), 0, "-2147483648")                                      \
  X(ULong, uint32_t, 7u, 0u, "7")                                                                              \
  X(Int64, int64_t, -9000000000ll, 0, "-9000000000")                                                           \
  X(UInt64, uint64_t, 18000000000000000000ull, 0u, "18000000000000000000")                                     \
  X(Float, float, 2.5f, 0.f, "2.5")                                                                            \
  X(Double, double, 0.125, 0.0, "0.125")                                                                       \
  X(Color, uint32_t, 0x00ff8000u, 0u, "0,128,255")                                                             \
  X(Color3ub, color_3<unsigned char>, (color_3<unsigned char>{4, 5, 6}), {}, "4,5,6")                          \
  X(Color4ub, color_4<unsigned char>, (color_4<unsigned char>{4, 5, 6, 7}), {}, "4,5,6,7")                     \
  X(Color4RGB, color_4<unsigned char>, (color_4<unsigned char>{4, 5, 6, 99}), (color_4<unsigned char>{0, 0, 0, 99}), \
    "4,5,6") /* alpha comes from the default */                                                                \
  X(Color3f, color_3<float>, (color_3<float>{0.5f, 0.f, 1.f}), {}, "0.5,0,1")                                  \
  X(Color4f, color_4<float>, (color_4<float>{0.5f, 0.f, 1.f, 0.75f}), {}, "0.5,0,1,0.75")                     \
  X(LineStyle, shape_line_style, (shape_line_style{3, 4, {1, 2, 3, 4}}), {}, "3,4,1,2,3,4")                    \
  X(FillStyle, shape_fill_style, (shape_fill_style{1, 5, {1, 2, 3, 4}}), {}, "1,5,1,2,3,4")                    \
  X(LatLon, latlon, latlon(35 * kDeg, 135 * kDeg), {}, "35,135")                                               \
  X(LatLonAlt, latlonalt, latlonalt(-35 * kDeg, 135 * kDeg, -2.5), {}, "-35,135,-2.5")                         \
  X(Angle2d, angle_2<double>, angle_2<double>{45 * kDeg}, {}, "45")                                            \
  X(Degree2d, degree_2<double>, degree_2<double>{-12.5}, {}, "-12.5")                                          \
  X(CoordinateSystem, CoordinateSystem, CoordinateSystem(cs_proj_utm_n, 54), CoordinateSystem(), "")           \
  X(Point, point2i, (point2i{1, -2}), {}, "1,-2")                                                              \
  X(Size, size2i, (size2i{3, 4}), {}, "3,4")                                                                   \
  X(Point2d, point_2<double>, (point_2<double>{0.5, 1e-9}), {}, "0.5,1e-09")                                   \
  X(Guid, GUID, (GUID{0xabcdef01, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}), {}, "abcdef01-0002-0003-0405-060708090a0b")

// A new kind needs just a new row in the table, since both passes are generated from it. Values
// with commas inside braces are wrapped in parentheses there, because the preprocessor splits
// macro arguments at commas that no parentheses enclose.
TEST(ConfigHelper, EveryKindWritesAndReadsBack) {
  CConfiguration conf;
  load(conf, "<conf/>");
  {
    // The writing helper lives in its own block and is gone before the reading one is made, so the
    // values can pass between them only through conf.
    CConfigHelper out(conf, true);
    EXPECT_TRUE(out.isWrite());
// The key is built by joining literals: u"k" next to "Bool" becomes u"kBool". Every kind thus has
// its own element under s, and no row can overwrite another.
#define KELO_WRITE(NAME, T, VALUE, INIT, TEXT) \
  {                                            \
    T v = VALUE;                               \
    EXPECT_TRUE(out.io##NAME(u"s", u"k" #NAME, v)) << #NAME; \
  }
    // The stored text fixes the part order as well as the value. The Color row writes 0x00ff8000
    // as 0,128,255, lowest byte first: 0x00 is 0, 0x80 is 128 and 0xff is 255.
    KELO_IO_KINDS(KELO_WRITE)
#undef KELO_WRITE
  }
  CConfigHelper in(conf, false);
  EXPECT_FALSE(in.isWrite());
// Reads twice per kind. The first read has no default argument and starts from INIT, which matters
// for Color4RGB: the text 4,5,6 joins the 99 already in the variable to equal the written value.
// The second asks for a key that does not exist, with the variable preset to VALUE, so a call that
// returned false without storing the default would fail the comparison. A row with an empty TEXT
// skips the check of the stored text.
#define KELO_READ(NAME, T, VALUE, INIT, TEXT)                                           \
  {                                                                                     \
    SCOPED_TRACE(#NAME);                                                                \
    if (*TEXT) {                                                                        \
      EXPECT_EQ(s8(conf.getString(u"s", u"k" #NAME, u"")), std::string(TEXT));          \
    }                                                                                   \
    const T written = VALUE;                                                            \
    T v = INIT;                                                                         \
    EXPECT_TRUE(in.io##NAME(u"s", u"k" #NAME, v));                                      \
    EXPECT_TRUE(eq(v, written));                                                        \
    const T def = INIT;                                                                 \
    T missing = VALUE;                                                                  \
    EXPECT_FALSE(in.io##NAME(u"s", u"none", missing, def));                             \
    EXPECT_TRUE(eq(missing, def));                                                      \
  }
  KELO_IO_KINDS(KELO_READ)
#undef KELO_READ
}

// The lookup is decided key by key: the second configuration steps in when the first has no usable
// value, not just when the element is absent. The returned flag tells whether either of them
// supplied the value.
TEST(ConfigHelper, FallbackSuppliesWhatTheFirstLacks) {
  CConfiguration first, second, empty;
  load(first, "<conf><s><own>1</own><bad>abc</bad><blank></blank></s></conf>");
  load(second, "<conf><s><own>2</own><bad>3</bad><blank>4</blank><only>5</only></s><t/></conf>");
  // The order of the arguments sets the priority, first before second, and the last one selects
  // reading.
  CConfigHelper h(first, second, false);

  struct read_case {
    const char16_t* key;
    bool found;
    int value;
  };
  const read_case cases[] = {
      {u"own", true, 1},     // the first wins
      {u"bad", true, 3},     // unparsable in the first: as if missing
      {u"blank", true, 4},   // empty in the first
      {u"only", true, 5},
      {u"none", false, -1},  // missing in both: the default
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(s8(CKeloString(c.key)));
    // 42 is neither a stored value nor the default, so a variable that the call left untouched
    // cannot pass for a correct result.
    int v = 42;
    EXPECT_EQ(h.ioInt(u"s", c.key, v, -1), c.found);
    EXPECT_EQ(v, c.value);
  }
  EXPECT_TRUE(bool(h.selectNode(u"t")));          // from the fallback
  EXPECT_TRUE(bool(h.selectNode(u"s", u"only")));
  // Both documents contain s/own, so finding some node would prove little. Comparing with the node
  // taken from first shows which document it came from.
  EXPECT_EQ(h.selectNode(u"s", u"own"), first.selectNode(u"s", u"own"));
  EXPECT_FALSE(bool(h.selectNode(u"u")));

  // A fallback without a document is not consulted.
  CConfigHelper alone(first, empty, false);
  // The key only exists in second, which this helper was not given, so the default 9 must arrive
  // and the flag must be false.
  int v = 0;
  EXPECT_FALSE(alone.ioInt(u"s", u"only", v, 9));
  EXPECT_EQ(v, 9);
  EXPECT_FALSE(bool(alone.selectNode(u"t")));
}

// In write mode the result says nothing about whether a value was stored: it is true even where
// there is no place to store it. Callers that need to know have to look in the configuration.
TEST(ConfigHelper, WritingTouchesOnlyTheFirstAndAlwaysSucceeds) {
  CConfiguration first, second;
  load(first, "<conf/>");
  load(second, "<conf><s><k>2</k></s></conf>");
  // The whole text is kept for comparison, so that any change to the fallback shows, not just one
  // to the key being written.
  const std::string before = second.document().to_own_text();
  CConfigHelper h(first, second, true);
  int v = 7;
  // The fallback already holds 2 for this key. The 7 must go to first all the same, and the
  // variable must come back unchanged.
  EXPECT_TRUE(h.ioInt(u"s", u"k", v, 0));
  EXPECT_EQ(v, 7);
  EXPECT_EQ(first.getInt(u"s", u"k", 0), 7);
  EXPECT_EQ(second.document().to_own_text(), before);

  // No root element to write under, or no document at all: still reported
  // as done.
  CConfiguration rootless;
  load(rootless, "<conf/>");
  // Taking out the root leaves a configuration that has a document but no element to put a section
  // under. That differs from none, which was never loaded.
  rootless.document().as_node().remove_child(rootless.document().root_element());
  CConfiguration none;
  // Both targets must accept the call and report true, and the lookup afterwards shows that 1.5
  // was not stored.
  for (CConfiguration* target : {&rootless, &none}) {
    CConfigHelper w(*target, true);
    double d = 1.5;
    EXPECT_TRUE(w.ioDouble(u"s", u"k", d, 0.0));
    EXPECT_FALSE(bool(target->selectNode(u"s", u"k")));
  }
}

// Reading a time can fail although the text parses, because the format number also says which
// components must be present. A refused text gives the default and false, just like a missing key.
TEST(ConfigHelper, TimesNeedEveryComponentOfTheFormat) {
  constexpr dtfmt kDateTime = 2;  // YYYY/MM/DD hh:mm:ss
  constexpr dtfmt kDate = 6;      // YYYY/MM/DD
  CConfiguration conf;
  load(conf, "<conf><s><date>2024/05/06</date><full>2024/05/06 07:08:09</full><junk>soon</junk></s></conf>");
  CConfigHelper h(conf, false);
  systime full;
  // The expected times come from systime's own parser with the same bias as the reads, so they are
  // equal only if the helper passes the bias on. A negative result would mean that the text was
  // not understood.
  ASSERT_GE(full.parse(u"2024/05/06 07:08:09", hours(-9)), 0);
  systime date_only;
  ASSERT_GE(date_only.parse(u"2024/05/06", hours(-9)), 0);
  const systime def(milliseconds(123));

  struct time_case {
    const char16_t* key;
    dtfmt format;
    bool found;
    // Null stands for a time value of 0. It is used for the row where the text has no time in it
    // but is accepted anyway.
    const systime* expected;
  };
  const time_case cases[] = {
      {u"full", kDateTime, true, &full},
      {u"date", kDateTime, false, &def},       // a date without a time is refused
      {u"date", kDate, true, &date_only},
      {u"full", kDate, true, &full},           // more components than asked is fine
      {u"junk", kDate, false, &def},
      {u"junk", 99, true, nullptr},            // no flags required: any text, time 0
      {u"none", kDate, false, &def},
  };
  for (const time_case& c : cases) {
    SCOPED_TRACE(s8(CKeloString(c.key)) + " format " + std::to_string(c.format));
    // The start value 77 differs from the default 123 and from 0, so each outcome can be told from
    // a variable that was not assigned.
    systime v(milliseconds(77));
    EXPECT_EQ(h.ioSysTime(u"s", c.key, v, hours(-9), c.format, def), c.found);
    EXPECT_EQ(v.value(), c.expected ? c.expected->value() : 0);
  }

  // Written in the format with the bias, read back equal.
  CConfigHelper w(conf, true);
  // A copy is passed because the io routines take a variable they may change, and full is still
  // needed for the last comparison.
  systime t = full;
  EXPECT_TRUE(w.ioSysTime(u"s", u"written", t, hours(-9), kDateTime));
  EXPECT_EQ(s8(conf.getString(u"s", u"written", u"")), "2024/05/06 07:08:09");
  systime back(milliseconds(0));
  // The reading helper h was made before this value was written. It finds the value because it
  // works on conf itself and not on a snapshot.
  EXPECT_TRUE(h.ioSysTime(u"s", u"written", back, hours(-9), kDateTime));
  EXPECT_EQ(back.value(), full.value());
}

// Without a default argument, the fourth part comes from the variable. The text 10,20,30 replaces
// 1, 2 and 3, while 128 stays.
TEST(ConfigHelper, Color4RGBKeepsTheVariablesAlpha) {
  CConfiguration conf;
  load(conf, "<conf><s><c>10,20,30</c></s></conf>");
  CConfigHelper h(conf, false);
  color_4<unsigned char> c = {1, 2, 3, 128};
  EXPECT_TRUE(h.ioColor4RGB(u"s", u"c", c));
  EXPECT_TRUE(eq(c, color_4<unsigned char>{10, 20, 30, 128}));
}

}  // namespace

}  // namespace config_helper_test
