/*
 * Turns format calls into log lines that go to standard output and are appended to a file. The
 * variadic calls lead to formatV, which drops what is above the threshold and builds the text;
 * write then echoes it and, under m_lock, has open_log open the file and put the prefix before it.
 * No file is written until init_path has stored a name or daily pattern and set paths_set. The
 * process log is built in raw storage between build_process_log and teardown_process_log, and
 * set_process_log_folder has to come before the build.
 */
#include "kernel/foundation/syslog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>

#include "kernel/foundation/dir_search.h"
#include "kernel/foundation/log_echo.h"
#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/last_error.h"
#include "kernel/foundation/systime.h"

namespace Kelo {

namespace {

constexpr int64_t k_day_ms = 86400000;

// Set by the library's start-up from the path configuration, which stands
// above this layer.
int g_log_shell_folder = shell_folder::local_appdata;
const char16_t* g_app_fragment = u"";

// Indexed directly by priority, so the order must follow syslog_priority; the empty slot is
// syslog_plain (6).
const char* const k_priority_names[] = {"Alert",  "Critical", "Error", "Warning", "Notice",
                                        "Info",   "",         "Debug", "Debug2",  "Debug3"};

int64_t system_clock_now() { return systime::current_time().value(); }

// If fstat fails, as on a closed descriptor, the result is 0 and write skips the echo. The
// constructor asks once, so a later redirection of standard output is not noticed.
unsigned stdout_flags() {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0) return 0;
  return S_ISCHR(st.st_mode) ? (syslog::stdout_exists | syslog::stdout_is_tty) : syslog::stdout_exists;
}

// Every '%' doubled, so that the text survives date formatting unchanged.
std::u16string escape_percent(const pathname& p) {
  std::u16string out;
  for (const char16_t* c = p.c_str(); *c; ++c) {
    out += *c;
    if (*c == u'%') out += u'%';
  }
  return out;
}

// g_timezone is UTC minus local time, so it is subtracted: one hour east of UTC it is -3600000,
// and the subtraction adds the hour. universal_time then splits the shifted value without applying
// the zone a second time.
dt local_fields(int64_t now) {
  return systime(now - systime::g_timezone.count()).universal_time();
}

std::string format_text(const char16_t* fmt, va_list args) {
  CKeloString text;
  text.FormatV(fmt, args);
  return to_utf8(text);
}

// Narrow text is not converted, so the caller's bytes reach the log as they are; the wide overload
// gives UTF-8.
std::string format_text(const char* fmt, va_list args) {
  CKeloStringA text;
  text.FormatV(fmt, args);
  return std::string(text.GetString(), size_t(text.GetLength()));
}

// The running program's name without suffix and without a final "64".
pathname running_program_prefix() {
  // The cast selects the constructor that takes a module address; a bare nullptr could also mean a
  // string pointer.
  pathname name = pathname(static_cast<const void*>(nullptr)).basename();
  if (name.ends_with(u"64")) name.erase(name.length() - 2);
  return name;
}

}  // namespace

// The other constructors delegate here first, because init_path only adds bits to m_flags. They
// drop its result; operator bool tells whether a file was set.
syslog::syslog() : m_flags(stdout_flags()) {}

syslog::syslog(const pathname& folder, unsigned flags, const char16_t* prefix, const char16_t* suffix)
    : syslog() {
  init_path(folder, flags, prefix, suffix);
}

syslog::syslog(int shell_folder_id, unsigned flags, const char16_t* prefix, const char16_t* suffix)
    : syslog() {
  init_path(shell_folder_id, flags, prefix, suffix);
}

syslog::syslog(const void* module_address, unsigned flags, const char16_t* suffix) : syslog() {
  init_path(module_address, flags, suffix);
}

syslog::~syslog() = default;

