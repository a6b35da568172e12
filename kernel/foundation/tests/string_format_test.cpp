// The formatting engine: numbers agree with the C library under the "C"
// locale, the Windows text-width rules hold, bad formats fail, and nothing
// depends on the process locale.

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/tests/test_support.h"

namespace string_format_test {

namespace {

std::u16string widen(const char* ascii) {
  std::u16string s;
  for (; *ascii; ++ascii)
    s += char16_t(*ascii);
  return s;
}

template <typename V>
void expect_like_snprintf(const char* fmt, V v) {
  char expected[512];
  std::snprintf(expected, sizeof expected, fmt, v);
  char narrow[512];
  EXPECT_EQ(Kelo::format_to(narrow, sizeof narrow, fmt, v), int(std::strlen(expected))) << fmt;
  EXPECT_STREQ(narrow, expected) << fmt;
  CKeloString wide;
  wide.Format(widen(fmt).c_str(), v);
  EXPECT_EQ(Kelo::to_utf8(wide), expected) << fmt;
}

TEST(StringFormat, IntegersMatchTheCLibrary) {
  struct Case {
    const char* fmt;
    int value;
  } cases[] = {
      {"%d", 0},          {"%d", -1},          {"%i", INT_MIN},      {"%d", INT_MAX},
      {"%5d", 42},        {"%-5d|", 42},       {"%05d", -42},        {"%+d", 7},
      {"% d", 7},         {"%+ d", 7},         {"%.3d", 7},          {"%.0d", 0},  // empty for 0
      {"%08.3d", 7},      {"%x", 255},         {"%X", 255},          {"%#x", 255},
      {"%#x", 0},         {"%#o", 8},          {"%#o", 0},           {"%o", 8},
      {"%u", -1},         {"%#08x", 255},      {"%-#8X|", 255},      {"%hd", 70000},  // truncated to short
      {"%hhd", 300},      {"%hhu", -1},        {"%hx", -1},          {"%#.5o", 8},
  };
  for (const auto& c : cases)
    expect_like_snprintf(c.fmt, c.value);
}

TEST(StringFormat, WideIntegersMatchTheCLibrary) {
  struct Case {
    const char* fmt;
    long long value;
  } cases[] = {
      {"%lld", LLONG_MIN}, {"%lld", LLONG_MAX}, {"%llx", -1}, {"%llu", -1}, {"%ld", -5000000000LL}, {"%20lld|", 123},
  };
  for (const auto& c : cases)
    expect_like_snprintf(c.fmt, c.value);
  expect_like_snprintf("%zu", SIZE_MAX);
  expect_like_snprintf("%jd", INTMAX_MIN);
  expect_like_snprintf("%td", PTRDIFF_MIN);
}

TEST(StringFormat, FloatingPointMatchesTheCLibrary) {
  struct Case {
    const char* fmt;
    double value;
  } cases[] = {
      {"%f", 0.0},          {"%f", -0.0},           {"%.2f", 2.675},       {"%e", 12345.678},
      {"%E", 1e-300},       {"%g", 1e15},           {"%g", 1e-5},          {"%G", 1e16},
      {"%.15g", 0.1},       {"%.17g", 0.1},         {"%#g", 1.0},          {"%#.0f", 3.0},
      {"%+010.3f", -3.14159}, {"%-10.1f|", 2.25},   {"% f", 1.5},          {"%a", 1.0},
      {"%A", -0.5},         {"%f", 1e308},          {"%.0f", 0.5},         {"%.0f", 1.5},
      {"%f", HUGE_VAL},     {"%F", -HUGE_VAL},      {"%f", NAN},           {"%5.1e", 9.96},
      {"%lf", 1.25},        {"%.300f", 1.0},  // longer than any small buffer
  };
  for (const auto& c : cases)
    expect_like_snprintf(c.fmt, c.value);
  expect_like_snprintf("%Lf", 1.5L);
}

// Random doubles of every magnitude against the C library, in the forms the
// kernel writes numbers with.
TEST(StringFormat, RandomDoublesMatchTheCLibrary) {
  const char* formats[] = {"%f", "%.0f", "%.3e", "%g", "%.15g", "%.17g", "%E", "%G", "%+12.4f", "%-12.4e|", "%012.3g", "% .5g", "%.20f"};
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> exponent(-30, 30);
  char expected[512], got[512];
  for (int i = 0; i < 4000; ++i) {
    double v;
    if (i % 2) {
      v = std::pow(10.0, exponent(rng)) * (rng() % 2 ? 1 : -1);  // ordinary magnitudes
    } else {
      uint64_t bits = rng();
      std::memcpy(&v, &bits, sizeof v);  // any bit pattern, sub-normals and NaNs included
    }
    for (const char* fmt : formats) {
      std::snprintf(expected, sizeof expected, fmt, v);
      Kelo::format_to(got, sizeof got, fmt, v);
      ASSERT_STREQ(got, expected) << fmt << " of " << std::hexfloat << v;
    }
  }
}

struct WideCase {
  const char16_t* fmt;
  const char* expected;
};

TEST(StringFormat, WindowsTextWidthRulesInWideFormats) {
  CKeloString s;
  s.Format(u"%s|%S|%hs|%ls|%ws", u"w1", "n1", "n2", u"w2", u"w3");
  EXPECT_EQ(s, u"w1|n1|n2|w2|w3");
  s.Format(u"%c%C%hc%lc%wc", u'a', 'b', 'c', u'd', u'e');
  EXPECT_EQ(s, u"abcde");
  s.Format(u"%S", "\xE6\x97\xA5\xE6\x9C\xAC");  // UTF-8 argument in a wide format
  EXPECT_EQ(s, u"日本");
  s.Format(u"%s|%S|%.3s|%8s|%-8S|", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr),
           static_cast<const char16_t*>(nullptr), static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr));
  EXPECT_EQ(s, u"(null)|(null)|(nu|  (null)|(null)  |");
  s.Format(u"%C", 0xE9);  // a lone non-ASCII byte is no UTF-8 character
  EXPECT_EQ(s, u"\uFFFD");
}

