#pragma once
// Runs the real Tarvel program of the build in a scratch install tree: a
// copy of the program and of the probe plug-in in bin/ (the program finds
// its configuration beside the folder it runs from), conf/ with the test's
// configuration and the shipped menu configuration, lang/ and data/ copied
// from the build's, and per-user, run-time and temporary folders of its own.
// The probe plug-in reports what it saw into probe.log (see the plug-in).
// The program's output goes with the tree, so a test that failed shows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kernel/foundation/tests/sanitized_build.h"
#include "kernel/foundation/tests/temp_tree.h"

extern char** environ;

namespace tarvel_test {

namespace fs = std::filesystem;

inline std::string build_dir() { return KELO_BUILD_DIR; }

// A sanitizer build's program runs a few times slower; the waits for it
// stretch by this much (the test's time limit in CMake, kelo_test_timeout, by as much).
inline constexpr int wait_scale = kelo_test::k_sanitized_build ? 4 : 1;

// Failed assertions of the running test so far (none outside a test).
inline int failed_assertions() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return 0;
  int n = 0;
  for (int i = 0; i < test->result()->total_part_count(); ++i) n += test->result()->GetTestPartResult(i).failed();
  return n;
}

// A sanitizer build's report in the program's output: a test whose program
// exits non-zero on purpose would otherwise pass with one.
inline bool sanitizer_reported(const std::string& output) {
  for (const char* summary : {"SUMMARY: AddressSanitizer", "SUMMARY: LeakSanitizer", "SUMMARY: ThreadSanitizer",
                              "SUMMARY: UndefinedBehaviorSanitizer"})
    if (output.find(summary) != std::string::npos) return true;
  return false;
}

class install_tree {
 public:
  // `settings` goes inside <settings>; `plugins` are the plug-in names.
  explicit install_tree(const std::string& settings, std::vector<std::string> plugins = {"std", "tarvelprobe"},
                        bool withDataset = true) {
    const auto copy = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    t.dir("bin");
    fs::copy_file(build_dir() + "/bin/Tarvel", t.at("bin/Tarvel"));
    fs::copy_file(KELO_PROBE_PLUGIN, t.at("bin/tarvelprobe64f.plg"));
    fs::copy(build_dir() + "/lang", t.at("lang"), copy);
    fs::copy(build_dir() + "/data", t.at("data"), copy);
    t.dir("conf");
    fs::copy_file(build_dir() + "/conf/Tarvel-menu.xml", t.at("conf/Tarvel-menu.xml"));
    for (const char* d : {"user/data", "user/config", "tmp"}) t.dir(d);
    t.dir("run");
    ::chmod(t.at("run").c_str(), 0700);
    std::string list;
    for (const std::string& p : plugins) list += "<plugin>" + p + "</plugin>";
    config("<UILanguages>ENG</UILanguages>" +
               (withDataset ? "<dataset>" + t.at("data/dataset.ini") + "</dataset>" : std::string()) + settings,
           "<plugins>" + list + "</plugins>");
  }
  ~install_tree() {
    const std::string out = output();
    if (sanitizer_reported(out)) ADD_FAILURE() << "a sanitizer report in the program's output";
    if (failed_assertions() > m_failedBefore && !out.empty())
      std::fprintf(stderr, "--- the program's output (%s) ---\n%s--- end of the program's output ---\n",
                   t.at("out.log").c_str(), out.c_str());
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

 private:
  int m_failedBefore = failed_assertions();
};

// The program running; killed when the object goes while it still runs.
class process {
 public:
  process(const install_tree& tree, const std::vector<std::string>& args, std::vector<std::string> extraEnv = {})
      : m_tree(tree) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("XDG_", 0) == 0 || v.rfind("TMPDIR=", 0) == 0 || v.rfind("TARVEL_PROBE", 0) == 0) continue;
      // A variable among the extra ones (DISPLAY, HOME, ...) replaces the test's.
      const std::string name = v.substr(0, v.find('=') + 1);
      if (std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) { return x.rfind(name, 0) == 0; }))
        continue;
      env.push_back(v);
    }
    env.push_back("XDG_DATA_HOME=" + tree.t.at("user/data"));
    env.push_back("XDG_CONFIG_HOME=" + tree.t.at("user/config"));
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
  const install_tree& m_tree;
  pid_t m_pid = -1;
  int m_status = 0;
  bool m_done = false;
};

