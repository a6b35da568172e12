// The degrees-minutes-seconds fields without a window: typing rules per
// field, navigation keys, clamping, conversions to and from radians, the
// valid flag and the picker format.
#include "ui/controls/dms_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dms_input_test {

using namespace Kelo;
using F = dms_input_fields;

namespace {

constexpr double deg = 0.017453292519943295;

// The three lists run in parallel: values[i] and texts[i] describe the field after keys[i]. They
// must be equally long, because the loop indexes all of them by the key count.
struct typing_case {
  const char* name;
  bool longitude;
  int field;
  std::vector<int> keys;
  std::vector<int> values;            // after each key
  std::vector<const char*> texts;     // field text after each key
};

// A digit is appended if the result fits the field, otherwise it starts a new number. With
// latitude's limit of 90, 1 2 3 gives 1, 12, 3, while longitude's 180 allows 123. A number being
// typed is shown without padding; any other key pads it again, degrees with spaces and thousandths
// with zeros.
TEST(DmsInput, TypingTable) {
  const typing_case cases[] = {
      {"latitude degrees", false, F::degrees, {'1', '2', '3'}, {1, 12, 3}, {"1", "12", "3"}},
      {"longitude degrees", true, F::degrees, {'1', '2', '3'}, {1, 12, 123}, {"1", "12", "123"}},
      {"minutes 9 then 9", false, F::minutes, {'9', '9'}, {9, 9}, {"9", "9"}},
      {"keypad digits", false, F::seconds, {0x65, 0x69}, {5, 59}, {"5", "59"}},
      {"thousandths zero-padded", false, F::thousandths, {'7', F::vk_up}, {7, 8}, {"7", "008"}},
      {"latitude sign by letter", false, F::hemisphere, {'S', 'E', 'N'}, {1, 1, 0}, {"S", "S", "N"}},
      {"longitude sign by letter", true, F::hemisphere, {'W', 'S', '0'}, {1, 1, 0}, {"W", "W", "E"}},
      {"hemisphere digit 2 ignored", false, F::hemisphere, {'1', '2'}, {1, 1}, {"S", "S"}},
      {"backspace", true, F::degrees, {'1', '2', '3', F::vk_back, F::vk_back, F::vk_back}, {1, 12, 123, 12, 1, 0},
       {"1", "12", "123", "12", "1", ""}},
      {"delete shows nothing", false, F::minutes, {'4', F::vk_delete}, {4, 0}, {"4", ""}},
      {"end, up clamps, home, down clamps", false, F::degrees,
       {F::vk_end, F::vk_up, F::vk_add, F::vk_home, F::vk_down, F::vk_subtract}, {90, 90, 90, 0, 0, 0},
       {" 90", " 90", " 90", "  0", "  0", "  0"}},
      {"longitude end", true, F::degrees, {F::vk_end}, {180}, {"180"}},
      {"unknown keys ignored", false, F::degrees, {'5', 'A', 0x20, '6'}, {5, 5, 5, 6}, {"5", "  5", "  5", "6"}},
      {"navigation ends typing", false, F::degrees, {'5', F::vk_up, '6'}, {5, 6, 6}, {"5", "  6", "6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    F f;
    // This has to come before the keys, since it sets the limit for degrees and decides which
    // letters the hemisphere field accepts.
    f.set_longitude(c.longitude);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      SCOPED_TRACE(i);
      f.key_down(c.field, c.keys[i]);
      EXPECT_EQ(f.value(c.field), c.values[i]);
      const std::u16string t = f.field_text(c.field);
      EXPECT_EQ(std::string(t.begin(), t.end()), c.texts[i]);
    }
  }
}

// 42 would be a valid latitude, so the result 2 comes from the change of field having ended the
// first number, not from the limit.
TEST(DmsInput, TypingInAnotherFieldStartsAfresh) {
  F f;
  f.key_down(F::degrees, '4');
  f.key_down(F::minutes, '1');
  f.key_down(F::degrees, '2');
  EXPECT_EQ(f.value(F::degrees), 2);
  EXPECT_EQ(f.value(F::minutes), 1);
}

// The two flags are independent: notify follows the value, repaint follows what is shown. Typing 0
// over a padded 0 changes the text from "  0" to "0", which needs a repaint but no notification.
TEST(DmsInput, RepaintAndNotify) {
  F f;
  auto r = f.key_down(F::degrees, '3');
  EXPECT_TRUE(r.repaint);
  EXPECT_TRUE(r.notify);
  r = f.key_down(F::degrees, F::vk_home);  // value changes
  EXPECT_TRUE(r.notify);
  r = f.key_down(F::degrees, F::vk_home);  // nothing changes
  EXPECT_FALSE(r.repaint);
  EXPECT_FALSE(r.notify);
  r = f.key_down(F::degrees, '0');  // same value, but now typed
  EXPECT_TRUE(r.repaint);
  EXPECT_FALSE(r.notify);
  r = f.key_down(F::degrees, 'Q');  // ignored, ends the typing
  EXPECT_TRUE(r.repaint);
  EXPECT_EQ(f.typed_field(), F::none);
}

// The text holds four parts separated by semicolons, in the order north, south, east, west, and
// each part is trimmed. Longitude uses the last two, so digit 1 selects "Ouest".
TEST(DmsInput, SignLettersOfMoreThanOneCharacterOnlyByDigits) {
  F f;
  f.set_sign_chars(u" Nord ; Sud;Est;Ouest");
  EXPECT_EQ(f.sign_char(0), u"Nord");
  EXPECT_EQ(f.sign_char(3), u"Ouest");
  f.set_longitude(true);
  f.key_down(F::hemisphere, 'E');
  EXPECT_EQ(f.value(F::hemisphere), 0);
  f.key_down(F::hemisphere, '1');
  EXPECT_EQ(f.field_text(F::hemisphere), u"Ouest");
  f.key_down(F::hemisphere, F::vk_down);
  EXPECT_EQ(f.field_text(F::hemisphere), u"Est");
  // A text without four parts is refused as a whole and the default letters return: after "A;B;C",
  // sign 1 is "S" and not "B".
  for (const char16_t* text : {u"", u"A;B;C"}) {
    f.set_sign_chars(text);
    EXPECT_EQ(f.sign_char(1), u"S");
    EXPECT_EQ(f.sign_char(2), u"E");
  }
}

// The angle is rounded once, to whole thousandths of a second, and then split. 12.3456789 degrees
// are 44444444 thousandths, which gives 12, 20, 44 and 444. The sign is taken before rounding, so
// -0.0000001 shows zeros but keeps hemisphere 1.
TEST(DmsInput, ValueConversions) {
  struct conv_case {
    double degrees_in;
    int d, m, s, i, l;
  };
  const conv_case cases[] = {
      {-35.5, 35, 30, 0, 0, 1},
      {0.0, 0, 0, 0, 0, 0},
      {12.3456789, 12, 20, 44, 444, 0},
      {-0.0000001, 0, 0, 0, 0, 1},
      {179.9999999, 180, 0, 0, 0, 0},  // rounds up to the next degree
      {359.0, 359, 0, 0, 0, 0},        // not limited to the field here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees_in);
    F f;
    f.set_value({c.degrees_in * deg});
    EXPECT_EQ(f.value(F::degrees), c.d);
    EXPECT_EQ(f.value(F::minutes), c.m);
    EXPECT_EQ(f.value(F::seconds), c.s);
    EXPECT_EQ(f.value(F::thousandths), c.i);
    EXPECT_EQ(f.value(F::hemisphere), c.l);
  }
  F f;
  f.set_value({-35.5 * deg});
  EXPECT_DOUBLE_EQ(f.get_value().value, -35.5 * deg);
  f.set_value({12.3456789 * deg});
  // Rounding may lose up to half a thousandth of a second, which is 0.5 / 3600000 degrees.
  EXPECT_NEAR(f.get_value().value / deg, 12.3456789, 0.5 / 3600000.0);
}

// The minutes field keeps its 30 while the degrees are at the limit; only get_value leaves it out.
// Raising the limit to 180 therefore brings the half degree back.
TEST(DmsInput, DegreesAtTheMaximumIgnoreTheRest) {
  F f;
  f.key_down(F::degrees, F::vk_end);
  f.key_down(F::minutes, '3');
  f.key_down(F::minutes, '0');
  EXPECT_EQ(f.value(F::minutes), 30);
  EXPECT_EQ(f.get_value().value, 90 * deg);
  f.set_longitude(true);  // 90 is no longer the maximum
  EXPECT_DOUBLE_EQ(f.get_value().value, 90.5 * deg);
}

TEST(DmsInput, SetValueOfNanOrTooLargeClearsEveryField) {
  // 2^32 thousandths of a second are about 1193.05 degrees. The small factor keeps the product
  // above that limit despite rounding in the conversion to radians.
  const double too_large = 4294967296.0 / 3600000.0 * 1.000001;  // degrees: past 32 bits
  for (double a : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(),
                   too_large * deg, -too_large * deg, 1e300}) {
    SCOPED_TRACE(a);
    F f;
    // Starts from a negative angle with every field nonzero, so that a field left uncleared, the
    // hemisphere included, would show.
    f.set_value({-1.2345 * deg});
    f.set_value({a});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.value(i), 0);
    EXPECT_EQ(f.get_value().value, 0.0);
  }
  F f;  // the largest count that fits still converts
  // 4294967295 thousandths split into 1193 degrees, 2 minutes, 47 seconds and 295 thousandths.
  f.set_value({4294967295.0 / 3600000.0 * deg});
  EXPECT_EQ(f.value(F::degrees), 1193);
  EXPECT_EQ(f.value(F::thousandths), 295);
}

