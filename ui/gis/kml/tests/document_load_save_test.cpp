// Loading and saving whole KML documents: root element rules, encoding
// retries, error texts naming the file, the written form, and saves that
// never lose the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>
#include <string>

#include "kernel/foundation/text_file.h"
#include "kernel/foundation/zip_archive.h"
#include "kernel/xml/tests/tree_writer.h"
#include "kml_document_util.h"
#include "ui/framework/frame_progress.h"
#include "ui/gis/kml/kml_document.h"

namespace document_load_save_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;
using namespace kml_doc_test;

// Also the measure for the written form: 38 characters and CR LF make the 40 that the save test
// cuts off before it looks at the root element.
const std::string k_decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// The result of load_bytes is not returned; callers tell success from feature() and the error
// message. The name reads no file here, it is what filename() and the error texts are expected to
// show.
intrusive_ptr<Kml> load_text(const std::string& text, const char16_t* name = u"mem.kml") {
  intrusive_ptr<Kml> kml(new Kml);
  xbuffer bytes;
  bytes.append(text.data(), text.size());
  kml->load_bytes(bytes, pathname(name), nullptr);
  return kml;
}

// The name is inserted unescaped, so callers can pass character references or bytes that are not
// UTF-8.
std::string placemark(const std::string& name) { return "<Placemark><name>" + name + "</name></Placemark>"; }

// Sets LANG (LC_ALL and LC_MESSAGES unset) for one test and puts the three
// back.
class scoped_language {
 public:
  // LC_ALL and LC_MESSAGES take precedence over LANG, so they have to be unset for lang to decide.
  // The environment belongs to the whole process, hence the three values are saved before the
  // first change.
  explicit scoped_language(const char* lang) {
    save("LANG", m_lang);
    save("LC_MESSAGES", m_messages);
    save("LC_ALL", m_all);
    setenv("LANG", lang, 1);
    unsetenv("LC_MESSAGES");
    unsetenv("LC_ALL");
  }
  ~scoped_language() {
    restore("LANG", m_lang);
    restore("LC_MESSAGES", m_messages);
    restore("LC_ALL", m_all);
  }

 private:
  // The value is copied because a later setenv may invalidate the pointer from getenv. The flag
  // tells a variable that was unset from one set to an empty string.
  static void save(const char* name, std::pair<bool, std::string>& slot) {
    const char* v = std::getenv(name);
    slot = {v != nullptr, v ? v : ""};
  }
  // A variable that was unset is removed again, since setting it to an empty string would not be
  // the same state.
  static void restore(const char* name, const std::pair<bool, std::string>& slot) {
    if (slot.first)
      setenv(name, slot.second.c_str(), 1);
    else
      unsetenv(name);
  }
  std::pair<bool, std::string> m_lang, m_messages, m_all;
};

// Either namespace loads, and so does none, but the name has to be kml exactly as written: a
// prefix or capitals make it another element, even when the prefix is bound to the KML namespace.
TEST(KmlDocumentLoad, RootElementNameDecidesNotItsNamespace) {
  load_texts();
  struct row {
    std::string root;
    bool loads;
  } rows[] = {
      {"<kml xmlns=\"http://www.opengis.net/kml/2.2\">", true},
      {"<kml xmlns=\"http://earth.google.com/kml/2.1\">", true},
      {"<kml>", true},
      {"<kml:kml xmlns:kml=\"http://www.opengis.net/kml/2.2\">", false},
      {"<KML>", false},
  };
  for (const row& r : rows) {
    // The end tag has to match the row's start tag; otherwise the refused rows would fail as
    // malformed XML and not by the root element rule.
    const std::string close = r.root.find("kml:kml") != std::string::npos ? "</kml:kml>"
                              : r.root == "<KML>"                         ? "</KML>"
                                                                          : "</kml>";
    intrusive_ptr<Kml> kml = load_text(r.root + placemark("p") + close);
    if (r.loads) {
      ASSERT_TRUE(kml->feature()) << r.root;
      EXPECT_EQ(kml->feature()->name, u"p");
      EXPECT_EQ(kml->filename(), u"mem.kml");
    } else {
      EXPECT_FALSE(kml->feature()) << r.root;
      EXPECT_NE(to_utf8(kml->get_error_message()).find("mem.kml is not a KML document"), std::string::npos)
          << to_utf8(kml->get_error_message());
      // A refused document leaves no file name behind, though the name was passed in and appears
      // in the error.
      EXPECT_TRUE(kml->filename().empty());
    }
  }
}

