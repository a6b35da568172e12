// Documents an attacker or an unlucky user might hand over, and what we
// write from unusual content: entity bombs fail the load within bounded
// memory, a long coordinate list with CR LF loads, and texts with characters
// XML 1.0 forbids or custom data with prefixes declared far above are
// written so that we, xmllint, Python and GDAL read them back.
#include <gtest/gtest.h>

#include <string>

#include "kernel/foundation/tests/memory_cap.h"
#include "kml_document_util.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/gis/kml/kml_extended_data.h"
#include "ui/gis/kml/kml_features.h"
#include "ui/gis/kml/kml_geometries.h"

namespace document_hostile_test {

using namespace Kelo;
using namespace Kelo::KML;
using namespace kml_doc_test;
using kelo_test::run_with_memory_cap;

std::string times(const std::string& piece, int n) {
  std::string out;
  out.reserve(piece.size() * size_t(n));
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// An internal entity of 50,000 characters referenced 24,000 times: 122 kB of
// file, 1.2 GB of text once expanded.
std::string entity_bomb(bool spread) {
  const std::string head = "<?xml version=\"1.0\"?>\n<!DOCTYPE kml [<!ENTITY x \"" + std::string(50000, 'A') +
                           "\">]>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>";
  const std::string body = spread ? times("<Placemark><name>&x;</name></Placemark>", 24000)
                                  : "<Placemark><name>" + times("&x;", 24000) + "</name></Placemark>";
  return head + body + "</Document></kml>";
}

TEST(KmlHostile, EntityBombsFailTheLoadInBoundedMemory) {
  ASSERT_TRUE(load_texts());
  temp_dir dir;
  for (const bool spread : {false, true}) {
    SCOPED_TRACE(spread ? "one reference in each of 24,000 names" : "24,000 references in one name");
    const std::string path = dir.file(spread ? "spread.kml" : "one.kml");
    write_file(path, entity_bomb(spread));
    const int rc = run_with_memory_cap(uint64_t(512) << 20, [&path] {
      intrusive_ptr<Kml> kml(new Kml);
      if (kml->load(pathname(from_utf8(path)), nullptr)) return 1;
      const std::string error = to_utf8(kml->get_error_message());
      return error.find(path) != std::string::npos && error.find("Entity") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(rc, 0) << "1: loaded, 2: the error names neither file nor cause, 254: an exception escaped, "
                        "256+: killed";
  }
}

// 260,000 tuples separated by CR LF: 10.7 MB of text in one text node.
TEST(KmlHostile, ALongCoordinateListWithCrLfLoads) {
  ASSERT_TRUE(load_texts());
  temp_dir dir;
  const std::string kml_text = "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><name>long</name>"
                               "<LineString><coordinates>" +
                               times("139.1234567890123,35.1234567890123,12.5\r\n", 260000) +
                               "</coordinates></LineString></Placemark></kml>";
  write_file(dir.file("long.kml"), kml_text);
  intrusive_ptr<Kml> kml(new Kml);
  ASSERT_TRUE(kml->load(dir.path("long.kml"), nullptr)) << to_utf8(kml->get_error_message());
  auto* placemark = dynamic_cast<Placemark*>(kml->feature().get());
  ASSERT_NE(placemark, nullptr);
  auto* line = dynamic_cast<LineString*>(placemark->geometry.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->coordinates.size(), 260000u);
}

// Two million short tuples: 8 MB of text the parser holds in about that much,
// and some 50 MB once read as coordinates. Memory running out while the
// features are built fails the load; no exception reaches the caller.
TEST(KmlHostile, RunningOutOfMemoryWhileReadingFailsTheLoad) {
  ASSERT_TRUE(load_texts());
  temp_dir dir;
  const std::string path = dir.file("dense.kml");
  write_file(path, "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><name>dense</name>"
                   "<LineString><coordinates>" +
                       times("0,0 ", 2000000) + "</coordinates></LineString></Placemark></kml>");
  const int rc = run_with_memory_cap(uint64_t(40) << 20, [&path] {
    intrusive_ptr<Kml> kml(new Kml);
    if (kml->load(pathname(from_utf8(path)), nullptr)) return 1;
    return to_utf8(kml->get_error_message()).find(path) != std::string::npos ? 0 : 2;
  });
  // Under the sanitizers there is no cap and the document loads.
  EXPECT_EQ(rc, kelo_test::k_memory_cap_applies ? 0 : 1)
      << "2: the error does not name the file, 254: an exception escaped, 256+: killed";
}

// Reads the file with xmllint, Python's ElementTree and GDAL; GDAL prints
// the names of the features.
std::string outside_readers(const std::string& path) {
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  EXPECT_EQ(std::system(("python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' '" + path + "'")
                            .c_str()),
            0);
  return run("ogrinfo -ro -al -q '" + path + "' | grep -a 'Name (String)'");
}

// Marks imported from a spreadsheet's CSV keep its line breaks as vertical
// tabs; XML 1.0 has no way to write one.
TEST(KmlHostile, TextsWithForbiddenCharactersAreSavedReadably) {
  ASSERT_TRUE(load_texts());
  temp_dir dir;
  write_file(dir.file("in.kml"),
             "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>x</name>"
             "<Point><coordinates>139,35,0</coordinates></Point></Placemark></Document></kml>");
  intrusive_ptr<Kml> kml(new Kml);
  ASSERT_TRUE(kml->load(dir.path("in.kml"), nullptr));
  auto* document = dynamic_cast<Document*>(kml->feature().get());
  ASSERT_TRUE(document && document->children.size() == 1);
  document->children[0]->name = u"Gauge\vNorth";
  document->children[0]->description = u"line one\vline two\x01";
  ASSERT_TRUE(kml->save(dir.path("out.kml"), nullptr, nullptr)) << to_utf8(kml->get_error_message());
  intrusive_ptr<Kml> back(new Kml);
  ASSERT_TRUE(back->load(dir.path("out.kml"), nullptr)) << to_utf8(back->get_error_message());
  auto* read = dynamic_cast<Document*>(back->feature().get());
  ASSERT_TRUE(read && read->children.size() == 1);
  EXPECT_EQ(to_utf8(read->children[0]->name), "Gauge North");
  EXPECT_EQ(to_utf8(read->children[0]->description), "line one line two ");
  EXPECT_NE(outside_readers(dir.file("out.kml")).find("Name (String) = Gauge North"), std::string::npos);
}

// The custom data example of the KML guide: the prefix is declared on the
// root element, which is not written back as it was.
TEST(KmlHostile, CustomDataCarriesTheNamespaceItUses) {
  ASSERT_TRUE(load_texts());
  temp_dir dir;
  write_file(dir.file("camp.kml"),
             "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:camp=\"http://campsites.com\">"
             "<Document><Placemark><name>Easy trail</name><ExtendedData camp:kind=\"tent\">"
             "<camp:number>14</camp:number><camp:parkingSpaces>2</camp:parkingSpaces>"
             "</ExtendedData><Point><coordinates>-122.0,37.0</coordinates></Point></Placemark>"
             "</Document></kml>");
  intrusive_ptr<Kml> kml(new Kml);
  ASSERT_TRUE(kml->load(dir.path("camp.kml"), nullptr)) << to_utf8(kml->get_error_message());
  ASSERT_TRUE(kml->save(dir.path("out.kml"), nullptr, nullptr));
  EXPECT_NE(outside_readers(dir.file("out.kml")).find("Name (String) = Easy trail"), std::string::npos);
  // The values keep their namespace, not only their prefix.
  const std::string values = run(
      "python3 -c 'import sys, xml.etree.ElementTree as E\n"
      "r = E.parse(sys.argv[1]).getroot()\n"
      "for e in r.iter():\n"
      "  if e.tag.startswith(\"{http://campsites.com}\"): print(e.tag.split(\"}\")[1], e.text)\n"
      "  for k, v in e.attrib.items():\n"
      "    if k.startswith(\"{http://campsites.com}\"): print(k.split(\"}\")[1], v)' '" +
      dir.file("out.kml") + "'");
  EXPECT_EQ(values, "kind tent\nnumber 14\nparkingSpaces 2\n");
}

}  // namespace document_hostile_test
