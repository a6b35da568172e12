/*
 * Checks the font role settings, the installed-font lookup and the clipboard through their public
 * calls. The role setters and the clipboard backend are reached through free functions, so what a
 * test changes there outlives it, and each test puts the starting state back at its end. Font
 * lookup is compared with what fc-list reports and is skipped where that tool is absent. The
 * clipboard test runs as one sequence in which later steps rely on data stored by earlier ones,
 * and it ends by swapping in a backend that refuses everything.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/foundation/clipboard.h"
#include "kernel/foundation/fonts.h"
#include "oracle_tool.h"

namespace fonts_clipboard_test {

namespace {

using namespace Kelo;

TEST(Fonts, RolesKeepValidSettings) {
  struct role {
    bool (*set)(const char16_t*, int);
    const char16_t* (*face)();
    unsigned char (*char_set)();
  } const roles[] = {
      {KeloSetUIFontFaceName, KeloGetUIFontFaceName, KeloGetUIFontCharSet},
      {KeloSetMenuFontFaceName, KeloGetMenuFontFaceName, KeloGetMenuFontCharSet},
      {KeloSetSansSerifFontFaceName, KeloGetSansSerifFontFaceName, KeloGetSansSerifFontCharSet},
      {KeloSetSerifFontFaceName, KeloGetSerifFontFaceName, KeloGetSerifFontCharSet},
  };
  // The two lengths straddle the limit: 31 units are accepted, 32 are refused.
  const std::u16string face31(31, u'a'), face32(32, u'b');
  for (const auto& r : roles) {
    EXPECT_EQ(std::u16string(r.face()), u"MS UI Gothic");
    EXPECT_EQ(r.char_set(), 128);
    ASSERT_TRUE(r.set(face31.c_str(), 1));
    EXPECT_FALSE(r.set(face32.c_str(), 1));   // too long
    EXPECT_FALSE(r.set(u"Other", 256));       // character set out of range
    EXPECT_FALSE(r.set(nullptr, 0));
    EXPECT_EQ(std::u16string(r.face()), face31);  // failed calls change nothing
    EXPECT_EQ(r.char_set(), 1);
    EXPECT_TRUE(r.set(u"", 0));               // an empty name is accepted
    // Restores the face and character set that the loop expected at its start.
    EXPECT_TRUE(r.set(u"MS UI Gothic", 128));
  }
}

TEST(Fonts, InstalledFacesAgreeWithFontconfig) {
  EXPECT_FALSE(CheckFontInstalled(u""));
  EXPECT_FALSE(CheckFontInstalled(nullptr));
  EXPECT_FALSE(CheckFontInstalled(u"No Such Face 5d41402a"));
  EXPECT_FALSE(CheckFontInstalled(std::u16string(40, u'x').c_str()));
  if (!kelo_test::tool_present("fc-list")) GTEST_SKIP() << "fc-list not installed";
  auto r = kelo_test::run_tool("fc-list : family | head -n 1");
  // A line can list several names for one family, so "A,B" is cut at the comma to "A".
  std::string family = r.output.substr(0, r.output.find_first_of(",\n"));
  if (family.empty() || family.size() > 31) GTEST_SKIP() << "no usable font family installed";
  EXPECT_TRUE(CheckFontInstalled(std::u16string(family.begin(), family.end()).c_str())) << family;
}

// A clipboard that another program holds.
class busy_clipboard : public clipboard_backend {
 public:
  bool open(void*) override { return false; }
  void close() override {}
  bool empty() override { return false; }
  bool set(unsigned, const xbuffer&) override { return false; }
  bool get(unsigned, xbuffer&) override { return false; }
  unsigned register_format(const char16_t*) override { return 0; }
};

TEST(Clipboard, DataAndText) {
  CKeloClipboard clip;
  ASSERT_TRUE(clip.SetString(CKeloString(u"")));
  xbuffer raw;
  ASSERT_TRUE(clip.GetData(clipboard_unicode_text, raw));
  EXPECT_EQ(raw.size(), 2u);  // one null character
  CKeloString text(u"old");
  ASSERT_TRUE(clip.GetString(text));
  EXPECT_TRUE(text.IsEmpty());

  const char16_t with_null[] = u"ab\0cd";
  // sizeof counts bytes and includes the terminator: 6 units of 2 bytes, so 12 bytes are stored.
  ASSERT_TRUE(clip.SetData(clipboard_unicode_text, with_null, sizeof with_null));
  EXPECT_EQ(std::u16string(clip.GetString().GetString()), u"ab");  // up to the first null

  unsigned format = CKeloClipboard::RegisterFormat(u"Tarvel.Items");
  EXPECT_NE(format, 0u);
  // Names differing only in case share one format number.
  EXPECT_EQ(CKeloClipboard::RegisterFormat(u"tarvel.items"), format);
  EXPECT_NE(CKeloClipboard::RegisterFormat(u"Other"), format);
  ASSERT_TRUE(clip.SetData(format, "\x01\x02\x03", 3));
  xbuffer got;
  ASSERT_TRUE(clip.GetData(format, got));
  EXPECT_EQ(got.size(), 3u);
  EXPECT_FALSE(clip.GetString(text));  // setting data emptied the clipboard first

  xbuffer keep;
  keep.append("keep", 4);
  // A failed read leaves the caller's buffer as it was, here still 4 bytes.
  EXPECT_FALSE(clip.GetData(clipboard_unicode_text, keep));  // absent format
  EXPECT_EQ(keep.size(), 4u);

  busy_clipboard busy;
  // The busy object is local, so the old backend must return before the scope ends; the checks
  // between are EXPECT, which carry on after a failure and so reach that line.
  clipboard_backend* old = set_clipboard_backend(&busy);
  EXPECT_FALSE(clip.SetString(CKeloString(u"x")));
  EXPECT_FALSE(clip.GetData(format, keep));
  EXPECT_TRUE(clip.GetString().IsEmpty());
  set_clipboard_backend(old);
}

}  // namespace

}  // namespace fonts_clipboard_test
