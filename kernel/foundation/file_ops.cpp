/*
 * Implements the file side of pathname on POSIX calls while reporting failures as Windows error
 * codes through the thread's last error. Deleting, renaming and copying build small attempts that
 * return 0 or an error code, and one retry loop runs them, records each result and decides whether
 * to pause and try again. Moves rest on rename and fall back to a copy plus delete between file
 * systems; copies go through a temporary file beside the target. Folder lookup reads the user-dirs
 * file first, then environment variables, then a default under $HOME. Temporary names start from
 * the clock and count upward until the system accepts one, so the creating call itself settles who
 * owns a name.
 */
#include "kernel/foundation/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/user_dirs.h"

namespace Kelo {

namespace {

// nanosleep writes the unslept time back into ts, so a signal only splits the wait and the loop
// finishes the rest. The split into seconds and nanoseconds keeps tv_nsec below one billion: 1250
// ms becomes 1 s and 250,000,000 ns.
void real_sleep(unsigned ms) {
  timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Atomic because set_file_retry_sleep may swap the function while another thread is between tries.
std::atomic<file_retry_sleep_fn> g_sleep{&real_sleep};

void retry_pause() { g_sleep.load()(file_retry_pause_ms); }

// Runs `attempt` (which returns 0 or a Windows error) up to the retry count.
// `done` says whether an error ends the tries at once, `ok` whether it counts
// as success. The last error is left as the last try set it.
template <class Attempt, class Stop, class Ok>
bool with_retries(Attempt attempt, Stop stop, Ok ok) {
  // The pause comes before every try but the first, so ten tries wait nine times: with 50 ms each,
  // a lasting failure costs about 450 ms.
  for (int i = 0; i < file_retry_count; ++i) {
    if (i > 0) retry_pause();
    uint32_t err = attempt();
    // Written on success too, so a clean first try leaves 0. When `ok` accepts an error, the call
    // returns true with that error still set: deleting a missing file succeeds but leaves "file
    // not found" behind.
    set_last_error(err);
    if (err == 0 || ok(err)) return true;
    if (stop(err)) return false;
  }
  return false;
}

bool stat_native(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// ENOENT for a path whose folder is missing is "path not found" there.
uint32_t error_for_path(int err, const pathname& path) {
  // For a/b/c.txt, a missing a/b gives path_not_found, while an existing a/b gives file_not_found.
  // The errno arrives by value because the stat call here may overwrite the global one.
  if (err == ENOENT) {
    struct stat st;
    std::string dir = path.dirname().native();
    if (!stat_native(dir, st)) return win_error::path_not_found;
    return win_error::file_not_found;
  }
  return win32_error_from_errno(err);
}

// What deletion counts as done: the entry is not there, also when its folder
// is missing.
bool is_missing(uint32_t err) { return err == win_error::file_not_found || err == win_error::path_not_found; }

// Counts in units of 100 nanoseconds: seconds are multiplied by 10,000,000 and nanoseconds divided
// by 100, then a fixed offset moves the starting point. The temporary-name searches use it as the
// first value of their counter.
uint64_t now_file_time() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return 116444736000000000ULL + uint64_t(ts.tv_sec) * 10000000ULL + uint64_t(ts.tv_nsec) / 100;
}

// Temporary-name searches stop after this many taken names rather than
// walking the whole counter range.
constexpr int k_max_name_tries = 10000;

// Zero is not reported as invalid, since the callers treat it as the end of the text. Both
// separators are invalid, so this judges a single name and not a whole path.
bool is_invalid_char(char16_t ch) {
  switch (ch) {
    case u'*': case u'?': case u'<': case u'>': case u':':
    case u'"': case u'/': case u'\\': case u'|': case 127:
      return true;
    default:
      return ch >= 1 && ch <= 31;
  }
}

// Copies a regular file's bytes, mode and modification time into a new file
// beside the target, then moves it into place, so an existing target is
// either replaced whole or left as it was. Returns 0 or a Windows error.
uint32_t copy_contents(const pathname& source, const pathname& target, bool overwrite) {
  std::string src = source.native(), dst = target.native();
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return error_for_path(errno, source);
  struct stat st;
  // Opening a folder read-only succeeds, so folders have to be turned away here, before any
  // temporary file exists.
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return win_error::access_denied;
  }
  // This early test only spares the work of copying. The no-replace rename at the end is what
  // decides if the target appears in the meantime.
  if (!overwrite && access(dst.c_str(), F_OK) == 0) {
    ::close(in);
    return win_error::file_exists;
  }
  // The temporary file sits in the target's own folder so that the final rename stays within one
  // file system. mkostemp replaces the six X characters in place, which is why tmp holds the real
  // name afterwards.
  std::string tmp = dst + ".~cpXXXXXX";
  int out = mkostemp(tmp.data(), O_CLOEXEC);
  // mkostemp creates the file for its owner only, so the source's mode must be set explicitly.
  // fchmod is not subject to the umask, and the mask drops the file type bits.
  if (out >= 0) fchmod(out, st.st_mode & 07777);
  if (out < 0) {
    // Saved first, because close may change errno.
    int err = errno;
    ::close(in);
    return error_for_path(err, target);
  }
  uint32_t result = 0;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = win32_error_from_errno(errno);
      break;
    }
    if (n == 0) break;
    // write may take fewer bytes than offered. If 65,536 bytes were read and the first write takes
    // 40,000, the next one offers the remaining 25,536 from buf + 40,000.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        result = win32_error_from_errno(errno);
        break;
      }
      done += w;
    }
    // The break above leaves only the inner loop; this one ends the copying.
    if (result) break;
  }
  timespec times[2] = {st.st_atim, st.st_mtim};
  // The times are set after the last write, since each write would move the modification time
  // again.
  if (!result) futimens(out, times);
  // close can report a write error that was held back until now, so it counts as a failure, but it
  // must not hide an earlier one.
  if (::close(out) != 0 && !result) result = win32_error_from_errno(errno);
  ::close(in);
  if (!result) {
    // Until this rename the target has not been touched. With `overwrite` the new file takes the
    // name in one step; without it the kernel refuses a name that is taken.
    int rc = overwrite ? ::rename(tmp.c_str(), dst.c_str())
                       : ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
    if (rc != 0) result = errno == EEXIST ? win_error::file_exists : win32_error_from_errno(errno);
  }
  // Any failure after the temporary file was created ends here, so it does not stay behind beside
  // the target.
  if (result) ::unlink(tmp.c_str());
  return result;
}

