// The callbacks as the real engine drives them: a plane unit asked for and
// filled, figures drawn through the draw-handler record, precipitation ids
// asked from many threads and by the terrain analysis's workers, and the
// byte callbacks of state streams and cache files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <thread>

#include "calc/run/model/engine_callbacks.h"
#include "calc/run/tests/ground_fixture.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

namespace calc_test {

namespace engine_callbacks_test {
namespace {

class EngineCallbacksTest : public ShellTest {
 protected:
  FakeGroundSources sources;
  LandUseTableSet rows = TestLanduseRows();
};

TEST_F(EngineCallbacksTest, PlaneUnitIsAskedForAndFilled) {
  const std::string base = scratch.path("plane");
  CVelLogWriter writer;
  ASSERT_TRUE(writer.Open(Kelo::pathname(W(base)), VelLog::RunDescriptor{}, VelLog::kResultSet));
  CVelSimulation sim(&sources, 1, TestOrigin(), &rows, &writer, nullptr);
  // Ground rising 1 m per 100 m east, from the projection's own plane.
  const Projection::IProjection& proj = sim.Proj();
  sources.dem = [&proj](const Kelo::latlon& p) { return 10 + proj.ToXY(p).x / 100; };
  ASSERT_TRUE(sim.CreateEngine());
  // A depth given to cell (40, 35) makes the plane create unit (1, 1).
  FcPlane_SetDepth(sim.plane, 40, 35, 0.5f);
  ASSERT_EQ(FcPlane_GetUnitNum(sim.plane), 1);
  ASSERT_TRUE(FcPlane_SetFirstUnit(sim.plane));
  int32_t i0 = 0, j0 = 0;
  FcPlane_GetIj0(sim.plane, &i0, &j0);
  EXPECT_EQ(i0, 29);
  EXPECT_EQ(j0, 29);
  const float* glev = FcPlane_GetGlev(sim.plane);
  for (int k : {0, 33, 5 + 32 * 6, 1023}) {
    const int i = i0 + k % 32;
    EXPECT_NEAR(glev[k], 10 + (i + 0.5) * 50 / 100, 1e-3) << k;
  }
  EXPECT_EQ(FcPlane_GetValidS(sim.plane)[100], 1);

  ASSERT_TRUE(sim.PrepareRun());
  EXPECT_TRUE(sim.unitsRecorded);
  ASSERT_TRUE(writer.Close());
  const OracleResult o = RunLogSetOracle(base);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o["records.size"], "2");
  EXPECT_EQ(o["records.0.kind"], "10");
  EXPECT_EQ(o["records.1.kind"], "14");
  EXPECT_EQ(o["records.1.length"], "908");
  EXPECT_EQ(o["records.1.payload"].substr(0, 16), "1e0000001e000000");
}

TEST_F(EngineCallbacksTest, DrawHandlersReachTheRecorder) {
  CVelSimulation sim(&sources, 1, TestOrigin(), &rows, nullptr, nullptr);
  sim.simLogFolder = "/var/log/run";
  const DrawHandlers h = VelDrawHandlers(&sim);
  // The engine copies the record and calls the entries with entry 0.
  FcCtrl_SetDrawHandlers(&h);
  h.drawPoint(h.userData, 100, 200, 0x336699);
  h.drawLine(h.userData, 0, 0, 100, 0, 0x0000FF);
  h.drawRect(h.userData, 0, 0, 100, 100, 0);
  h.drawCrossedRect(h.userData, 0, 0, 100, 100, 0);
  const VelDrawBuffer& step = sim.recorder.StepBuffer();
  ASSERT_EQ(step.points.size(), 1u);
  EXPECT_EQ(step.points[0].color, (VelColor{0x99, 0x66, 0x33, 255}));
  EXPECT_EQ(step.points[0].p, sim.Proj().ToLatLon({100, 200}));
  ASSERT_EQ(step.lines.size(), 11u);
  EXPECT_EQ(step.lines[0].color, (VelColor{0xFF, 0, 0, 255}));
  EXPECT_STREQ(static_cast<const char*>(h.getCallerObject(h.userData)), "/var/log/run");
  h.clearPoints(h.userData);
  EXPECT_TRUE(step.points.empty());
  EXPECT_EQ(step.lines.size(), 11u);
  h.clearLines(h.userData);
  EXPECT_TRUE(step.empty());
  EXPECT_EQ(h.selectTarget(h.userData, 1), 0);  // no drawing set
  h.drawPoint(h.userData, 1, 1, 0);
  h.clearAll(h.userData);
  EXPECT_TRUE(step.empty());
  EXPECT_EQ(h.selectTarget(h.userData, 0), 1);
  DrawHandlers none{};
  FcCtrl_SetDrawHandlers(&none);
}

TEST_F(EngineCallbacksTest, Precipitation) {
  CVelSimulation sim(&sources, 1, TestOrigin(), &rows, nullptr, nullptr);
  const uint64_t user = VelEngineUser(sim);
  WestRain west(TestOrigin().lon, 36), all(10, 72);
  sim.AddPrecipHandler(&west);
  sim.AddPrecipHandler(&all);
  const Kelo::latlon inWest(TestOrigin().lat, TestOrigin().lon - 0.001), inEast(TestOrigin().lat, TestOrigin().lon + 0.001);
  EXPECT_EQ(sim.GetPrecipId(inEast), 0);  // first ever asked
  EXPECT_EQ(sim.GetPrecipId(inWest), 1);
  EXPECT_EQ(sim.GetPrecipId(inEast), 0);
  sim.UpdateRainGauges();
  EXPECT_DOUBLE_EQ(OnGetPrecipitation(user, 1), 36 * 2.7777777777777776e-7);  // the first valid handler
  EXPECT_NEAR(OnGetPrecipitation(user, 1), 1e-5, 1e-18);
  EXPECT_DOUBLE_EQ(OnGetPrecipitation(user, 0), 72 * 2.7777777777777776e-7);
  EXPECT_EQ(OnGetPrecipitation(user, -1), 0);
  EXPECT_EQ(OnGetPrecipitation(user, 2), 0);

  EXPECT_FALSE(OnIsPrecipitationUpdated(user));
  sim.SetPrecipUpdated();
  EXPECT_TRUE(OnIsPrecipitationUpdated(user));
  EXPECT_FALSE(OnIsPrecipitationUpdated(user));
  sim.SetPrecipUpdated();
  sim.saveRiverState = true;
  EXPECT_FALSE(OnIsPrecipitationUpdated(user));
  EXPECT_EQ(sim.GetPrecipId(inWest), -1);
  sim.saveRiverState = false;
  // The centre of terrain cell (i, j) through the projection.
  EXPECT_EQ(OnGetCellPrecipitationId(user, -3, 0), 1);
  EXPECT_EQ(OnGetCellPrecipitationId(user, 3, 0), 0);
}

// Ids are handed out under a lock: many threads asking at once get one id
// per distinct list of sources, dense from 0, as one thread would.
TEST_F(EngineCallbacksTest, PrecipitationIdsFromEightThreads) {
  std::vector<std::unique_ptr<WestRain>> handlers;
  for (int n = 0; n < 12; ++n) handlers.push_back(std::make_unique<WestRain>(TestOrigin().lon + 0.0001 * (n - 6)));
  std::vector<Kelo::latlon> points;
  for (int n = 0; n < 4000; ++n) points.emplace_back(TestOrigin().lat, TestOrigin().lon + 0.0000037 * (n - 2000));

  CVelSimulation one(&sources, 1, TestOrigin(), &rows, nullptr, nullptr);
  CVelSimulation many(&sources, 1, TestOrigin(), &rows, nullptr, nullptr);
  for (auto& h : handlers) {
    one.AddPrecipHandler(h.get());
    many.AddPrecipHandler(h.get());
  }
  std::vector<int32_t> single(points.size()), threaded(points.size());
  for (size_t n = 0; n < points.size(); ++n) single[n] = one.GetPrecipId(points[n]);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (size_t n = size_t(t); n < points.size(); n += 8) threaded[n] = many.GetPrecipId(points[n]);
    });
  for (auto& t : threads) t.join();

