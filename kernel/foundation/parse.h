#pragma once
// Strict, locale-independent reading of numbers and lists out of text. A text
// is accepted only when nothing but the expected items and blanks is in it;
// blanks are the ASCII white-space characters only. Every function exists for
// narrow (UTF-8) and wide (UTF-16) text with the same rules.
#include "kernel/foundation/bitvec.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/value_types.h"
#include "kernel/kelobase_export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelo {

inline constexpr bool is_blank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blank handling. The ranged forms stop at last.
KELOBASE_API const char* skip_white(const char* text);
KELOBASE_API const char16_t* skip_white(const char16_t* text);
KELOBASE_API const char* skip_white(const char* first, const char* last);
KELOBASE_API const char16_t* skip_white(const char16_t* first, const char16_t* last);
KELOBASE_API const char* skip_non_white(const char* text);
KELOBASE_API const char16_t* skip_non_white(const char16_t* text);
KELOBASE_API const char* skip_non_white(const char* first, const char* last);
KELOBASE_API const char16_t* skip_non_white(const char16_t* first, const char16_t* last);
// Start of the trailing run of blanks (the terminating null when there is none).
KELOBASE_API const char* rskip_white(const char* text);
KELOBASE_API const char16_t* rskip_white(const char16_t* text);
// Cuts the text at its trailing blanks and returns it.
KELOBASE_API char* erase_trailing_spaces(char* text);
KELOBASE_API char16_t* erase_trailing_spaces(char16_t* text);

KELOBASE_API CKeloString& erase_trailing_spaces(CKeloString& text);
KELOBASE_API CKeloStringA& erase_trailing_spaces(CKeloStringA& text);

// One whole-text number. Integer bases as strtol (0: by prefix, 2..36); the
// floating forms ignore the base. The out value is written only on success.
#define KELO_DECLARE_PARSE_NUMBER(T)                                            \
    KELOBASE_API bool parse_number(const char* text, T& out, int base = 10);     \
    KELOBASE_API bool parse_number(const char16_t* text, T& out, int base = 10);
KELO_DECLARE_PARSE_NUMBER(char)
KELO_DECLARE_PARSE_NUMBER(signed char)
KELO_DECLARE_PARSE_NUMBER(unsigned char)
KELO_DECLARE_PARSE_NUMBER(short)
KELO_DECLARE_PARSE_NUMBER(unsigned short)
KELO_DECLARE_PARSE_NUMBER(int)
KELO_DECLARE_PARSE_NUMBER(unsigned int)
KELO_DECLARE_PARSE_NUMBER(long)
KELO_DECLARE_PARSE_NUMBER(unsigned long)
KELO_DECLARE_PARSE_NUMBER(long long)
KELO_DECLARE_PARSE_NUMBER(unsigned long long)
KELO_DECLARE_PARSE_NUMBER(double)
KELO_DECLARE_PARSE_NUMBER(float)
#undef KELO_DECLARE_PARSE_NUMBER

// Rounds a value to the nearest value of its shortest clean text: 6
// significant digits for float, 15 for double, or a fixed count of decimals.
KELOBASE_API void canonicalize_number(float& value);
KELOBASE_API void canonicalize_number(double& value);
KELOBASE_API void canonicalize_number(float& value, int decimals);
KELOBASE_API void canonicalize_number(double& value, int decimals);

// Blank-separated numbers into an array of count slots, base 10; the result is
// the number read, 0 when anything else is in the text or a value is out of
// range. The vector forms append (count SIZE_MAX: no limit); items read before
// a failure stay appended.
#define KELO_DECLARE_PARSE_NUMBERS(T)                                                               \
    KELOBASE_API std::size_t parse_numbers(const char* text, T* values, std::size_t count);         \
    KELOBASE_API std::size_t parse_numbers(const char16_t* text, T* values, std::size_t count);     \
    KELOBASE_API std::size_t parse_numbers(const char* text, std::vector<T>& values, std::size_t count); \
    KELOBASE_API std::size_t parse_numbers(const char16_t* text, std::vector<T>& values, std::size_t count);
KELO_DECLARE_PARSE_NUMBERS(int)
KELO_DECLARE_PARSE_NUMBERS(unsigned int)
KELO_DECLARE_PARSE_NUMBERS(long)
KELO_DECLARE_PARSE_NUMBERS(unsigned long)
KELO_DECLARE_PARSE_NUMBERS(long long)
KELO_DECLARE_PARSE_NUMBERS(unsigned long long)
KELO_DECLARE_PARSE_NUMBERS(double)
KELO_DECLARE_PARSE_NUMBERS(float)
#undef KELO_DECLARE_PARSE_NUMBERS

// Points: two numbers, x then y, separated by blanks only. parse_point takes
// exactly one point; parse_points reads a list as parse_numbers does.
#define KELO_DECLARE_PARSE_POINTS(T)                                                                        \
    KELOBASE_API bool parse_point(const char* text, point_2<T>& point);                                     \
    KELOBASE_API bool parse_point(const char16_t* text, point_2<T>& point);                                 \
    KELOBASE_API std::size_t parse_points(const char* text, point_2<T>* points, std::size_t count);         \
    KELOBASE_API std::size_t parse_points(const char16_t* text, point_2<T>* points, std::size_t count);     \
    KELOBASE_API std::size_t parse_points(const char* text, std::vector<point_2<T>>& points, std::size_t count); \
    KELOBASE_API std::size_t parse_points(const char16_t* text, std::vector<point_2<T>>& points, std::size_t count);
KELO_DECLARE_PARSE_POINTS(float)
KELO_DECLARE_PARSE_POINTS(double)
#undef KELO_DECLARE_PARSE_POINTS