// Runs a command line; its exit code.
inline int run(const std::string& command);
inline std::string output_of(const std::string& command);

// Answers the message boxes and dialogs the program shows, as a person
// would: each new dialog window of the process gets the focus and the key
// press. Returns how many it answered by the time the program ended (or
// the timeout passed). `display` is the X display to look on ("" for the
// test's).
inline int answer_boxes(process& p, const std::string& key, const std::string& display = "", int ms = 20000);
inline int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first line of a command's output.
inline std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

inline int answer_boxes(process& p, const std::string& key, const std::string& display, int ms) {
  const std::string env = display.empty() ? std::string() : "DISPLAY=" + display + " ";
  std::vector<std::string> answered;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * wait_scale);
  while (std::chrono::steady_clock::now() < end) {
    if (p.wait_exit(0) != -1) break;
    std::string windows = output_of(env + "timeout 5 xdotool search --onlyvisible --classname '^Tarvel$' 2>/dev/null");
    std::size_t start = 0;
    while (start < windows.size()) {
      std::size_t nl = windows.find('\n', start);
      if (nl == std::string::npos) nl = windows.size();
      const std::string w = windows.substr(start, nl - start);
      start = nl + 1;
      if (w.empty() || std::find(answered.begin(), answered.end(), w) != answered.end()) continue;
      const std::string props = output_of(env + "xprop -id " + w + " _NET_WM_PID _NET_WM_WINDOW_TYPE 2>/dev/null | tr '\\n' ' '");
      if (props.find("= " + std::to_string(p.pid()) + " ") == std::string::npos ||
          props.find("_NET_WM_WINDOW_TYPE_DIALOG") == std::string::npos)
        continue;
      // Drawn and ready for keys before the press.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      run(env + "timeout 5 xdotool windowfocus --sync " + w + " key " + key + " 2>/dev/null");
      answered.push_back(w);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return int(answered.size());
}

// An X server of its own without the OpenGL extension; its display name.
class server_without_gl {
 public:
  server_without_gl() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv{"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                  "-extension", "GLX"};
    std::vector<char*> a;
    for (std::string& x : argv) a.push_back(x.data());
    a.push_back(nullptr);
    if (posix_spawn(&m_pid, a[0], nullptr, nullptr, a.data(), environ) != 0) m_pid = -1;
    ::close(fds[1]);
    char buf[32] = {};
    const ssize_t n = m_pid > 0 ? ::read(fds[0], buf, sizeof buf - 1) : 0;
    ::close(fds[0]);
    if (n > 0) m_display = ":" + std::to_string(std::atoi(buf));
  }
  ~server_without_gl() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  const std::string& display() const { return m_display; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

// A program of the desktop started for the test (window manager, session
// bus), with its output discarded, so that programs it starts in turn hold
// none of the test's; ended with the test.
class helper_process {
 public:
  explicit helper_process(std::vector<std::string> argv, int outputFd = -1) {
    std::vector<char*> a;
    for (std::string& x : argv) a.push_back(x.data());
    a.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0)
      posix_spawn_file_actions_adddup2(&files, outputFd, 1);
    else
      posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&m_pid, a[0], &files, nullptr, a.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&files);
  }
  ~helper_process() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
  bool started() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
};

// The window manager on the test's display, there once it has taken the
// screen (dialogs, focus and maximising behave as on a desktop).
class window_manager {
 public:
  window_manager() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10 * wait_scale);
    while (std::chrono::steady_clock::now() < end &&
           output_of("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

 private:
  helper_process m_openbox{{"/usr/bin/openbox", "--sm-disable"}};
};

// A session bus of the test's own, for the accessibility bus the toolkit
// starts on it; its address, empty when it did not start.
class session_bus {
 public:
  session_bus() {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_daemon = std::make_unique<helper_process>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, fds[1]);
    ::close(fds[1]);
    std::string line;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    m_address = line;
  }
  const std::string& address() const { return m_address; }

 private:
  std::unique_ptr<helper_process> m_daemon;
  std::string m_address;
};

#ifdef KELO_DDE_CLIENT
// Sends an outside command with the test client; true when a module took it.
inline bool dde(const install_tree& tree, const std::string& command) {
  return run("timeout 10 '" + std::string(KELO_DDE_CLIENT) + "' '" + tree.socket() + "' system '" + command + "'") == 0;
}
#endif

}  // namespace tarvel_test
