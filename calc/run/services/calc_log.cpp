/*
 * Sends log lines through one process-wide pointer and falls back to the program's own log while
 * it is null. UseCalcOwnLog therefore has to run before the first line is written. PrintLog and
 * PrintLogNarrow check the console after writing, the quiet and file-only forms do not.
 */
#include "calc/run/services/calc_log.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/log_echo.h"

namespace {

Kelo::syslog* g_ownLog = nullptr;
std::atomic<Kelo::syslog*> g_log{nullptr};
std::atomic<bool> g_consoleClosed{false};

}  // namespace

// The exchange returns the old flag, so when several threads notice the failure only one writes
// the warning.
void VelCheckConsole() {
  // A pipe whose reader went or a terminal that hung up fails the echo; the
  // run is not the console's business: it goes on, and the log file says so once.
  if (!std::ferror(stdout) || g_consoleClosed.exchange(true)) return;
  Kelo::log_echo_off quiet;
  CalcLog().format(Kelo::syslog_warning, u"The console was closed: the run goes on and writes to the log file only.\n");
}

void UseCalcOwnLog(Kelo::syslog& log) { g_ownLog = &log; }
Kelo::syslog& CalcOwnLog() { return *g_ownLog; }

Kelo::syslog& CalcLog() {
  Kelo::syslog* log = g_log.load(std::memory_order_acquire);
  return log ? *log : CalcOwnLog();
}

// Pairs with the acquire in CalcLog: a thread that sees the new pointer also sees the log as it
// was set up before.
void SetCalcLog(Kelo::syslog* log) { g_log.store(log, std::memory_order_release); }

void PrintLog(int priority, const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  CalcLog().formatV(priority, fmt, args);
  va_end(args);
  VelCheckConsole();
}

void PrintLogNarrow(int priority, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  CalcLog().formatV(priority, fmt, args);
  va_end(args);
  VelCheckConsole();
}

void PrintLogQuiet(int priority, const char16_t* fmt, ...) {
  // Fetched once, so the echo is restored on the same log even if SetCalcLog switches meanwhile.
  Kelo::syslog& log = CalcLog();
  const bool was_quiet = log.get_quiet_mode();
  log.set_quiet_mode(true);
  va_list args;
  va_start(args, fmt);
  log.formatV(priority, fmt, args);
  va_end(args);
  log.set_quiet_mode(was_quiet);
}

void PrintLogFileOnly(int priority, const char16_t* fmt, ...) {
  Kelo::log_echo_off quiet;
  va_list args;
  va_start(args, fmt);
  CalcLog().formatV(priority, fmt, args);
  va_end(args);
}

bool VelNoSuchFile(const Kelo::pathname& path) {
  struct stat st {};
  // ENOTDIR means that a parent in the path is a file; other errors, such as denied access, give
  // false.
  return ::stat(path.native().c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

CKeloString VelShownPath(const Kelo::pathname& path) { return Kelo::from_utf8(path.native()); }

CKeloString VelQuotedValue(const CKeloString& value) {
  constexpr int kShown = 200;
  if (value.GetLength() <= kShown) return u"\"" + value + u"\"";
  // A pair of surrogates is not cut in two.
  int shown = kShown;
  // If the 200th unit opens a pair, 199 are shown; the length printed is still that of the whole
  // value.
  if (value[shown - 1] >= 0xD800 && value[shown - 1] < 0xDC00) --shown;
  return u"\"" + value.Left(shown) +
         Kelo::FormatCString(u"...\" (%lld characters)", static_cast<long long>(value.GetLength()));
}

void PrintLoadError(const CKeloString& reason, long line, long column, const Kelo::pathname& file) {
  PrintLog(Kelo::syslog_error, u"%s: %ld: %ld: %s\n", reason.GetString(), line, column,
           VelShownPath(file).GetString());
}
