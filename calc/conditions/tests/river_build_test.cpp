// Rivers building through the run's adapters, the places of water gauges and
// side weirs on their river, and pyproj's geodesic lengths as the oracle for
// the distances along the lines.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "calc/conditions/tests/river_fixtures.h"
#include "kernel/foundation/tests/oracle_tool.h"

namespace river_build_test {

using namespace river_test;

namespace {

// Kelo::latlon holds radians here: the tests multiply by this on the way in and divide on the way
// out to pyproj, which takes degrees.
constexpr double kDeg = M_PI / 180;

// A precipitation source that covers everything.
class Everywhere : public IVelPrecipHandler {
 public:
  // The answer does not depend on the point, so no test needs rain data that fits the place of its
  // river.
  int32_t Contains(const Kelo::latlon&) const override { return 7; }
  float GetRate(int32_t) const override { return 0; }
  bool IsActive() const override { return true; }
};

// Lines through Tokyo in degrees, written in radians.
std::string Coords(const std::vector<std::pair<double, double>>& degrees) {
  // 17 significant digits bring a double back unchanged from text. With the default six, a
  // latitude near 0.623 rad would be kept only in steps of 1e-6 rad, about 6 m on the ground,
  // while the tests below compare to 0.01 m.
  std::ostringstream s;
  s.precision(17);
  // Latitude comes first, then longitude, as in Kelo::latlon.
  for (auto [lat, lon] : degrees) s << "<coord>" << lat * kDeg << " " << lon * kDeg << "</coord>";
  return s.str();
}
// Two segments, about 2.12 km and 2.40 km long. Latitude rises from vertex to vertex, and the
// tests rely on it: a point north of vertex 1 lies on segment 1. A changed line must keep this.
const std::vector<std::pair<double, double>> kCentre = {{35.70, 139.70}, {35.71, 139.72}, {35.73, 139.73}};
// Runs beside the centre line, 0.001 degree to the west and, after the first vertex, 0.001 degree
// further north.
const std::vector<std::pair<double, double>> kLeft = {{35.70, 139.699}, {35.711, 139.719}, {35.731, 139.729}};

// pyproj's geodesic length along the line's vertices up to segment k, then
// to the point.
double PyprojLengthTo(const std::vector<std::pair<double, double>>& line, size_t k, const Kelo::latlon& p) {
  std::ostringstream s;
  s.precision(17);
  // The shell gets the Python program in single quotes, so the program itself may use only double
  // quotes.
  s << "/usr/bin/python3 -c 'from pyproj import Geod\ng=Geod(ellps=\"GRS80\")\nv=[";
  // Vertices 0 to k inclusive, then the point itself: for k = 1 the list is vertex 0, vertex 1, p,
  // which gives two pieces to add up.
  for (size_t i = 0; i <= k; ++i) s << "(" << line[i].first << "," << line[i].second << "),";
  s << "(" << p.lat / kDeg << "," << p.lon / kDeg << ")]\n";
  // Geod.inv takes longitude before latitude, hence a[1],a[0], and its third result is the
  // distance in metres. Zipping the list with itself shifted by one pairs each point with the
  // next.
  s << "print(\"%.6f\" % sum(g.inv(a[1],a[0],b[1],b[0])[2] for a,b in zip(v,v[1:])))'";
  auto r = kelo_test::run_tool(s.str(), false);
  // An ASSERT cannot be used in a function that returns a value, so after a failed run control
  // still reaches stod, which throws when the output does not begin with a number.
  EXPECT_EQ(r.status, 0) << r.output;
  return std::stod(r.output);
}

bool HavePyproj() { return kelo_test::run_tool("/usr/bin/python3 -c 'import pyproj'").status == 0; }

TEST(RiverBuild, EveryKindBuildsThroughTheAdapterSeam) {
  auto project = LoadProject(
      "<rivers><river name=\"f\"/><river name=\"off\" valid=\"False\"/></rivers>"
      "<diffusionalRivers><diffusionalRiver name=\"d\"><centerLine>" + Coords(kCentre) + "</centerLine>"
      "<waterGauges><waterGauge name=\"g\" distance=\"500\"/><waterGauge name=\"h\" valid=\"False\"/></waterGauges>"
      "</diffusionalRiver><diffusionalRiver name=\"e\" enableConnectionToDrain=\"False\"/></diffusionalRivers>"
      "<ditches><ditch name=\"t\"/></ditches>");
  CVelSimulation sim;
  AdapterLog log;
  FakeFactory factory(log);
  Everywhere rain;
  // The factory has to be in place before Build; without one the build fails, as the next test
  // shows.
  sim.rivers.factory = &factory;
  sim.usesWatershedDelineation = true;
  sim.AddPrecipHandler(&rain);
  ASSERT_TRUE(project->Build(sim));
  // The log fixes the order: rivers, then diffusional rivers, then ditches, and within d create,
  // connect, assimilate. The invalid river "off" leaves no entry, and e has no "connect" because
  // its enableConnectionToDrain is False.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"create falling f", "create d", "connect d", "assimilate d",
                                                 "create e", "assimilate e", "create t"}));
  // One adapter each for f, d, e and t.
  EXPECT_EQ(sim.rivers.adapters.size(), 4u);
  // Both gauges are rain-gauge points, the invalid one too; only the valid one is registered.
  auto* d = Find<CVelDiffusionalRiver>(*project, "d");
  ASSERT_EQ(sim.rainGauges.size(), 2u);
  EXPECT_EQ(sim.rainGauges[0].gauge, d->WaterGauges()[0]);
  EXPECT_EQ(sim.rainGauges[0].pairs.size(), 1u);
  EXPECT_EQ(static_cast<CVelWaterGauge*>(d->WaterGauges()[0])->PointIndex(), 0);
  EXPECT_EQ(static_cast<CVelWaterGauge*>(d->WaterGauges()[1])->Adapter(), nullptr);
}

