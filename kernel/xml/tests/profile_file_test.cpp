// Sectioned key files: typed local-profile values, in-place edits through a
// replacement file, and whole-file profiles with their own parsing rules.
#include "kernel/xml/profile_file.h"
// The value forms share the window types with the profile files: both in one file must build.
#include "kernel/xml/xml_value_forms.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "kernel/foundation/tests/temp_tree.h"

namespace profile_file_test {

namespace {

using namespace Kelo;

// Gives every test its own scratch folder with s.ini as the default file name. Files are written
// and read back as raw bytes, so line ends, encoding marks and key order are all part of what the
// tests compare.
class ProfileFiles : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // folder path.
    ASSERT_FALSE(m_tree.root().empty());
    m_dir = m_tree.root();
  }
  pathname file(const char* name = "s.ini") const { return m_tree.path(name); }
  void write(const std::string& bytes, const char* name = "s.ini") const { m_tree.file(name, bytes); }
  std::string read(const char* name = "s.ini") const { return m_tree.read(name); }
  kelo_test::temp_tree m_tree;
  std::string m_dir;
};

TEST_F(ProfileFiles, TypedValuesReadFromText) {
  write("[V]\r\n i = 42 \r\nneg=-7\r\nhex=0x1F\r\nword=abc\r\nempty=\r\nbig=9000000000\r\n"
        "d=2.5e3\r\nc=255, 128 ,0\r\nc2=255,128\r\nc4=1,2,3,4\r\np=C:/data/x.tif\r\nq=\"  quoted \"\r\n"
        "B=0\r\n");
  pathname f = file();
  struct IntCase {
    const char16_t* key;
    int want;
  } ints[] = {{u"i", 42}, {u"I", 42}, {u"neg", -7}, {u"hex", 31}, {u"word", 0}, {u"empty", 5}, {u"none", 5}};
  // The section is asked for as "v" though the file says [V], so case does not matter there
  // either. Text without a number gives 0, while an empty or missing value gives the default 5.
  for (auto c : ints) EXPECT_EQ(GetLocalProfileInt(f, u"v", c.key, 5), c.want) << to_utf8(c.key);
  // 9000000000 does not fit in 32 bits, so a read through int would show here.
  EXPECT_EQ(GetLocalProfileInt64(f, u"V", u"big", 1), 9000000000LL);
  EXPECT_EQ(GetLocalProfileInt64(f, u"V", u"word", 1), 1);  // no number: the default
  EXPECT_DOUBLE_EQ(GetLocalProfileDouble(f, u"V", u"d", 0), 2500.0);
  EXPECT_DOUBLE_EQ(GetLocalProfileDouble(f, u"V", u"word", -1), -1.0);
  // Red is the lowest byte: 255, 128, 0 becomes 0xFF + (0x80 << 8) + (0 << 16) = 0x0080FF.
  EXPECT_EQ(GetLocalProfileColor(f, u"V", u"c", 0u), 0x0080FFu);
  // With only two components the whole default is returned; nothing is filled in from the part
  // that was read.
  EXPECT_EQ(GetLocalProfileColor(f, u"V", u"c2", 7u), 7u);
  color_4<unsigned char> c4 = GetLocalProfileColor(f, u"V", u"c4", color_4<unsigned char>{0, 0, 0, 9});
  EXPECT_EQ(c4.alpha, 4);
  color_4<unsigned char> c3 = GetLocalProfileColor(f, u"V", u"c", color_4<unsigned char>{0, 0, 0, 9});
  EXPECT_EQ(c3.red, 255);
  EXPECT_EQ(c3.alpha, 9);  // three components keep the default's alpha
  // Forward slashes in the file come back as backslashes.
  EXPECT_EQ(GetLocalProfilePathName(f, u"V", u"p", nullptr), u"C:\\data\\x.tif");
  // The outer quotes are dropped but the spaces inside them stay, unlike the spaces around the
  // unquoted 42.
  EXPECT_EQ(GetLocalProfileString(f, u"V", u"q", nullptr), u"  quoted ");
  EXPECT_EQ(GetLocalProfileString(f, u"V", u"none", nullptr), u"");
  EXPECT_FALSE(GetLocalProfileBool(f, u"V", u"B", true));
  EXPECT_TRUE(GetLocalProfileBool(f, u"V", u"i", false));
  EXPECT_EQ(GetLocalProfileInt(file("missing.ini"), u"V", u"i", 3), 3);
}

