// Surges: the tide series with its added rows kept out of the saved series,
// and the surge data file: grid cells by position through the grid's own
// transverse Mercator (checked against pyproj), the rotation of discharges,
// the search for a data cell with data, and the failures of the file.
#include <gtest/gtest.h>

#include <cstdio>

#include "calc/conditions/surge.h"
#include "calc/conditions/tests/gridded_fixture.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/model/simulation.h"
#include "calc/run/tests/plane_calls_recorder.h"
#include "kernel/foundation/tests/memory_limit.h"

namespace surge_test {

using namespace gridded_test;

namespace {

class SurgeTest : public GriddedTest {
 protected:
  void SetUp() override {
    GriddedTest::SetUp();
    calc_test::RecordPlaneCalls(sim);
    // Cells 0..19 x 0..19: sea (no ground) left of column 10, land at 5 m from it on.
    VelGridLayerRef ground(new CVelGridLayer);
    ground->col1 = ground->row1 = 20;
    ground->grid.rows = ground->grid.columns = 20;
    ground->grid.values.assign(400, 5);
    for (int j = 0; j < 20; ++j)
      for (int i = 0; i < 10; ++i) ground->grid.values[size_t(j * 20 + i)] = -99999;
    sim.planeLayers[kLayerGroundLevel].push_back(ground);
  }
  // The sea area: cells 2..12 x 4..6.
  CVelSurge& Make() {
    surge = std::make_unique<CVelSurge>(project.get());
    for (auto [x, y] : {std::pair{2.1, 4.1}, {12.9, 4.1}, {12.9, 6.9}, {2.1, 6.9}})
      surge->m_pts.value.push_back(sim.Proj().ToLatLon({x * sim.dx, y * sim.dy}));
    surge->m_closeBoundary = false;
    return *surge;
  }
  std::vector<std::string> Updates() const {
    std::vector<std::string> out;
    for (const std::string& c : calc_test::PlaneLog().calls)
      if (c.rfind("UpdateBCondFixedWaterLevel", 0) == 0) out.push_back(c.substr(27));
    return out;
  }

