#pragma once
// Runs the real Tarvel program of the build in a scratch install tree: a
// copy of the program and of the probe plug-in in bin/ with links to the
// libraries beside them (the program finds its libraries and its
// configuration from the folder it runs from), conf/ with the test's
// configuration and the shipped menu configuration, lang/ and data/ copied
// from the build's, and home, per-user, run-time and temporary folders of
// its own.
// The probe plug-in reports what it saw into probe.log (see the plug-in).
// The program's output goes with the tree. Free of the test framework, so
// that the start benchmark runs the program the same way; the tests take
// app/tests/tarvel_run.h, whose tree checks the program's output.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kernel/foundation/tests/sanitized_build.h"
#include "kernel/foundation/tests/temp_tree.h"

extern char** environ;

namespace tarvel_test {

namespace fs = std::filesystem;

inline std::string build_dir() { return KELO_BUILD_DIR; }

// A sanitizer build's program runs several times slower; the waits for it
// stretch by as much as the tests' time limits.
inline constexpr int wait_scale = kelo_test::k_sanitizer_slowdown;

// The scratch tree, without the checks a test's tree makes when it goes.
class plain_install_tree {
 public:
  // `settings` goes inside <settings>; `plugins` are the plug-in names.
  explicit plain_install_tree(const std::string& settings,
                              std::vector<std::string> plugins = {"std", "tarvelprobe"}, bool withDataset = true) {
    const auto copy = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    t.dir("bin");
    fs::copy_file(build_dir() + "/bin/Tarvel", t.at("bin/Tarvel"));
    // The program finds its libraries beside it: links to the build's.
    for (const auto& e : fs::directory_iterator(build_dir() + "/bin"))
      if (e.path().extension() == ".so") fs::create_symlink(e.path(), t.at("bin/" + e.path().filename().string()));
    fs::copy_file(KELO_PROBE_PLUGIN, t.at("bin/tarvelprobe64f.plg"));
    fs::copy(build_dir() + "/lang", t.at("lang"), copy);
    fs::copy(build_dir() + "/data", t.at("data"), copy);
    t.dir("conf");
    fs::copy_file(build_dir() + "/conf/Tarvel-menu.xml", t.at("conf/Tarvel-menu.xml"));
    for (const char* d : {"user/data", "user/config", "user/cache", "home", "tmp"}) t.dir(d);
    t.dir("run");
    ::chmod(t.at("run").c_str(), 0700);
    std::string list;
    for (const std::string& p : plugins) list += "<plugin>" + p + "</plugin>";
    config("<UILanguages>ENG</UILanguages>" +
               (withDataset ? "<dataset>" + t.at("data/dataset.ini") + "</dataset>" : std::string()) + settings,
           "<plugins>" + list + "</plugins>");
  }
  void config(const std::string& settings, const std::string& more) const {
    t.file("conf/Tarvel.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration><settings>" + settings +
                                  "</settings>" + more + "</configuration>\n");
  }
  std::string report() const { return t.exists("probe.log") ? t.read("probe.log") : std::string(); }
  // Tells the probe that the step may start (probe_plugin::told).
  void tell(const std::string& step) const { t.file("probe.log." + step, ""); }
  std::string output() const { return t.exists("out.log") ? t.read("out.log") : std::string(); }
  std::string socket() const { return t.at("run/Tarvel.dde"); }

  kelo_test::temp_tree t;
};

// The program running; killed when the object goes while it still runs.
class process {
 public:
  process(const plain_install_tree& tree, const std::vector<std::string>& args, std::vector<std::string> extraEnv = {})
      : m_tree(tree) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("XDG_", 0) == 0 || v.rfind("HOME=", 0) == 0 || v.rfind("TMPDIR=", 0) == 0 ||
          v.rfind("TARVEL_PROBE", 0) == 0)
        continue;
      // A variable among the extra ones (DISPLAY, HOME, ...) replaces the test's.
      const std::string name = v.substr(0, v.find('=') + 1);
      if (std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) { return x.rfind(name, 0) == 0; }))
        continue;
      env.push_back(v);
    }
    // The per-user folders are the tree's, whatever the caller's are: the
    // program makes its documents and cache folders there.
    if (std::none_of(extraEnv.begin(), extraEnv.end(), [](const std::string& x) { return x.rfind("HOME=", 0) == 0; }))
      env.push_back("HOME=" + tree.t.at("home"));
    env.push_back("XDG_DATA_HOME=" + tree.t.at("user/data"));
    env.push_back("XDG_CONFIG_HOME=" + tree.t.at("user/config"));
    env.push_back("XDG_CACHE_HOME=" + tree.t.at("user/cache"));
    env.push_back("XDG_RUNTIME_DIR=" + tree.t.at("run"));
    env.push_back("TMPDIR=" + tree.t.at("tmp"));
    env.push_back("TARVEL_PROBE_REPORT=" + tree.t.at("probe.log"));
    for (std::string& e : extraEnv) env.push_back(std::move(e));
    std::vector<std::string> argv{tree.t.at("bin/Tarvel")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    // Its output goes to out.log in the tree.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string log = tree.t.at("out.log");
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    if (posix_spawn(&m_pid, a[0], &files, nullptr, a.data(), e.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&files);
  }
  ~process() {
    if (m_pid > 0 && !m_done) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &m_status, 0);
    }
  }
  bool started() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }

  // Waits until the report holds `text`; false at the timeout or when the
  // program ended first.
  bool wait_report(const std::string& text, int ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * wait_scale);
    while (std::chrono::steady_clock::now() < end) {
      if (m_tree.report().find(text) != std::string::npos) return true;
      if (poll_exit()) return m_tree.report().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The exit: its code, 128 + the signal when one ended it, -1 at the timeout.
  int wait_exit(int ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * wait_scale);
    while (!poll_exit()) {
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
  }
  bool signaled() const { return m_done && WIFSIGNALED(m_status); }
  bool dumped_core() const { return m_done && WIFSIGNALED(m_status) && WCOREDUMP(m_status); }

 private:
  bool poll_exit() {
    if (m_done) return true;
    if (m_pid <= 0) return true;
    if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_done = true;
    return m_done;
  }
  const plain_install_tree& m_tree;
  pid_t m_pid = -1;
  int m_status = 0;
  bool m_done = false;
};

}  // namespace tarvel_test