TEST_F(ProfileFiles, WritesRoundTripAndEditInPlace) {
  pathname f = file();
  write("; settings\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  // A new key goes after the last entry of its section and before the blank line that follows, so
  // d, n and f end up between X and that blank line.
  EXPECT_TRUE(WriteLocalProfileDouble(f, u"A", u"d", 0.1));
  EXPECT_TRUE(WriteLocalProfileInt64(f, u"A", u"n", -9000000000LL));
  EXPECT_TRUE(WriteLocalProfileFloat(f, u"A", u"f", 1.5f));
  EXPECT_TRUE(WriteLocalProfileColor(f, u"B", u"c", color_3<unsigned char>{1, 2, 3}));
  EXPECT_TRUE(WriteLocalProfileInt(f, u"a", u"X", 5));  // replaces x, whatever the case
  // There is no section C yet, so it is added at the end of the file.
  EXPECT_TRUE(WriteLocalProfileBool(f, u"C", u"b", true));
  // A null value removes the key's line; y is gone from the text compared below.
  EXPECT_TRUE(WriteLocalProfileString(f, u"B", u"y", nullptr));
  EXPECT_EQ(read(), "; settings\r\n[A]\r\nX=5\r\nd=0.1\r\nn=-9000000000\r\nf=1.5\r\n\r\n[B]\r\nc=1,2,3\r\n[C]\r\nb=1\r\n");
  EXPECT_EQ(GetLocalProfileDouble(f, u"A", u"d", 0), 0.1);
  EXPECT_TRUE(WriteLocalProfileDouble(f, u"A", u"d", 1.0 / 3.0, u"%.3f"));
  EXPECT_EQ(GetLocalProfileString(f, u"A", u"d", nullptr), u"0.333");
  CKeloString keys = GetLocalProfileKeyNames(f, u"A");
  // Each name is followed by a NUL, the last one too: four one-letter names make 8 characters. The
  // comparison goes by length, because a plain string would end at the first NUL.
  EXPECT_EQ(std::u16string(keys.GetString(), size_t(keys.GetLength())), std::u16string(u"X\0d\0n\0f\0", 8));
  CKeloString names = GetLocalProfileSectionNames(f);
  EXPECT_EQ(std::u16string(names.GetString(), size_t(names.GetLength())), std::u16string(u"A\0B\0C\0", 6));
  CKeloString lines = GetLocalProfileSection(f, u"B");
  EXPECT_EQ(std::u16string(lines.GetString(), size_t(lines.GetLength())), std::u16string(u"c=1,2,3\0", 8));
  // Removing a section takes its header, its entries and the blank line after them. Removing the
  // only entry of C, in contrast, leaves the [C] header.
  EXPECT_TRUE(DeleteLocalProfileSection(f, u"a"));
  EXPECT_TRUE(DeleteLocalProfileEntry(f, u"C", u"b"));
  EXPECT_EQ(read(), "; settings\r\n[B]\r\nc=1,2,3\r\n[C]\r\n");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);
}