bool syslog::init_path(const pathname& folder, unsigned flags, const char16_t* prefix, const char16_t* suffix) {
  pathname pre;
  // A prefix that is given wins over program_prefix, even when it is an empty string.
  if (prefix) pre = prefix;
  else if (flags & program_prefix) pre = running_program_prefix();
  pathname suf(suffix ? suffix : u"");
  // A single file needs a prefix for its name, while a daily file can be named by the date alone.
  // Failing here or at the folder leaves the object as it was.
  if (folder.empty() || (pre.empty() && !(flags & daily_files))) return false;
  if (!folder.mkdirheir()) return false;

  bool has_sep = folder.has_trail_sepchar();
  CKeloString pattern, filename;
  if (flags & daily_files) {
    // Only the date fields may stay active in the pattern: folder "/x%", prefix "app" and suffix
    // ".log" give "/x%%/app%y%m%d.log".
    std::u16string p = escape_percent(folder);
    if (!has_sep) p += u'/';
    p += escape_percent(pre) + u"%y%m%d" + escape_percent(suf);
    pattern = CKeloString(p.data(), int(p.size()));
  } else {
    filename.Format(u"%s%s%s%s", folder.c_str(), has_sep ? u"" : u"/", pre.c_str(), suf.c_str());
    pattern = filename;
  }
  {
    ex_lock guard(m_lock);
    m_pattern = pattern;
    m_filename = filename;
  }
  // Comes after the names are stored, since write takes paths_set as the sign that they can be
  // used. keep_single_file, log_removal and program_prefix matter only during this call and are
  // not kept.
  m_flags |= (flags & (daily_files | thread_id | quiet)) | paths_set;

  // A plain single file starts empty at each initialisation. The messages below already go to the
  // new file, as paths_set is on, and they take m_lock themselves.
  if (!(flags & (daily_files | keep_single_file))) {
    pathname file(filename);
    bool existed = file.exists();
    if (!file.delete_file()) warning(u"remove %s failed: %d\n", file.c_str(), int(get_last_error()));
    else if (existed && (flags & log_removal)) info(u"%s removed\n", file.c_str());
  }
  return true;
}

bool syslog::init_path(int shell_folder_id, unsigned flags, const char16_t* prefix, const char16_t* suffix) {
  pathname folder = pathname::get_special_folder(shell_folder_id);
  if (folder.empty()) return false;
  folder.append(g_app_fragment);
  folder.append(u"log");
  return init_path(folder, flags, prefix, suffix);
}

bool syslog::init_path(const void* module_address, unsigned flags, const char16_t* suffix) {
  pathname module(module_address ? module_address : nullptr);
  pathname dir = module.dirname();
  pathname name = module.basename();
  return init_path(dir, flags, name.c_str(), suffix);
}

bool syslog::set_priority(int priority) {
  if (unsigned(priority) > 9u) return false;
  m_threshold = priority;
  return true;
}

bool syslog::set_default_priority(int priority) {
  if (unsigned(priority) > 9u) return false;
  m_default_priority = priority;
  return true;
}

int64_t syslog::now() const { return m_clock ? m_clock() : system_clock_now(); }

// Runs with m_lock held by write, because it changes m_filename and m_last_purge. The time is read
// once, so that a line written around midnight goes to the file of the date it shows.
bool syslog::open_log(stdio_file& file, int priority) const {
  int64_t t = now();
  if (m_flags & daily_files) {
    // m_last_purge starts at 0, so the first line purges. It is then set back to the start of the
    // UTC day: after a purge at 05:00 the next is due at the coming UTC midnight, not at 05:00.
    if (m_purge_days > 0 && t - m_last_purge > k_day_ms - 1) {
      // Must precede the purge, which logs its deletions through write and so comes back to this
      // function; with the old value it would purge again from within.
      m_last_purge = t - t % k_day_ms;
      purge(m_purge_days);
    }
    // Built anew for each line, which moves the log to the next file when the local date changes.
    pathname::format_date(m_filename, m_pattern.GetString(), local_fields(t));
  }
  if (!file.open(pathname(m_filename), u"a")) return false;
  dt local = local_fields(t);
  fprintf(file, "%04d/%02d/%02d %02d:%02d:%02d.%03d ", local.year, local.month, local.day, local.hour,
          local.minute, local.second, local.millisecond);
  if (m_flags & thread_id) fprintf(file, "%08x ", unsigned(gettid()));
  // A negative priority passes the threshold test in formatV; its line gets no name instead of
  // reading outside the table.
  if (priority >= 0 && priority <= 9) fprintf(file, "%s: ", k_priority_names[priority]);
  return true;
}

namespace {
thread_local bool t_syslog_echo_off = false;
}  // namespace