// The second argument of set_valid says whether the control has the focus. Turning the flag off
// clears the values and blanks the texts. Gaining the focus or pressing a key turns it back on,
// but set_value does not.
TEST(DmsInput, ValidFlag) {
  F f;
  f.set_value({-10.25 * deg});
  EXPECT_FALSE(f.set_valid(false, true));  // refused with the focus
  EXPECT_TRUE(f.valid());
  EXPECT_EQ(f.value(F::degrees), 10);
  EXPECT_TRUE(f.set_valid(false, false));
  EXPECT_FALSE(f.valid());
  EXPECT_EQ(f.value(F::degrees), 0);
  EXPECT_EQ(f.value(F::hemisphere), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.field_text(i), u"");
  f.set_value({5 * deg});  // keeps the flag
  EXPECT_FALSE(f.valid());
  EXPECT_TRUE(f.focus_gained());
  EXPECT_TRUE(f.valid());
  EXPECT_FALSE(f.focus_gained());
  f.set_valid(false, false);
  // The minutes are already 0, so Home changes no value. The repaint is needed because the blank
  // fields become visible again.
  const auto r = f.key_down(F::minutes, F::vk_home);  // no change of value still validates
  EXPECT_TRUE(f.valid());
  EXPECT_TRUE(r.repaint);
  EXPECT_FALSE(r.notify);
}

