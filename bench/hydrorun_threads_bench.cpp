// hydrorun end to end on a town-sized model: the Olinda example at a 25 m
// mesh (376 x 376 = 141,376 cells), 30 simulated minutes, the program run
// as a user runs it, its process held to 1, 2, 4 and 8 cores in turn. Each
// figure is printed beside the one-core time of the same run, with the
// targets, and the runs' results (the closing summary's volumes and largest
// depth) are compared: they must not depend on the number of cores.
//
// A first, short run builds the terrain cache that the timed runs load.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kExample = std::string(KELO_SOURCE_DIR) + "/examples/olinda";
constexpr int kMeshMetres = 25;
constexpr int kSeconds = 1800;

std::string Scratch() {
  static const std::string folder = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/hydrorun_threads_XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
  }();
  return folder;
}

// The cores the benchmark may use, in order.
std::vector<int> AllowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cores;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return cores;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cores.push_back(c);
  return cores;
}

// Runs hydrorun on the example held to the first `cores` allowed cores, its
// application log in `logs`; the exit code, or -1. `cpuSeconds` gets the
// processor time the program took.
int RunHydrorun(int cores, int seconds, const std::string& logs, double* cpuSeconds = nullptr) {
  const std::string out = Scratch() + "/out", home = Scratch() + "/home";
  std::filesystem::create_directories(logs);
  std::filesystem::create_directories(home);
  std::vector<std::string> args = {KELO_HYDRORUN,
                                   "-c",
                                   kExample + "/settings.xml",
                                   "-d",
                                   kExample + "/data/dataset.ini",
                                   "-L",
                                   logs,
                                   "-O",
                                   out,
                                   "--terrain-cache-folder=" + out,
                                   "-m",
                                   std::to_string(kMeshMetres),
                                   "-t",
                                   std::to_string(seconds),
                                   kExample + "/olinda.xml"};
  const std::vector<int> allowed = AllowedCores();
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int k = 0; k < cores && k < int(allowed.size()); ++k) CPU_SET(allowed[size_t(k)], &set);
    ::sched_setaffinity(0, sizeof set, &set);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(127);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage use {};
  if (::wait4(pid, &status, 0, &use) != pid) return -1;
  if (cpuSeconds)
    *cpuSeconds = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                  double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The results a run closes with: its summary's volumes and largest depth.
std::string Results(const std::string& logs) {
  std::ifstream in(logs + "/hydrorun.log");
  std::string line, kept;
  while (std::getline(in, line))
    for (const char* what : {"Summary: volumes", "Summary: largest plane depth", "Summary: deepest plane water"})
      if (const size_t at = line.find(what); at != std::string::npos) kept += line.substr(at) + "\n";
  return kept;
}

std::map<int, double> g_seconds;
std::map<int, std::string> g_results;

void BM_OlindaRun(benchmark::State& state) {
  const int cores = int(state.range(0));
  if (int(AllowedCores().size()) < cores) {
    state.SkipWithError("fewer cores than that");
    return;
  }
  static const bool cached = RunHydrorun(int(AllowedCores().size()), 60, Scratch() + "/logs-cache") == 0;
  if (!cached) {
    state.SkipWithError("hydrorun failed on the example (see the log in the scratch folder)");
    return;
  }
  const std::string logs = Scratch() + "/logs-" + std::to_string(cores);
  double cpu = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(logs);
    if (RunHydrorun(cores, kSeconds, logs, &cpu) != 0) {
      state.SkipWithError("hydrorun failed");
      return;
    }
  }
  g_results[cores] = Results(logs);
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1) state.counters["load"] = load[0];
  state.counters["cells"] = 376.0 * 376.0;
  // The program's processor time over its wall time: 1 is one core kept busy.
  state.counters["cores_busy"] = benchmark::Counter(cpu, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OlindaRun)
    ->ArgName("cores")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
        // The run's name ends "cores:N".
        const std::string& args = r.run_name.args;
        g_seconds[std::atoi(args.c_str() + args.find(':') + 1)] = r.GetAdjustedRealTime();
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintTargets() {
  const auto one = g_seconds.find(1);
  if (one == g_seconds.end() || one->second <= 0) return;
  std::printf("Olinda at %d m, %d s simulated: %.2f s on 1 core\n", kMeshMetres, kSeconds, one->second);
  const std::map<int, double> targets = {{2, 1.7}, {4, 3.0}, {8, 4.5}};
  for (const auto& [cores, target] : targets) {
    const auto t = g_seconds.find(cores);
    if (t == g_seconds.end() || t->second <= 0) continue;
    const double speedup = one->second / t->second;
    std::printf("  %d cores: %.2f s, speed-up %.2f (target at least %.1f)%s\n", cores, t->second, speedup, target,
                speedup < target ? "  (off target)" : "");
  }
  bool same = true;
  for (const auto& [cores, results] : g_results) same = same && !results.empty() && results == g_results.begin()->second;
  std::printf("  results the same on every core count: %s\n", same ? "yes" : "NO");
  if (!same)
    for (const auto& [cores, results] : g_results) std::printf("  %d cores:\n%s", cores, results.c_str());
  double load[3] = {0, 0, 0};
  if (::getloadavg(load, 3) == 3)
    std::printf("  machine load at the end: %.1f %.1f %.1f on %d cores\n", load[0], load[1], load[2],
                int(AllowedCores().size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintTargets();
  std::error_code ec;
  if (!Scratch().empty()) std::filesystem::remove_all(Scratch(), ec);
  return 0;
}
