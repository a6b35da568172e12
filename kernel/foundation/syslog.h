#pragma once
// Kelo::syslog writes diagnostic lines to a log file and optionally echoes
// them to the console. Each line starts with the local date and time to the
// millisecond, optionally the thread id, and the priority's name. The file is
// one fixed file or one file per day; old daily files are purged at most once
// per UTC day. Writers may be called from any thread.
#include <cstdarg>
#include <cstdint>

#include "kernel/foundation/ex_lock.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/stdio_file.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

enum syslog_priority : int {
  syslog_alert = 0,
  syslog_critical = 1,
  syslog_error = 2,
  syslog_warning = 3,
  syslog_notice = 4,
  syslog_info = 5,
  syslog_plain = 6,
  syslog_debug = 7,
  syslog_debug2 = 8,
  syslog_debug3 = 9,
};

class KELOBASE_API syslog {
 public:
  enum flag : unsigned {
    daily_files = 0x1,
    thread_id = 0x2,
    quiet = 0x4,
    keep_single_file = 0x8,
    log_removal = 0x10,
    disabled = 0x20,
    program_prefix = 0x40,
    stdout_is_tty = 0x2000,
    stdout_exists = 0x4000,
    paths_set = 0x8000,
  };

  // The current time as a Kelo::systime value (milliseconds, UTC).
  using clock_fn = int64_t (*)();

  syslog();
  syslog(const pathname& folder, unsigned flags, const char16_t* prefix, const char16_t* suffix);
  syslog(int shell_folder_id, unsigned flags, const char16_t* prefix, const char16_t* suffix);
  // The folder and name of the module that contains `module_address`
  // (nullptr: the running program).
  syslog(const void* module_address, unsigned flags, const char16_t* suffix);
  syslog(const syslog&) = delete;
  syslog& operator=(const syslog&) = delete;
  ~syslog();

  bool init_path(const pathname& folder, unsigned flags, const char16_t* prefix, const char16_t* suffix);
  bool init_path(int shell_folder_id, unsigned flags, const char16_t* prefix, const char16_t* suffix);
  bool init_path(const void* module_address, unsigned flags, const char16_t* suffix);

  bool set_priority(int priority);
  int get_priority() const { return m_threshold; }
  bool set_default_priority(int priority);
  int get_default_priority() const { return m_default_priority; }
  void set_purge_days(int days) { m_purge_days = days; }
  int get_purge_days() const { return m_purge_days; }
  void set_quiet_mode(bool on) { set_flag(quiet, on); }
  bool get_quiet_mode() const { return (m_flags & quiet) != 0; }
  void set_output_thread_id(bool on) { set_flag(thread_id, on); }
  bool get_output_thread_id() const { return (m_flags & thread_id) != 0; }
  void set_disable_output(bool on) { set_flag(disabled, on); }
  bool get_disable_output() const { return (m_flags & disabled) != 0; }
  bool istty() const { return (m_flags & stdout_is_tty) != 0; }
  explicit operator bool() const { return (m_flags & paths_set) != 0; }
  unsigned get_flags() const { return m_flags; }
  // The daily pattern or the single file name.
  const CKeloString& get_pattern() const { return m_pattern; }
  // Replaces the clock (nullptr: the system clock); for tests.
  void set_clock(clock_fn clock) { m_clock = clock; }

