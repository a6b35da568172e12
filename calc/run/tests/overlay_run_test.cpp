// A run stopped while a falling river covers its plane cells ends its
// set-up as an interruption, not as a failed write.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "calc/conditions/falling_river.h"
#include "calc/run/rivers/sim_falling_river.h"
#include "calc/run/services/messages.h"
#include "calc/run/tests/calc_fixture.h"
#include "calc/run/tests/river_fixture.h"

namespace overlay_run_test {

using namespace calc_test;

namespace {

TEST_F(CalcRunTest, StoppingDuringTheCoverInterruptsTheSetUp) {
  CVelFallingRiver river(project.get());
  ScriptedCondition* builder = Add("builder");
  builder->traceInputs = false;
  builder->onBuild = [&](CVelSimulation& sim) {
    river_fixture::Shape(sim, river, 400, {0, 200, 400});
    ASSERT_TRUE(CVelSimFallingRiver::Create(sim, river));
    // The launcher's abort arrives while the rivers connect.
    std::atomic_ref<bool>(sim.running).store(false);
  };
  EXPECT_FALSE(Run());
  EXPECT_NE(Log().find(N(VelMessageText(VelMsg::interruptSimulation))), std::string::npos) << Log();
  EXPECT_EQ(Log().find(N(VelMessageText(VelMsg::saveLogFileFailed))), std::string::npos) << Log();
}

}  // namespace

}  // namespace overlay_run_test
