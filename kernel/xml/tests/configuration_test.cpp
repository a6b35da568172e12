// The configuration document: loading with its flags, typed values, saving
// through a temporary file, deleting, and malformed files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/log_capture.h"
#include "kernel/foundation/tests/scope_end.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/configuration.h"

namespace configuration_test {

using namespace Kelo;
using namespace Kelo::xml;
using kelo_test::log_capture;
using kelo_test::temp_tree;

namespace {

// Exercises the whole life of a CConfiguration: loading from a file or buffer, typed gets and
// puts, queries, deletion, saving and closing. File tests work in a temp_tree of their own and
// often capture the log, since a failed load reports through its result, a LoadErrorInfo and a log
// line. The modified flag links many of the tests: puts and deletions set it, a save to the
// configuration's own file clears it, and an unmodified configuration is not written. Saving goes
// through a temporary file, so the tests also check that none is left and that a failed save
// spares the target.
std::string s8(const CKeloString& s) { return to_utf8(s); }

enum class file_state { missing, valid, other_root, malformed };

// One row of the load matrix: the state of the file and the two flags, followed by what must be
// seen afterwards. The row separates result from error_set because a load may succeed with a new
// document and still report why the file was not used.
struct flag_case {
  file_state state;
  bool create;
  bool if_exists;
  bool result;
  bool has_document;
  bool error_set;     // the error record names the file
  bool has_value;     // the stored value is readable afterwards
  const char* logged; // a piece of the log line, or "" for none
};

// Two rules can be read from the rows. With create set, the load succeeds in every state, if need
// be with a new document. The flag if_exists only silences a missing file: a wrong root or
// malformed text is still recorded and logged.
const flag_case kFlagMatrix[] = {
    // missing file
    {file_state::missing, false, false, false, false, true, false, "loadXml: "},
    {file_state::missing, true, false, true, true, true, false, "loadXml: "},  // new document, error kept
    {file_state::missing, false, true, false, false, false, false, ""},        // skipped quietly
    {file_state::missing, true, true, true, true, false, false, ""},
    // a good file
    {file_state::valid, false, false, true, true, false, true, ""},
    {file_state::valid, true, false, true, true, false, true, ""},
    {file_state::valid, false, true, true, true, false, true, ""},
    {file_state::valid, true, true, true, true, false, true, ""},
    // another root element
    {file_state::other_root, false, false, false, false, true, false, "Unexpected root element"},
    {file_state::other_root, true, false, true, true, true, false, "Unexpected root element"},
    {file_state::other_root, false, true, false, false, true, false, "Unexpected root element"},
    // not well-formed
    {file_state::malformed, false, false, false, false, true, false, "loadXml: "},
    {file_state::malformed, true, true, true, true, true, false, "loadXml: "},
};

TEST(Configuration, LoadFlagMatrix) {
  for (const flag_case& c : kFlagMatrix) {
    SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " create " << c.create << " if_exists "
                                    << c.if_exists);
    // A new folder for each row, so a file written for one state cannot be found by a later row
    // that expects it to be missing.
    temp_tree t;
    switch (c.state) {
      case file_state::missing: break;
      case file_state::valid: t.file("c.xml", "<conf><s><k>v</k></s></conf>"); break;
      case file_state::other_root: t.file("c.xml", "<other><s><k>v</k></s></other>"); break;
      case file_state::malformed: t.file("c.xml", "<conf><s><k>v</s></conf>"); break;
    }
    log_capture log;
    CConfiguration conf;
    LoadErrorInfo error;
    // Left over on purpose: when a load has nothing to report it must clear the record, or a
    // caller would see the reason of an earlier failure.
    error.reason = u"stale";
    EXPECT_EQ(conf.loadDocument(t.path("c.xml"), &error, c.create, c.if_exists, u"conf"), c.result);
    EXPECT_EQ(bool(conf), c.has_document);
    EXPECT_EQ(!error.source.IsEmpty(), c.error_set) << s8(error.reason);
    if (!c.error_set) {
      EXPECT_TRUE(error.reason.IsEmpty());
    }
    // For another root with create set, the file does contain v, but the new document replaces it,
    // so the default is expected.
    EXPECT_EQ(s8(conf.getString(u"s", u"k", u"none")), c.has_value ? "v" : "none");
    if (c.has_document) {
      EXPECT_EQ(s8(conf.document().root_element().name()), "conf");
    }
    // Even a document just created by the load counts as unmodified; it takes a change to make it
    // worth saving.
    EXPECT_FALSE(conf.is_modified());
    // The path is remembered after a failed load too, not just after a successful one.
    EXPECT_EQ(conf.fileName(), t.path("c.xml"));
    if (*c.logged) {
      EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    } else {
      EXPECT_EQ(log.text(), "");
    }
  }
}

// A null root name switches off the root check. The name found in the file is adopted, and
// sections are then looked up below it.
TEST(Configuration, RootNameAdoptedWhenNotGiven) {
  temp_tree t;
  t.file("c.xml", "<anything><s><k>1</k></s></anything>");
  CConfiguration conf;
  ASSERT_TRUE(conf.loadDocument(t.path("c.xml"), nullptr, false, false, nullptr));
  EXPECT_EQ(s8(conf.rootNodeName()), "anything");
  EXPECT_EQ(conf.getInt(u"s", u"k", 0), 1);
}

struct malformed_case {
  const char* edge;
  std::string text;
  int line;  // 0: any line above 0
};

// Builds nested entities where each level names the one before ten times. Starting from the three
// letters of e0, e9 would expand to 10^9 copies, or 3,000,000,000 characters, from a text of well
// under a thousand. The loader has to give up instead of expanding it.
std::string entity_bomb() {
  std::string s = "<!DOCTYPE conf [<!ENTITY e0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    s += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) s += "&e" + std::to_string(i - 1) + ";";
    s += "\">";
  }
  return s + "]><conf>&e9;</conf>";
}

