// Real Shapefile sets (copied from Debian's r-cran-sf and r-cran-terra with
// their copyright files): geometry and attributes as shapelib dumps them,
// the coordinate systems their ".prj" files name, and converted positions
// of a projected copy as PROJ's cs2cs gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "kernel/foundation/tests/scope_end.h"
#include "kernel/foundation/text_file.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/shp_text.h"
#include "ui/gis/shp/tests/shp_test_util.h"

namespace shp_real_sets_test {

using namespace Kelo;
using namespace Kelo::SHP;
using namespace shp_test;

std::string fixture(const std::string& name) { return std::string(KELO_TEST_DATA_DIR) + "/" + name; }

// Counts and the first and last vertex of each shape from shpdump, and every
// value from dbfdump, against the layer.
void expect_as_dumped(const Shape& layer, const std::string& base) {
  std::istringstream dump(run("shpdump -precision 17 '" + base + ".shp'"));
  std::string line;
  size_t shape = 0;
  size_t vertex = 0;
  std::vector<point_2<double>> ours;
  const auto flatten = [&](size_t i) {
    ours.clear();
    const Object& o = *layer.objs()[i];
    if (auto* p = dynamic_cast<const CPolygon*>(&o))
      for (const auto& r : p->polygons) ours.insert(ours.end(), r.begin(), r.end());
    if (auto* p = dynamic_cast<const CPolyLineZ*>(&o))
      for (const auto& r : p->parts)
        for (const auto& q : r) ours.push_back({q.x, q.y});
  };
  bool started = false;
  while (std::getline(dump, line)) {
    if (line.rfind("Shape:", 0) == 0) {
      if (started) {
        EXPECT_EQ(vertex, ours.size()) << base << " shape " << shape;
        ++shape;
      }
      started = true;
      ASSERT_LT(shape, size_t(layer.record_count())) << base;
      flatten(shape);
      vertex = 0;
      continue;
    }
    const size_t open = line.find('(');
    if (!started || open == std::string::npos || line.find("Bounds") != std::string::npos ||
        line.find("to (") != std::string::npos)
      continue;
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + open, "(%lf,%lf", &x, &y), 2) << line;
    ASSERT_LT(vertex, ours.size()) << base << " shape " << shape;
    EXPECT_EQ(ours[vertex].x, x);
    EXPECT_EQ(ours[vertex].y, y);
    ++vertex;
  }
  EXPECT_EQ(shape + 1, size_t(layer.record_count())) << base;
  if (layer.field_count() == 0) return;  // dbfdump refuses a table without fields

  std::istringstream values(run("dbfdump -m '" + base + ".dbf'"));
  int record = -1;
  size_t field = 0;
  while (std::getline(values, line)) {
    if (line.rfind("Record:", 0) == 0) {
      ++record;
      field = 0;
      continue;
    }
    const size_t colon = line.find(": ");
    if (record < 0 || colon == std::string::npos) continue;
    std::string v = line.substr(colon + 2);
    v.erase(0, v.find_first_not_of(' '));
    v.erase(v.find_last_not_of(' ') + 1);
    if (v == "(NULL)") v.clear();  // dbfdump's form of a blank value
    ASSERT_LT(field, layer.field_desc().size());
    EXPECT_EQ(layer.objs()[size_t(record)]->value(layer.field_desc()[field]), v) << base << " record " << record;
    ++field;
  }
  EXPECT_EQ(record + 1, layer.record_count());
}

class RealSets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(load_texts());
    if (!have_tool("shpdump") || !have_tool("dbfdump")) GTEST_SKIP() << "shapelib tools missing";
  }
};

TEST_F(RealSets, PolygonSetsMatchTheirDumpsAndNameTheirSystems) {
  struct set_case {
    const char* name;
    int records;
    int fields;
    CoordinateSystemType cs;
  } cases[] = {
      {"nc", 100, 14, cs_undefined},        // NAD27: not a system of ours
      {"olinda1", 470, 6, cs_geog_grs},     // GRS 1980
      {"lux", 12, 6, cs_geog_grs},          // WGS 84 counts as GRS80
  };
  for (const auto& c : cases) {
    Shape layer;
    ASSERT_TRUE(layer.load(pathname(from_utf8(fixture(std::string(c.name) + ".shp"))), nullptr)) << c.name;
    EXPECT_EQ(layer.record_count(), c.records) << c.name;
    EXPECT_EQ(layer.field_count(), c.fields) << c.name;
    EXPECT_EQ(layer.type_bits(), 1 << shape_polygon) << c.name;
    EXPECT_EQ(layer.cs().type, c.cs) << c.name;
    expect_as_dumped(layer, fixture(c.name));
  }
}

