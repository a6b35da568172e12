#pragma once
// The Tarvel program in a scratch install tree for tests
// (app/tests/tarvel_process.h): a failed test shows the program's output,
// and a sanitizer report in it fails the test. Beside it the helpers of
// the whole-program tests: commands, plug-ins, answering the program's
// dialogs, finding windows by title, an X server without OpenGL, outside
// commands.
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
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/tests/tarvel_process.h"
#include "kernel/foundation/tests/screenshot_folder.h"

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

// True once `ready()` is, asked every `pause_ms` for up to `ms` (stretched
// as the build's waits are); false when the time ran out first.
template <class Ready>
bool poll_until(int ms, int pause_ms, Ready ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * wait_scale);
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  }
}

// Sends a probe plug-in a command (a line added to its command file) and
// waits for its next answer line starting with `prefix` in the tree's
// report; the line, or empty when none came within `ms` or the program ended.
inline std::string ask_probe(const plain_install_tree& tree, const std::string& commands, process& p,
                             const std::string& command, const std::string& prefix, int ms = 10000) {
  const auto count = [&] {
    std::size_t n = 0;
    const std::string r = tree.report();
    for (std::size_t at = r.find(prefix); at != std::string::npos; at = r.find(prefix, at + 1)) ++n;
    return n;
  };
  const std::size_t before = count();
  std::ofstream(commands, std::ios::app) << command << "\n";
  if (!poll_until(ms, 30, [&] { return count() > before || p.wait_exit(0) != -1; }) || count() <= before) return {};
  const std::string r = tree.report();
  const std::size_t at = r.rfind(prefix);
  return r.substr(at, r.find('\n', at) - at);
}

// Runs a command line; its exit code.
inline int run(const std::string& command);
inline std::string output_of(const std::string& command);

// Answers the message boxes and dialogs the program shows, as a person
// would: each new dialog window of the process gets the focus and the key
// press. Returns how many it answered by the time the program ended (or
// the timeout passed). `display` is the X display to look on ("" for the
// test's).
inline int answer_boxes(process& p, const std::string& key, const std::string& display = "", int ms = 20000);

// The visible windows on the test's display whose title matches `title` (a
// regular expression, as xdotool takes it, matched whole).
inline std::vector<std::string> windows_titled(const std::string& title);
// The first of them other than `other`, looked for up to `ms`; empty when
// none came.
inline std::string window_titled(const std::string& title, const std::string& other = "", int ms = 10000);
// True once no visible window has the title (within `ms`).
inline bool window_gone(const std::string& title, int ms = 10000);

// True once the window is no longer shown (within `ms`).
inline bool window_closed(const std::string& window, int ms = 10000);

// A window with the title that was not among `before` (a box the program
// opened: a tool tip or a menu that came with it has no such title); empty
// when none came.
inline std::string new_window_titled(const std::string& title, const std::vector<std::string>& before,
                                     int ms = 10000);

// Presses the key on the window, and again while it stays: a key sent while
// a loaded program is still mapping or focusing the window is lost. True
// once the window is gone.
inline bool press_until_closed(const std::string& window, const std::string& key, int ms = 10000);

// The visible windows of the program (frames, dialogs, open menus) on the
// display `env` names ("DISPLAY=:n ", "" for the test's).
inline std::vector<std::string> program_windows(const std::string& env = "");
// A visible window of the program on the test's display that is not among
// `before` (a menu or a dialog it opened), looked for up to `ms`; empty when
// none came.
inline std::string new_program_window(const std::vector<std::string>& before, int ms = 10000);

// Chooses an entry of the frame's menu bar as a person does: a click on the
// menu's title at `x` on the bar (frame coordinates), then, once the menu
// shows (it takes the keyboard then), the keys that move to the entry and
// Return. Fails when no menu showed or a menu stayed open.
inline ::testing::AssertionResult choose_from_menu(const std::string& frame, int x, const std::string& moves);

// The screen kept as <name> in the test's screenshots
// (kelo_test::screenshot_folder) once two looks in a row agree (a repaint
// may still be on its way; 10 s at most); the file, empty when the screen
// could not be read.
inline std::string steady_screenshot(const std::string& name);

// Plug-ins built beside the program, copied into the tree's bin/ where the
// program loads them by name (<name>64f.plg): pairs of name and built file.
inline void add_plugins(const plain_install_tree& tree,
                        std::initializer_list<std::pair<std::string, std::string>> plugins);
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

