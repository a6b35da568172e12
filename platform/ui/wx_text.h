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
inline wxString to_wx(const std::u16string& s) { return to_wx_text(s); }

// A toolkit string as UTF-16 code units, characters beyond the BMP as surrogate pairs.
inline std::u16string from_wx(const wxString& s) {
  std::u16string out;
  out.reserve(s.size());
  for (wxUniChar c : s) {
    const unsigned cp = c.GetValue();
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace kwin
