// Detention basins and river dams: their project-file form with link lists,
// capacities from the outline (checked against pyproj's geodesic area) or
// the level/volume table, the simulation's lists, and links to rivers by id.
#include <gtest/gtest.h>

#include <cstdio>

#include "calc/conditions/storages.h"
#include "calc/conditions/tests/gridded_fixture.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/model/simulation.h"

namespace storages_test {

using namespace gridded_test;
using namespace vel_test;

namespace {

class StoragesTest : public GriddedTest {};

// Covers the project-file form both ways: the links keep their document order, the XML comment
// between them does not count as a link, and attributes absent from the input are written with
// their defaults.
TEST_F(StoragesTest, LinksLoadInDocumentOrderAndSaveUnderTheStorage) {
  Kelo::dom::document doc = Parse(
      "<riverDams defaultLineStyle=\"l\" defaultFillStyle=\"f\"><riverDam name=\"dam\" id=\"4\" maxWaterLevel=\"12.5\" "
      "HVTable=\"2 0 0 10 1000\" valid=\"True\"><pts><coord>0.6 2.3</coord><coord>0.61 2.3</coord>"
      "<coord>0.61 2.31</coord></pts><riverDamLinks>"
      "<riverDamLink name=\"in\" riverId=\"7\" isUpper=\"True\"/><!-- between -->"
      "<riverDamLink name=\"out\" riverId=\"8\" dischargeMode=\"2\" timeQoutTable=\"1 0 5\"/>"
      "</riverDamLinks></riverDam></riverDams>");
  CVelRiverDamMgr manager(project.get());
  CVelXmlContext ctx = Reading(doc);
  manager.Load(ctx);
  ASSERT_EQ(manager.Children().size(), 1u);
  auto& dam = *static_cast<CVelRiverDam*>(manager.Children().front());
  EXPECT_EQ(dam.m_id.value, 4);
  EXPECT_EQ(dam.m_maxWaterLevel.value, 12.5f);
  // A table's text starts with its number of rows, followed by the pairs: "2 0 0 10 1000" is (0,
  // 0) and (10, 1000). An empty table is therefore saved as "0".
  EXPECT_EQ(dam.m_hvTable.value.size(), 2u);
  ASSERT_EQ(dam.m_links.size(), 2u);
  auto* in = static_cast<CVelRiverDamLink*>(dam.m_links.front());
  auto* out = static_cast<CVelRiverDamLink*>(dam.m_links.back());
  EXPECT_EQ(Kelo::to_utf8(in->m_name.value), "in");
  EXPECT_TRUE(in->m_isUpper.value);
  EXPECT_EQ(out->m_dischargeMode.value, 2);
  EXPECT_EQ(out->m_timeQoutTable.value, (CVelPairTable{{0, 5}}));
  EXPECT_EQ(in->Owner(), &dam);
  // A link has no extent of its own.
  EXPECT_FALSE(in->GetRange().is_valid());

  Kelo::dom::document saved = Empty(u"conditions");
  CVelXmlContext w = Writing(saved);
  manager.Save(w);
  const std::string text = Text(saved);
  // Whole opening tags are compared, which fixes the order of the attributes as well as their
  // values.
  for (const char* expected :
       {"<riverDams defaultLineStyle=\"l\" defaultFillStyle=\"f\">",
        "<riverDam name=\"dam\" id=\"4\" minWaterLevel=\"0\" maxWaterLevel=\"12.5\" initialWaterLevel=\"0\" "
        "HVTable=\"2 0 0 10 1000\" valid=\"True\" lineStyle=\"\" fillStyle=\"\">",
        "<riverDamLink name=\"in\" riverId=\"7\" isUpper=\"True\" dischargeMode=\"0\" HQTable=\"0\" QinQoutTable=\"0\" "
        "timeQoutTable=\"0\" valid=\"True\" lineStyle=\"\"/>"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The outline has to come before the links inside the dam element.
  EXPECT_LT(text.find("</pts>"), text.find("<riverDamLinks>"));

  Kelo::dom::document basins = Parse(
      "<detentionBasins><detentionBasin name=\"b\"><detentionBasinLinks><detentionBasinLink riverId=\"3\" "
      "deversoirId=\"9\"/></detentionBasinLinks></detentionBasin></detentionBasins>");
  CVelDetentionBasinMgr basinManager(project.get());
  CVelXmlContext bctx = Reading(basins);
  basinManager.Load(bctx);
  auto& basin = *static_cast<CVelDetentionBasin*>(basinManager.Children().front());
  ASSERT_EQ(basin.m_links.size(), 1u);
  EXPECT_EQ(static_cast<CVelDetentionBasinLink*>(basin.m_links.front())->m_deversoirId.value, 9);
  // The default when the attribute is absent. The capacity test below relies on it for its 15 m of
  // depth.
  EXPECT_EQ(basin.m_maxWaterLevel.value, 15.0f);
  EXPECT_TRUE(basin.IsValid());
}

// The geodesic area of a polygon on GRS80 by pyproj (with shapely).
double PyprojArea(const std::vector<std::pair<double, double>>& lonLatDegrees) {
  // Longitude goes first, as x, which is the order pyproj expects of a polygon.
  std::string coords;
  for (auto [lon, lat] : lonLatDegrees) coords += "(" + Num(lon) + "," + Num(lat) + "),";
  // The geodesic area is signed by the winding of the polygon, so abs makes the result independent
  // of the order of the corners.
  const std::string command =
      "/usr/bin/python3 -c 'from pyproj import Geod; from shapely.geometry import Polygon; "
      "a, p = Geod(ellps=\"GRS80\").geometry_area_perimeter(Polygon([" + coords + "])); print(repr(abs(a)))'";
  FILE* pipe = popen(command.c_str(), "r");
  // -1 stands for a failed run or output that is not a number; the caller's check for a positive
  // area then stops the test.
  double area = -1;
  if (pipe) {
    if (fscanf(pipe, "%lf", &area) != 1) area = -1;
    pclose(pipe);
  }
  return area;
}

TEST_F(StoragesTest, CapacityFromTheOutlineOrTheTable) {
  // A square of about 1 km2 at 35 N.
  const double lat0 = 35, lon0 = 135, dLat = 1000 / 110940.0, dLon = 1000 / 91290.0;
  // The divisors are the metres in a degree of latitude and of longitude near 35 N, so each side
  // is about 1000 m.
  const std::vector<std::pair<double, double>> square = {
      {lon0, lat0}, {lon0 + dLon, lat0}, {lon0 + dLon, lat0 + dLat}, {lon0, lat0 + dLat}};
  const double area = PyprojArea(square);
  ASSERT_GT(area, 0) << "pyproj";
  // Checks the test's own square before it is used as a reference: within 0.2% of 1 km2.
  EXPECT_NEAR(area, 1e6, 2e3);

  CVelSimulation sim;
  CVelDetentionBasin basin(project.get());
  // The corners are held as longitude and latitude in degrees, whereas the outline takes latitude
  // first, in radians.
  for (auto [lon, lat] : square) basin.m_pts.value.push_back(Kelo::latlon(Rad(lat), Rad(lon)));
  ASSERT_TRUE(basin.Build(sim));
  // Levels 0 to 15: 15 m over the area (the kernel's area is taken in a
  // plane of scale 0.9996, within 0.1% of the geodesic one).
  EXPECT_NEAR(basin.Capacity(), 15 * area, 15 * area * 1e-3);
  // Build enters a basin in sim.basins, pointing back to its condition and with no storage yet. It
  // stays out of sim.storages, which is where the dam below goes.
  ASSERT_EQ(sim.basins.size(), 1u);
  EXPECT_EQ(sim.basins[0].condition, &basin);
  EXPECT_EQ(sim.basins[0].storage, nullptr);
  EXPECT_TRUE(sim.storages.empty());

  CVelRiverDam dam(project.get());
  // The dam has no outline, so its capacity can come only from the table.
  dam.m_hvTable = CVelPairTable{{0, 0}, {10, 1000}};
  ASSERT_TRUE(dam.Build(sim));
  // The table rises by 100 per unit of level, so level 15 gives 1000 + 5 * 100.
  EXPECT_FLOAT_EQ(dam.Capacity(), 1500);  // extrapolated past the table
  EXPECT_EQ(sim.storages.size(), 1u);
  dam.m_maxWaterLevel = -5;
  // Building again works the capacity out afresh from the changed level.
  dam.Build(sim);
  EXPECT_EQ(dam.Capacity(), 0);  // -500 is clipped
}

TEST(TableVolume, SegmentsAtAndBeyondTheRows) {
  // Level 10 appears twice, a jump in volume from 1000 to 2000. At the jump the segment that
  // starts there is used, so the upper volume counts.
  const CVelPairTable t = {{0, 0}, {10, 1000}, {10, 2000}, {20, 2500}};
  EXPECT_FLOAT_EQ(VelTableVolume(t, 5), 500);
  EXPECT_FLOAT_EQ(VelTableVolume(t, -2), 0);  // -200 clipped
  EXPECT_FLOAT_EQ(VelTableVolume(t, 10), 2000);  // segment (10,2000)-(20,2500)
  // Beyond the last row its segment is extended: 2500 + 10 * 50.
  EXPECT_FLOAT_EQ(VelTableVolume(t, 30), 3000);
  // Here the last segment has no height, so it has no slope to extend.
  const CVelPairTable flat = {{0, 0}, {10, 1000}, {10, 2000}};
  EXPECT_FLOAT_EQ(VelTableVolume(flat, 12), 1000);  // equal levels: the lower row's volume
}

// The link is not part of any basin; being made with the project is enough for it to search the
// project's rivers. The search follows the current m_riverId on each call, so changing the id
// changes the answer, and an unknown id gives null even after a successful search.
TEST_F(StoragesTest, LinksFindTheirRiversById) {
  Kelo::dom::document doc = Parse(
      "<conditions><rivers><river name=\"a\" riverId=\"3\"/><river name=\"b\" riverId=\"7\"/></rivers>"
      "<ditches><ditch name=\"d\" riverId=\"8\"/></ditches></conditions>");
  CVelXmlContext ctx = Reading(doc);
  project->Folder().Load(ctx);
  CVelDetentionBasinLink link(project.get());
  EXPECT_EQ(link.FindRiver(), nullptr);  // -1 names no river
  link.m_riverId = 7;
  ASSERT_NE(link.FindRiver(), nullptr);
  EXPECT_EQ(Kelo::to_utf8(link.FindRiver()->m_name.value), "b");
  // Id 8 belongs to a ditch, in another folder than the rivers above.
  link.m_riverId = 8;
  ASSERT_NE(link.FindRiver(), nullptr);
  EXPECT_EQ(Kelo::to_utf8(link.FindRiver()->m_name.value), "d");
  link.m_riverId = 9;
  EXPECT_EQ(link.FindRiver(), nullptr);
}

}  // namespace

}  // namespace storages_test
