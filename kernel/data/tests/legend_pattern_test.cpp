// Legend patterns and legend values: item order, reading value texts, lookups
// under the three boundary rules, blending, copies and equality.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "kernel/data/legend_pattern.h"
#include "kernel/data/legend_value.h"
#include "kernel/foundation/message_box.h"

namespace legend_pattern_test {

using namespace Kelo;

namespace {

using color = CLegendPatternImpl::color_type;
// Note that black has alpha 0, so a blend towards it must be checked in the alpha as well.
constexpr color red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 0};
// Passed as the default in colour lookups. No pattern here uses this colour, so getting it back
// means that the lookup found nothing.
constexpr color none{1, 2, 3, 4};

bool same(const color& a, const color& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}
::testing::AssertionResult color_is(const color& got, const color& want) {
  if (same(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << int(got.red) << "," << int(got.green) << "," << int(got.blue)
                                       << "," << int(got.alpha) << " want " << int(want.red) << ","
                                       << int(want.green) << "," << int(want.blue) << "," << int(want.alpha);
}

// The value type has to be set before items are appended: append reads the value text by that
// type, and a later change of type clears the values.
legend_pattern_ptr make(KeloLegendValueType type, KeloLegendBoundary boundary) {
  legend_pattern_ptr p(new CLegendPatternImpl);
  p->set_value_type(type);
  p->set_boundary(boundary);
  return p;
}

std::u16string value_text(const CLegendPatternImpl& p, size_t i) {
  CKeloString s;
  p.get_value(i, s, false);
  return std::u16string(s.GetString());
}

}  // namespace

TEST(LegendPattern, NewPatternAndLegendCount) {
  CLegendPatternImpl p;
  EXPECT_EQ(p.get_boundary(), 1);
  EXPECT_EQ(p.get_value_type(), legend_value_none);
  EXPECT_EQ(p.size(), 0u);
  EXPECT_EQ(p.legend_count(), 0u);
  p.set_value_type(legend_value_int32);
  p.append(u"1", u"", red, 0);
  // Under boundary 1 an entry is a range between two items, so a single item makes none. Under
  // boundary 0 the item is an entry by itself and the count becomes 1.
  EXPECT_EQ(p.legend_count(), 0u);
  p.set_boundary(0);
  EXPECT_EQ(p.legend_count(), 1u);
}

TEST(LegendPattern, AppendKeepsItemOrder) {
  auto p = make(legend_value_int32, 1);
  // append returns the position where the item was inserted, not a lasting handle. 30 goes to 0,
  // then 10 goes in front of it at 0, then 20 between them at 1. Positions returned earlier may be
  // out of date after another append.
  EXPECT_EQ(p->append(u"30", u"", red, 0), 0u);
  EXPECT_EQ(p->append(u"10", u"", red, 0), 0u);
  EXPECT_EQ(p->append(u"20", u"", red, 0), 1u);
  // The last argument is the value class. Class 1 sorts behind all ordinary values and class -1 in
  // front of them; both are given an empty value text here.
  EXPECT_EQ(p->append(u"", u"", red, 1), 3u);
  EXPECT_EQ(p->append(u"", u"", red, -1), 0u);
  ASSERT_EQ(p->size(), 5u);
  EXPECT_EQ(p->get_value_class(0), -1);
  EXPECT_EQ(value_text(*p, 1), u"10");
  EXPECT_EQ(value_text(*p, 2), u"20");
  EXPECT_EQ(value_text(*p, 3), u"30");
  EXPECT_EQ(p->get_value_class(4), 1);
  EXPECT_EQ(value_text(*p, 4), u"");
  // Styles given by colour: line codes 0 and 1, fill codes 0 and 0.
  shape_line_style line{};
  shape_fill_style fill{};
  ASSERT_TRUE(p->get_line_style(1, line));
  ASSERT_TRUE(p->get_fill_style(1, fill));
  EXPECT_EQ(line.code2, 1);
  EXPECT_EQ(fill.code2, 0);
  // The position equal to the size is already outside; the call returns false.
  EXPECT_FALSE(p->get_line_style(5, line));
}

TEST(LegendPattern, ValueTextsByType) {
  // back is the text expected when the stored value is written out again; it is null for texts
  // that must be refused. Numbers that don't fit their type are refused rather than wrapped, for
  // example -1 as uint32 or 128 as int8.
  struct {
    KeloLegendValueType type;
    const char16_t* text;
    bool ok;
    const char16_t* back;
  } cases[] = {
      {legend_value_int32, u"abc", false, nullptr},      {legend_value_uint8, u"300", false, nullptr},
      {legend_value_uint32, u"-1", false, nullptr},      {legend_value_int32, u" 12 ", true, u"12"},
      {legend_value_int8, u"-128", true, u"-128"},       {legend_value_int8, u"128", false, nullptr},
      {legend_value_uint16, u"65535", true, u"65535"},   {legend_value_int16, u"-32769", false, nullptr},
      {legend_value_int64, u"-9223372036854775808", true, u"-9223372036854775808"},
      {legend_value_uint64, u"18446744073709551615", true, u"18446744073709551615"},
      {legend_value_float, u"0.1234567", true, u"0.123457"}, {legend_value_float, u"1e39", false, nullptr},
      {legend_value_double, u"0.1", true, u"0.1"},       {legend_value_double, u"1e999", false, nullptr},
      {legend_value_string, u"", true, u""},             {legend_value_string, u"Abc", true, u"Abc"},
      {legend_value_char, u"x", true, u"x"},             {legend_value_char, u"xy", false, nullptr},
      {legend_value_none, u"anything", true, u""},
  };
  for (const auto& c : cases) {
    auto p = make(c.type, 0);
    const size_t at = p->append(c.text, u"", red, 0);
    if (!c.ok) {
      // SIZE_MAX is the failure result, and the pattern is left without a new item. Callers have
      // to check for it before using the result as a position.
      EXPECT_EQ(at, SIZE_MAX) << int(c.type) << " " << to_utf8(c.text);
      EXPECT_EQ(p->size(), 0u);
      continue;
    }
    ASSERT_EQ(at, 0u) << int(c.type) << " " << to_utf8(c.text);
    // The text that comes back need not be the text that went in: blanks around 12 are gone,
    // 0.1234567 has been shortened to six digits, and a pattern without a value type gives an
    // empty text.
    EXPECT_EQ(value_text(*p, 0), c.back) << int(c.type);
  }
  // The largest finite values have an empty text form.
  auto f = make(legend_value_float, 0);
  f->append(u"3.40282347e+38", u"", red, 0);
  EXPECT_EQ(value_text(*f, 0), u"");
  auto d = make(legend_value_double, 0);
  d->append(u"1.7976931348623157e308", u"", red, 0);
  EXPECT_EQ(value_text(*d, 0), u"");
}

TEST(LegendPattern, LookupsUnderTheBoundaries) {
  for (int boundary : {0, 1, 2}) {
    // A range is known by the position of its upper item. Boundary 0 wants an equal value,
    // boundary 1 includes the lower end of a range and boundary 2 the upper end. Key 10 therefore
    // gives 1, 2 and 1: the item itself, the range from 10 to 20, and the range from 0 to 10.
    auto p = make(legend_value_int32, boundary);
    p->append(u"0", u"zero", red, 0);
    p->append(u"10", u"ten", green, 0);
    p->append(u"20", u"twenty", blue, 0);
    struct {
      int key;
      // 99 is the default passed to the lookup and means no match. Key 0 has none under boundary
      // 2, and key 20 none under boundary 1, since there the outermost item is the open end.
      size_t want[3];  // by boundary
    } cases[] = {{5, {99, 1, 1}}, {10, {1, 2, 1}}, {20, {2, 99, 2}}, {-1, {99, 99, 99}}, {0, {0, 1, 99}},
                 {21, {99, 99, 99}}};
    for (const auto& c : cases)
      EXPECT_EQ(p->get_value_index(c.key, 99), c.want[boundary]) << "boundary " << boundary << " key " << c.key;
  }
  auto p = make(legend_value_int32, 3);
  p->append(u"0", u"", red, 0);
  // Boundary 3 has no matching rule, so even an equal value gives the default.
  EXPECT_EQ(p->get_value_index(0, 99), 99u);
  // Duplicates: the first one answers.
  auto dup = make(legend_value_int32, 0);
  dup->append(u"0", u"a", red, 0);
  // Equal values are both kept; append does not replace the first.
  dup->append(u"0", u"b", green, 0);
  EXPECT_EQ(dup->get_value_index(0, 99), 0u);
}

TEST(LegendPattern, KeyTypeMustMatchValueType) {
  auto f = make(legend_value_float, 0);
  f->append(u"1.5", u"", red, 0);
  EXPECT_EQ(f->get_value_index(1.5f, 9), 0u);
  // The literal 1.5 is a double and the pattern holds floats. Keys are not converted, so the
  // lookup fails although the values are equal.
  EXPECT_EQ(f->get_value_index(1.5, 9), 9u);
  auto s = make(legend_value_string, 1);
  s->append(u"a", u"", red, 0);
  s->append(u"b", u"", red, 0);
  // This string lookup finds nothing under boundary 1. After the change to boundary 0, strings
  // match by equality, with upper and lower case distinct.
  EXPECT_EQ(s->get_value_index(static_cast<const char16_t*>(u"a"), 9), 9u);
  s->set_boundary(0);
  EXPECT_EQ(s->get_value_index(static_cast<const char16_t*>(u"b"), 9), 1u);
  EXPECT_EQ(s->get_value_index(static_cast<const char16_t*>(u"B"), 9), 9u);
  auto u8 = make(legend_value_uint8, 0);
  u8->append(u"200", u"", red, 0);
  EXPECT_EQ(u8->get_value_index(static_cast<unsigned char>(200), 9), 0u);
  // A plain 200 is an int, so it does not match a uint8 pattern. Callers need the cast of the line
  // above.
  EXPECT_EQ(u8->get_value_index(200, 9), 9u);
  auto ch = make(legend_value_char, 0);
  ch->append(u"\u00e9", u"", red, 0);
  EXPECT_EQ(ch->get_value_index(Char_t{u'\u00e9'}, 9), 0u);
  // Every key type answers for its own value type.
  struct {
    KeloLegendValueType type;
    size_t (*ask)(const CLegendPatternImpl&);
  } keys[] = {
      {legend_value_int8, [](const CLegendPatternImpl& p) { return p.get_value_index(static_cast<signed char>(7), 9); }},
      {legend_value_uint8, [](const CLegendPatternImpl& p) { return p.get_value_index(static_cast<unsigned char>(7), 9); }},
      {legend_value_int16, [](const CLegendPatternImpl& p) { return p.get_value_index(static_cast<short>(7), 9); }},
      {legend_value_uint16, [](const CLegendPatternImpl& p) { return p.get_value_index(static_cast<unsigned short>(7), 9); }},
      {legend_value_int32, [](const CLegendPatternImpl& p) { return p.get_value_index(7, 9); }},
      {legend_value_uint32, [](const CLegendPatternImpl& p) { return p.get_value_index(7u, 9); }},
      {legend_value_int64, [](const CLegendPatternImpl& p) { return p.get_value_index(7ll, 9); }},
      {legend_value_uint64, [](const CLegendPatternImpl& p) { return p.get_value_index(7ull, 9); }},
      {legend_value_float, [](const CLegendPatternImpl& p) { return p.get_value_index(7.0f, 9); }},
      {legend_value_double, [](const CLegendPatternImpl& p) { return p.get_value_index(7.0, 9); }},
      {legend_value_string, [](const CLegendPatternImpl& p) { return p.get_value_index(static_cast<const char16_t*>(u"7"), 9); }},
      {legend_value_char, [](const CLegendPatternImpl& p) { return p.get_value_index(Char_t{u'7'}, 9); }},
  };
  // Tries every key type on every listed value type. Just the pairs of equal type may find the
  // item at position 0; the others must return the default 9.
  for (const auto& k : keys)
    for (const auto& other : keys) {
      auto p = make(other.type, 0);
      p->append(u"7", u"", red, 0);
      EXPECT_EQ(k.ask(*p), k.type == other.type ? 0u : 9u) << int(k.type) << " on " << int(other.type);
    }
}

TEST(LegendPattern, NaNKeys) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int boundary : {1, 2}) {
    auto p = make(legend_value_double, boundary);
    p->append(u"0", u"", red, 0);
    p->append(u"10", u"", green, 0);
    // Comparisons with NaN are false, so it must not end up in the range from 0 to 10 under either
    // rule.
    EXPECT_EQ(p->get_value_index(nan, 9), 9u);
    p->append(u"", u"", blue, 1);
    // Once there is a class 1 item, NaN is answered by it: position 2, behind the items 0 and 10.
    EXPECT_EQ(p->get_value_index(nan, 9), 2u);
  }
  auto p = make(legend_value_double, 0);
  p->append(u"0", u"", red, 0);
  EXPECT_EQ(p->get_value_index(nan, 9), 9u);
}

