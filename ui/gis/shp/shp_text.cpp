#include "ui/gis/shp/shp_text.h"

#include <cstring>

#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"

namespace Kelo::SHP {

namespace {

// A table without a declaration of its own is in the language's legacy code page.
int resolve(int code_page) { return code_page ? code_page : get_legacy_text_code_page(); }

}  // namespace

CKeloString content_to_wide(const char* text, int code_page) {
  std::u16string out;
  if (!text || !*text || !codepage_to_utf16(resolve(code_page), text, std::strlen(text), out))
    return CKeloString();
  return CKeloString(out.c_str(), int(out.size()));
}

std::string wide_to_content(const char16_t* text, int code_page) {
  std::string out;
  if (!text || !*text) return out;
  size_t n = 0;
  while (text[n]) ++n;
  if (!utf16_to_codepage(resolve(code_page), text, n, out)) out.clear();
  return out;
}

}  // namespace Kelo::SHP