  EXPECT_EQ(one.precipAreas.size(), many.precipAreas.size());
  std::set<int32_t> ids;
  for (const auto& [area, id] : many.precipAreas) ids.insert(id);
  EXPECT_EQ(ids.size(), many.precipAreas.size());
  EXPECT_EQ(*ids.rbegin(), int32_t(ids.size()) - 1);
  // The same points share an id in both, whatever order the ids came in.
  std::map<int32_t, int32_t> mapping;
  for (size_t n = 0; n < points.size(); ++n) {
    if (single[n] < 0) {
      EXPECT_EQ(threaded[n], -1);
      continue;
    }
    const auto [it, added] = mapping.emplace(single[n], threaded[n]);
    EXPECT_EQ(it->second, threaded[n]) << n;
  }
}

// The terrain analysis asks for ground data from its worker threads; the
// context answers with ids handed out under its lock.
TEST_F(EngineCallbacksTest, TerrainAnalysisReadsGroundThroughTheCallback) {
  CVelSimulation sim(&sources, 1, TestOrigin(), &rows, nullptr, nullptr);
  const Projection::IProjection& proj = sim.Proj();
  // Ground on a square of 64 x 64 cells rising away from its south edge,
  // where the drains are; no data around it.
  sources.dem = [&proj](const Kelo::latlon& p) {
    const auto xy = proj.ToXY(p);
    if (xy.x < 0 || xy.y < 0 || xy.x >= 3200 || xy.y >= 3200) return -99999.0;
    return 100 + xy.y / 50 + 3 * std::sin(xy.x / 400);
  };
  WestRain west(TestOrigin().lon + 0.01);
  sim.AddPrecipHandler(&west);
  sim.terrainPitch = sources.GetPitchInfo(50);
  sim.terrainLayers[kLayerLanduseRow].push_back(FlatLayer(0, 0, 40, 300, 1));
  ChannelNet::CTerrain* terrain = FcChannelNetTerrain_Create();
  FcChannelNetTerrain_SetResol(terrain, 50);
  FcChannelNetTerrain_SetMaxCatchmentCellNum(terrain, 400);
  FcChannelNetTerrain_SetCallbackUserData(terrain, VelEngineUser(sim));
  FcChannelNetTerrain_SetCallbackGetGroundData(terrain, &OnGetTerrainGroundData);
  for (int k = 0; k < 16; ++k) FcChannelNetSim_SetDrain(terrain, (4 * k + 0.5) * 50.0, 25, true);
  uint8_t running = 1;
  EXPECT_TRUE(FcChannelNetTerrain_Configurate(terrain, &running));
  ChannelNet::CChannelNetSim* net = FcChannelNetTerrain_CreateSim(terrain);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(FcCatchmentNetSim_GetCatchmentNum(net), 16);  // one per drain
  FcChannelNetTerrain_Destroy(terrain);
  EXPECT_EQ(sim.precipAreas.size(), 1u);

  // Registered with the controller, the network is set up by the context.
  ASSERT_TRUE(sim.CreateEngine());
  sim.channelNet = net;
  EXPECT_TRUE(sim.CreateChannelNetwork(false));
}

