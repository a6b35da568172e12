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

#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/xml/path_conf.h"

extern char** environ;

using namespace calc_test;

namespace {

const std::string kData = KELO_TEST_DATA_DIR;
const std::string kExample = kData + "/../../../../examples/olinda";

// Runs hydrorun in the scratch folder; its exit code, or -1.
int RunHydrorun(const ScratchFolder& scratch, const std::string& project) {
  const std::string program = N(Kelo::CPathConf::ExecutableFolder().string()) + "hydrorun";
  std::vector<std::string> argv_text = {program,
                                        "-c", kExample + "/settings.xml",
                                        "-d", kExample + "/data/dataset.ini",
                                        "-L", scratch.path("logs"),
                                        "-O", scratch.path("out"),
                                        "--terrain-cache-folder=" + scratch.path("out"),
                                        "--calc-time=600",
                                        project};
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string home = scratch.path("home");
  std::vector<std::string> env_text = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                       "XDG_CONFIG_HOME=" + home + "/config", "LANG=C", "PATH=/usr/bin:/bin"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("LD_LIBRARY_PATH=", 0) == 0) env_text.push_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = scratch.path("console.txt");
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, scratch.root().c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DitchAndFallingRiverRun, RecordsAndOverlayComeBack) {
  ScratchFolder scratch;
  const int code = RunHydrorun(scratch, kData + "/ditch_falling_river.xml");
  const std::string log = ReadFile(scratch.path("logs/hydrorun.log"));
  ASSERT_EQ(code, 0) << log << ReadFile(scratch.path("console.txt"));
  EXPECT_EQ(log.find("Error:"), std::string::npos) << log;

  const OracleResult o = RunLogSetOracle(scratch.path("out/olinda"), false, "units");
  ASSERT_EQ(o.status, 0);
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