TEST(LegendPattern, ColoursAndBlending) {
  const color A = red, B = green, C = blue, D{10, 20, 30, 40};
  // Under boundary 2 the items make the ranges up to 0, above 0 to 100, and above 100. The class
  // -1 and class 1 items stand at the open ends.
  auto p = make(legend_value_double, 2);
  p->append(u"", u"", A, -1);
  p->append(u"0", u"", B, 0);
  p->append(u"100", u"", C, 0);
  p->append(u"", u"", D, 1);
  p->set_interpolation(true);
  // No distance can be measured from an open end. A key below 0 gets the pure colour of the class
  // -1 item, and 500 the pure colour of the class 1 item.
  EXPECT_TRUE(color_is(p->get_value_color(-5.0, none), A));
  // 50 is half way from 0 to 100, so green and blue are both 127.5, cut to 127. At 25 the ratio is
  // 0.25: green is 191.25, cut to 191, and blue 63.75, cut to 63.
  EXPECT_TRUE(color_is(p->get_value_color(50.0, none), color{0, 127, 127, 255}));
  EXPECT_TRUE(color_is(p->get_value_color(100.0, none), C));
  EXPECT_TRUE(color_is(p->get_value_color(500.0, none), D));
  EXPECT_TRUE(color_is(p->get_value_color(25.0, none), color{0, 191, 63, 255}));
  p->set_interpolation(false);
  // Without interpolation the key gets the colour of the upper item of its range, not of the
  // nearest one.
  EXPECT_TRUE(color_is(p->get_value_color(50.0, none), C));
  // A float key on a double pattern finds no entry, so the default colour comes back.
  EXPECT_TRUE(color_is(p->get_value_color(50.0f, none), none));

  // Ratios of the class cases and of integer arithmetic.
  CLegendPatternImpl owner;
  CLegendPatternImpl::value_item lo(&owner), v(&owner), hi(&owner);
  lo.value_class = -1;
  hi.value_class = 1;
  // The arguments are the two ends of a range. Ratio 0 takes the colour of the first and 1 that of
  // the second, which is why an open end always wins against an ordinary value. With both ends
  // open the result is half way.
  EXPECT_EQ(CLegendPatternImpl::calc_ratio(v, hi), 1.0);
  EXPECT_EQ(CLegendPatternImpl::calc_ratio(lo, hi), 0.5);
  EXPECT_EQ(CLegendPatternImpl::calc_ratio(lo, v), 0.0);

  auto u8 = make(legend_value_uint8, 1);
  u8->append(u"0", u"", color{255, 0, 0, 0}, 0);
  u8->append(u"4", u"", black, 0);
  u8->set_interpolation(true);
  // [0, 4) is entry 1; key 2 blends 255 toward 0 at 0.5: truncated to 127.
  EXPECT_TRUE(color_is(u8->get_value_color(static_cast<unsigned char>(2), none), color{127, 0, 0, 0}));
  // Key 1 is a quarter of the way from 0 to 4, leaving three quarters of 255: 191.25, cut to 191.
  EXPECT_TRUE(color_is(u8->get_value_color(static_cast<unsigned char>(1), none), color{191, 0, 0, 0}));

  // Boundary 0: an exact key gets its own colour, after a special item that
  // item's colour, and strings the half-way blend.
  auto exact = make(legend_value_int32, 0);
  exact->append(u"", u"", red, -1);
  exact->append(u"1", u"", green, 0);
  exact->append(u"2", u"", blue, 0);
  exact->set_interpolation(true);
  // Key 1 matches position 1, but the item before it has class -1, so the ratio is 0 and the
  // result is red. Key 2 lies at the end of the step from 1 to 2, ratio 1, and keeps its own blue.
  EXPECT_TRUE(color_is(exact->get_value_color(1, none), red));
  EXPECT_TRUE(color_is(exact->get_value_color(2, none), blue));
  auto words = make(legend_value_string, 0);
  words->append(u"a", u"", color{200, 0, 0, 0}, 0);
  words->append(u"b", u"", color{0, 0, 0, 0}, 0);
  words->set_interpolation(true);
  // Strings have no distance, so the blend from "a" to "b" stands at 0.5 and 200 becomes 100. "a"
  // is the first item with nothing before it to blend from, and keeps its colour.
  EXPECT_TRUE(color_is(words->get_value_color(static_cast<const char16_t*>(u"b"), none), color{100, 0, 0, 0}));
  EXPECT_TRUE(color_is(words->get_value_color(static_cast<const char16_t*>(u"a"), none), color{200, 0, 0, 0}));

  // Styles and texts of the entry.
  shape_line_style line{};
  shape_fill_style fill{};
  auto styled = make(legend_value_int32, 0);
  styled->append(u"5", u"five", shape_line_style{3, 4, red}, shape_fill_style{1, 7, green}, 0);
  EXPECT_TRUE(styled->get_value_line_fill_style(5, line, fill));
  EXPECT_EQ(line.code1, 3);
  EXPECT_EQ(fill.code2, 7);
  EXPECT_EQ(styled->get_value_display_text(5), u"five");
  // A key without an entry gives an empty text here, while the style lookups report the miss by
  // returning false.
  EXPECT_EQ(styled->get_value_display_text(6), u"");
  EXPECT_FALSE(styled->get_value_line_style(6, line));
}

