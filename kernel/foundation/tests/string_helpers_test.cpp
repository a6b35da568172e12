// Numbered placeholders, fixed-capacity formatting and range replacement.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kernel/foundation/kelo_string.h"

namespace string_helpers_test {

namespace {

TEST(StringPlaceholders, PatternTable) {
  const char16_t* ab[] = {u"a", u"b"};
  const char16_t* withNull[] = {u"a", nullptr};
  struct Case {
    const char16_t* pattern;
    const char16_t* const* args;
    unsigned count;
    const char16_t* expected;
  } cases[] = {
      {u"{1}-{0}", ab, 2, u"b-a"},
      {u"{1}-{0}", ab, 1, u"-a"},        // index not below the count: nothing
      {u"{{0}}", ab, 1, u"{0}"},         // doubled braces
      {u"x{0", ab, 1, u"x{0"},           // a digit but no closing brace
      {u"{a}", ab, 1, u"{a}"},           // no digit: literal
      {u"a}b", ab, 1, u"a}b"},           // a single closing brace
      {u"{0:x}", ab, 1, u"a"},           // the rest up to '}' is skipped
      {u"{12}", ab, 2, u"b"},            // only the first digit counts
      {u"<{1}>", withNull, 2, u"<>"},    // null argument: nothing
      {u"{0}{0}{{{0}", ab, 2, u"aa{a"},  //
      {u"{0", ab, 1, u"{0"},             // the pattern ends inside
      {u"}}{", ab, 1, u"}{"},            //
      {u"", ab, 2, u""},
      {u"{0}", nullptr, 2, u""},         // no argument array at all
  };
  for (const auto& c : cases)
    EXPECT_EQ(Kelo::FormatString(c.pattern, c.args, c.count), c.expected) << Kelo::to_utf8(c.pattern);
}

TEST(StringPlaceholders, AppendsToTheGivenText) {
  const char16_t* args[] = {u"file.txt", u"7"};
  CKeloString text(u"Error: ");
  CKeloString& r = Kelo::AppendFormatString(text, u"{0} line {1}", args, 2);
  EXPECT_EQ(&r, &text);
  EXPECT_EQ(text, u"Error: file.txt line 7");

  // Pattern and arguments taken from the text being appended to.
  CKeloString self(u"{0}");
  const char16_t* own[] = {self.GetString()};
  Kelo::AppendFormatString(self, self.GetString(), own, 1);
  EXPECT_EQ(self, u"{0}{0}");
  const char16_t* again[] = {self.GetString()};
  Kelo::AppendFormatString(self, u"|{0}|{0}", again, 1);
  EXPECT_EQ(self, u"{0}{0}|{0}{0}|{0}{0}");
}

TEST(StringFixedFormat, SixteenCharactersGoToTheHeapFifteenStayInline) {
  Kelo::fixed_format16 fits(u"%s", u"123456789012345");
  EXPECT_FALSE(fits.on_heap());
  EXPECT_EQ(std::u16string(fits.c_str()), u"123456789012345");
  Kelo::fixed_format16 spills(u"%s", u"1234567890123456");
  EXPECT_TRUE(spills.on_heap());
  EXPECT_EQ(std::u16string(spills), u"1234567890123456");

  Kelo::fixed_format f(u"%.3f;%d", 1.5, 2);
  EXPECT_FALSE(f.on_heap());
  EXPECT_EQ(std::u16string(f.c_str()), u"1.500;2");
  Kelo::fixed_format32 g(u"%040d", 1);
  EXPECT_TRUE(g.on_heap());
  EXPECT_EQ(std::u16string(g.c_str()).size(), 40u);
  Kelo::fixed_format64 h(u"");
  EXPECT_EQ(std::u16string(h.c_str()), u"");
}

const char16_t* reformat(Kelo::fixed_format16& f, const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const char16_t* r = f.vformat(fmt, args);
  va_end(args);
  return r;
}

TEST(StringFixedFormat, FormatsAgainAndRefusesInvalidFormats) {
  Kelo::fixed_format16 f(u"%s", u"a long text that spills");
  EXPECT_TRUE(f.on_heap());
  EXPECT_EQ(std::u16string(reformat(f, u"%d", 12)), u"12");
  EXPECT_FALSE(f.on_heap());
  EXPECT_THROW(Kelo::fixed_format16(u"%n", nullptr), std::invalid_argument);
  EXPECT_THROW(Kelo::fixed_format(u"100%"), std::invalid_argument);
}

TEST(StringSplice, RangeTable) {
  struct Case {
    const char16_t* text;
    int pos, count;
    const char16_t* chars;
    int n;
    const char16_t* expected;
  } cases[] = {
      {u"abcdef", 2, 2, u"XYZ", 3, u"abXYZef"},
      {u"abcdef", -5, 1, u"X", 1, u"Xbcdef"},   // position clamped to 0
      {u"abcdef", 99, 3, u"X", 1, u"abcdefX"},  // position clamped to the length
      {u"abcdef", 4, 99, u"X", 1, u"abcdX"},    // count cut to the rest
      {u"abcdef", 3, -1, u"XY", 2, u"abcXYdef"},  // negative count inserts only
      {u"abcdef", 1, 5, u"", 0, u"a"},          // removal only
      {u"", 0, 0, u"new", 3, u"new"},
      {u"abc", 1, 1, u"XYZ", 1, u"aXc"},        // only n characters are taken
  };
  for (const auto& c : cases) {
    CKeloString s(c.text);
    Kelo::splice_string(s, c.pos, c.count, c.chars, c.n);
    EXPECT_EQ(s, c.expected) << Kelo::to_utf8(c.text) << " " << c.pos << "," << c.count;
  }
}

TEST(StringSplice, NoChangeLeavesSharedDataAloneAndSelfInsertionWorks) {
  CKeloString a(u"shared");
  CKeloString b = a;
  Kelo::splice_string(b, 2, 0, u"x", 0);
  Kelo::splice_string(b, 10, 5, nullptr, 0);
  EXPECT_EQ(b.GetData(), a.GetData());  // nothing removed, nothing inserted: no copy
  Kelo::splice_string(b, 0, 0, b.GetString() + 3, 3);  // characters taken from the string itself
  EXPECT_EQ(b, u"redshared");
  EXPECT_EQ(a, u"shared");
}

}  // namespace

}  // namespace string_helpers_test