TEST_F(EngineCallbacksTest, StreamComparison) {
  ScratchFolder folder;
  const std::string path = folder.write("state", std::string("\x07" "abcd" "\x08" "efgh", 10));
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  VelStreamCompare state{nullptr, f, true};
  char tag = 7;
  char other[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(CompareStreamBytes(&state, &tag, 1), 1);
  EXPECT_EQ(SkipStreamBytes(&state, other, 4), 4);  // values may differ
  tag = 9;
  EXPECT_EQ(CompareStreamBytes(&state, &tag, 1), -1);
  EXPECT_FALSE(state.ok);
  EXPECT_EQ(SkipStreamBytes(&state, other, 1), -1);
  rewind(f);
  state.ok = true;
  EXPECT_EQ(SkipStreamBytes(&state, other, 10), 10);
  EXPECT_EQ(SkipStreamBytes(&state, other, UINT64_MAX), int64_t(UINT64_MAX));  // to the end
  EXPECT_TRUE(state.ok);
  // A file one byte longer than what is compared leaves it readable; one byte
  // shorter fails.
  rewind(f);
  EXPECT_EQ(SkipStreamBytes(&state, other, 11), -1);
  EXPECT_FALSE(state.ok);
  fclose(f);
  DisconnectStream(nullptr);
}

TEST_F(EngineCallbacksTest, CacheSinks) {
  ScratchFolder folder;
  const std::string path = folder.path("cache");
  FILE* out = fopen(path.c_str(), "wb");
  CWriteCache writer(out);
  writer.Write("hello", 5);
  writer.Write(nullptr, 0);
  fclose(out);
  FILE* in = fopen(path.c_str(), "rb");
  CCompareCache compare(in);
  EXPECT_NO_THROW(compare.Write("he", 2));
  EXPECT_NO_THROW(compare.Write(nullptr, 0));
  EXPECT_THROW(compare.Write("lX", 2), std::invalid_argument);
  EXPECT_NO_THROW(compare.Write(nullptr, UINT64_MAX));
  fclose(in);
  in = fopen(path.c_str(), "rb");
  CCompareCache longer(in);
  EXPECT_THROW(longer.Write("hello!", 6), std::invalid_argument);
  fclose(in);
  FILE* readOnly = fopen(path.c_str(), "rb");
  CWriteCache failing(readOnly);
  EXPECT_THROW(failing.Write("x", 1), std::invalid_argument);
  fclose(readOnly);
}

}  // namespace
}  // namespace engine_callbacks_test

}  // namespace calc_test
