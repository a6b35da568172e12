/*
 * Edits, splits and resolves file paths held as UTF-16 text in m_path, taking both '\' and '/' as
 * separators. The part functions rest on two searches, find_last_sepchar for the folder and
 * find_suffix_dot for the suffix, which give an index or -1 for none. Comparisons go through fold,
 * one character at a time. The absolute and relative forms work on the text: get_full_pathname
 * resolves dots, combine and make_relative build on it, and get_relative_pathname compares the
 * texts as they stand.
 */
#include "kernel/foundation/pathname.h"

#include <dlfcn.h>
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/pathname_chars.h"

namespace Kelo {

namespace {

using path_chars::is_sep_or_colon;
using path_chars::text_length;

using view = std::u16string_view;

view view_of(const char16_t* text) { return text ? view(text, size_t(text_length(text))) : view(); }

bool is_sep(char16_t ch) { return ch == u'\\' || ch == u'/'; }
bool is_ascii_letter(char16_t ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); }
// A letter and a colon count as a drive even when no separator follows, so "C:a" has one.
bool has_drive(view s) { return s.size() >= 2 && is_ascii_letter(s[0]) && s[1] == u':'; }

// The invariant upper-case mapping for characters beyond ASCII; the "C.UTF-8"
// locale carries the full Unicode case table whatever the process locale is.
locale_t invariant_locale() {
  // Created once, on first use, and kept from then on. If newlocale fails the null stays, and
  // fold_wide then returns characters beyond ASCII unchanged.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return loc;
}

}  // namespace

// ---- construction and text access ------------------------------------------

pathname::pathname(const char16_t* text) : m_path(text ? text : u"") {}

pathname::pathname(const char16_t* text, int count) { assign(text, count); }

pathname::pathname(const CKeloString& text) : m_path(text) {}

// Takes the file of the loaded module that contains module_address, or for null that of the
// running program. When the lookup fails the path stays empty.
pathname::pathname(const void* module_address) {
  std::string file;
  if (module_address) {
    Dl_info info{};
    if (dladdr(module_address, &info) && info.dli_fname) file = info.dli_fname;
  } else {
    // The running program; the buffer grows until the name fits.
    std::vector<char> buf(260);
    for (;;) {
      ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
      if (n < 0) break;
      // readlink cuts a long name without reporting an error and adds no null. A completely filled
      // buffer may therefore hold only part of the name, and the call is repeated with 260 more
      // bytes.
      if (size_t(n) < buf.size()) {
        file.assign(buf.data(), size_t(n));
        break;
      }
      buf.resize(buf.size() + 260);
    }
  }
  m_path = from_utf8(file);
  // The name found can be relative, since dladdr may report a module by the name it was loaded
  // under. If no full path can be formed, the name is kept as found.
  pathname full = get_full_pathname();
  if (!full.empty()) m_path = full.m_path;
}

pathname& pathname::operator=(const char16_t* text) {
  m_path = text ? text : u"";
  return *this;
}

void pathname::assign(const char16_t* text, int count) {
  if (!text || count <= 0) {
    m_path.Empty();
    return;
  }
  m_path = CKeloString(text, count);
}

void pathname::erase(int pos) {
  // A negative pos removes the whole text; a pos at or past the end changes nothing.
  if (pos < 0) pos = 0;
  if (pos < length()) m_path.Delete(pos, length() - pos);
}

void pathname::erase(int pos, int count) {
  // Raising a negative pos to 0 does not shorten count: erase(-2, 3) removes the first three
  // characters.
  if (pos < 0) pos = 0;
  if (count > 0 && pos < length()) m_path.Delete(pos, std::min(count, length() - pos));
}

pathname pathname::substr(int pos) const { return substr(pos, INT_MAX); }

pathname pathname::substr(int pos, int count) const {
  int len = length();
  pos = std::clamp(pos, 0, len);
  // A negative count also means up to the end. Comparing with len - pos avoids the overflow that
  // pos + count would have for INT_MAX; length 5 and pos 3 give count 2.
  if (count < 0 || count > len - pos) count = len - pos;
  return pathname(c_str() + pos, count);
}

void pathname::swap(pathname& other) noexcept {
  CKeloString tmp = m_path;
  m_path = other.m_path;
  other.m_path = tmp;
}

void pathname::trim() { m_path.Trim(); }

pathname& pathname::append(const pathname& p) { return append(p.c_str(), p.length()); }

pathname& pathname::append(const char16_t* text) { return append(text, text_length(text)); }

