// Value kinds: storage and user texts, parsing (bad text leaves the datum),
// canonicalising, labels and the pending values of exchanges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/foundation/systime.h"
#include "ui/controls/tests/resource_fixture.h"
#include "ui/property/property_exchange.h"
#include "ui/property/property_map.h"
#include "ui/property/property_values.h"

namespace property_values_test {

using namespace Kelo;

namespace {

// Passes 0 for both flags and extra, so kinds that look up labels through extra get no table here.
bool set(CKeloPropertyValue& v, const char16_t* text) { return v.SetTextRaw(0, 0, text); }

template <class V>
std::u16string raw(const V& v, std::uint32_t flags = 0, std::int64_t extra = 0) {
  // As the result is a u16string, the characters are copied before b is destroyed.
  CKeloString b;
  return v.GetTextRaw(flags, extra, b);
}
template <class V>
std::u16string user(const V& v, std::uint32_t flags = 0, std::int64_t extra = 0) {
  CKeloString b;
  return v.GetText(flags, extra, b);
}

const char* kLabels =
    "<resources><strings>"
    "<string id='no'>Off</string><string id='yes'>On</string>"
    "<string id='red'>Red</string><string id='green'>Green</string><string id='blue'>Blue</string>"
    "</strings></resources>";
// Joins the numbers used in the label tables to the string names in kLabels: 1 is Off, 2 is On, 3
// is Red, 4 is Green and 5 is Blue.
const resource_id_name_pair kStrings[] = {{1, u"no"}, {2, u"yes"}, {3, u"red"}, {4, u"green"}, {5, u"blue"}};
const resource_initialize_data kData = {kStrings, 5, 6, nullptr, 0, nullptr, 0};

}  // namespace

// White space around a number is allowed, but anything else left over refuses the whole text. Each
// row starts from 5, so a refused text must leave exactly 5, and a partly parsed 42 or 4 would
// show up.
TEST(PropertyNumbers, ParseTable) {
  struct row {
    const char16_t* text;
    bool ok;
    std::int32_t value;
  } rows[] = {{u"42", true, 42},          {u" 42 ", true, 42},     {u"\t-7\n", true, -7},
              {u"42x", false, 5},         {u"", false, 5},         {u"99999999999", false, 5},
              {u"2147483647", true, 2147483647}, {u"4 2", false, 5}, {u"0x10", false, 5}};
  for (const row& r : rows) {
    CKeloPropertyInt v(5);
    // The message narrows each UTF-16 unit to a char, which works because the texts in the table
    // are plain ASCII.
    EXPECT_EQ(set(v, r.text), r.ok) << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
    EXPECT_EQ(*v, r.value);
  }
  EXPECT_EQ(raw(CKeloPropertyInt(-12)), u"-12");
  EXPECT_FALSE(CKeloPropertyInt(1).SetTextRaw(0, 0, nullptr));

  // 4294967295 is the largest 32-bit unsigned value. One more is refused, and so is -1, instead of
  // wrapping round to a large number.
  CKeloPropertyUint u(9);
  EXPECT_FALSE(set(u, u"-1"));
  EXPECT_FALSE(set(u, u"4294967296"));
  EXPECT_EQ(*u, 9u);
  EXPECT_TRUE(set(u, u" 4294967295"));
  EXPECT_EQ(raw(u), u"4294967295");
}

TEST(PropertyNumbers, FloatsAndDoublesKeepTheirDigits) {
  CKeloPropertyFloat f;
  ASSERT_TRUE(set(f, u"0.1"));
  EXPECT_EQ(raw(f), u"0.1");
  ASSERT_TRUE(set(f, u"0.1000000001"));
  f.Canonicalize();
  EXPECT_EQ(*f, 0.1f);
  EXPECT_EQ(raw(f), u"0.1");
  // Canonicalize reduces a float to the value its text stands for: 3.14159265 becomes 3.14159, six
  // significant digits.
  ASSERT_TRUE(set(f, u"3.14159265"));
  f.Canonicalize();
  EXPECT_EQ(*f, 3.14159f);
  // 1e39 is above the largest float, about 3.4e38, so it is refused and not turned into infinity.
  // The words inf and nan are refused as well, although the C library's own parsing functions
  // accept them.
  for (const char16_t* bad : {u"inf", u"nan", u"1e39", u"0.1.2", u""}) {
    CKeloPropertyFloat g(2.5f);
    EXPECT_FALSE(set(g, bad));
    EXPECT_EQ(*g, 2.5f);
  }

  CKeloPropertyDouble d(0.1 + 0.2);
  EXPECT_EQ(raw(d), u"0.3");  // 15 significant digits
  // The sum is really 0.30000000000000004. Canonicalize replaces it by the double that the text
  // 0.3 gives, which is why the next line can compare exactly.
  d.Canonicalize();
  EXPECT_EQ(*d, 0.3);
  *d = 1.0 / 3;
  EXPECT_EQ(raw(d), u"0.333333333333333");
  *d = 123456789012345.0;
  EXPECT_EQ(raw(d), u"123456789012345");
  *d = 1e300;
  EXPECT_EQ(raw(d), u"1e+300");
  ASSERT_TRUE(set(d, u" -2.5e-3 "));
  EXPECT_EQ(*d, -2.5e-3);
  // An exponent beyond the range of a double is a refusal too, and the -2.5e-3 set just before
  // stays.
  EXPECT_FALSE(set(d, u"1e999"));
  EXPECT_EQ(*d, -2.5e-3);
}

// Unlike numbers, strings are taken as they are: the empty text is accepted and surrounding spaces
// are kept.
TEST(PropertyTexts, StringsPathsAndLinks) {
  CKeloPropertyString s(u"old");
  EXPECT_TRUE(set(s, u""));
  EXPECT_EQ(raw(s), u"");
  EXPECT_TRUE(s.SetTextRaw(0, 0, u"  spaced  "));
  EXPECT_EQ(user(s), u"  spaced  ");

  CKeloPropertyPathname p(pathname(u"/data/a.shp"));
  EXPECT_EQ(raw(p), u"/data/a.shp");
  EXPECT_TRUE(set(p, u"C:\\x\\y.txt"));
  EXPECT_EQ(std::u16string(p->c_str()), u"C:\\x\\y.txt");

  // The test is for a lower-case prefix at the very start of the text. "https:x" passes without
  // any slashes, while an upper-case scheme or a leading space does not.
  struct row {
    const char16_t* text;
    bool clickable;
  } rows[] = {{u"http://example.org", true}, {u"https:x", true},     {u"file:///tmp", true},
              {u"HTTP://example.org", false}, {u"ftp://host/x", false}, {u"", false},
              {u" http://x", false}};
  for (const row& r : rows) EXPECT_EQ(CKeloPropertyClickableString(r.text).IsClickable(), r.clickable);
}

// Letter case is ignored, but white space is not trimmed, so " true" is refused where " 42 " would
// be a good number. The loops first store the value that a wrong result would not leave, so both a
// change and a refusal can be seen.
TEST(PropertyBooleans, TextsInAnyCaseAndLabels) {
  CKeloPropertyBool b;
  for (const char16_t* t : {u"true", u"TRUE", u"tRuE"}) {
    *b = false;
    EXPECT_TRUE(set(b, t));
    EXPECT_TRUE(*b);
  }
  EXPECT_TRUE(b.SetTextRaw(0, 0, u"False"));
  EXPECT_FALSE(*b);
  for (const char16_t* t : {u"1", u"yes", u" true", u"", u"truex"}) {
    *b = true;
    EXPECT_FALSE(set(b, t));
    EXPECT_TRUE(*b);
  }
  EXPECT_EQ(raw(CKeloPropertyBool(true)), u"True");
  EXPECT_EQ(raw(CKeloPropertyBool(false)), u"False");
  EXPECT_EQ(user(CKeloPropertyBool(true)), u"True");

  kv_test::resource_texts res(kLabels, kData);
  ASSERT_TRUE(res.loaded);
  // In a table of kind 0 the value is the index into the ids, and -1 ends them: false takes
  // ids[0], which is 1 and reads Off, and true takes ids[1], which is 2 and reads On.
  const std::int32_t ids[] = {1, 2, -1};
  const KeloPropertyLabelTable table{0, res.mgr.get(), ids};
  // The extra word carries the address of the table as an integer, so the table and its ids must
  // stay alive while texts are fetched.
  const auto extra = reinterpret_cast<std::int64_t>(&table);
  EXPECT_EQ(user(CKeloPropertyBool(true), 0, extra), u"On");
  EXPECT_EQ(user(CKeloPropertyBool(false), 0, extra), u"Off");
  EXPECT_EQ(raw(CKeloPropertyBool(true), 0, extra), u"True");  // storage never follows the labels
}

// A blank text means "no value" only for an object that may be null. Other bad text is still
// refused and leaves both the value and its presence alone.
TEST(PropertyBooleans, NullableBlanksDependOnTheFlag) {
  CKeloPropertyNullableBool n;  // false, has a value, nullable
  EXPECT_TRUE(n.has_value());
  EXPECT_EQ(raw(n), u"False");
  EXPECT_TRUE(set(n, u"  "));
  EXPECT_FALSE(n.has_value());
  EXPECT_EQ(raw(n), u"");
  EXPECT_EQ(user(n), u"");
  // With no value present, value() returns its argument. The object started as false, so a true
  // here can only be that fallback.
  EXPECT_TRUE(n.value(true));
  EXPECT_TRUE(set(n, u"TRUE"));
  EXPECT_TRUE(n.has_value());
  EXPECT_TRUE(*n);
  EXPECT_FALSE(set(n, u"maybe"));
  EXPECT_TRUE(n.has_value());

  // The third argument is false, so this object may not become null: blanks and a null pointer are
  // refused and the stored true remains.
  CKeloPropertyNullableBool strict(true, true, false);
  EXPECT_FALSE(set(strict, u"   "));
  EXPECT_FALSE(strict.SetTextRaw(0, 0, nullptr));
  EXPECT_TRUE(strict.has_value());
  EXPECT_TRUE(*strict);
}

TEST(PropertyLists, SelectableIntegerLabelsByKind) {
  kv_test::resource_texts res(kLabels, kData);
  ASSERT_TRUE(res.loaded);
  // Kind 0 is indexed by the value: 2 takes ids[2], which is 5 and reads Blue. Values 3 and 5 test
  // the end, since 3 lands on the -1 itself and 5 lies beyond the array, so the lookup has to stop
  // at the -1 and not index blindly.
  const std::int32_t ids[] = {3, 4, 5, -1};
  const KeloPropertyLabelTable k0{0, res.mgr.get(), ids};
  // Kind 1 pairs a value with a string id, and an id of -1 ends the list. The values can therefore
  // have gaps: 20 reads Blue and 15 has no label.
  const KeloPropertyLabelId pairs[] = {{10, 3}, {20, 5}, {0, -1}};
  const KeloPropertyLabelTable k1{1, res.mgr.get(), pairs};
  // Kind 2 pairs a value with the text itself and is ended by a null text, which leaves -1 free to
  // be an ordinary value.
  const KeloPropertyLabelText texts[] = {{-1, u"minus"}, {7, u"seven"}, {0, nullptr}};
  const KeloPropertyLabelTable k2{2, res.mgr.get(), texts};
  // The ids are valid but there is no resource manager to look them up in, so the label comes out
  // empty.
  const KeloPropertyLabelTable none{0, nullptr, ids};
  auto x = [](const KeloPropertyLabelTable& t) { return reinterpret_cast<std::int64_t>(&t); };
  struct row {
    const KeloPropertyLabelTable* table;
    std::int32_t value;
    const char16_t* text;
  } rows[] = {{&k0, 2, u"Blue"},   {&k0, 0, u"Red"},   {&k0, 5, u""},    {&k0, 3, u""},  {&k0, -1, u""},
              {&k1, 20, u"Blue"},  {&k1, 15, u""},     {&k2, -1, u"minus"}, {&k2, 7, u"seven"}, {&k2, 8, u""},
              {&none, 1, u""},     {nullptr, 1, u""}};
  for (const row& r : rows)
    EXPECT_EQ(user(CKeloPropertySelectableInt(r.value), 0, r.table ? x(*r.table) : 0), r.text) << r.value;
  EXPECT_TRUE(k1.Find(10));
  EXPECT_FALSE(k1.Find(11));
  EXPECT_TRUE(k2.Find(-1));
  // Find gives nothing for a table of kind 0, even though value 0 does have the label Red through
  // its index.
  EXPECT_FALSE(k0.Find(0));

  CKeloPropertySelectableInt s(4);
  EXPECT_EQ(raw(s, 0, x(k0)), u"4");
  EXPECT_FALSE(set(s, u"two"));
  EXPECT_EQ(*s, 4);
}

TEST(PropertyLists, KeysAndLabels) {
  // The key "a" appears twice, and the first match decides, so the text is Alpha and not Again.
  const std::vector<CKeloPropertyListItem> items = {{u"a", u"Alpha"}, {u"b", u""}, {u"a", u"Again"}};
  CKeloPropertyList list(u"b", &items);
  EXPECT_EQ(user(list), u"b");  // an empty label shows the key
  *list = u"a";
  EXPECT_EQ(user(list), u"Alpha");
  EXPECT_EQ(raw(list), u"a");
  // A key outside the list is still accepted and stored. Only the user text shows the mismatch, by
  // being empty.
  EXPECT_TRUE(set(list, u"zz"));
  EXPECT_EQ(user(list), u"");

  // Without a vector the row's extra word holds an array ended by an empty key.
  const CKeloPropertyListItem fallback[] = {{u"k1", u"One"}, {u"k2", u"Two"}, {}};
  CKeloPropertyList other(u"k2", nullptr);
  EXPECT_EQ(user(other, 0, reinterpret_cast<std::int64_t>(fallback)), u"Two");
  // The closing entry with the empty key is not counted, so two items remain.
  EXPECT_EQ(other.Items(reinterpret_cast<std::int64_t>(fallback)).size(), 2u);
  EXPECT_EQ(user(other), u"");
}

// The time zone is a process-wide variable. It is saved and put back around each test, so that the
// fixed zone does not leak into others.
class PropertyDateTime : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = systime::g_timezone;
    // The offset is what must be added to local time to get UTC, so a zone nine hours ahead is
    // negative.
    systime::g_timezone = milliseconds(-9 * 3600000LL);  // local = UTC + 9 h
  }
  void TearDown() override { systime::g_timezone = saved; }
  milliseconds saved;
};

