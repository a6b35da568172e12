// hydrorun over a project with a falling river and a ditch on the Olinda
// example's dataset: the run ends well, the rivers' static records and the
// overlay units' ground come back through the independent log-set reader,
// and the step blocks carry both river steps and the river's overlay.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <set>
#include <string>
#include <vector>

#include "calc/run/tests/example_run.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

namespace ditch_falling_run_test {

using namespace calc_test;

namespace {

const std::string kData = KELO_TEST_DATA_DIR;

TEST(DitchAndFallingRiverRun, RecordsAndOverlayComeBack) {
  ScratchFolder scratch;
  const int code = RunOnExample(scratch, kData + "/ditch_falling_river.xml");
  const std::string log = ReadFile(scratch.path("logs/hydrorun.log"));
  ASSERT_EQ(code, 0) << log << ReadFile(scratch.path("console.txt"));
  EXPECT_EQ(log.find("Error:"), std::string::npos) << log;

  const OracleResult o = RunLogSetOracle(scratch.path("out/olinda"), false, "units");
  ASSERT_EQ(o.status, 0);
  // No diffusional river: the data header's flag 2 stays clear.
  EXPECT_EQ(std::stoi(o["data.flags"]) & 2, 0);
  // The falling river's cells, banks and plane-river units, then the
  // ditch's cells and units, then the overlay units' ground.
  std::vector<std::string> kinds;
  std::set<std::string> groundUnits;
  const int records = std::stoi(o["records.size"]);
  for (int k = 0; k < records; ++k) kinds.push_back(o["records." + std::to_string(k) + ".kind"]);
  // The overlay's ground records follow the rivers' at once (the plane's
  // own come later, after the static drawing).
  for (int k = 4; k < records && kinds[size_t(k)] == "10"; ++k) {
    const std::string r = "records." + std::to_string(k);
    EXPECT_EQ(std::stoi(o[r + ".i0"]) % 30, 0) << r;
    EXPECT_EQ(std::stoi(o[r + ".j0"]) % 30, 0) << r;
    EXPECT_GT(std::stod(o[r + ".groundMin"]), -1000) << r;
    groundUnits.insert(o[r + ".i0"] + "," + o[r + ".j0"]);
  }
  ASSERT_GE(kinds.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 5),
            (std::vector<std::string>{"1", "12", "4", "9", "10"}));
  // Two segments of 551 m and 776 m with points every 200 m at most: 8.
  EXPECT_EQ(o["records.2.riverId"], "20");
  ASSERT_EQ(o["records.2.rows.size"], "8");
  EXPECT_EQ(o["records.2.rows.0.z"], "25.0");  // the upstream end first
  EXPECT_EQ(o["records.2.rows.7.z"], "30.0");
  EXPECT_EQ(std::stod(o["records.2.rows.7.s"]), 0.0);
  EXPECT_EQ(o["records.2.rows.3.a"], "2.0");
  EXPECT_EQ(o["records.2.rows.3.b"], "1.5");
  EXPECT_GE(groundUnits.size(), 2u);

  // An output at the start and every 5 minutes; both rivers write a step.
  ASSERT_EQ(o["blocks.size"], "3");
  for (int n = 0; n < 3; ++n) EXPECT_EQ(o["blocks." + std::to_string(n) + ".riverSteps"], "2");
  // The river runs 100 m above a dry plane: its water shows only through
  // the overlay, whose units all lie in the ground records.
  const std::string last = "blocks.2";
  const int units = std::stoi(o[last + ".units.size"]);
  ASSERT_GE(units, 1);
  for (int k = 0; k < units; ++k) {
    const std::string u = last + ".units." + std::to_string(k);
    EXPECT_GT(std::stoi(o[u + ".wetCells"]), 0) << u;
    EXPECT_GT(std::stod(o[u + ".maxLevel"]), 100.0) << u;
    EXPECT_TRUE(groundUnits.count(o[u + ".i0"] + "," + o[u + ".j0"])) << u;
  }
}

}  // namespace

}  // namespace ditch_falling_run_test
