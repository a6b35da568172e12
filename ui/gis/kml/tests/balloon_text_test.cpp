// Balloon contents: entity substitution, the default balloon of name,
// description, data table and attached files, the sanitiser that keeps
// files' markup harmless, and the page around it.
#include <gtest/gtest.h>

#include <string>

#include "draw/fake/recording_view3d.h"
#include "kml_test_util.h"
#include "ui/gis/kml/kml_balloon_sanitize.h"
#include "ui/gis/kml/kml_document.h"

namespace balloon_text_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;

// The balloon text of the document's first placemark, styles resolved as
// for a view.
std::string balloon_of(const std::string& document, bool* shown = nullptr) {
  // The view outlives the drawables that the document and the compound hold.
  draw::recording_view3d view_object;
  intrusive_ptr<view3d> view(&view_object);
  dom::document doc = kml_test::parse_text("<kml>" + document + "</kml>");
  dom::node node = kml_test::find_element(doc.as_node(), u"Document");
  intrusive_ptr<Document> root = kml_test::read_node<Document>(node);
  // Balloon styles take effect for a view.
  gls_compound compound;
  CShapeParams params(&compound, nullptr, view, nullptr);
  // Styles are updated before the shapes are created, with the same params, so both steps work for
  // the view; the balloon text is asked for after them.
  root->update_style(params);
  root->create_shape(params);
  const Placemark* target = nullptr;
  // The lambda returns true whether or not it has a target, so the null check is what keeps the
  // first placemark offered rather than the last.
  root->WalkGeometries([&](const Placemark* p, const Geometry*) {
    if (!target) target = p;
    return true;
  });
  // The placemarks in these tests have no geometry, so a walk over geometries may offer none, and
  // the document's first child is tried instead. In the documents from styled() the Style comes
  // before the Placemark, so this works only while children does not list styles. The cast gives
  // null for a child of another kind.
  if (!target && !root->children.empty()) target = dynamic_cast<const Placemark*>(root->children.front().get());
  EXPECT_TRUE(target);
  CKeloString text;
  CDocumentList list{nullptr, root.get()};
  // EXPECT_TRUE does not stop the function, so target is tested again before it is used; without
  // one the text stays empty and shown becomes false.
  const bool ok = target && target->balloon_text(&list, text);
  if (shown) *shown = ok;
  return to_utf8(text);
}

// Both arguments go into the document as they stand: text needs its tags escaped, or they would be
// parsed as elements of the KML, while placemark_inner is meant to be elements.
std::string styled(const std::string& text, const std::string& placemark_inner) {
  return "<Document><Style id='b'><BalloonStyle><text>" + text + "</text></BalloonStyle></Style>"
         "<Placemark><styleUrl>#b</styleUrl>" + placemark_inner + "</Placemark></Document>";
}

// Neither item has a displayName, which is why $[depth/displayName] is expected to give the name,
// depth. The default balloon lists the items in this order.
const std::string k_data = "<ExtendedData><Data name='depth'><value>2.5</value></Data>"
                           "<Data name='geDirections'><value>go</value></Data></ExtendedData>";