TEST(KmlDocumentLoad, LastFeatureChildIsTheRoot) {
  intrusive_ptr<Kml> two = load_text("<kml>" + placemark("first") + "<!-- c -->" + placemark("second") + "</kml>");
  ASSERT_TRUE(two->feature());
  EXPECT_EQ(two->feature()->name, u"second");

  // A kml element without a feature is no error: the message stays empty and the file name is
  // taken over, so a null feature() alone does not mean that the load failed.
  intrusive_ptr<Kml> none = load_text("<kml><NetworkLinkControl/></kml>");
  EXPECT_TRUE(none->get_error_message().IsEmpty());
  EXPECT_FALSE(none->feature());
  EXPECT_EQ(none->filename(), u"mem.kml");
}

// Bytes that are not UTF-8 are read again in the legacy code page, even when the declaration says
// UTF-8. The same four bytes give two kanji under 932 and four separate characters under 1252,
// 0x93 becoming U+201C. The byte 0x81 has no character in 1252, so there the text is read as
// Latin-1 and gives U+0081.
TEST(KmlDocumentLoad, NotUtf8IsReadInTheLegacyCodePageOfTheLanguage) {
  const std::string sjis_name = "\x93\x8c\x8b\x9e";  // two kanji in CP932
  const std::string utf8_name = "\xE6\x9D\xB1\xE4\xBA\xAC";
  const std::string body = "<kml>" + placemark(sjis_name) + "</kml>";
  // The locale says nothing; only the content code page of the language does.
  scoped_language lang("C.UTF-8");
  const int saved = get_legacy_text_code_page();
  // Puts the code page back in a destructor, because a failing ASSERT_TRUE returns from the test
  // at once and later tests would otherwise run with this setting.
  struct restore {
    int code_page;
    ~restore() { set_legacy_text_code_page(code_page); }
  } restore_code_page{saved};
  struct row {
    int code_page;
    std::string text;
    std::u16string name;
  } rows[] = {
      {932, body, u"\u6771\u4eac"},
      {932, "<?xml version=\"1.0\"?>\n" + body, u"\u6771\u4eac"},
      {932, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body, u"\u6771\u4eac"},
      // UTF-8 without a declaration stays UTF-8, whatever the language.
      {932, "<kml>" + placemark(utf8_name) + "</kml>", u"\u6771\u4eac"},
      {1252, "<kml>" + placemark(utf8_name) + "</kml>", u"\u6771\u4eac"},
      // English reads the same bytes in its own code page.
      {1252, body, u"\u201c\u0152\u2039\u017e"},
      // A byte that code page lacks falls back to Latin-1.
      {1252, "<kml>" + placemark("\x81\xe9") + "</kml>", u"\u0081\u00e9"},
  };
  for (const row& r : rows) {
    // Has to come before the load, which is when the bytes are decoded.
    set_legacy_text_code_page(r.code_page);
    intrusive_ptr<Kml> kml = load_text(r.text);
    ASSERT_TRUE(kml->feature()) << r.code_page << ": " << to_utf8(kml->get_error_message());
    EXPECT_EQ(std::u16string(kml->feature()->name.GetString()), r.name) << r.code_page << " " << r.text;
  }
}

// A file that declares its encoding is read in it, whatever the interface
// language; only bytes that are not UTF-8 and declare nothing fall to the
// language's legacy code page.
TEST(KmlDocumentLoad, ADeclaredEncodingHoldsWhateverTheLanguage) {
  scoped_language lang("C.UTF-8");
  const int saved = get_legacy_text_code_page();
  struct restore {
    int code_page;
    ~restore() { set_legacy_text_code_page(code_page); }
  } restore_code_page{saved};
  // The last byte, 0x76, is an ASCII letter on its own and the second half of a kanji in
  // Shift_JIS, so a reading byte by byte would leave a stray v in the name.
  const std::string sjis = "<kml>" + placemark("\x90\x85\x88\xca\x8c\x76") + "</kml>";  // 水位計
  // 0xE9 is the same letter in windows-1252 and ISO-8859-1, so both declarations expect one name.
  const std::string latin = "<kml>" + placemark("caf\xe9") + "</kml>";
  const struct {
    const char* declaration;
    // A reference to sjis or latin above, which are declared before the rows and so outlive them.
    const std::string& body;
    std::u16string name;
  } rows[] = {
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", sjis, u"\u6c34\u4f4d\u8a08"},
      {"<?xml version='1.0' encoding='shift_jis'?>\r\n", sjis, u"\u6c34\u4f4d\u8a08"},
      {"<?xml version=\"1.0\" encoding=\"CP932\"?>", sjis, u"\u6c34\u4f4d\u8a08"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", latin, u"caf\u00e9"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", latin, u"caf\u00e9"},
  };
  // Each row runs under both legacy pages. The telling pairs are the crossed ones, such as a
  // Shift_JIS file under 1252, where using the legacy page in place of the declared one would give
  // another name.
  for (const int legacy : {932, 1252})
    for (const auto& r : rows) {
      set_legacy_text_code_page(legacy);
      intrusive_ptr<Kml> kml = load_text(r.declaration + r.body);
      ASSERT_TRUE(kml->feature()) << legacy << " " << r.declaration << ": " << to_utf8(kml->get_error_message());
      EXPECT_EQ(std::u16string(kml->feature()->name.GetString()), r.name) << legacy << " " << r.declaration;
    }
}

