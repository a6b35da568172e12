// The time loop on scripted conditions and the real engine: the order in
// which conditions appear, take their inputs and disappear, the output
// steps, the progress line and the end of a run.
#include <gtest/gtest.h>

#include <cstdio>

#include "calc/run/tests/calc_fixture.h"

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
