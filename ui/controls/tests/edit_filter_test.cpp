// The edit control's filter without a window: number shapes as a table of
// flags, lengths and texts; the character classes; typing and pasting into a
// fake field (limit, selection, case conversion, beeps).
#include "ui/controls/edit_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace edit_filter_test {

using namespace Kelo;

namespace {

struct shape_case {
  std::uint32_t flags;
  int digits;
  int decimals;
  const char16_t* text;
  bool accepted;
};

const shape_case shape_cases[] = {
    // Sign and point, 2 integer digits left by (11, 8).
    {0x10030000, 11, 8, u"-12.12345678", true},
    {0x10030000, 11, 8, u"123", false},
    {0x10030000, 11, 8, u"1.123456789", false},
    {0x10030000, 11, 8, u"", true},
    {0x10030000, 11, 8, u"-", true},
    {0x10030000, 11, 8, u"+1.", true},
    {0x10030000, 11, 8, u"  -1.5  ", true},
    {0x10030000, 11, 8, u"--1", false},
    {0x10030000, 11, 8, u"1-", false},
    {0x10030000, 11, 8, u"1.2.3", false},
    // (2, 2): the integer budget is -1, even the empty text is refused.
    {0x10020000, 2, 2, u"", false},
    {0x10020000, 2, 2, u".5", false},
    // Commas between digit groups.
    {0x10120000, 0, 0, u"1,234.5", true},
    {0x10120000, 0, 0, u"1,,234", false},
    {0x10120000, 0, 0, u"1,", true},
    {0x10020000, 0, 0, u"1,234", false},
    // Exponents (point and exponent, no lengths).
    {0x100E0000, 0, 0, u"1.5e+123", true},
    {0x100E0000, 0, 0, u"1.5e1234", false},
    {0x100E0000, 0, 0, u"e5", false},
    {0x100E0000, 0, 0, u"1e", true},
    {0x100E0000, 0, 0, u".5E-7", true},
    {0x100E0000, 0, 0, u"1.5%", true},
    {0x100E0000, 0, 0, u"1.5%%", false},
    // Without the point flag the exponent is never read.
    {0x10040000, 0, 0, u"1e5", false},
    // Plain digits with a total length.
    {0x10000000, 3, 1, u"123", true},
    {0x10000000, 3, 1, u"1234", false},
    {0x10000000, 0, 0, u"-1", false},
    {0x10000000, 0, 0, u"1 2", false},
    // Lengths (3, 1) with a point: 1 integer digit.
    {0x10020000, 3, 1, u"1.5", true},
    {0x10020000, 3, 1, u"12", false},
    {0x10020000, 3, 1, u"1.55", false},
    // The generic style accepts every text.
    {0x00000004, 1, 0, u"abc 12345", true},
};

class fake_edit : public edit_target {
 public:
  std::u16string value;
  int sel_start = 0, sel_end = 0, max = 0x7FFFFFFE, beeps = 0;

  std::u16string text() const override { return value; }
  void get_sel(int& s, int& e) const override {
    s = sel_start;
    e = sel_end;
  }
  int limit() const override { return max; }
  void set_text(const std::u16string& t, int caret) override {
    value = t;
    sel_start = sel_end = caret;
  }
  void beep() override { ++beeps; }

  void type(const std::u16string& chars, const edit_filter& f) {
    for (char16_t c : chars)
      if (!f.on_char(*this, c)) {  // the field's own handling: plain insertion
        value.replace(static_cast<std::size_t>(sel_start), static_cast<std::size_t>(sel_end - sel_start), 1, c);
        sel_start = sel_end = sel_start + 1;
      }
  }
};

}  // namespace

TEST(EditFilter, NumberShapes) {
  for (const shape_case& c : shape_cases) {
    const edit_filter f(c.flags, c.digits, c.decimals);
    EXPECT_EQ(f.accepts_text(c.text), c.accepted)
        << std::hex << c.flags << std::dec << " (" << c.digits << ", " << c.decimals << ") case "
        << (&c - shape_cases);
  }
}