pathname& pathname::append(char16_t ch) {
  m_path.AppendChar(ch);
  return *this;
}

pathname& pathname::append(const char16_t* text, int count) {
  if (text && count > 0) m_path.Append(text, count);
  return *this;
}

// Neither start nor count is checked against text; the caller must keep both inside it.
pathname& pathname::append(const char16_t* text, int start, int count) {
  return append(text ? text + start : nullptr, count);
}

pathname& pathname::append(const pathname& p, int start, int count) {
  pathname part = p.substr(start, count);
  return append(part);
}

pathname pathname::operator+(const pathname& p) const { return pathname(*this).append(p); }
pathname pathname::operator+(const char16_t* text) const { return pathname(*this).append(text); }
pathname pathname::operator+(char16_t ch) const { return pathname(*this).append(ch); }

pathname& pathname::replace(int pos, int count, const char16_t* text) {
  return replace(pos, count, text, text_length(text));
}

pathname& pathname::replace(int pos, int count, const char16_t* text, int text_count) {
  splice_string(m_path, pos, count, text, text_count);
  return *this;
}

pathname& pathname::replace(int pos, int count, const pathname& p) {
  pathname keep = p;  // p may be *this
  return replace(pos, count, keep.c_str(), keep.length());
}

pathname& pathname::replace(int pos, int count, const pathname& p, int start, int p_count) {
  pathname part = p.substr(start, p_count);
  return replace(pos, count, part.c_str(), part.length());
}

pathname& pathname::replace_tail(int pos, const char16_t* text) { return replace(pos, INT_MAX, text); }
pathname& pathname::replace_tail(int pos, const char16_t* text, int text_count) {
  return replace(pos, INT_MAX, text, text_count);
}
pathname& pathname::replace_tail(int pos, const pathname& p) { return replace(pos, INT_MAX, p); }
pathname& pathname::replace_tail(int pos, const pathname& p, int start, int p_count) {
  return replace(pos, INT_MAX, p, start, p_count);
}

// ---- formatting --------------------------------------------------------------

pathname& pathname::format(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vformat(fmt, args);
  va_end(args);
  return *this;
}

pathname& pathname::format(int keep, const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vformat(keep, fmt, args);
  va_end(args);
  return *this;
}

pathname& pathname::append_format(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  append_vformat(fmt, args);
  va_end(args);
  return *this;
}

pathname& pathname::format_filename(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vformat_filename(fmt, args);
  va_end(args);
  return *this;
}

pathname& pathname::vformat(const char16_t* fmt, va_list args) {
  m_path.FormatV(fmt, args);
  return *this;
}

pathname& pathname::vformat(int keep, const char16_t* fmt, va_list args) {
  // The path is cut before fmt is expanded, so the arguments must not point into this path.
  erase(keep);
  return append_vformat(fmt, args);
}

pathname& pathname::append_vformat(const char16_t* fmt, va_list args) {
  m_path.AppendFormatV(fmt, args);
  return *this;
}

pathname& pathname::vformat_filename(const char16_t* fmt, va_list args) {
  return vformat(filename_pos(), fmt, args);
}

// ---- separators and parts ------------------------------------------------------

bool pathname::is_dots(const char16_t* text) {
  // text[2] is read only after text[1] proved to be a dot, so a short text is not overrun.
  return text && text[0] == u'.' && (text[1] == 0 || (text[1] == u'.' && text[2] == 0));
}

int pathname::find_sepchar(int start) const {
  view s = view_of(c_str());
  for (size_t i = size_t(std::max(start, 0)); i < s.size(); ++i)
    if (is_sep(s[i])) return int(i);
  return -1;
}

int pathname::find_last_sepchar(int lowest) const {
  const char16_t* s = c_str();
  for (int i = length() - 1; i >= std::max(lowest, 0); --i)
    if (is_sep(s[i])) return i;
  return -1;
}

// Without a separator -1 + 1 gives 0 and the whole path is the file name; "a/b.txt" gives 2.
int pathname::filename_pos() const { return find_last_sepchar(0) + 1; }

const char16_t* pathname::find_sepchar(const char16_t* text) {
  for (; text && *text; ++text)
    if (is_sep(*text)) return text;
  return nullptr;
}

const char16_t* pathname::find_last_sepchar(const char16_t* text) {
  const char16_t* found = nullptr;
  for (; text && *text; ++text)
    if (is_sep(*text)) found = text;
  return found;
}