TEST(Configuration, MalformedFilesReportWhereAndWhy) {
  const malformed_case cases[] = {
      {"entity expansion bomb", entity_bomb(), 1},
      {"empty file", "", 0},
      {"mismatched end tag", "<conf>\n<s>\n<k>v</s>\n</conf>", 3},
      {"unclosed root", "<conf><s>", 0},
      {"two roots", "<conf/>\n<conf/>", 2},
      {"bad character reference", "<conf>&#0;</conf>", 1},
      {"undefined entity", "<conf>&nope;</conf>", 1},
      {"stray text after the root", "<conf/>text", 1},
      {"bad encoding name", "<?xml version='1.0' encoding='no-such'?><conf/>", 1},
      {"invalid UTF-8", "<conf>\xff\xfe</conf>", 1},
      {"truncated declaration", "<?xml version=", 1},
  };
  for (const auto& c : cases) {
    temp_tree t;
    t.file("bad.xml", c.text);
    log_capture log;
    CConfiguration conf;
    LoadErrorInfo error;
    EXPECT_FALSE(conf.loadDocument(t.path("bad.xml"), &error, false, false, u"conf")) << c.edge;
    char line[512];
    // The expected log line is built from the error record itself, so log and record have to agree
    // in every part. The code is printed as unsigned, which gives eight hex digits for a negative
    // value as well.
    std::snprintf(line, sizeof line, "loadXml: %s: %d: %d: %08x: %s\n", t.at("bad.xml").c_str(), error.line,
                  error.position, unsigned(error.code), s8(error.reason).c_str());
    EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
    EXPECT_FALSE(conf) << c.edge;  // nothing half-loaded
    EXPECT_EQ(error.source, t.path("bad.xml").string()) << c.edge;
    EXPECT_NE(error.code, 0) << c.edge;
    EXPECT_FALSE(error.reason.IsEmpty()) << c.edge;
    if (c.line) {
      EXPECT_EQ(error.line, c.line) << c.edge << ": " << s8(error.reason);
    } else {
      EXPECT_GT(error.line, 0) << c.edge;
    }
    EXPECT_GE(error.position, 0) << c.edge;
    const std::string message = s8(error.getMessage());
    // The message meant for users has to name the file and the line too, as it may be shown
    // without the log.
    EXPECT_NE(message.find(t.at("bad.xml")), std::string::npos) << message;
    EXPECT_NE(message.find("line:"), std::string::npos) << message;
  }
}

