// Resource texts: loading a module's texts, lookups by id and name,
// formatting, the chain of managers, and the kernel's shipped files.
#include "kernel/xml/resource_mgr.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kernel/foundation/kernel_text_ids.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/dom/dom.h"
#include "kernel/xml/path_conf.h"
#include "kernel/xml/tests/kernel_texts_scope.h"

namespace resource_mgr_test {

using namespace Kelo;
using kelo_test::temp_tree;

namespace {

std::string s8(const CKeloString& s) { return to_utf8(s); }

const resource_id_name_pair rows[] = {
    {0, u"alpha"},   {1, u"blank"},  {2, u"spaced"}, {3, u"missing"}, {4, u"pattern"},
    {0, nullptr},     // skipped row in the middle
    {9, u"outside"},  // beyond the table: logged and skipped
    {5, u"absent"},
    {5, u"alpha"},    // a later row of an id overwrites the earlier one
    {0, nullptr},
};
const resource_id_name_pair dialogs[] = {{120, u"IDD_ONE"}, {7, u"IDD_TWO"}, {0, nullptr}};
const resource_id_name_pair controls[] = {{1001, u"IDC_EDIT"}, {0, nullptr}};
const resource_initialize_data test_data = {rows, std::size(rows), 6, dialogs, 3, controls, 2};

const char* test_file =
    "<resources><strings>"
    "<string id='alpha'>Alpha</string>"
    "<string id='blank'> \n  </string>"
    "<string id='spaced'>\n  two words \t</string>"
    "<string id='pattern'>{{{0}}} and {1}</string>"
    "<string id='outside'>never</string>"
    "</strings></resources>";

// A scratch install: conf/ and lang/ENG/ set as the lookup folders.
class ResourceTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.dir("conf");
    tree.dir("lang/ENG");
    ASSERT_TRUE(CPathConf::InitLangSpecificConfigPath(tree.path("conf"), tree.path("lang/ENG")));
  }
  void TearDown() override {
    CPathConf::g_confPath.clear();
    CPathConf::g_langPath.clear();
  }
  temp_tree tree;
};

TEST_F(ResourceTexts, LookupsAfterLoading) {
  tree.file("conf/mod.res.xml", test_file);
  resource_mgr texts(u"mod.res.xml", test_data);
  EXPECT_FALSE(texts);
  EXPECT_EQ(s8(texts.getString(0u)), "");  // nothing before initialize
  EXPECT_EQ(texts.getDialogName(120), nullptr);

  xml::LoadErrorInfo error;
  ASSERT_TRUE(texts.initialize(&error)) << s8(error.getMessage());
  EXPECT_TRUE(texts);

  struct {
    unsigned id;
    const char* text;
  } by_id[] = {
      {0, "Alpha"},
      {1, "blank"},      // only white space: its name
      {2, "two words"},  // trimmed
      {3, "missing"},    // no element: its name
      {5, "Alpha"},
      {6, ""},           // not below the table size
      {77, ""},
  };
  for (const auto& c : by_id) EXPECT_EQ(s8(texts.getString(c.id)), c.text) << c.id;

  EXPECT_EQ(s8(texts.getString(CKeloString(u"spaced"))), "two words");
  EXPECT_EQ(s8(texts.getString(CKeloString(u"absent"))), "Alpha");  // its id's text, whoever wrote it
  EXPECT_EQ(s8(texts.getString(CKeloString(u"Alpha"))), "");  // names compare with case
  EXPECT_EQ(s8(texts.getString(CKeloString(u"nobody"))), "");

  EXPECT_EQ(s8(texts.formatString(4)), "{} and ");
  EXPECT_EQ(s8(texts.formatString(4, u"x", u"y")), "{x} and y");
  EXPECT_EQ(s8(texts.formatString(4, u"x", nullptr)), "{x} and ");
  CKeloString target(u">");
  EXPECT_EQ(s8(texts.appendFormatString(target, 0, u"unused")), ">Alpha");
  EXPECT_EQ(s8(target), ">Alpha");

  EXPECT_EQ(std::u16string(texts.getDialogName(7)), u"IDD_TWO");
  EXPECT_EQ(std::u16string(texts.getControlName(1001)), u"IDC_EDIT");
  EXPECT_EQ(texts.getDialogName(1001), nullptr);
  EXPECT_EQ(texts.getControlName(120), nullptr);
}