// Each field becomes a run of X whose length is its index plus one, from X for degrees to XXXXX
// for the hemisphere. Text in between is quoted, with apostrophes doubled.
TEST(DmsInput, PickerFormat) {
  // Every character as wide as "0", except the degree sign and the double quote.
  auto width = [](const std::u16string& s) {
    int w = 0;
    for (char16_t c : s) w += c == u'\u00B0' || c == u'"' ? 4 : 8;
    return w;
  };
  EXPECT_EQ(F::picker_format(F::default_format, width), u"' 'X'\u00B0 'XX''''XXX' . 'XXXX'\"  'XXXXX");
  // %% gives a percent sign, an unknown %Q leaves the Q, and a single % at the end is dropped.
  // Neighbouring literal characters share one pair of quotes.
  EXPECT_EQ(F::picker_format(u"%D%%x%Q%", width), u"X'%xQ'");
  EXPECT_EQ(F::picker_format(u"it's %L", width), u"'it''s 'XXXXX");
  EXPECT_EQ(F::field_of_callback(u"X"), F::degrees);
  EXPECT_EQ(F::field_of_callback(u"XXXXX"), F::hemisphere);
  EXPECT_EQ(F::field_of_callback(u"XXXXXX"), F::none);
  EXPECT_EQ(F::field_of_callback(u""), F::none);
}

}  // namespace

}  // namespace dms_input_test