// Moves without replacing; EXDEV falls back to copy and delete for files.
uint32_t move_no_replace(const pathname& source, const pathname& target) {
  std::string src = source.native(), dst = target.native();
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (err == EINVAL) {
    // File systems without the no-replace flag.
    if (access(dst.c_str(), F_OK) == 0) return win_error::already_exists;
    // EINVAL also comes from moving a folder into itself. The plain rename then fails as well, and
    // its errno goes on to the mapping below.
    if (::rename(src.c_str(), dst.c_str()) == 0) return 0;
    err = errno;
  }
  if (err == EEXIST) return win_error::already_exists;
  if (err == EXDEV) {
    struct stat st;
    // copy_contents handles files only, so a folder cannot be moved to another file system.
    if (lstat(src.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return win_error::not_same_device;
    uint32_t rc = copy_contents(source, target, false);
    // Both routes must report a taken name with the same code: unique_hex_name goes on to its next
    // name only on already_exists.
    if (rc == win_error::file_exists) return win_error::already_exists;
    if (rc) return rc;
    // If the source cannot be removed, the fresh copy is taken away again, so a failed move does
    // not leave the file in two places.
    if (::unlink(src.c_str()) != 0) {
      uint32_t e = win32_error_from_errno(errno);
      ::unlink(dst.c_str());
      return e;
    }
    return 0;
  }
  struct stat st;
  // ENOENT can mean a missing source or a missing target folder. lstat separates the two and lets
  // a dangling link count as a present source; what remains is judged by the target's path.
  if (err == ENOENT && lstat(src.c_str(), &st) != 0) return win_error::file_not_found;
  return error_for_path(err, target);
}

uint32_t move_replace(const pathname& source, const pathname& target) {
  std::string src = source.native(), dst = target.native();
  if (::rename(src.c_str(), dst.c_str()) == 0) return 0;
  // Kept in a local because the lstat calls below can overwrite errno.
  int err = errno;
  struct stat st;
  if (err == ENOENT && lstat(src.c_str(), &st) != 0) return win_error::file_not_found;
  if (err == EXDEV) {
    if (lstat(src.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return win_error::not_same_device;
    uint32_t rc = copy_contents(source, target, true);
    if (rc) return rc;
    // Unlike in move_no_replace, the copy stays when the source cannot be removed: the old target
    // has already been replaced, so deleting the copy would lose both.
    if (::unlink(src.c_str()) != 0) return win32_error_from_errno(errno);
    return 0;
  }
  // These errors mean that a folder stands in the way of the target name.
  if (err == EISDIR || err == ENOTEMPTY || err == EEXIST) return win_error::access_denied;
  return error_for_path(err, target);
}

// Digits come out lowest first and are inserted at the front. 71 gives remainder 35, 'z', then 1,
// so the text is "1z". The do-while makes zero give "0" instead of an empty string.
std::u16string base36(uint64_t v) {
  std::u16string s;
  do {
    unsigned d = unsigned(v % 36);
    s.insert(s.begin(), char16_t(d < 10 ? u'0' + d : u'a' + d - 10));
    v /= 36;
  } while (v);
  return s;
}

// $HOME when it is an absolute path, else empty.
std::string home_folder_text() {
  const char* home = getenv("HOME");
  return home && *home == '/' ? std::string(home) : std::string();
}

// The folder the environment variable names when it is an absolute path,
// else $HOME followed by `home_suffix`; empty without an absolute $HOME.
std::string env_folder_text(const char* var, const char* home_suffix) {
  const char* v = getenv(var);
  // A relative or empty value is treated as if the variable were unset.
  if (v && *v == '/') return v;
  const std::string home = home_folder_text();
  return home.empty() ? home : home + home_suffix;
}

pathname env_folder(const char* var, const char* home_suffix) {
  const std::string folder = env_folder_text(var, home_suffix);
  return folder.empty() ? pathname() : pathname(from_utf8(folder));
}

// A folder of the desktop's user directories (user_dir); empty without one.
pathname desktop_folder(std::string_view name, const char* home_suffix) {
  const std::string folder = user_dir(name, home_suffix);
  return folder.empty() ? pathname() : pathname(from_utf8(folder));
}

}  // namespace

// Returns the function that was in force, so a caller can put it back later.
file_retry_sleep_fn set_file_retry_sleep(file_retry_sleep_fn fn) {
  return g_sleep.exchange(fn ? fn : &real_sleep);
}

// ---- queries -----------------------------------------------------------------------

bool pathname::exists() const {
  struct stat st;
  // An empty path answers false without touching the last error, whereas a failed stat records
  // why. stat follows links, so a dangling link does not exist by this test.
  if (empty()) return false;
  if (stat_native(native(), st)) return true;
  set_last_error(error_for_path(errno, *this));
  return false;
}

bool pathname::is_directory() const {
  struct stat st;
  return !empty() && stat_native(native(), st) && S_ISDIR(st.st_mode);
}

// True for everything that exists and is not a folder, so devices, pipes and sockets pass too;
// check_writable makes the stricter test.
bool pathname::is_regular_file() const {
  struct stat st;
  return !empty() && stat_native(native(), st) && !S_ISDIR(st.st_mode);
}

// Looks at the mode bits and not at the caller's rights: 0444 is read-only, 0644 is not, even for
// a user who may not write to it.
bool pathname::is_read_only() const {
  struct stat st;
  return !empty() && stat_native(native(), st) && (st.st_mode & 0222) == 0;
}

// A missing file is never newer, and an existing one is newer than a missing one. Equal times,
// down to the nanosecond, give false in both directions.
bool pathname::is_newer(const pathname& other) const {
  struct stat a, b;
  if (empty() || !stat_native(native(), a)) return false;
  if (other.empty() || !stat_native(other.native(), b)) return true;
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Compares device and inode, so two hard links, or a link and its target, are identical. If either
// path cannot be examined the answer is false, even when both texts are equal.
bool pathname::is_identical(const pathname& other) const {
  struct stat a, b;
  if (empty() || other.empty() || !stat_native(native(), a) || !stat_native(other.native(), b)) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Returns the code instead of setting the last error; 0 means the file could be opened for
// writing.
uint32_t pathname::check_writable() const {
  if (empty()) return win_error::invalid_parameter;
  std::string path = native();
  struct stat st;
  if (!stat_native(path, st)) return error_for_path(errno, *this);
  // Devices, pipes and folders are no disk files; opening them could block.
  if (S_ISDIR(st.st_mode)) return win_error::access_denied;
  if (!S_ISREG(st.st_mode)) return win_error::write_fault;
  // Opened without O_CREAT or O_TRUNC, so the probe neither creates the file nor changes its
  // contents.
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    uint32_t err = error_for_path(errno, *this);
    // Zero means writable to the caller, so a failed open must not be reported as zero.
    return err ? err : win_error::write_fault;
  }
  ::close(fd);
  return 0;
}

bool pathname::is_valid_filename(const char16_t* text) {
  if (!text || !*text) return false;
  // Names made up solely of blanks and dots, such as "." or ". .", are refused; one other
  // character, as in ".a", is enough.
  bool only_blanks_and_dots = true;
  for (const char16_t* p = text; *p; ++p) {
    if (is_invalid_char(*p)) return false;
    if (*p != u' ' && *p != u'.') only_blanks_and_dots = false;
  }
  if (only_blanks_and_dots) return false;
  // A name that exists here as something other than a file or folder (a
  // device, pipe or socket) is refused; it is inspected, never opened.
  struct stat st;
  if (::stat(pathname(text).native().c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return false;
  return true;
}

// Separators are replaced too, so pass a single name and not a path: "a/b:c" with '_' becomes
// "a_b_c".
void pathname::replace_invalid_chars(char16_t* text, char16_t replacement) {
  for (; text && *text; ++text)
    if (is_invalid_char(*text)) *text = replacement;
}

pathname& pathname::replace_invalid_chars(char16_t replacement) {
  std::u16string s(c_str(), size_t(length()));
  replace_invalid_chars(s.data(), replacement);
  assign(s.data(), int(s.size()));
  return *this;
}

pathname pathname::get_alternate_pathname(bool) const {
  // There are no short names here: both forms are the absolute path of an
  // existing file, and empty (as on failure) for a missing one.
  if (!exists()) return pathname();
  return get_full_pathname();
}

// ---- creating and removing ------------------------------------------------------------

bool pathname::mkdir() const {
  if (is_directory()) return true;
  if (empty()) {
    set_last_error(win_error::path_not_found);
    return false;
  }
  if (::mkdir(native().c_str(), 0777) == 0) return true;
  // is_directory was false a moment ago, so EEXIST normally means that something other than a
  // folder holds the name.
  set_last_error(errno == EEXIST ? win_error::already_exists : error_for_path(errno, *this));
  return false;
}

bool pathname::mkdirheir() const {
  if (is_directory()) return true;
  // The added separator closes the last component, so the loop below, which cuts at separators,
  // also creates the folder itself.
  pathname p = *this;
  p.append_sepchar(u'/');
  int root = p.skip_root();
  if (root < 0 || empty()) {
    set_last_error(win_error::path_not_found);
    return false;
  }
  // Creates the folders from the outside in: "/a/b/" has separators at 2 and 4, giving "/a" and
  // then "/a/b".
  for (int pos = p.find_sepchar(root); pos >= 0; pos = p.find_sepchar(pos + 1)) {
    if (pos == 0) continue;
    std::string dir = p.substr(0, pos).native();
    ::mkdir(dir.c_str(), 0777);
  }
  // The results of the single mkdir calls are ignored, since outer folders usually exist already.
  // This check alone decides success.
  if (is_directory()) return true;
  // ENOENT is passed as a fixed value because errno is stale here; the reported code then depends
  // on whether the parent folder exists.
  set_last_error(error_for_path(ENOENT, *this));
  return false;
}

bool pathname::file_mkdirheir() const {
  pathname dir = dirname();
  if (dir == u".") return true;
  if (dir.empty()) return true;  // a file in the root folder
  return dir.mkdirheir();
}

bool pathname::delete_file() const {
  std::string path = native();
  // A missing file counts as deleted. No other error ends the tries early, so a lasting one goes
  // through all of them.
  return with_retries(
      [&]() -> uint32_t {
        if (::unlink(path.c_str()) == 0) return 0;
        // unlink on a folder gives EISDIR or EPERM depending on the system; both become
        // access_denied.
        return errno == EISDIR || errno == EPERM ? win_error::access_denied : error_for_path(errno, *this);
      },
      [](uint32_t) { return false; },
      is_missing);
}

bool pathname::remove_directory() const {
  std::string path = native();
  return with_retries(
      [&]() -> uint32_t {
        if (::rmdir(path.c_str()) == 0) return 0;
        if (errno == ENOTDIR) return win_error::directory;
        return error_for_path(errno, *this);
      },
      [](uint32_t) { return false; },
      is_missing);
}

bool pathname::rename_file(const pathname& target, bool replace_existing) const {
  // Only a missing source ends the tries at once. A taken target is retried like the rest, in case
  // it goes away in the meantime.
  return with_retries(
      [&]() { return replace_existing ? move_replace(*this, target) : move_no_replace(*this, target); },
      [](uint32_t err) { return err == win_error::file_not_found; },
      [](uint32_t) { return false; });
}

bool pathname::copy_file(const pathname& target, bool overwrite) const {
  // Here just sharing and lock violations are worth another try; any other error ends the copy at
  // the first one.
  return with_retries(
      [&]() { return copy_contents(*this, target, overwrite); },
      [](uint32_t err) { return err != win_error::sharing_violation && err != win_error::lock_violation; },
      [](uint32_t) { return false; });
}

namespace {

// Deletes the folder `name` (relative to the open folder `parent`) with its
// contents. Every step goes through descriptors of folders already opened
// without following links, and entries are judged by their own type, so the
// walk never leaves the tree through a symbolic link, not even one put in
// place while it runs.
bool delete_tree_at(int parent, const char* name, int depth) {
  // `depth` counts the folder levels that may be removed, and a negative value sets no limit. With
  // 1, the folder and its files go, but a subfolder is called with 0 and refused, so the outer
  // folder stays as well.
  if (depth == 0) return false;
  int inner = depth > 0 ? depth - 1 : depth;
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    set_last_error(errno == ELOOP ? win_error::directory : win32_error_from_errno(errno));
    return false;
  }
  // On success the stream owns fd, and closedir closes it; fd is closed directly only when
  // fdopendir fails.
  DIR* dir = fdopendir(fd);
  if (!dir) {
    set_last_error_from_errno(errno);
    ::close(fd);
    return false;
  }
  bool ok = true;
  while (dirent* entry = readdir(dir)) {
    const char* child = entry->d_name;
    // Without this skip the walk would descend into the folder itself and its parent.
    if (child[0] == '.' && (child[1] == 0 || (child[1] == '.' && child[2] == 0))) continue;
    struct stat st;
    // Judges the entry itself, so a link to a folder is unlinked like a file and its target is
    // left alone.
    if (fstatat(fd, child, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      set_last_error_from_errno(errno);
      ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // A failure is noted but the loop goes on, so as much of the tree as possible is removed.
      if (!delete_tree_at(fd, child, inner)) ok = false;
      continue;
    }
    bool deleted = with_retries(
        [&]() -> uint32_t { return ::unlinkat(fd, child, 0) == 0 ? 0 : win32_error_from_errno(errno); },
        [](uint32_t) { return false; }, is_missing);
    if (!deleted) ok = false;
  }
  closedir(dir);
  // Comes last because a folder has to be empty before it can be removed. The name is resolved
  // relative to the parent's descriptor, as it was when opening.
  bool removed = with_retries(
      [&]() -> uint32_t { return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : win32_error_from_errno(errno); },
      [](uint32_t) { return false; }, is_missing);
  return removed && ok;
}

}  // namespace

bool pathname::delete_files(int depth) const {
  if (empty()) {
    set_last_error(win_error::invalid_parameter);
    return false;
  }
  struct stat st;
  std::string path = native();
  // lstat keeps a link to a folder out of the tree walk; delete_file then removes just the link. A
  // missing path also goes there and counts as success.
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return delete_tree_at(AT_FDCWD, path.c_str(), depth);
  return delete_file();
}

// ---- special folders ---------------------------------------------------------------------

namespace {

// The user-dirs.dirs file is a few lines; anything larger is not one.
constexpr std::streamsize user_dirs_max_size = 64 * 1024;

bool starts_with_home(std::string_view s, std::size_t& length) {
  for (std::string_view form : {std::string_view("${HOME}"), std::string_view("$HOME")})
    if (s.substr(0, form.size()) == form) {
      // "$HOMEX" names another variable.
      const char next = s.size() > form.size() ? s[form.size()] : '/';
      // The braced form has a clear end, the plain one needs a look at the next character.
      // "$HOME/Docs" matches with length 5 and "${HOME}/Docs" with 7, but "$HOME2" does not match.
      if (form[1] == '{' || !(std::isalnum(static_cast<unsigned char>(next)) || next == '_')) {
        length = form.size();
        return true;
      }
    }
  return false;
}

// One shell word (the value of an assignment) with its quotes taken off;
// none when it uses a variable other than $HOME at its start.
std::optional<std::string> shell_word(std::string_view s, std::string_view home) {
  // Quoted and bare pieces join into one word, as in a shell. For "$HOME"/Docs the opening quote
  // is noted, the variable becomes `home`, the closing quote ends the quoting and /Docs is
  // appended.
  std::string out;
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote == '\'') {
      // Within single quotes backslash and $ are plain characters, so this branch must come before
      // the tests for them.
      if (c == '\'') quote = 0; else out += c;
      continue;
    }
    if (c == '\\' && i + 1 < s.size()) {
      const char next = s[i + 1];
      // Inside double quotes a backslash escapes only these.
      if (quote == '"' && std::string_view("$`\"\\").find(next) == std::string_view::npos) out += c;
      // The escaped character is taken as it is and skipped. Outside quotes \x gives x; within
      // double quotes it keeps the backslash, while \$ gives $ in both.
      out += next;
      ++i;
      continue;
    }
    if (c == '$') {
      std::size_t length = 0;
      // A variable after other text, one other than $HOME, or an empty `home` makes the whole
      // value unusable instead of yielding a half-expanded path.
      if (!out.empty() || home.empty() || !starts_with_home(s.substr(i), length)) return std::nullopt;
      out += home;
      // One less than the length, because the loop's own increment takes the last step.
      i += length - 1;
      continue;
    }
    // Command substitution is not carried out, so a value that contains it is rejected.
    if (c == '`') return std::nullopt;
    if (quote == '"') {
      if (c == '"') quote = 0; else out += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c == ' ' || c == '\t' || c == ';' || c == '#') break;
    out += c;
  }
  // A quote that is never closed makes the value invalid.
  if (quote) return std::nullopt;
  return out;
}

}  // namespace

// The last usable assignment wins, as it would if a shell ran the file. An unusable later line
// does not erase an earlier good one.
std::string user_dir_in_text(std::string_view text, std::string_view name, std::string_view home) {
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  std::string found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, key.size()) != key) continue;
    const std::optional<std::string> value = shell_word(line.substr(key.size()), home);
    // Relative values are ignored, so a non-empty result is always an absolute path.
    if (value && !value->empty() && value->front() == '/') found = *value;
  }
  // A trailing separator names the same folder.
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found;
}

std::string user_dir(std::string_view name, const char* home_suffix) {
  const std::string folder = env_folder_text("XDG_CONFIG_HOME", "/.config");
  if (!folder.empty()) {
    std::ifstream in(folder + "/user-dirs.dirs", std::ios::binary);
    std::string text(static_cast<std::size_t>(user_dirs_max_size), '\0');
    in.read(text.data(), user_dirs_max_size);
    // Cuts the buffer to what was read. A missing file gives zero bytes and so falls through to
    // the environment, and a longer file is considered only up to the limit.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    const std::string found = user_dir_in_text(text, name, home_folder_text());
    if (!found.empty()) return found;
  }
  // Next comes a variable of the same name, such as XDG_DOCUMENTS_DIR, and then the default below
  // $HOME.
  return env_folder_text(("XDG_" + std::string(name) + "_DIR").c_str(), home_suffix);
}

pathname pathname::get_special_folder(int folder_id) {
  pathname folder;
  switch (folder_id) {
    case shell_folder::personal: folder = desktop_folder("DOCUMENTS", "/Documents"); break;
    case shell_folder::desktop: folder = desktop_folder("DESKTOP", "/Desktop"); break;
    case shell_folder::appdata: folder = env_folder("XDG_CONFIG_HOME", "/.config"); break;
    case shell_folder::local_appdata:
    case shell_folder::common_appdata: folder = env_folder("XDG_DATA_HOME", "/.local/share"); break;
    default: set_last_error(win_error::invalid_parameter); return pathname();
  }
  // The folder is created on demand, so a non-empty result exists and, after the next step, ends
  // in a separator.
  if (folder.empty() || !folder.mkdirheir()) return pathname();
  folder.append_sepchar(u'/');
  return folder;
}

pathname pathname::get_media_folder() {
  // No system media folder exists on this platform.
  set_last_error(win_error::file_not_found);
  return pathname();
}

bool pathname::get_temp_path() {
  const char* t = getenv("TMPDIR");
  *this = (t && *t == '/') ? pathname(from_utf8(t)) : pathname(u"/tmp");
  append_sepchar(u'/');
  // A TMPDIR that is absolute but not a folder makes this fail; /tmp is not tried in its place.
  if (is_directory()) return true;
  clear();
  set_last_error(win_error::path_not_found);
  return false;
}

// ---- temporary names ----------------------------------------------------------------------

bool pathname::temporary_file_name(const pathname& location, const char16_t* suffix) {
  clear();
  pathname folder;
  if (location.empty()) {
    if (!folder.get_temp_path()) return false;
  } else if (location.is_directory()) {
    folder = location;
  } else {
    // A location that is not a folder is taken as a file name, and the new file goes beside it.
    folder = location.dirname();
    if (folder.empty()) folder = u".";
  }
  if (!folder.is_directory()) {
    set_last_error(win_error::path_not_found);
    return false;
  }
  folder.append_sepchar(u'\\');
  if (!suffix) suffix = u"";
  // The dot is added only when the suffix lacks one, so "tmp" and ".tmp" give the same ending. An
  // empty suffix leaves the name ending in a dot.
  const char16_t* dot = suffix[0] == u'.' ? u"" : u".";
  uint64_t count = now_file_time();
  for (int i = 0; i < k_max_name_tries; ++i, ++count) {
    pathname name;
    name.format(u"%s%s%s%s%s", folder.c_str(), u"tvt", base36(count).c_str(), dot, suffix);
    // O_EXCL makes the test and the creation one step, so two callers cannot get the same name.
    // The empty file stays in place to hold it.
    int fd = ::open(name.native().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      *this = name;
      return true;
    }
    // Only a taken name is worth another count; for instance, a folder without write permission
    // would refuse every name.
    if (errno != EEXIST) {
      set_last_error(error_for_path(errno, name));
      return false;
    }
  }
  set_last_error(win_error::file_exists);
  return false;
}

namespace {

// Tries folder + prefix + sixteen hexadecimal digits of a counter that starts
// at the current file time, until `attempt` (0 or a Windows error) succeeds
// or fails with anything but "already exists".
template <class Attempt>
bool unique_hex_name(pathname& out, pathname folder, const char16_t* prefix, Attempt attempt) {
  // `folder` is a copy, so the added separator does not reach the caller. The counter is padded to
  // sixteen digits: 255 gives 00000000000000ff.
  folder.append_sepchar(u'\\');
  uint64_t count = now_file_time();
  for (int i = 0; i < k_max_name_tries; ++i, ++count) {
    pathname name;
    name.format(u"%s%s%016I64x", folder.c_str(), prefix, count);
    uint32_t err = attempt(name);
    if (err == 0) {
      out = name;
      return true;
    }
    set_last_error(err);
    if (err != win_error::already_exists) return false;
  }
  return false;
}

uint32_t make_folder(const pathname& name) {
  if (::mkdir(name.native().c_str(), 0777) == 0) return 0;
  return errno == EEXIST ? win_error::already_exists : error_for_path(errno, name);
}

}  // namespace

bool pathname::create_temporary_directory(const char16_t* prefix, const pathname& parent, bool use_temp_folder) {
  clear();
  if (!prefix) prefix = u"";
  // Any failure in the parent folder, not just a missing one, leads on to the temporary folder if
  // that is allowed.
  if (parent.is_directory() && unique_hex_name(*this, parent, prefix, make_folder)) return true;
  if (use_temp_folder) {
    pathname temp;
    if (temp.get_temp_path() && unique_hex_name(*this, temp, prefix, make_folder)) return true;
  }
  clear();
  return false;
}

bool pathname::move_to_temporary_file(const char16_t* prefix, const pathname& source, const pathname& folder) {
  clear();
  if (!prefix) prefix = u"";
  // Calls move_no_replace directly, so there is no pause between tries: a taken name simply leads
  // to the next count.
  return unique_hex_name(*this, folder, prefix,
                         [&](const pathname& name) { return move_no_replace(source, name); });
}

// ---- questions to the user ----------------------------------------------------------------

namespace {
constexpr unsigned k_warning_box = 0x30;   // exclamation icon, OK
constexpr unsigned k_yes_no_box = 0x24;    // question icon, yes and no
constexpr int k_answer_yes = 6;

int ask_with(unsigned id, const char16_t* key, const pathname& arg, unsigned style) {
  const char16_t* args[] = {arg.c_str()};
  CKeloString text = FormatString(kernel_text(id, key), args, 1);
  return KeloMessageBox(text, style);
}
}  // namespace

bool pathname::query_write_file(bool ask, const char16_t* display_name) const {
  pathname name = (display_name && *display_name) ? pathname(display_name) : *this;
  uint32_t code = check_writable();
  // A file that does not exist yet has nothing to overwrite, so no question is asked even when
  // `ask` is set.
  if (code == win_error::file_not_found || code == win_error::path_not_found) return true;
  if (code != 0) {
    CKeloString reason;
    if (code == win_error::access_denied && is_read_only()) reason = kernel_text(21, u"isReadOnlyFile");
    else reason = KeloGetWin32ErrorMessage(code, 2);
    if (reason.IsEmpty()) reason = kernel_text(20, u"createFileFailed");
    const char16_t* args[] = {name.c_str(), reason.GetString()};
    KeloMessageBox(FormatString(u"{0}\n{1}", args, 2), k_warning_box);
    return false;
  }
  if (!ask) return true;
  // Every answer other than yes counts as a refusal.
  return ask_with(19, u"overwritePrompt", name, k_yes_no_box) == k_answer_yes;
}

bool pathname::ensure_directory() const {
  if (!exists()) {
    // Nothing is created without the user's consent; refusing gives false without a further
    // message.
    if (ask_with(22, u"folderNotExists", *this, k_yes_no_box) != k_answer_yes) return false;
    if (mkdirheir()) return true;
    ask_with(24, u"createFolderFailed_selectOther", *this, k_warning_box);
    return false;
  }
  if (is_directory()) return true;
  ask_with(23, u"folderIsNotADirectory", *this, k_warning_box);
  return false;
}

// ---- CTemporaryPathName -------------------------------------------------------------------

pathname CTemporaryPathName::Detach() {
  // After this the object is empty and its destructor deletes nothing, so the file is the caller's
  // to remove.
  pathname p = m_path;
  m_path.clear();
  return p;
}

bool CTemporaryPathName::DeleteFileW() {
  if (m_path.empty()) return true;
  // The name is given up before deleting, so if the deletion fails, the destructor does not go
  // through all the retries again.
  pathname p = Detach();
  return p.delete_file();
}

}  // namespace Kelo
