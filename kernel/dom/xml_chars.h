#pragma once
// The characters an XML 1.0 document may hold. Texts handed to the writers
// come from users and other files (a vertical tab is how spreadsheets export
// a line break); a character XML 1.0 forbids would make the written file
// unreadable to every parser, so the writers put a space in its place and
// say so in the log.
#include <cstddef>
#include <string>
#include <string_view>

namespace Kelo::dom {

constexpr bool xml10_allows(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters put in place of forbidden ones: how many, and the first.
struct forbidden_chars {
  size_t count = 0;
  char32_t first = 0;
  void add(char32_t c) {
    if (count++ == 0) first = c;
  }
};

// Whether UTF-8 text may hold a forbidden character (a quick test on the
// bytes: control characters and the lead bytes of U+FFFE, U+FFFF and
// surrogates).
bool may_hold_forbidden_xml_chars(std::string_view utf8) noexcept;

// Replaces each forbidden character of UTF-8 text by a space; the text
// ends at a NUL character.
void replace_forbidden_xml_chars(std::string& utf8, forbidden_chars& seen);

// One log line telling what was replaced, when anything was.
void log_forbidden_xml_chars(const forbidden_chars& seen);

}  // namespace Kelo::dom