TEST(RiverBuild, FailuresEndTheBuildWithoutAnAdapter) {
  auto project = LoadProject(
      "<diffusionalRivers><diffusionalRiver name=\"d\"/></diffusionalRivers><ditches><ditch name=\"t\"/></ditches>");
  CVelSimulation sim;
  EXPECT_FALSE(project->Build(sim));  // no adapters in this program
  AdapterLog log;
  FakeFactory factory(log);
  sim.rivers.factory = &factory;
  // The fake still logs the attempt before it fails, so the log shows how far the build came.
  log.failCreate = true;
  EXPECT_FALSE(project->Build(sim));
  // The ditch has no entry: the first river that fails ends the whole project's build.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"create d"}));
  EXPECT_TRUE(sim.rivers.adapters.empty());
  auto* ditch = Find<CVelDitch>(*project, "t");
  // The project's build never got as far as the ditch, so it is built directly to check that it
  // reports the failure too.
  EXPECT_FALSE(ditch->Build(sim));
  EXPECT_TRUE(sim.rivers.adapters.empty());
}

TEST(RiverBuild, AGaugeWithoutAPlaceIsLoggedAndLeftOut) {
  auto project = LoadProject(
      "<diffusionalRivers><diffusionalRiver name=\"d\"><waterGauges><waterGauge name=\"nowhere\"/></waterGauges>"
      "</diffusionalRiver></diffusionalRivers>");
  CVelSimulation sim;
  AdapterLog log;
  FakeFactory factory(log);
  sim.rivers.factory = &factory;
  // The river has no lines to measure along, so the gauge gets no position. Unlike a failed
  // adapter, this does not fail the build.
  ASSERT_TRUE(project->Build(sim));
  EXPECT_TRUE(sim.rainGauges.empty());
}

TEST(RiverPlaces, GaugePositionsLieAtTheirGeodesicDistanceAlongTheCentreLine) {
  if (!HavePyproj()) GTEST_SKIP() << "pyproj is missing";
  auto project = LoadProject("<diffusionalRivers><diffusionalRiver name=\"d\"><centerLine>" + Coords(kCentre) +
                             "</centerLine><leftLine>" + Coords(kLeft) + "</leftLine></diffusionalRiver>"
                             "</diffusionalRivers>");
  auto* d = Find<CVelDiffusionalRiver>(*project, "d");
  Projection::CUtm utm(d->GetRange().center());
  // The first segment ends at about 2123 m, so these are the start, a point inside it, one just
  // before the bend, and one on the second segment.
  for (double x : {0.0, 750.0, 2100.0, 3999.0}) {
    Kelo::latlon p;
    ASSERT_TRUE(d->GetPositionAtDistance(utm, x, p));
    // The position's segment: the first whose end lies beyond it.
    const size_t k = p.lat > kCentre[1].first * kDeg ? 1 : 0;
    EXPECT_NEAR(PyprojLengthTo(kCentre, k, p), x, 0.01) << x;
  }
  // Beyond the end the position stops at the last vertex.
  Kelo::latlon end;
  // The line is only about 4.5 km long. A distance past its end still counts as found.
  ASSERT_TRUE(d->GetPositionAtDistance(utm, 1e6, end));
  EXPECT_NEAR(end.lat, kCentre[2].first * kDeg, 1e-12);
  Projection::CUtm invalid(Kelo::latlon(0, 0));
  // Without a centre line: the mid-point of the bank positions (one bank here).
  d->m_centerLine.value.clear();
  Kelo::latlon bank;
  ASSERT_TRUE(d->GetPositionAtDistance(utm, 750, bank));
  EXPECT_NEAR(PyprojLengthTo(kLeft, 0, bank), 750, 0.01);
}

