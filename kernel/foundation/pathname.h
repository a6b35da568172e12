/*
 * Gives one UTF-16 string the behaviour of a path, from cutting and joining text to matching
 * patterns and working on the disk. The string m_path is the single piece of state: constructors
 * and assignments fill it, editing methods change it in place and return the object so that calls
 * chain, and const methods that return a path hand back a new one. Pattern matching and character
 * comparison meet in fold, which maps a character to its comparable form. The date methods work on
 * a dt and an optional glob_nums that the caller owns. A reference-counted holder at the end lets
 * several owners share one path.
 */
#pragma once
// Kelo::pathname: the value type behind every file and folder name. A wide
// string with path rules: '\' and '/' are both separators, comparisons fold
// case and treat the two separators alike, and the text is never normalised
// behind the caller's back. The operations that touch the file system are
// implemented in file_ops.cpp.
#include <cstdarg>
#include <cstdint>

#include <string>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// Used only by reference in this header, so the declaration is enough; code that creates a dt to
// pass in needs the full definition.
struct dt;

// Numbered fields of date patterns: "%n<k>" reads or writes value[k] with
// width[k] digits.
struct glob_nums {
  // Width 0 marks field k as unused: a pattern that names it fails to match, and formatting writes
  // nothing for it. Matching takes widths 1 to 9, formatting caps them at 20.
  uint32_t width[10];
  // Matching stores 0 to 32767 here. With width[3] = 4, "%n3" reads "0042" as value[3] = 42 and
  // writes 42 back as "0042".
  int16_t value[10];
};

// Positions and counts are in char16_t units, so a character outside the basic plane takes two of
// them.
class KELOBASE_API pathname {
 public:
  using char_type = char16_t;

  pathname() = default;
  // A char16_t pointer prefers this overload to the const void* one below. A pointer to another
  // type, such as a narrow string, would be taken there as a module address.
  pathname(const char16_t* text);  // NOLINT: paths convert from text
  pathname(const char16_t* text, int count);
  pathname(const CKeloString& text);  // NOLINT
  // The full path of the file of the module that contains `address` (a
  // function or object of that module); the running program for nullptr.
  explicit pathname(const void* module_address);
  pathname(const pathname&) = default;
  pathname(pathname&&) noexcept = default;
  pathname& operator=(const pathname&) = default;
  pathname& operator=(pathname&&) noexcept = default;
  pathname& operator=(const char16_t* text);

  // Text access.
  const char16_t* c_str() const { return m_path.GetString(); }
  // The pointer belongs to m_path, so do not keep it beyond a change to the path or the end of its
  // life. This conversion would also allow plain pointer comparison; the operators after the class
  // take precedence and compare the text.
  operator const char16_t*() const { return m_path.GetString(); }  // NOLINT
  const CKeloString& string() const { return m_path; }
  int length() const { return m_path.GetLength(); }
  bool empty() const { return m_path.IsEmpty(); }
  void clear() { m_path.Empty(); }
  void erase() { m_path.Empty(); }
  // Drops everything from pos on. format_date with a keep count relies on this to retain the first
  // characters before it appends the new ones.
  void erase(int pos);
  void erase(int pos, int count);
  pathname substr(int pos) const;
  pathname substr(int pos, int count) const;
  void swap(pathname& other) noexcept;
  void trim();

  pathname& append(const pathname& p);
  pathname& append(const char16_t* text);
  pathname& append(char16_t ch);
  pathname& append(const char16_t* text, int count);
  pathname& append(const char16_t* text, int start, int count);
  pathname& append(const pathname& p, int start, int count);
  pathname& operator+=(const pathname& p) { return append(p); }
  pathname& operator+=(const char16_t* text) { return append(text); }
  pathname& operator+=(char16_t ch) { return append(ch); }
  pathname operator+(const pathname& p) const;
  pathname operator+(const char16_t* text) const;
  pathname operator+(char16_t ch) const;

  pathname& replace(int pos, int count, const char16_t* text);
  pathname& replace(int pos, int count, const char16_t* text, int text_count);
  pathname& replace(int pos, int count, const pathname& p);
  pathname& replace(int pos, int count, const pathname& p, int start, int p_count);
  pathname& replace_tail(int pos, const char16_t* text);
  pathname& replace_tail(int pos, const char16_t* text, int text_count);
  pathname& replace_tail(int pos, const pathname& p);
  pathname& replace_tail(int pos, const pathname& p, int start, int p_count);

  // printf-style formatting (the kernel's Windows rules: %s is wide).
  pathname& format(const char16_t* fmt, ...);
  pathname& format(int keep, const char16_t* fmt, ...);
  pathname& append_format(const char16_t* fmt, ...);
  pathname& format_filename(const char16_t* fmt, ...);
  pathname& vformat(const char16_t* fmt, va_list args);
  pathname& vformat(int keep, const char16_t* fmt, va_list args);
  pathname& append_vformat(const char16_t* fmt, va_list args);
  pathname& vformat_filename(const char16_t* fmt, va_list args);