  CVelSimulation sim{nullptr, 0, Kelo::latlon(0, Rad(135)), nullptr, nullptr, nullptr};
  std::unique_ptr<CVelSurge> surge;
};

TEST_F(SurgeTest, TideSeriesStartsAtZeroAndKeepsItsLastLevel) {
  CVelSurge& s = Make();
  s.m_tideLevel = CVelPairTable{{1200, 3.0f}, {600, 2.0f}};
  s.m_peil = 0.5f;
  ASSERT_TRUE(s.Prepare(sim));
  ASSERT_TRUE(s.Build(sim));
  ASSERT_EQ(s.Indexes().size(), 3u);  // column 9, rows 4 to 6
  calc_test::PlaneLog().calls.clear();
  s.Appear(sim);
  EXPECT_EQ(s.RunSeries(), (CVelPairTable{{-1, 0}, {0, 0}, {599, 0}, {600, 2}, {1200, 3}, {1201, 3}}));
  EXPECT_EQ(s.m_tideLevel.value.size(), 2u);  // the saved series is left as it was
  for (double t : {0.0, 0.5, 300.0, 600.0, 601.0, 1200.0, 1201.0, 5000.0}) s.ApplyInputs(sim, t);
  const std::vector<std::string> expected = {"-1 0.5 1000.5 0 0", "0 0.5 1000.5 0 0",   "599 0.5 1000.5 0 0",
                                             "600 2.5 1002.5 0 0", "1200 3.5 1003.5 0 0", "1201 3.5 1003.5 0 0"};
  std::vector<std::string> firstIndex;
  for (const std::string& u : Updates())
    if (u.rfind("0 ", 0) == 0) firstIndex.push_back(u.substr(2));
  EXPECT_EQ(firstIndex, expected);
  EXPECT_EQ(Updates().size(), 3 * expected.size());

  // A second run starts from the saved series again.
  s.Appear(sim);
  EXPECT_EQ(s.RunSeries().size(), 6u);
}

TEST_F(SurgeTest, EmptyTideHoldsThePeilAndDataIsUsedOnlyWhenAsked) {
  CVelSurge& s = Make();
  s.m_peil = 1.25f;
  s.m_data = u"absent.gz";  // named, but useData is not set
  ASSERT_TRUE(s.Prepare(sim));
  EXPECT_FALSE(s.UsingData());
  ASSERT_TRUE(s.Build(sim));
  calc_test::PlaneLog().calls.clear();
  s.Appear(sim);
  s.ApplyInputs(sim, 0);
  s.ApplyInputs(sim, 100);
  EXPECT_EQ(Updates(), (std::vector<std::string>{"0 -1 1.25 1001.25 0 0", "1 -1 1.25 1001.25 0 0",
                                                 "2 -1 1.25 1001.25 0 0", "0 0 1.25 1001.25 0 0",
                                                 "1 0 1.25 1001.25 0 0", "2 0 1.25 1001.25 0 0"}));
}

// The projected position and rotation angle of a point by pyproj.
struct Projected {
  double x = 0, y = 0, theta = 0;
};

TEST_F(SurgeTest, DataFileFramesByPositionRotatedIntoThePlane) {
  CVelSurge& s = Make();
  // The grid's own transverse Mercator about (0.6 rad, 2.3 rad) on GRS80;
  // its cells of 20 m are placed so that the boundary cells fall inside.
  const Kelo::latlon p = sim.Proj().ToLatLon({9.5 * sim.dx, 5.5 * sim.dy});
  const Kelo::latlon q = sim.Proj().ToLatLon({9.5 * sim.dx + 1, 5.5 * sim.dy});
  char command[1024];
  std::snprintf(command, sizeof command,
                "/usr/bin/python3 -c 'import math; from pyproj import Proj; "
                "t = Proj(proj=\"tmerc\", lat_0=%.17g, lon_0=%.17g, k=0.9999, x_0=1000, y_0=2000, ellps=\"GRS80\"); "
                "x, y = t(%.17g, %.17g); x2, y2 = t(%.17g, %.17g); "
                "print(repr(x), repr(y), repr(math.atan2(-(y2 - y), x2 - x)))'",
                0.6 * 180 / std::numbers::pi, 2.3 * 180 / std::numbers::pi, p.lon * 180 / std::numbers::pi,
                p.lat * 180 / std::numbers::pi, q.lon * 180 / std::numbers::pi, q.lat * 180 / std::numbers::pi);
  Projected oracle;
  FILE* pipe = popen(command, "r");
  ASSERT_NE(pipe, nullptr);
  ASSERT_EQ(fscanf(pipe, "%lf %lf %lf", &oracle.x, &oracle.y, &oracle.theta), 3);
  pclose(pipe);

  // A 3 x 3 grid centred on the middle boundary cell's centre: cell (1, 1),
  // which never has data. Frame 0 has data only in cell (1, 2), frame 1 in
  // every other cell.
  auto cellValues = [](int r, int c, double base) {
    return Num(base + 10 * r + c) + "," + Num(0.5 + r) + "," + Num(1.0) + "," + Num(2.0);
  };
  std::string frame0, frame1;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      frame0 += std::string(frame0.empty() ? "" : ",") +
                (r == 1 && c == 2 ? cellValues(r, c, 100) : "3.4028234663852886e38,0,0,0");
      frame1 += std::string(frame1.empty() ? "" : ",") +
                (r == 1 && c == 1 ? "3.4028234663852886e38,3.4028234663852886e38,0,0" : cellValues(r, c, 200));
    }
  WriteFiles(R"([{"kind":"surge","path":")" + DataPath("s.gz") + R"(","grid":{"rows":3,"cols":3,"x0":)" +
             Num(oracle.x - 20) + R"(,"y0":)" + Num(oracle.y - 20) + R"(,"width":20,"height":20,)"
             R"("a":6378137,"invf":298.257222101,"lat0":0.6,"lon0":2.3,"k0":0.9999,"fe":1000,"fn":2000},)"
             R"("times":[1000000,1060000],"frames":[[)" + frame0 + "],[" + frame1 + "]]}]");
  s.m_data = u"s.gz";
  s.m_useData.Set(true);
  ASSERT_TRUE(s.Prepare(sim)) << Log();
  ASSERT_TRUE(s.Build(sim)) << Log();
  // Only the middle boundary cell (9, 5) lies in the grid, in data cell
  // (1, 1); without data there, it takes the nearest cell with data, (1, 2)
  // at angle 0.
  ASSERT_EQ(s.Records().size(), 1u);
  const VelSurgeRecord* middle = &s.Records()[0];
  EXPECT_EQ(middle->i, 9);
  EXPECT_EQ(middle->j, 5);
  EXPECT_EQ(middle->row, 1);
  EXPECT_EQ(middle->column, 2);
  const std::string index = std::to_string(middle->index) + " ";
  EXPECT_NEAR(std::atan2(middle->sinTheta, middle->cosTheta), oracle.theta, 1e-6);