TEST(RiverPlaces, WithoutACentreLineThePositionIsMidwayBetweenTheBanks) {
  // The left and right lines are also given to a river each. With one bank the position is that
  // bank's own, so these two rivers supply the end points whose middle the third must return.
  const std::vector<std::pair<double, double>> right = {{35.70, 139.701}, {35.709, 139.721}, {35.729, 139.731}};
  auto project = LoadProject("<rivers><river name=\"both\"><leftLine>" + Coords(kLeft) + "</leftLine><rightLine>" +
                             Coords(right) + "</rightLine></river><river name=\"left\"><leftLine>" + Coords(kLeft) +
                             "</leftLine></river><river name=\"right\"><rightLine>" + Coords(right) +
                             "</rightLine></river></rivers>");
  Projection::CUtm utm(Find<CVelRiver>(*project, "both")->GetRange().center());
  Projection::CLatLon grid(Kelo::latlon(35.7 * kDeg, 139.7 * kDeg));
  // The casts give both list elements one type; from two different pointer types the loop could
  // not deduce its list.
  for (const Projection::IProjection* projection : {static_cast<const Projection::IProjection*>(&utm),
                                                    static_cast<const Projection::IProjection*>(&grid)}) {
    Kelo::latlon both, l, r;
    ASSERT_TRUE(Find<CVelRiver>(*project, "both")->GetPositionAtDistance(*projection, 1500, both));
    ASSERT_TRUE(Find<CVelRiver>(*project, "left")->GetPositionAtDistance(*projection, 1500, l));
    ASSERT_TRUE(Find<CVelRiver>(*project, "right")->GetPositionAtDistance(*projection, 1500, r));
    // The middle is taken in the plane coordinates of the projection in use, not in latitude and
    // longitude, so all three points are compared there.
    const Projection::PlanePoint a = projection->ToXY(l), b = projection->ToXY(r), m = projection->ToXY(both);
    EXPECT_NEAR(m.x, 0.5 * (a.x + b.x), 1e-6);
    EXPECT_NEAR(m.y, 0.5 * (a.y + b.y), 1e-6);
  }
}

TEST(RiverPlaces, OnALatLonGridGaugesAndWeirsUseTheGridAroundItsOrigin) {
  auto project = LoadProject("<diffusionalRivers><diffusionalRiver name=\"d\"><centerLine>" + Coords(kCentre) +
                             "</centerLine><leftLine>" + Coords(kLeft) + "</leftLine><waterGauges>"
                             "<waterGauge name=\"g\" distance=\"750\"/></waterGauges><deversoirs>"
                             "<deversoir pos0=\"0 0.5\" pos1=\"1 0.5\"/></deversoirs></diffusionalRiver>"
                             "</diffusionalRivers>");
  auto* d = Find<CVelDiffusionalRiver>(*project, "d");
  CVelSimulation utmSim;
  CVelSimulation gridSim(nullptr, 1, Kelo::latlon(35.7 * kDeg, 139.7 * kDeg), nullptr, nullptr, nullptr);
  // Makes sure the second simulation really has the other projection; otherwise the comparison
  // would pass without testing anything.
  ASSERT_EQ(gridSim.projection->GetType(), 1);
  Everywhere rain;
  AdapterLog log;
  FakeFactory factory(log);
  for (CVelSimulation* sim : {&utmSim, &gridSim}) {
    sim->AddPrecipHandler(&rain);
    sim->rivers.factory = &factory;
    // Builds the river alone, once per simulation, so each simulation registers its own gauge
    // point.
    ASSERT_TRUE(d->Build(*sim));
    ASSERT_EQ(sim->rainGauges.size(), 1u);
  }
  // Without cross sections both measure geodesic metres along the line, so
  // the projection changes nothing that matters.
  std::pair<double, double> onUtm, onGrid;
  // The weir runs from the middle of segment 0 to the middle of segment 1, so its ends take in the
  // bend of the left line.
  auto* weir = static_cast<CVelDeversoir*>(d->m_deversoirs.front());
  ASSERT_TRUE(weir->GetBankPosition(utmSim, onUtm));
  ASSERT_TRUE(weir->GetBankPosition(gridSim, onGrid));
  EXPECT_NEAR(onUtm.first, onGrid.first, 1e-6);
  EXPECT_NEAR(onUtm.second, onGrid.second, 1e-6);
  EXPECT_LT(onGrid.first, onGrid.second);
}