TEST(LegendPattern, FormattedDisplayText) {
  auto p = make(legend_value_int32, 1);
  p->set_unit(u"m");
  p->append(u"10", u"", red, 0);
  p->append(u"20", u"", red, 0);
  CKeloString out(u"unchanged");
  // Under boundary 1 position 0 is the lower end of the first range and has no range of its own.
  // The call fails and must leave the caller's string as it was.
  EXPECT_FALSE(p->get_formatted_display_text(0, out));
  EXPECT_EQ(out, u"unchanged");
  ASSERT_TRUE(p->get_formatted_display_text(1, out));
  // The range mark is fetched from the kernel's texts, so the expected string follows whatever
  // text is in use.
  const CKeloString mark = kernel_text(11, u"rangeMark");
  EXPECT_EQ(std::u16string(out.GetString()), u"10m " + std::u16string(mark.GetString()) + u" 20m");
  p->append(u"", u"", red, -1);
  ASSERT_TRUE(p->get_formatted_display_text(1, out));
  // The class -1 item went in at position 0 and moved 10 to position 1. The range now begins at an
  // item with no value text, so nothing, not even the unit, is written before the mark.
  EXPECT_EQ(std::u16string(out.GetString()), u" " + std::u16string(mark.GetString()) + u" 10m");
  p->modify_display_text(1, u"low");
  ASSERT_TRUE(p->get_formatted_display_text(1, out));
  // A display text set by hand replaces the built one completely, unit included.
  EXPECT_EQ(out, u"low");
  p->set_boundary(0);
  ASSERT_TRUE(p->get_formatted_display_text(2, out));
  // Under boundary 0 an item stands for one value, so the text is that value with its unit. 20 is
  // now at position 2, and 3 is past the end.
  EXPECT_EQ(out, u"20m");
  EXPECT_FALSE(p->get_formatted_display_text(3, out));
}

