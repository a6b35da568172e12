// The calculation control in this process: failures before and during the
// run with their exit codes and files, the abort event, the time limit and
// the mends of the loop's end.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "calc/conditions/precip_areas.h"
#include "calc/run/tests/calc_fixture.h"

namespace calc_control_test {

using namespace calc_test;

namespace {

// Waits (at most 10 s) until the main thread has cleared the run flag.
void WaitForStop(CVelSimulation& sim) {
  for (int n = 0; n < 10000 && std::atomic_ref<bool>(sim.running).load(); ++n)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(CalcRunTest, FailuresBeforeAndAtTheStartOfTheLoop) {
  struct Row {
    const char* edge;
    std::function<void(ScriptedCondition&)> script;  // null: no condition at all
    int32_t code;
    bool resultSet;  // whether the result set stays
  };
  const Row rows[] = {
      {"no condition", nullptr, exitNoConditions, false},
      {"invalid condition only", [](ScriptedCondition& c) { c.m_valid = false; }, exitNoConditions, false},
      {"verify fails", [](ScriptedCondition& c) { c.verifyOk = false; }, exitVerifyFailed, false},
      {"prepare fails", [](ScriptedCondition& c) { c.prepareOk = false; }, exitCondition, false},
      {"build fails", [](ScriptedCondition& c) { c.buildOk = false; }, exitCondition, false},
      // A broken first step is a failed run, not a run without its first output.
      {"first output fails", [](ScriptedCondition& c) { c.onBuild = [](CVelSimulation& s) { s.outputFailed = true; }; },
       exitSaveLog, false},
  };
  for (const Row& row : rows) {
    TheCalcApp().ExitCode().Reset();
    std::filesystem::remove_all(scratch.path("logs"));
    project = std::make_unique<CVelProject>(&settings);
    project->m_simTime = kStart;
    if (row.script) row.script(*Add("A"));
    EXPECT_FALSE(Run()) << row.edge;
    EXPECT_EQ(GetExitCode(), row.code) << row.edge << "\n" << Log();
    EXPECT_EQ(ResultSetExists(), row.resultSet) << row.edge;
    EXPECT_FALSE(AnyLogFile()) << row.edge;
    // The log folder is made before the conditions are checked.
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path("logs"))) << row.edge;
  }
}

class AbortTest : public CalcRunTest {
 protected:
  void SetUp() override {
    CalcRunTest::SetUp();
    abort = eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(abort, 0);
    launcher.parentProcessId = uint32_t(getpid());
    launcher.abortEvent = uintptr_t(abort);
  }
  void TearDown() override {
    close(abort);
    CalcRunTest::TearDown();
  }
  void SetAbort() {
    const uint64_t one = 1;
    ASSERT_EQ(write(abort, &one, sizeof one), 8);
  }
  int abort = -1;
};

TEST_F(AbortTest, AbortBetweenStepsEndsCleanlyWithTheResultsSoFar) {
  settings.calcTime = 600;
  ScriptedCondition* c = Add("A");
  c->traceInputs = false;
  bool fired = false;
  c->onApply = [&](CVelSimulation& sim, double s) {
    if (s < 90 || fired) return;
    fired = true;
    SetAbort();
    WaitForStop(sim);
  };
  ASSERT_TRUE(Run()) << Log();
  EXPECT_EQ(GetExitCode(), 0);
  EXPECT_NE(Log().find(N(VelMessageText(VelMsg::simulationInterrupted))), std::string::npos) << Log();
  const OracleResult o = RunLogSetOracle(Base());
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o["blocks.size"], "2");  // 0 and 60 s
}