TEST(StringFormat, WindowsTextWidthRulesInNarrowFormats) {
  CKeloStringA s;
  s.Format("%s|%S|%hs|%ls|%ws", "n1", u"w1", "n2", u"w2", u"w3");
  EXPECT_EQ(s, "n1|w1|n2|w2|w3");
  s.Format("%c%C%lc", 'a', u'\u00e9', u'z');
  EXPECT_EQ(s, "a\xC3\xA9z");
  s.Format("[%S]", u"日本\xD800");  // lone surrogate
  EXPECT_EQ(s, "[\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBF\xBD]");
  // The precision counts output bytes and never splits a character.
  s.Format("[%.4S][%.6S][%5.1S]", u"日本", u"日本", u"ab");
  EXPECT_EQ(s, "[\xE6\x97\xA5][\xE6\x97\xA5\xE6\x9C\xAC][    a]");
}

TEST(StringFormat, WindowsSizePrefixes) {
  CKeloString s;
  s.Format(u"%I64d %I64u %I64x %I32d %I32u %Id %Iu %Ix", -(1LL << 40), ~0ULL, 0xABCDEF012345ULL, -7, 4000000000u,
           static_cast<ptrdiff_t>(-3), SIZE_MAX, static_cast<size_t>(0x1234));
  EXPECT_EQ(Kelo::to_utf8(s), "-1099511627776 18446744073709551615 abcdef012345 -7 4000000000 -3 18446744073709551615 1234");
  s.Format(u"%p|%20p|%-18p|", reinterpret_cast<void*>(0xBEEF), static_cast<void*>(nullptr), reinterpret_cast<void*>(1));
  EXPECT_EQ(s, u"000000000000BEEF|    0000000000000000|0000000000000001  |");
  s.Format(u"%*d|%-*d|%.*f|%*.*s|", 4, 1, -4, 2, 2, 1.0, 3, 1, u"xyz");
  EXPECT_EQ(s, u"   1|2   |1.00|  x|");
  s.Format(u"%.*d|%5%|%%", -1, 5);  // a negative precision counts as none
  EXPECT_EQ(s, u"5|%|%");
}