// Numbers separated by one separator character (not blank, not null).
#define KELO_DECLARE_PARSE_SEPARATED(T)                                                          \
    KELOBASE_API std::size_t parse_separated_numbers(const char* text, T* values, std::size_t count, \
                                                     bool allow_trailing, char separator);       \
    KELOBASE_API std::size_t parse_separated_numbers(const char16_t* text, T* values, std::size_t count, \
                                                     bool allow_trailing, char16_t separator);
KELO_DECLARE_PARSE_SEPARATED(short)
KELO_DECLARE_PARSE_SEPARATED(unsigned short)
KELO_DECLARE_PARSE_SEPARATED(int)
KELO_DECLARE_PARSE_SEPARATED(unsigned int)
KELO_DECLARE_PARSE_SEPARATED(long)
KELO_DECLARE_PARSE_SEPARATED(unsigned long)
KELO_DECLARE_PARSE_SEPARATED(long long)
KELO_DECLARE_PARSE_SEPARATED(unsigned long long)
KELO_DECLARE_PARSE_SEPARATED(double)
KELO_DECLARE_PARSE_SEPARATED(float)
#undef KELO_DECLARE_PARSE_SEPARATED

// Doubles read with xstrtod.
KELOBASE_API std::size_t xparse_separated_numbers(const char* text, double* values, std::size_t count,
                                                  bool allow_trailing, char separator);
KELOBASE_API std::size_t xparse_separated_numbers(const char16_t* text, double* values, std::size_t count,
                                                  bool allow_trailing, char16_t separator);

// A list such as "1,3-5" sets the bits offset + n; each n must lie in
// min..max and its bit inside the vector, else false (bits already set stay).
KELOBASE_API bool parse_int_list(const char* text, int min, int max, bitvec& bits, int offset = 0);
KELOBASE_API bool parse_int_list(const char16_t* text, int min, int max, bitvec& bits, int offset = 0);

// Words between runs of blanks, appended; returns the number appended.
KELOBASE_API std::size_t parse_strings(const char* text, std::vector<CKeloStringA>& items);
KELOBASE_API std::size_t parse_strings(const char16_t* text, std::vector<CKeloString>& items);
// Items between separators, trimmed, empty ones included; an empty or blank
// text gives none.
KELOBASE_API std::size_t parse_strings(const char* text, std::vector<CKeloStringA>& items, char separator);
KELOBASE_API std::size_t parse_strings(const char16_t* text, std::vector<CKeloString>& items, char16_t separator);
// Comma-separated items, trimmed; empty items are skipped. Always true.
KELOBASE_API bool parse_string_list(const char16_t* text, std::vector<CKeloString>& items);
// Replaces items with every piece between separators, untrimmed (an empty
// text gives one empty piece).
KELOBASE_API void split(const char16_t* text, char16_t separator, std::vector<CKeloString>& items);

// Leading blanks, sign, decimal digits. end (may be null) is set behind the
// digits, or to text when there are none or the value does not fit 32 bits
// (then the result is 0 and errno is ERANGE).
KELOBASE_API std::int32_t xstrtol(const char* text, const char** end = nullptr);
KELOBASE_API std::int32_t xstrtol(const char16_t* text, const char16_t** end = nullptr);
// A decimal number without leading blanks, independent of the locale; end is
// behind the number, or text when no digit was read.
KELOBASE_API double xstrtod(const char* text, const char** end = nullptr);
KELOBASE_API double xstrtod(const char16_t* text, const char16_t** end = nullptr);
KELOBASE_API bool xparse_number(const char* text, double& out);
KELOBASE_API bool xparse_number(const char16_t* text, double& out);

// Counted texts (not necessarily terminated). The value forms give 0 for no
// digits and for a value that does not fit; the bool forms answer false.
KELOBASE_API std::uint32_t natoui(const char* text, std::size_t length);
KELOBASE_API std::uint32_t natoui(const char16_t* text, std::size_t length);
KELOBASE_API std::int32_t natoi(const char* text, std::size_t length);
KELOBASE_API std::int32_t natoi(const char16_t* text, std::size_t length);
KELOBASE_API bool natoui(const char* text, std::size_t length, std::uint32_t& out);
KELOBASE_API bool natoui(const char16_t* text, std::size_t length, std::uint32_t& out);
KELOBASE_API bool natoi(const char* text, std::size_t length, std::int32_t& out);
KELOBASE_API bool natoi(const char16_t* text, std::size_t length, std::int32_t& out);
// Reads at most the first 4095 characters, stopping at a null.
KELOBASE_API double natof(const char* text, std::size_t length);
KELOBASE_API double natof(const char16_t* text, std::size_t length);

// '0'-'9' give 0-9, letters 10-35, anything else 36.
KELOBASE_API int digit_char(std::uint32_t c);
// Every one of the length characters must be a digit of the base (2..36).
KELOBASE_API bool strtoulong(const char* text, std::size_t length, std::uint32_t& out, int base);
KELOBASE_API bool strtoulong(const char16_t* text, std::size_t length, std::uint32_t& out, int base);

KELOBASE_API int count_digits(const char16_t* text);
KELOBASE_API int count_digits(const char* text);
// Decimal digits of the absolute value plus one for a sign; unsigned: digits.
KELOBASE_API int calc_digits10(int value);
KELOBASE_API int calc_digits10(unsigned value);
// Natural order: digit runs compare as numbers (a longer run is larger).
KELOBASE_API int compare_as_number(const char16_t* a, const char16_t* b);
KELOBASE_API int compare_as_number(const char* a, const char* b);

}  // namespace Kelo