const char16_t* pathname::find_sepchar_or_colon(const char16_t* text) {
  for (; text && *text; ++text)
    if (is_sep_or_colon(*text)) return text;
  return nullptr;
}

pathname& pathname::backsl_to_slash() {
  m_path.Replace(u'\\', u'/');
  return *this;
}

pathname& pathname::slash_to_backsl() {
  m_path.Replace(u'/', u'\\');
  return *this;
}

bool pathname::has_trail_sepchar() const { return !empty() && is_sep(c_str()[length() - 1]); }

pathname& pathname::remove_trail_sepchars() {
  int end = length();
  while (end > 0 && is_sep(c_str()[end - 1])) --end;
  erase(end);
  return *this;
}

pathname& pathname::append_sepchar(char16_t sep) {
  int len = length();
  const char16_t* s = c_str();
  // A single trailing separator is kept whatever its kind; none or several become exactly one sep.
  // With sep '/', "a" and "a//" both turn into "a/", while "a\" stays. An empty path becomes the
  // separator alone, which append_sepchar_gracefully avoids.
  bool one_trailing = len >= 1 && is_sep(s[len - 1]) && (len == 1 || !is_sep(s[len - 2]));
  if (one_trailing) return *this;
  remove_trail_sepchars();
  return append(sep);
}

pathname& pathname::append_sepchar_gracefully(char16_t sep) {
  if (empty()) return *this;
  return append_sepchar(sep);
}

pathname& pathname::append_component(const char16_t* text, char16_t sep) {
  append_sepchar(sep);
  return append(text);
}

pathname pathname::dirname() const {
  int pos = find_last_sepchar(0);
  if (pos < 0) return pathname(u".");
  return substr(0, pos);
}

pathname pathname::filename() const { return substr(filename_pos()); }

pathname pathname::basename() const {
  int start = filename_pos();
  int dot = find_suffix_dot();
  if (dot < 0) return substr(start);
  return substr(start, dot - start);
}

pathname pathname::unqualified_filename() const {
  pathname name = basename();
  int len = name.length();
  // "app64.dll" gives "app", while a name that is just "64" stays whole.
  if (len > 2 && name.c_str()[len - 2] == u'6' && name.c_str()[len - 1] == u'4') name.erase(len - 2);
  return name;
}

// Both parts are built in locals before either output is written, so dir or file may be this same
// object. The separator goes into neither part: "a/b.c" gives "a" and "b.c".
void pathname::split(pathname& dir, pathname& file) const {
  int pos = find_last_sepchar(0);
  if (pos < 0) {
    pathname whole = *this;
    dir = u".";
    file = whole;
    return;
  }
  pathname d = substr(0, pos), f = substr(pos + 1);
  dir = d;
  file = f;
}

// Returns the length of the root, or -1 for a UNC path that lacks a separator after the server or
// the share. "\\server\share\x" gives 15, "C:\x" 3, "C:x" 2, "/x" 1 and "x" 0.
int pathname::skip_root(const char16_t* text, int length) {
  view s(text ? text : u"", size_t(std::max(length, 0)));
  if (s.size() >= 2 && is_sep(s[0]) && is_sep(s[1])) {
    // UNC: the root runs up to and including the separator after the share.
    size_t i = 2;
    while (i < s.size() && !is_sep(s[i])) ++i;
    if (i >= s.size()) return -1;
    ++i;
    while (i < s.size() && !is_sep(s[i])) ++i;
    if (i >= s.size()) return -1;
    return int(i + 1);
  }
  int pos = has_drive(s) ? 2 : 0;
  if (size_t(pos) < s.size() && is_sep(s[size_t(pos)])) ++pos;
  return pos;
}

int pathname::skip_root() const { return skip_root(c_str(), length()); }

bool pathname::is_absolute() const {
  view s(c_str(), size_t(length()));
  return (!s.empty() && is_sep(s[0])) || has_drive(s);
}

// ---- suffix ----------------------------------------------------------------------

int pathname::find_suffix_dot() const {
  const char16_t* s = c_str();
  int len = length();
  // The search begins behind the root and the leading dots of the file name, so ".profile" and
  // ".." have no suffix. From the last dot it moves back over a run of dots: "a..txt" gives 1, not
  // 2, and "a.tar.gz" gives 5.
  int start = std::max(filename_pos(), skip_root());
  while (start < len && s[start] == u'.') ++start;
  int dot = -1;
  for (int i = len - 1; i >= start; --i) {
    if (s[i] == u'.') {
      dot = i;
      break;
    }
  }
  if (dot < 0) return -1;
  while (dot > start && s[dot - 1] == u'.') --dot;
  return dot;
}