// Saves the previous state and restores it on destruction, so nested guards on one thread keep the
// echo off until the outermost ends.
log_echo_off::log_echo_off() noexcept : m_previous(t_syslog_echo_off) { t_syslog_echo_off = true; }
log_echo_off::~log_echo_off() { t_syslog_echo_off = m_previous; }

// Adds no line end, so the text must bring its own. The console gets the text alone, without date,
// thread id or priority name.
void syslog::write(int priority, const std::string& text) const {
  // Holds only with stdout_exists set and quiet clear: 0x4000 passes, 0x4004 does not.
  if (!t_syslog_echo_off && (m_flags & (stdout_exists | quiet)) == stdout_exists) {
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
  }
  if (!(m_flags & paths_set)) return;
  // Covers opening, writing and closing, so that prefix and text of one line stay together among
  // threads. purge logs while holding the lock, so it must allow the same thread to enter again.
  ex_lock guard(m_lock);
  stdio_file file;
  if (open_log(file, priority)) fwrite(text.data(), 1, text.size(), file);
  file.close();
}

// Higher numbers are less important: the initial threshold 6 lets 0 to 6 through and drops the
// debug levels. Testing first spares dropped lines the formatting.
void syslog::formatV(int priority, const char16_t* fmt, va_list args) const {
  if (priority > m_threshold || (m_flags & disabled)) return;
  write(priority, format_text(fmt, args));
}

void syslog::formatV(int priority, const char* fmt, va_list args) const {
  if (priority > m_threshold || (m_flags & disabled)) return;
  write(priority, format_text(fmt, args));
}

// Defines the wide and the narrow overload of one name. The priority expression is evaluated
// inside the member at each call, so m_default_priority takes effect as currently set.
#define KELO_SYSLOG_VARIADIC(name, priority_expr)        \
  void syslog::name(const char16_t* fmt, ...) const {    \
    va_list args;                                        \
    va_start(args, fmt);                                 \
    formatV(priority_expr, fmt, args);                   \
    va_end(args);                                        \
  }                                                      \
  void syslog::name(const char* fmt, ...) const {        \
    va_list args;                                        \
    va_start(args, fmt);                                 \
    formatV(priority_expr, fmt, args);                   \
    va_end(args);                                        \
  }

KELO_SYSLOG_VARIADIC(format, m_default_priority)
KELO_SYSLOG_VARIADIC(operator(), m_default_priority)
KELO_SYSLOG_VARIADIC(alert, syslog_alert)
KELO_SYSLOG_VARIADIC(critical, syslog_critical)
KELO_SYSLOG_VARIADIC(error, syslog_error)
KELO_SYSLOG_VARIADIC(warning, syslog_warning)
KELO_SYSLOG_VARIADIC(notice, syslog_notice)
KELO_SYSLOG_VARIADIC(info, syslog_info)
KELO_SYSLOG_VARIADIC(debug, syslog_debug)
#undef KELO_SYSLOG_VARIADIC

#define KELO_SYSLOG_PRIORITY_VARIADIC(name)                            \
  void syslog::name(int priority, const char16_t* fmt, ...) const {    \
    va_list args;                                                      \
    va_start(args, fmt);                                               \
    formatV(priority, fmt, args);                                      \
    va_end(args);                                                      \
  }                                                                    \
  void syslog::name(int priority, const char* fmt, ...) const {        \
    va_list args;                                                      \
    va_start(args, fmt);                                               \
    formatV(priority, fmt, args);                                      \
    va_end(args);                                                      \
  }

KELO_SYSLOG_PRIORITY_VARIADIC(format)
KELO_SYSLOG_PRIORITY_VARIADIC(operator())
#undef KELO_SYSLOG_PRIORITY_VARIADIC

void syslog::dump(const void* bytes, size_t count, const char16_t* label) const {
  // Repeats the test of formatV, because write itself does not filter.
  int priority = m_default_priority;
  if (priority > m_threshold || (m_flags & disabled)) return;
  std::string text;
  if (label) text = to_utf8(CKeloString(label)) + ": ";
  static const char hex[] = "0123456789ABCDEF";
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  // Two digits per byte, high half first: 0x0A 0xFF becomes "0AFF". A null pointer yields just the
  // label and the line end.
  for (size_t i = 0; p && i < count; ++i) {
    text += hex[p[i] >> 4];
    text += hex[p[i] & 15];
  }
  text += '\n';
  write(priority, text);
}

