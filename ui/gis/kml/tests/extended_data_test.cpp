// Extended data and schemas: what survives a read and write, the lookups
// the balloon's entities use, the default balloon rows, and the HTML text
// functions.
#include <gtest/gtest.h>

#include "kml_test_util.h"
#include "ui/gis/kml/kml_features.h"

namespace extended_data_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;
using kml_test::read;
using kml_test::write;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
std::string u8(const CKeloString& s) { return to_utf8(s); }

// Prefixed elements are kept as custom data with their attributes, while the unprefixed element
// and the loose text are dropped. A nested element loses its tags but not its text, so "Hello" and
// the inner "dropped" come back as "Hellodropped".
TEST(ExtendedData, AttachedFilesAndOtherPrefixedElementsSurviveAReadAndWrite) {
  auto data = read<ExtendedData>(
      "<kml><ExtendedData xmlns:Tarvel-Embeded='urn:x' xmlns:my='urn:y' id='e1'>"
      "<Tarvel-Embeded:path>C:\\docs\\report.pdf</Tarvel-Embeded:path>"
      "<my:note id='n1' level='2'>Hello<my:inner>dropped</my:inner></my:note>"
      "<plain>ignored</plain>text</ExtendedData></kml>");
  ASSERT_EQ(data->custom_data.size(), 2u);
  EXPECT_EQ(u8(data->custom_data[0]->tag()), "Tarvel-Embeded:path");
  EXPECT_EQ(u8(data->custom_data[0]->value), "C:\\docs\\report.pdf");
  EXPECT_EQ(data->custom_data[1]->attributes.size(), 2u);
  EXPECT_TRUE(data->has_balloon_entries());

  const std::string text = write(*data);
  EXPECT_TRUE(contains(text, "<Tarvel-Embeded:path>C:\\docs\\report.pdf</Tarvel-Embeded:path>")) << text;
  // The prefix must be declared again on writing, or the output would not be namespace-correct
  // XML.
  EXPECT_TRUE(contains(text, "xmlns:Tarvel-Embeded=\"urn:x\"")) << text;
  EXPECT_TRUE(contains(text, "<my:note id=\"n1\" level=\"2\">Hellodropped</my:note>")) << text;
  EXPECT_FALSE(contains(text, "<my:inner>"));
  EXPECT_FALSE(contains(text, "plain"));
  // Looks for a second match beyond the first: an attribute repeated on one element would make the
  // text ill-formed.
  size_t first = text.find("id=\"e1\"");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("id=\"e1\"", first + 1), std::string::npos);  // the id once
  EXPECT_EQ(kml_test::xmllint(text), 0);

  // No custom element counts, and an empty attached path gives no balloon.
  uint64_t count = 0;
  data->count_objects(count);
  EXPECT_EQ(count, 0u);
  auto empty_path = read<ExtendedData>(
      "<kml><ExtendedData xmlns:Tarvel-Embeded='urn:x'><Tarvel-Embeded:path/></ExtendedData></kml>");
  EXPECT_FALSE(empty_path->has_balloon_entries());
}

// An empty displayName and value vanish, leaving a self-closed Data, whereas an empty SimpleData
// keeps its start and end tags. The count of 3 fits Data, SchemaData and SimpleData, as
// ExtendedData alone added nothing in the test above.
TEST(ExtendedData, EmptyValuesAreWrittenAsEachElementAsks) {
  auto data = read<ExtendedData>(
      "<ExtendedData><Data name='a'><displayName></displayName><value></value></Data>"
      "<SchemaData schemaUrl='#s'><SimpleData name='b'></SimpleData></SchemaData></ExtendedData>");
  const std::string text = write(*data);
  EXPECT_TRUE(contains(text, "<Data name=\"a\"/>")) << text;
  EXPECT_TRUE(contains(text, "<SimpleData name=\"b\"></SimpleData>")) << text;
  uint64_t count = 0;
  data->count_objects(count);
  EXPECT_EQ(count, 3u);
}

TEST(ExtendedData, DataLookupsAndRows) {
  auto data = read<ExtendedData>(
      "<ExtendedData>"
      "<Data name='bold'><displayName>&lt;b&gt;Bold&lt;/b&gt;</displayName><value>&lt;i&gt;it&lt;/i&gt;</value></Data>"
      "<Data name='a&lt;b'><value>one\r\ntwo &lt; three</value></Data>"
      "<Data name='bold'><value>second</value></Data></ExtendedData>");
  // Preset so that a failed lookup can be seen to leave the output as it was.
  CKeloString out = u"untouched";
  EXPECT_FALSE(data->get_data(u"none", false, out));
  EXPECT_EQ(u8(out), "untouched");
  // The flag chooses what is fetched: true gives the display name, false the value. Text that
  // looks like HTML passes through unchanged.
  ASSERT_TRUE(data->get_data(u"bold", true, out));
  EXPECT_EQ(u8(out), "<b>Bold</b>");
  ASSERT_TRUE(data->get_data(u"bold", false, out));
  EXPECT_EQ(u8(out), "<i>it</i>");  // the first of the name
  // Without a displayName the name itself stands in. It holds no tag, so its "<" is escaped.
  ASSERT_TRUE(data->get_data(u"a<b", true, out));
  EXPECT_EQ(u8(out), "a&lt;b");
  ASSERT_TRUE(data->get_data(u"a<b", false, out));
  EXPECT_EQ(u8(out), "one<br>two &lt; three");
  // Rows keep both entries called "bold", though a lookup by name reaches only the first. The
  // second has no displayName and shows its plain name.
  EXPECT_EQ(u8(data->format_html(nullptr)),
            "<tr><td><b>Bold</b></td><td><i>it</i></td></tr>\n"
            "<tr><td>a&lt;b</td><td>one<br>two &lt; three</td></tr>\n"
            "<tr><td>bold</td><td>second</td></tr>\n");
}