pathname pathname::suffix() const {
  int dot = find_suffix_dot();
  return dot < 0 ? pathname() : substr(dot + 1);
}

// text includes the dot, as in ".txt", unlike the results of suffix and split_suffix. A null or
// empty text matches a path that has no suffix.
bool pathname::match_suffix(const char16_t* text) const {
  int dot = find_suffix_dot();
  const char16_t* tail = dot < 0 ? u"" : c_str() + dot;
  return compare(tail, text ? text : u"") == 0;
}

void pathname::split_suffix(pathname& suffix_out) {
  int dot = find_suffix_dot();
  if (dot < 0) {
    suffix_out.clear();
    return;
  }
  // suffix_out is written before this path is cut, so it must be a different object.
  suffix_out = substr(dot + 1);
  erase(dot);
}

void pathname::remove_suffix() {
  int dot = find_suffix_dot();
  if (dot >= 0) erase(dot);
}

bool pathname::remove_suffix(const char16_t* text) {
  int dot = find_suffix_dot();
  if (dot < 0) return false;
  // Null stands for whatever suffix is there; otherwise text must include the dot.
  if (text && compare(c_str() + dot, text) != 0) return false;
  erase(dot);
  return true;
}

bool pathname::remove_suffix(const char16_t* const* texts, int count) {
  if (!texts) return false;
  // Stops at the first match, so at most one suffix is removed.
  for (int i = 0; i < count; ++i)
    if (texts[i] && remove_suffix(texts[i])) return true;
  return false;
}

pathname& pathname::append_suffix(const char16_t* text, bool replace_it) {
  int dot = find_suffix_dot();
  if (dot >= 0) {
    // A suffix made of spaces and dots alone counts as absent and is cut even without replace_it:
    // "a." with ".txt" gives "a.txt", while "a.b" gives "a.b.txt". text has to bring its own dot.
    bool blank = true;
    for (int i = dot + 1; i < length(); ++i)
      if (c_str()[i] != u' ' && c_str()[i] != u'.') blank = false;
    if (replace_it || blank) erase(dot);
  }
  return append(text);
}

pathname& pathname::append_suffix_gracefully(const char16_t* text, bool replace_it, bool keep) {
  // An empty path, or one ending in a separator, has no file name that could carry a suffix.
  if (empty() || has_trail_sepchar()) return *this;
  if (keep && find_suffix_dot() >= 0) return *this;
  return append_suffix(text, replace_it);
}

// ---- comparison and matching -------------------------------------------------------

char16_t pathname::fold_wide(char16_t ch) {
  // Surrogate halves stand for no character of their own.
  if (ch < 128) return fold(ch);
  if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
  locale_t loc = invariant_locale();
  if (!loc) return ch;
  wint_t up = towupper_l(wint_t(ch), loc);
  // The result has to fit one UTF-16 unit, so a mapping above 0xFFFF leaves the character as it
  // is.
  return up <= 0xFFFF ? char16_t(up) : ch;
}

int pathname::compare(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (;; ++a, ++b) {
    // Identical characters skip the folding; different ones still count as equal when they fold to
    // the same value.
    if (*a == *b) {
      if (*a == 0) return 0;
      continue;
    }
    int d = int(fold(*a)) - int(fold(*b));
    if (d != 0) return d;
    if (*a == 0) return 0;
  }
}

int pathname::compare(const char16_t* a, const char16_t* b, int count) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (int i = 0; i < count; ++i) {
    int d = int(fold(a[i])) - int(fold(b[i]));
    if (d != 0) return d;
    // An unequal character has already returned, so both texts end here. This keeps the loop from
    // reading past the nulls when count is larger than the texts.
    if (a[i] == 0) return 0;
  }
  return 0;
}

bool pathname::ends_with(const char16_t* text) const {
  int n = text_length(text);
  if (n > length()) return false;
  // The length check above keeps the start inside the path. An empty text matches at the very end.
  return compare(c_str() + length() - n, text, n) == 0;
}

int pathname::equal_length(const char16_t* a, const char16_t* b) {
  if (!a || !b) return 0;
  int n = 0;
  while (a[n] && b[n] && fold(a[n]) == fold(b[n])) ++n;
  return n;
}