TEST(EditFilter, FlagsSelectTheStyle) {
  edit_filter f(0x10020000);
  EXPECT_EQ(f.style(), edit_filter::style_number);
  EXPECT_EQ(f.flags(), 0x10020104u);  // digits and input method off added
  EXPECT_TRUE(f.input_method_off());
  f.set_flags(0x20000004);  // another selector: generic
  EXPECT_EQ(f.style(), edit_filter::style_generic);
  EXPECT_EQ(f.flags(), 0x20000004u);
  f.modify_flags(0x4, 0x1000 | 0x2);
  EXPECT_EQ(f.flags(), 0x20001002u);
  EXPECT_TRUE(edit_filter(0x100).is_default());
  EXPECT_FALSE(edit_filter(0x101).is_default());
  edit_filter n(0, -3, -1);
  EXPECT_EQ(n.digit_length(), 0);
  EXPECT_EQ(n.decimal_length(), 0);
}

TEST(EditFilter, CharacterClasses) {
  struct row {
    std::uint32_t flags;
    char16_t c;
    bool accepted;
  };
  const row rows[] = {
      {0x01, u'Q', true},     {0x01, u'q', false},    {0x02, u'q', true},     {0x04, u'7', true},
      {0x04, u'a', false},    {0x08, u'\t', true},    {0x40, u'\t', false},   {0x40, u' ', true},
      {0x10, u'#', true},     {0x10, u'a', false},    {0x80, u'f', true},     {0x80, u'g', false},
      {0x80, u'9', true},     {0x20, 0x7F, true},     {0x00, u'a', false},    {0x04, 0x3042, false},
      {0x400, 0x3042, true},  {0x400, 0x6F22, true},  {0x400, 0x0085, false}, {0x200, 0xFF76, true},
      {0x200, 0x3042, false}, {0x200, 0xFF60, false}, {0x600, 0x3042, true},
      // Number style: its own characters by flag, every other refused.
      {0x10000000, u'.', false}, {0x10020000, u'.', true}, {0x10010000, u'-', true}, {0x10010000, u'+', true},
      {0x10000000, u'-', false}, {0x10040000, u'E', true}, {0x10080000, u'%', true}, {0x10100000, u',', true},
      {0x10000000, u'5', true},  {0x10000000, u'x', false},
  };
  for (const row& r : rows)
    EXPECT_EQ(edit_filter(r.flags).accepts_char(r.c), r.accepted)
        << std::hex << r.flags << " U+" << static_cast<unsigned>(r.c);
}

TEST(EditFilter, TypingFiltersAndConverts) {
  fake_edit e;
  e.type(u"a", edit_filter(0x104));
  EXPECT_EQ(e.value, u"");
  EXPECT_EQ(e.beeps, 1);

  fake_edit upper;
  upper.type(u"ab1", edit_filter(0x1002));  // lower-case letters, converted up
  EXPECT_EQ(upper.value, u"AB");
  EXPECT_EQ(upper.beeps, 1);

  // Backspace and other control characters are left to the field.
  const edit_filter number(0x10030000, 11, 8);
  fake_edit n;
  n.type(u"-12.5", number);
  EXPECT_EQ(n.value, u"-12.5");
  n.sel_start = n.sel_end = 3;
  n.type(u"3", number);  // would make 123
  EXPECT_EQ(n.value, u"-12.5");
  EXPECT_EQ(n.beeps, 1);
  EXPECT_EQ(n.sel_start, 3);  // selection unchanged
  EXPECT_FALSE(number.on_char(n, 8));

  // An unfiltered field takes every character itself.
  fake_edit plain;
  EXPECT_FALSE(edit_filter(0x100).on_char(plain, u'x'));
}