// Line and position start at -1, which marks them as not known, since real errors report a line
// above 0.
TEST(Configuration, LoadErrorInfoMessages) {
  LoadErrorInfo e;
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(e.line, -1);
  EXPECT_EQ(e.position, -1);
  e.setInfo(u"", u"reason");
  EXPECT_EQ(s8(e.getMessage()), "");  // no source, no message
  // A plain reason has no place in the file, so the message is the source with a colon and then
  // the reason. The parse error below adds a line with its position instead of the colon.
  e.setInfo(u"/f.xml", u"Unexpected root element");
  EXPECT_EQ(s8(e.getMessage()), "/f.xml:\nUnexpected root element");
  // The blanks and the line break around the reason are there to be trimmed; the expected message
  // ends right after the last word.
  dom::parse_error pe{76, 3, 9, u"  Opening and ending tag mismatch \n", {}};
  e.setInfo(u"/f.xml", pe);
  EXPECT_EQ(s8(e.getMessage()), "/f.xml\nline:3  linepos:9\nOpening and ending tag mismatch");
}

TEST(Configuration, LoadFromBuffer) {
  CConfiguration conf;
  LoadErrorInfo error;
  xbuffer good;
  const std::string text = "<conf><s><k> 12 </k></s></conf>";
  good.append(text.data(), text.size());
  ASSERT_TRUE(conf.loadDocument(good, &error, u"conf"));
  EXPECT_TRUE(conf.fileName().empty());
  EXPECT_EQ(conf.getInt(u"s", u"k", 0), 12);
  xbuffer bad;
  // Six bytes, an opened root that is never closed. The configuration still holds the good
  // document at this point, and the failed load must drop it rather than leave old values
  // readable.
  bad.append("<conf>", 6);
  EXPECT_FALSE(conf.loadDocument(bad, &error, u"conf"));
  EXPECT_FALSE(conf);
  EXPECT_FALSE(error.reason.IsEmpty());
  EXPECT_EQ(s8(error.getMessage()), "");  // from a buffer: no source
}

