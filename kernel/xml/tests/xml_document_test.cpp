// XML documents: parsing behaviour, plain and packed files, building,
// selection and paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "kernel/foundation/tests/oracle_tool.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/foundation/zip_archive.h"
#include "kernel/xml/xml_document.h"

namespace xml_document_test {

using namespace Kelo;
using namespace Kelo::xml;
using kelo_test::temp_tree;

namespace {

std::string s8(const CKeloString& s) { return to_utf8(s); }

// A failed load is only recorded, with the parser's reason in the message, and the document is
// returned all the same. A test with broken input therefore runs on, with a document that may have
// no root.
document parse(const std::string& text) {
  document doc = createDocument(nullptr);
  EXPECT_TRUE(doc.load_memory(text.data(), text.size())) << s8(doc.last_parse_error().reason);
  return doc;
}

// Puts a semicolon after each name, so one comparison checks the order, number and kind of the
// children: text shows as #text, a comment as #comment, and a node without children gives an empty
// string.
std::string child_names(const node& n) {
  std::string out;
  for (node c = n.first_child(); c; c = c.next_sibling()) out += s8(c.name()) + ";";
  return out;
}

TEST(XmlParse, BehavesAsTheDesktopDom) {
  document doc = parse("<?xml version='1.0'?>\n<r>\n  <a> x </a>\n  <!-- c -->\n  <b>\n  </b>\n</r>\n");
  node r = doc.root_element();
  EXPECT_EQ(child_names(r), "a;#comment;b;");             // blank text dropped, comment kept
  EXPECT_EQ(child_names(r.select_single(u"a")), "#text;");  // text with content keeps its blanks
  EXPECT_EQ(s8(r.select_single(u"a").text()), " x ");
  // The line break and blanks between the tags of b are blank text too, so b is left with no child
  // at all, not with an empty text node.
  EXPECT_FALSE(r.select_single(u"b").first_child());
}

TEST(XmlParse, HonoursShiftJisDeclaration) {
  // "<r>" + U+65E5 U+672C (two characters in Shift_JIS) + "</r>"
  const std::string sjis = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x93\xfa\x96\x7b</r>";
  document doc = parse(sjis);
  EXPECT_EQ(doc.root_element().text(), CKeloString(u"\u65e5\u672c"));
  EXPECT_EQ(s8(doc.declaration_encoding()), "Shift_JIS");
  // Windows' code page: circled digit one (NEC row 13) and the full-width tilde
  // for 0x8160, which plain Shift_JIS maps to the wave dash.
  document win = parse("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x87\x40\x81\x60</r>");
  EXPECT_EQ(win.root_element().text(), CKeloString(u"\u2460\uff5e"));
  EXPECT_NE(win.to_own_text().find("<r>\x87\x40\x81\x60</r>"), std::string::npos);  // written back the same
}

TEST(XmlParse, LoadsNoDtdAndExpandsNoEntity) {
  temp_tree t;
  // The entity names a file that really exists, so its text staying out of the result cannot be
  // put down to a failed open.
  t.file("secret.txt", "SECRET");
  const std::string text = "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + t.at("secret.txt") +
                           "\"><!ENTITY in \"INNER\">]><r>&ext;&in;</r>";
  document doc = parse(text);
  std::string saved = doc.to_indented_utf8();
  // The text is looked for both in the saved form and in the text read from the tree, since an
  // entity could be left as a reference in one and still be expanded in the other.
  EXPECT_EQ(saved.find("SECRET"), std::string::npos);
  EXPECT_EQ(s8(doc.root_element().text()).find("SECRET"), std::string::npos);
  // Nothing is fetched for an external DTD either.
  document ext = createDocument(nullptr);
  std::string with_dtd = "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/none.dtd\"><r/>";
  EXPECT_TRUE(ext.load_memory(with_dtd.data(), with_dtd.size()));
}

TEST(XmlDocument, LoadFileTakesOnlyRegularFiles) {
  temp_tree t;
  t.file("ok.xml", "<r/>");
  ASSERT_EQ(::mkfifo(t.at("fifo.xml").c_str(), 0600), 0);
  struct row {
    std::string path;
    bool ok;
    const char* reason;
  } rows[] = {
      {t.at("ok.xml"), true, ""},
      {"/dev/zero", false, "The file is not a regular file."},  // endless bytes
      {t.at("fifo.xml"), false, "The file is not a regular file."},  // no writer: a read would wait
      {t.root(), false, "The file is not a regular file."},
      {t.at("absent.xml"), false, "The system cannot open the file."},
  };
  // Each row starts with a new document, so the reason compared belongs to this load. The row that
  // succeeds must leave the reason empty.
  for (const row& r : rows) {
    document doc = createDocument(nullptr);
    EXPECT_EQ(doc.load_file(r.path), r.ok) << r.path;
    EXPECT_EQ(s8(doc.last_parse_error().reason), r.reason) << r.path;
  }
}

TEST(XmlDocument, CreateWithAndWithoutDeclaration) {
  EXPECT_FALSE(createDocument(nullptr).has_declaration());
  // An empty encoding counts as none given, just like null.
  EXPECT_FALSE(createDocument(u"").has_declaration());
  document doc = createDocument(u"UTF-8");
  EXPECT_EQ(s8(doc.declaration_encoding()), "UTF-8");
  EXPECT_FALSE(doc.root_element());
  appendRootElement(doc, doc.create_element(u"r"));
  EXPECT_EQ(s8(doc.root_element().name()), "r");
  // A document holds one root element. The second is refused with an exception, as is a name with
  // a character that XML names cannot hold.
  EXPECT_THROW(appendRootElement(doc, doc.create_element(u"second")), dom_error);
  EXPECT_THROW(doc.create_element(u"a/b"), dom_error);
}

TEST(XmlDocument, PlainSaveIsIndentedUtf8AndRoundTrips) {
  temp_tree t;
  document doc = parse("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r a=\"1&amp;2\"><s><k>\x93\xfa</k></s>"
                       "<!--n--><e/></r>");
  pathname path = t.path("out.xml");
  // This overload writes plain UTF-8 whatever the document declares: the Shift_JIS bytes 93 FA are
  // read as U+65E5 and come out as E6 97 A5, under a declaration that says UTF-8.
  saveDocument(doc, path);
  const std::string file = t.read("out.xml");
  EXPECT_EQ(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<r a=\"1&amp;2\">\n  <s>\n    <k>\xe6\x97\xa5</k>\n  </s>\n  <!--n-->\n  <e/>\n</r>\n");
  EXPECT_EQ(s8(doc.declaration_encoding()), "Shift_JIS");  // the given document is unchanged
  document back = createDocument(nullptr);
  ASSERT_TRUE(back.load_file(t.at("out.xml")));
  // Loading drops the blank text that indenting put between the elements, so writing again gives
  // the same bytes and the indentation does not pile up.
  EXPECT_EQ(back.to_indented_utf8(), file);
  // A folder that does not exist cannot be written: the failure is raised.
  EXPECT_THROW(saveDocument(doc, t.path("missing/out.xml")), dom_error);
}

// Gives the same values on every call, so a file saved with one result loads with another. The
// password numbers take in zero and the largest 32-bit value, and the two marks differ, so mixing
// them up would show.
ioXmlParam test_param() {
  ioXmlParam p{};
  p.entryId = {0x01234567, 0x89ab, 0xcdef, {1, 2, 3, 4, 5, 6, 7, 8}};
  p.passwordSource[0] = 11;
  p.passwordSource[1] = 0xffffffffu;
  p.passwordSource[2] = 0;
  p.passwordSource[3] = 123456789;
  p.headMark = 0x4b454c4f;
  p.tailMark = 0x11223344;
  return p;
}

// The archive as a zip tool sees it once the signatures are back.
std::string unmarked_copy(const temp_tree& t, const std::string& rel) {
  // A packed file is a zip archive with two signatures overwritten: the one that opens the first
  // local header, and the one that opens the end record. That record is 22 bytes long when it has
  // no comment, hence the offset from the end. The marked file itself is left as it is.
  std::string bytes = t.read(rel);
  std::memcpy(bytes.data(), "PK\x03\x04", 4);
  std::memcpy(bytes.data() + bytes.size() - 22, "PK\x05\x06", 4);
  t.file(rel + ".zip", bytes);
  return t.at(rel + ".zip");
}

TEST(XmlPacked, RoundTripAndZipToolsAgree) {
  temp_tree t;
  const ioXmlParam param = test_param();
  document doc = parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><project><n v=\"1\">\xe6\x97\xa5</n></project>");
  ASSERT_TRUE(saveDocument(doc, t.path("p.bin"), param));