TEST_F(ProfileFiles, KeepsTheFileEncoding) {
  // Builds UTF-16LE bytes: the mark FF FE, then each unit with its low byte first, so U+3042
  // becomes 42 30.
  auto le = [](std::u16string_view text) {
    std::string b = "\xFF\xFE";
    for (char16_t c : text) b += char(c & 0xFF), b += char(c >> 8);
    return b;
  };
  // Every case holds U+3042 under k and gains U+6F22 under n, each in the file's own encoding. The
  // last file has no line end after k, so one must be added before the new line.
  struct Case {
    std::string bytes;
    std::string after;
  } cases[] = {
      {"[S]\r\nk=\x82\xA0\r\n", "[S]\r\nk=\x82\xA0\r\nn=\x8A\xBF\r\n"},  // content code page (932)
      {"\xEF\xBB\xBF[S]\r\nk=\xE3\x81\x82\r\n", "\xEF\xBB\xBF[S]\r\nk=\xE3\x81\x82\r\nn=\xE6\xBC\xA2\r\n"},
      {le(u"[S]\r\nk=\u3042"), le(u"[S]\r\nk=\u3042\r\nn=\u6F22\r\n")},  // UTF-16LE with its mark
  };
  for (const auto& c : cases) {
    write(c.bytes);
    EXPECT_EQ(GetLocalProfileString(file(), u"S", u"k", nullptr), u"\u3042");
    EXPECT_TRUE(WriteLocalProfileString(file(), u"S", u"n", u"\u6F22"));
    EXPECT_EQ(read(), c.after);
  }
  // A value the content code page has no form for turns the file into
  // UTF-8 with its mark rather than losing the character.
  write("[S]\r\nk=\x82\xA0\r\n");
  EXPECT_TRUE(WriteLocalProfileString(file(), u"S", u"n", u"caf\u00E9 \U0001F30A"));
  // The whole file is converted, not just the new line: k changes from 82 A0 to E3 81 82. The
  // surrogate pair of U+1F30A becomes one four-byte sequence.
  EXPECT_EQ(read(), "\xEF\xBB\xBF[S]\r\nk=\xE3\x81\x82\r\nn=caf\xC3\xA9 \xF0\x9F\x8C\x8A\r\n");
  EXPECT_EQ(GetLocalProfileString(file(), u"S", u"n", nullptr), u"caf\u00E9 \U0001F30A");
}

TEST_F(ProfileFiles, FailedReplacementLeavesNothingBehind) {
  // A folder where the file should be: the rename at the end fails.
  std::filesystem::create_directories(m_dir + "/d.ini/inner");
  EXPECT_FALSE(WriteLocalProfileInt(file("d.ini"), u"S", u"k", 2));
  EXPECT_TRUE(std::filesystem::is_directory(m_dir + "/d.ini/inner"));
  // Only d.ini itself may be counted; a second entry would be the replacement file left over from
  // the failed rename.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);
}

TEST_F(ProfileFiles, FailedWriteKeepsTheOriginal) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  write("[S]\r\nk=1\r\n");
  // The folder can still be read and entered, but no file can be created in it, so the replacement
  // file cannot be made.
  chmod(m_dir.c_str(), 0500);
  EXPECT_FALSE(WriteLocalProfileInt(file(), u"S", u"k", 2));
  // Write permission must be back before the scratch folder can be emptied.
  chmod(m_dir.c_str(), 0700);
  EXPECT_EQ(read(), "[S]\r\nk=1\r\n");
}