TEST(KmlDocumentLoad, ErrorsNameTheFileAndThePlace) {
  load_texts();
  scoped_language lang("ja_JP.UTF-8");
  temp_dir dir;
  // A declaration without its end is not retried; neither is another error.
  const std::string cases[] = {"<?xml version=\"1.0\" \x93\x8c<kml/>", "<kml><Placemark></kml>"};
  for (const std::string& text : cases) {
    write_file(dir.file("bad.kml"), text);
    intrusive_ptr<Kml> kml(new Kml);
    // The flag is set first so that the check after the load can see whether a failed load clears
    // it.
    kml->modify(true);
    EXPECT_FALSE(kml->load(dir.path("bad.kml"), nullptr));
    const std::string error = to_utf8(kml->get_error_message());
    // As every XML file that does not load: the file, then its line and column.
    EXPECT_EQ(error.rfind(dir.file("bad.kml") + "\nline:1 ", 0), 0u) << error;
    EXPECT_TRUE(kml->is_modified());
    EXPECT_TRUE(kml->filename().empty());
  }
  // A file that cannot be read has no line to name, so the message is the path and the cause
  // alone.
  intrusive_ptr<Kml> kml(new Kml);
  EXPECT_FALSE(kml->load(dir.path("missing.kml"), nullptr));
  EXPECT_NE(to_utf8(kml->get_error_message()).find(dir.file("missing.kml") + " could not be read"),
            std::string::npos);
}

TEST(KmlDocumentLoad, ProgressCoversTheBytes) {
  const std::string text = "<kml>" + placemark("p") + "</kml>";
  intrusive_ptr<Kml> kml(new Kml);
  xbuffer bytes;
  bytes.append(text.data(), text.size());
  CKeloFrameProgress bar;
  ASSERT_TRUE(kml->load_bytes(bytes, pathname(u"a.kml"), &bar));
  EXPECT_EQ(bar.length(), int64_t(text.size()));
  // The length follows the bytes, 48 for this text, while the number of steps does not.
  EXPECT_EQ(bar.steps(), 500);
  EXPECT_EQ(bar.pos(), int64_t(text.size()));
}

TEST(KmlDocumentSave, WritesDeclarationIndentedTextAndCrLf) {
  temp_dir dir;
  intrusive_ptr<Kml> kml =
      load_text("<kml><Document><name>d</name>" + placemark("a &amp; b") + placemark("c") + "</Document></kml>");
  // Marks the document as changed, so that the check after the save shows that saving clears the
  // flag.
  kml->modify(true);
  CKeloFrameProgress bar;
  ASSERT_TRUE(kml->save(dir.path("out.kml"), &bar, nullptr)) << to_utf8(kml->get_error_message());
  const std::string text = slurp(dir.file("out.kml"));
  ASSERT_EQ(k_decl.size(), 40u);
  EXPECT_EQ(text.substr(0, 40), k_decl);
  // The source text had a bare kml element; the namespace is added by the save.
  EXPECT_EQ(text.substr(40, 44), "<kml xmlns=\"http://www.opengis.net/kml/2.2\">");
  EXPECT_EQ(text.substr(text.size() - 8), "</kml>\r\n");
  // The search starts at 1 to pass over the declaration at 0 and find a second one, if any.
  EXPECT_EQ(text.find("<?xml", 1), std::string::npos);
  EXPECT_NE(text.find("\r\n  <Document>"), std::string::npos);
  // One line ending throughout: every LF follows a CR.
  std::size_t lines = 0, crlf = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') ++lines, crlf += i > 0 && text[i - 1] == '\r';
  EXPECT_EQ(crlf, lines);
  // Without a lower bound a text with no line ends would pass the comparison above with 0 equal to
  // 0.
  EXPECT_GT(lines, 5u);
  // Progress counts features here, not bytes: the Document and its two placemarks make 3. A
  // document without a feature has a length of 0.
  EXPECT_EQ(bar.length(), 3);
  EXPECT_EQ(bar.pos(), 3);
  EXPECT_EQ(kml->filename(), dir.path("out.kml"));
  EXPECT_FALSE(kml->is_modified());
  EXPECT_EQ(std::system(("xmllint --noout " + dir.file("out.kml")).c_str()), 0);

  intrusive_ptr<Kml> back(new Kml);
  ASSERT_TRUE(back->load(dir.path("out.kml"), nullptr));
  auto* doc = dynamic_cast<Document*>(back->feature().get());
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->children.size(), 2u);
  // The name was given as a &amp; b, so reading it back as a & b shows that the save escaped it
  // exactly once.
  EXPECT_EQ(doc->children[0]->name, u"a & b");
}

