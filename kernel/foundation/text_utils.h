#pragma once
// Small text, encoding and identifier helpers shared across the system:
// bounded copies, case-blind comparison, UTF-8 and URL encoding, GUID text,
// CRC-32, friendly number texts, versions, accelerator key names, a colour
// palette and bit counts. None of them keeps state.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/value_types.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// A GUID in the system's layout: one 32-bit part, two 16-bit parts, 8 bytes.
struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
  friend bool operator==(const GUID&, const GUID&) = default;
};

// Bounded strings; sizes count characters including the terminator.
KELOBASE_API size_t strlcpy(char* destination, const char* source, size_t size);
KELOBASE_API size_t strlcat(char* destination, const char* source, size_t size);
KELOBASE_API size_t strllen(const char* text, size_t limit);
KELOBASE_API size_t wcslcpy(char16_t* destination, const char16_t* source, size_t size);
KELOBASE_API size_t wcslcat(char16_t* destination, const char16_t* source, size_t size);
KELOBASE_API size_t wcsllen(const char16_t* text, size_t limit);

// An ASCII capital as its small letter; every other unit as it is.
constexpr char16_t ascii_fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }
// Whether two texts are equal when ASCII letters are compared without regard to case.
constexpr bool same_nocase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_fold(a[i]) != ascii_fold(b[i])) return false;
  return true;
}

// Compares count characters, ASCII letters without regard to case.
KELOBASE_API int wmemicmp(const char16_t* a, const char16_t* b, size_t count);

// Exactly `length` code units; invalid input becomes U+FFFD.
KELOBASE_API CKeloStringA UnicodeToUTF8(const char16_t* text, int length);
KELOBASE_API CKeloString UTF8ToUnicode(const char* text, int length);

KELOBASE_API CKeloStringA UrlEncode(const CKeloStringA& text);
KELOBASE_API CKeloString UrlDecode(const CKeloString& text);
KELOBASE_API CKeloString UrlDecode(const CKeloStringA& text);

// Locale mappings of the text up to `length` units (-1: to its terminator):
// lower or upper case, hiragana and katakana, full and half width.
inline constexpr unsigned lcmap_lowercase = 0x00000100;
inline constexpr unsigned lcmap_uppercase = 0x00000200;
inline constexpr unsigned lcmap_hiragana = 0x00100000;
inline constexpr unsigned lcmap_katakana = 0x00200000;
inline constexpr unsigned lcmap_halfwidth = 0x00400000;
inline constexpr unsigned lcmap_fullwidth = 0x00800000;
KELOBASE_API CKeloString LCMapStringW(unsigned flags, const char16_t* text, int length);

// Whether `position` holds the trail byte of a double-byte character.
KELOBASE_API bool IsDBCSTrailPtr(int code_page, const char* start, const char* position);

// 7 for "http://", 8 for "https://" (case counts), else 0.
KELOBASE_API int IsHttpScheme(const char16_t* text);
KELOBASE_API int IsHttpScheme(const char* text);

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case, cut to the buffer.
KELOBASE_API void FormatGuid(char16_t* buffer, size_t size, const GUID& guid);
KELOBASE_API void FormatGuid(char* buffer, size_t size, const GUID& guid);
KELOBASE_API void FormatGuid(CKeloString& text, const GUID& guid);
KELOBASE_API void FormatGuid(CKeloStringA& text, const GUID& guid);
KELOBASE_API bool ParseGuid(const char16_t* text, GUID& guid);

// CRC-32 of IEEE 802.3 (the zlib and gzip CRC).
KELOBASE_API uint32_t calc_crc32(const void* data, size_t length);
// The CRC of a stream from its current position to its end, and the bytes read.
KELOBASE_API bool calc_crc32(FILE* stream, uint32_t& crc, uint64_t& count);

KELOBASE_API CKeloString FloatString(double value, int digits);
KELOBASE_API CKeloString FloatString(float value, int digits);
// Right-aligned at the end of the buffer with ',' between groups of three;
// returns the first character. 15 characters hold any 32-bit value.
KELOBASE_API char* format_comma(int32_t value, char* buffer, size_t size);
KELOBASE_API char* format_comma(uint32_t value, char* buffer, size_t size);
KELOBASE_API char16_t* format_comma(int32_t value, char16_t* buffer, size_t size);
KELOBASE_API char16_t* format_comma(uint32_t value, char16_t* buffer, size_t size);
KELOBASE_API CKeloString format_distance(double metres, bool with_unit);
KELOBASE_API CKeloString format_area(double square_metres, bool with_unit);

// "a.b[.c[.d]]": high = a << 16 | b, low = c << 16 | d.
KELOBASE_API bool ParseVersion(const char16_t* text, uint32_t& high, uint32_t& low);
// The product version of a file's version resource. Files on this platform
// carry none unless a module registered one (resource type 16, id 1).
KELOBASE_API bool GetModuleVersion(const char16_t* file_name, uint32_t& high, uint32_t& low);

// "Ctrl+Shift+F5" and the like: accelerator flags (0x01 virtual key, 0x04
// Shift, 0x08 Ctrl, 0x10 Alt) and the virtual-key code.
KELOBASE_API bool ParseKeyName(const char16_t* text, uint8_t& flags, uint16_t& key);

KELOBASE_API color_3<unsigned char> get_random_color(unsigned n);
KELOBASE_API color_4<unsigned char> get_random_color(unsigned n, unsigned char alpha);

inline int bitcount(uint32_t v) { return __builtin_popcount(v); }
inline int count_leading_zeros(uint32_t v) { return v ? __builtin_clz(v) : 32; }
inline int count_trailing_zeros(uint32_t v) { return v ? __builtin_ctz(v) : 32; }

}  // namespace Kelo
