// The built hydrorun run as a process: exit codes and console output for a
// table of command lines.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "calc/run/tests/child_environment.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/xml/path_conf.h"

namespace process_test {


using namespace calc_test;

struct Outcome {
  int code = -1;
  std::string out, err, log;
};

class Process : public ::testing::Test {
 protected:
  // Runs hydrorun (beside this test program) with a home of its own.
  Outcome Run(const std::vector<std::string>& args, const std::string& lang = "C") {
    const std::string program = N(Kelo::CPathConf::ExecutableFolder().string()) + "hydrorun";
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string home = scratch.path("home");
    std::vector<std::string> env_text = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                         "XDG_CONFIG_HOME=" + home + "/config", "LANG=" + lang, "PATH=/usr/bin:/bin"};
    hydrorun_test::keep_from_environment(env_text);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = scratch.path("out.txt"), err = scratch.path("err.txt");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, scratch.root().c_str());
    pid_t pid = 0;
    Outcome o;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) return o;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = ReadFile(out);
    o.err = ReadFile(err);
    return o;
  }
  std::string Settings(const std::string& name, const std::string& body) {
    return scratch.write(name, "<?xml version=\"1.0\"?>\n<TidewellSettings><settings>" + body +
                                   "</settings></TidewellSettings>\n");
  }

  ScratchFolder scratch;
};

TEST_F(Process, ExitCodesAndConsoleOutput) {
  const std::string complete = Settings("complete.xml",
                                        "<dataSet>/d/set.db</dataSet><projectFileName>/p/river.xml</projectFileName>"
                                        "<simLogFileName>run1</simLogFileName><calcTime>60</calcTime>");
  const std::string broken = scratch.write("broken.xml", "not a settings file");
  struct Row {
    const char* edge;
    std::vector<std::string> args;
    int code;
    char stream;  // where the text is expected: 'o' standard output, 'e' error stream
    const char* text;
    int times = 0;  // how often the text is there, when it matters
  };
  const Row rows[] = {
      {"no arguments", {}, 6, 'o', "The dataset file name is not specified."},
      {"version", {"--version"}, 4, 'o', "Build "},
      {"help", {"--help"}, 4, 'e', "--terrain-resolution-x"},
      {"short help", {"-h"}, 4, 'e', "Usage: hydrorun [options] [project-file]"},
      {"unknown option", {"--no-such-option"}, 4, 'e', "unrecognized option"},
      {"missing argument", {"-d"}, 4, 'e', "requires an argument"},
      // The first settings file would end the run with 5; only the second is read.
      {"two settings files", {"-c", broken, "--config-file=" + complete}, 7, 'o', "Cannot load the dataset"},
      {"second settings file broken", {"-c", complete, "--config-file=" + broken}, 5, 'o', "broken.xml"},
      {"settings file missing", {"-c", scratch.path("none.xml")}, 5, 'o',
       "none.xml: there is no such file.", 1},
      // A value the file gives that does not read stops the run before it computes.
      {"mistyped mesh size", {"-c", Settings("typo.xml", "<meshSize>10O</meshSize>")}, 5, 'o',
       "typo.xml: <settings><meshSize> \"10O\" is not a value this setting can hold.", 1},
      {"settings file cut short", {"-c", scratch.write("cut.xml", "<TidewellSettings><settings><dataSet>")}, 5, 'o',
       ": 1: ", 1},
      {"usage names the exit codes", {"--help"}, 4, 'e', "20 interrupted"},
      {"usage says the project comes last", {"-h"}, 4, 'e', "The project file comes\nlast"},
      // Values the settings cannot hold are said once, with what is done.
      {"calculation time too long", {"-c", complete, "-t", "21601"}, 7, 'o',
       "The calculation time 21601 s is above the longest there is: the run calculates 21600 s.", 1},
      {"output interval 0", {"-c", complete, "-I", "0"}, 7, 'o',
       "The output interval 0 s is outside 1 to 600 s: the run writes every 1 s.", 1},
      {"calculation time between outputs", {"-c", complete, "-t", "10000", "-I", "300"}, 7, 'o',
       "the run ends with the output at 10200 s.", 1},
      {"time step 1e-6", {"--timestep=1e-6"}, 4, 'o', "The time step is not valid"},
      {"time step 1e-5", {"--timestep=1e-5"}, 6, 'o', "is not specified"},
      {"option after the project", {"-c", complete, "/p/river.xml", "--mesh-size=100"}, 4, 'o', "Too many arguments."},
      {"bad handle", {"--abort-event-handle=xyz"}, 4, 'e', "Invalid abort event: xyz"},
      {"resolution fails", {"-c", complete, "-m", "75"}, 6, 'o', "The mesh size is not valid"},
      {"argument not UTF-8", {"-c", "\xff\xfe.xml"}, 5, 'o', ".xml"},
  };
  for (const Row& row : rows) {
    const Outcome o = Run(row.args);
    EXPECT_EQ(o.code, row.code) << row.edge << "\nout: " << o.out << "\nerr: " << o.err;
    const std::string& stream = row.stream == 'o' ? o.out : o.err;
    EXPECT_NE(stream.find(row.text), std::string::npos) << row.edge << "\nout: " << o.out << "\nerr: " << o.err;
    if (row.times) {
      int seen = 0;
      for (size_t at = 0; (at = stream.find(row.text, at)) != std::string::npos; ++at) ++seen;
      EXPECT_EQ(seen, row.times) << row.edge << "\n" << stream;
    }
    // No line of the kernel's loaders, no Windows paths.
    EXPECT_EQ(o.out.find("loadXml"), std::string::npos) << row.edge << "\n" << o.out;
    EXPECT_EQ(o.out.find('\\'), std::string::npos) << row.edge << "\n" << o.out;
  }
}