TEST(KmlDocumentSave, EmptyDocumentWritesAnEmptyKmlElement) {
  temp_dir dir;
  intrusive_ptr<Kml> kml(new Kml);
  CKeloFrameProgress bar;
  ASSERT_TRUE(kml->save(dir.path("empty.kml"), &bar, nullptr));
  // With no feature the root is written as one self-closing tag, still with its namespace and the
  // final CR LF.
  EXPECT_EQ(slurp(dir.file("empty.kml")), k_decl + "<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>\r\n");
  EXPECT_EQ(bar.length(), 0);
}

// The extension decides on an archive whatever its case. An entry name that is null, blank or
// climbs out with ../ is replaced by the archive's own name with .kml, so d.kmz holds d.kml and
// not up.kml.
TEST(KmlDocumentSave, KmzEntryNameAndUtf8Flag) {
  temp_dir dir;
  intrusive_ptr<Kml> kml = load_text("<kml>" + placemark("p") + "</kml>");
  struct row {
    const char* file;
    const char16_t* entry;
    std::string expected;
  } rows[] = {
      {"a.KMZ", u"doc.kml", "doc.kml"},
      {"b.kmz", nullptr, "b.kml"},
      {"c.kmz", u"  \t", "c.kml"},
      {"d.kmz", u"../up.kml", "d.kml"},
      {"e.kmz", u"\u5730\u56f3.kml", "\xe5\x9c\xb0\xe5\x9b\xb3.kml"},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(kml->save(dir.path(r.file), nullptr, r.entry)) << r.file;
    CUnzip zip;
    ASSERT_TRUE(zip.open(dir.path(r.file)));
    UnzipEntry entry;
    ASSERT_TRUE(zip.get_first_item(entry));
    EXPECT_EQ(std::string(entry.name), r.expected);
    // Expected for plain ASCII names too, so the flag does not depend on the characters of the
    // name.
    EXPECT_TRUE(entry.utf8_name);
    // The document is the sole entry, since no icon was loaded.
    EXPECT_FALSE(zip.get_next_item(entry));
    // An outside reader sees the flag, the entry dated when it was written
    // (within a day of now: the zone is the reader's), and a sound archive.
    const std::string flags =
        run("/usr/bin/python3 -c \"import zipfile,sys,time; z=zipfile.ZipFile(sys.argv[1]); i=z.infolist()[0]; "
            "print(i.flag_bits & 0x800, z.namelist()[0], abs(time.mktime(i.date_time+(0,0,-1))-time.time())<86400)\" " +
            dir.file(r.file));
    // 2048 is 0x800, the ZIP flag bit for UTF-8 names, as the masked value is printed.
    EXPECT_EQ(flags, "2048 " + r.expected + " True\n");
    run("unzip -tq " + dir.file(r.file));
  }
}

// The document as the tree's serialiser writes it, its lines ended with
// CR LF, with the save's declaration and CR LF around it.
std::string tree_serialised(const Kml& kml) {
  // Builds the expected text by another route than Kml::save: the feature writes itself through
  // the same save call, but into a tree that is then serialised. A difference between the two
  // outputs thus points to the writers and not to the features.
  const std::string text = kelo_test::tree_built_text([&](dom::element_writer& out) {
    out.start_element(u"kml");
    out.attribute(u"xmlns", u"http://www.opengis.net/kml/2.2");
    if (kml.feature()) kml.feature()->save(out, nullptr);
    out.end_element();
  });
  std::string crlf;
  // Each LF gets a CR before it, and other characters are copied.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return k_decl + crlf + "\r\n";
}