TEST(EditFilter, ReplacingTheSelectionAndTheLimit) {
  const edit_filter f(0x04);
  fake_edit e;
  e.value = u"12345";
  e.max = 5;
  e.sel_start = 1;
  e.sel_end = 3;
  f.on_paste(e, u"6789");
  EXPECT_EQ(e.value, u"16745");  // only room for 2
  EXPECT_EQ(e.sel_start, 3);
  EXPECT_EQ(e.beeps, 0);

  e.sel_start = e.sel_end = 5;
  e.type(u"1", f);  // no room left
  EXPECT_EQ(e.value, u"16745");
  EXPECT_EQ(e.beeps, 1);

  // A selection given backwards or past the end is normalised.
  fake_edit b;
  b.value = u"abc";
  b.sel_start = 9;
  b.sel_end = 1;
  EXPECT_TRUE(edit_filter(0x02).update_text(b, u"x", false));
  EXPECT_EQ(b.value, u"abcx");
}

// What a field makes of what was typed or pasted: full-width forms are
// their ASCII characters; a character the field refuses is refused, the
// rest of a paste with it too, never dropped from the value.
TEST(EditFilter, TypedAndPastedValues) {
  constexpr std::uint32_t whole = 0x10000000, signed_number = 0x10070000;
  const struct {
    std::uint32_t flags;
    int digits, decimals;
    const char16_t* entered;
    bool pasted;
    const char16_t* kept;
    int beeps;
  } rows[] = {
      {signed_number, 11, 8, u"\uFF13\uFF15\uFF0E\uFF16", false, u"35.6", 0},
      {signed_number, 11, 8, u"\uFF0D\uFF13\uFF15\uFF0E\uFF16", true, u"-35.6", 0},
      {signed_number, 11, 8, u"\u221235.6", false, u"-35.6", 0},
      {signed_number, 11, 8, u"12.3.4", false, u"12.34", 1},
      {signed_number, 0, 0, u"1\uFF45\uFF13", false, u"1e3", 0},
      {whole, 3, 0, u"\uFF12\uFF15\uFF15", false, u"255", 0},
      {whole, 3, 0, u"14.5", false, u"145", 1},
      {whole, 3, 0, u"14.5", true, u"", 1},
      {whole, 3, 0, u"-7", true, u"", 1},
      {whole, 3, 0, u" 42\n", true, u"42", 0},
      {0x104, 0, 0, u"a1b2", true, u"", 1},
      {0x104, 0, 0, u"\uFF11\uFF12", true, u"12", 0},
      // A field that takes wide characters keeps them as typed.
      {0x404, 0, 0, u"\uFF11", false, u"\uFF11", 0},
  };
  for (const auto& r : rows) {
    const edit_filter f(r.flags, r.digits, r.decimals);
    fake_edit e;
    if (r.pasted)
      f.on_paste(e, r.entered);
    else
      e.type(r.entered, f);
    const std::string what = std::to_string(r.flags) + (r.pasted ? " pasted " : " typed ") +
                             std::string(r.entered, r.entered + std::char_traits<char16_t>::length(r.entered));
    EXPECT_TRUE(e.value == r.kept) << what;
    EXPECT_EQ(e.beeps, r.beeps) << what;
  }
}

TEST(EditFilter, Pasting) {

  fake_edit upper;
  edit_filter(0x1002).on_paste(upper, u"abc");
  EXPECT_EQ(upper.value, u"ABC");

  fake_edit none;
  none.value = u"7";
  edit_filter(0x104).on_paste(none, u"xyz");  // nothing left: one beep
  EXPECT_EQ(none.value, u"7");
  EXPECT_EQ(none.beeps, 1);

  // The whole paste breaks the shape: characters go in one by one up to the
  // first refused, which beeps once and ends the paste.
  fake_edit n;
  edit_filter(0x10030000, 11, 8).on_paste(n, u"1234");
  EXPECT_EQ(n.value, u"12");
  EXPECT_EQ(n.beeps, 1);
  EXPECT_EQ(n.sel_start, 2);
}

}  // namespace edit_filter_test