TEST_F(PropertyDateTime, UserTextsByFormat) {
  const systime t(2024, 2, 29, 13, 45, 56, 789);  // local time
  struct row {
    unsigned format;
    const char16_t* text;
  } rows[] = {{0, u"2024/02/29 13:45:56"}, {1, u"2024/02/29 13:45"}, {2, u"2024/02/29"}, {3, u"13:45:56"},
              {4, u"13:45"},  {7, u"2024"}, {8, u"2024/02"}, {9, u"13:45:56"}, {10, u"13:45"}, {15, u"13:45"}};
  for (const row& r : rows) EXPECT_EQ(user(CKeloPropertyDateTime(t), r.format), r.text) << r.format;

  // 100 hours, 5 minutes and 7 seconds, in milliseconds. Formats 5 and 6 treat the value as a
  // length of time: the hours run past 24 and the time zone is not applied.
  const systime duration(milliseconds(100 * 3600000LL + 5 * 60000 + 7000));
  EXPECT_EQ(user(CKeloPropertyDateTime(duration), 5), u"100:05");
  // Other bits, here PROP_BUTTON, may share the flags word without changing which format is
  // picked.
  EXPECT_EQ(user(CKeloPropertyDateTime(duration), 6 | PROP_BUTTON), u"100:05:07");
}