TEST(RiverPlaces, CrossSectionsSetTheDistancesBetweenAndBeyondThem) {
  if (!HavePyproj()) GTEST_SKIP() << "pyproj is missing";
  auto project = LoadProject("<rivers><river name=\"f\"><centerLine>" + Coords(kCentre) +
                             "</centerLine></river></rivers>");
  auto* river = Find<CVelFallingRiver>(*project, "f");
  // Makes a section 0.002 degree wide, running west to east through the given point, with its left
  // end in the west.
  auto section = [&](double distance, double lat, double lon) {
    CVelTransverseLineData data;
    data.distance = distance;
    data.left = Kelo::latlon(lat * kDeg, (lon - 0.001) * kDeg);
    data.right = Kelo::latlon(lat * kDeg, (lon + 0.001) * kDeg);
    river->m_transverseLines.push_back(CVelTransverseLinePtr(new CVelTransverseLine(data), true));
  };
  // The sections cross at the middle of each segment, about 1061 m and 3321 m along the line. The
  // distances given differ from these lengths on purpose of the check: only a position that
  // follows the sections can pass.
  section(1000, 35.705, 139.71);  // crosses the first segment
  section(5000, 35.72, 139.725);  // crosses the second
  Projection::CUtm utm(river->GetRange().center());
  // Turns a river distance into the true length along the line, so that the checks below compare
  // metres on the ground.
  auto along = [&](double x) {
    Kelo::latlon p;
    EXPECT_TRUE(river->GetPositionAtDistance(utm, x, p));
    return PyprojLengthTo(kCentre, p.lat > kCentre[1].first * kDeg ? 1 : 0, p);
  };
  const double a = along(1000), b = along(5000);
  EXPECT_GT(b, a);
  // 3000 is halfway from 1000 to 5000, so it lies halfway along the ground between the sections,
  // although 4000 units of distance cover only about 2260 m there.
  EXPECT_NEAR(along(3000) - a, 0.5 * (b - a), 0.01);  // shared out between the sections
  EXPECT_NEAR(along(6000) - b, 1000, 0.01);            // beyond: geodesic metres from the last
  EXPECT_NEAR(a - along(400), 600, 0.01);              // before: back from the first
}

TEST(RiverPlaces, SideWeirsMeasureTheirEndsAlongTheirBankLine) {
  if (!HavePyproj()) GTEST_SKIP() << "pyproj is missing";
  auto project = LoadProject("<diffusionalRivers><diffusionalRiver name=\"d\"><leftLine>" + Coords(kLeft) +
                             "</leftLine><deversoirs>"
                             "<deversoir name=\"swapped\" pos0=\"1 0.5\" pos1=\"0 0.25\"/>"
                             "<deversoir name=\"unset\"/><deversoir name=\"one unset\" pos0=\"0 0.5\"/>"
                             "<deversoir name=\"beyond\" pos0=\"0 0\" pos1=\"2 0.5\"/>"
                             "<deversoir name=\"last vertex\" pos0=\"0 0\" pos1=\"2 0\"/>"
                             "<deversoir name=\"right bank\" isLeft=\"False\" pos0=\"0 0\" pos1=\"0 1\"/>"
                             "</deversoirs></diffusionalRiver></diffusionalRivers>");
  auto* d = Find<CVelDiffusionalRiver>(*project, "d");
  CVelSimulation sim;
  std::vector<std::pair<double, double>> out;
  std::vector<bool> found;
  for (CVelCondition* c : d->m_deversoirs) {
    // Starts at -1, which is no valid distance, so a result left unfilled cannot pass for the 0
    // expected below.
    std::pair<double, double> r{-1, -1};
    found.push_back(static_cast<CVelDeversoir*>(c)->GetBankPosition(sim, r));
    out.push_back(r);
  }
  // In the order of the XML. "beyond" fails because vertex 2 is the last and no segment follows it
  // for the fraction 0.5, while "2 0" is that vertex itself and is found. "right bank" fails
  // because the river has only a left line.
  EXPECT_EQ(found, (std::vector<bool>{true, false, false, false, true, false}));
  const Kelo::latlon_line_t& bank = d->m_leftLine.value;
  // pos0 lies further along than pos1 here, yet the smaller distance comes first: 0.25 of segment
  // 0, then 0.5 of segment 1.
  EXPECT_NEAR(out[0].first, PyprojLengthTo(kLeft, 0, bank[Kelo::latlon_position(0, 0.25)]), 0.01);
  EXPECT_NEAR(out[0].second, PyprojLengthTo(kLeft, 1, bank[Kelo::latlon_position(1, 0.5)]), 0.01);
  EXPECT_EQ(out[4].first, 0);
  EXPECT_NEAR(out[4].second, PyprojLengthTo(kLeft, 1, bank[2]), 0.01);
}

}  // namespace

}  // namespace river_build_test
