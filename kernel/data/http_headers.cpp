// Freshness rules of the URL cache: max-age, Expires and the one-hour default.
#include "kernel/data/http_headers.h"

#include <chrono>
#include <limits>
#include <string>
#include <vector>

namespace Kelo {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Adds without leaving the 64-bit range.
int64_t saturating_add(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  return a + b;
}

// Nine digits at most keep the value within int (999999999). No sign or blank is accepted, and
// value stays untouched on failure.
bool parse_uint(std::string_view s, int& value) {
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (!is_digit(c)) return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// Returns 1 to 12, or 0 for no month. It compares the first three letters in either case, so
// "January" also gives 1; callers that need a bare abbreviation check the length themselves.
int month_of(std::string_view s) {
  static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};
  if (s.size() < 3) return 0;
  for (int m = 0; m < 12; ++m) {
    bool same = true;
    for (int i = 0; i < 3; ++i) {
      char c = s[i];
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      if (c != names[m][i]) same = false;
    }
    if (same) return m + 1;
  }
  return 0;
}

// Splits at the first two colons and checks digits but not ranges; parse_http_date limits the
// three values afterwards.
bool parse_clock(std::string_view s, int& h, int& m, int& sec) {
  size_t a = s.find(':');
  if (a == std::string_view::npos) return false;
  size_t b = s.find(':', a + 1);
  if (b == std::string_view::npos) return false;
  return parse_uint(s.substr(0, a), h) && parse_uint(s.substr(a + 1, b - a - 1), m) &&
         parse_uint(s.substr(b + 1), sec);
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps the month formula free of leap years.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days, and 719468 is the day number of 1970-01-01 on this scale.
  // That date becomes year 1969, era 4, day 135080 of the era: 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Month must be 1 to 12, since it indexes the table.
int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

// The words are views into s and are valid no longer than its text. Stopping at 16 words bounds
// the work, and a date that long still fails, because parse_http_date rejects unread words.
std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size() && words.size() < 16) {
    while (i < s.size() && (is_blank(s[i]) || s[i] == ',')) ++i;
    size_t start = i;
    while (i < s.size() && !is_blank(s[i]) && s[i] != ',') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

}  // namespace

int64_t file_time_now() {
  using namespace std::chrono;
  // Nanoseconds divided by 100 give the 100-nanosecond steps of a file time.
  auto since_epoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return file_time_unix_epoch + since_epoch / 100;
}

bool parse_max_age(std::string_view header, int64_t& seconds) {
  constexpr std::string_view directive = "max-age=";
  size_t at = header.find(directive);
  if (at == std::string_view::npos) return false;
  size_t i = at + directive.size();
  while (i < header.size() && is_blank(header[i])) ++i;
  size_t digits_start = i;
  int64_t value = 0;
  while (i < header.size() && is_digit(header[i])) {
    int d = header[i] - '0';
    // Tests before multiplying, because signed overflow is undefined; value * 10 + d fits exactly
    // when value is not above (max - d) / 10.
    if (value > (std::numeric_limits<int64_t>::max() - d) / 10) return false;
    value = value * 10 + d;
    ++i;
  }
  if (i == digits_start) return false;
  while (i < header.size() && is_blank(header[i])) ++i;
  // The directive has to come last: "public, max-age=60" gives 60, while "max-age=60, public"
  // fails and response_expiry goes on to Expires.
  if (i != header.size()) return false;
  seconds = value;
  return true;
}

// Splits the text into words, skips a weekday, then picks the form from the next word: one with a
// dash, a three-letter month, or else a day number. file_time is written only once the whole text
// has passed.
bool parse_http_date(std::string_view text, int64_t& file_time) {
  std::vector<std::string_view> w = split_words(text);
  size_t i = 0;
  // A weekday name leads all three forms.
  if (i < w.size() && !w[i].empty() && !is_digit(w[i][0]) && !month_of(w[i])) ++i;
  else if (i < w.size() && w[i].size() > 3 && month_of(w[i]) && !is_digit(w[i][3])) ++i;
  int day = 0, month = 0, year = 0, h = 0, m = 0, s = 0;
  if (i < w.size() && w[i].find('-') != std::string_view::npos) {
    // RFC 850: dd-Mon-yy
    std::string_view t = w[i++];
    size_t a = t.find('-'), b = t.find('-', a + 1);
    if (b == std::string_view::npos || !parse_uint(t.substr(0, a), day)) return false;
    month = month_of(t.substr(a + 1, b - a - 1));
    // month_of looks at three letters only, so the length test is what turns away longer month
    // names.
    if (b - a - 1 != 3 || !parse_uint(t.substr(b + 1), year)) return false;
    // Two-digit years pivot at 70: 69 becomes 2069 and 70 becomes 1970.
    if (t.size() - b - 1 == 2) year += year < 70 ? 2000 : 1900;
    if (i >= w.size() || !parse_clock(w[i++], h, m, s)) return false;
  } else if (i + 2 < w.size() && w[i].size() == 3 && month_of(w[i])) {
    // asctime: Mon d hh:mm:ss yyyy
    month = month_of(w[i++]);
    if (!parse_uint(w[i++], day) || !parse_clock(w[i++], h, m, s)) return false;
    if (i >= w.size() || !parse_uint(w[i++], year)) return false;
  } else {
    // RFC 1123: dd Mon yyyy hh:mm:ss
    if (i + 3 >= w.size() || !parse_uint(w[i++], day)) return false;
    if (w[i].size() != 3) return false;
    month = month_of(w[i++]);
    std::string_view y = w[i++];
    if (!parse_uint(y, year)) return false;
    if (y.size() == 2) year += year < 70 ? 2000 : 1900;
    if (!parse_clock(w[i++], h, m, s)) return false;
  }
  // Only GMT (or its equivalents) may follow.
  if (i < w.size()) {
    std::string_view zone = w[i++];
    if (zone != "GMT" && zone != "UTC" && zone != "UT" && zone != "Z" && zone != "+0000") return false;
  }
  // Words left over mean the text is more than a date, so it is refused.
  if (i != w.size()) return false;
  // The month is tested before days_in_month uses it as an index. The year limits keep the result
  // from going below file time 0 or past 64 bits.
  if (month < 1 || year < 1601 || year > 30827 || day < 1 || day > days_in_month(year, month)) return false;
  if (h > 23 || m > 59 || s > 60) return false;
  // A leap second has no file time of its own and is folded into the second before it.
  if (s == 60) s = 59;
  int64_t secs = days_from_civil(year, unsigned(month), unsigned(day)) * 86400 + h * 3600 + m * 60 + s;
  file_time = file_time_unix_epoch + secs * file_time_per_second;
  return true;
}

bool response_expiry(std::string_view cache_control, bool has_cache_control, std::string_view expires,
                     bool has_expires, int64_t now, int64_t& expiry) {
  int64_t seconds = 0;
  if (has_cache_control && parse_max_age(cache_control, seconds)) {
    // A max-age of 0 ends the search here, so an Expires header cannot give the response a
    // lifetime again.
    if (seconds < 1) return false;
    // A huge max-age is capped instead of overflowing in the multiplication; saturating_add then
    // caps the sum with now.
    int64_t span = seconds > std::numeric_limits<int64_t>::max() / file_time_per_second
                       ? std::numeric_limits<int64_t>::max()
                       : seconds * file_time_per_second;
    expiry = saturating_add(now, span);
    return true;
  }
  int64_t when = 0;
  // An Expires that cannot be parsed falls through to the default hour. A date in the past is
  // still returned, as an expiry that has already gone by.
  if (has_expires && parse_http_date(expires, when)) {
    expiry = when;
    return true;
  }
  expiry = now + 3600 * file_time_per_second;
  return true;
}

}  // namespace Kelo
