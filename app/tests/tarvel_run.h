#pragma once
// The Tarvel program in a scratch install tree for tests
// (app/tests/tarvel_process.h): a failed test shows the program's output,
// and a sanitizer report in it fails the test. Beside it the helpers of
// the whole-program tests: commands, answering the program's dialogs, an
// X server without OpenGL, outside commands.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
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

#include "app/tests/tarvel_process.h"

namespace tarvel_test {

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

// A test's tree: when it goes, a sanitizer report in the program's output
// fails the test, and a test that failed meanwhile prints the output.
class install_tree : public plain_install_tree {
 public:
  using plain_install_tree::plain_install_tree;
  ~install_tree() {
    const std::string out = output();
    if (sanitizer_reported(out)) ADD_FAILURE() << "a sanitizer report in the program's output";
    if (failed_assertions() > m_failedBefore && !out.empty())
      std::fprintf(stderr, "--- the program's output (%s) ---\n%s--- end of the program's output ---\n",
                   t.at("out.log").c_str(), out.c_str());
  }

 private:
  int m_failedBefore = failed_assertions();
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
