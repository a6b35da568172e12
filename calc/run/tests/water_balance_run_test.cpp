// The balance of whole runs of hydrorun: water that crosses a levee breach
// either way is neither made nor lost on the way.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "calc/run/tests/example_run.h"
#include "calc/run/tests/run_fixture.h"

namespace water_balance_run_test {

using namespace calc_test;

namespace {

// A volume of the summary's volume line ("rain 12.5, inflow ...").
double SummaryVolume(const std::string& console, const std::string& name) {
  const size_t line = console.find("Summary: volumes (m3):");
  if (line == std::string::npos) return NAN;
  const size_t at = console.find(" " + name + " ", line);
  if (at == std::string::npos) return NAN;
  return std::stod(console.substr(at + name.size() + 2));
}

// The example with these replacements, run for `seconds`: its console.
std::string RunEdited(const ScratchFolder& scratch, const std::vector<std::pair<std::string, std::string>>& edits,
                      int seconds) {
  std::string project = ReadFile(kExample + "/olinda.xml");
  for (const auto& [from, to] : edits) {
    const size_t at = project.find(from);
    if (at == std::string::npos) return "no " + from + " in the example";
    project.replace(at, from.size(), to);
  }
  const int code = RunOnExample(scratch, scratch.write("olinda.xml", project), seconds);
  return "exit " + std::to_string(code) + "\n" + ReadFile(scratch.path("console.txt"));
}

// With the breach lowered to a 7.5 m crest the rain gathered behind the levee
// drains back into the river through a two-way breach; a one-way breach lets
// nothing back. The balance error of either is that of the same run without
// a breach: the water the plane gives the river is the water the river gets.
TEST(WaterBalance, ABreachPassesWaterBothWaysWithoutMakingAny) {
  const std::pair<std::string, std::string> lowered{"wlev=\"9\" leveeGlev=\"2 0 12 600 9\"",
                                                   "wlev=\"7\" leveeGlev=\"2 0 12 600 7.5\""};
  const size_t open = ReadFile(kExample + "/olinda.xml").find("<riverBreaches>");
  const size_t close = ReadFile(kExample + "/olinda.xml").find("</riverBreaches>");
  ASSERT_NE(open, std::string::npos);
  const std::string breaches = ReadFile(kExample + "/olinda.xml").substr(open, close + 16 - open);
  struct Row {
    const char* edge;
    std::vector<std::pair<std::string, std::string>> edits;
  };
  const Row rows[] = {
      {"no breach", {{breaches, ""}}},
      {"one-way", {lowered}},
      {"two-way", {lowered, {"notOneway=\"False\"", "notOneway=\"True\""}}},
  };
  double errors[3] = {}, storages[3] = {};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(rows[k].edge);
    ScratchFolder scratch;
    const std::string console = RunEdited(scratch, rows[k].edits, 10800);
    ASSERT_EQ(console.rfind("exit 0", 0), 0u) << console;
    errors[k] = SummaryVolume(console, "error");
    storages[k] = SummaryVolume(console, "storages");
    ASSERT_FALSE(std::isnan(errors[k])) << console;
  }
  // The two-way breach returns some thousand cubic metres to the river,
  // which runs into the dam.
  EXPECT_GT(storages[2] - storages[1], 1000);
  EXPECT_NEAR(errors[1], errors[0], 2.0);
  EXPECT_NEAR(errors[2], errors[0], 2.0);
}

}  // namespace

}  // namespace water_balance_run_test