  void formatV(int priority, const char16_t* fmt, va_list args) const;
  void formatV(int priority, const char* fmt, va_list args) const;
  void formatV(const char16_t* fmt, va_list args) const { formatV(m_default_priority, fmt, args); }
  void formatV(const char* fmt, va_list args) const { formatV(m_default_priority, fmt, args); }
  void alertV(const char16_t* fmt, va_list args) const { formatV(syslog_alert, fmt, args); }
  void alertV(const char* fmt, va_list args) const { formatV(syslog_alert, fmt, args); }
  void criticalV(const char16_t* fmt, va_list args) const { formatV(syslog_critical, fmt, args); }
  void criticalV(const char* fmt, va_list args) const { formatV(syslog_critical, fmt, args); }
  void errorV(const char16_t* fmt, va_list args) const { formatV(syslog_error, fmt, args); }
  void errorV(const char* fmt, va_list args) const { formatV(syslog_error, fmt, args); }
  void warningV(const char16_t* fmt, va_list args) const { formatV(syslog_warning, fmt, args); }
  void warningV(const char* fmt, va_list args) const { formatV(syslog_warning, fmt, args); }
  void noticeV(const char16_t* fmt, va_list args) const { formatV(syslog_notice, fmt, args); }
  void noticeV(const char* fmt, va_list args) const { formatV(syslog_notice, fmt, args); }
  void infoV(const char16_t* fmt, va_list args) const { formatV(syslog_info, fmt, args); }
  void infoV(const char* fmt, va_list args) const { formatV(syslog_info, fmt, args); }
  void debugV(const char16_t* fmt, va_list args) const { formatV(syslog_debug, fmt, args); }
  void debugV(const char* fmt, va_list args) const { formatV(syslog_debug, fmt, args); }

  void format(const char16_t* fmt, ...) const;
  void format(const char* fmt, ...) const;
  void format(int priority, const char16_t* fmt, ...) const;
  void format(int priority, const char* fmt, ...) const;
  void operator()(const char16_t* fmt, ...) const;
  void operator()(const char* fmt, ...) const;
  void operator()(int priority, const char16_t* fmt, ...) const;
  void operator()(int priority, const char* fmt, ...) const;
  void alert(const char16_t* fmt, ...) const;
  void alert(const char* fmt, ...) const;
  void critical(const char16_t* fmt, ...) const;
  void critical(const char* fmt, ...) const;
  void error(const char16_t* fmt, ...) const;
  void error(const char* fmt, ...) const;
  void warning(const char16_t* fmt, ...) const;
  void warning(const char* fmt, ...) const;
  void notice(const char16_t* fmt, ...) const;
  void notice(const char* fmt, ...) const;
  void info(const char16_t* fmt, ...) const;
  void info(const char* fmt, ...) const;
  void debug(const char16_t* fmt, ...) const;
  void debug(const char* fmt, ...) const;

  void dump(const void* bytes, size_t count, const char16_t* label) const;
  bool purge(int days) const;

 private:
  void set_flag(unsigned bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
  int64_t now() const;
  void write(int priority, const std::string& text) const;
  bool open_log(stdio_file& file, int priority) const;

  mutable ex_lock::object m_lock;
  CKeloString m_pattern;
  mutable CKeloString m_filename;
  int m_threshold = syslog_plain;
  int m_default_priority = syslog_info;
  unsigned m_flags = 0;
  int m_purge_days = 0;
  mutable int64_t m_last_purge = 0;
  clock_fn m_clock = nullptr;
};

// The kernel's process log and its shortcuts.
KELOBASE_API syslog& KeloGetSysLog();
KELOBASE_API void KeloSysLog(int priority, const char16_t* fmt, ...);
KELOBASE_API void KeloSysLog(int priority, const char* fmt, ...);
KELOBASE_API void KeloSysLog(const char16_t* fmt, ...);
KELOBASE_API void KeloSysLog(const char* fmt, ...);
KELOBASE_API void KeloSysLogV(int priority, const char16_t* fmt, va_list args);
KELOBASE_API void KeloSysLogV(int priority, const char* fmt, va_list args);
KELOBASE_API void KeloSysLogV(const char16_t* fmt, va_list args);
KELOBASE_API void KeloSysLogV(const char* fmt, va_list args);

namespace startup {
// The per-user folder (a shell folder id) and the program's fragment below it
// ("Name/") where the process log and init_path(shell_folder_id, ...) put
// their "log" folder; the library's start-up sets them before the log is built.
void set_process_log_folder(int shell_folder_id, const char16_t* app_fragment);
void build_process_log();
void teardown_process_log();
}  // namespace startup

}  // namespace Kelo