  const std::string bytes = t.read("p.bin");
  // Four bytes of head mark and a 22-byte end record make 26. A shorter file would make the
  // offsets from the end below wrap round, so the test stops here.
  ASSERT_GT(bytes.size(), 25u);
  EXPECT_EQ(bytes.substr(0, 4), "OLEK");  // headMark little-endian
  EXPECT_EQ(bytes.substr(bytes.size() - 22, 4), "\x44\x33\x22\x11");

  document back = createDocument(nullptr);
  ASSERT_TRUE(loadDocument(back, t.path("p.bin"), param));
  EXPECT_EQ(back.to_indented_utf8(), doc.to_indented_utf8());

  // The checks above need no outside tool and have already run. Only the comparison with unzip is
  // left out.
  if (!kelo_test::tool_present("unzip")) GTEST_SKIP() << "unzip not installed";
  const std::string zip = unmarked_copy(t, "p.bin");
  auto listing = kelo_test::run_tool("unzip -l " + kelo_test::quoted(zip));
  EXPECT_EQ(listing.status, 0) << listing.output;
  EXPECT_NE(listing.output.find("01234567-89ab-cdef-0102-030405060708"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("1 file"), std::string::npos) << listing.output;
  // Room for 17 characters and the terminating zero.
  char password[18];
  buildEntryPassword(param.passwordSource, password);
  EXPECT_EQ(std::strlen(password), 17u);
  auto content = kelo_test::run_tool("unzip -P " + kelo_test::quoted(password) + " -p " + kelo_test::quoted(zip));
  // The entry holds the document in its own declared encoding and not the indented form, so it is
  // compared with to_own_text.
  EXPECT_EQ(content.output, doc.to_own_text());
  auto wrong = kelo_test::run_tool("unzip -P wrong -p " + kelo_test::quoted(zip));
  EXPECT_NE(wrong.output, doc.to_own_text());  // the entry is encrypted
}

TEST(XmlPacked, RecordMismatchesFailTheLoad) {
  temp_tree t;
  const ioXmlParam param = test_param();
  document doc = parse("<r><a/></r>");
  ASSERT_TRUE(saveDocument(doc, t.path("p.bin"), param));
  struct {
    const char* edge;
    void (*change)(ioXmlParam&);
  } cases[] = {
      {"other head mark: read as plain XML, which fails to parse", [](ioXmlParam& p) { p.headMark ^= 1; }},
      {"other tail mark: read as plain XML", [](ioXmlParam& p) { p.tailMark ^= 1; }},
      {"other entry name", [](ioXmlParam& p) { p.entryId.Data4[7] ^= 1; }},
      {"other password", [](ioXmlParam& p) { p.passwordSource[3] ^= 1; }},
  };
  for (const auto& c : cases) {
    // Each case flips one bit in a fresh copy, for example 123456789 to 123456788 in the password
    // numbers, so a failure can come from that field alone.
    ioXmlParam other = param;
    c.change(other);
    document back = createDocument(nullptr);
    EXPECT_FALSE(loadDocument(back, t.path("p.bin"), other)) << c.edge;
    // A failed load must also leave no half-read content behind.
    EXPECT_FALSE(back.root_element()) << c.edge;
  }
}

TEST(XmlPacked, DamagedArchivesFailWithoutHarm) {
  temp_tree t;
  const ioXmlParam param = test_param();
  ASSERT_TRUE(saveDocument(parse("<r><a>some text to pack</a></r>"), t.path("p.bin"), param));
  // The offsets below follow the zip layout without extra fields. The local header takes 30 bytes
  // and the entry name 36, so byte 80 lies past both. Counting back from the end come the 22-byte
  // end record, the 36-byte name and the 46-byte central header, whose uncompressed size is at 24.
  // A change to the entry name's length or to the headers moves them.
  const std::string good = t.read("p.bin");
  struct {
    const char* edge;
    size_t offset;  // from the start; the byte there is flipped
  } flips[] = {
      {"local header name length", 26},
      {"encrypted entry data", 80},
      {"central directory size field", good.size() - 10},
      {"central directory entry count", good.size() - 12},
      {"recorded uncompressed size in the central directory", good.size() - 22 - 46 - 36 + 24},
  };
  for (const auto& f : flips) {
    std::string bad = good;
    // XOR with a value other than zero is sure to change the byte: a name length of 36 (0x24)
    // becomes 126 (0x7e).
    bad[f.offset] = char(bad[f.offset] ^ 0x5a);
    t.file("bad.bin", bad);
    document back = createDocument(nullptr);
    EXPECT_FALSE(loadDocument(back, t.path("bad.bin"), param)) << f.edge;
  }
  // Losing even one byte shifts the place 22 bytes before the end off the tail mark. The cut of 10
  // falls inside the end record, and the cut by half takes away the whole end record and more.
  for (size_t cut : {size_t(1), size_t(10), good.size() / 2}) {
    std::string bad = good.substr(0, good.size() - cut);
    t.file("short.bin", bad);
    document back = createDocument(nullptr);
    EXPECT_FALSE(loadDocument(back, t.path("short.bin"), param)) << "cut " << cut;
  }
}

TEST(XmlPacked, EntryTextKeepsItsDeclaredEncoding) {
  temp_tree t;
  const std::string sjis = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x93\xfa</r>";
  ASSERT_TRUE(saveDocument(parse(sjis), t.path("p.bin"), test_param()));
  document back = createDocument(nullptr);
  ASSERT_TRUE(loadDocument(back, t.path("p.bin"), test_param()));
  EXPECT_EQ(back.root_element().text(), CKeloString(u"\u65e5"));
  if (!kelo_test::tool_present("unzip")) GTEST_SKIP() << "unzip not installed";
  char password[18];
  buildEntryPassword(test_param().passwordSource, password);
  auto content = kelo_test::run_tool("unzip -P " + kelo_test::quoted(password) + " -p " +
                                     kelo_test::quoted(unmarked_copy(t, "p.bin")));
  // unzip shows the stored bytes, so finding 93 FA here proves that the entry was not turned into
  // UTF-8, which the load above could not tell.
  EXPECT_NE(content.output.find("<r>\x93\xfa</r>"), std::string::npos) << content.output;
}

TEST(XmlPacked, PasswordLeadIsASetting) {
  temp_tree t;
  const ioXmlParam param = test_param();
  // The lead character is not part of ioXmlParam but a setting kept outside it, shared by saving
  // and loading. It is read first so that it can be put back.
  const char lead = entryPasswordLead();
  char password[18];
  buildEntryPassword(param.passwordSource, password);
  EXPECT_EQ(password[0], lead);
  ASSERT_TRUE(saveDocument(parse("<r/>"), t.path("p.bin"), param));
  setEntryPasswordLead(char(lead + 1));
  document back = createDocument(nullptr);
  EXPECT_FALSE(loadDocument(back, t.path("p.bin"), param));  // another password
  // Other tests pack and load with the same setting, so it has to be restored. The check above is
  // an EXPECT, so this line runs even when that check fails.
  setEntryPasswordLead(lead);
  EXPECT_TRUE(loadDocument(back, t.path("p.bin"), param));
}

// A marked archive whose one entry has the right name and password but is
// marked as a folder.
TEST(XmlPacked, FolderEntryFailsTheLoad) {
  temp_tree t;
  const ioXmlParam param = test_param();
  char password[18];
  buildEntryPassword(param.passwordSource, password);
  ZipFileAttribute folder;
  folder.attributes = 0x10;
  const std::string text = "<r/>";
  xbuffer archive;
  {
    CZip zip;
    ASSERT_TRUE(zip.create(archive));
    // Name and password are made just as the loader expects them, which leaves the folder
    // attribute as the one reason to refuse the entry.
    ASSERT_TRUE(zip.add(guidText(param.entryId).c_str(), text.data(), text.size(), &folder, password));
    ASSERT_TRUE(zip.close());
  }
  // The archive is closed and the CZip gone before the size is taken and the bytes are changed,
  // because closing is what completes a zip with its end record.
  const uint64_t n = archive.size();
  unsigned char* p = archive.data();
  std::memcpy(p, &param.headMark, 4);  // little-endian host
  std::memcpy(p + n - 22, &param.tailMark, 4);
  ASSERT_TRUE(archive.save(t.path("folder.bin")));
  document doc = createDocument(nullptr);
  EXPECT_FALSE(loadDocument(doc, t.path("folder.bin"), param));
}

TEST(XmlPacked, PlainFilesLoadThroughThePackedLoader) {
  temp_tree t;
  t.file("plain.xml", "<r><a>1</a></r>");
  document doc = createDocument(nullptr);
  EXPECT_TRUE(loadDocument(doc, t.path("plain.xml"), test_param()));
  EXPECT_EQ(s8(doc.root_element().name()), "r");
  // A file that is not there gives false here and no exception, even on a document that already
  // holds content.
  EXPECT_FALSE(loadDocument(doc, t.path("missing.xml"), test_param()));
}

TEST(XmlPacked, FailedPackedSaveLeavesTargetAlone) {
  temp_tree t;
  t.file("p.bin", "previous");
  document doc = parse("<r/>");
  // The name is no known encoding, so the document cannot be turned into its own text.
  doc.set_declaration(u"x-no-such-encoding");
  EXPECT_THROW(saveDocument(doc, t.path("p.bin"), test_param()), dom_error);
  // The old bytes survive, so the text has to be produced before the target is opened for writing.
  EXPECT_EQ(t.read("p.bin"), "previous");
}

TEST(XmlPaths, EscapeXPathString) {
  struct {
    std::u16string text;
    const char* expect;
  } cases[] = {
      {u"abc", "'abc'"},
      {u"", "''"},
      {u"it's", "\"it's\""},
      {u"say \"x\"", "'say \"x\"'"},
      {u"a'\"", "concat(\"a'\",'\"')"},
      {u"\"'\"'", "concat('\"',\"'\",'\"',\"'\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(s8(escapeXPathString(c.text.c_str())), c.expect) << c.expect;
  EXPECT_EQ(s8(escapeXPathString(nullptr)), "''");
}

TEST(XmlPaths, EscapedLiteralsSelectTheirAttribute) {
  // The parser turns &quot; into a quote, so the first id holds both kinds and needs the concat
  // form, while the second needs only plain quotes.
  document doc = parse("<r><i id=\"a'&quot;b\"/><i id=\"plain\"/></r>");
  for (const char16_t* id : {u"a'\"b", u"plain"}) {
    CKeloString path = FormatCString(u"/r/i[@id=%s]", escapeXPathString(id).GetString());
    node n = queryNode(doc.as_node(), path);
    ASSERT_TRUE(n) << s8(path);
    EXPECT_EQ(s8(*getAttributeText(n.attributes(), u"id")), s8(id));
  }
}

TEST(XmlPaths, NodePathsSelectTheirNodeAgain) {
  document doc = parse("<r><a/><b><c/></b><a><x/><!--k--><x/></a></r>");
  struct {
    const char16_t* select;  // positions by predicate, untouched by the 0-based reading
    const char* expect;
  } cases[] = {
      {u"/r", "//r"},
      {u"/r/a[position()=2]", "//r/a[1]"},
      {u"/r/a[position()=1]", "//r/a[0]"},
      {u"/r/b", "//r/b"},
      {u"/r/b/c", "//r/b/c"},  // the only child of its name has no index
      {u"/r/a[position()=2]/x[position()=1]", "//r/a[1]/x[0]"},
      {u"/r/a[position()=2]/x[position()=2]", "//r/a[1]/x[1]"},
  };
  // Indexes count siblings of the same name only, from zero. The b between the two a elements and
  // the comment between the two x elements do not count, so the second of each is [1].
  for (const auto& c : cases) {
    node n = doc.as_node().select_single(c.select);
    ASSERT_TRUE(n) << c.expect;
    CKeloString path = getXPathFromNode(n);
    EXPECT_EQ(s8(path), c.expect);
    // select_single reads a bare number as 0-based, so a[1] is looked up as XPath's a[2]. Both
    // sides must keep the same convention, or the path would find a neighbour.
    EXPECT_TRUE(doc.as_node().select_single(path) == n) << c.expect;  // the 0-based path finds it again
  }
  EXPECT_EQ(s8(getXPathFromNode(node())), "");
}

// Only a predicate that is a bare number is raised by one, and blanks around it are dropped: [ 2 ]
// becomes [3]. Expressions and quoted text pass through as they are.
TEST(XmlPaths, ZeroBasedPositionsTranslated) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/r/a[0]", "/r/a[1]"},
      {"/r/a[ 2 ]/b[10]", "/r/a[3]/b[11]"},
      {"/r/a[@id='[0]']", "/r/a[@id='[0]']"},  // inside a literal nothing changes
      {"/r/a[position()=1]", "/r/a[position()=1]"},
      {"/r/a[last()]", "/r/a[last()]"},
      {"/r/a[\"x[1]\"=.]", "/r/a[\"x[1]\"=.]"},
  };
  for (const auto& c : cases) EXPECT_EQ(dom::translate_zero_based_path(c.in), c.out) << c.in;
}

TEST(XmlSelection, NullsAndBadPaths) {
  document doc = parse("<r><a/><a/></r>");
  // A null list counts as zero, so a length of 0 does not tell a null list from an empty one.
  EXPECT_EQ(safeGetLength(node_list()), 0);
  EXPECT_FALSE(selectNodes(doc.as_node(), nullptr));
  EXPECT_FALSE(selectNode(doc.as_node(), nullptr));
  EXPECT_FALSE(queryNodes(node(), u"/r"));
  EXPECT_FALSE(queryNodes(doc.as_node(), u"/r/a[")); // rejected: logged, null
  EXPECT_FALSE(queryNode(doc.as_node(), u"count(/r)"));  // not a node set
  EXPECT_EQ(safeGetLength(queryNodes(doc.as_node(), u"/r/a")), 2);
  // A path that starts with a dot is searched from the node given, here the root element.
  EXPECT_EQ(safeGetLength(queryNodes(doc.root_element(), u".//a")), 2);
  EXPECT_EQ(safeGetLength(queryNodes(doc.as_node(), u"/r/b")), 0);
}

TEST(XmlBuilding, ElementsAttributesAndFindElement) {
  document doc = createDocument(u"UTF-8");
  appendRootElement(doc, doc.create_element(u"r"));
  node r = doc.root_element();
  node c = createChildElement(doc, r, u"c");
  r.append_child(createTextElement(doc, "t8", "eight"));
  r.append_child(createTextElement(doc, u"t16", u"wide <&>"));
  c.attributes().set_named_item(createAttribute(doc, u"a", u"1"));
  c.attributes().set_named_item(createAttribute(doc, "b", "true"));
  // Setting an attribute whose name is already there replaces it, so the count below stays at two.
  c.attributes().set_named_item(createAttribute(doc, u"a", "2"));  // replaces
  EXPECT_EQ(c.attributes().length(), 2);
  EXPECT_EQ(s8(*getAttributeText(c.attributes(), u"a")), "2");
  // An absent attribute gives an empty result, but a null attribute map is an error and throws.
  EXPECT_FALSE(getAttributeText(c.attributes(), u"zz"));
  EXPECT_THROW(getAttributeText(attribute_map(), u"a"), dom_error);
  // The defaults are chosen against the text: false here, so that true can only have come from the
  // attribute, and true on the next line, where the text cannot be read as a boolean.
  EXPECT_TRUE(getAttributeBool(c.attributes(), u"b", false));
  EXPECT_TRUE(getAttributeBool(c.attributes(), u"a", true));  // "2" is no boolean: the default

  node copy = createChildElement(doc, r, u"copy");
  copy.attributes().set_named_item(createAttribute(doc, u"a", u"old"));
  // Copying overwrites a, which the target already has, and adds b. A target that cannot carry
  // attributes, such as a text node, throws.
  copyAttributes(doc, c, copy);
  EXPECT_EQ(s8(*getAttributeText(copy.attributes(), u"a")), "2");
  EXPECT_EQ(s8(*getAttributeText(copy.attributes(), u"b")), "true");
  EXPECT_THROW(copyAttributes(doc, c, doc.create_text(u"x")), dom_error);

  EXPECT_NE(doc.to_indented_utf8().find("<t16>wide &lt;&amp;&gt;</t16>"), std::string::npos);

  document d2 = parse("<r><a/><!--stop--><b/></r>");
  EXPECT_TRUE(findElement(d2.root_element(), u"a"));
  // The search walks the children in order and ends at the first one that is not an element, so b
  // is never reached. Names are compared with case.
  EXPECT_FALSE(findElement(d2.root_element(), u"b"));  // stands after a comment
  EXPECT_FALSE(findElement(d2.root_element(), u"A"));
  EXPECT_FALSE(findElement(node(), u"a"));
}

TEST(XmlBuilding, HandlesOutliveRemovalAndReload) {
  document doc = parse("<r><a>1</a><b/></r>");
  node a = doc.root_element().first_child();
  node text = a.first_child();
  // Both handles are taken before the removal, and the text is reached only through its removed
  // parent, so a whole detached subtree has to stay alive.
  doc.root_element().remove_child(a);
  EXPECT_EQ(s8(text.text()), "1");  // a removed node stays usable
  const std::string other = "<q/>";
  ASSERT_TRUE(doc.load_memory(other.data(), other.size()));
  EXPECT_EQ(s8(a.name()), "a");
  EXPECT_THROW(doc.root_element().append_child(a), dom_error);  // belongs to the earlier content
  // The root is fetched again after the reload, since handles from before it still point to the
  // earlier content.
  node q = doc.root_element();
  node inner = doc.create_element(u"inner");
  q.append_child(inner);
  EXPECT_THROW(inner.append_child(q), dom_error);  // no cycles
  // The refused append must leave the tree as it was, with inner still below q.
  EXPECT_EQ(child_names(q), "inner;");
}

}  // namespace

}  // namespace xml_document_test