TEST_F(ResourceTexts, LanguageCopyWinsAndReloadFollowsCleanup) {
  tree.file("conf/mod.res.xml", "<resources><strings><string id='alpha'>conf</string></strings></resources>");
  tree.file("lang/ENG/mod.res.xml", "<resources><strings><string id='alpha'>lang</string></strings></resources>");
  resource_mgr texts(u"mod.res.xml", test_data);
  ASSERT_TRUE(texts.initialize(nullptr));
  EXPECT_EQ(s8(texts.getString(0u)), "lang");

  // Initialized: a second initialize reads nothing.
  tree.file("lang/ENG/mod.res.xml", "<resources><strings><string id='alpha'>new</string></strings></resources>");
  EXPECT_TRUE(texts.initialize(nullptr));
  EXPECT_EQ(s8(texts.getString(0u)), "lang");

  EXPECT_TRUE(texts.cleanup());
  EXPECT_FALSE(texts);
  EXPECT_EQ(s8(texts.getString(0u)), "lang");  // texts stay readable
  EXPECT_TRUE(texts.initialize(nullptr));
  EXPECT_EQ(s8(texts.getString(0u)), "new");
}

TEST_F(ResourceTexts, BadFilesFailWithTheReason) {
  struct {
    const char* edge;
    const char* content;  // null: no file
  } cases[] = {
      {"missing file", nullptr},
      {"not XML", "<resources><strings>"},
      {"another root", "<configuration/>"},
  };
  for (const auto& c : cases) {
    if (c.content) tree.file("conf/bad.res.xml", c.content);
    resource_mgr texts(u"bad.res.xml", test_data);
    xml::LoadErrorInfo error;
    EXPECT_FALSE(texts.initialize(&error)) << c.edge;
    EXPECT_FALSE(texts) << c.edge;
    EXPECT_NE(s8(error.getMessage()).find("bad.res.xml"), std::string::npos) << c.edge;
  }
}

TEST_F(ResourceTexts, ChainInitializesInOrderAndStopsAtTheFirstFailure) {
  // The kernel's own manager heads the chain: give it its shipped file.
  tree.file("conf/first.res.xml", test_file);
  tree.file("conf/third.res.xml", test_file);
  const kernel_text_lookup previous = set_kernel_text_lookup(nullptr);
  set_kernel_text_lookup(previous);
  std::filesystem::copy_file(kelo_test::source_root() + "/lang/ENG/kelobase.res.xml", tree.at("conf/kelobase.res.xml"));
  kernel_resources()->cleanup();
  {
    resource_mgr first(u"first.res.xml", test_data);
    resource_mgr second(u"second.res.xml", test_data);
    resource_mgr third(u"third.res.xml", test_data);
    EXPECT_EQ(first.node().next(), &second);
    EXPECT_EQ(third.node().prev(), &second);
    EXPECT_EQ(first.node().cookie(), third.node().cookie());

    xml::LoadErrorInfo error;
    EXPECT_FALSE(resource_mgr::initialize_instances(&error));
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(third);  // not tried after the failure
    EXPECT_NE(s8(error.getMessage()).find("second.res.xml"), std::string::npos);

    tree.file("conf/second.res.xml", test_file);
    EXPECT_TRUE(resource_mgr::initialize_instances(&error));
    EXPECT_TRUE(second && third);

    resource_mgr::cleanup_instances();
    EXPECT_FALSE(first || second || third);
    EXPECT_EQ(s8(third.getString(0u)), "Alpha");
  }
  // Destroyed managers left the chain: only the kernel's is loaded now.
  EXPECT_TRUE(resource_mgr::initialize_instances(nullptr));
  EXPECT_EQ(kernel_resources()->node().next(), nullptr);
  kernel_resources()->cleanup();
  set_kernel_text_lookup(previous);
}