// The values are written by one configuration and read by another, so they can travel only through
// the file. Most are extremes or negative numbers, which would show a wrong width or sign.
TEST(Configuration, TypedValuesRoundTripThroughAFile) {
  temp_tree t;
  const double pi = std::numbers::pi;
  const GUID guid{0xdeadbeef, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  {
    CConfiguration conf;
    // Creating a document sets the path for the later save but does not count as a change.
    ASSERT_TRUE(conf.createDocument(t.path("c.xml"), nullptr, u"conf"));
    EXPECT_FALSE(conf.is_modified());
    conf.putBool(u"v", u"bool", true);
    conf.putChar(u"v", u"char", char(-5));
    conf.putUChar(u"v", u"uchar", 250);
    conf.putShort(u"v", u"short", -300);
    conf.putUShort(u"v", u"ushort", 65000);
    conf.putInt(u"v", u"int", -7);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating that
    // literal would not be an int expression.
    conf.putLong(u"v", u"long", -2147483647 - 1);
    conf.putUInt(u"v", u"uint", 4000000000u);
    conf.putULong(u"v", u"ulong", 4294967295u);
    conf.putInt64(u"v", u"int64", -(int64_t(1) << 62));
    conf.putUInt64(u"v", u"uint64", ~uint64_t(0));
    conf.putFloat(u"v", u"float", 0.1f);
    conf.putDouble(u"v", u"double", 1.0 / 3);
    conf.putColor(u"v", u"color", 0x00030201);
    conf.putColor4ub(u"v", u"c4", {1, 2, 3, 4});
    conf.putLatLon(u"v", u"ll", latlon(35.5 * pi / 180, 139.25 * pi / 180));
    conf.putCoordinateSystem(u"v", u"cs", CoordinateSystem(cs_proj_utm_n, 54));
    conf.putGuid(u"v", u"guid", guid);
    conf.putPathName(u"v", u"path", pathname(u"a/b"));
    conf.putString(u"v", u"text", u"  spaced  ");
    EXPECT_TRUE(conf.is_modified());
    // Without arguments the save goes to the path given at creation and, on success, clears the
    // flag.
    EXPECT_TRUE(conf.saveDocument());
    EXPECT_FALSE(conf.is_modified());
  }
  CConfiguration conf;
  ASSERT_TRUE(conf.loadDocument(t.path("c.xml"), nullptr, false, false, u"conf"));
  bool found = false;
  EXPECT_TRUE(conf.getBool(u"v", u"bool", &found, false));
  EXPECT_TRUE(found);
  EXPECT_EQ(conf.getChar(u"v", u"char", 0), char(-5));
  EXPECT_EQ(conf.getUChar(u"v", u"uchar", 0), 250);
  EXPECT_EQ(conf.getShort(u"v", u"short", 0), -300);
  EXPECT_EQ(conf.getUShort(u"v", u"ushort", 0), 65000);
  EXPECT_EQ(conf.getInt(u"v", u"int", 0), -7);
  EXPECT_EQ(conf.getLong(u"v", u"long", 0), -2147483647 - 1);
  EXPECT_EQ(conf.getUInt(u"v", u"uint", 0), 4000000000u);
  EXPECT_EQ(conf.getULong(u"v", u"ulong", 0), 4294967295u);
  EXPECT_EQ(conf.getInt64(u"v", u"int64", 0), -(int64_t(1) << 62));
  EXPECT_EQ(conf.getUInt64(u"v", u"uint64", 0), ~uint64_t(0));
  EXPECT_EQ(conf.getFloat(u"v", u"float", 0), 0.1f);
  // Doubles are stored with up to 15 significant digits. 1/3 becomes 0.333333333333333, about
  // 3e-16 away from the original, so an exact comparison would fail while 1e-15 leaves room.
  EXPECT_NEAR(conf.getDouble(u"v", u"double", 0), 1.0 / 3, 1e-15);
  EXPECT_EQ(conf.getColor(u"v", u"color", 0), 0x00030201u);
  auto c4 = conf.getColor4ub(u"v", u"c4", {});
  // Packs the four channels into one number: 1 + 20 + 300 + 4000 is 4321. Swapped channels would
  // give another sum.
  EXPECT_EQ(c4.red + c4.green * 10 + c4.blue * 100 + c4.alpha * 1000, 4321);
  latlon ll = conf.getLatLon(u"v", u"ll", latlon());
  // Latitude and longitude are held in radians and stored in degrees, so the round trip converts
  // twice and is compared with a tolerance.
  EXPECT_NEAR(ll.lat * 180 / pi, 35.5, 1e-12);
  EXPECT_NEAR(ll.lon * 180 / pi, 139.25, 1e-12);
  EXPECT_EQ(conf.getCoordinateSystem(u"v", u"cs", CoordinateSystem()), CoordinateSystem(cs_proj_utm_n, 54));
  EXPECT_TRUE(conf.getGuid(u"v", u"guid", GUID{}) == guid);
  // The path was put with a forward slash but comes back with a backslash: getPathName returns
  // that form whichever separator was put.
  EXPECT_EQ(s8(conf.getPathName(u"v", u"path", pathname()).string()), "a\\b");
  EXPECT_EQ(s8(conf.getString(u"v", u"text", u"")), "spaced");  // trimmed on reading
  // A null default is accepted and gives an empty text.
  EXPECT_EQ(s8(conf.getString(u"v", u"missing", nullptr)), "");
  EXPECT_EQ(conf.getInt(u"v", u"missing", &found, 42), 42);
  EXPECT_FALSE(found);
}

TEST(Configuration, GetDefaultsAndForms) {
  CConfiguration conf;
  xbuffer b;
  const std::string text = "<conf><s><empty/><twelve> 12 </twelve><rgb>1,2,3</rgb><hex>0x10</hex></s></conf>";
  b.append(text.data(), text.size());
  ASSERT_TRUE(conf.loadDocument(b, nullptr, u"conf"));
  bool found = true;
  EXPECT_EQ(conf.getInt(u"s", u"empty", &found, 5), 5);
  EXPECT_FALSE(found);
  EXPECT_EQ(conf.getInt(u"s", u"twelve", 0), 12);
  // Only decimal text is read as a number. 0x10 does not give 16 or 0 but counts as not found, so
  // the default 5 comes back.
  EXPECT_EQ(conf.getInt(u"s", u"hex", &found, 5), 5);
  EXPECT_FALSE(found);
  // The text has three parts, so red, green and blue come from it and the alpha of 200 from the
  // default.
  auto rgb = conf.getColor4RGB(u"s", u"rgb", {9, 9, 9, 200});
  EXPECT_EQ(rgb.red, 1);
  EXPECT_EQ(rgb.green, 2);
  EXPECT_EQ(rgb.blue, 3);
  EXPECT_EQ(rgb.alpha, 200);
  // The default passes through the same conversion as a stored value, so a/b becomes a\b. The URL
  // form on the next line leaves it as given.
  EXPECT_EQ(s8(conf.getPathName(u"s", u"none", pathname(u"a/b")).string()), "a\\b");
  EXPECT_EQ(s8(conf.getUrl(u"s", u"none", pathname(u"a/b")).string()), "a/b");
  // A section or key with '/' reaches deeper elements when reading.
  EXPECT_EQ(conf.getInt(u"s/twelve", u".", 0), 12);
  // A key path whose first step already fails is no error; the default is returned as for any
  // missing key.
  EXPECT_EQ(s8(conf.getString(u"s", u"nothing/deeper", u"d")), "d");
}

TEST(Configuration, PutsCreateElementsAndTrackChanges) {
  CConfiguration conf;
  xbuffer b;
  const std::string text = "<conf><first/><s><k>same</k></s></conf>";
  b.append(text.data(), text.size());
  ASSERT_TRUE(conf.loadDocument(b, nullptr, u"conf"));
  // The put succeeds, but since the stored text is already the same the flag stays clear. This
  // spares a needless save.
  EXPECT_TRUE(conf.putString(u"s", u"k", u"same"));
  EXPECT_FALSE(conf.is_modified());  // the same text changes nothing
  // Neither the section nor the key exists yet. Both are created, the section after the existing
  // ones, as the text below shows.
  EXPECT_TRUE(conf.putInt(u"new", u"n", 3));
  EXPECT_TRUE(conf.is_modified());
  EXPECT_TRUE(conf.putString(u"s", u"k", u"other"));
  // A null section is refused with false, and the text compared below shows that no x was added.
  EXPECT_FALSE(conf.putString(nullptr, u"k", u"x"));
  EXPECT_FALSE(conf.putString(u"s", u"bad name", u"x"));  // not an element name: logged, false
  EXPECT_EQ(conf.document().to_own_text(),
            "<conf><first/><s><k>other</k></s><new><n>3</n></new></conf>\n");
  // A key whose first child is an element keeps its other children.
  xbuffer b2;
  const std::string mixed = "<conf><s><k><x/>tail</k></s></conf>";
  b2.append(mixed.data(), mixed.size());
  ASSERT_TRUE(conf.loadDocument(b2, nullptr, u"conf"));
  EXPECT_TRUE(conf.putString(u"s", u"k", u"v"));
  // The element x gives way to the text v, and the text after it stays, which together reads
  // vtail.
  EXPECT_EQ(conf.document().to_own_text(), "<conf><s><k>vtail</k></s></conf>\n");
}

// A malformed path must not break the caller: queries return an empty result and typed gets their
// default. The log is then the only sign of the mistake, so its wording is checked.
TEST(Configuration, RejectedPathsAreLoggedAndSelectNothing) {
  log_capture log;
  CConfiguration conf;
  ASSERT_TRUE(conf.createDocument(pathname(), nullptr, u"conf"));
  EXPECT_FALSE(conf.queryNodes(u"/conf/[["));
  EXPECT_FALSE(conf.queryNode(u"/conf/[["));
  EXPECT_NE(log.text().find("queryNodes: /conf/[[: "), std::string::npos) << log.text();
  // The colon matters in this search, as it keeps the queryNodes line from satisfying the check
  // for queryNode.
  EXPECT_NE(log.text().find("queryNode: /conf/[[: "), std::string::npos) << log.text();
  EXPECT_EQ(conf.getInt(u"[[", u"k", 3), 3);
  // Section and key are logged separately, so a bad path can be traced to the argument that
  // brought it in.
  EXPECT_NE(log.text().find("getNode: [[: k: "), std::string::npos) << log.text();
}

TEST(Configuration, CopiesShareTheDocumentNotTheFlag) {
  CConfiguration a;
  ASSERT_TRUE(a.createDocument(pathname(), nullptr, u"conf"));
  CConfiguration b = a;
  // The put through b is visible through a, but just b knows of it. Saving through a would skip
  // the change, because an unmodified configuration is not written.
  b.putInt(u"s", u"k", 1);
  EXPECT_EQ(a.getInt(u"s", u"k", 0), 1);
  EXPECT_TRUE(b.is_modified());
  EXPECT_FALSE(a.is_modified());
}

TEST(Configuration, DeletingAndListing) {
  CConfiguration conf;
  xbuffer b;
  const std::string text = "<conf><s><k>1</k><k> 2 </k><k/><o>x</o></s><t><a/></t></conf>";
  b.append(text.data(), text.size());
  ASSERT_TRUE(conf.loadDocument(b, nullptr, u"conf"));
  // The vector starts with an item to show that results are appended. With the three k elements it
  // holds four: kept, 1, 2 and an empty text.
  std::vector<CKeloString> items{u"kept"};
  EXPECT_TRUE(conf.getStrings(u"s", u"k", items, true));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(s8(items[0]), "kept");
  EXPECT_EQ(s8(items[2]), "2");
  EXPECT_EQ(s8(items[3]), "");
  EXPECT_FALSE(conf.getStrings(u"s", u"none", items, true));

  // Removes one match, leaving two of the three; deleteEntries below removes all that remain.
  EXPECT_TRUE(conf.deleteEntry(u"s", u"k"));
  EXPECT_EQ(conf.selectNodes(u"s", u"k").length(), 2);
  EXPECT_TRUE(conf.deleteEntries(u"s", u"k"));
  EXPECT_EQ(conf.selectNodes(u"s", u"k").length(), 0);
  EXPECT_TRUE(conf.deleteEntry(u"s", u"k"));  // nothing selected is no failure
  // Empties the section but keeps its element, unlike deleteSection, which removes the element
  // too.
  EXPECT_TRUE(conf.deleteChildren(u"s"));
  EXPECT_TRUE(conf.selectNode(u"s"));
  EXPECT_FALSE(conf.selectNode(u"s").first_child());
  EXPECT_TRUE(conf.deleteSection(u"t"));
  EXPECT_FALSE(conf.selectNode(u"t"));
  EXPECT_FALSE(conf.deleteEntry(nullptr, u"k"));
  EXPECT_TRUE(conf.is_modified());

  // Without a document the results differ: deleteEntries reports true, the other three report
  // false. Callers must not use one of them to infer the result of another.
  CConfiguration none;
  EXPECT_FALSE(none.deleteEntry(u"s", u"k"));
  EXPECT_TRUE(none.deleteEntries(u"s", u"k"));
  EXPECT_FALSE(none.deleteSection(u"s"));
  EXPECT_FALSE(none.deleteChildren(u"s"));
}

// Counts the pauses between save attempts. It is a global because count_wait is a plain function
// and cannot capture a local; the test resets it before each run.
int g_waits = 0;
// Takes the place of the real sleep, so the retries cost no time, and checks that each pause asked
// for is 50 ms.
void count_wait(unsigned ms) {
  EXPECT_EQ(ms, 50u);
  ++g_waits;
}

// Searches all folders below the root, so a temporary file is found wherever in the tree the save
// put it.
std::vector<std::string> tmp_files(const temp_tree& t) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::recursive_directory_iterator(t.root()))
    if (e.path().extension() == ".tmp") out.push_back(e.path().string());
  return out;
}