// Cutting a date sets the dropped fields to their first value, so format 7 gives 1 January of the
// year. A time-only format drops the date instead and leaves year 0, January 1.
TEST_F(PropertyDateTime, FormatsTruncateAndTheRawTextIsMilliseconds) {
  const systime t(2024, 7, 15, 13, 45, 56, 789);
  EXPECT_EQ(CKeloPropertyDateTime::format_systime(2, t), systime(2024, 7, 15));
  EXPECT_EQ(CKeloPropertyDateTime::format_systime(7, t), systime(2024, 1, 1));
  EXPECT_EQ(CKeloPropertyDateTime::format_systime(8, t), systime(2024, 7, 1));
  EXPECT_EQ(CKeloPropertyDateTime::format_systime(1, t), systime(2024, 7, 15, 13, 45));
  EXPECT_EQ(CKeloPropertyDateTime::format_systime(0, t), systime(2024, 7, 15, 13, 45, 56));
  EXPECT_EQ(CKeloPropertyDateTime::format_systime(10, t), systime(0, 1, 1, 13, 45));

  CKeloPropertyDateTime v(t);
  const std::u16string text = raw(v);
  CKeloPropertyDateTime back;
  ASSERT_TRUE(set(back, text.c_str()));
  EXPECT_EQ(*back, t);
  // The accepted range is 0 to 2^63 - 1. 9223372036854775808 is one too many and would turn
  // negative as a signed value.
  for (const char16_t* bad : {u"-5", u"12:00", u"", u"18446744073709551615", u"9223372036854775808"}) {
    EXPECT_FALSE(set(back, bad));
    EXPECT_EQ(*back, t);
  }
  EXPECT_TRUE(set(back, u"9223372036854775807"));
}

