#pragma once
// Code-point steps of UTF-8 and UTF-16, shared by the string conversions and
// the formatting engine. Internal to the kernel library.

#include <cstddef>

namespace Kelo::utf {

inline constexpr char32_t replacement = 0xFFFD;

// Decodes one code point from p (at most avail bytes; avail may be SIZE_MAX
// for null-terminated text, as a null byte never continues a sequence).
// Invalid or truncated sequences decode as U+FFFD covering their longest valid
// prefix (at least one byte). Returns the bytes consumed (>= 1); avail >= 1.
inline size_t decode_utf8(const char* p, size_t avail, char32_t& cp) noexcept {
  auto b = [p](size_t i) { return static_cast<unsigned char>(p[i]); };
  unsigned char c0 = b(0);
  if (c0 < 0x80) {
    cp = c0;
    return 1;
  }
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t value;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    need = 1;
    value = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    need = 2;
    value = c0 & 0x0F;
    if (c0 == 0xE0)
      lo = 0xA0;  // no overlong forms
    if (c0 == 0xED)
      hi = 0x9F;  // no surrogates
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    need = 3;
    value = c0 & 0x07;
    if (c0 == 0xF0)
      lo = 0x90;
    if (c0 == 0xF4)
      hi = 0x8F;  // nothing above U+10FFFF
  } else {
    cp = replacement;
    return 1;
  }
  size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= avail) {
      cp = replacement;
      return i;
    }
    unsigned char c = b(i);
    if (c < lo || c > hi) {
      cp = replacement;
      return i;
    }
    lo = 0x80;
    hi = 0xBF;
    value = (value << 6) | (c & 0x3F);
  }
  cp = value;
  return i;
}

// Decodes one code point from UTF-16; a lone surrogate decodes as U+FFFD.
inline size_t decode_utf16(const char16_t* p, size_t avail, char32_t& cp) noexcept {
  char16_t c = p[0];
  if (c < 0xD800 || c > 0xDFFF) {
    cp = c;
    return 1;
  }
  if (c <= 0xDBFF && avail > 1 && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
    cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
    return 2;
  }
  cp = replacement;
  return 1;
}

inline size_t utf8_length(char32_t cp) noexcept { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }
inline size_t utf16_length(char32_t cp) noexcept { return cp < 0x10000 ? 1 : 2; }

// Writes cp (a valid scalar value) and returns the units written.
inline size_t encode_utf8(char32_t cp, char* out) noexcept {
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | (cp >> 6));
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (cp >> 18));
  out[1] = char(0x80 | ((cp >> 12) & 0x3F));
  out[2] = char(0x80 | ((cp >> 6) & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

inline size_t encode_utf16(char32_t cp, char16_t* out) noexcept {
  if (cp < 0x10000) {
    out[0] = char16_t(cp);
    return 1;
  }
  cp -= 0x10000;
  out[0] = char16_t(0xD800 + (cp >> 10));
  out[1] = char16_t(0xDC00 + (cp & 0x3FF));
  return 2;
}

}  // namespace Kelo::utf