// Fails only without a daily pattern; zero or negative days keep everything and count as success.
bool syslog::purge(int days) const {
  if (!(m_flags & paths_set) || !(m_flags & daily_files)) return false;
  if (days <= 0) return true;
  ex_lock guard(m_lock);
  // File names hold a date but no time, so their stamps stand at 00:00. With 7 days at 10:00 on 8
  // March the cutoff is 1 March 10:00: the file of 1 March goes, that of 2 March stays.
  dt cutoff = local_fields(now() - int64_t(days) * k_day_ms);

  pathname pattern(m_pattern);
  int name_pos = pattern.filename_pos();
  pathname name_pattern = pattern.substr(name_pos);
  // The folder part carries doubled '%'; formatting gives the real name back.
  pathname folder;
  if (name_pos > 0) folder.format_date(pattern.substr(0, name_pos).c_str(), dt{});
  else folder = u"./";

  find_dir f;
  if (!f.find_first(folder, u"*")) return true;
  do {
    // In this do-while loop, continue jumps to find_next, so skipped entries still advance the
    // search.
    if (f.is_directory()) continue;
    dt stamp{};
    // Names that do not fit the daily pattern are left alone; for the others the date is read into
    // stamp.
    if (!pathname::glob(name_pattern.c_str(), f.get_filename(), stamp)) continue;
    if (Compare(stamp, cutoff) >= 0) continue;
    pathname file = f.get_pathname();
    if (file.delete_file()) info(u"%s removed\n", file.c_str());
    else warning(u"remove %s failed: %d\n", file.c_str(), int(get_last_error()));
  } while (f.find_next());
  return true;
}

// ---- the process log ------------------------------------------------------------------------

namespace {
// The process log lives from start-up step 2 to its teardown; the storage is
// raw so that its lifetime is exactly that of the step.
alignas(syslog) unsigned char g_process_log_storage[sizeof(syslog)];
syslog* g_process_log = nullptr;
}  // namespace

// Keeps the pointer, not a copy, so the string must stay valid as long as init_path may be called
// with a shell folder id.
void startup::set_process_log_folder(int shell_folder_id, const char16_t* app_fragment) {
  g_log_shell_folder = shell_folder_id;
  g_app_fragment = app_fragment ? app_fragment : u"";
}

void startup::build_process_log() {
  // Placement new registers no destructor at exit; teardown_process_log has to end the object.
  // Without keep_single_file, the previous run's log is removed here.
  g_process_log = new (g_process_log_storage) syslog(g_log_shell_folder, syslog::program_prefix, nullptr, u".log");
}

void startup::teardown_process_log() {
  syslog* log = g_process_log;
  // Cleared before the destructor runs, so that KeloGetSysLog no longer hands out the object being
  // destroyed.
  g_process_log = nullptr;
  if (log) log->~syslog();
}

// The reference must not be kept across start-up or teardown, as the object behind it changes.
syslog& KeloGetSysLog() {
  if (g_process_log) return *g_process_log;
  // Outside the library's lifetime (static objects of other libraries) lines
  // still reach the console.
  static syslog console_only;
  return console_only;
}

// The log is looked up on each call, so these shortcuts work before, during and after the process
// log's life.
void KeloSysLogV(int priority, const char16_t* fmt, va_list args) { KeloGetSysLog().formatV(priority, fmt, args); }
void KeloSysLogV(int priority, const char* fmt, va_list args) { KeloGetSysLog().formatV(priority, fmt, args); }
void KeloSysLogV(const char16_t* fmt, va_list args) { KeloGetSysLog().formatV(fmt, args); }
void KeloSysLogV(const char* fmt, va_list args) { KeloGetSysLog().formatV(fmt, args); }

void KeloSysLog(int priority, const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  KeloSysLogV(priority, fmt, args);
  va_end(args);
}

void KeloSysLog(int priority, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  KeloSysLogV(priority, fmt, args);
  va_end(args);
}

// Uses the log's default priority, syslog_info unless it was changed.
void KeloSysLog(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  KeloSysLogV(fmt, args);
  va_end(args);
}

void KeloSysLog(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  KeloSysLogV(fmt, args);
  va_end(args);
}

}  // namespace Kelo