// An exchange belongs to one value object, known by its address. PX_GetValue copies a pending
// value out of it only when the exchange is of a sort that the target kind reads.
TEST(PropertyExchange, PendingValuesByKind) {
  CKeloPropertyInt a(1), b(1);
  const CKeloPropertyExchange plain(a);
  EXPECT_TRUE(plain(a));
  EXPECT_FALSE(plain(b));  // equal value, other object
  EXPECT_THROW(plain.fail(), CKeloPropException);

  CKeloPropertyInt got(0);
  // A plain exchange carries nothing pending, and neither does an edit exchange with a null text,
  // so got is left alone in both cases.
  EXPECT_FALSE(PX_GetValue(plain, got));
  EXPECT_FALSE(PX_GetValue(CKeloPropertyExchangeEdit(a, nullptr, nullptr), got));
  EXPECT_TRUE(PX_GetValue(CKeloPropertyExchangeEdit(a, nullptr, u" 12 "), got));
  EXPECT_EQ(*got, 12);
  EXPECT_FALSE(PX_GetValue(CKeloPropertyExchangeEdit(a, nullptr, u"x"), got));
  EXPECT_EQ(*got, 12);
  CKeloPropertyDouble d;
  EXPECT_TRUE(PX_GetValue(CKeloPropertyExchangeEdit(a, nullptr, u"2.5"), d));
  EXPECT_EQ(*d, 2.5);

  CKeloPropertyBool flag;
  EXPECT_TRUE(PX_GetValue(CKeloPropertyExchangeCombo(flag, nullptr, 1), flag));
  EXPECT_TRUE(*flag);
  // The pending 0 would turn the flag to false if it were read. That the flag stays true shows
  // that a boolean takes its value from the plain combo exchange only; the selectable integer
  // below is the reverse.
  EXPECT_FALSE(PX_GetValue(CKeloPropertySIExchangeCombo(flag, nullptr, 0), flag));
  EXPECT_TRUE(*flag);
  CKeloPropertySelectableInt si;
  EXPECT_TRUE(PX_GetValue(CKeloPropertySIExchangeCombo(si, nullptr, 42), si));
  EXPECT_EQ(*si, 42);
  EXPECT_FALSE(PX_GetValue(CKeloPropertyExchangeCombo(si, nullptr, 7), si));

  CKeloPropertyDateTime when;
  const systime t(milliseconds(123456));
  EXPECT_FALSE(PX_GetValue(CKeloPropertyExchangeDateTime(when, nullptr, nullptr), when));
  EXPECT_TRUE(PX_GetValue(CKeloPropertyExchangeDateTime(when, nullptr, &t), when));
  EXPECT_EQ(*when, t);
  EXPECT_EQ(PX_GetEdit(plain), nullptr);
}

}  // namespace property_values_test
