// Rainfall grids: the condition's times from the file, frame selection over
// the run, cell and handler modes, the extra-rainfall request, and the
// failures of its data file.
#include <gtest/gtest.h>

#include "calc/conditions/rainfall.h"
#include "calc/conditions/tests/gridded_fixture.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/model/simulation.h"
#include "calc/run/tests/plane_calls_recorder.h"

namespace rainfall_test {

using namespace gridded_test;

namespace {

constexpr int64_t kStart = 36000000;  // the calculation's start, kernel ms

class RainfallTest : public GriddedTest {
 protected:
  void SetUp() override {
    GriddedTest::SetUp();
    project->m_simTime = kStart;
    calc_test::RecordPlaneCalls(sim);
  }
  // Frames at start + 600 s and start + 1200 s on a 2 x 2 grid.
  void WriteGrid(const std::string& name, const std::string& extra = "", const std::string& times = "") {
    WriteFiles(R"([{"kind":"rainfall","path":")" + DataPath(name) + R"(",)" + extra + R"("range":[)" +
               Num(Rad(35)) + "," + Num(Rad(135)) + "," + Num(Rad(35.01)) + "," + Num(Rad(135.01)) + R"(],"rows":2,"cols":2,"times":)" +
               (times.empty() ? "[" + std::to_string(kStart + 600000) + "," + std::to_string(kStart + 1200000) + "]"
                              : times) +
               R"(,"frames":[[1,2,3,4],[10,-20,30,40]]}])");
  }
  CVelRainfall& Make(const std::string& data, bool handler = false) {
    rainfall = std::make_unique<CVelRainfall>(project.get(), project.get());
    rainfall->m_data = calc_test::W(data);
    rainfall->m_watershedDelineation = handler;
    return *rainfall;
  }

