// Wildcard and date-pattern matching, and date-formatted names.
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/pathname_chars.h"

namespace Kelo {

namespace {

using path_chars::is_sep_or_colon;
using path_chars::text_length;

// Accepts ASCII digits alone, so that subtracting '0' gives a value from 0 to 9; digits of other
// scripts do not count.
bool is_digit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

// Where the date codes of a pattern store what they read.
struct date_slots {
  // A null slot still makes its code consume and check digits; the value is just not stored.
  int16_t* year = nullptr;
  int16_t* month = nullptr;
  int16_t* day = nullptr;
  int16_t* hour = nullptr;
  int16_t* minute = nullptr;
  int16_t* second = nullptr;
  // When null, "%n" is no code at all and matches a literal 'n'.
  glob_nums* nums = nullptr;
};

// Pattern matcher with backtracking over stars. Positions already known to
// fail are remembered, so no pattern takes more than pattern x text steps.
class matcher {
 public:
  // Keeps the pointers without copying, so pattern and text must outlive run(). Null slots turn
  // the date codes off.
  matcher(const char16_t* pattern, const char16_t* text, date_slots* slots)
      : m_p(pattern ? pattern : u""), m_t(text ? text : u""), m_slots(slots),
        m_plen(text_length(m_p)), m_tlen(text_length(m_t)) {
    // Backtracking resumes only right after a run of stars: number those
    // places and remember, per place and text position, what failed.
    m_resume.assign(size_t(m_plen) + 1, -1);
    int places = 0;
    // In "a**b*c" the runs end before positions 3 and 5, which become places 0 and 1, so the
    // failure table gets two rows.
    for (int p = 0; p < m_plen; ++p) {
      if (m_p[p] != u'*') continue;
      while (p + 1 < m_plen && m_p[p + 1] == u'*') ++p;
      m_resume[size_t(p) + 1] = places++;
    }
    // One column more than the text has characters, because the rest of a pattern may also be
    // tried at the very end of the text.
    m_failed.assign(size_t(places) * size_t(m_tlen + 1), false);
  }

  bool run() { return step(0, 0); }

 private:
  // Only failures are stored, since one success ends the whole search. This is valid because the
  // outcome of step depends on p and t alone; a code that tested values read earlier would break
  // it. With a text of 4 characters, place 1 at position 2 has key 1 * 5 + 2 = 7.
  bool at(int p, int t) {
    if (m_resume[size_t(p)] < 0) return step(p, t);
    size_t key = size_t(m_resume[size_t(p)]) * size_t(m_tlen + 1) + size_t(t);
    if (m_failed[key]) return false;
    bool ok = step(p, t);
    if (!ok) m_failed[key] = true;
    return ok;
  }

  // Reads exactly `count` digits at t; -1 when they are not there.
  long digits(int t, int count) const {
    // code() passes at most 9 digits, and 999999999 still fits a 32-bit long.
    if (count <= 0 || t + count > m_tlen) return -1;
    long v = 0;
    for (int i = 0; i < count; ++i) {
      if (!is_digit(m_t[t + i])) return -1;
      v = v * 10 + (m_t[t + i] - u'0');
    }
    return v;
  }

  // Walks pattern and text side by side and recurses only behind a run of stars, so the depth
  // grows with the number of runs, not with the length of the text.
  bool step(int p, int t) {
    while (p < m_plen) {
      char16_t pc = m_p[p];
      if (pc == u'?') {
        if (t >= m_tlen || is_sep_or_colon(m_t[t])) return false;
        ++p, ++t;
        continue;
      }
      if (pc == u'*') {
        int stars = 0;
        while (p < m_plen && m_p[p] == u'*') ++p, ++stars;
        // One star stays within a path component; two or more cross separators and colons.
        bool any = stars >= 2;
        if (p == m_plen) {
          if (any) return true;
          for (int i = t; i < m_tlen; ++i)
            if (is_sep_or_colon(m_t[i])) return false;
          return true;
        }
        for (int i = t;; ++i) {
          if (at(p, i)) return true;
          if (i >= m_tlen) return false;
          if (!any && is_sep_or_colon(m_t[i])) return false;
        }
      }
      if (pc == u'%' && m_slots && p + 1 < m_plen) {
        int used = 0;
        int r = code(p, t, used);
        if (r < 0) return false;
        if (r > 0) {
          p += used;
          t += r;
          continue;
        }
        // Not a code: '%' then the next character literally.
        ++p;
        // Thus "%%" matches one '%' and "%*" a real star.
        pc = m_p[p];
      }
      if (t >= m_tlen || pathname::fold(pc) != pathname::fold(m_t[t])) return false;
      ++p, ++t;
    }
    return t == m_tlen;
  }

