// The time loop on scripted conditions and the real engine: the order in
// which conditions appear, take their inputs and disappear, the output
// steps, the progress line and the end of a run.
#include <gtest/gtest.h>

#include <cstdio>

#include "calc/conditions/water_gauge.h"
#include "calc/run/tests/calc_fixture.h"

namespace time_loop_test {

using namespace calc_test;

namespace {

using Trace = std::vector<std::string>;

TEST_F(CalcRunTest, ConditionsAppearAndDisappearInTheirOrder) {
  settings.calcTime = 4;
  settings.logInterval = 1;
  struct Row {
    const char* name;
    double appear, disappear;
  };
  // B and C appear together and keep the pending order among equal
  // disappear times; D disappears before it appears; A is there from the
  // start, before the first advance.
  const Row rows[] = {{"C", 1, 2}, {"A", 0, -1}, {"B", 1, 2}, {"D", 2, 1}};
  for (const Row& r : rows) Add(r.name, r.appear, r.disappear);
  ASSERT_TRUE(Run()) << Log();
  EXPECT_EQ(GetExitCode(), 0);
  const Trace expected = {
      "appear A@0", "apply A 0",                                   // the first iteration, before any advance
      "appear C@1", "appear B@1", "apply C 1", "apply B 1", "apply A 1",  // sorted by disappear time, stably
      "disappear C@2", "disappear B@2", "appear D@2", "apply D 2", "apply A 2",
      "disappear D@3", "apply A 3"};  // D goes at the next iteration
  EXPECT_EQ(trace, expected);
}

TEST_F(CalcRunTest, OutputsComeEveryIntervalAndTheEngineAdvancesAtMostASecond) {
  settings.logInterval = 600;
  settings.calcTime = 1800;
  ScriptedCondition* c = Add("A");
  c->traceInputs = false;
  double last = 0, largest = 0;
  int steps = 0;
  c->onApply = [&](CVelSimulation&, double s) {
    largest = std::max(largest, s - last);
    last = s;
    ++steps;
  };
  ASSERT_TRUE(Run()) << Log();
  EXPECT_LE(largest, 1.0);
  EXPECT_GE(steps, 1800);
  const OracleResult o = RunLogSetOracle(Base());
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o["blocks.size"], "4");
  for (int n = 0; n < 4; ++n) EXPECT_EQ(o["blocks." + std::to_string(n) + ".simTime"], std::to_string(At(600 * n)));
  EXPECT_EQ(o["blocks.0.wallMs"], "0");
  // Static records end with the kind-0 record of length 0.
  const int records = std::stoi(o["records.size"]);
  EXPECT_EQ(o["records." + std::to_string(records - 1) + ".kind"], "0");
  EXPECT_EQ(o["records." + std::to_string(records - 1) + ".length"], "0");
  EXPECT_NE(Log().find(N(VelMessageText(VelMsg::simulationTerminated))), std::string::npos);
}

TEST_F(CalcRunTest, SteadyFlowOnlyWritesOneStepAndSucceeds) {
  project->m_calcSteadyFlow = true;
  project->m_calcOnlySteadyFlow = true;
  Add("A")->traceInputs = false;
  ASSERT_TRUE(Run()) << Log();
  EXPECT_EQ(GetExitCode(), 0);
  EXPECT_TRUE(trace.empty());  // no iteration
  const OracleResult o = RunLogSetOracle(Base());
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o["blocks.size"], "1");
  EXPECT_EQ(o["blocks.0.simTime"], std::to_string(kStart));
}

TEST_F(CalcRunTest, ProgressLineOnlyOnAConsole) {
  Add("A")->traceInputs = false;
  for (const bool console : {true, false}) {
    std::filesystem::remove_all(scratch.path("logs"));
    testing::internal::CaptureStdout();
    const bool ok = Run([&](CVelCalcControl& c) { c.Seams().console = console; });
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << Log();
    EXPECT_EQ(out, console ? std::string("\r60/120[s]\r120/120[s]\n") : std::string()) << console;
  }
}

}  // namespace

namespace {

// A precipitation source in force while its condition is active; its rates
// belong to the engine time shifted by lag seconds.
struct ConditionRain : IVelPrecipHandler {
  const CVelCondition* owner = nullptr;
  double lonLimit = 0;
  int32_t index = 0;
  float rate = 0;
  double lag = 0;
  int32_t Contains(const Kelo::latlon& p) const override { return p.lon < lonLimit ? index : -1; }
  float GetRate(int32_t k) const override { return k == index ? rate : -1.0f; }
  double GetRateTime(double t) const override { return t - lag; }
  bool IsActive() const override { return owner->m_active; }
};

TEST_F(CalcRunTest, RainGaugesSampleTheSourceInForceEachStep) {
  settings.calcTime = 6;
  settings.logInterval = 1;
  const double east = TestOrigin().lon + 0.01;
  ScriptedCondition* wide = Add("wide");
  ScriptedCondition* late = Add("late", 2, 4);
  wide->traceInputs = late->traceInputs = false;
  ConditionRain wideRain, lateRain;
  wideRain.owner = wide;
  wideRain.lonLimit = east;
  lateRain.owner = late;
  lateRain.lonLimit = east;
  lateRain.index = 5;
  lateRain.lag = 1.2345;  // its times truncate to whole milliseconds
  CVelWaterGauge inside(project.get()), outside(project.get());
  bool updates = true;
  size_t registered = 0;
  wide->onBuild = [&](CVelSimulation& sim) {
    // The late source comes first in the gauge's pairs: it wins while in force.
    sim.AddPrecipHandler(&lateRain);
    sim.AddPrecipHandler(&wideRain);
    sim.AddRainGauge(&inside, TestOrigin());
    sim.AddRainGauge(&outside, {TestOrigin().lat, east + 0.01});
    registered = sim.rainGauges.size();
  };
  wide->onApply = [&](CVelSimulation& sim, double s) {
    wideRain.rate = float(10 + s);
    if (updates) sim.SetPrecipUpdated();
  };
  late->onApply = [&](CVelSimulation&, double s) { lateRain.rate = float(100 + s); };
  late->onAppear = late->onDisappear = [](CVelSimulation& sim) { sim.SetPrecipHandlersChanged(); };

  ASSERT_TRUE(Run()) << Log();
  EXPECT_EQ(registered, 1u);  // the outside gauge has no source to sample
  const std::vector<VelRainSample> expected = {
      {At(0), 10, 0},          {At(1), 11, 0},
      {kStart + 765, 102, 0},  {kStart + 1765, 103, 0},  // the late source in force, at its own times
      {At(4), 14, 0},          {At(5), 15, 0}};            // back to the wide one once it is gone
  EXPECT_EQ(inside.m_rainSamples, expected);
  EXPECT_TRUE(outside.m_rainSamples.empty());

  // Without a precipitation update nothing is sampled; a new run starts the
  // series afresh.
  updates = false;
  std::filesystem::remove_all(scratch.path("logs"));
  ASSERT_TRUE(Run()) << Log();
  EXPECT_TRUE(inside.m_rainSamples.empty());
}

}  // namespace

}  // namespace time_loop_test
