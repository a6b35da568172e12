/*
 * Checks how an analysis domain goes from project XML to the simulation. A domain is loaded
 * through an XML context and then either built, which adds its outline in plane coordinates to the
 * simulation's watershed areas, or asked for its place in the run list and its range. The last
 * test covers the way in from the condition folder, whose manager creates the domains.
 */
#include "calc/conditions/analysis_domain.h"

#include <gtest/gtest.h>

#include "calc/conditions/condition_folder.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/geometry/tests/plane_projection.h"
#include "calc/run/model/simulation.h"

namespace analysis_domain_test {

using namespace vel_test;

namespace {

// Coordinates are latitude then longitude: with the test projection, y then x.
constexpr const char* kSquare =
    "<analysisDomain name=\"d\" valid=\"True\" lineStyle=\"s\"><pts>"
    "<coord>0 0</coord><coord>0 10</coord><coord>10 10</coord><coord>10 0</coord></pts></analysisDomain>";

TEST(AnalysisDomain, LoadsAndBuildsItsPlaneOutline) {
  CVelAnalysisDomain domain(nullptr);
  Kelo::dom::document doc = Parse(kSquare);
  CVelXmlContext ctx = Reading(doc);
  domain.Load(ctx);
  ASSERT_EQ(domain.m_pts.value.size(), 4u);
  EXPECT_EQ(Kelo::to_utf8(domain.m_lineStyle.value), "s");
  TestPlaneProjection proj;
  CVelSimulation sim;
  sim.dx = sim.dy = 1;
  sim.projection = &proj;
  ASSERT_TRUE(domain.Build(sim));
  ASSERT_EQ(sim.watershedAreas.size(), 1u);
  const VelWatershedArea& r = sim.watershedAreas[0];
  EXPECT_EQ(r.polygon.size(), 4u);
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.x1, 10);
  EXPECT_EQ(r.y1, 10);
  EXPECT_TRUE(PointInPolygon(r.polygon, {0, 5}));    // left edge
  EXPECT_FALSE(PointInPolygon(r.polygon, {10, 5}));  // right edge
  // Two vertices stop the run at Build.
  domain.m_pts.value.resize(2);
  // The count stays at 1: the failed Build leaves the area of the first one and adds none.
  EXPECT_FALSE(domain.Build(sim));
  EXPECT_EQ(sim.watershedAreas.size(), 1u);
}

TEST(AnalysisDomain, InvalidDomainIsSkippedButWidensTheRange) {
  CVelAnalysisDomain domain(nullptr);
  Kelo::dom::document doc = Parse(
      "<analysisDomain name=\"d\" valid=\"False\"><pts><coord>1 2</coord><coord>3 4</coord></pts></analysisDomain>");
  CVelXmlContext ctx = Reading(doc);
  domain.Load(ctx);
  EXPECT_FALSE(domain.IsValid());
  CVelConditionPtrList runList;
  domain.CollectConditions(runList);
  EXPECT_TRUE(runList.empty());
  const Kelo::latlon_range range = domain.GetRange();
  // The domain is out of the run list, yet its two points, at longitudes 2 and 4, still give a
  // range.
  EXPECT_NE(range.width(), 0);
}

TEST(AnalysisDomain, FolderCreatesAnalysisDomains) {
  CVelConditionFolder folder(nullptr);
  auto* mgr = dynamic_cast<CVelAnalysisDomainMgr*>(folder.FindManager(u"analysisDomains"));
  ASSERT_NE(mgr, nullptr);
  // The created condition is a temporary that lives until the end of this statement, so the cast
  // pointer is only compared and not kept.
  EXPECT_NE(dynamic_cast<CVelAnalysisDomain*>(mgr->CreateCondition().get()), nullptr);
}

}  // namespace

}  // namespace analysis_domain_test