TEST(KernelTexts, ShippedFilesHoldEveryIdInBothLanguages) {
  // Unloaded, a kernel text is its id name.
  std::vector<std::string> names;
  for (unsigned id = 0; id < kernel_text_id::count; ++id) names.push_back(s8(kernel_format(id, nullptr, 0)));
  for (const char* lang : {"ENG", "JPN"}) {
    kelo_test::kernel_texts_scope scope(lang);
    ASSERT_TRUE(scope.loaded()) << lang;
    const resource_mgr& texts = *kernel_resources();
    for (unsigned id = 0; id < kernel_text_id::count; ++id) {
      const CKeloString text = texts.getString(id);
      EXPECT_FALSE(text.IsEmpty()) << lang << " " << id;
      // A text equal to its id name would mean the file lacks it.
      EXPECT_NE(s8(text), names[id]) << lang << " " << id;
    }
    EXPECT_EQ(s8(texts.getString(kernel_text_id::count)), "");
  }
}

// A damaged document is refused with what is wrong where, in the user's
// language: the parser's own words are English whatever the language.
TEST(KernelTexts, ParseErrorsSayWhatIsWrongInTheLoadedLanguage) {
  const struct {
    const char* xml;
    int line;  // where the parser saw the fault
    const char* english;
    const char* japanese;
  } cases[] = {
      {"", 1, "The document is empty.", "文書が空です。"},
      {"hello", 1, "The document does not begin with an element (a start tag \"<\" is expected).",
       "文書が要素で始まっていません (開始タグ「<」が必要です)。"},
      {"<kml>\n<P a=\"1\"\n", 3, "The start tag \"P\" is not closed with \">\".",
       "開始タグ「P」が「>」で閉じられていません。"},
      {"<kml>\n<Folder>\n", 3, "The element \"Folder\" has no end tag.", "要素「Folder」の終了タグがありません。"},
      {"<kml>\n<name>x</Name>\n</kml>", 2, "The end tag \"Name\" does not match the start tag \"name\".",
       "終了タグ「Name」が開始タグ「name」と対応していません。"},
      {"<kml/>\n<kml/>", 2, "There is more after the end of the document element.",
       "文書要素の終わりの後に余分な内容があります。"},
      {"<kml>&nbsp;</kml>", 1, "The entity \"nbsp\" is not defined.", "実体「nbsp」が定義されていません。"},
      {"<kml a=1/>", 1, "The document is not well-formed XML.", "XML の書式が正しくありません。"},  // any other fault
  };
  for (const char* lang : {"ENG", "JPN"}) {
    kelo_test::kernel_texts_scope scope(lang);
    ASSERT_TRUE(scope.loaded()) << lang;
    for (const auto& c : cases) {
      dom::document doc = dom::document::create();
      ASSERT_FALSE(doc.load_memory(c.xml, std::strlen(c.xml))) << c.xml;
      const dom::parse_error& e = doc.last_parse_error();
      EXPECT_EQ(s8(e.reason), lang[0] == 'E' ? c.english : c.japanese) << c.xml;
      EXPECT_EQ(e.line, c.line) << c.xml;
    }
  }
}

TEST(KernelTexts, KernelUsersSeeTheLoadedTexts) {
  const char16_t* zone[] = {u"9"};
  {
    kelo_test::kernel_texts_scope scope("ENG");
    ASSERT_TRUE(scope.loaded());
    EXPECT_EQ(s8(kernel_text(5, u"unknownError")), "An unknown error occurred.");
    EXPECT_EQ(s8(kernel_format(15, zone, 1)), "Plane rectangular zone 9 (JGD2000)");
    xml::LoadErrorInfo e;
    e.setInfo(u"/f.xml", u"why");
    EXPECT_EQ(s8(e.getMessage()), "/f.xml:\nwhy");
    // Where the parser stopped, in words.
    e.setInfo(u"/f.xml", dom::parse_error{76, 3, 9, u"Mismatch", {}});
    EXPECT_EQ(s8(e.getMessage()), "/f.xml\nline 3, column 9\nMismatch");
  }
  {
    kelo_test::kernel_texts_scope scope("JPN");
    ASSERT_TRUE(scope.loaded());
    EXPECT_EQ(s8(kernel_text(5, u"unknownError")), "不明なエラーが発生しました。");
    xml::LoadErrorInfo e;
    e.setInfo(u"/f.xml", dom::parse_error{76, 3, 9, u"Mismatch", {}});
    EXPECT_EQ(s8(e.getMessage()), "/f.xml\n行 3、列 9\nMismatch");
  }
  // Unloaded again: the id names.
  EXPECT_EQ(s8(kernel_format(15, zone, 1)), "coordinateSystemProjJprJgd");
}