TEST_F(RealSets, StormTracksWithZAreReadAndWithMAreSkipped) {
  Shape xyz;
  ASSERT_TRUE(xyz.load(pathname(from_utf8(fixture("storms_xyz.shp"))), nullptr));
  EXPECT_EQ(xyz.record_count(), 71);
  EXPECT_EQ(xyz.type_bits(), 1 << shape_polylinez);
  EXPECT_EQ(xyz.field_count(), 0);
  expect_as_dumped(xyz, fixture("storms_xyz"));
  const auto& first = dynamic_cast<const CPolyLineZ&>(*xyz.objs()[0]);
  EXPECT_TRUE(first.is_3d());

  // PolyLineM (type 23) is not a kind of ours: no objects, yet loaded.
  Shape xyzm;
  EXPECT_TRUE(xyzm.load(pathname(from_utf8(fixture("storms_xyzm.shp"))), nullptr));
  EXPECT_EQ(xyzm.record_count(), 0);
  EXPECT_EQ(xyzm.type_bits(), 0);
}

TEST_F(RealSets, AttributeTextInTheLanguagesLegacyCodePage) {
  // The tracts' district names are stored in Windows-1252 without a ".cpg";
  // with English's legacy code page they become the right text.
  Shape layer;
  ASSERT_TRUE(layer.load(pathname(from_utf8(fixture("olinda1.shp"))), nullptr));
  const int name = layer.find_field_desc("nm_bair");  // case does not matter
  ASSERT_GE(name, 0);
  const int previous = get_legacy_text_code_page();
  kelo_test::at_scope_end restore([previous] { set_legacy_text_code_page(previous); });
  set_legacy_text_code_page(1252);
  bool found = false;
  for (const auto& o : layer.objs()) {
    const std::string raw = o->value(layer.field_desc()[size_t(name)]);
    if (raw == "Alto da Na\xE7\xE3o") {
      EXPECT_EQ(to_utf8(content_to_wide(raw.c_str())), "Alto da Na\u00E7\u00E3o");
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(RealSets, ProjectedCopyConvertsAsCs2csSays) {
  if (!have_tool("ogr2ogr") || !have_tool("cs2cs")) GTEST_SKIP() << "GDAL or PROJ tools missing";
  temp_dir dir;
  run("ogr2ogr -q -t_srs EPSG:32632 '" + dir.file("lux_utm.shp") + "' '" + fixture("lux.shp") + "' 2>&1");
  Shape layer;
  ASSERT_TRUE(layer.load(dir.path("lux_utm.shp"), nullptr));
  EXPECT_EQ(layer.cs().type, cs_proj_utm_n);
  EXPECT_EQ(layer.cs().zone, 32u);
  layer.convert_objects();
  // The outer ring's first points of every canton through cs2cs.
  std::string input;
  std::vector<latlon> ours;
  for (const auto& o : layer.objs()) {
    const auto& p = dynamic_cast<const CPolygon&>(*o);
    ASSERT_FALSE(p.outer.line.empty());
    const int ring = outer_ring_index(p.polygons, 4);
    for (size_t i = 0; i < 3; ++i) {
      char row[96];
      std::snprintf(row, sizeof row, "%.6f %.6f\n", p.polygons[size_t(ring)][i].x, p.polygons[size_t(ring)][i].y);
      input += row;
      ours.push_back(p.outer.line[i]);
    }
  }
  write_text(dir.file("in.txt"), input);
  std::istringstream out(run("cs2cs -f %.12f EPSG:32632 EPSG:4326 < '" + dir.file("in.txt") + "'"));
  for (const latlon& bl : ours) {
    double lat = 0, lon = 0;
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &lat, &lon), 2) << line;
    EXPECT_NEAR(bl.lat * 180 / M_PI, lat, 1e-8);
    EXPECT_NEAR(bl.lon * 180 / M_PI, lon, 1e-8);
  }
}

}  // namespace shp_real_sets_test