TEST(StringFormat, InvalidFormatsFail) {
  const char16_t* invalid[] = {
      u"%n",       // refused: writes through a pointer
      u"abc%",     // ends inside a conversion
      u"%k",       // unknown conversion
      u"%hf",      // size prefix that does not fit the conversion
      u"%I64s",    //
      u"%Lc",      //
      u"%99999999999d",  // width beyond int
      u"%\u00e9",  // non-ASCII conversion
  };
  char16_t buf[32];
  int dummy = 0;
  for (const char16_t* fmt : invalid) {
    EXPECT_EQ(Kelo::format_to(buf, 32, fmt, &dummy), -1) << Kelo::to_utf8(fmt);
    EXPECT_EQ(buf[0], u'\0') << Kelo::to_utf8(fmt);  // a failed format leaves the buffer terminated
    CKeloString s(u"kept");
    EXPECT_THROW(s.Format(fmt, &dummy), Kelo::string_exception);
    EXPECT_EQ(s, u"kept");
  }
  EXPECT_EQ(Kelo::format_to(buf, 32, static_cast<const char16_t*>(nullptr)), -1);
}

TEST(StringFormat, BoundedOutputTruncatesAndReportsTheWholeLength) {
  char16_t buf[5] = {u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(Kelo::format_to(buf, 4, u"%s-%d", u"abc", 12), 6);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(buf[4], u'x');  // nothing written past the capacity
  EXPECT_EQ(Kelo::format_to(nullptr, 0, u"%d", 12345), 5);
  char small[3];
  EXPECT_EQ(Kelo::format_to(small, 3, "%.4f", 1.0), 6);
  EXPECT_STREQ(small, "1.");
}

TEST(StringFormat, LongResultsAndSelfReference) {
  CKeloString s;
  s.Format(u"%2000d|", 1);
  EXPECT_EQ(s.GetLength(), 2001);
  EXPECT_EQ(s.Right(2), u"1|");
  // The string being formatted may be an argument of its own format.
  s = u"ab";
  s.Format(u"%s%s", s.GetString(), s.GetString());
  EXPECT_EQ(s, u"abab");
  s.AppendFormat(u"<%s>", s.GetString());
  EXPECT_EQ(s, u"abab<abab>");
  CKeloString big(u'x', 3000);
  big.Format(u"%s!", big.GetString());
  EXPECT_EQ(big.GetLength(), 3001);
  EXPECT_EQ(Kelo::FormatCString(u"%d-%s", 5, u"z"), u"5-z");
}

TEST(StringFormat, StringObjectsPassAsTheirCharacters) {
  struct Derived : CKeloString {
    using CKeloString::CKeloString;
  };
  CKeloString wide(u"w");
  CKeloStringA narrow("n");
  Derived derived(u"d");
  char16_t array[] = u"arr";
  CKeloString s;
  s.Format(u"%s|%S|%s|%s|%c|%.1f", wide, narrow, derived, array, u'c', 2.5f);
  EXPECT_EQ(s, u"w|n|d|arr|c|2.5");
  EXPECT_EQ(Kelo::FormatCString(u"%s=%d", wide, 3), u"w=3");
  Kelo::fixed_format16 f(u"<%s>", CKeloString(narrow));  // a temporary lives through the formatting
  EXPECT_EQ(std::u16string(f.c_str()), u"<n>");
}

// A locale with ',' as decimal separator: an installed German one, or one
// generated for the test.
class CommaLocale : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_NUMERIC, nullptr);
    if (!kelo_test::use_decimal_comma_locale(LC_NUMERIC))
      GTEST_SKIP() << "no locale with a decimal comma available";
  }
  void TearDown() override { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  std::string saved_;
};

TEST_F(CommaLocale, NumbersKeepTheDecimalPoint) {
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5");  // the process locale really is a comma locale
  CKeloString s;
  s.Format(u"%.2f %e %g %a", 3.25, 1.5, 0.5, 1.0);
  EXPECT_EQ(s, u"3.25 1.500000e+00 0.5 0x1p+0");
  CKeloStringA a;
  a.Format("%.15g", 0.1);
  EXPECT_EQ(a, "0.1");
  Kelo::fixed_format16 f(u"%.3f", 2.5);
  EXPECT_EQ(std::u16string(f.c_str()), u"2.500");
  // The locale is restored after formatting.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");
}

}  // namespace

}  // namespace string_format_test