  CVelSimulation sim{nullptr, 0, Kelo::latlon(0, Rad(135)), nullptr, nullptr, nullptr};
  std::unique_ptr<CVelRainfall> rainfall;
};

TEST_F(RainfallTest, TimesFromTheFileAndFramesFollowTheClock) {
  WriteGrid("r.bin");
  CVelRainfall& r = Make("r.bin");
  ASSERT_TRUE(r.Prepare(sim)) << Log();
  EXPECT_EQ(r.m_appearTime.value, kStart);  // 600 s before the first frame
  EXPECT_EQ(r.m_disappearTime.value, kStart + 1200000);
  ASSERT_EQ(r.m_pts.value.size(), 4u);
  EXPECT_EQ(r.m_pts.value[1], Kelo::latlon(Rad(35), Rad(135.01)));
  EXPECT_EQ(r.m_pts.value[3], Kelo::latlon(Rad(35.01), Rad(135)));

  ASSERT_TRUE(r.Build(sim));
  EXPECT_FALSE(r.Cells().empty());
  // Every cell's index is that of its centre.
  for (size_t k = 0; k < r.Cells().size(); ++k) {
    const VelCell c = r.Cells()[k];
    const Kelo::latlon p = sim.Proj().ToLatLon({(c.i + 0.5) * sim.dx, (c.j + 0.5) * sim.dy});
    EXPECT_EQ(r.CellIndices()[k], r.Grid().IndexOf(p));
  }

  r.Appear(sim);
  calc_test::PlaneLog().calls.clear();
  r.ApplyInputs(sim, 0);
  EXPECT_EQ(r.FrameIndex(), 0);
  EXPECT_EQ(r.FrameEndSeconds(), 600);
  EXPECT_EQ(r.Frame(), (std::vector<float>{1, 2, 3, 4}));
  // Every cell of the grid's box gets the value of its grid cell.
  ASSERT_EQ(calc_test::PlaneLog().calls.size(), r.Cells().size());
  for (size_t k = 0; k < r.Cells().size(); ++k)
    EXPECT_EQ(calc_test::PlaneLog().calls[k], "SetPrecip " + std::to_string(r.Cells()[k].i) + " " +
                                                  std::to_string(r.Cells()[k].j) + " " +
                                                  std::to_string(r.CellIndices()[k] + 1));
  r.ApplyInputs(sim, 599.5);
  EXPECT_EQ(r.FrameIndex(), 0);
  r.ApplyInputs(sim, 600);
  EXPECT_EQ(r.FrameIndex(), 1);
  EXPECT_EQ(r.Frame(), (std::vector<float>{10, -20, 30, 40}));
  EXPECT_EQ(r.GetRate(1), 0.0f);  // a negative value applies as 0
  EXPECT_EQ(r.GetRate(2), 30.0f);
  r.ApplyInputs(sim, 1300);  // no frame lies after: nothing changes
  EXPECT_EQ(r.FrameIndex(), 1);
  EXPECT_EQ(r.GetRateTime(5), 1200);

  calc_test::PlaneLog().calls.clear();
  const size_t cells = r.Cells().size();
  r.Disappear(sim);
  EXPECT_TRUE(r.Cells().empty());
  ASSERT_EQ(calc_test::PlaneLog().calls.size(), cells);
  EXPECT_EQ(calc_test::PlaneLog().calls[0].substr(calc_test::PlaneLog().calls[0].rfind(' ')), " 0");
  EXPECT_EQ(r.GetRate(0), 0.0f);
}

TEST_F(RainfallTest, OneFrameAppearsAndDisappearsAtItsTime) {
  WriteGrid("one.bin", "", "[" + std::to_string(kStart + 60000) + "]");
  CVelRainfall& r = Make("one.bin");
  ASSERT_TRUE(r.Prepare(sim));
  EXPECT_EQ(r.m_appearTime.value, kStart + 60000);
  EXPECT_EQ(r.m_disappearTime.value, kStart + 60000);
}

TEST_F(RainfallTest, HandlerModeServesRatesAtGridIndexes) {
  WriteGrid("r.bin");
  CVelRainfall& r = Make("r.bin", true);
  ASSERT_TRUE(r.Prepare(sim));
  ASSERT_EQ(sim.precipHandlers.size(), 1u);
  EXPECT_EQ(sim.precipHandlers[0], &r);
  ASSERT_TRUE(r.Build(sim));
  EXPECT_TRUE(r.Cells().empty());
  const Kelo::latlon northEast(Rad(35.008), Rad(135.008));
  EXPECT_EQ(r.Contains(northEast), 3);
  EXPECT_EQ(r.Contains(Kelo::latlon(Rad(35.01), Rad(135.005))), -1);  // the maximum is outside
  EXPECT_EQ(r.GetRate(3), 0.0f);  // no frame yet
  sim.gaugesChanged = false;
  r.Appear(sim);
  EXPECT_TRUE(sim.gaugesChanged);
  sim.precipUpdated = false;
  r.ApplyInputs(sim, 0);
  EXPECT_TRUE(sim.precipUpdated);
  EXPECT_EQ(r.GetRate(3), 4.0f);
  EXPECT_EQ(r.GetRate(4), 0.0f);
  EXPECT_EQ(r.GetRateTime(12), 600);
  struct Sink : IVelAreaSink {
    std::vector<Kelo::latlon> points;
    size_t bytes = 0;
    void OnArea(const Kelo::latlon* p, size_t n) override { points.assign(p, p + n / sizeof *p), bytes = n; }
  } sink;
  r.EnumerateArea(sink);
  EXPECT_EQ(sink.bytes, 32u);
  ASSERT_EQ(sink.points.size(), 2u);
  EXPECT_EQ(sink.points[1], Kelo::latlon(Rad(35.01), Rad(135.01)));

  r.OnRainfallData(sim);
  const VelDrawBuffer& drawn = sim.recorder.StepBuffer();
  ASSERT_EQ(drawn.points.size(), 4u);
  EXPECT_EQ(drawn.points[3].color, (VelColor{0x33, 0x66, 0xFF, 0x80}));  // 4 mm/h: 0xFF6633
}

TEST_F(RainfallTest, ExtraRainfallTakesTheWholeGridOnce) {
  WriteGrid("r.bin");
  CVelRainfall& r = Make("r.bin");
  r.SetExtraRainfall(CVelExtraRainfall{true, 12.5f, kStart + 300000});
  ASSERT_TRUE(r.Prepare(sim));
  EXPECT_EQ(r.m_disappearTime.value, kVelNeverDisappear);  // kept while the request runs
  r.Appear(sim);
  r.ApplyInputs(sim, 0);
  EXPECT_EQ(r.Frame()[0], 1.0f);
  r.ApplyInputs(sim, 300);
  EXPECT_EQ(r.Frame(), (std::vector<float>(4, 12.5f)));
  EXPECT_EQ(r.FrameEndSeconds(), -1);
  r.ApplyInputs(sim, 900);  // the request was applied: frames no longer replace it
  EXPECT_EQ(r.Frame(), (std::vector<float>(4, 12.5f)));
}

TEST_F(RainfallTest, DataFileFailures) {
  // Missing file, bad header, short time table: Prepare fails with the file named.
  EXPECT_FALSE(Make("absent.bin").Prepare(sim));
  EXPECT_NE(Log().find("absent.bin"), std::string::npos) << Log();

  WriteGrid("bad.bin", R"("frameCount":-4,)");
  EXPECT_FALSE(Make("bad.bin").Prepare(sim));
  EXPECT_NE(Log().find("bad.bin"), std::string::npos) << Log();
  EXPECT_NE(Log().find("at byte 48"), std::string::npos) << Log();

  // A frame that cannot be read later is logged; the grid keeps the frame before.
  WriteGrid("cut.bin", R"("cut":96,)");
  CVelRainfall& r = Make("cut.bin");
  ASSERT_TRUE(r.Prepare(sim)) << Log();
  r.Appear(sim);
  r.ApplyInputs(sim, 0);
  EXPECT_EQ(r.Frame(), (std::vector<float>{1, 2, 3, 4}));
  r.ApplyInputs(sim, 700);
  EXPECT_EQ(r.FrameIndex(), 1);
  EXPECT_EQ(r.Frame(), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_NE(Log().find("frame 1 is cut short"), std::string::npos) << Log();

  // Header and times whole, the frames missing or cut: the run goes on
  // without them, each frame logged when its time comes.
  for (const int cut : {72, 80}) {
    SCOPED_TRACE(cut);
    const std::string name = "frameless" + std::to_string(cut) + ".bin";
    WriteGrid(name, R"("cut":)" + std::to_string(cut) + ",");
    CVelRainfall& f = Make(name);
    ASSERT_TRUE(f.Prepare(sim)) << Log();
    ASSERT_TRUE(f.Build(sim));
    f.Appear(sim);
    calc_test::PlaneLog().calls.clear();
    f.ApplyInputs(sim, 0);
    EXPECT_EQ(f.FrameIndex(), 0);
    EXPECT_TRUE(f.Frame().empty());
    EXPECT_EQ(f.GetRate(0), 0.0f);
    EXPECT_TRUE(calc_test::PlaneLog().calls.empty());
    EXPECT_NE(Log().find(cut == 72 ? "frame 0 lies beyond the file" : "frame 0 is cut short"), std::string::npos)
        << Log();
    f.ApplyInputs(sim, 700);
    EXPECT_NE(Log().find("frame 1 lies beyond the file"), std::string::npos) << Log();
    f.Disappear(sim);
    EXPECT_TRUE(f.Cells().empty());
  }
}

// A rainfall the project's own folder makes finds its file and the start
// through the project.
TEST_F(RainfallTest, ALoadedRainfallReadsThroughItsProject) {
  WriteGrid("r.bin");
  Kelo::dom::document doc = vel_test::Parse(
      "<Tidewell simTime=\"" + std::to_string(kStart - 60000) +
      "\"><conditions><rainfalls><rainfall name=\"r\" data=\"r.bin\"/></rainfalls></conditions></Tidewell>");
  ASSERT_TRUE(project->Load(doc));
  auto& r = static_cast<CVelRainfall&>(*project->Folder().FindManager(u"rainfalls")->Children().front());
  ASSERT_TRUE(r.Prepare(sim)) << Log();
  r.ApplyInputs(sim, 0);
  EXPECT_EQ(r.FrameEndSeconds(), 660);
}

TEST_F(RainfallTest, SavedAttributesInExchangeOrder) {
  using namespace vel_test;
  Kelo::dom::document doc = Parse(
      "<rainfalls><rainfall name=\"r\" valid=\"False\" watershedDelineation=\"True\" lineStyle=\"s\" "
      "data=\"grid.bin\" appearTime=\"5\"/></rainfalls>");
  CVelRainfallMgr manager(project.get());
  CVelXmlContext ctx = Reading(doc);
  manager.Load(ctx);
  ASSERT_EQ(manager.Children().size(), 1u);
  auto* r = static_cast<CVelRainfall*>(manager.Children().front());
  EXPECT_TRUE(r->m_watershedDelineation.value);
  EXPECT_FALSE(manager.UsesWatershedDelineation());  // the only one is not valid
  r->m_valid = true;
  EXPECT_TRUE(manager.UsesWatershedDelineation());
  EXPECT_EQ(r->m_appearTime.value, 0);  // not stored by this type
  Kelo::dom::document out = Empty(u"rainfalls");
  CVelXmlContext w = Writing(out);
  r->Save(w);
  EXPECT_NE(Text(out).find("<rainfall name=\"r\" valid=\"True\" watershedDelineation=\"True\" lineStyle=\"s\" "
                           "data=\"grid.bin\">"),
            std::string::npos)
      << Text(out);
}

}  // namespace

}  // namespace rainfall_test