TEST(LegendPattern, EditingItems) {
  auto p = make(legend_value_string, 0);
  p->append(u"b", u"B", red, 0);
  p->append(u"a", u"A", red, 0);
  p->append(u"c", u"C", red, 0);
  EXPECT_TRUE(p->is_exists(u"c", 0));
  EXPECT_FALSE(p->is_exists(u"d", 0));
  // The items were sorted to a, b, c. Changing a value sorts again and gives b, c, z, so the
  // result is the new position, and position 0 now means "b".
  EXPECT_EQ(p->modify_value(0, u"z", 0), 2u);  // "a" becomes "z" and moves last
  EXPECT_EQ(value_text(*p, 2), u"z");
  EXPECT_TRUE(p->modify_color(0, blue));
  color c{};
  EXPECT_TRUE(p->get_color(0, c));
  EXPECT_TRUE(color_is(c, blue));
  shape_line_style line{};
  p->get_line_style(0, line);
  // modify_color reaches the line style too, not just the colour that get_color returns.
  EXPECT_TRUE(color_is(line.color, blue));
  p->remove(0);
  // A position past the end is ignored. Of b, c, z, the call before it removed "b", which leaves
  // two items.
  p->remove(7);
  EXPECT_EQ(p->size(), 2u);
  EXPECT_EQ(value_text(*p, 0), u"c");

  // A new value type clears every value but keeps texts and styles.
  p->set_value_type(legend_value_string);
  EXPECT_EQ(value_text(*p, 0), u"c");
  p->set_value_type(legend_value_int32);
  EXPECT_EQ(p->size(), 2u);
  EXPECT_EQ(value_text(*p, 0), u"0");
  CKeloString display;
  p->get_display_text(0, display);
  EXPECT_EQ(display, u"C");
  p->clear();
  EXPECT_TRUE(p->empty());
  // clear removes the items but not the value type, so a pattern can be filled again without
  // setting it.
  EXPECT_EQ(p->get_value_type(), legend_value_int32);
}