  // A date code at pattern position p: > 0 text characters read (and `used`
  // pattern characters), 0 not a code, -1 the match fails.
  int code(int p, int t, int& used) {
    // step() has checked that a character follows the '%', so p + 1 is in range.
    char16_t c = m_p[p + 1];
    int16_t* slot = nullptr;
    int count = 2;
    switch (c) {
      case u'y': slot = m_slots->year; count = 4; break;
      case u'm': slot = m_slots->month; break;
      case u'd': slot = m_slots->day; break;
      case u'H': slot = m_slots->hour; break;
      case u'M': slot = m_slots->minute; break;
      case u'S': slot = m_slots->second; break;
      case u'n': {
        if (!m_slots->nums) return 0;
        // A missing field digit fails the match instead of making "%n" literal.
        if (p + 2 >= m_plen || !is_digit(m_p[p + 2])) return -1;
        int k = m_p[p + 2] - u'0';
        uint32_t width = m_slots->nums->width[k];
        // At least 1, so the width returned below cannot be mistaken for 0, "not a code".
        if (width == 0 || width > 9) return -1;
        long v = digits(t, int(width));
        // A value the 16-bit field cannot hold fails rather than wraps.
        if (v < 0 || v > 32767) return -1;
        m_slots->nums->value[k] = int16_t(v);
        used = 3;
        return int(width);
      }
      default: return 0;
    }
    long v = digits(t, count);
    if (v < 0) return -1;
    if (slot) *slot = int16_t(v);
    used = 2;
    return count;
  }

  const char16_t* m_p;
  const char16_t* m_t;
  date_slots* m_slots;
  int m_plen;
  int m_tlen;
  std::vector<int> m_resume;
  std::vector<bool> m_failed;
};

date_slots slots_of(dt& time, glob_nums* nums) {
  date_slots s;
  s.year = &time.year;
  s.month = &time.month;
  s.day = &time.day;
  s.hour = &time.hour;
  s.minute = &time.minute;
  s.second = &time.second;
  s.nums = nums;
  return s;
}

// Pads with zeros but never cuts: 5 at width 2 gives "05", 12345 at width 4 gives "12345".
void append_number(std::u16string& out, long value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*ld", width, value);
  for (const char* c = buf; *c; ++c) out += char16_t(*c);
}

// Unknown codes yield the character itself, so "%%" writes '%', in line with what the matcher
// accepts. A null pattern writes nothing.
void append_date(std::u16string& out, const char16_t* pattern, const dt& time, const glob_nums* nums) {
  for (const char16_t* p = pattern; p && *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    char16_t c = p[1];
    if (c == 0) break;  // a '%' at the end ends the pattern
    ++p;
    switch (c) {
      case u'y': append_number(out, time.year, 4); break;
      case u'm': append_number(out, time.month, 2); break;
      case u'd': append_number(out, time.day, 2); break;
      case u'H': append_number(out, time.hour, 2); break;
      case u'M': append_number(out, time.minute, 2); break;
      case u'S': append_number(out, time.second, 2); break;
      case u'n':
        if (!nums) {
          out += c;
          break;
        }
        if (p[1] == 0) break;
        ++p;
        if (is_digit(*p)) {
          int k = *p - u'0';
          // The cap of 20 keeps the padded number well inside the 32-byte buffer of append_number.
          if (nums->width[k] != 0) append_number(out, nums->value[k], int(std::min<uint32_t>(nums->width[k], 20)));
        }
        break;
      default: out += c; break;
    }
  }
}

}  // namespace

bool pathname::match(const char16_t* pattern, const char16_t* text) {
  return matcher(pattern, text, nullptr).run();
}

bool pathname::glob(const char16_t* pattern, const char16_t* text, dt& time, glob_nums* nums) {
  date_slots slots = slots_of(time, nums);
  return matcher(pattern, text, &slots).run();
}

bool pathname::glob_search(const char16_t* pattern, const char16_t* text, dt& time, glob_nums* nums) {
  if (!text) text = u"";
  for (const char16_t* start = text;;) {
    if (glob(pattern, start, time, nums)) return true;
    // Without a further separator the last component has been tried. Skipping the whole run below
    // avoids an empty start between doubled separators.
    const char16_t* sep = find_sepchar(start);
    if (!sep) return false;
    while (is_sepchar(*sep)) ++sep;
    start = sep;
  }
}

void pathname::format_date(CKeloString& out, const char16_t* pattern, const dt& time, const glob_nums* nums) {
  // Empties out before the pattern is read, so the pattern must not point into out.
  out.Empty();
  append_format_date(out, pattern, time, nums);
}

void pathname::append_format_date(CKeloString& out, const char16_t* pattern, const dt& time,
                                  const glob_nums* nums) {
  // Built apart from out, so that here the pattern may point into the string being extended.
  std::u16string s;
  append_date(s, pattern, time, nums);
  if (!s.empty()) out.Append(s.data(), int(s.size()));
}

pathname& pathname::format_date(const char16_t* pattern, const dt& time, const glob_nums* nums) {
  format_date(m_path, pattern, time, nums);
  return *this;
}

pathname& pathname::format_date(int keep, const char16_t* pattern, const dt& time, const glob_nums* nums) {
  erase(keep);
  return append_format_date(pattern, time, nums);
}

pathname& pathname::append_format_date(const char16_t* pattern, const dt& time, const glob_nums* nums) {
  append_format_date(m_path, pattern, time, nums);
  return *this;
}

pathname& pathname::format_date_filename(const char16_t* pattern, const dt& time, const glob_nums* nums) {
  return format_date(filename_pos(), pattern, time, nums);
}

}  // namespace Kelo
