/*
 * Reads numbers from the front of a text, independent of the user's locale. Each reader moves the
 * caller's pointer past what it read, so calls can be chained; on refusal both pointer and result
 * stay unchanged.
 */
#include "ui/property/property_value_scan.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "kernel/foundation/parse.h"

namespace Kelo::property_scan {

namespace {

locale_t c_locale() {
  // Made once and kept, so the decimal separator is a point whatever locale is set.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  return loc;
}

// The number at text copied narrow, up to the first blank, null or
// non-ASCII character (none can be part of a number).
struct token {
  explicit token(const char16_t* p) {
    for (; *p && *p < 128 && !is_blank(*p); ++p) text.push_back(char(*p));
    // Taken after the loop, since push_back may move the characters.
    buf = text.c_str();
  }
  std::string text;
  const char* buf;
};

}  // namespace

bool read_double(const char16_t*& text, double& out) {
  if (!text) return false;
  const char16_t* p = skip_white(text);
  token t(p);
  char* stop = const_cast<char*>(t.buf);
  const double v = strtod_l(t.buf, &stop, c_locale());
  // Also refuses "inf", "nan" and overflows such as 1e999.
  if (stop == t.buf || !std::isfinite(v)) return false;
  out = v;
  // Each UTF-16 unit became one char, so the offset fits both texts.
  text = p + (stop - t.buf);
  return true;
}

bool read_int32(const char16_t*& text, std::int32_t& out) {
  if (!text) return false;
  const char16_t* p = skip_white(text);
  token t(p);
  char* stop = const_cast<char*>(t.buf);
  // strtoll_l sets errno on overflow but never clears it.
  errno = 0;
  const long long v = strtoll_l(t.buf, &stop, 10, c_locale());
  if (stop == t.buf || errno == ERANGE || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max())
    return false;
  out = std::int32_t(v);
  text = p + (stop - t.buf);
  return true;
}

bool read_uint32(const char16_t*& text, std::uint32_t& out) {
  if (!text) return false;
  const char16_t* p = skip_white(text);
  // strtoull_l would accept a minus and wrap the value.
  if (*p == u'-') return false;
  token t(p);
  char* stop = const_cast<char*>(t.buf);
  errno = 0;
  const unsigned long long v = strtoull_l(t.buf, &stop, 10, c_locale());
  if (stop == t.buf || errno == ERANGE || v > std::numeric_limits<std::uint32_t>::max()) return false;
  out = std::uint32_t(v);
  text = p + (stop - t.buf);
  return true;
}

bool read_float(const char*& text, float& out) {
  const char* p = skip_white(text);
  char* stop = const_cast<char*>(p);
  const double v = strtod_l(p, &stop, c_locale());
  // Checked as a float, because 1e39 is finite only as a double.
  if (stop == p || !std::isfinite(static_cast<float>(v))) return false;
  out = static_cast<float>(v);
  text = stop;
  return true;
}

// On failure, numbers already read stay in out; text after the last number is not checked.
bool scan_doubles(const char16_t* text, double* out, int n) {
  for (int i = 0; i < n; ++i)
    if (!read_double(text, out[i])) return false;
  return true;
}

}  // namespace Kelo::property_scan
