#pragma once
// Runs the built hydrorun in a scratch folder, on the Olinda example or on
// settings of a test's own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/run/tests/child_environment.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/xml/path_conf.h"

namespace calc_test {

inline const std::string kExample = std::string(KELO_TEST_DATA_DIR) + "/../../../../examples/olinda";

// Writes `name`.asc with the example's UTM projection beside it and makes
// its tiles and dataset (data/dataset.ini) with the built tile maker.
inline void MakeTilesOf(const ScratchFolder& scratch, const std::string& name, const std::string& grid) {
  scratch.write(name + ".asc", grid);
  std::filesystem::copy_file(kExample + "/olinda_90m_utm25s.prj", scratch.path(name + ".prj"));
  const std::string tiles = N(Kelo::CPathConf::ExecutableFolder().string()) + "make_dem_tiles";
  ASSERT_EQ(std::system(("'" + tiles + "' '" + scratch.path(name + ".asc") + "' '" + scratch.path("data") +
                         "' > /dev/null")
                            .c_str()),
            0);
}

// Starts hydrorun with these arguments (the program itself is added) in the
// scratch folder, with a home of its own and the console in "console.txt";
// `extraEnv` adds variables such as TZ, `prefix` runs it under another
// program (e.g. taskset); a `console` descriptor takes the output in place
// of "console.txt" (which then gets the errors only). The process id, or -1
// when it could not start.
inline pid_t SpawnHydrorun(const ScratchFolder& scratch, const std::vector<std::string>& args,
                           const std::vector<std::string>& prefix = {}, const std::vector<std::string>& extraEnv = {},
                           int console = -1) {
  std::vector<std::string> argv_text = prefix;
  argv_text.push_back(N(Kelo::CPathConf::ExecutableFolder().string()) + "hydrorun");
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string home = scratch.path("home");
  std::vector<std::string> env_text = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                       "XDG_CONFIG_HOME=" + home + "/config", "LANG=C", "PATH=/usr/bin:/bin"};
  env_text.insert(env_text.end(), extraEnv.begin(), extraEnv.end());
  hydrorun_test::keep_from_environment(env_text);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = scratch.path("console.txt");
  if (console >= 0) {
    posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, console, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  posix_spawn_file_actions_addchdir_np(&actions, scratch.root().c_str());
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Runs hydrorun as SpawnHydrorun starts it: the exit code, or -1 when the
// program could not be started or did not exit.
inline int RunHydrorun(const ScratchFolder& scratch, const std::vector<std::string>& args,
                       const std::vector<std::string>& prefix = {}, const std::vector<std::string>& extraEnv = {}) {
  const pid_t pid = SpawnHydrorun(scratch, args, prefix, extraEnv);
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The arguments of a run on the example: logs in "logs", results and
// terrain cache in "out". `extra` are further options, given before the
// project.
inline std::vector<std::string> ExampleArgs(const ScratchFolder& scratch, const std::string& project,
                                            int calcSeconds, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"-c", kExample + "/settings.xml", "-d", kExample + "/data/dataset.ini",
                                   "-L", scratch.path("logs"), "-O", scratch.path("out"),
                                   "--terrain-cache-folder=" + scratch.path("out"),
                                   "--calc-time=" + std::to_string(calcSeconds)};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(project);
  return args;
}

// A volume of one of the summary's lines, the volume line ("rain 12.5,
// inflow ...") unless another is named by its start; NaN without it.
inline double SummaryVolume(const std::string& console, const std::string& name,
                            const std::string& start = "Summary: volumes (m3):") {
  const size_t line = console.find(start);
  if (line == std::string::npos) return NAN;
  const size_t at = console.find(" " + name + " ", line);
  if (at == std::string::npos) return NAN;
  return std::stod(console.substr(at + name.size() + 2));
}

// Runs hydrorun on the example (see ExampleArgs).
inline int RunOnExample(const ScratchFolder& scratch, const std::string& project, int calcSeconds = 600,
                        const std::vector<std::string>& prefix = {}, const std::vector<std::string>& extra = {}) {
  return RunHydrorun(scratch, ExampleArgs(scratch, project, calcSeconds, extra), prefix);
}

}  // namespace calc_test