// Folding unit by unit keeps the length, and paths that compare finds equal end up with identical
// text.
pathname& pathname::canonicalize() {
  std::u16string s(c_str(), size_t(length()));
  for (char16_t& ch : s) ch = fold(ch);
  assign(s.data(), int(s.size()));
  return *this;
}

// ---- absolute and relative forms --------------------------------------------------------

pathname pathname::get_full_pathname() const {
  // Existence and symbolic links are not looked at, so "/a/link/.." gives "/a" wherever link
  // points. Each failure returns an empty path and sets the last error.
  if (empty()) {
    set_last_error(win_error::invalid_parameter);
    return pathname();
  }
  std::u16string s(c_str(), size_t(length()));
  int root = skip_root(s.data(), int(s.size()));
  // This refuses a UNC path without a separator after its share, such as "\\server\share" alone.
  if (root < 0) {
    set_last_error(win_error::invalid_parameter);
    return pathname();
  }
  if (root == 0) {
    // Relative to the current folder.
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
      // ERANGE means only that the buffer is too small, so the call is repeated with twice the
      // size; other errors end it.
      if (errno != ERANGE) {
        set_last_error_from_errno(errno);
        return pathname();
      }
      buf.resize(buf.size() * 2);
    }
    CKeloString cwd = from_utf8(buf.data());
    std::u16string prefix(cwd.GetString(), size_t(cwd.GetLength()));
    if (prefix.empty() || !is_sep(prefix.back())) prefix += u'/';
    s = prefix + s;
    // The root has to be measured again, because s now starts with the current folder.
    root = skip_root(s.data(), int(s.size()));
  }
  // Resolve '.' and '..' components lexically; a '..' never climbs above the root.
  std::u16string out = s.substr(0, size_t(root));
  std::vector<size_t> starts;  // start of each kept component in `out`
  size_t i = size_t(root);
  while (i <= s.size()) {
    size_t end = i;
    while (end < s.size() && !is_sep(s[end])) ++end;
    view comp(s.data() + i, end - i);
    bool last = end >= s.size();
    // An empty component before the end matches none of the branches and vanishes, so "/a//b"
    // becomes "/a/b".
    if (comp == u".") {
      // dropped
    } else if (comp == u"..") {
      if (!starts.empty()) {
        // Erasing from the recorded start removes the component together with its separator: for
        // "/a/b/../c" out goes from "/a/b/" back to "/a/" and ends as "/a/c".
        out.erase(starts.back());
        starts.pop_back();
      }
    } else if (!comp.empty() || last) {
      starts.push_back(out.size());
      out.append(comp);
      // The separator is copied as it stood, so a path with both kinds keeps them.
      if (!last) out += s[end];
    }
    if (last) break;
    i = end + 1;
  }
  // A final '.' or '..' leaves the folder it names without a trailing separator.
  bool trailing = is_sep(s.back());
  while (!trailing && out.size() > size_t(root) && is_sep(out.back())) out.pop_back();
  return pathname(out.data(), int(out.size()));
}

namespace {

// The root of a path as `combine` sees it.
struct root_info {
  std::u16string drive;  // "C:" or "\\server\share"
  bool rooted = false;   // the rest starts with a separator
  bool unc = false;
  bool malformed = false;
  size_t rest = 0;       // position after the drive or share
};

// Unlike skip_root this accepts a share with no separator behind it: "\\server\share" gives the
// whole text as drive and 14 as rest. A missing server or share name makes the path malformed.
root_info analyse_root(view s) {
  root_info r;
  if (s.size() >= 2 && is_sep(s[0]) && is_sep(s[1])) {
    r.unc = true;
    size_t i = 2;
    while (i < s.size() && !is_sep(s[i])) ++i;
    if (i == 2 || i >= s.size() || i + 1 >= s.size()) {
      r.malformed = true;
      return r;
    }
    size_t share = i + 1;
    size_t j = share;
    while (j < s.size() && !is_sep(s[j])) ++j;
    if (j == share) {
      r.malformed = true;
      return r;
    }
    r.drive = std::u16string(s.substr(0, j));
    r.rest = j;
    r.rooted = true;
    return r;
  }
  if (has_drive(s)) {
    // Raised to upper case so that combine can compare drives with a plain !=. The arithmetic
    // holds because has_drive admits ASCII letters only.
    r.drive = {char16_t(s[0] >= u'a' ? s[0] - u'a' + u'A' : s[0]), u':'};
    r.rest = 2;
  }
  r.rooted = r.rest < s.size() && is_sep(s[r.rest]);
  return r;
}

}  // namespace