TEST(LegendPattern, CopyAndEquality) {
  auto p = make(legend_value_float, 2);
  p->set_name(u"depth");
  p->set_unit(u"m");
  p->set_fieldname(u"d");
  p->set_type(4);
  p->append(u"0.1234567", u"", red, 0);
  p->append(u"", u"", green, 1);
  legend_pattern_ptr q(new CLegendPatternImpl);
  p->copy_to(*q);
  // copy_to passes the value through its text, so 0.1234567 arrives as 0.123457. A second copy
  // starts from the rounded value and loses nothing more, which is why q and r are equal.
  EXPECT_EQ(value_text(*q, 0), u"0.123457");
  EXPECT_FALSE(p->equals(*q, false));  // the value was rounded by its text form
  legend_pattern_ptr r(new CLegendPatternImpl);
  q->copy_to(*r);
  EXPECT_TRUE(q->equals(*r, false));
  r->set_interpolation(true);
  EXPECT_FALSE(q->equals(*r, false));
  // With true as the second argument a difference in interpolation is ignored, but a changed line
  // style, as tested next, still makes the patterns unequal.
  EXPECT_TRUE(q->equals(*r, true));
  r->modify_line_style(1, shape_line_style{0, 2, green});
  EXPECT_FALSE(q->equals(*r, true));
  CLegendPatternImpl e1, e2;
  EXPECT_TRUE(e1.equals(e2, false));
  // The name counts in the comparison even when neither pattern has items.
  e2.set_name(u"x");
  EXPECT_FALSE(e1.equals(e2, false));
}

