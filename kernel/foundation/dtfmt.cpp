// The 48 fixed date-time text formats of systime: writing one of them,
// recognising any of them, and the free "%y-%m-%d" patterns.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/foundation/systime.h"

namespace Kelo {

namespace {

// Bits that describe a format. Slash and dash name the date separator; a time without a date
// carries both bits when it is written with colons and neither when it is digits only. Example:
// 0x1f9 = 0x100 + 0x080 + 0x040 + 0x020 + 0x010 + 0x008 + 0x001, that is second, minute, hour,
// day, month, year and slash.
constexpr unsigned k_slash = 0x001, k_dash = 0x002, k_no_zeros = 0x004, k_year = 0x008, k_month = 0x010,
                   k_day = 0x020, k_hour = 0x040, k_minute = 0x080, k_second = 0x100, k_milli = 0x200,
                   k_zone = 0x400;
constexpr unsigned k_date_bits = k_year | k_month | k_day;
constexpr unsigned k_time_bits = k_hour | k_minute | k_second | k_milli;

struct format_row {
  unsigned spec;
  const char16_t* name;
};

// The position of a row is its dtfmt number, so moving or inserting a row changes the meaning of
// the numbers after it. The specs must stay distinct, because dtspec2dtfmt returns the first
// match. A combination without a row, such as month and day followed by a time, is not a format
// and makes parsing fail.
constexpr format_row k_formats[48] = {
    {0x0f9, u"YYYY/MM/DD hh:mm"},        {0x0fd, u"YYYY/M/D h:m"},
    {0x1f9, u"YYYY/MM/DD hh:mm:ss"},     {0x1fd, u"YYYY/M/D h:m:s"},
    {0x3f9, u"YYYY/MM/DD hh:mm:ss.SSS"}, {0x3fd, u"YYYY/M/D h:m:s.SSS"},
    {0x039, u"YYYY/MM/DD"},              {0x03d, u"YYYY/M/D"},
    {0x031, u"MM/DD"},                   {0x035, u"M/D"},
    {0x0fa, u"YYYY-MM-DD hh:mm"},        {0x0fe, u"YYYY-M-D h:m"},
    {0x1fa, u"YYYY-MM-DD hh:mm:ss"},     {0x1fe, u"YYYY-M-D h:m:s"},
    {0x3fa, u"YYYY-MM-DD hh:mm:ss.SSS"}, {0x3fe, u"YYYY-M-D h:m:s.SSS"},
    {0x03a, u"YYYY-MM-DD"},              {0x03e, u"YYYY-M-D"},
    {0x032, u"MM-DD"},                   {0x036, u"M-D"},
    {0x0c3, u"hh:mm"},                   {0x0c7, u"h:m"},
    {0x1c3, u"hh:mm:ss"},                {0x1c7, u"h:m:s"},
    {0x3c3, u"hh:mm:ss.SSS"},            {0x3c7, u"h:m:s.SSS"},
    {0x038, u"YYYYMMDD"},                {0x0f8, u"YYYYMMDDhhmm"},
    {0x1f8, u"YYYYMMDDhhmmss"},          {0x3f8, u"YYYYMMDDhhmmssSSS"},
    {0x0c0, u"hhmm"},                    {0x1c0, u"hhmmss"},
    {0x3c0, u"hhmmssSSS"},               {0x4f9, u"YYYY/MM/DD hh:mm Z"},
    {0x4fd, u"YYYY/M/D h:m Z"},          {0x5f9, u"YYYY/MM/DD hh:mm:ss Z"},
    {0x5fd, u"YYYY/M/D h:m:s Z"},        {0x7f9, u"YYYY/MM/DD hh:mm:ss.SSS Z"},
    {0x7fd, u"YYYY/M/D h:m:s.SSS Z"},    {0x4fa, u"YYYY-MM-DD hh:mm Z"},
    {0x4fe, u"YYYY-M-D h:m Z"},          {0x5fa, u"YYYY-MM-DD hh:mm:ss Z"},
    {0x5fe, u"YYYY-M-D h:m:s Z"},        {0x7fa, u"YYYY-MM-DD hh:mm:ss.SSS Z"},
    {0x7fe, u"YYYY-M-D h:m:s.SSS Z"},    {0x4f8, u"YYYYMMDDhhmm Z"},
    {0x5f8, u"YYYYMMDDhhmmss Z"},        {0x7f8, u"YYYYMMDDhhmmssSSS Z"},
};

// Negative numbers are rejected too, since -1 is the answer for "no format".
bool valid_format(dtfmt f) { return f >= 0 && f < 48; }

int name_length(const char16_t* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// ---- writing ------------------------------------------------------------------

// Appends with truncation; remembers whether everything fitted.
template <typename Char>
struct bounded_writer {
  Char* buffer;
  // Counted in characters, with room for the terminating zero included.
  std::size_t size;
  std::size_t used = 0;
  bool fits = true;

  void put(const char* text) {
    for (; *text; ++text) {
      // Keeps one place for the terminator. With size 8, "2024/01/02" ends as "2024/01" and fits
      // turns false; the text stays terminated because each character is followed by a fresh zero.
      if (used + 1 >= size) {
        fits = false;
        return;
      }
      buffer[used++] = static_cast<Char>(*text);
      buffer[used] = 0;
    }
  }
};

template <typename Char>
bool write_format(dtfmt f, const dt& d, Char* buffer, std::size_t size) {
  // Without a buffer nothing can be written. Past this point the buffer is made an empty string
  // first, so an invalid format still leaves terminated text behind.
  if (size == 0 || !buffer) return false;
  buffer[0] = 0;
  if (!valid_format(f)) return false;
  unsigned spec = k_formats[f].spec;
  bounded_writer<Char> w{buffer, size};
  const char* sep = (spec & k_slash) ? "/" : (spec & k_dash) ? "-" : "";
  bool separated = (spec & (k_slash | k_dash)) != 0;
  const char* num = (spec & k_no_zeros) ? "%u" : "%02u";
  char piece[32];
  // Writes the prefix and then the number. The prefix is chosen by the caller, because whether a
  // separator is due depends on the part before it.
  auto put_num = [&](const char* prefix, const char* fmt, int value) {
    w.put(prefix);
    std::snprintf(piece, sizeof piece, fmt, static_cast<unsigned>(value));
    w.put(piece);
  };
  if (spec & k_year) {
    std::snprintf(piece, sizeof piece, "%04d", d.year);
    w.put(piece);
  }
  // The separator appears only when a part precedes it: "MM/DD" starts directly with the month,
  // while "YYYY/MM/DD" puts a slash before it. The parts below follow the same rule.
  if (spec & k_month) put_num((spec & k_year) ? sep : "", num, d.month);
  if (spec & k_day) put_num((spec & k_month) ? sep : "", num, d.day);
  // The blank between date and time belongs to the separated formats; YYYYMMDDhhmm runs the digits
  // together.
  if (spec & k_hour) put_num(separated && (spec & k_date_bits) ? " " : "", num, d.hour);
  if (spec & k_minute) put_num(separated && (spec & k_hour) ? ":" : "", num, d.minute);
  if (spec & k_second) put_num(separated && (spec & k_minute) ? ":" : "", num, d.second);
  // Milliseconds keep three digits even in the formats without leading zeros, since 5 ms written
  // as ".5" would read back as 500 ms.
  if (spec & k_milli) put_num(separated && (spec & k_second) ? "." : "", "%03u", d.millisecond);
  return w.fits;
}

CKeloString write_pattern(const char16_t* pattern, const dt& d, uint32_t nanoseconds) {
  CKeloString out;
  if (!pattern) return out;
  for (const char16_t* p = pattern; *p; ++p) {
    if (*p != u'%') {
      out.AppendChar(*p);
      continue;
    }
    // A '%' at the very end of the pattern has no letter to act on and ends the output.
    if (!*++p) break;
    int width = -1;
    // One digit after '%' sets the width: "%4d" writes day 7 as 0007.
    if (*p >= u'0' && *p <= u'9') {
      width = *p - u'0';
      if (!*++p) break;
    }
    int value;
    switch (*p) {
      case u'y': value = d.year; if (width < 0) width = 4; break;
      case u'm': value = d.month; break;
      case u'd': value = d.day; break;
      case u'H': value = d.hour; break;
      case u'M': value = d.minute; break;
      case u'S': value = d.second; break;
      case u'f':
      case u'F': {
        // The fraction is cut, not rounded, to its width by dropping 9 - width digits. For
        // 123456789 ns, "%f" gives 123, "%F" gives 123456 and "%1f" gives 1.
        if (width < 0) width = *p == u'f' ? 3 : 6;
        uint32_t scaled = nanoseconds;
        for (int i = width; i < 9; ++i) scaled /= 10;
        out.AppendFormat(u"%0*u", width, scaled);
        continue;
      }
      // An unknown letter is copied without its '%', which is also how "%%" produces a single
      // percent sign.
      default: out.AppendChar(*p); continue;
    }
    if (width < 0) width = 2;
    // A year before year 0 keeps its sign; the width counts digits only.
    if (value < 0) out.AppendChar(u'-');
    // The subtraction in unsigned arithmetic yields the magnitude of a negative value, so year -44
    // becomes "-" followed by 0044.
    out.AppendFormat(u"%0*u", width, value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value));
  }
  return out;
}

// ---- reading ---------------------------------------------------------------------

template <typename Char>
bool is_blank(Char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
template <typename Char>
bool is_digit(Char c) { return c >= '0' && c <= '9'; }

// Stops at the terminating zero, as that is not a blank; the text must therefore be terminated.
template <typename Char>
const Char* skip_blanks(const Char* p) {
  while (is_blank(*p)) ++p;
  return p;
}

// A run of digits: its value (saturated) and length.
struct group {
  int64_t value = 0;
  int digits = 0;
};

// Accepts an empty run: digits is then 0 and p does not move, which the callers test for
// themselves.
template <typename Char>
const Char* read_group(const Char* p, group& g) {
  g = group{};
  while (is_digit(*p)) {
    // Stops growing once the value has reached 10^12, so a long run of digits cannot overflow. The
    // digits are still counted, and the callers reject overlong groups by that count.
    if (g.value < 1000000000000LL) g.value = g.value * 10 + (*p - '0');
    ++g.digits;
    ++p;
  }
  return p;
}

// The result of a reading before the checks.
struct fields {
  dtEx d;
  unsigned spec = 0;
  bool two_digit_year = false;
};

// Zone designator after a time: false when something else follows.
template <typename Char>
bool read_zone(const Char*& p, fields& f) {
  p = skip_blanks(p);
  // A missing zone is fine: k_zone stays clear and a format without Z is matched.
  if (!*p) return true;
  if (*p == 'Z') {
    ++p;
    f.d.zone_offset = 0;
    f.spec |= k_zone;
    return true;
  }
  if (*p != '+' && *p != '-') return false;
  bool east = *p == '+';
  ++p;
  group a, b;
  p = read_group(p, a);
  int hours, minutes = 0;
  // Accepted forms are hours alone (+5, +05), hours and minutes run together (+530, +0530) and,
  // below, hours and minutes with a colon (+05:30).
  if (a.digits == 0 || a.digits > 4) return false;
  if (*p == ':') {
    if (a.digits > 2) return false;
    p = read_group(p + 1, b);
    if (b.digits == 0 || b.digits > 2) return false;
    hours = static_cast<int>(a.value);
    minutes = static_cast<int>(b.value);
  } else if (a.digits <= 2) {
    hours = static_cast<int>(a.value);
  } else {
    // Three or four digits hold hours and minutes together: 530 / 100 = 5 hours and 530 % 100 = 30
    // minutes.
    hours = static_cast<int>(a.value / 100);
    minutes = static_cast<int>(a.value % 100);
  }
  if (*p && !(*p == ' ' || *p == '\t')) return false;
  if (hours > 23 || minutes > 59) return false;
  int64_t amount = hours * 3600000LL + minutes * 60000LL;
  // The offset is what must be added to the local time to get UTC, hence negative to the east.
  // +05:30 gives 5 * 3600000 + 30 * 60000 = 19800000 and is stored as -19800000.
  f.d.zone_offset = east ? -amount : amount;
  f.spec |= k_zone;
  return true;
}

// Digits only, with an optional 'T' after exactly eight of them.
template <typename Char>
bool read_compact(const Char* p, fields& f) {
  char digits[24];
  int n = 0;
  // The 'T' is skipped and not counted, so "20240102T1030" yields the same twelve digits as
  // "202401021030". It must be followed by a digit.
  for (; is_digit(*p) || (*p == 'T' && n == 8); ++p) {
    if (*p == 'T') {
      if (!is_digit(p[1])) return false;
      continue;
    }
    if (n == 23) return false;
    digits[n++] = static_cast<char>(*p);
  }
  auto number = [&](int at, int count) {
    int v = 0;
    for (int i = 0; i < count; ++i) v = v * 10 + (digits[at + i] - '0');
    return v;
  };
  int date_digits, time_digits;
  // The number of digits alone decides the meaning. Four digits are a time, so "2024" reads as
  // 20:24 and not as a year; eight are a date. Ranges are checked later in parse_text.
  switch (n) {
    case 8: date_digits = 8; time_digits = 0; break;
    case 12: date_digits = 8; time_digits = 4; break;
    case 14: date_digits = 8; time_digits = 6; break;
    case 17: date_digits = 8; time_digits = 9; break;
    case 4: date_digits = 0; time_digits = 4; break;
    case 6: date_digits = 0; time_digits = 6; break;
    case 9: date_digits = 0; time_digits = 9; break;
    default: return false;
  }
  if (date_digits) {
    f.d.year = static_cast<int16_t>(number(0, 4));
    f.d.month = static_cast<int16_t>(number(4, 2));
    f.d.day = static_cast<int16_t>(number(6, 2));
    f.spec |= k_date_bits;
  }
  if (time_digits) {
    // The time starts right behind the date digits, at index 8, or at 0 when there is no date.
    int t = date_digits;
    f.d.hour = static_cast<int16_t>(number(t, 2));
    f.d.minute = static_cast<int16_t>(number(t + 2, 2));
    f.spec |= k_hour | k_minute;
    if (time_digits >= 6) {
      f.d.second = static_cast<int16_t>(number(t + 4, 2));
      f.spec |= k_second;
    }
    if (time_digits == 9) {
      f.d.millisecond = static_cast<int16_t>(number(t + 6, 3));
      f.d.fraction = f.d.millisecond / 1000.0;
      f.spec |= k_milli;
    }
  }
  // A zone is read only after a date with a time. Behind a date or a time alone, a designator
  // fails the end-of-text test below.
  if (date_digits && time_digits) {
    if (!read_zone(p, f)) return false;
  }
  return *skip_blanks(p) == 0;
}

// Hour and minute [':' second ['.' or ',' fraction]]. `interval` lets the
// hour have up to nine digits.
template <typename Char>
bool read_time(const Char*& p, fields& f, bool interval) {
  group h, m, s;
  p = read_group(p, h);
  if (h.digits == 0 || h.digits > (interval ? 9 : 2) || *p != ':') return false;
  p = read_group(p + 1, m);
  if (m.digits == 0 || m.digits > 2) return false;
  f.spec |= k_hour | k_minute;
  // One unpadded part makes the whole time unpadded: "10:05" counts as hh:mm, "10:5" as h:m. In an
  // interval an hour of more than two digits still counts as padded.
  bool zeros = (interval ? h.digits >= 2 : h.digits == 2) && m.digits == 2;
  f.d.hour = static_cast<int16_t>(h.value);
  f.d.minute = static_cast<int16_t>(m.value);
  // A colon without a digit behind it is not consumed here, so "10:30:" is refused by the test for
  // stray separators below.
  if (*p == ':' && is_digit(p[1])) {
    p = read_group(p + 1, s);
    if (s.digits > 2) return false;
    zeros = zeros && s.digits == 2;
    f.d.second = static_cast<int16_t>(s.value);
    f.spec |= k_second;
    if ((*p == '.' || *p == ',') && is_digit(p[1])) {
      // The fraction is kept as the nearest double to its decimal text;
      // summing digit by digit would be off in the last bits ('.3').
      std::string decimal = "0.";
      // The milliseconds take the first three digits and ignore the rest, so ".1239" gives 123,
      // while the fraction keeps the full precision.
      int ms = 0, count = 0;
      for (p = p + 1; is_digit(*p); ++p, ++count) {
        decimal += static_cast<char>(*p);
        if (count < 3) ms = ms * 10 + (*p - '0');
      }
      // Fills short fractions up to milliseconds: ".5" is 5, then 50, then 500.
      for (int i = count; i < 3; ++i) ms *= 10;
      double fraction = 0;
      std::from_chars(decimal.data(), decimal.data() + decimal.size(), fraction);
      f.d.millisecond = static_cast<int16_t>(ms);
      f.d.fraction = fraction;
      f.spec |= k_milli;
    }
  }
  if (*p == ':' || *p == '.' || *p == ',') return false;  // a group too many or out of place
  if (!zeros) f.spec |= k_no_zeros;
  return true;
}

// Collects up to four groups first, just to see the layout. The first separator then tells a date
// from a time; a time is read again from the start by read_time, which applies its own rules.
template <typename Char>
bool read_separated(const Char* text, fields& f) {
  const Char* p = text;
  group g[4];
  Char seps[4] = {};
  int n = 0;
  for (;;) {
    p = read_group(p, g[n]);
    if (g[n].digits == 0) return false;
    ++n;
    // A separator counts only with a digit behind it, so a trailing one stays at p and is refused
    // by the checks that follow.
    bool more = (*p == '/' || *p == '-' || *p == ':' || *p == '.' || *p == ',') && is_digit(p[1]);
    if (!more) break;
    // Four groups are the most a text can need (hour, minute, second, fraction); this also keeps n
    // inside g and seps.
    if (n == 4) return false;
    seps[n - 1] = *p++;
  }
  if (n < 2) return false;
  if (seps[0] != '/' && seps[0] != '-') {
    // No date: the whole text is a time.
    p = text;
    if (!read_time(p, f, false)) return false;
    // Both separator bits together are the table's mark for a time with colons and no date.
    f.spec |= k_slash | k_dash;
    return *skip_blanks(p) == 0;
  }
  if (*p && !(*p == '\t' || *p == ' ' || *p == 'T')) return false;
  // Four groups joined from a date separator on, such as "2024-01-02-03", are no date.
  if (n == 4) return false;
  f.spec |= seps[0] == '/' ? k_slash : k_dash;
  int first = 0;
  if (n == 3) {
    // Both separators must agree, so "2024/01-02" fails. At most four year digits also keeps the
    // value within int16_t.
    if (seps[1] != seps[0] || g[0].digits > 4) return false;
    f.d.year = static_cast<int16_t>(g[0].value);
    // Only noted here; parse_text picks the century, because that needs the current year.
    f.two_digit_year = g[0].digits <= 2;
    f.spec |= k_year;
    first = 1;
  } else if (seps[0] != '/' && seps[0] != '-') {
    return false;
  }
  const group& month = g[first];
  const group& day = g[first + 1];
  if (month.digits > 2 || day.digits > 2) return false;
  // One unpadded part is enough to select the format without leading zeros: "2024-1-02" is
  // reported as YYYY-M-D. The digits of the year play no part.
  if (month.digits != 2 || day.digits != 2) f.spec |= k_no_zeros;
  f.d.month = static_cast<int16_t>(month.value);
  f.d.day = static_cast<int16_t>(day.value);
  f.spec |= k_month | k_day;

  if (*p == 'T') {
    ++p;
    // After 'T' a time is required, whereas trailing blanks after a date are fine.
    if (!*p) return false;
  } else {
    p = skip_blanks(p);
    if (!*p) return true;
  }
  // The time keeps the date's separator bit; its own zeros rule joins the date's.
  unsigned date_spec = f.spec;
  f.spec &= ~k_no_zeros;
  if (!read_time(p, f, false)) return false;
  // Padding is judged over the whole text: "2024-1-2 10:30" has a padded time but is still
  // YYYY-M-D h:m.
  if (date_spec & k_no_zeros) f.spec |= k_no_zeros;
  if (*p && !(*p == '\t' || *p == ' ' || *p == '+' || *p == '-' || *p == 'Z')) return false;
  if (!read_zone(p, f)) return false;
  return *skip_blanks(p) == 0;
}

// The year now in the zone of the given offset, which can differ from the UTC year around New
// Year.
int current_year(milliseconds offset) { return systime(systime::current_time()).zone_time(offset).year; }

// Tries the digits-only reading first and the separated one second, then checks the ranges and
// completes the year. Returns the format number, or -1 for a null or blank text, an offset out of
// range, an unknown layout or an impossible value.
template <typename Char>
dtfmt parse_text(const Char* text, dtEx& out, milliseconds offset) {
  out = dtEx{};
  if (!text || !systime::offset_in_range(offset.count())) return -1;
  const Char* p = skip_blanks(text);
  if (!*p) return -1;
  // The sign is taken off here since neither reader accepts one; it is put back on the year once
  // the checks are done.
  bool before_era = *p == '-';
  if (before_era) ++p;

  fields f;
  dtfmt format = -1;
  if (read_compact(p, f)) format = systime::dtspec2dtfmt(f.spec);
  if (format < 0) {
    // The first reading may have left bits and values behind. For "2024/01/02" it takes "2024" as
    // 20:24 and fails at the slash, so without this reset the hour and minute bits would spoil the
    // spec.
    f = fields{};
    if (read_separated(p, f)) format = systime::dtspec2dtfmt(f.spec);
  }
  // Assigned before the checks, so out can hold the fields read even when the result is -1;
  // callers have to go by the returned number.
  out = f.d;
  if (format < 0) return -1;

  unsigned spec = f.spec;
  if ((spec & k_date_bits) && !systime::validate_date(f.d)) return -1;
  if ((spec & k_time_bits) &&
      (f.d.hour > 23 || f.d.minute >= 60 || f.d.second >= 60 || f.d.millisecond >= 1000))
    return -1;
  if (before_era) {
    // A minus sign makes sense only with a year, and -4712 is the earliest one accepted. Such a
    // year is taken literally, without the two-digit rule below.
    if (!(spec & k_year) || f.d.year > 4712) return -1;
    out.year = static_cast<int16_t>(-f.d.year);
    return format;
  }
  // A date of month and day alone gets the current year.
  if ((spec & k_date_bits) && !(spec & k_year)) {
    out.year = static_cast<int16_t>(current_year(offset));
  } else if (f.two_digit_year) {
    int century = current_year(offset) / 100 * 100;
    int year = f.d.year + century;
    // With a current year of 2024 the century is 2000: "49/1/2" becomes 2049 and "50/1/2" becomes
    // 1950.
    if (f.d.year >= 50) year -= 100;
    out.year = static_cast<int16_t>(year);
  }
  return format;
}

// Reads a duration, not a time of day: the hour is not held to 23, but minutes and seconds must
// stay below 60. Dates, signs and zones are not accepted.
template <typename Char>
dtfmt parse_interval_text(const Char* text, dtEx& out) {
  out = dtEx{};
  if (!text) return -1;
  const Char* p = skip_blanks(text);
  fields f;
  if (!read_time(p, f, true) || *skip_blanks(p) != 0) return -1;
  // Adds the mark of the colon formats without a date; without it the spec would match no row of
  // the table.
  f.spec |= k_slash | k_dash;
  if (f.d.minute >= 60 || f.d.second >= 60 || f.d.millisecond >= 1000) return -1;
  out = f.d;
  return systime::dtspec2dtfmt(f.spec);
}

// Copies the common fields of an extended record into a plain one.
dtfmt narrow_result(dtfmt format, const dtEx& ex, dt& d) {
  d = static_cast<const dt&>(ex);
  return format;
}

// Shared body of the parse members that set the object itself. The object is assigned only after
// the text has passed, so a failed parse leaves it as it was.
template <typename Char>
dtfmt parse_member(systime& self, const Char* text, milliseconds offset) {
  dtEx d;
  dtfmt format = parse_text(text, d, offset);
  if (format < 0) return -1;
  if (systime::get_dtfmt_spec(format) & k_date_bits) {
    systime value(d, offset);
    if (!value.is_valid()) return -1;
    self = value;
  } else {
    // Without a date the text is a plain amount of time and the offset is not applied:
    // 01:02:03.004 gives 3600000 + 120000 + 3000 + 4 = 3723004 ms.
    self = milliseconds(d.hour * 3600000LL + d.minute * 60000LL + d.second * 1000LL + d.millisecond);
  }
  return format;
}

}  // namespace

// An invalid number gives 0, which no row uses as its spec.
unsigned systime::get_dtfmt_spec(dtfmt format) { return valid_format(format) ? k_formats[format].spec : 0; }

// The match must be exact, separators and padding included. Both readers rely on this to refuse
// combinations of parts that are not in the table.
dtfmt systime::dtspec2dtfmt(unsigned spec) {
  for (int i = 0; i < 48; ++i)
    if (k_formats[i].spec == spec) return i;
  return -1;
}

// Points into the static table, or to an empty literal for an invalid number, so the result is not
// null and needs no release.
const char16_t* systime::represent_string(dtfmt format) { return valid_format(format) ? k_formats[format].name : u""; }

int systime::represent_string_length(dtfmt format) {
  return valid_format(format) ? name_length(k_formats[format].name) : 0;
}

// Compares the whole name exactly, so upper and lower case and blanks matter.
dtfmt systime::from_represent_string(const char16_t* text) {
  if (!text) return -1;
  for (int i = 0; i < 48; ++i) {
    const char16_t* a = k_formats[i].name;
    const char16_t* b = text;
    while (*a && *a == *b) ++a, ++b;
    // Both strings must end together; otherwise "YYYY/MM/DD" would match the beginning of a longer
    // name.
    if (!*a && !*b) return i;
  }
  return -1;
}

bool systime::format(dtfmt f, const dt& d, char* buffer, std::size_t size) { return write_format(f, d, buffer, size); }
bool systime::format(dtfmt f, const dt& d, char16_t* buffer, std::size_t size) {
  return write_format(f, d, buffer, size);
}
bool systime::format(dtfmt f, char* buffer, std::size_t size) const { return write_format(f, localtime(), buffer, size); }
bool systime::format(dtfmt f, char16_t* buffer, std::size_t size) const {
  return write_format(f, localtime(), buffer, size);
}
bool systime::format(dtfmt f, char* buffer, std::size_t size, milliseconds offset) const {
  // Returns before the buffer is touched, so unlike an invalid format this failure does not leave
  // an empty string in it.
  if (!offset_in_range(offset.count())) return false;
  return write_format(f, zone_time(offset), buffer, size);
}
bool systime::format(dtfmt f, char16_t* buffer, std::size_t size, milliseconds offset) const {
  if (!offset_in_range(offset.count())) return false;
  return write_format(f, zone_time(offset), buffer, size);
}

CKeloString systime::format(const char16_t* pattern, const dt& d) {
  // A plain record knows milliseconds only, so further digits are zeros: 123 ms becomes 123000000
  // ns and "%F" writes 123000.
  return write_pattern(pattern, d, static_cast<uint32_t>(d.millisecond) * 1000000u);
}

CKeloString systime::format(const char16_t* pattern, const dtEx& d) {
  double ns = d.fraction * 1e9 + 0.5;
  // Rounded to the nearest nanosecond and held to nine digits. A fraction just below 1 would
  // otherwise round up to 1000000000, which has a digit too many and no second to carry into.
  uint32_t n = ns <= 0 ? 0u : ns >= 999999999.0 ? 999999999u : static_cast<uint32_t>(ns);
  return write_pattern(pattern, d, n);
}

// The overloads without an offset take the text as local time in g_timezone.
dtfmt systime::parse(const char* text) { return parse_member(*this, text, g_timezone); }
dtfmt systime::parse(const char16_t* text) { return parse_member(*this, text, g_timezone); }
dtfmt systime::parse(const char* text, milliseconds offset) { return parse_member(*this, text, offset); }
dtfmt systime::parse(const char16_t* text, milliseconds offset) { return parse_member(*this, text, offset); }

dtfmt systime::parse(const char* text, dt& d) { return parse(text, d, g_timezone); }
dtfmt systime::parse(const char16_t* text, dt& d) { return parse(text, d, g_timezone); }
dtfmt systime::parse(const char* text, dt& d, milliseconds offset) {
  dtEx ex;
  // ex is passed by reference, so it is read inside narrow_result, after parse_text has filled it,
  // whatever order the arguments are evaluated in. d is overwritten even when the result is -1.
  return narrow_result(parse_text(text, ex, offset), ex, d);
}
dtfmt systime::parse(const char16_t* text, dt& d, milliseconds offset) {
  dtEx ex;
  return narrow_result(parse_text(text, ex, offset), ex, d);
}
dtfmt systime::parse(const char* text, dtEx& d) { return parse_text(text, d, g_timezone); }
dtfmt systime::parse(const char16_t* text, dtEx& d) { return parse_text(text, d, g_timezone); }
dtfmt systime::parse(const char* text, dtEx& d, milliseconds offset) { return parse_text(text, d, offset); }
dtfmt systime::parse(const char16_t* text, dtEx& d, milliseconds offset) { return parse_text(text, d, offset); }

dtfmt systime::parse_interval(const char* text, dt& d) {
  dtEx ex;
  return narrow_result(parse_interval_text(text, ex), ex, d);
}
dtfmt systime::parse_interval(const char16_t* text, dt& d) {
  dtEx ex;
  return narrow_result(parse_interval_text(text, ex), ex, d);
}
dtfmt systime::parse_interval(const char* text, dtEx& d) { return parse_interval_text(text, d); }
dtfmt systime::parse_interval(const char16_t* text, dtEx& d) { return parse_interval_text(text, d); }

}  // namespace Kelo
