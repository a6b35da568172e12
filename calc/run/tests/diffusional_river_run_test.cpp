// A project with a diffusional river that carries a levee breach, a drainage
// pump, a lateral inflow and a movable weir, run by hydrorun over the Olinda
// example's dataset; its log set read back by the independent reader.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "calc/run/tests/example_run.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

namespace diffusional_river_run_test {

using namespace calc_test;

namespace {

TEST(DiffusionalRiverRun, BreachPumpAndWeirReachTheLogSet) {
  ScratchFolder scratch;
  const int code = RunOnExample(scratch, std::string(KELO_TEST_DATA_DIR) + "/diffusional_river.xml", 900);
  const std::string log = ReadFile(scratch.path("logs/hydrorun.log"));
  ASSERT_EQ(code, 0) << log << ReadFile(scratch.path("console.txt"));
  EXPECT_EQ(log.find("Error:"), std::string::npos) << log;

  const OracleResult set = RunLogSetOracle(scratch.path("out/olinda"), false, "rivers");
  ASSERT_EQ(set.status, 0);
  std::string text;
  for (const auto& [key, value] : set.values) text += key + "=" + value + "\n";
  // The data header says that a valid diffusional river is in the run.
  EXPECT_EQ(std::stoi(set["data.flags"]) & 2, 2) << text;
  // Static records: breaches, pumps, weirs, then cells, bank lines and the
  // plane-river units of the river.
  std::vector<std::string> kinds;
  std::map<std::string, std::string> record;  // kind -> path of its record
  const int records = std::stoi(set["records.size"]);
  for (int k = 0; k < records; ++k) {
    const std::string path = "records." + std::to_string(k);
    if (set.values.count(path + ".riverId")) {
      kinds.push_back(set[path + ".kind"]);
      record[set[path + ".kind"]] = path + ".";
    }
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"15", "13", "16", "1", "12", "9"})) << text;
  EXPECT_EQ(set[record["15"] + "riverId"], "10");
  EXPECT_EQ(set[record["15"] + "rows.size"], "1");
  EXPECT_EQ(set[record["15"] + "rows.0.distance"], "1500.0");
  EXPECT_EQ(set[record["15"] + "rows.0.direction"], "0");
  EXPECT_NE(set[record["15"] + "rows.0.lat"], "0.0");  // placed on the left bank
  EXPECT_EQ(set[record["13"] + "rows.0.pumpId"], "3");
  EXPECT_EQ(set[record["16"] + "rows.0.weirId"], "5");
  EXPECT_EQ(set[record["16"] + "rows.0.distance"], "800.0");
  const int cells = std::stoi(set[record["1"] + "cells.size"]);
  EXPECT_EQ(cells, 19);  // four sections 1100 m apart, each gap in six steps

  // Every block carries the river step, the breach, the pump and the weir.
  const int blocks = std::stoi(set["blocks.size"]);
  ASSERT_GE(blocks, 3) << text;
  for (int b = 0; b < blocks; ++b) {
    const std::string path = "blocks." + std::to_string(b) + ".";
    SCOPED_TRACE(path);
    EXPECT_EQ(set[path + "riverSteps"], "1");
    EXPECT_EQ(set[path + "breaches"], "1");
    EXPECT_EQ(set[path + "pumps"], "1");
    EXPECT_EQ(set[path + "movableWeirs"], "1");
    EXPECT_EQ(set[path + "rivers.0.riverId"], "10");
    EXPECT_EQ(set[path + "rivers.0.depth.size"], std::to_string(cells));
    EXPECT_EQ(set[path + "breachSteps.size"], "1");
    EXPECT_EQ(set[path + "pumpSteps.size"], "1");
    EXPECT_EQ(set[path + "weirSteps.size"], "1");
  }
  // The inlet takes the inflow and the water runs down the river: wet at
  // the inlet, falling levels and discharges downstream of it.
  const std::string last = "blocks." + std::to_string(blocks - 1) + ".rivers.0.";
  EXPECT_NEAR(std::stod(set[last + "discharge.0"]), 30, 1e-3) << text;
  EXPECT_GT(std::stod(set[last + "level.0"]), 4.5);
  EXPECT_GT(std::stod(set[last + "level.0"]), std::stod(set[last + "level.5"]));
  EXPECT_GT(std::stod(set[last + "discharge.0"]), std::stod(set[last + "discharge.5"]));
  // The pump's storage takes the river's level at its distance.
  EXPECT_GT(std::stod(set["blocks." + std::to_string(blocks - 1) + ".pumpSteps.0.values.3"]), 4.0);
}

}  // namespace

}  // namespace diffusional_river_run_test