TEST(LegendValue, ActivePatternAndRemoval) {
  CLegendValue v;
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.get_active(), 0u);
  // An empty legend value still has borders switched on and gives usable results: a null active
  // pattern and the caller's default colour.
  EXPECT_TRUE(v.has_borders());
  EXPECT_FALSE(v.active_pattern());
  EXPECT_TRUE(color_is(v.get_color(1, none), none));

  auto abc = [] {
    CLegendValue x;
    for (int i = 0; i < 3; ++i) x.patterns().push_back(make(legend_value_int32, 0));
    return x;
  };
  // Removal keeps the active index and lowers it only when it would pass the last pattern. With
  // two left the limit is 1, so active 2 becomes 1 whichever pattern goes. Active 1 stays 1 even
  // when pattern 0 is removed, and then names what was the third pattern.
  struct {
    size_t active, removed, left, new_active;
  } cases[] = {{2, 0, 2, 1}, {2, 2, 2, 1}, {1, 0, 2, 1}, {0, 1, 2, 0}};
  for (const auto& c : cases) {
    CLegendValue x = abc();
    // The array is copied before the removal, so the position in the case refers to the original
    // order.
    const auto kept = x.patterns();
    x.set_active(c.active);
    x.remove(kept[c.removed]);
    EXPECT_EQ(x.patterns().size(), c.left);
    EXPECT_EQ(x.get_active(), c.new_active) << c.active << " " << c.removed;
  }
  CLegendValue one;
  one.patterns().push_back(make(legend_value_int32, 0));
  // Patterns are matched by identity. An equal but separate pattern is not in the array, and the
  // call changes nothing.
  one.remove(make(legend_value_int32, 0));  // not in the array
  EXPECT_EQ(one.patterns().size(), 1u);
  // set_active does not check the index against the array: 5 is taken with a single pattern
  // present. Removing that pattern brings the index back to 0.
  one.set_active(5);
  one.remove(one.patterns()[0]);
  EXPECT_EQ(one.get_active(), 0u);
}