TEST(Profile, ParsesWithItsOwnRules) {
  profile p;
  p.load(std::u16string(u"k0=skipped\r\n[S]\r\n key = \"  a b  \"  \r\n;c=1\r\nA=1\r\na=2\r\n\tt=3\r\n[S\r\n"
                        u"q=\"in\"ner\"\r\n[T]\r\n[s]\r\ny=2\r\n[]\r\nz=9\r\n[R]\r\nsz=640 x 480\r\nsz2=640,480\r\n"
                        u"r=1, 2 ,3,4\r\nb=Yes\r\nn=1\r\nc=255, 128 ,0\r\nbad=x\r\n"));
  // The three are S, T and R: [s] joins S, [] opens nothing, and "[S" without its bracket is read
  // as a key.
  ASSERT_EQ(std::distance(p.section_begin(), p.section_end()), 3);
  const auto* s = p.find_section(u"S");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::u16string(p.get_string(s, u"key", nullptr)), u"  a b  ");
  EXPECT_EQ(p.get_int(u"s", u"A", 0), 2);  // the last of a repeated key wins
  EXPECT_EQ(p.get_string(u"S", u"k0", nullptr), nullptr);  // before the first header
  EXPECT_EQ(p.get_string(u"S", u";c", nullptr), nullptr);
  EXPECT_EQ(std::u16string(p.get_string(u"S", u"\tt", u"")), u"3");  // a tab is part of the key
  // The unclosed header is a key with an empty value, so the result is "" and not the default "-".
  EXPECT_EQ(std::u16string(p.get_string(u"S", u"[S", u"-")), u"");
  EXPECT_EQ(std::u16string(p.get_string(u"S", u"q", u"")), u"in\"ner");
  EXPECT_EQ(p.get_int(u"S", u"y", 0), 2);   // '[s]' merged into S
  // After [] the current section is still the one reopened by [s], so z lands in S.
  EXPECT_EQ(p.get_int(u"S", u"z", 0), 9);   // '[]' changes nothing
  int as = 0;
  for (auto& e : s->entries) as += std::u16string(e.first) == u"A" || std::u16string(e.first) == u"a";
  // Both A=1 and a=2 stay in the entries; the lookup above merely prefers the later one.
  EXPECT_EQ(as, 2);
  size2i sz = p.get_size(u"R", u"sz", {0, 0}), sz2 = p.get_size(u"R", u"sz2", {0, 0});
  // One number checks both fields: 640 * 1000 + 480 = 640480. Either "x" or a comma may separate
  // them.
  EXPECT_EQ(sz.cx * 1000 + sz.cy, 640480);
  EXPECT_EQ(sz2.cx * 1000 + sz2.cy, 640480);
  rect2i r = p.get_rect(u"R", u"r", {});
  // Each side has its own decimal place: 1 + 2 * 10 + 3 * 100 + 4 * 1000 = 4321, so swapped sides
  // would show.
  EXPECT_EQ(r.left + r.top * 10 + r.right * 100 + r.bottom * 1000, 4321);
  bool found = false;
  EXPECT_TRUE(p.get_bool(u"R", u"b", false, &found));
  EXPECT_TRUE(found);
  // Here "1" does not count as a truth value: the default comes back and found is false, although
  // the local-profile functions take 42 as true.
  EXPECT_FALSE(p.get_bool(u"R", u"n", false, &found));
  EXPECT_FALSE(found);
  EXPECT_EQ(p.get_color(u"R", u"c", 0), 0x0080FFu);
  EXPECT_EQ(p.get_int(u"R", u"bad", 7), 0);
  EXPECT_EQ(p.get_int(u"R", u"none", 7), 7);
  // Copies share the text and stay valid after the original goes.
  profile copy;
  {
    profile tmp = p;
    copy = tmp;
  }
  EXPECT_EQ(copy.get_int(u"S", u"a", 0), 2);
  // UTF-16LE bytes without a mark, and with a bare line feed as the line end.
  Kelo::xbuffer bytes;
  for (char16_t c : std::u16string_view(u"[N]\nv=7")) {
    unsigned char le[2] = {uint8_t(c & 0xFF), uint8_t(c >> 8)};
    bytes.append(le, 2);
  }
  p.load(bytes);
  // Loading replaces the earlier content instead of adding to it, while the copy, checked last,
  // still reads the old text.
  EXPECT_EQ(p.find_section(u"S"), nullptr);
  EXPECT_EQ(p.get_int(u"N", u"v", 0), 7);
  EXPECT_EQ(copy.get_int(u"S", u"a", 0), 2);
}

}  // namespace

}  // namespace profile_file_test
