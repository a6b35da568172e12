/*
 * Lists folder entries that match a wildcard pattern and walks folder trees on top of that,
 * reporting listing failures through the last-error value. find_first splits the search path into
 * folder and pattern, then either inspects one exact entry or opens a directory stream that
 * find_next advances. find_dir and find_dir2 add full paths for the current entry, rebuilt on
 * request, and the tree walks use one finder per folder level. The state behind m_handle belongs
 * to the finder and goes with close().
 */
#include "kernel/foundation/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "kernel/foundation/last_error.h"

namespace Kelo {

namespace {

constexpr uint64_t k_unix_epoch_file_time = 116444736000000000ULL;

// Counts in steps of 100 ns, so 1 s and 500 ns add 10000005 to the offset. Times before 1970 give
// 0.
uint64_t file_time_of(const timespec& ts) {
  if (ts.tv_sec < 0) return 0;
  return k_unix_epoch_file_time + uint64_t(ts.tv_sec) * 10000000ULL + uint64_t(ts.tv_nsec) / 100;
}

bool has_wildcards(const char16_t* p) {
  for (; *p; ++p)
    if (*p == u'*' || *p == u'?') return true;
  return false;
}

}  // namespace

// An open listing: the folder, the pattern its names must match, and either
// the directory stream or one exact entry.
struct find_file::state {
  std::string folder;  // native, ends with '/'
  pathname pattern;
  // Null for an exact name, which makes the next find_next() report the end.
  DIR* dir = nullptr;
  ~state() {
    if (dir) closedir(dir);
  }
};

namespace {

// Fills the record from an entry; false when its name does not fit the record
// or the entry vanished between listing and inspection.
bool fill_record(const std::string& folder, const char* name, find_data& out) {
  struct stat st;
  std::string full = folder + name;
  // lstat describes a link itself, so a link to a folder gets reparse_point and not directory.
  if (lstat(full.c_str(), &st) != 0) return false;
  CKeloString wide = from_utf8(name);
  if (wide.GetLength() >= int(std::size(out.name))) return false;
  out = find_data{};
  std::memcpy(out.name, wide.GetString(), size_t(wide.GetLength()) * sizeof(char16_t));
  uint32_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= file_attribute::directory;
  if (S_ISLNK(st.st_mode)) attr |= file_attribute::reparse_point;
  // Read-only means that no write bit is set for owner, group or others: 0444 counts, 0644 does
  // not.
  if ((st.st_mode & 0222) == 0) attr |= file_attribute::read_only;
  if (name[0] == '.' && !pathname::is_dots(wide.GetString())) attr |= file_attribute::hidden;
  out.attributes = attr ? attr : file_attribute::normal;
  out.creation_time = file_time_of(st.st_ctim);
  out.last_access_time = file_time_of(st.st_atim);
  out.last_write_time = file_time_of(st.st_mtim);
  out.size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  return true;
}

}  // namespace

find_file::find_file(const char16_t* search) { find_first(search); }

find_file::find_file(const pathname& search) { find_first(search.c_str()); }

find_file::~find_file() { close(); }

void find_file::close() {
  delete m_handle;
  m_handle = nullptr;
}

bool find_file::find_first(const char16_t* search) {
  close();
  m_data = find_data{};
  pathname text(search);
  if (text.empty()) {
    set_last_error(win_error::file_not_found);
    return false;
  }
  int sep = text.find_last_sepchar(0);
  pathname folder = sep < 0 ? pathname(u"./") : text.substr(0, sep + 1);
  pathname pattern = text.substr(sep + 1);
  if (pattern.empty()) {
    set_last_error(win_error::file_not_found);
    return false;
  }
  auto st = new state;
  st->folder = folder.native();
  // "*.*" must also find names without a dot, so it is turned into "*".
  st->pattern = pattern == u"*.*" ? pathname(u"*") : pattern;

  if (!has_wildcards(st->pattern.c_str())) {
    // One exact name: the entry itself, if it exists.
    std::string name = pattern.native();
    if (!fill_record(st->folder, name.c_str(), m_data)) {
      int err = errno;
      delete st;
      struct stat ds;
      bool folder_ok = stat(folder.native().c_str(), &ds) == 0 && S_ISDIR(ds.st_mode);
      set_last_error(folder_ok ? set_last_error_from_errno(err) : win_error::path_not_found);
      return false;
    }
    m_handle = st;
    return true;
  }

  st->dir = opendir(st->folder.c_str());
  if (!st->dir) {
    int err = errno;
    delete st;
    set_last_error(err == ENOENT || err == ENOTDIR ? win_error::path_not_found
                                                   : win32_error_from_errno(err));
    return false;
  }
  m_handle = st;
  // m_handle has to be set first, since find_next() reads through it. When that finds nothing, its
  // error is replaced by file_not_found.
  if (find_next()) return true;
  close();
  set_last_error(win_error::file_not_found);
  return false;
}

bool find_file::find_next() {
  m_data.name[0] = 0;
  if (!m_handle || !m_handle->dir) {
    set_last_error(win_error::no_more_files);
    return false;
  }
  for (;;) {
    // readdir returns null both at the end and on an error; errno tells them apart, but only if it
    // was cleared before.
    errno = 0;
    dirent* entry = readdir(m_handle->dir);
    if (!entry) {
      set_last_error(errno ? win32_error_from_errno(errno) : win_error::no_more_files);
      return false;
    }
    CKeloString wide = from_utf8(entry->d_name);
    if (!pathname::match(m_handle->pattern.c_str(), wide.GetString())) continue;
    if (fill_record(m_handle->folder, entry->d_name, m_data)) return true;
  }
}

// ---- find_dir -----------------------------------------------------------------

find_dir::find_dir(const pathname& folder, const char16_t* pattern) { find_first(folder, pattern); }

bool find_dir::find_first(const pathname& folder, const char16_t* pattern) {
  m_path = folder;
  m_path.append_sepchar(u'/');
  m_name_pos = m_path.length();
  pathname search = m_path;
  search.append(pattern);
  return find_file::find_first(search);
}

// Rewrites the name part of m_path in place, so a reference kept from an earlier call changes with
// the next one; copy the path to keep it.
const pathname& find_dir::get_pathname() const {
  m_path.erase(m_name_pos);
  m_path.append(get_filename());
  return m_path;
}

find_dir2::find_dir2(const pathname& folder, const pathname& folder2, const char16_t* pattern) {
  find_first(folder, folder2, pattern);
}

// folder2 is not opened here: the listing comes from folder, and get_pathname2() puts the same
// name behind folder2 whether or not it exists there.
bool find_dir2::find_first(const pathname& folder, const pathname& folder2, const char16_t* pattern) {
  m_path2 = folder2;
  m_path2.append_sepchar(u'/');
  m_name_pos2 = m_path2.length();
  return find_dir::find_first(folder, pattern);
}

const pathname& find_dir2::get_pathname2() const {
  m_path2.erase(m_name_pos2);
  m_path2.append(get_filename());
  return m_path2;
}

// ---- tree walks -----------------------------------------------------------------

namespace {

// Depth 0 reports every level, 1 only this folder, and n above 1 only entries exactly n levels
// down: with 2, this folder is passed silently and its subfolders are walked with 1. A folder is
// reported before its contents, and the pattern limits reports, not descent.
template <class Finder, class Open, class Report, class Descend>
bool walk(Finder& f, Open open, unsigned depth, const char16_t* pattern, Report report, Descend descend) {
  if (!open(f)) return false;
  do {
    if (depth <= 1) {
      if (!pattern || pathname::match(pattern, f.get_filename())) report(f);
      if (depth == 1) continue;
    }
    if (f.is_directory() && !f.is_dots()) descend(f, depth > 1 ? depth - 1 : depth);
  } while (f.find_next());
  return true;
}

}  // namespace

// The result tells only whether the top folder could be listed; a subfolder that cannot be opened
// is passed over and does not change it.
bool find_dirhier(const pathname& folder, const find_dir_callback& callback, unsigned depth,
                  const char16_t* pattern) {
  find_dir f;
  return walk(
      f, [&](find_dir& d) { return d.find_first(folder, u"*"); }, depth, pattern,
      [&](const find_dir& d) { callback(d); },
      [&](const find_dir& d, unsigned next) {
        pathname sub = d.get_pathname();
        find_dirhier(sub, callback, next, pattern);
      });
}

bool find_dirhier2(const pathname& folder, const pathname& folder2, const find_dir2_callback& callback,
                   unsigned depth, const char16_t* pattern) {
  find_dir2 f;
  return walk(
      f, [&](find_dir2& d) { return d.find_first(folder, folder2, u"*"); }, depth, pattern,
      [&](const find_dir2& d) { callback(d); },
      [&](const find_dir2& d, unsigned next) {
        pathname sub = d.get_pathname();
        pathname sub2 = d.get_pathname2();
        find_dirhier2(sub, sub2, callback, next, pattern);
      });
}

}  // namespace Kelo
