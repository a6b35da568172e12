/*
 * Checks the Kelo text helpers against fixed inputs and results, from bounded copies and encodings
 * to number formatting, parsing and bit counts. Tables of rows drive the checks with many cases,
 * and u16 and str turn results into standard strings for comparison. The version check also uses
 * state outside its locals: it registers a resource for this program, so the lookup before, the
 * registration, the lookup after and the removal must keep that order.
 */
#include "kernel/foundation/text_utils.h"

#include "kernel/foundation/binary_resource.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "oracle_tool.h"
#include "temp_tree.h"

namespace text_utils_test {

namespace {

using namespace Kelo;

// An address inside this program, to find its module.
void anchor_in_this_program() {}

std::u16string u16(const CKeloString& s) { return std::u16string(s.GetString(), s.GetLength()); }
std::string str(const CKeloStringA& s) { return std::string(s.GetString(), s.GetLength()); }

TEST(TextUtils, BoundedStrings) {
  // Filled with non-null characters, so the terminator seen below must come from strlcpy: size 4
  // leaves room for three characters and a null, while the result is still the full source length,
  // 6.
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(strlcpy(buf, "abcdef", 4), 6u);
  EXPECT_STREQ(buf, "abc");
  char untouched[2] = {'q', 'q'};
  EXPECT_EQ(strlcpy(untouched, "abcdef", 0), 6u);
  EXPECT_EQ(untouched[0], 'q');

  struct row {
    const char* start;
    size_t size;
    const char* add;
    size_t result;
    const char* text;
  } const rows[] = {
      {"ab", 8, "cd", 4, "abcd"},
      {"ab", 4, "cdef", 6, "abc"},    // cut to size - 1
      {"abcd", 4, "ef", 6, "abcd"},   // no terminator within size: nothing written
      {"", 1, "xy", 2, ""},
  };
  // The result is the start length, counted no further than size, plus the length of add: "abcd"
  // with size 4 gives 4 + 2 = 6. The 16-byte array exceeds each size, so d stays terminated even
  // where strlcat finds no terminator within size.
  for (const auto& r : rows) {
    char d[16] = {};
    std::strcpy(d, r.start);
    EXPECT_EQ(strlcat(d, r.add, r.size), r.result) << r.start << "+" << r.add;
    EXPECT_STREQ(d, r.text);
  }
  char16_t w[4];
  EXPECT_EQ(wcslcpy(w, u"abcdef", 4), 6u);
  EXPECT_EQ(std::u16string(w), u"abc");
  EXPECT_EQ(wcslcat(w, u"z", 4), 4u);
  EXPECT_EQ(strllen("abcdef", 3), 3u);
  EXPECT_EQ(wcsllen(u"ab", 10), 2u);
  EXPECT_EQ(wmemicmp(u"abc", u"ABC", 3), 0);
  EXPECT_LT(wmemicmp(u"abc", u"ABD", 3), 0);
  EXPECT_NE(wmemicmp(u"é", u"É", 1), 0);  // ASCII letters only
}

TEST(TextUtils, Encodings) {
  EXPECT_EQ(str(UrlEncode("a b~é")), "a+b%7e%c3%a9");
  EXPECT_EQ(str(UrlEncode("AZaz09!()*-._")), "AZaz09!()*-._");
  struct row {
    const char* text;
    const char16_t* decoded;
  } const rows[] = {
      {"100%", u"100%"},       // nothing after '%'
      {"%41%4a", u"AJ"},
      {"%zz", u"%zz"},
      {"a+b%7E%c3%a9", u"a b~é"},
      {"%4", u"%4"},           // one digit only
      {"x%41", u"xA"},         // two digits right at the end
  };
  for (const auto& r : rows) {
    EXPECT_EQ(u16(UrlDecode(CKeloStringA(r.text))), r.decoded) << r.text;
    EXPECT_EQ(u16(UrlDecode(CKeloString(r.text))), r.decoded) << r.text;
  }
  const std::u16string jp = u"水位𝄞";
  // The clef is a surrogate pair, so jp.size() is 4 for three characters; the pair must become one
  // four-byte sequence.
  CKeloStringA utf8 = UnicodeToUTF8(jp.data(), static_cast<int>(jp.size()));
  EXPECT_EQ(str(utf8), "水位\xF0\x9D\x84\x9E");
  EXPECT_EQ(u16(UTF8ToUnicode(utf8.GetString(), utf8.GetLength())), jp);
  EXPECT_EQ(u16(UTF8ToUnicode("ab\xFF", 3)), u"ab\uFFFD");
  EXPECT_EQ(u16(UTF8ToUnicode("abc", 2)), u"ab");  // exactly the given units

  EXPECT_EQ(u16(LCMapStringW(lcmap_uppercase, u"abc\0def", 7)), u"ABC");  // ends at the first null
  EXPECT_EQ(u16(LCMapStringW(lcmap_katakana, u"かわ", -1)), u"カワ");
  EXPECT_EQ(u16(LCMapStringW(lcmap_fullwidth, u"A1 ", -1)), u"Ａ１\u3000");
  EXPECT_EQ(u16(LCMapStringW(lcmap_halfwidth | lcmap_lowercase, u"ＡＢ", -1)), u"ab");
  struct width_row {
    const char16_t* half;
    const char16_t* full;
  } const widths[] = {
      {u"ｶﾞｷﾞﾊﾟﾎﾟｳﾞｱｰ", u"ガギパポヴアー"},  // voiced marks join their kana
      {u"ｯﾃｨ｡ﾝ", u"ッティ。ン"},
      {u"ｱﾞ", u"ア゛"},                      // a mark no kana takes stays a mark
  };
  // Each row runs both ways, so the pairs must be exact inverses: the two units ｶﾞ join into one
  // ガ, which splits into two again.
  for (const auto& w : widths) {
    EXPECT_EQ(u16(LCMapStringW(lcmap_fullwidth, w.half, -1)), w.full);
    EXPECT_EQ(u16(LCMapStringW(lcmap_halfwidth, w.full, -1)), w.half);
  }
  EXPECT_EQ(u16(LCMapStringW(lcmap_katakana | lcmap_halfwidth, u"がっこう", -1)), u"ｶﾞｯｺｳ");
  EXPECT_EQ(u16(LCMapStringW(lcmap_hiragana | lcmap_fullwidth, u"ｶﾞｯｺｳ", -1)), u"がっこう");

  const char sjis[] = "\x82\xa0\x5c\x5c";  // a double-byte character whose trail byte is '\'
  // 0x82 leads and 0xa0 trails, so offset 1 is the only trail byte tested here; the backslash at
  // offset 2 stands alone.
  EXPECT_FALSE(IsDBCSTrailPtr(932, sjis, sjis));
  EXPECT_TRUE(IsDBCSTrailPtr(932, sjis, sjis + 1));
  EXPECT_FALSE(IsDBCSTrailPtr(932, sjis, sjis + 2));
  EXPECT_FALSE(IsDBCSTrailPtr(65001, sjis, sjis + 1));

  // The result is the length of the matched prefix; 0 means a null pointer or no complete
  // lower-case prefix.
  EXPECT_EQ(IsHttpScheme(u"http://x"), 7);
  EXPECT_EQ(IsHttpScheme("https://x"), 8);
  EXPECT_EQ(IsHttpScheme(u"HTTP://x"), 0);
  EXPECT_EQ(IsHttpScheme(u"http:/"), 0);
  EXPECT_EQ(IsHttpScheme(static_cast<const char*>(nullptr)), 0);
}

TEST(TextUtils, GuidsAndCrc) {
  GUID g{0x12345678, 0x9abc, 0xdef0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
  CKeloString text;
  FormatGuid(text, g);
  EXPECT_EQ(u16(text), u"12345678-9abc-def0-0123-456789abcdef");
  char cut[9];
  FormatGuid(cut, sizeof cut, g);
  EXPECT_STREQ(cut, "12345678");
  GUID back;
  ASSERT_TRUE(ParseGuid(text.GetString(), back));
  EXPECT_EQ(back, g);
  ASSERT_TRUE(ParseGuid(u"12345678-9ABC-DEF0-0123-456789ABCDEF", back));
  EXPECT_EQ(back, g);
  // Rejected in turn: braces, a digit short, a digit too many, a dash moved with the total length
  // kept, and a letter beyond f.
  for (const char16_t* bad : {u"{12345678-9abc-def0-0123-456789abcdef}", u"12345678-9abc-def0-0123-456789abcde",
                              u"12345678-9abc-def0-0123-456789abcdef0", u"123456789-abc-def0-0123-456789abcdef",
                              u"12345678-9abc-def0-0123-456789abcdeg"}) {
    GUID x;
    EXPECT_FALSE(ParseGuid(bad, x)) << std::string(bad, bad + 5);
  }

  EXPECT_EQ(calc_crc32("123456789", 9), 0xCBF43926u);
  kelo_test::temp_tree t;
  t.file("c.txt", "xx123456789");
  FILE* f = std::fopen(t.at("c.txt").c_str(), "rb");
  ASSERT_TRUE(f);
  // Skipping the two x leaves the same nine digits, so checksum and count must ignore the bytes
  // before the position.
  std::fseek(f, 2, SEEK_SET);  // from the current position on
  uint32_t crc;
  uint64_t count;
  ASSERT_TRUE(calc_crc32(f, crc, count));
  std::fclose(f);
  EXPECT_EQ(crc, 0xCBF43926u);
  EXPECT_EQ(count, 9u);
}

TEST(TextUtils, NumbersAsText) {
  // The digits field counts significant digits, not decimals: 1.2345678e-4 with 3 gives 0.000123.
  // Trailing zeros and a bare point are dropped, and no exponent appears.
  struct row {
    double value;
    int digits;
    const char16_t* text;
  } const floats[] = {
      {123.456, 6, u"123.456"},
      {1.2345678e-4, 3, u"0.000123"},
      {2.0, 4, u"2"},
      {0.0, 3, u"0"},
      {-1500.25, 2, u"-1500"},  // more integer digits than asked
      {0.05, 2, u"0.05"},
  };
  for (const auto& r : floats) EXPECT_EQ(u16(FloatString(r.value, r.digits)), r.text) << r.value;
  EXPECT_EQ(u16(FloatString(2.5f, 3)), u"2.5");

  // The longest int32_t text, -2,147,483,648, has 14 characters, so 15 holds it with its
  // terminator.
  char buf[15];
  EXPECT_STREQ(format_comma(int32_t{-1234567}, buf, sizeof buf), "-1,234,567");
  EXPECT_STREQ(format_comma(int32_t{0}, buf, sizeof buf), "0");
  EXPECT_STREQ(format_comma(int32_t{INT32_MIN}, buf, sizeof buf), "-2,147,483,648");
  EXPECT_STREQ(format_comma(uint32_t{4294967295u}, buf, sizeof buf), "4,294,967,295");
  char16_t wbuf[15];
  EXPECT_EQ(std::u16string(format_comma(int32_t{999}, wbuf, 15)), u"999");
  EXPECT_EQ(std::u16string(format_comma(int32_t{1000}, wbuf, 15)), u"1,000");

  EXPECT_EQ(u16(format_distance(999.994, true)), u"999.99m");
  EXPECT_EQ(u16(format_distance(1500, false)), u"1.50");
  EXPECT_EQ(u16(format_distance(1500, true)), u"1.50km");
  EXPECT_EQ(u16(format_area(2500000, true)), u"2.50km²");
  EXPECT_EQ(u16(format_area(12.5, true)), u"12.50m²");
}

TEST(TextUtils, VersionsKeysColoursBits) {
  struct row {
    const char16_t* text;
    bool ok;
    uint32_t high, low;
  } const versions[] = {
      {u"3.4.11.0", true, 3 * 65536 + 4, 11 * 65536},
      {u"3.4", true, 3 * 65536 + 4, 0},
      {u"1.2.3.4", true, 65538, 196612},
      {u"3", false, 7, 7},          // outputs untouched
      {u"3.70000", false, 7, 7},
      {u"3.4 x", false, 7, 7},
      {u"1.2.3.4.5", false, 7, 7},
  };
  // Each output packs two parts as first * 65536 + second, so 70000 cannot fit in its 16 bits. The
  // starting 7s show that a rejected text leaves both outputs alone.
  for (const auto& v : versions) {
    uint32_t high = 7, low = 7;
    EXPECT_EQ(ParseVersion(v.text, high, low), v.ok);
    EXPECT_EQ(high, v.high);
    EXPECT_EQ(low, v.low);
  }
  // Starting from 9 shows that a failed module lookup zeroes its outputs, unlike ParseVersion.
  uint32_t high = 9, low = 9;
  EXPECT_FALSE(GetModuleVersion(u"/bin/sh", high, low));  // no version resource
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(low, 0u);
  // Must come before the registration below, while this program still has no version resource.
  EXPECT_FALSE(GetModuleVersion(u"/proc/self/exe", high, low));

  // A version resource registered by this program: header, key, then the
  // fixed block (signature, structure version, file and product versions).
  std::string block(6, '\0');
  // Each character becomes two little-endian bytes: 6 + 15 * 2 + 4 bytes put the fixed block at
  // offset 40, a multiple of 4.
  for (char16_t c : std::u16string(u"VS_VERSION_INFO")) block += {static_cast<char>(c), '\0'};
  block += std::string(4, '\0');
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) block += static_cast<char>(v >> (8 * i));
  };
  for (uint32_t v : {0xFEEF04BDu, 0x10000u, 0x20003u, 0x40005u, 0x60007u, 0x80009u}) le32(v);
  block += std::string(32, '\0');
  Dl_info self;
  // The load address found here is the key the resource is registered under, and the lookup by
  // path has to arrive at the same one.
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&anchor_in_this_program), &self));
  register_binary_resource(self.dli_fbase, 1u, "#16", block.data(), block.size());
  EXPECT_TRUE(GetModuleVersion(u"/proc/self/exe", high, low));
  EXPECT_EQ(high, 0x60007u);  // the product version
  EXPECT_EQ(low, 0x80009u);
  remove_binary_resources(self.dli_fbase);

  // Expected flags add up bits: 0x01 in each accepted row, 0x04 for Shift, 0x08 for Ctrl and 0x10
  // for Alt, so Ctrl+Shift+F5 is 0x0D.
  struct key_row {
    const char16_t* text;
    bool ok;
    uint8_t flags;
    uint16_t key;
  } const keys[] = {
      {u"Ctrl+Shift+F5", true, 0x0D, 116},
      {u"ctrl+a", false, 0, 0},  // lower-case letters are not keys
      {u"Alt+Space", true, 0x11, 32},
      {u"shift+→", true, 0x05, 39},
      {u"Z", true, 0x01, 'Z'},
      {u"7", true, 0x01, '7'},
      {u"Meta+A", false, 0, 0},
      {u"Ctrl+", false, 0x08, 0},
      {u"Ctrl++", false, 0, 0},
  };
  for (const auto& k : keys) {
    uint8_t flags = 0xFF;
    uint16_t key = 0xFFFF;
    EXPECT_EQ(ParseKeyName(k.text, flags, key), k.ok);
    if (k.ok) {
      EXPECT_EQ(flags, k.flags);
      EXPECT_EQ(key, k.key);
    }
  }

  auto c = get_random_color(35);
  EXPECT_EQ((c.red << 16) | (c.green << 8) | c.blue, 0x808000);
  auto c4 = get_random_color(33, 128);
  EXPECT_EQ((c4.red << 16) | (c4.green << 8) | c4.blue, 0x333399);
  EXPECT_EQ(c4.alpha, 128);

  EXPECT_EQ(count_leading_zeros(1), 31);
  EXPECT_EQ(count_trailing_zeros(0x80000000u), 31);
  EXPECT_EQ(bitcount(0xFFFFFFFFu), 32);
  // Zero has no set bit, so both counts give the full width, 32; the usual compiler builtins leave
  // this input undefined.
  EXPECT_EQ(count_leading_zeros(0), 32);
  EXPECT_EQ(count_trailing_zeros(0), 32);
}

}  // namespace

}  // namespace text_utils_test