std::string kmz_entry(const pathname& archive) {
  CUnzip zip;
  UnzipEntry entry;
  xbuffer bytes;
  // The calls depend on each other and stop at the first failure. The empty result then differs
  // from any expected document, so a broken archive fails the comparison.
  if (!zip.open(archive) || !zip.get_first_item(entry) || !zip.extract(entry, bytes, nullptr)) return {};
  return std::string(reinterpret_cast<const char*>(bytes.cdata()), bytes.size());
}

TEST(KmlDocumentSave, KmlAndKmzTextsAreTheTreeSerialisersBytes) {
  temp_dir dir;
  std::vector<std::pair<std::string, intrusive_ptr<Kml>>> documents;
  for (const auto& e : std::filesystem::directory_iterator(KELO_TEST_DATA_DIR)) {
    if (e.path().extension() != ".kml") continue;
    intrusive_ptr<Kml> kml(new Kml);
    ASSERT_TRUE(kml->load(pathname(from_utf8(e.path().string())), nullptr)) << e.path();
    documents.emplace_back(e.path().filename().string(), kml);
  }
  // Guards against a wrong or emptied data folder, with which the loop above would check next to
  // nothing and still pass.
  ASSERT_GE(documents.size(), 8u);
  // Odd characters in texts and attributes, and a foreign element's
  // namespace declaration, none of which the fixtures hold.
  intrusive_ptr<Kml> odd = load_text(
      "<kml xmlns:x='urn:x'><Document id='d&#x9;&quot;\xc3\xa9'>"
      "<name>a&#xD;b &lt;&amp;&gt; \xe6\x9d\xb1 \xf0\x9f\x98\x80</name>"
      "<Placemark><ExtendedData xmlns:y='urn:y'><y:v a='&lt;1&#10;2&gt;'>\xc3\xa9]]&gt;</y:v>"
      "<Data name='\xe6\xb0\xb4'><value></value></Data></ExtendedData>"
      "<Snippet maxLines='0'/><description><![CDATA[<b>bold</b> & ok]]></description>"
      "<Point><coordinates>1e-300,-0.5,12345678.125</coordinates></Point></Placemark></Document></kml>");
  ASSERT_TRUE(odd->feature());
  // XML 1.0 allows none of these three code units as characters, so they cannot come in through a
  // parsed file and are put into the name in memory. Both writers have to treat them alike.
  odd->feature()->name += CKeloString(u"\ufffe\uffff") + CKeloString(std::u16string(1, char16_t(0xD800)));
  documents.emplace_back("odd", odd);

  for (const auto& [name, kml] : documents) {
    // Taken before the saves and compared with both, so the plain file and the archive entry must
    // also equal each other.
    const std::string expected = tree_serialised(*kml);
    ASSERT_TRUE(kml->save(dir.path("out.kml"), nullptr, nullptr)) << name;
    EXPECT_EQ(slurp(dir.file("out.kml")), expected) << name;
    ASSERT_TRUE(kml->save(dir.path("out.kmz"), nullptr, u"doc.kml")) << name;
    EXPECT_EQ(kmz_entry(dir.path("out.kmz")), expected) << name;
  }
}

// Writes fail beyond the given size for the rest of the scope (as on a
// full disk); SIGXFSZ is ignored so the write reports the failure.
class file_size_limit {
 public:
  // The signal is ignored before the limit is lowered, because by default SIGXFSZ ends the
  // process. Only the soft limit changes: an unprivileged process could not raise a lowered hard
  // limit again.
  explicit file_size_limit(rlim_t bytes) {
    m_handler = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit small = m_old;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  // Undone in reverse order, so the signal stays ignored for as long as the small limit holds.
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_handler);
  }

 private:
  rlimit m_old{};
  sighandler_t m_handler;
};

