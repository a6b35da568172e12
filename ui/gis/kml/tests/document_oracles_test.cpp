// Outside readers judge what the document writes: GDAL reads our .kml and
// .kmz as it reads the files we loaded (feature counts, names, geometries;
// overlays and network links, which the object model does not keep, aside),
// xmllint finds the text well-formed, and a second save of what the first
// wrote gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "kml_document_util.h"
#include "ui/gis/kml/kml_document.h"

namespace document_oracles_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;
using namespace kml_doc_test;

// GDAL's view of a KML source: one line per feature with its name and
// geometry (coordinates rounded to 7 decimals; a third coordinate that is 0
// everywhere is dropped, as our writer adds it). With `supported_only`,
// elements outside the object model (overlays, network links) are taken out
// of the source first: they are not kept.
std::string gdal_view(const std::string& source, bool supported_only) {
  const std::string script =
      "import re, sys\n"
      "from osgeo import gdal, ogr\n"
      "path = sys.argv[1]\n"
      "if sys.argv[2] == 'strip':\n"
      "  from lxml import etree\n"
      "  tree = etree.parse(path)\n"
      "  for e in list(tree.iter()):\n"
      "    if isinstance(e.tag, str) and etree.QName(e).localname in "
      "('GroundOverlay', 'ScreenOverlay', 'PhotoOverlay', 'NetworkLink'):\n"
      "      e.getparent().remove(e)\n"
      "  gdal.FileFromMemBuffer('/vsimem/stripped.kml', etree.tostring(tree))\n"
      "  path = '/vsimem/stripped.kml'\n"
      "ds = ogr.Open(path)\n"
      "for layer in ds:\n"
      "  for f in layer:\n"
      "    g = f.GetGeometryRef()\n"
      "    if g and g.Is3D():\n"
      "      e = g.GetEnvelope3D()\n"
      "      if e[4] == 0 and e[5] == 0: g.FlattenTo2D()\n"
      "    w = g.ExportToIsoWkt() if g else ''\n"
      "    w = re.sub(r'-?\\d+\\.\\d+', lambda m: '%.7f' % float(m.group()), w)\n"
      "    print(f.GetField('Name'), w)\n";
  // The script goes through the environment: its text needs no quoting.
  setenv("KML_SCRIPT", script.c_str(), 1);
  std::string out = run("/usr/bin/python3 -c \"$KML_SCRIPT\" '" + source + "' " +
                        (supported_only ? "strip" : "keep"));
  unsetenv("KML_SCRIPT");
  return out;
}

// Angles go through radians inside the object model: the last of 16 digits
// may move between saves.
std::string ten_decimals(const std::string& text) {
  static const std::regex digits("(\\.[0-9]{10})[0-9]+");
  return std::regex_replace(text, digits, "$1");
}

size_t lines(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

void save_and_compare(const std::string& original, const temp_dir& dir, const std::string& stem) {
  intrusive_ptr<Kml> kml(new Kml);
  ASSERT_TRUE(kml->load(pathname(from_utf8(original)), nullptr)) << to_utf8(kml->get_error_message());
  const std::string expected = gdal_view(original, true);
  ASSERT_TRUE(kml->save(dir.path(stem + ".kml"), nullptr, nullptr)) << to_utf8(kml->get_error_message());
  ASSERT_TRUE(kml->save(dir.path(stem + ".kmz"), nullptr, u"doc.kml")) << to_utf8(kml->get_error_message());
  EXPECT_EQ(std::system(("xmllint --noout " + dir.file(stem + ".kml")).c_str()), 0) << stem;
  EXPECT_EQ(gdal_view(dir.file(stem + ".kml"), false), expected) << stem;
  EXPECT_EQ(gdal_view("/vsizip/" + dir.file(stem + ".kmz") + "/doc.kml", false), expected) << stem;
  run("unzip -tq " + dir.file(stem + ".kmz"));

  // What we wrote reads back and writes the same text again.
  intrusive_ptr<Kml> again(new Kml);
  ASSERT_TRUE(again->load(dir.path(stem + ".kml"), nullptr));
  ASSERT_TRUE(again->save(dir.path(stem + "2.kml"), nullptr, nullptr));
  EXPECT_EQ(ten_decimals(slurp(dir.file(stem + "2.kml"))), ten_decimals(slurp(dir.file(stem + ".kml")))) << stem;
}

TEST(KmlOracles, ExampleFilesRoundTripForGdal) {
  temp_dir dir;
  for (const char* name : {"abstractview", "allstyles", "altitudemode", "extendeddata", "inline-stylemap",
                           "kmlsamples", "region", "snippets", "styles", "unknown-elements"})
    save_and_compare(data_path(std::string(name) + ".kml"), dir, name);
}

TEST(KmlOracles, ConvertedShapefileAndCsvReadAsGdalReadsThem) {
  temp_dir dir;
  run("ogr2ogr -f KML -dsco NameField=NAME " + dir.file("nc.kml") + " " + data_path("nc/nc12.shp"));
  run("ogr2ogr -f KML -oo X_POSSIBLE_NAMES=lon -oo Y_POSSIBLE_NAMES=lat -dsco NameField=name " +
      dir.file("points.kml") + " " + data_path("points.csv"));
  const std::string nc = gdal_view(dir.file("nc.kml"), false);
  EXPECT_EQ(lines(nc), 12u);
  EXPECT_NE(nc.find("Ashe POLYGON"), std::string::npos) << nc;
  const std::string points = gdal_view(dir.file("points.kml"), false);
  EXPECT_NE(points.find("Beta & Co POINT (135.5023000 34.6937000)"), std::string::npos) << points;
  EXPECT_NE(points.find("\xe6\x9d\xb1\xe4\xba\xac"), std::string::npos) << points;

  save_and_compare(dir.file("nc.kml"), dir, "nc_ours");
  save_and_compare(dir.file("points.kml"), dir, "points_ours");

  // Our own reading of the counties agrees on count and names.
  intrusive_ptr<Kml> kml(new Kml);
  ASSERT_TRUE(kml->load(dir.path("nc.kml"), nullptr));
  std::vector<std::string> names;
  kml->WalkGeometries([&](const Placemark* p, const Geometry*) {
    if (names.empty() || names.back() != to_utf8(p->name)) names.push_back(to_utf8(p->name));
    return true;
  });
  ASSERT_EQ(names.size(), 12u);
  std::istringstream in(nc);
  for (const std::string& name : names) {
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.substr(0, name.size() + 1), name + " ");
  }
}

}  // namespace

}  // namespace document_oracles_test
