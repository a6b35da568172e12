#pragma once
// Character tests and lengths shared by the path functions and the pattern matcher.

namespace Kelo::path_chars {

inline bool is_sep_or_colon(char16_t ch) { return ch == u'\\' || ch == u'/' || ch == u':'; }

// Units before the terminator; 0 for no text.
inline int text_length(const char16_t* text) {
  if (!text) return 0;
  const char16_t* p = text;
  while (*p) ++p;
  return int(p - text);
}

}  // namespace Kelo::path_chars
