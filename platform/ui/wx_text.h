#pragma once
// Texts crossing to the toolkit: UTF-16 code units to a toolkit string,
// surrogate pairs joined.
#include <wx/string.h>

#include <string>

namespace kwin {

inline wxString to_wx_text(const std::u16string& s) {
  wxString out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    out += wxUniChar(cp);
  }
  return out;
}

}  // namespace kwin