  calc_test::PlaneLog().calls.clear();
  s.Appear(sim);  // frame 0 at time 0
  const float c = middle->cosTheta, sn = middle->sinTheta;
  const std::string rotated = calc_test::Num(1.0f * c - 2.0f * sn) + " " + calc_test::Num(2.0f * c + 1.0f * sn);
  EXPECT_EQ(Updates(), (std::vector<std::string>{index + "0 112 1.5 " + rotated}));
  calc_test::PlaneLog().calls.clear();
  s.ApplyInputs(sim, 0);  // frame 1, 60 s after the first
  EXPECT_EQ(Updates(), (std::vector<std::string>{index + "60 212 1.5 " + rotated}));
  calc_test::PlaneLog().calls.clear();
  s.ApplyInputs(sim, 120);  // past the last frame: nothing more
  EXPECT_TRUE(Updates().empty());
}

TEST_F(SurgeTest, CellsWithoutDataTakeTheNearestWithData) {
  const auto& offsets = VelSurgeSearchOffsets();
  ASSERT_GE(offsets.size(), 5u);
  EXPECT_EQ(offsets[0], std::make_pair(0, 0));
  EXPECT_EQ(offsets[1], std::make_pair(1, 0));   // angle 0
  EXPECT_EQ(offsets[2], std::make_pair(0, 1));   // pi / 2
  EXPECT_EQ(offsets[3], std::make_pair(-1, 0));  // pi
  EXPECT_EQ(offsets[4], std::make_pair(0, -1));  // 3 pi / 2
  EXPECT_EQ(offsets[5], std::make_pair(1, 1));
  EXPECT_EQ(offsets.size(), 81u);  // within a radius of 5
  EXPECT_EQ(offsets.back(), std::make_pair(4, -3));
}

TEST_F(SurgeTest, LatLonGridPassesDischargesUnrotatedAndBadFilesFail) {
  CVelSurge& s = Make();
  const Kelo::latlon p = sim.Proj().ToLatLon({9.5 * sim.dx, 5.5 * sim.dy});
  WriteAll({R"([{"kind":"surge","path":")" + DataPath("ll.gz") + R"(","grid":{"rows":1,"cols":1,"x0":)" + Num(p.lon) +
                R"(,"y0":)" + Num(p.lat) + R"(,"width":0.001,"height":0.001},"times":[0],"frames":[[4,3,1,2]]}])",
            R"([{"kind":"surge","path":")" + DataPath("bad.gz") +
                R"(","frameCount":-2,"grid":{"rows":1,"cols":1,"x0":0,"y0":0,"width":1,"height":1},"times":[0],"frames":[[4,3,1,2]]}])",
            R"([{"kind":"surge","path":")" + DataPath("short.gz") +
                R"(","cut":170,"grid":{"rows":1,"cols":1,"x0":0,"y0":0,"width":1,"height":1},"times":[0,1000],"frames":[[4,3,1,2],[4,3,1,2]]}])"});
  s.m_data = u"ll.gz";
  s.m_useData.Set(true);
  ASSERT_TRUE(s.Prepare(sim)) << Log();
  ASSERT_TRUE(s.Build(sim));
  ASSERT_FALSE(s.Records().empty());
  for (const VelSurgeRecord& r : s.Records()) {
    EXPECT_EQ(r.cosTheta, 1.0f);
    EXPECT_EQ(r.sinTheta, 0.0f);
  }
  calc_test::PlaneLog().calls.clear();
  s.Appear(sim);
  ASSERT_FALSE(Updates().empty());
  EXPECT_EQ(Updates()[0].substr(Updates()[0].find(' ')), " 0 4 3 1 2");

  s.m_data = u"bad.gz";
  EXPECT_FALSE(s.Prepare(sim));
  EXPECT_NE(Log().find("The data file bad.gz has an invalid format"), std::string::npos) << Log();
  s.m_data = u"short.gz";
  ASSERT_TRUE(s.Prepare(sim)) << Log();
  EXPECT_FALSE(s.Build(sim));  // the scan of the frames runs short
  EXPECT_NE(Log().find("Cannot read the data file short.gz"), std::string::npos) << Log();
  s.m_data = u"absent.gz";
  EXPECT_FALSE(s.Prepare(sim));
}