TEST(KmlDocumentSave, FailuresKeepTheOldFilePathAndFlag) {
  load_texts();
  temp_dir dir;
  // The text has to be well above the limit of 200 bytes, also once packed into a KMZ; the numbers
  // in the names keep the placemarks from being identical.
  std::string big = "<kml><Document>";
  for (int i = 0; i < 200; ++i) big += placemark("placemark number " + std::to_string(i));
  big += "</Document></kml>";
  intrusive_ptr<Kml> kml = load_text(big, u"orig.kml");
  struct row {
    const char* file;
    bool limit;
    const char* message;
  } rows[] = {
      {"nofolder/x.kml", false, " could not be created"},
      {"nofolder/x.kmz", false, " could not be created"},
      {"full.kml", true, " could not be written"},
      {"full.kmz", true, ": the document or an icon could not be stored"},
  };
  for (const row& r : rows) {
    const std::string old = "old content";
    // The old content is written before the limit applies. The other rows get no file, as their
    // folder does not exist and a failure to create is what they test.
    if (r.limit) write_file(dir.file(r.file), old);
    kml->modify(true);
    bool saved;
    {
      // The limit covers the whole process, so it is held for the save alone and released at the
      // end of the block, before the checks read files or print. Rows without a limit hold a null
      // pointer.
      std::unique_ptr<file_size_limit> limit(r.limit ? new file_size_limit(200) : nullptr);
      saved = kml->save(dir.path(r.file), nullptr, u"doc.kml");
    }
    EXPECT_FALSE(saved) << r.file;
    const std::string error = to_utf8(kml->get_error_message());
    EXPECT_NE(error.find(dir.file(r.file) + r.message), std::string::npos) << error;
    // After a failed save the document still belongs to its old path and counts as changed, so a
    // user can try again.
    EXPECT_EQ(kml->filename(), u"orig.kml");
    EXPECT_TRUE(kml->is_modified());
    if (r.limit) {
      // The old bytes survive a write that broke off partway, so the new content must not go
      // straight into the target file.
      EXPECT_EQ(slurp(dir.file(r.file)), old);
    }
  }
  // No temporary file is left behind.
  size_t files = 0;
  // Each regular file adds 1. The two expected are full.kml and full.kmz, written above as old
  // content; the nofolder rows add none.
  for (const auto& e : std::filesystem::directory_iterator(dir.str())) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST(KmlDocumentSave, RootNameFallsBackToTheSavedFileName) {
  temp_dir dir;
  // The placemark has no name, so root_name() falls back to the file name, without its folder, and
  // follows the document to the path of the last save.
  intrusive_ptr<Kml> kml = load_text("<kml><Placemark/></kml>");
  EXPECT_EQ(kml->root_name(), u"mem.kml");
  ASSERT_TRUE(kml->save(dir.path("named.kml"), nullptr, nullptr));
  EXPECT_EQ(kml->root_name(), u"named.kml");
}

TEST(KmlDocumentShapes, EmptyDocumentAndForeignGeometry) {
  intrusive_ptr<Kml> empty(new Kml);
  // The reference is to a compound that the document hands out, so the document has to stay alive
  // while c is used. Even without a feature the compound ends up finished.
  gls_compound& c = empty->create_shape({});
  EXPECT_TRUE(c.is_finished());
  EXPECT_TRUE(c.icons().empty() && c.polylines().empty());

  intrusive_ptr<Kml> kml = load_text(
      "<kml><Placemark><Style><IconStyle><scale>2</scale><Icon><href>pin.png</href></Icon></IconStyle></Style>"
      "<Point><coordinates>1,2</coordinates></Point></Placemark></kml>");
  auto* p = dynamic_cast<Placemark*>(kml->feature().get());
  ASSERT_TRUE(p && p->geometry);
  KmlIconAttributes a;
  // Asked without a create_shape before it, so the attributes come from the placemark's own style
  // and not from drawn icons.
  kml->get_icon_attributes(p->geometry.get(), a);
  EXPECT_EQ(a.icon_scale, 2.0);
  EXPECT_EQ(a.icon_href, u"pin.png");

  // This point belongs to no placemark of the document. The scale of 5 is reset to 1, but the hot
  // spot keeps what the caller put in, so a caller has to set it to a sensible value before the
  // call.
  Point foreign;
  KmlIconAttributes b;
  b.hot_spot = vec2{0.25, 0.75, units_pixels, units_pixels};
  b.icon_scale = 5;
  kml->get_icon_attributes(&foreign, b);
  EXPECT_EQ(b.icon_scale, 1.0);
  EXPECT_TRUE(b.icon_href.IsEmpty());
  EXPECT_EQ(b.hot_spot, (vec2{0.25, 0.75, units_pixels, units_pixels}));
}

}  // namespace

}  // namespace document_load_save_test