TEST_F(AbortTest, AbortWhileAConditionAppearsIsAnInterruption) {
  settings.calcTime = 600;
  Add("A")->traceInputs = false;
  ScriptedCondition* late = Add("B", 30);
  late->traceInputs = false;
  late->onAppear = [&](CVelSimulation& sim) {
    SetAbort();
    WaitForStop(sim);
  };
  EXPECT_FALSE(Run());
  EXPECT_EQ(GetExitCode(), exitInterrupted);
  EXPECT_NE(Log().find(N(VelMessageText(VelMsg::interruptSimulation))), std::string::npos) << Log();
  EXPECT_TRUE(ResultSetExists());  // the first step was written
}

TEST_F(CalcRunTest, TheTimeLimitStopsTheRunWithCode21) {
  settings.calcTime = 21600;
  settings.calcLimitMinutes = 1;
  std::atomic<int64_t> clock{0};
  ScriptedCondition* c = Add("A");
  c->traceInputs = false;
  c->onApply = [](CVelSimulation&, double) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
  // Each wait slice of the main thread sees two minutes go by; the loop goes
  // on until the flag is cleared.
  ASSERT_FALSE(Run([&](CVelCalcControl& control) {
    control.Seams().sliceMs = 5;
    control.Seams().clock = [&] { return clock.fetch_add(120000); };
  }));
  EXPECT_EQ(GetExitCode(), exitCalcLimit);
  EXPECT_NE(Log().find(N(VelMessageText(VelMsg::calcLimitExceeded))), std::string::npos) << Log();
  EXPECT_TRUE(ResultSetExists());
}

TEST_F(CalcRunTest, AFailedRiverStateSaveFailsTheRun) {
  ScriptedCondition* c = Add("A");
  c->traceInputs = false;
  c->onPrepare = [](CVelSimulation& sim) { sim.saveRiverState = true; };
  int saves = 0;
  EXPECT_FALSE(Run([&](CVelCalcControl& control) {
    control.Seams().saveRiverState = [&](CVelSimulation&) {
      ++saves;
      return false;
    };
  }));
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(GetExitCode(), exitSaveLog);
  EXPECT_EQ(Log().find(N(VelMessageText(VelMsg::simulationTerminated))), std::string::npos);
  EXPECT_TRUE(ResultSetExists());  // the steps written stay
}

}  // namespace

namespace {

TEST_F(CalcRunTest, WatershedDelineationOfARainSourceReachesTheRun) {
  Add("A")->traceInputs = false;
  auto* manager = dynamic_cast<CVelPrecipMgr*>(project->Folder().FindManager(u"precips"));
  ASSERT_NE(manager, nullptr);
  EXPECT_FALSE(VelProjectOptionsOf(*project).usesWatershedDelineation);
  auto* area = static_cast<CVelPrecip*>(manager->Children().Append(std::make_unique<CVelPrecip>(project.get())));
  area->m_watershedDelineation = true;
  area->m_valid = false;  // an invalid area does not count
  EXPECT_FALSE(VelProjectOptionsOf(*project).usesWatershedDelineation);
  area->m_valid = true;
  EXPECT_TRUE(VelProjectOptionsOf(*project).usesWatershedDelineation);
}

}  // namespace

namespace {

// After the loop a run with a reference time reads its result set for the
// alert log and the exchange files; what that reports leaves the run's
// result alone.
TEST_F(CalcRunTest, TheForecastOutputsFollowASuccessfulRunWithAReferenceTime) {
  Add("A");
  settings.alertFileName = Kelo::pathname(W(scratch.path("out/alerts.csv")));
  settings.ravlonFolder = Kelo::pathname(W(scratch.path("out/exchange")));
  ASSERT_TRUE(Run());
  EXPECT_EQ(Log().find("There is no river data."), std::string::npos);  // no reference time: not read

  project->m_referenceTime.Set(kStart);
  ASSERT_TRUE(Run());
  // The set of a run without rivers has no river cells to place gauges on.
  EXPECT_NE(Log().find("There is no river data."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(scratch.path("out")));
  EXPECT_TRUE(ResultSetExists());
}

}  // namespace

}  // namespace calc_control_test