TEST(Configuration, SaveRetriesThenGivesUpAndCloseReportsIt) {
  temp_tree t;
  t.dir("target.xml/occupied");  // a folder where the file should go: every move fails
  auto old = set_file_retry_sleep(count_wait);
  // The sleep function is shared by the whole process. Restoring it at the end of the scope also
  // covers an assertion that leaves the test early, which would otherwise pass the counter on to
  // other tests.
  kelo_test::at_scope_end restore_sleep([old] { set_file_retry_sleep(old); });
  CConfiguration conf;
  ASSERT_TRUE(conf.createDocument(t.path("target.xml"), nullptr, u"conf"));
  conf.putInt(u"s", u"k", 1);
  g_waits = 0;
  EXPECT_FALSE(conf.saveDocument());
  EXPECT_EQ(g_waits, 9);  // ten tries, nine waits between them
  // The flag must survive a failed save, as the change exists only in memory and a later save has
  // to try again.
  EXPECT_TRUE(conf.is_modified());
  EXPECT_TRUE(tmp_files(t).empty());  // the temporary file does not linger
  g_waits = 0;
  // Closing with false tries to save first. The document is released even though that fails, so
  // the return value and the flag that stays set are all that tells of the loss.
  EXPECT_FALSE(conf.closeDocument(false));  // the lost changes are reported
  EXPECT_FALSE(conf);
  EXPECT_TRUE(conf.is_modified());
}

