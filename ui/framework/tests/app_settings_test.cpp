// Application settings without a window: font choice from the texts, the
// caption and version texts, the data-path lookup, the profile calls on the
// user configuration and the UI configuration's fonts and colours.
#include "ui/framework/app_settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kernel/foundation/fonts.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "ui/base/ui_config.h"

namespace app_settings_test {

using namespace Kelo;
using kelo_test::temp_tree;

namespace {

// std::to_string takes each channel as a number, where streaming an unsigned char would print a
// character. The order is red, green, blue, alpha, as in "1,2,3,4".
std::string rgba(const color_4<unsigned char>& c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," + std::to_string(c.alpha);
}

// The length is passed along, so the copy does not stop at a null character inside the text.
std::u16string s16(const CKeloString& s) { return std::u16string(s.GetString(), std::size_t(s.GetLength())); }

// Wraps the body in a complete document, writes it into the tree and loads it from there. The body
// is raw XML and must be well-formed. A failed load is only an EXPECT, since ASSERT cannot be used
// in a function that returns a value.
xml::CConfiguration config(const temp_tree& tree, const std::string& name, const std::string& body) {
  tree.file(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><configuration>" + body + "</configuration>");
  xml::CConfiguration conf;
  xml::LoadErrorInfo error;
  EXPECT_TRUE(conf.loadDocument(tree.path(name), &error, false, false, u"configuration")) << name;
  return conf;
}

// The recorder is a plain function and cannot capture anything, so it leaves what it received in
// these globals. Each case resets the count and the character set before its call.
std::u16string g_face;
int g_charset = -1;
int g_calls = 0;
bool record_face(const char16_t* face, int charSet) {
  g_face = face;
  g_charset = charSet;
  ++g_calls;
  return true;
}

}  // namespace

TEST(AppSettings, FontChoiceTakesTheFirstInstalledFace) {
  const std::set<std::u16string> installed = {u"Second Face", u"Third"};
  // The names are compared exactly, so "  Second Face  " can match only if it was trimmed before
  // the check.
  auto check = [&](const char16_t* face) { return installed.count(face) > 0; };
  // The faces are tried from left to right and empty entries are skipped. The character set must
  // be a number from 0 to 255; otherwise nothing is chosen even when the face is installed, as
  // with "Third" and "256".
  const struct {
    const char16_t* faces;
    const char16_t* charSet;
    bool set;
    const char16_t* face;
    int charset;
  } cases[] = {
      {u"Missing;Second Face", u"128", true, u"Second Face", 128},
      {u"  Second Face  ; Third", u"", true, u"Second Face", 1},  // trimmed; empty set is 1
      {u";;Third", u"0", true, u"Third", 0},
      {u"Missing;Other", u"128", false, nullptr, -1},  // none installed: the default stays
      {u"Third", u"256", false, nullptr, -1},          // above 255: nothing chosen
      {u"Third", u"abc", false, nullptr, -1},
      {u"", u"1", false, nullptr, -1},
  };
  for (const auto& c : cases) {
    g_calls = 0;
    g_charset = -1;
    EXPECT_EQ(ChooseFontFace(c.faces, c.charSet, &record_face, check), c.set) << to_utf8(c.faces);
    // The setter runs exactly once on success and not at all otherwise, so a failed choice leaves
    // the current font alone.
    EXPECT_EQ(g_calls, c.set ? 1 : 0);
    if (c.set) {
      EXPECT_EQ(g_face, c.face);
      EXPECT_EQ(g_charset, c.charset);
    }
  }
}

TEST(AppSettings, RoleFacesCountAsInstalled) {
  EXPECT_TRUE(InterfaceFaceInstalled(u"MS UI Gothic"));
  // The made-up family shows that the function does not accept just any name, which gives the yes
  // above its meaning.
  EXPECT_FALSE(InterfaceFaceInstalled(u"No Such Family 123"));
  EXPECT_FALSE(InterfaceFaceInstalled(u""));
}

TEST(AppSettings, CaptionAndVersionTexts) {
  temp_tree tree;
  const struct {
    std::string settings;
    const char16_t* builtin;
    std::u16string caption, version;
  } cases[] = {
      {"", product_version, u"Tarvel", u"Tarvel Version 3.4.11"},
      {"<caption>   </caption><version></version>", product_version, u"Tarvel", u"Tarvel Version 3.4.11"},
      {"<caption> River Desk </caption><version>Build ${VERSION} (beta)</version>", product_version, u"River Desk",
       u"Build 3.4.11 (beta)"},
      {"<version>Build ${version} (beta)</version>", product_version, u"Tarvel", u"Build  (beta)"},
      {"<version>${OTHER}</version>", product_version, u"Tarvel", u"Tarvel Version 3.4.11"},
      {"<version>v${VERSION}</version>", u"0.0.7.1", u"Tarvel", u"v"},  // first word 0: removed
      {"<version>v${VERSION}</version>", u"0.2.7.1", u"Tarvel", u"v0.2.7"},
      {"<version>v${VERSION}</version>", u"not a version", u"Tarvel", u"v"},
  };
  for (const auto& c : cases) {
    // Every case rewrites the same file, which is loaded anew each time.
    const xml::CConfiguration conf = config(tree, "Tarvel.xml", "<settings>" + c.settings + "</settings>");
    EXPECT_EQ(s16(AppCaption(conf)), c.caption) << c.settings;
    EXPECT_EQ(s16(AppVersionString(conf, c.builtin)), c.version) << c.settings;
  }
}

TEST(AppSettings, DataPathLookupOrder) {
  temp_tree tree;
  // "settings" and "Settings" are different elements, each with its own databasePath, so the
  // result shows which spelling was read.
  const xml::CConfiguration defaults = config(
      tree, "conf/Tarvel.xml",
      "<settings><dataset>/d/dataset.ini</dataset><databasePath>/d/lower.db</databasePath></settings>"
      "<Settings><databasePath>/d/upper.db</databasePath></Settings>");
  const xml::CConfiguration user =
      config(tree, "user/Tarvel.xml", "<Settings><databasePath>/u/user.db</databasePath></Settings>");
  const xml::CConfiguration empty = config(tree, "user/empty.xml", "");
  // The key in [Other] is present but empty. An empty value counts as not found, and the search
  // goes on to the configurations.
  tree.file("conf/DataPath.ini", "[settings]\r\ndataset=/ini/dataset.ini\r\n[Other]\r\nkey=\r\n");
  // The explicit length keeps the null in the third byte from ending the text. The 20 bytes are
  // the 19 of the literal and its terminating null.
  tree.file("conf/garbage.ini", std::string("\xff\xfe\x00[\x01\x02=\n\n\x80settings=", 20));
  const pathname ini = tree.path("conf/DataPath.ini");
  // The order is profile file, user configuration, defaults, and the first value that is not empty
  // wins. An unreadable or missing profile file is passed over without an error, so the last two
  // cases end at the default "/d/dataset.ini".
  const struct {
    pathname profile;
    const xml::CConfiguration* user;
    const char16_t *section, *key;
    std::string expect;
  } cases[] = {
      {ini, &user, u"settings", u"dataset", "/ini/dataset.ini"},            // the profile file wins
      {pathname(), &user, u"settings", u"dataset", "/d/dataset.ini"},      // default when the user has none
      {ini, &user, u"Settings", u"databasePath", "/u/user.db"},            // user over default
      {ini, &empty, u"Settings", u"databasePath", "/d/upper.db"},          // capital S is the one read
      {ini, &empty, u"Other", u"key", ""},                                 // empty everywhere
      {tree.path("conf/garbage.ini"), &empty, u"settings", u"dataset", "/d/dataset.ini"},
      {tree.path("conf/missing.ini"), &empty, u"settings", u"dataset", "/d/dataset.ini"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kelo_test::utf8(LookupDataPath(c.profile, defaults, *c.user, c.section, c.key)), c.expect)
        << to_utf8(c.section) << "/" << to_utf8(c.key);
}

TEST(AppSettings, DatasetFolder) {
  // The folder keeps its closing slash and backslashes become slashes, so "C\data\dataset.ini"
  // gives "C/data/". An empty path stays empty and does not turn into "/".
  const struct {
    const char16_t* path;
    std::string folder;
  } cases[] = {{u"/data/set/dataset.ini", "/data/set/"}, {u"C\\data\\dataset.ini", "C/data/"}, {u"", ""}};
  for (const auto& c : cases) EXPECT_EQ(kelo_test::utf8(DatasetFolderOf(c.path)), c.folder) << to_utf8(c.path);
}

TEST(AppSettings, ProfileCallsSkipRegistrySections) {
  temp_tree tree;
  xml::CConfiguration user =
      config(tree, "Tarvel.xml", "<view><width>640</width><title>River</title></view>");
  EXPECT_EQ(ProfileGetInt(user, u"view", u"width", 7), 640);
  // The key is missing, so the caller's default of 7 comes back.
  EXPECT_EQ(ProfileGetInt(user, u"view", u"height", 7), 7);
  EXPECT_EQ(s16(ProfileGetString(user, u"view", u"title", u"d")), u"River");
  // A section holding '\' is the framework's own: neither read nor written.
  EXPECT_EQ(ProfileGetInt(user, u"Workspace\\Pane", u"width", 9), 9);
  EXPECT_EQ(s16(ProfileGetString(user, u"Workspace\\Pane", u"title", u"d")), u"d");
  // A null section is treated like one with a backslash: reading gives the default and writing is
  // refused.
  EXPECT_EQ(ProfileGetInt(user, nullptr, u"width", 9), 9);
  EXPECT_FALSE(ProfileWriteString(user, u"Workspace\\Pane", u"title", u"x"));
  EXPECT_FALSE(ProfileWriteInt(user, nullptr, u"width", 1));
  // This has to come before the accepted writes below, because it shows that the refused ones left
  // the configuration untouched.
  EXPECT_FALSE(user.is_modified());
  EXPECT_TRUE(ProfileWriteInt(user, u"view", u"height", 480));
  EXPECT_TRUE(ProfileWriteString(user, u"view", u"title", u"Lake"));
  // Read back from the configuration itself, to show that the profile calls keep no store of their
  // own.
  EXPECT_EQ(user.getInt(u"view", u"height", 0), 480);
  EXPECT_EQ(s16(user.getString(u"view", u"title", u"")), u"Lake");
}

TEST(UiConfig, FontHeightsFollowTheResolution) {
  // This object is shared by the whole process, so whatever a test changes here stays for the next
  // one.
  CKeloConfig& conf = uiConfig();
  // The height is an eighth of the resolution, which is 9 points at 72 to the inch: 96 gives 12
  // and 120 gives 15, while 100 gives 12.5 and ends as 12. In a LOGFONT a negative height asks for
  // the character height without the internal leading.
  const struct {
    int dpi, height;
  } cases[] = {{96, -12}, {120, -15}, {144, -18}, {100, -12}};
  for (const auto& c : cases) {
    conf.init_font(c.dpi);
    EXPECT_EQ(conf.UILogFont().lfHeight, c.height) << c.dpi;
    EXPECT_EQ(conf.BoldLogFont().lfHeight, c.height);
    EXPECT_EQ(conf.MenuLogFont().lfHeight, c.height);
    EXPECT_EQ(conf.BoldLogFont().lfWeight, 700);
    // The font objects must be made anew with each init_font; otherwise they would still describe
    // the previous resolution.
    EXPECT_EQ(conf.UIFont().LogFont(), conf.UILogFont());
    EXPECT_EQ(conf.BoldFont().LogFont(), conf.BoldLogFont());
  }
  EXPECT_EQ(std::u16string(conf.UILogFont().lfFaceName), std::u16string(KeloGetUIFontFaceName()));
  EXPECT_EQ(conf.UILogFont().lfCharSet, KeloGetUIFontCharSet());
  EXPECT_EQ(std::u16string(conf.MenuLogFont().lfFaceName), std::u16string(KeloGetMenuFontFaceName()));
  // The metrics are the fonts' own: bold is at least as wide.
  EXPECT_GT(conf.UIMetrics().tmHeight, 0);
  // Equality is allowed, since a bold face may have the same average width as the regular one.
  EXPECT_GE(conf.BoldMetrics().tmAveCharWidth, conf.UIMetrics().tmAveCharWidth);
  // Returns the shared configuration to 96 for the tests that follow.
  conf.init_font(96);
}

TEST(UiConfig, PanelColoursFromTheUserConfiguration) {
  temp_tree tree;
  CKeloConfig& conf = uiConfig();
  conf.load(config(tree, "a.xml", "<colors><panel>1,2,3,4</panel></colors>"));
  EXPECT_EQ(rgba(conf.panel_color()), "1,2,3,4");
  // The text colour is not in the file, so its default holds although the panel colour was set.
  EXPECT_EQ(rgba(conf.panel_text_color()), "240,255,255,240");
  // A load without colours goes back to the default and does not keep "1,2,3,4" from the load
  // before. It also leaves the shared object with its default colours.
  conf.load(config(tree, "b.xml", ""));
  EXPECT_EQ(rgba(conf.panel_color()), "0,128,128,178");
  EXPECT_EQ(rgba(conf.panel_text_color()), "240,255,255,240");
}

}  // namespace app_settings_test
