// Conversions between UTF-8 (narrow strings, file names) and UTF-16 (wide
// strings): round trips, and U+FFFD for whatever is not valid.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "kernel/foundation/kelo_string.h"

namespace string_utf_test {

namespace {

TEST(StringUtf, ValidTextRoundTrips) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"plain ascii", u"plain ascii"},
      {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},             // two-byte forms
      {"\xE6\xB5\xB8\xE6\xB0\xB4", u"\u6d78\u6c34"},       // three-byte forms
      {"\xF0\x9D\x84\x9E", u"\xD834\xDD1E"},               // outside the BMP: a surrogate pair
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\xDBFF\xDFFF"},  // highest values
      {"a\xC2\x80z", u"a\u0080z"},                         // lowest two-byte value
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Kelo::to_u16string(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Kelo::from_utf8(c.utf8).view(), c.utf16) << c.utf8;
    EXPECT_EQ(Kelo::to_utf8(c.utf16), c.utf8);
    CKeloStringA narrow(CKeloString(c.utf16.c_str()));  // construction from the other width
    EXPECT_STREQ(narrow.GetString(), c.utf8);
    CKeloString wide(narrow);
    EXPECT_EQ(wide.view(), c.utf16);
  }
}

TEST(StringUtf, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"\xFF", u"\uFFFD"},                                 // never a lead byte
      {"\x80z", u"\uFFFDz"},                               // stray continuation
      {"\xC0\x80", u"\uFFFD\uFFFD"},                       // overlong NUL
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},             // overlong three-byte form
      {"\xE6\x97", u"\uFFFD"},                             // truncated at the end
      {"a\xE6\x97z", u"a\uFFFDz"},                         // truncated in the middle: one U+FFFD
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},             // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},   // beyond U+10FFFF
      {"\xF0\x9D\x84", u"\uFFFD"},                         // truncated four-byte form
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // embedded NUL kept with a length
  };
  for (const auto& c : cases)
    EXPECT_EQ(Kelo::to_u16string(c.utf8), c.utf16) << testing::PrintToString(c.utf8);
}

TEST(StringUtf, LoneSurrogatesBecomeReplacementCharacters) {
  struct Case {
    std::u16string utf16;
    const char* utf8;
  } cases[] = {
      {u"\xD800", "\xEF\xBF\xBD"},                          // high surrogate at the end
      {u"a\xDC00z", "a\xEF\xBF\xBDz"},                      // low surrogate alone
      {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},        // a pair in the wrong order
      {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},  // a high one, then a valid pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Kelo::to_utf8(c.utf16), c.utf8);
    CKeloStringA narrow;
    narrow.Append(CKeloString(c.utf16.c_str()));
    EXPECT_STREQ(narrow.GetString(), c.utf8);
  }
}

TEST(StringUtf, MixedWidthAppendAndLengthConstructors) {
  CKeloString w(u"x=");
  w += "\xE6\xB0\xB4";  // narrow text appended to a wide string
  w.Append(CKeloStringA("!"));
  EXPECT_EQ(w, u"x=\u6c34!");
  CKeloString cut("\xE6\xB0\xB4\xE6\xB0\xB4", 4);  // a length that splits a character
  EXPECT_EQ(cut, u"\u6c34\uFFFD");
  CKeloStringA a(u"abc", 2);
  EXPECT_EQ(a, "ab");
  EXPECT_EQ(Kelo::to_utf8(static_cast<const char16_t*>(nullptr)), "");
}

// Random byte strings built from the bytes that matter to a decoder, checked
// against Python's decoder, which replaces maximal invalid subparts as we do.
TEST(StringUtf, RandomBytesDecodeLikeAnIndependentDecoder) {
  const unsigned char pool[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::mt19937 rng(7);
  std::vector<std::string> inputs;
  for (int t = 0; t < 3000; ++t) {
    std::string s;
    for (int i = 0, n = int(rng() % 8); i < n; ++i)
      s += char(pool[rng() % sizeof pool]);
    inputs.push_back(s);
  }
  auto dir = std::filesystem::temp_directory_path();
  auto in = dir / ("kelo_utf_in_" + std::to_string(::getpid()));
  auto out = dir / ("kelo_utf_out_" + std::to_string(::getpid()));
  {
    std::ofstream f(in);
    for (const auto& s : inputs) {
      for (unsigned char c : s)
        f << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
      f << "\n";
    }
  }
  std::string cmd = "python3 -c \"import sys\n"
                    "for l in open(sys.argv[1]):\n"
                    "  print(bytes.fromhex(l.strip()).decode('utf-8','replace').encode('utf-16-le').hex())\" '" +
                    in.string() + "' > '" + out.string() + "'";
  int rc = std::system(cmd.c_str());
  if (WIFEXITED(rc) && WEXITSTATUS(rc) == 127) {
    std::filesystem::remove(in);
    GTEST_SKIP() << "python3 not available";
  }
  ASSERT_EQ(rc, 0);
  std::ifstream f(out);
  std::string expected;
  for (const auto& s : inputs) {
    ASSERT_TRUE(std::getline(f, expected));
    std::ostringstream got;
    for (char16_t u : Kelo::to_u16string(s)) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "%02x%02x", unsigned(u & 0xFF), unsigned(u >> 8));
      got << hex;
    }
    EXPECT_EQ(got.str(), expected) << testing::PrintToString(s);
  }
  std::filesystem::remove(in);
  std::filesystem::remove(out);
}

}  // namespace

}  // namespace string_utf_test
