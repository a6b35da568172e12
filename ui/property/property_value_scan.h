#pragma once
// Formatted scanning of value texts as the "%lf", "%ld" and "%u" scan
// conversions read them: blanks before a field are skipped, each field is
// the longest number at that place, and what follows the last field is not
// looked at. Numbers never depend on the process locale.
#include <cstdint>

namespace Kelo::property_scan {

// Each reader starts at text (blanks skipped), stores the value and moves
// text behind it; on failure nothing is stored and text stays.
// Finite doubles only.
bool read_double(const char16_t*& text, double& out);
// Signed 32-bit; a value out of range is refused.
bool read_int32(const char16_t*& text, std::int32_t& out);
// Unsigned 32-bit decimal digits (an optional plus sign); a minus sign or a
// value out of range is refused.
bool read_uint32(const char16_t*& text, std::uint32_t& out);

// Narrow (UTF-8) text: one float, blanks before it skipped; a value that is
// not finite as a float is refused.
bool read_float(const char*& text, float& out);

// n doubles in a row; false when one of them is missing.
bool scan_doubles(const char16_t* text, double* out, int n);

// The value made of N doubles of the text (make takes them), or the reset
// value when one is missing; whether the text held them.
template <int N, class V, class Make>
bool set_from_doubles(const char16_t* text, V& value, const V& reset, Make make) {
  double v[N];
  if (!scan_doubles(text, v, N)) {
    value = reset;
    return false;
  }
  value = make(v);
  return true;
}

}  // namespace Kelo::property_scan