// The strings of one shipped file by id; empty when the file does not read.
std::map<std::string, std::string> shipped_strings(const std::string& file) {
  std::map<std::string, std::string> texts;
  dom::document doc = dom::document::create();
  if (!doc.load_file(file)) return texts;
  const dom::node_list strings = doc.root_element().select_nodes(u"/resources/strings/string");
  for (const dom::node& n : strings.nodes()) {
    CKeloString id;
    n.attributes().get_named_item(u"id").value(id);
    texts[s8(id)] = n.text_utf8();
  }
  return texts;
}

// The texts of one shipped file: id, then the sorted set of its arguments
// ("{0}"...); empty when the file does not read.
std::map<std::string, std::set<std::string>> shipped_texts(const std::string& file) {
  std::map<std::string, std::set<std::string>> texts;
  for (const auto& [id, text] : shipped_strings(file)) {
    std::set<std::string>& args = texts[id];
    for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1))
      if (at + 2 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])) && text[at + 2] == '}')
        args.insert(text.substr(at, 3));
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) args.insert("(blank)");
  }
  return texts;
}

// A text missing from one language shows as its id name there; a text whose
// arguments differ drops a name or a number from the message.
TEST(KernelTexts, EveryShippedTextIsInBothLanguagesWithTheSameArguments) {
  const std::string lang = kelo_test::source_root() + "/lang/";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(lang + "JPN")) {
    // The toolkit's own translations (a folder) are no texts of ours.
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const auto japanese = shipped_texts(entry.path().string());
    const auto english = shipped_texts(lang + "ENG/" + name);
    ASSERT_TRUE(std::filesystem::exists(lang + "ENG/" + name)) << name;
    files += !english.empty();
    for (const auto& [id, args] : english) {
      const auto other = japanese.find(id);
      if (other == japanese.end()) {
        ADD_FAILURE() << name << ": " << id << " has no Japanese text";
        continue;
      }
      EXPECT_EQ(other->second, args) << name << ": " << id;
    }
    for (const auto& [id, args] : japanese) EXPECT_TRUE(english.count(id)) << name << ": " << id << " has no English text";
  }
  EXPECT_GE(files, 4);

  // One form for one thing in Japanese: the jump dialog's hemispheres are
  // the location panel's words (not N and E), and settings in a unit say it.
  const auto keloview = shipped_strings(lang + "JPN/keloview.res.xml");
  const auto plugin = shipped_strings(lang + "JPN/std.res.xml");
  const auto at = [](const std::map<std::string, std::string>& texts, const std::string& id) {
    const auto found = texts.find(id);
    return found == texts.end() ? std::string() : found->second;
  };
  EXPECT_EQ(at(keloview, "latlonInputNSEW"), at(keloview, "locationNorth") + ";" + at(keloview, "locationSouth") + ";" +
                                                 at(keloview, "locationEast") + ";" + at(keloview, "locationWest"));
  const struct {
    const char* id;
    const char* unit;
  } units[] = {{"lightYaw", " (\u5ea6)"},
               {"lightPitch", " (\u5ea6)"},
               {"buildingHeight", " m "},
               {"legendFontSize", "\u30dd\u30a4\u30f3\u30c8"}};
  for (const auto& u : units) EXPECT_NE(at(plugin, u.id).find(u.unit), std::string::npos) << u.id;
}

}  // namespace

}  // namespace resource_mgr_test