// An entity that is never closed stays as text: in $[a$[name] the inner entity gives n, which
// leaves $[an. A closed one with an unknown name becomes empty, so [$[a/b/c]] keeps just its outer
// brackets. Values are escaped once on the way out: the parser turns the name a &lt; b into a < b,
// and the balloon has a &lt; b again.
TEST(KmlBalloonText, EntitiesAreReplaced) {
  struct row {
    std::string text;  // balloon style text (markup escaped as in a file)
    std::string inner;
    std::string expected;
  } rows[] = {
      {"&lt;b&gt;$[name]&lt;/b&gt;", "<name>a &lt; b</name>", "<b>a &lt; b</b>"},
      {"&lt;b&gt;$[ name ]&lt;/b&gt;", "<name>n</name>", "<b>n</b>"},
      {"&lt;i&gt;$[name&lt;/i&gt;", "<name>n</name>", "<i>$[name</i>"},
      {"&lt;i&gt;$[a$[name]&lt;/i&gt;", "<name>n</name>", "<i>$[an</i>"},
      {"&lt;i&gt;$[depth/displayName]|$[depth:displayName]|$[depth]&lt;/i&gt;", k_data, "<i>depth|depth|2.5</i>"},
      {"&lt;i&gt;[$[a/b/c]]&lt;/i&gt;", k_data, "<i>[]</i>"},
      {"&lt;i&gt;$[geDirections]|$[missing]&lt;/i&gt;", k_data, "<i>go|</i>"},
      {"&lt;i&gt;$[description]&lt;/i&gt;", "<description>see http://x.org/a now</description>",
       "<i>see <a href=\"http://x.org/a\">http://x.org/a</a> now</i>"},
      // A text without tags is escaped into a div first; values are not escaped again.
      {"line one\nline $[name]", "<name>&lt;n&gt;</name>", "<div>line one<br>line &lt;n&gt;</div>"},
  };
  for (const row& r : rows) EXPECT_EQ(balloon_of(styled(r.text, r.inner)), r.expected) << r.text;
}

// The return value and the text are checked apart because they can differ: a name alone gives no
// balloon, while an empty ExtendedData gives one without text. A description with tags is taken as
// it is; one without gets its address linked and is put into a paragraph.
TEST(KmlBalloonText, DefaultBalloonFromNameDescriptionAndData) {
  const std::string files =
      "<ExtendedData xmlns:Tarvel-Embeded='urn:x'><Tarvel-Embeded:path>C:\\data\\map.kml</Tarvel-Embeded:path>"
      "</ExtendedData>";
  struct row {
    std::string placemark;
    bool shown;
    std::string expected;
  } rows[] = {
      {"<name>N</name><description>see http://x.org</description>", true,
       "<h4>N</h4>\n<p>see <a href=\"http://x.org\">http://x.org</a></p>"},
      {"<description>&lt;b&gt;bold&lt;/b&gt;</description>", true, "<b>bold</b>"},
      {"<name>N</name>" + k_data, true,
       "<h4>N</h4>\n<table>\n<tr><td>depth</td><td>2.5</td></tr>\n<tr><td>geDirections</td><td>go</td></tr>\n"
       "</table>"},
      {"<name>N</name>", false, ""},
      {"<ExtendedData/>", true, ""},
  };
  for (const row& r : rows) {
    bool shown = false;
    EXPECT_EQ(balloon_of("<Document><Placemark>" + r.placemark + "</Placemark></Document>", &shown), r.expected)
        << r.placemark;
    EXPECT_EQ(shown, r.shown) << r.placemark;
  }
  const std::string attached = balloon_of("<Document><Placemark><name>F</name>" + files + "</Placemark></Document>");
  // The match stops inside the style attribute, so the rest of the style can change without
  // breaking the test.
  EXPECT_NE(attached.find("<h4>F</h4>\n\n<div style=\"height: 100px; overflow: auto;"), std::string::npos)
      << attached;
  // Backslashes become slashes in the address and the title, and the link shows the last part of
  // the path, here map.kml.
  EXPECT_NE(attached.find("<a href=\"file://C:/data/map.kml\" title=\"C:/data/map.kml\">map.kml</a><br>\n</div>"),
            std::string::npos)
      << attached;
}