// Whether the X window is mapped and viewable; `env` names its display.
inline bool window_viewable(const std::string& env, const std::string& window) {
  return output_of(env + "xwininfo -id " + window + " 2>/dev/null | grep -c IsViewable") == "1";
}

inline int answer_boxes(process& p, const std::string& key, const std::string& display, int ms) {
  const std::string env = display.empty() ? std::string() : "DISPLAY=" + display + " ";
  std::vector<std::string> answered;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * wait_scale);
  while (std::chrono::steady_clock::now() < end) {
    if (p.wait_exit(0) != -1) break;
    for (const std::string& w : program_windows(env)) {
      if (std::find(answered.begin(), answered.end(), w) != answered.end()) continue;
      const std::string props = output_of(env + "xprop -id " + w + " _NET_WM_PID _NET_WM_WINDOW_TYPE 2>/dev/null | tr '\\n' ' '");
      if (props.find("= " + std::to_string(p.pid()) + " ") == std::string::npos ||
          props.find("_NET_WM_WINDOW_TYPE_DIALOG") == std::string::npos)
        continue;
      answered.push_back(w);
      // A key that comes before the box takes keys is lost: it is pressed
      // again while the box stays.
      while (std::chrono::steady_clock::now() < end) {
        run(env + "timeout 5 xdotool windowfocus --sync " + w + " key " + key + " 2>/dev/null");
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000 * wait_scale);
        while (std::chrono::steady_clock::now() < next && p.wait_exit(0) == -1 && window_viewable(env, w))
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (p.wait_exit(0) != -1 || !window_viewable(env, w)) break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return int(answered.size());
}

// The words of a command's whole output.
inline std::vector<std::string> words_of(const std::string& command) {
  std::vector<std::string> out;
  std::istringstream found(output_of(command + " | tr '\\n' ' '"));
  for (std::string w; found >> w;) out.push_back(w);
  return out;
}

inline std::vector<std::string> windows_titled(const std::string& title) {
  return words_of("timeout 5 xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
}

inline bool window_closed(const std::string& window, int ms) {
  return poll_until(ms, 50, [&] { return !window_viewable("", window); });
}

inline bool press_until_closed(const std::string& window, const std::string& key, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * wait_scale);
  do {
    run("timeout 5 xdotool windowfocus --sync " + window + " key " + key + " 2>/dev/null");
    if (window_closed(window, 2000)) return true;
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

inline std::vector<std::string> program_windows(const std::string& env) {
  return words_of(env + "timeout 5 xdotool search --onlyvisible --classname '^Tarvel$' 2>/dev/null");
}

inline std::string new_program_window(const std::vector<std::string>& before, int ms) {
  std::string found;
  poll_until(ms, 20, [&] {
    for (const std::string& w : program_windows())
      if (std::find(before.begin(), before.end(), w) == before.end()) {
        found = w;
        return true;
      }
    return false;
  });
  return found;
}

inline std::string window_titled(const std::string& title, const std::string& other, int ms) {
  std::string found;
  poll_until(ms, 100, [&] {
    for (const std::string& w : windows_titled(title))
      if (w != other) {
        found = w;
        return true;
      }
    return false;
  });
  return found;
}

inline std::string new_window_titled(const std::string& title, const std::vector<std::string>& before, int ms) {
  std::string found;
  poll_until(ms, 50, [&] {
    for (const std::string& w : windows_titled(title))
      if (std::find(before.begin(), before.end(), w) == before.end()) {
        found = w;
        return true;
      }
    return false;
  });
  return found;
}

inline bool window_gone(const std::string& title, int ms) {
  return poll_until(ms, 100, [&] { return windows_titled(title).empty(); });
}

inline ::testing::AssertionResult choose_from_menu(const std::string& frame, int x, const std::string& moves) {
  const std::vector<std::string> before = program_windows();
  // The menus are the new windows that no window manager manages (popups).
  // A window missing from the search before the click is no menu: right
  // after a dialog had closed, the frame itself was once left out and then
  // taken for a menu that stayed open.
  const auto new_menus = [&before] {
    std::vector<std::string> menus;
    for (const std::string& w : program_windows())
      if (std::find(before.begin(), before.end(), w) == before.end() &&
          output_of("timeout 5 xwininfo -id " + w + " 2>/dev/null").find("Override Redirect State: yes") !=
              std::string::npos)
        menus.push_back(w);
    return menus;
  };
  run("timeout 10 xdotool mousemove --window " + frame + " " + std::to_string(x) + " 12 click 1 2>/dev/null");
  if (!poll_until(10000, 20, [&] { return !new_menus().empty(); }))
    return ::testing::AssertionFailure() << "no menu showed";
  // Paced: a submenu opened by a key takes the keys after it once it shows.
  run("timeout 10 xdotool key --delay 150 " + moves + " 2>/dev/null");
  const std::vector<std::string> menus = new_menus();
  run("timeout 10 xdotool key Return 2>/dev/null");
  // Until the menus have closed: they bear the program's name as their
  // title, and a loaded program keeps them open a while, where they would
  // be taken for the box the entry opens. On a loaded machine a file
  // chooser being built has kept a menu up for more than ten seconds.
  for (const std::string& m : menus)
    if (!window_closed(m, 30000))
      return ::testing::AssertionFailure() << "a menu stayed open after " << moves << " Return";
  return ::testing::AssertionSuccess();
}

inline std::string steady_screenshot(const std::string& name) {
  const std::string file = kelo_test::screenshot_folder() + "/" + name, last = file + ".last.png";
  const auto shoot = [&] { return run("import -window root '" + file + "' 2>/dev/null") == 0; };
  if (!shoot()) return std::string();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(10000 * wait_scale);
  while (std::chrono::steady_clock::now() < end) {
    fs::rename(file, last);
    if (!shoot()) return std::string();
    // ImageMagick's count of differing pixels: status 0 when there are none.
    if (run("compare -metric AE '" + last + "' '" + file + "' null: 2>/dev/null") == 0) break;
  }
  fs::remove(last);
  return file;
}

inline void add_plugins(const plain_install_tree& tree,
                        std::initializer_list<std::pair<std::string, std::string>> plugins) {
  for (const auto& [name, built] : plugins)
    fs::copy_file(built, tree.t.at("bin/" + name + "64f.plg"), fs::copy_options::overwrite_existing);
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
    if (m_pid <= 0 || m_ended) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
  bool started() const { return m_pid > 0; }
  // True once it has ended (it is then waited for).
  bool ended() {
    if (!m_ended && m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_ended = true;
    return m_ended;
  }

 private:
  pid_t m_pid = -1;
  bool m_ended = false;
};

// The window manager on the test's display, there once it has taken the
// screen (dialogs, focus and maximising behave as on a desktop). A test
// asserts ready(), which says why when it is not. Now and then openbox ends
// at once on a server that has just started: it is started again then.
class window_manager {
 public:
  window_manager() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10 * wait_scale);
    for (m_starts = 1; m_starts <= 3; ++m_starts) {
      m_openbox = std::make_unique<helper_process>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"});
      while (m_openbox->started() && !m_openbox->ended()) {
        // It names its check window on the root window once it has the screen.
        if (output_of("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos) {
          m_ready = true;
          return;
        }
        if (std::chrono::steady_clock::now() >= end) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (!m_openbox->started()) return;
    }
    m_starts = 3;
  }
  ::testing::AssertionResult ready() {
    if (m_ready) return ::testing::AssertionSuccess();
    if (!m_openbox->started()) return ::testing::AssertionFailure() << "the window manager (openbox) did not start";
    if (m_openbox->ended())
      return ::testing::AssertionFailure() << "the window manager (openbox) ended at its start, " << m_starts
                                           << " times";
    return ::testing::AssertionFailure() << "the window manager (openbox) did not take the screen within "
                                         << 10 * wait_scale << " s";
  }

 private:
  std::unique_ptr<helper_process> m_openbox;
  int m_starts = 0;
  bool m_ready = false;
};

// A session bus of the test's own, for the accessibility bus the toolkit
// starts on it; its address, empty when it did not start (ready() says so).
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
  ::testing::AssertionResult ready() const {
    if (!m_address.empty()) return ::testing::AssertionSuccess();
    if (!m_daemon || !m_daemon->started())
      return ::testing::AssertionFailure() << "the session bus (dbus-daemon) did not start";
    return ::testing::AssertionFailure() << "the session bus (dbus-daemon) gave no address";
  }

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
