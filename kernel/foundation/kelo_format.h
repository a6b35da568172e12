#pragma once
// The kernel's printf-style formatting engine, shared by every string
// operation that formats.
//
// It follows the Windows printf rules that the kernel's format texts are
// written for: in a wide format "%s"/"%c" take wide text (const char16_t*,
// char16_t) and "%S"/"%C" narrow text (const char*, UTF-8, char); in a narrow
// format the other way round. "%hs"/"%hc" are always narrow, "%ls"/"%ws"/"%lc"/
// "%wc" always wide. Size prefixes: h, hh, l, ll, L, I64, I32, I (pointer
// size), z, j, t. "%p" prints the pointer as 16 upper-case hex digits.
// "%n" is refused. Numbers never depend on the process locale.

#include <cstdarg>
#include <cstddef>

#include "kernel/kelobase_export.h"

namespace Kelo {

// Formats into buf (capacity units, terminator included; buf may be null when
// capacity is 0). Output longer than capacity - 1 units is truncated, and the
// text is always terminated when capacity > 0. Returns the length of the whole
// formatted text (terminator excluded), or -1 when the format is invalid or
// the text would exceed INT_MAX units. args is left untouched (copied).
KELOBASE_API int vformat_to(char16_t* buf, size_t capacity, const char16_t* format, va_list args);
KELOBASE_API int vformat_to(char* buf, size_t capacity, const char* format, va_list args);

KELOBASE_API int format_to(char16_t* buf, size_t capacity, const char16_t* format, ...);
KELOBASE_API int format_to(char* buf, size_t capacity, const char* format, ...);

}  // namespace Kelo