// The first SchemaData refers to '#sid' and gets the schema's display names. The second says 'sid'
// without the hash, finds no schema, and shows its raw field name even though the id matches.
TEST(ExtendedData, SchemaDataFindsItsSchemaByHashIdInTheEnclosingDocuments) {
  auto doc = read<Document>(
      "<Document><Schema id='sid' name='Trail'><SimpleField type='string' name='kind'>"
      "<displayName>Kind of trail</displayName></SimpleField><SimpleField name='len'/></Schema>"
      "<Placemark><ExtendedData><SchemaData schemaUrl='#sid'><SimpleData name='kind'>hike</SimpleData>"
      "<SimpleData name='len'>3 &amp; 4</SimpleData></SchemaData>"
      "<SchemaData schemaUrl='sid'><SimpleData name='kind'>bare</SimpleData></SchemaData>"
      "</ExtendedData></Placemark></Document>");
  ASSERT_EQ(doc->schemas.size(), 1u);
  // Found by id, not by name; get_schema_data below goes the other way and takes the schema's
  // name.
  EXPECT_EQ(doc->find_schema(u"sid"), doc->schemas[0]);
  EXPECT_FALSE(doc->find_schema(u"Trail"));
  // The cast relies on the Placemark being the first child: the Schema before it is held in
  // schemas, not among the children.
  const auto& placemark = static_cast<const Placemark&>(*doc->children[0]);
  const ExtendedData& data = *placemark.extended_data[0];
  CDocumentList outer{nullptr, doc.get()};
  // The inner link has no document of its own, so the search has to step over it to the outer one.
  CDocumentList inner{&outer, nullptr};
  EXPECT_EQ(u8(data.format_html(&inner)),
            "<tr><td>Kind of trail</td><td>hike</td>\n<tr><td>len</td><td>3 &amp; 4</td>\n"
            "<tr><td>kind</td><td>bare</td>\n");
  // With no enclosing documents no schema can be found, and "kind" appears in place of "Kind of
  // trail".
  EXPECT_EQ(u8(data.format_html(nullptr)),
            "<tr><td>kind</td><td>hike</td>\n<tr><td>len</td><td>3 &amp; 4</td>\n<tr><td>kind</td><td>bare</td>\n");

  CKeloString out;
  ASSERT_TRUE(data.get_schema_data(u"Trail", u"kind", &inner, true, out));
  EXPECT_EQ(u8(out), "Kind of trail");
  ASSERT_TRUE(data.get_schema_data(u"Trail", u"len", &inner, true, out));
  EXPECT_EQ(u8(out), "len");
  // A field absent from a known schema still counts as found and clears the "len" left in out.
  // Only an unresolved schema returns false, as the two checks after this one show.
  ASSERT_TRUE(data.get_schema_data(u"Trail", u"missing", &inner, false, out));
  EXPECT_EQ(u8(out), "");
  EXPECT_FALSE(data.get_schema_data(u"Trail", u"kind", nullptr, false, out));
  EXPECT_FALSE(data.get_schema_data(u"Other", u"kind", &inner, false, out));

  // Schemas are written after the features, fields with their attributes.
  const std::string text = write(*doc);
  EXPECT_LT(text.find("<Placemark"), text.find("<Schema"));
  EXPECT_TRUE(contains(text, "<SimpleField type=\"string\" name=\"kind\">")) << text;
}

TEST(HtmlTexts, LooksLikeHtml) {
  // A tag needs a letter, "/" or "!" right after "<" and a ">" outside quotes. So "<3" is not one,
  // the ">" in 'x>y' does not end the tag, and an unclosed quote hides the final ">". A false
  // start does not stop the search: "< b> <c>" passes because of <c>.
  const std::pair<const char*, bool> cases[] = {
      {"plain text", false},
      {"a < b", false},
      {"x <3 y", false},
      {"<br/>", true},
      {"<br />", true},
      {"<!-- note -->", true},
      {"text then </p>", true},
      {"<i>italic</i>", true},
      {"<a href='x>y'>", true},
      {"<a href='never closed>", false},
      {"<a href=\"x\"", false},
      {"< b> <c>", true},
      {"<", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(LooksLikeHtml(from_utf8(text)), expected) << text;
}

TEST(HtmlTexts, EscapeAndLinks) {
  // A line break of two characters becomes a single <br>, and double quotes are escaped while
  // single ones stay.
  EXPECT_EQ(u8(HtmlEscape(u"a\r\nb \"q\" & 'x' <y>")), "a<br>b &quot;q&quot; &amp; 'x' &lt;y&gt;");
  EXPECT_EQ(u8(LinkifyUrls(u"see http://a.example/x?b=1&c=2(note); or HTTP://b")),
            "see <a href=\"http://a.example/x?b=1&amp;c=2\">http://a.example/x?b=1&amp;c=2</a>(note); or "
            "HTTP://b");
  // A semicolon or a space also ends an address, and the text after it is kept outside the link.
  EXPECT_EQ(u8(LinkifyUrls(u"file://c/d;e https://f g")),
            "<a href=\"file://c/d\">file://c/d</a>;e <a href=\"https://f\">https://f</a> g");
  // A bare scheme with nothing after it is still made a link.
  EXPECT_EQ(u8(LinkifyUrls(u"http://")), "<a href=\"http://\">http://</a>");
  // Text with a tag is returned as it is; anything else is escaped, and "<3" is no tag.
  EXPECT_EQ(u8(AsHtml(u"<i>x</i>")), "<i>x</i>");
  EXPECT_EQ(u8(AsHtml(u"<3")), "&lt;3");
}

}  // namespace

}  // namespace extended_data_test