  // Separators and parts.
  static bool is_sepchar(char16_t ch) { return ch == u'\\' || ch == u'/'; }
  // The colon counts because it ends a drive prefix, as in "C:name". The pattern matcher uses an
  // equal test from pathname_chars.h, so the two must change together.
  static bool is_sepchar_or_colon(char16_t ch) { return ch == u'\\' || ch == u'/' || ch == u':'; }
  static bool is_dots(const char16_t* text);
  bool is_dots() const { return is_dots(c_str()); }
  int find_sepchar(int start = 0) const;
  int find_last_sepchar(int lowest = 0) const;
  // Also the number of characters in front of the file name, which is how format_date_filename
  // uses it: as the count to keep.
  int filename_pos() const;
  // Points at the first separator, or is null when the text has none; glob_search ends its loop on
  // that null.
  static const char16_t* find_sepchar(const char16_t* text);
  static const char16_t* find_last_sepchar(const char16_t* text);
  static const char16_t* find_sepchar_or_colon(const char16_t* text);
  pathname& backsl_to_slash();
  pathname& slash_to_backsl();
  bool has_trail_sepchar() const;
  pathname& remove_trail_sepchars();
  pathname& append_sepchar(char16_t sep = u'\\');
  pathname& append_sepchar_gracefully(char16_t sep = u'\\');
  pathname& append_component(const char16_t* text, char16_t sep = u'\\');
  pathname dirname() const;
  pathname filename() const;
  pathname basename() const;
  pathname unqualified_filename() const;
  void split(pathname& dir, pathname& file) const;
  int skip_root() const;
  static int skip_root(const char16_t* text, int length);
  bool is_absolute() const;

  // Suffix.
  int find_suffix_dot() const;
  pathname suffix() const;
  bool match_suffix(const char16_t* text) const;
  void split_suffix(pathname& suffix_out);
  void remove_suffix();
  bool remove_suffix(const char16_t* text);
  bool remove_suffix(const char16_t* const* texts, int count);
  pathname& append_suffix(const char16_t* text, bool replace = false);
  pathname& append_suffix_gracefully(const char16_t* text, bool replace = false, bool keep = false);

  // Comparison and matching (folded: case and separators).
  static char16_t fold(char16_t ch) {
    // Only characters beyond ASCII pay for the call; the common ones are folded inline below.
    if (ch >= 128) return fold_wide(ch);
    if (ch >= u'a' && ch <= u'z') return char16_t(ch - u'a' + u'A');
    // Since a backslash folds to '/', it also sorts as '/' (47): after '.' (46) and before the
    // digits (from 48), not after the capital letters where its own code would put it.
    return ch == u'\\' ? u'/' : ch;
  }
  // Upper case of a character beyond ASCII (the invariant mapping).
  static char16_t fold_wide(char16_t ch);
  static int compare(const char16_t* a, const char16_t* b);
  static int compare(const char16_t* a, const char16_t* b, int count);
  // The sign gives the order and 0 means equal under folding: 'b' against 'A' gives 66 - 65 = 1.
  // Both operands fit in 16 bits, so the difference cannot overflow an int.
  static int compare(char16_t a, char16_t b) { return int(fold(a)) - int(fold(b)); }
  bool ends_with(const char16_t* text) const;
  static int equal_length(const char16_t* a, const char16_t* b);
  pathname& canonicalize();
  // The pattern must cover the whole text. "*.txt" matches "a.txt" but not "d/a.txt", because one
  // star stops at a separator, while "**.txt" matches both. '%' is an ordinary character here,
  // unlike in glob.
  static bool match(const char16_t* pattern, const char16_t* text);
  bool match(const char16_t* pattern) const { return match(pattern, c_str()); }
  // Date codes store into time and nums while the match is still going on, so read them only after
  // a true result. Fields that the pattern does not name keep the values they had.
  static bool glob(const char16_t* pattern, const char16_t* text, dt& time, glob_nums* nums = nullptr);
  bool glob(const char16_t* pattern, dt& time, glob_nums* nums = nullptr) const {
    return glob(pattern, c_str(), time, nums);
  }
  static bool glob_search(const char16_t* pattern, const char16_t* text, dt& time,
                          glob_nums* nums = nullptr);
  bool glob_search(const char16_t* pattern, dt& time, glob_nums* nums = nullptr) const {
    return glob_search(pattern, c_str(), time, nums);
  }

  // Date-formatted names.
  static void format_date(CKeloString& out, const char16_t* pattern, const dt& time,
                          const glob_nums* nums = nullptr);
  // Adds to what out already holds, where format_date empties it first.
  static void append_format_date(CKeloString& out, const char16_t* pattern, const dt& time,
                                 const glob_nums* nums = nullptr);
  pathname& format_date(const char16_t* pattern, const dt& time, const glob_nums* nums = nullptr);
  // Keeps the first keep characters and writes the formatted name after them.
  pathname& format_date(int keep, const char16_t* pattern, const dt& time,
                        const glob_nums* nums = nullptr);
  pathname& append_format_date(const char16_t* pattern, const dt& time,
                               const glob_nums* nums = nullptr);
  // Replaces the text from filename_pos() on. If that is 8 for "C:/logs/old.txt", the pattern
  // "%y%m%d.log" for 5 March 2024 gives "C:/logs/20240305.log".
  pathname& format_date_filename(const char16_t* pattern, const dt& time,
                                 const glob_nums* nums = nullptr);

