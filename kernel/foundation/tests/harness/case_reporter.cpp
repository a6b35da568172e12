// Says what the brief output of a sharded test run leaves out, in every test
// program of the suite (kelo_tune_test_programs links it in):
// - which case was running when the program crashed, ended itself with exit(),
//   drew a sanitizer report, or was still running shortly before its time
//   limit (KELO_TEST_TIME_LIMIT, seconds; ctest then kills it without a word);
// - after which case a leak first showed (address sanitizer builds);
// - which cases skipped and why, in the file KELO_TEST_SKIP_RECORD, which
//   `make check` lists at its end.
// It prints nothing while all goes well.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

// The leak checker's check that reports and carries on; absent (null) without it.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace kelo_test_harness {
namespace {

// Full case names ("Suite.Case"), written only by the thread that runs the
// cases and read by signal handlers, the time-limit watch and sanitizer
// reports. They outlive the framework's own records, which are gone when the
// leak check at exit reports.
std::atomic<const char*> g_running{nullptr};
std::atomic<const char*> g_last{nullptr};
std::atomic<const char*> g_first_leak{nullptr};
std::atomic<bool> g_leak_seen{false};
// While a leak check runs: the case it follows (null: before the first case).
std::atomic<bool> g_checking_leaks{false};
std::atomic<const char*> g_checked_after{nullptr};
std::atomic<bool> g_near_time_limit{false};
pid_t g_program = 0;  // not the children the cases fork

const char* lasting_name(const testing::TestInfo& info) {
  static auto* names = new std::deque<std::string>;  // never destroyed
  return names->emplace_back(std::string(info.test_suite_name()) + "." + info.name()).c_str();
}

// Straight to the descriptor, safe in a signal handler and beside the
// sanitizers' own interceptors.
void say(std::initializer_list<const char*> parts) {
  for (const char* p : parts) {
    size_t left = std::strlen(p);
    while (left > 0) {
      const long n = syscall(SYS_write, 2, p, left);
      if (n <= 0) return;
      p += n;
      left -= size_t(n);
    }
  }
}

// Names the case running now, or the place between cases.
void say_where(const char* tag, const char* what) {
  if (const char* running = g_running.load()) {
    say({tag, running, what});
  } else if (const char* last = g_last.load()) {
    say({tag, "outside any case, after ", last, what});
  } else {
    say({tag, "before the first case", what});
  }
}

constexpr int k_fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous[NSIG];

void on_fatal_signal(int signal, siginfo_t* info, void*) {
  sigaction(signal, &g_previous[signal], nullptr);
  if (getpid() == g_program) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", signal);  // no allocation, no lock
    say_where("[  CRASHED ] ", "");
    say({": signal ", number, "\n"});
  }
  // A signal sent (abort, kill) is sent again to the previous handler; a
  // fault comes again when the instruction runs again.
  if (info->si_code <= 0) raise(signal);
}

void catch_fatal_signals() {
  // A stack overflow needs a stack of its own to be reported on.
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    constexpr size_t size = 1 << 16;
    static char* const alternate = new char[size];  // never freed: a signal may come at exit
    stack_t mine{};
    mine.ss_sp = alternate;
    mine.ss_size = size;
    sigaltstack(&mine, nullptr);
  }
  for (int signal : k_fatal_signals) {
    struct sigaction action{};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &g_previous[signal]);
  }
}

// A case that ends the program cuts off the cases after it, and an exit code
// of 0 would hide that.
void on_program_exit() {
  if (getpid() != g_program || !g_running.load()) return;
  say_where("[  EXITED  ] ", " ended the program (exit); the cases after it did not run\n");
  std::fflush(nullptr);
  _exit(1);
}

// ctest kills a program at its time limit without a word, so shortly before
// it this names the running case and from then on every case started.
void watch_time_limit() {
  const char* text = std::getenv("KELO_TEST_TIME_LIMIT");
  const double limit = text ? std::atof(text) : 0;
  if (limit <= 0) return;
  // A tenth of the limit, at least ten seconds (the X server of a GUI test
  // starts within its share), at most half.
  const double margin = std::min(std::max(limit / 10, 10.0), limit / 2);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit - margin);
  const std::string rest = " still running " + std::to_string(int(margin)) + " s before the time limit of " +
                           std::to_string(int(limit)) + " s\n";
  std::thread([deadline, rest] {
    std::this_thread::sleep_until(deadline);
    g_near_time_limit = true;
    say_where("[  TIMEOUT ] ", rest.c_str());
  }).detach();
}

