// Loading and saving the project, and the run's last steps: project,
// calculation, save, with the exit code of each failure.
#include <stdlib.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "calc/conditions/project.h"
#include "calc/run/services/messages.h"
#include "calc/run/shell/project_file.h"
#include "calc/run/shell/run_services.h"
#include "calc/run/tests/entry_fixture.h"
#include "kernel/xml/xml_value_forms.h"

namespace project_file_test {

using namespace calc_test;

// Drives the program's entry point from a command line to an exit code and checks that code, the
// run log and the files left behind. Main builds the arguments, and the callback in scripted->run
// takes the place of the calculation, so a test can read or change the loaded project and choose
// success or failure. A test that runs the entry again first resets the application object and
// sets a new callback.
class ProjectFile : public EntryTest {
 protected:
  // The project path goes last, after the fixed options and whatever the test adds, so extra can
  // hold further options.
  int Main(const std::string& project, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-L", scratch.path("logs"), "-d", dataset, "-o", "run1", "-t", "60"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(project);
    return RunEntry(std::move(args));
  }
};

TEST_F(ProjectFile, LoadCalculateAndSave) {
  const std::string project = scratch.write("river.xml", "<Tidewell meshSize=\"100\" simTime=\"5000\"/>");
  const std::string saved = scratch.path("out/sub/saved.xml");
  float mesh = 0;
  // The file says 5000 and the callback sets 7000, so the second load can tell a saved change from
  // the original input.
  scripted->run = [&](CVelCalcApp&, CVelProject& p) {
    mesh = p.m_meshSize.value;
    p.m_simTime = 7000;
    return true;
  };
  // The test never creates out/sub, so success here also needs the save to make the missing
  // folders.
  EXPECT_EQ(Main(project, {"--save-project=" + saved}), 0);
  EXPECT_EQ(mesh, 100.0f);
  const std::string log = RunLog();
  EXPECT_NE(log.find("Load " + project + ".\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Save " + saved + ".\n"), std::string::npos) << log;

  // The saved file is a package: a zip archive of one entry named by the
  // package identifier.
  const std::string listing = scratch.path("listing.txt");
  // unzip -Z1 prints one entry name per line, so comparing the whole listing with a single name
  // also rules out extra entries.
  ASSERT_EQ(std::system(("unzip -Z1 '" + saved + "' > '" + listing + "' 2>&1").c_str()), 0) << ReadFile(listing);
  EXPECT_EQ(ReadFile(listing), Kelo::xml::guidText(VelProjectPackage().entryId) + "\n");

  // Loading it again gives the calculation's change back.
  TheCalcApp().ResetForTest();
  // Starts at 0 so that a callback that never runs fails the check for 7000.
  int64_t sim_time = 0;
  scripted->run = [&](CVelCalcApp&, CVelProject& p) {
    sim_time = p.m_simTime.value;
    return true;
  };
  EXPECT_EQ(Main(saved), 0);
  EXPECT_EQ(sim_time, 7000);
}

TEST_F(ProjectFile, FailuresAndTheirCodes) {
  const std::string good = scratch.write("good.xml", "<Tidewell/>");
  const std::string other_root = scratch.write("other.xml", "<Project/>");
  const std::string not_xml = scratch.write("bad.xml", "<Tidewell");
  // A regular file at this path makes blocker/sub impossible to create, whatever the user's
  // permissions.
  scratch.write("blocker", "a file where a folder should be");
  // A null calc means a calculation that succeeds, and an empty line means that only the exit code
  // is checked.
  struct Row {
    const char* edge;
    std::string project;
    std::vector<std::string> extra;
    std::function<bool(CVelCalcApp&, CVelProject&)> calc;
    int code;
    std::string line;
  };
  const Row rows[] = {
      {"missing project", scratch.path("none.xml"), {}, nullptr, exitLoadProject,
       "Error: Cannot read the project file " + scratch.path("none.xml") + ".\n"},
      {"missing project says so", scratch.path("none.xml"), {}, nullptr, exitLoadProject,
       "Error: There is no such file.\n"},
      {"not XML", not_xml, {}, nullptr, exitLoadProject,
       "Error: Cannot read the project file " + not_xml + ".\n"},
      {"other root", other_root, {}, nullptr, exitLoadProject,
       "Error: Cannot load the project file " + other_root + ". \n"},
      {"calculation fails", good, {}, [](CVelCalcApp&, CVelProject&) { return false; }, exitCalculationFailed, ""},
      {"calculation records its own code", good, {},
       [](CVelCalcApp&, CVelProject&) {
         // Returns false like the row above, yet the code recorded here must win over
         // exitCalculationFailed.
         SetExitCode(exitCalcLimit);
         return false;
       },
       exitCalcLimit, ""},
      {"output folder cannot be made", good, {"--save-project=" + scratch.path("blocker/sub/p.xml")}, nullptr,
       exitSaveProject, "Error: Cannot create the output folder " + scratch.path("blocker/sub") + ".\n"},
      {"calculation fails before the save", good, {"--save-project=" + scratch.path("o/p.xml")},
       [](CVelCalcApp&, CVelProject&) { return false; }, exitCalculationFailed, ""},
  };
  for (const Row& row : rows) {
    TheCalcApp().ResetForTest();
    scripted->run = row.calc ? row.calc : [](CVelCalcApp&, CVelProject&) { return true; };
    EXPECT_EQ(Main(row.project, row.extra), row.code) << row.edge;
    if (!row.line.empty()) {
      EXPECT_NE(RunLog().find(row.line), std::string::npos) << row.edge << "\n" << RunLog();
    }
  }
  // Only the last row names this path, so the file would exist only if the save ran after a failed
  // calculation.
  EXPECT_FALSE(std::filesystem::exists(scratch.path("o/p.xml")));
}

TEST_F(ProjectFile, AProjectThatDoesNotParseSaysWhere) {
  const std::string broken = scratch.write("broken.xml", "<Tidewell>\n  <conditions>\n</Tidewell>\n");
  EXPECT_EQ(Main(broken), exitLoadProject);
  // The parser's reason, line and column, and the file, as the settings
  // loader writes them.
  const std::regex where("Error: [^\n]+: 3: [0-9]+: " + broken + "\n");
  EXPECT_TRUE(std::regex_search(RunLog(), where)) << RunLog();
}
}  // namespace project_file_test