TEST(Configuration, SaveReplacesTheFileWhole) {
  temp_tree t;
  t.file("c.xml", "<conf><s><k>old</k></s></conf>");
  CConfiguration conf;
  ASSERT_TRUE(conf.loadDocument(t.path("c.xml"), nullptr, false, false, u"conf"));
  EXPECT_TRUE(conf.saveDocument());  // not modified: nothing written
  EXPECT_EQ(t.read("c.xml"), "<conf><s><k>old</k></s></conf>");
  conf.putString(u"s", u"k", u"new");
  // Closing saves the pending change by itself; no separate save is needed.
  EXPECT_TRUE(conf.closeDocument(false));
  EXPECT_FALSE(conf.is_modified());
  // A saved file has a declaration and an indentation of two blanks, unlike to_own_text, which
  // gives the bare elements on one line.
  EXPECT_EQ(t.read("c.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<conf>\n  <s>\n    <k>new</k>\n  </s>\n</conf>\n");
  EXPECT_TRUE(tmp_files(t).empty());

  // Discarding keeps the flag; the next document is then written although
  // nothing was put.
  ASSERT_TRUE(conf.loadDocument(t.path("c.xml"), nullptr, false, false, u"conf"));
  conf.putString(u"s", u"k", u"dropped");
  // True means that changes are thrown away, so the file still holds new when it is loaded again.
  conf.closeDocument(true);
  EXPECT_TRUE(conf.is_modified());
  ASSERT_TRUE(conf.loadDocument(t.path("c.xml"), nullptr, false, false, u"conf"));
  EXPECT_EQ(s8(conf.getString(u"s", u"k", u"")), "new");
  EXPECT_TRUE(conf.saveDocument());
  EXPECT_FALSE(conf.is_modified());
}

// A packed file can be read only with the parameters it was written with. The test saves with one
// set, reads back with the same set, and then changes a single entry to see the load refused.
TEST(Configuration, PackedSaveAndLoad) {
  temp_tree t;
  ioXmlParam param{};
  param.entryId = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  param.passwordSource[0] = 77;
  param.headMark = 0x12345678;
  param.tailMark = 0x9abcdef0;
  CConfiguration conf;
  ASSERT_TRUE(conf.createDocument(t.path("p.bin"), nullptr, u"project"));
  conf.putDouble(u"run", u"dt", 0.5);
  // The path is given explicitly, so this acts as an export and not as a save of the
  // configuration's own file.
  EXPECT_TRUE(conf.saveDocument(t.path("p.bin"), &param));
  EXPECT_TRUE(conf.is_modified());  // saving to a path leaves the flag
  CConfiguration back;
  LoadErrorInfo error;
  ASSERT_TRUE(back.loadDocument(t.path("p.bin"), param, &error, false, false, u"project"));
  EXPECT_EQ(back.getDouble(u"run", u"dt", 0), 0.5);
  ioXmlParam other = param;
  other.passwordSource[0] = 78;
  EXPECT_FALSE(back.loadDocument(t.path("p.bin"), other, &error, false, false, u"project"));

  // A packed save that cannot be built leaves the target as it was and says so.
  const std::string before = t.read("p.bin");
  // This is a handle to the same document and not a copy, so the declaration set through it
  // affects the save below.
  dom::document doc = conf.document();
  // No encoder exists for this name, so the save fails while the output is being built. That must
  // happen before the target is replaced: its bytes are compared and no temporary file may remain.
  doc.set_declaration(u"x-no-such-encoding");
  EXPECT_FALSE(conf.saveDocument(t.path("p.bin"), &param));
  EXPECT_EQ(t.read("p.bin"), before);
  EXPECT_TRUE(tmp_files(t).empty());
}

}  // namespace