// Script, style, iframe and object go with their content; form, button and unknown tags go but
// leave their text; a refused attribute goes while its tag stays. Addresses are judged after
// decoding: JaVa&#x53;cript&colon;x reads as JaVaScript:x, so the href is dropped. A style holding
// url( is dropped whole.
TEST(KmlBalloonSanitize, KeepsFormattingDropsActiveContent) {
  struct row {
    const char16_t* in;
    const char16_t* out;
  } rows[] = {
      {u"<b>bold</b> <table border=1><tr><td colspan=2>x</td></tr></table>",
       u"<b>bold</b> <table border=\"1\"><tr><td colspan=\"2\">x</td></tr></table>"},
      {u"<p onclick=\"steal()\" align='center'>t</p>", u"<p align=\"center\">t</p>"},
      {u"a<script>alert(1)</script>b<SCRIPT src=x></SCRIPT>c", u"abc"},
      {u"<iframe src=\"http://evil\">x</iframe><object data=1></object><embed src=y>", u""},
      {u"<form action=x><input name=q><button>go</button></form>", u"go"},
      {u"<meta http-equiv=refresh content=0><link rel=stylesheet href=x><base href=y>", u""},
      {u"<a href=\"javascript:alert(1)\">j</a>", u"<a>j</a>"},
      {u"<a href=\"JaVa&#x53;cript&colon;x\">k</a>", u"<a>k</a>"},
      {u"<a href=\" java\tscript:x\">k</a>", u"<a>k</a>"},
      {u"<img src=\"data:image/png;base64,AA\">", u"<img>"},
      {u"<a href=\"mailto:a@b.c\">m</a><a href=\"../x.kml\">r</a><img src=\"file:///tmp/a.png\">",
       u"<a href=\"mailto:a@b.c\">m</a><a href=\"../x.kml\">r</a><img src=\"file:///tmp/a.png\">"},
      {u"<span style=\"color:red\">s</span><span style=\"background:url(http://x)\">u</span>",
       u"<span style=\"color:red\">s</span><span>u</span>"},
      {u"1 < 2 <!-- <script> --> & <br/>", u"1 &lt; 2  & <br>"},
      {u"<a title='\"><script>x</script>'>q</a>", u"<a title=\"&quot;&gt;&lt;script&gt;x&lt;/script&gt;\">q</a>"},
      {u"<style>body{}</style><unknown>kept text</unknown>", u"kept text"},
  };
  for (const row& r : rows)
    EXPECT_EQ(std::u16string(SanitizeBalloonHtml(CKeloString(r.in)).GetString()), std::u16string(r.out))
        << to_utf8(r.in);
}

// In ./x?y=1:2 the colon belongs to the query and makes no scheme, so the address counts as
// relative. Letter case, character references and a leading control character do not hide a
// scheme. ftp is refused too, so a scheme has to be a permitted one, not merely something other
// than script.
TEST(KmlBalloonSanitize, UrlSchemes) {
  struct row {
    const char16_t* url;
    bool allowed;
  } rows[] = {{u"http://x", true},         {u"HTTPS://x", true},        {u"mailto:a@b", true},
              {u"file:///a", true},        {u"a/b.kml", true},          {u"./x?y=1:2", true},
              {u"#top", true},             {u"javascript:x", false},    {u"vbscript:x", false},
              {u"data:text/html,x", false}, {u"jav&#97;script:x", false}, {u"\x01javascript:x", false},
              {u"ftp://x", false}};
  for (const row& r : rows) EXPECT_EQ(IsAllowedBalloonUrl(CKeloString(r.url)), r.allowed) << to_utf8(r.url);
}

TEST(KmlBalloonPage, HeadColoursThenSanitisedText) {
  // The first colour is the text's and the second the background's; the alpha of 255 does not show
  // up in the style.
  const std::string page = balloon_page(u"<b>x</b><script>y</script>", color{0x12, 0x34, 0x56, 255},
                                        color{0xfe, 0xdc, 0xba, 255});
  EXPECT_EQ(page.substr(0, 20), "<html>\n<head>\n<style");
  EXPECT_NE(page.find("  color: #123456;\n  background-color: #fedcba;\n"), std::string::npos);
  // The expected ending is 25 characters long and starts with the end of the head, so nothing may
  // stand between the head and the text, nor the script's y after it.
  EXPECT_EQ(page.substr(page.size() - 25), "</head>\n<b>x</b>\n</html>\n");
}

}  // namespace

}  // namespace balloon_text_test