  // Absolute, relative and alternate forms.
  pathname get_full_pathname() const;
  pathname get_alternate_pathname(bool long_form) const;
  pathname get_long_pathname() const { return get_alternate_pathname(true); }
  pathname get_short_pathname() const { return get_alternate_pathname(false); }
  pathname combine(const pathname& base) const;
  pathname make_relative(const pathname& base) const;
  pathname get_relative_pathname(const pathname& base) const;

  // File-system operations (file_ops.cpp).
  bool exists() const;
  bool is_directory() const;
  bool is_regular_file() const;
  bool is_read_only() const;
  bool is_newer(const pathname& other) const;
  bool is_identical(const pathname& other) const;
  uint32_t check_writable() const;
  static bool is_valid_filename(const char16_t* text);
  bool is_valid_filename() const { return is_valid_filename(c_str()); }
  static void replace_invalid_chars(char16_t* text, char16_t replacement);
  pathname& replace_invalid_chars(char16_t replacement);

  bool mkdir() const;
  bool mkdirheir() const;
  bool file_mkdirheir() const;
  bool delete_file() const;
  bool remove_directory() const;
  bool rename_file(const pathname& target, bool replace) const;
  bool copy_file(const pathname& target, bool overwrite) const;
  bool delete_files(int depth = -1) const;

  static pathname get_special_folder(int folder_id);
  static pathname get_media_folder();
  bool get_temp_path();

  bool temporary_file_name(const pathname& location, const char16_t* suffix);
  bool create_temporary_directory(const char16_t* prefix, const pathname& parent,
                                  bool use_temp_folder);
  bool move_to_temporary_file(const char16_t* prefix, const pathname& source,
                              const pathname& folder);

  // Questions to the user through the message-box handler: may this file be
  // written (a missing file may), and may this missing folder be created.
  bool query_write_file(bool ask, const char16_t* display_name) const;
  bool ensure_directory() const;

  // The path as the file system takes it: UTF-8 with '/' separators.
  std::string native() const;

 private:
  void assign(const char16_t* text, int count);
  // The only data member, so the defaulted copies and moves are complete and no cached part has to
  // be kept in step with the text.
  CKeloString m_path;
};

// Equal means compare() returns 0, so "C:/A.txt" equals "c:\a.TXT". A hash for paths would have to
// fold characters the same way, or equal paths would land in different buckets.
inline bool operator==(const pathname& a, const pathname& b) { return pathname::compare(a.c_str(), b.c_str()) == 0; }
inline bool operator!=(const pathname& a, const pathname& b) { return !(a == b); }
// Built on the same compare() as operator==, so an ordered container keyed by paths holds one
// entry for spellings that differ just in case or separators.
inline bool operator<(const pathname& a, const pathname& b) { return pathname::compare(a.c_str(), b.c_str()) < 0; }
inline bool operator>(const pathname& a, const pathname& b) { return pathname::compare(a.c_str(), b.c_str()) > 0; }
inline bool operator<=(const pathname& a, const pathname& b) { return pathname::compare(a.c_str(), b.c_str()) <= 0; }
inline bool operator>=(const pathname& a, const pathname& b) { return pathname::compare(a.c_str(), b.c_str()) >= 0; }
// Taking the text directly avoids building a temporary pathname and keeps the comparison from
// falling back to pointers.
inline bool operator==(const pathname& a, const char16_t* b) { return pathname::compare(a.c_str(), b) == 0; }
inline bool operator!=(const pathname& a, const char16_t* b) { return !(a == b); }
inline bool operator<(const pathname& a, const char16_t* b) { return pathname::compare(a.c_str(), b) < 0; }
inline bool operator>(const pathname& a, const char16_t* b) { return pathname::compare(a.c_str(), b) > 0; }
inline bool operator<=(const pathname& a, const char16_t* b) { return pathname::compare(a.c_str(), b) <= 0; }
inline bool operator>=(const pathname& a, const char16_t* b) { return pathname::compare(a.c_str(), b) >= 0; }

}  // namespace Kelo

namespace Kelo {

// A reference-counted path for sharing between owners.
class KELOBASE_API shared_pathname_impl : public reference_counter_impl<shared_pathname_impl> {
 public:
  shared_pathname_impl() = default;
  explicit shared_pathname_impl(const pathname& p) : m_path(p) {}
  // The reference is const, so an owner cannot change the text for the others through it. It lives
  // no longer than this object, so hold a counted pointer while using it.
  const pathname& path() const { return m_path; }

 private:
  pathname m_path;
};

}  // namespace Kelo