namespace {

TEST(Configuration, TimesInFixedFormats) {
  // The day is the 5 after the zero, not the zero itself: the fields run year, month, an unused 0,
  // day, hour, minute, second and a final 0.
  const systime utc(dt{2024, 3, 0, 5, 14, 30, 15, 0}, milliseconds(0));
  // The bias is what must be added to local time to get UTC. Writing subtracts it: 14:30:15 minus
  // -540 minutes is 23:30:15 on the same day.
  const milliseconds jst = minutes(-540);  // the bias of UTC+9
  const int date_time = int(systime::get_dtfmt_spec(2));  // YYYY/MM/DD hh:mm:ss
  const int date_only = int(systime::get_dtfmt_spec(6));  // YYYY/MM/DD
  CConfiguration conf;
  ASSERT_TRUE(conf.createDocument(pathname(), nullptr, u"conf"));
  ASSERT_TRUE(conf.putSysTime(u"t", u"utc", utc, milliseconds(0), 2));
  ASSERT_TRUE(conf.putSysTime(u"t", u"local", utc, jst, 2));
  // A format number without a definition still reports true. The element is created but stays
  // empty, which a later read treats as not found.
  ASSERT_TRUE(conf.putSysTime(u"t", u"undefined", utc, milliseconds(0), 99));
  conf.putString(u"t", u"clock", u"12:34");
  EXPECT_EQ(s8(conf.getString(u"t", u"utc", u"")), "2024/03/05 14:30:15");
  EXPECT_EQ(s8(conf.getString(u"t", u"local", u"")), "2024/03/05 23:30:15");
  EXPECT_TRUE(conf.selectNode(u"t", u"undefined"));  // written all the same, empty
  EXPECT_EQ(s8(conf.getString(u"t", u"undefined", u"none")), "none");

  const systime fallback(int64_t(1));
  // In these rows mask names the components that matter and expected what must be found among
  // them. A zero mask therefore accepts any text that is present, but a missing key still gives
  // the fallback.
  struct {
    const char16_t* key;
    milliseconds bias;
    int mask, expected;
    bool found;
  } cases[] = {
      {u"utc", milliseconds(0), date_time, date_time, true},
      {u"local", jst, date_time, date_time, true},   // read back against the same bias
      {u"utc", milliseconds(0), date_only, date_only, true},  // a date and more
      {u"clock", milliseconds(0), date_only, date_only, false},  // only a time
      {u"clock", milliseconds(0), 0, 0, true},        // nothing required
      {u"missing", milliseconds(0), 0, 0, false},
  };
  for (const auto& c : cases) {
    systime got = conf.getSysTime(u"t", c.key, c.bias, c.mask, c.expected, fallback);
    // There is no found flag in this form, so success is judged by the result differing from the
    // fallback, a value that none of the stored texts stands for.
    EXPECT_EQ(got != fallback, c.found) << s8(c.key);
    // The exact time is compared just where date and time were both required. It also shows that
    // the local text, read with its bias, leads back to the same UTC time.
    if (c.found && c.mask == date_time) { EXPECT_EQ(got, utc) << s8(c.key); }
  }
}

}  // namespace

}  // namespace configuration_test