TEST_F(SurgeTest, HugeGridsClaimedByAFewBytesCostNoMemory) {
  CVelSurge& s = Make();
  s.m_useData.Set(true);
  struct Case {
    const char* name;
    int64_t rows, cols;
    bool prepared;  // else refused at the header
  } cases[] = {
      {"65536 x 65536 cells, no frame", 65536, 65536, true},
      {"2^30 x 2^30 cells: a frame's bytes pass 64 bits", 1 << 30, 1 << 30, false},
      {"2^31-1 squared", 2147483647, 2147483647, false},
  };
  std::vector<std::string> specs;
  for (size_t k = 0; k < std::size(cases); ++k)
    specs.push_back(R"([{"kind":"surge","path":")" + DataPath("huge" + std::to_string(k) + ".gz") +
                    R"(","grid":{"rows":)" + std::to_string(cases[k].rows) + R"(,"cols":)" +
                    std::to_string(cases[k].cols) + R"(,"x0":0,"y0":0,"width":1,"height":1},"times":[0],"frames":[]}])");
  WriteAll(specs);
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].name);
    s.m_data = Kelo::from_utf8("huge" + std::to_string(k) + ".gz");
    const std::string outcome = kelo_test::run_with_memory_limit(256 << 20, [&] {
      if (!s.Prepare(sim)) return !cases[k].prepared;
      return cases[k].prepared && !s.Build(sim);  // the first frame is missing
    });
    EXPECT_EQ(outcome, "ok");
  }
}

TEST_F(SurgeTest, SavedAttributesInExchangeOrder) {
  using namespace vel_test;
  Kelo::dom::document doc =
      Parse("<surges><surge name=\"s\" tideLevel=\"1 0 2\" peil=\"0.5\" data=\"d.gz\" completeLand=\"False\"/></surges>");
  CVelSurgeMgr manager(project.get());
  CVelXmlContext ctx = Reading(doc);
  manager.Load(ctx);
  ASSERT_EQ(manager.Children().size(), 1u);
  auto* s = static_cast<CVelSurge*>(manager.Children().front());
  EXPECT_FALSE(s->m_useData.has);
  EXPECT_FALSE(s->m_completeLand.value);
  Kelo::dom::document out = Empty(u"surges");
  CVelXmlContext w = Writing(out);
  s->Save(w);
  EXPECT_NE(Text(out).find("<surge name=\"s\" tideLevel=\"1 0 2\" peil=\"0.5\" data=\"d.gz\" useData=\"\" completeLand=\"False\" "
                           "inlandWatersAsLand=\"True\" closeBoundary=\"True\" valid=\"True\" lineStyle=\"\">"),
            std::string::npos)
      << Text(out);
}

}  // namespace

}  // namespace surge_test