// Places this path below base; what cannot be combined comes back unchanged. With base "C:\a",
// both "b" and "C:b" give "C:\a\b", and "\b" gives "C:\b".
pathname pathname::combine(const pathname& base) const {
  if (empty() || base.empty()) return *this;
  view self(c_str(), size_t(length()));
  root_info me = analyse_root(self);
  // A UNC path, or a drive followed by a separator, is already complete and needs no base.
  if (me.unc || me.malformed || (!me.drive.empty() && me.rooted)) return *this;

  pathname b = base.get_full_pathname();
  if (b.empty()) return *this;
  b.append_sepchar(u'\\');
  view bv(b.c_str(), size_t(b.length()));
  root_info br = analyse_root(bv);
  // A base without drive counts when it is rooted: file systems of this
  // platform have one root and no drive letters.
  if (br.malformed || !br.rooted) return *this;

  if (!me.drive.empty()) {
    if (me.drive != br.drive) return *this;
    return b + pathname(c_str() + 2);
  }
  if (!me.rooted) return b + *this;
  // A rooted path takes only the drive or share of base. For a base without a drive that part is
  // empty and the path stays as it is.
  return pathname(br.drive.data(), int(br.drive.size())) + *this;
}

namespace {

// The way from the folder `from` (ending with a separator) to `to` when both
// have the same valid root: "..\" for each folder of `from` below their
// common components, then the rest of `to`. False when the roots differ.
bool relative_way(const pathname& from, const pathname& to, pathname& out) {
  int fr = from.skip_root(), tr = to.skip_root();
  // The root lengths must agree before fr characters can be compared in both texts; this also
  // rejects a from whose root is -1.
  if (tr < 0 || fr != tr || pathname::compare(from.c_str(), to.c_str(), fr) != 0) return false;
  const char16_t* fs = from.c_str();
  const char16_t* ts = to.c_str();
  int p = fr;
  // p moves past each component both paths share, separator included. From "/a/b/" to "/a/c/d" it
  // stops at 3; one separator is left in from, so the result is "..\c/d".
  for (;;) {
    int fe = from.find_sepchar(p), te = to.find_sepchar(p);
    // A last component of to without a separator (te < 0) does not count as common, even when its
    // name matches.
    if (fe < 0 || te < 0 || fe != te || pathname::compare(fs + p, ts + p, fe - p) != 0) break;
    p = fe + 1;
  }
  out.clear();
  for (int i = p; i < from.length(); ++i)
    if (is_sep(fs[i])) out.append(u"..\\");
  out.append(ts + p);
  return true;
}

}  // namespace

pathname pathname::make_relative(const pathname& base) const {
  if (!is_absolute()) return *this;
  pathname f = get_full_pathname();
  if (!base.is_absolute()) return f;
  pathname b = base.get_full_pathname();
  if (!b.empty()) b.append_sepchar(u'\\');

  // The separator at the end of b keeps "/ab" from counting as inside "/a". If base could not be
  // resolved, b is empty, matches at length 0, and f comes back whole.
  if (compare(f.c_str(), b.c_str(), b.length()) == 0 && f.length() >= b.length())
    return f.substr(b.length());

  // When f is a parent folder of b it needs a closing separator, or relative_way would not take
  // its last component as common: from "/a/b/" to "/a" would give "..\..\a" instead of "..\".
  if (f.length() < b.length() && compare(f.c_str(), b.c_str(), f.length()) == 0 &&
      is_sep(b.c_str()[f.length()]))
    f.append(u'\\');
  pathname result;
  return relative_way(b, f, result) ? result : f;
}

pathname pathname::get_relative_pathname(const pathname& base) const {
  if (empty() || base.empty()) return *this;
  // Neither path is made absolute, so the current folder plays no part and two relative paths can
  // be compared. Base needs the closing separator that relative_way expects of its first argument.
  pathname from = base;
  from.append_sepchar(u'\\');
  pathname result;
  if (!relative_way(from, *this, result)) return *this;
  // Nothing is left when both name the same folder, as with "/a/" against base "/a"; "." keeps the
  // result usable as a path.
  if (result.empty()) result = u".";
  return result;
}

std::string pathname::native() const {
  std::string s = to_utf8(m_path);
  // Replacing single bytes cannot damage other characters, since in UTF-8 the byte of '\' does not
  // occur inside a multi-byte sequence.
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

}  // namespace Kelo