bool leak_checks() { return __lsan_do_recoverable_leak_check != nullptr; }

// Checks for leaks after each case (null: before the first) until the first
// shows: a leak stays, so every later check would show it again.
void check_leaks(const char* after) {
  if (!leak_checks() || g_leak_seen) return;
  g_checked_after = after;
  g_checking_leaks = true;
  if (__lsan_do_recoverable_leak_check()) {
    g_first_leak = after;
    g_leak_seen = true;
  }
  g_checking_leaks = false;
}

// "Suite.Case: why", the lines of the reason joined.
std::string skip_record(const char* name, const testing::TestInfo& info) {
  std::string why;
  const testing::TestResult& result = *info.result();
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (!part.skipped()) continue;
    if (!why.empty()) why += "; ";
    why += part.message();
  }
  std::replace(why.begin(), why.end(), '\n', ' ');
  return why.empty() ? name : name + (": " + why);
}

// Places a sanitizer report among the cases.
void name_report() {
  if (g_checking_leaks || g_leak_seen) {
    const char* after = g_checking_leaks ? g_checked_after.load() : g_first_leak.load();
    if (!after) say({"[  LEAKED  ] the leak above was there before the first case\n"});
    else say({"[  LEAKED  ] the leak above first showed when ", after, " ended\n"});
  } else if (g_running.load()) {
    say_where("[  REPORT  ] ", ": the report above came while it ran\n");
  } else {
    say_where("[  REPORT  ] ", ": the report above came then\n");
  }
}

class case_reporter : public testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const testing::UnitTest&) override {
    if (const char* file = std::getenv("KELO_TEST_SKIP_RECORD")) {
      m_skip_file = file;
      std::remove(file);  // a stale one from an earlier run
    }
    // A death test's child dies on purpose.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    g_program = getpid();
    catch_fatal_signals();
    std::atexit(on_program_exit);
    watch_time_limit();
    check_leaks(nullptr);
  }
  void OnTestStart(const testing::TestInfo& info) override {
    const char* name = lasting_name(info);
    g_running = name;
    g_last = name;
    if (g_near_time_limit) say({"[ RUN      ] ", name, "\n"});
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    if (info.result()->Skipped()) m_skipped.push_back(skip_record(g_running.load(), info));
    check_leaks(g_running.load());
    g_running = nullptr;
  }
  void OnTestProgramEnd(const testing::UnitTest&) override {
    if (m_skip_file.empty() || m_skipped.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m_skip_file).parent_path(), ec);
    std::ofstream out(m_skip_file);
    for (const std::string& line : m_skipped) out << line << '\n';
  }

 private:
  std::string m_skip_file;
  std::vector<std::string> m_skipped;
};

// Registers with the framework before main runs, so own mains need nothing.
[[maybe_unused]] const bool g_registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new case_reporter);
  return true;
}();

}  // namespace
}  // namespace kelo_test_harness

// The runtimes call these hooks through the dynamic symbol table, where
// their own empty ones stand unless the program exports its own: the build
// hides every symbol by default, and a hidden hook is never called.
#define KELO_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used))

// Every sanitizer report ends with this line; the runtime's own only prints
// it. With the case named, the report is placed even when its stacks run
// through threads and callbacks only.
KELO_SANITIZER_HOOK void __sanitizer_report_error_summary(const char* summary) {
  using namespace kelo_test_harness;
  say({summary, "\n"});
  name_report();
}

// Undefined behaviour is reported without a summary line when the address
// sanitizer runs beside it; this comes with each report.
KELO_SANITIZER_HOOK void __ubsan_on_report() {
  using namespace kelo_test_harness;
  say_where("[  REPORT  ] ", ": undefined behaviour, reported next to this line\n");
}
