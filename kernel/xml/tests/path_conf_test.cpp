// Configuration paths: folder forms, the language-specific lookup, the
// language code, and Init in a scratch install tree (bin/, conf/, lang/ENG/,
// lang/JPN/) run by a copy of this program placed in its bin/.
#include "kernel/xml/path_conf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/startup.h"
#include "kernel/foundation/text_file.h"
#include "kernel/foundation/tests/harness/case_run.h"
#include "kernel/foundation/tests/scope_end.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/resource_mgr.h"
#include "kernel/xml/tests/kernel_texts_scope.h"

namespace path_conf_test {

using namespace Kelo;
using kelo_test::temp_tree;

namespace {

// Both overloads give UTF-8 bytes, so texts and paths compare directly with the std::string values
// from temp_tree and the environment, and print readably when a check fails.
std::string s8(const CKeloString& s) { return to_utf8(s); }
std::string s8(const pathname& p) { return to_utf8(p.string()); }

// An unset variable reads as "", because building a std::string from a null pointer is undefined.
// Unset and empty therefore look the same to the callers.
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

TEST(PathConf, LanguageCodeTakesThreeUpperCaseLetters) {
  struct {
    const char16_t* code;
    bool accepted;
  } cases[] = {
      {u"ENG", true}, {u"FRA", true},  // accepted even when not offered
      {u"eng", false}, {u"EN", false}, {u"ENGL", false}, {u"J1N", false}, {nullptr, false}, {u"\u00C4NG", false},
  };
  // Taken as a copy, since the code is shared by the whole process and the loop changes it. The
  // guard also runs when ASSERT_TRUE returns early from the test.
  const std::u16string before = CPathConf::GetUILanguageCode();
  kelo_test::at_scope_end restore_code([&before] { CPathConf::SetUILanguageCode(before.c_str()); });
  for (const auto& c : cases) {
    // Each case starts again from JPN, so a refused code shows as JPN still being set. Without
    // this, the accepted FRA would still stand when "eng" is refused.
    ASSERT_TRUE(CPathConf::SetUILanguageCode(u"JPN"));
    EXPECT_EQ(CPathConf::SetUILanguageCode(c.code), c.accepted) << (c.code ? to_utf8(c.code) : "null");
    // The string is built from c.code only when the code was accepted, so the null case never
    // reaches the constructor.
    EXPECT_EQ(std::u16string(CPathConf::GetUILanguageCode()), c.accepted ? std::u16string(c.code) : u"JPN");
  }
}

TEST(PathConf, LookupPrefersAFileInTheLanguageFolder) {
  temp_tree tree;
  tree.file("conf/both.xml");
  tree.file("lang/ENG/both.xml");
  tree.dir("lang/ENG/dir.xml");  // a folder of that name does not count
  tree.file("conf/dir.xml");
  // An empty configuration folder is refused even though the language folder is given.
  EXPECT_FALSE(CPathConf::InitLangSpecificConfigPath(pathname(), tree.path("lang/ENG")));
  // One folder comes without a closing separator and the other with two; both must be stored with
  // exactly one.
  ASSERT_TRUE(CPathConf::InitLangSpecificConfigPath(tree.path("conf"), tree.path("lang/ENG//")));
  EXPECT_EQ(s8(CPathConf::g_confPath), tree.at("conf/"));
  EXPECT_EQ(s8(CPathConf::g_langPath), tree.at("lang/ENG/"));  // a run of separators becomes one
  struct {
    const char16_t* name;
    std::string expect;
  } cases[] = {
      {u"both.xml", tree.at("lang/ENG/both.xml")},
      {u"dir.xml", tree.at("conf/dir.xml")},
      {u"nowhere.xml", tree.at("conf/nowhere.xml")},  // even when it does not exist
  };
  for (const auto& c : cases) EXPECT_EQ(s8(CPathConf::GetLangSpecificConfigFileName(c.name)), c.expect);

  // Without a language folder only the configuration folder is asked.
  ASSERT_TRUE(CPathConf::InitLangSpecificConfigPath(tree.path("conf/"), pathname()));
  // The second call replaces the language path with an empty one, so both.xml now resolves to
  // conf/ although lang/ENG/both.xml is still there.
  EXPECT_EQ(s8(CPathConf::g_langPath), "");
  EXPECT_EQ(s8(CPathConf::GetLangSpecificConfigFileName(u"both.xml")), tree.at("conf/both.xml"));
  // The paths are statics that outlive this test. g_langPath is already empty after the second
  // call, so only this one is left to clear.
  CPathConf::g_confPath.clear();
}

// Which choice holds here depends on where the tests run, so only agreement is checked: 26 goes
// with the compat choice, 28 with the other, and asking again gives the same answer.
TEST(PathConf, CompatChoiceIsFixedForTheProcess) {
  const bool compat = CPathConf::IsCompatPath();
  EXPECT_EQ(CPathConf::GetAppPathCSIDL(), compat ? 26 : 28);
  EXPECT_EQ(CPathConf::IsCompatPath(), compat);
  EXPECT_EQ(std::u16string(CPathConf::GetAppPathFragment()), u"Tarvel/");
}

// The values differ from build to build, so only their form is checked: 40 lower-case hex digits
// for the id, where npos means no other character was found, and a length of 25 for the date.
TEST(PathConf, BuildIdentification) {
  const std::string id = to_utf8(GetGitCommitID());
  const std::string date = to_utf8(GetGitCommitDate());
  EXPECT_EQ(id.size(), 40u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(date.size(), 25u) << date;
}

// Runs inside the install tree only (see InitInInstallTree), which asks for
// it by name: checks what Init chose against the expectations passed in the
// environment.
TEST(PathConf, DISABLED_InstalledChild) {
  if (std::string(env("KELO_PATHCONF_CHILD")) != "1") GTEST_SKIP() << "runs inside the install tree only";
  // Holds only in a fresh process before Init: with both folder paths empty, the name comes back
  // without a folder.
  EXPECT_EQ(s8(CPathConf::GetLangSpecificConfigFileName(u"x.xml")), "x.xml");  // nothing set yet
  // Stops here unless the library copied into the tree is the one loaded, because the marker file
  // is looked for beside that library.
  ASSERT_EQ(kelobase_module_path(), env("KELO_EXPECT_LIB"));

  const std::string root = env("KELO_APP_ROOT");
  CPathConf conf;
  xml::LoadErrorInfo error;
  EXPECT_TRUE(conf.Init(error, u"Tarvel.xml")) << s8(error.getMessage());
  EXPECT_EQ(s8(conf.ModulePath()), root + "/bin/");
  EXPECT_EQ(s8(conf.ConfPath()), root + "/conf/");
  const bool compat = std::string(env("KELO_EXPECT_COMPAT")) == "1";
  EXPECT_EQ(CPathConf::GetAppPathCSIDL(), compat ? 26 : 28);
  // The marker moves the user's folder from the XDG data folder to the XDG config folder; the
  // documents folder checked below is the same either way.
  EXPECT_EQ(s8(conf.ApplicationPath()), std::string(env(compat ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME")) + "/Tarvel/");
  // The choice was made once; removing the marker now changes nothing.
  std::filesystem::remove(root + "/bin/appcompat.path");
  EXPECT_EQ(CPathConf::IsCompatPath(), compat);
  EXPECT_EQ(s8(conf.DocumentPath()), std::string(env("XDG_DOCUMENTS_DIR")) + "/Tarvel/");
  EXPECT_EQ(to_utf8(CPathConf::GetUILanguageCode()), env("KELO_EXPECT_LANG"));
  EXPECT_EQ(s8(CPathConf::g_langPath), root + "/lang/" + env("KELO_EXPECT_LANG") + "/");
  // Text 5 must come from the language file that Init loaded; its id name here would mean that the
  // kernel texts are not loaded.
  EXPECT_EQ(s8(kernel_text(5, u"unknownError")), env("KELO_EXPECT_TEXT"));
  // Content in a legacy code page follows the language, not the system's locale.
  EXPECT_EQ(get_legacy_text_code_page(), std::string(env("KELO_EXPECT_LANG")) == "JPN" ? 932 : 1252);
  EXPECT_EQ(get_content_code_page(), 932);  // the program's own files
  EXPECT_EQ(s8(conf.LangSpecificConfigFileName(u"kelobase.res.xml")),
            root + "/lang/" + env("KELO_EXPECT_LANG") + "/kelobase.res.xml");

  const pathname user_file = conf.ApplicationPath() + u"Tarvel.xml";
  // Read before Close, which may create the file. Only the cases with a user setting start with
  // one.
  const bool user_existed = user_file.exists();
  if (std::string(env("KELO_CHANGE_USER")) == "1") conf.UserConfig().putString(u"settings", u"Changed", u"yes");
  conf.Close();
  EXPECT_FALSE(*kernel_resources());
  // An unchanged user configuration writes nothing; a changed one is saved.
  EXPECT_EQ(user_file.exists(), user_existed || std::string(env("KELO_CHANGE_USER")) == "1");
}

// Builds the tree once, then runs the child test in a new process for each case, since the compat
// choice and the folder paths are fixed or shared within one process.
TEST(PathConf, InitInInstallTree) {
  temp_tree tree;
  const std::string app = tree.at("app");
  std::filesystem::create_directories(app + "/bin");
  // On Linux /proc/self/exe leads to the running program. It is copied, not linked, so that the
  // child's own path lies in the scratch bin/.
  std::filesystem::copy_file("/proc/self/exe", app + "/bin/xml_tests");
  std::filesystem::permissions(app + "/bin/xml_tests", std::filesystem::perms::owner_all);
  // The kernel library beside the program, found there first.
  std::filesystem::copy_file(kelobase_module_path(), app + "/bin/libkelobase.so");
  for (const char* rel : {"/conf/kelobase.res.xml", "/lang/ENG/kelobase.res.xml", "/lang/JPN/kelobase.res.xml"}) {
    // This also makes conf/, where the loop below writes Tarvel.xml.
    std::filesystem::create_directories(std::filesystem::path(app + rel).parent_path());
    std::filesystem::copy_file(kelo_test::source_root() + rel, app + rel);
  }
  const std::string eng = "An unknown error occurred.";
  const std::string jpn = "不明なエラーが発生しました。";
  // An empty argument leaves its element out altogether, so the child meets a missing setting, not
  // an empty one.
  auto settings = [](const std::string& offered, const std::string& lang) {
    std::string s = "<configuration><settings>";
    if (!offered.empty()) s += "<UILanguages>" + offered + "</UILanguages>";
    if (!lang.empty()) s += "<UILanguage>" + lang + "</UILanguage>";
    return s + "</settings></configuration>";
  };
  struct Case {
    const char* edge;
    std::string offered, default_lang, user_lang;  // user_lang empty: no user file
    const char* system;                             // LANG
    const char* expect;
    std::string text;
    bool change_user;
    bool compat;  // "appcompat.path" beside the kernel library
  };
  // A user setting outranks the default, and the system's language decides only when neither is
  // given. A malformed user setting does not fall back to the default: "eng" over ENG ends as JPN,
  // even on an English system.
  const Case cases[] = {
      {"default setting", "JPN, ENG", "ENG", "", "C", "ENG", eng, false, false},
      {"user setting wins", "JPN, ENG", "ENG", "JPN", "C", "JPN", jpn, true, false},
      {"Japanese system, both offered", "JPN, ENG", "", "", "ja_JP.UTF-8", "JPN", jpn, false, false},
      {"other system, both offered", "JPN , ENG", "", "", "en_US.UTF-8", "ENG", eng, false, false},
      {"Japanese system, only ENG offered", "ENG", "", "", "ja_JP.UTF-8", "JPN", jpn, false, false},
      {"malformed user setting", "JPN, ENG", "ENG", "eng", "en_US.UTF-8", "JPN", jpn, false, false},
      {"roaming folder with the marker", "JPN, ENG", "ENG", "", "C", "ENG", eng, true, true},
  };
  for (const Case& c : cases) {
    const std::string home = tree.at("home");
    // The previous child may have saved a user configuration here, which would count as a user
    // setting in this case.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // child starts. Opening it also empties what the last case wrote.
    std::ofstream(app + "/conf/Tarvel.xml") << settings(c.offered, c.default_lang);
    if (c.compat) std::ofstream(app + "/bin/appcompat.path") << "";
    // The file goes into the data folder, which the child uses only without the marker. A case
    // with both a user language and compat would need it under config/ instead.
    if (!c.user_lang.empty()) {
      std::filesystem::create_directories(home + "/data/Tarvel");
      std::ofstream(home + "/data/Tarvel/Tarvel.xml") << settings("", c.user_lang);
    }
    // The disabled test is asked for by name, and the expectations travel as variables. LC_ALL and
    // LC_MESSAGES are listed apart because they outrank LANG in POSIX, so values from the calling
    // shell would hide the language of the case.
    const kelo_test::case_run child = kelo_test::run_test_case(
        app + "/bin/xml_tests", "PathConf.DISABLED_InstalledChild",
        {"KELO_PATHCONF_CHILD=1", "KELO_APP_ROOT=" + app, "LD_LIBRARY_PATH=" + app + "/bin",
         std::string("KELO_EXPECT_COMPAT=") + (c.compat ? "1" : "0"), "KELO_EXPECT_LIB=" + app + "/bin/libkelobase.so",
         "HOME=" + home, "XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
         "XDG_DOCUMENTS_DIR=" + home + "/docs", std::string("LANG=") + c.system,
         std::string("KELO_EXPECT_LANG=") + c.expect, "KELO_EXPECT_TEXT=" + c.text,
         std::string("KELO_CHANGE_USER=") + (c.change_user ? "1" : "0")},
        {"LC_ALL", "LC_MESSAGES"});
    EXPECT_TRUE(child.passed()) << c.edge << "\n" << child.output;
  }
}

}  // namespace

}  // namespace path_conf_test