TEST_F(Process, AnotherLanguageFallsBackToTheSharedTexts) {
  // No Japanese texts are shipped; the copy in conf/ stands in.
  const Outcome o = Run({"--help"}, "ja_JP.UTF-8");
  EXPECT_EQ(o.code, 4);
  EXPECT_NE(o.err.find("Usage: hydrorun [options] [project-file]"), std::string::npos) << o.err;
}

TEST_F(Process, LogFileOfARun) {
  const std::string logs = scratch.path("logs");
  const Outcome o = Run({"-L", logs, "-d", "/d/set.db", "-o", "run1", "-t", "60", "/p/river.xml"});
  EXPECT_EQ(o.code, 7);
  const std::string log = ReadFile(logs + "/hydrorun.log");
  EXPECT_NE(log.find("hydrorun start."), std::string::npos) << log;
  // Paths are written with the platform's separators.
  EXPECT_NE(log.find("Load /d/set.db."), std::string::npos) << log;
  EXPECT_NE(log.find("Cannot load the dataset /d/set.db."), std::string::npos) << log;
  EXPECT_EQ(log.find('\\'), std::string::npos) << log;
  EXPECT_NE(log.find("hydrorun terminated."), std::string::npos) << log;
  // Start and end lines are written with the console echo off.
  EXPECT_EQ(o.err.find("hydrorun start."), std::string::npos) << o.err;
  EXPECT_EQ(o.out.find("hydrorun start."), std::string::npos) << o.out;

  // Without a prefix every run begins the file anew.
  EXPECT_EQ(Run({"-L", logs, "-d", "/d/other.db", "-o", "run1", "-t", "60", "/p/river.xml"}).code, 7);
  const std::string second = ReadFile(logs + "/hydrorun.log");
  EXPECT_EQ(second.find("set.db"), std::string::npos) << second;
  EXPECT_NE(second.find("other.db"), std::string::npos) << second;

  // A file named as the log folder: the run goes on and says why it keeps
  // no log.
  const std::string file = scratch.write("not-a-folder", "");
  const Outcome without = Run({"-L", file, "-d", "/d/set.db", "-o", "run1", "-t", "60", "/p/river.xml"});
  EXPECT_EQ(without.code, 7);
  EXPECT_NE((without.out + without.err)
                .find("The application log cannot be kept in " + file +
                      ": it is not a folder, or the folder cannot be made. The run goes on without it."),
            std::string::npos)
      << without.out << without.err;
}

TEST_F(Process, DailyLogFilesAndTheirPurge) {
  // With a prefix the log is one file per day; old dated files are purged
  // only when "appLogPurgeDays" is positive.
  const std::string logs = scratch.path("daily");
  const std::string old_file = scratch.write("daily/hr20200101.log", "old\n");
  EXPECT_EQ(Run({"-L", logs, "-l", "hr", "-t", "60"}).code, 6);
  int dated = 0;
  for (const auto& entry : std::filesystem::directory_iterator(logs))
    if (entry.path().filename().string().rfind("hr", 0) == 0) ++dated;
  EXPECT_EQ(dated, 2);  // today's and the old one, kept by the default -1
  EXPECT_TRUE(std::filesystem::exists(old_file));

  const std::string purge = Settings("purge.xml", "<appLogPurgeDays>1</appLogPurgeDays>");
  EXPECT_EQ(Run({"-c", purge, "-L", logs, "-l", "hr", "-t", "60"}).code, 6);
  EXPECT_FALSE(std::filesystem::exists(old_file));
}

TEST_F(Process, WithoutItsTextsTheRunEndsWithCode2) {
  // A copy of the program with neither conf/ nor lang/ beside its folder.
  const std::string bin = scratch.path("app/bin");
  std::filesystem::create_directories(bin);
  const std::string here = N(Kelo::CPathConf::ExecutableFolder().string());
  for (const char* file : {"hydrorun", "libkelobase.so", "libFlowcore.so"})
    std::filesystem::copy_file(here + file, bin + "/" + file);
  const std::string program = bin + "/hydrorun";
  const std::string cmd = "env -i HOME='" + scratch.path("home") + "' LD_LIBRARY_PATH='" + bin + "' '" + program +
                          "' --version > '" + scratch.path("o.txt") + "' 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2) << ReadFile(scratch.path("o.txt"));
}

}  // namespace process_test