TEST(LegendValue, LookupsThroughTheActivePattern) {
  CLegendValue v;
  auto p = make(legend_value_uint8, 0);
  p->append(u"3", u"", green, 0);
  v.patterns().push_back(make(legend_value_int32, 0));
  v.patterns().push_back(p);
  v.set_active(1);
  EXPECT_TRUE(color_is(v.get_color(static_cast<unsigned char>(3), none), green));
  // The active pattern alone is asked. The int key does not match its uint8 values, and the search
  // does not go on to the int32 pattern at position 0.
  EXPECT_TRUE(color_is(v.get_color(3, none), none));
  shape_line_style line{};
  EXPECT_TRUE(v.get_line_style(static_cast<unsigned char>(3), line));
  v.set_active(2);
  // An active index past the end acts as if there were no pattern: the lookup returns false.
  EXPECT_FALSE(v.get_line_style(static_cast<unsigned char>(3), line));
}

TEST(LegendValue, ShallowAndDeepCopies) {
  CLegendValue v;
  auto p = make(legend_value_int32, 0);
  p->append(u"1", u"one", red, 0);
  v.patterns().push_back(p);
  // The copy constructor copies the array but shares the patterns, so an edit through one legend
  // value shows in the other.
  CLegendValue shared(v);
  shared.patterns()[0]->modify_display_text(0, u"uno");
  CKeloString text;
  v.patterns()[0]->get_display_text(0, text);
  EXPECT_EQ(text, u"uno");

  CLegendValue deep;
  v.set_active(3);
  v.set_borders(false);
  // copy_to makes new patterns and also takes over the active index and the borders setting. Later
  // edits of the copy no longer reach the source.
  v.copy_to(deep);
  EXPECT_EQ(deep.get_active(), 3u);
  EXPECT_FALSE(deep.has_borders());
  EXPECT_TRUE(deep.equals(v, false));
  deep.patterns()[0]->modify_display_text(0, u"eins");
  v.patterns()[0]->get_display_text(0, text);
  EXPECT_EQ(text, u"uno");
  EXPECT_FALSE(deep.equals(v, false));

  CLegendValue other;
  v.copy_to(other);
  other.set_active(0);
  other.set_borders(true);
  // The active index and the borders setting differ at this point and are not part of the
  // comparison.
  EXPECT_TRUE(other.equals(v, false));
  other.swap(deep);
  // swap exchanges the active index and the borders along with the patterns, so other now has the
  // index 3 and the false that deep had.
  EXPECT_EQ(deep.get_active(), 0u);
  EXPECT_EQ(other.get_active(), 3u);
  other.clear();
  EXPECT_TRUE(other.empty());
  // clear drops the patterns but leaves the borders setting, which came from deep in the swap.
  EXPECT_FALSE(other.has_borders());
}

}  // namespace legend_pattern_test
