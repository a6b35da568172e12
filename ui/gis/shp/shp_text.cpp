/*
 * Converts table text between 8-bit bytes and UTF-16, and turns a dBASE language driver byte into
 * a code page. Both conversions pass their page through resolve(), which looks up the legacy page
 * at each call when given 0. The driver lookup gives 0 for an id it does not list, so its result
 * can go straight into either conversion.
 */
#include "ui/gis/shp/shp_text.h"

#include <cstring>
#include <initializer_list>

#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"

namespace Kelo::SHP {

namespace {

// A table without a declaration of its own is in the language's legacy code page.
int resolve(int code_page) { return code_page ? code_page : get_legacy_text_code_page(); }

}  // namespace

CKeloString content_to_wide(const char* text, int code_page) {
  std::u16string out;
  // Null, empty and unconvertible text all give an empty string, so callers cannot tell a failure
  // from an empty value.
  if (!text || !*text || !codepage_to_utf16(resolve(code_page), text, std::strlen(text), out))
    return CKeloString();
  return CKeloString(out.c_str(), int(out.size()));
}

std::string wide_to_content(const char16_t* text, int code_page) {
  std::string out;
  if (!text || !*text) return out;
  size_t n = 0;
  while (text[n]) ++n;
  // A failed conversion must not leave partial output behind.
  if (!utf16_to_codepage(resolve(code_page), text, n, out)) out.clear();
  return out;
}

int language_driver_code_page(unsigned char driver) {
  // The ids the dBASE and Shapefile writers set, by the code page each names.
  static constexpr struct {
    int code_page;
    std::initializer_list<unsigned char> drivers;
  } table[] = {
      {437, {0x01, 0x09, 0x0B, 0x0D, 0x0F, 0x11, 0x15, 0x18, 0x19, 0x1B}},
      {850, {0x02, 0x0A, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x1A, 0x1D, 0x25, 0x37}},
      {852, {0x1F, 0x22, 0x23, 0x40, 0x64, 0x87}},
      {857, {0x6B, 0x88}},
      {737, {0x6A, 0x86}},
      {860, {0x24}},
      {861, {0x67}},
      {863, {0x1C, 0x6C}},
      {865, {0x08, 0x17, 0x66}},
      {866, {0x26, 0x65}},
      {874, {0x50, 0x7C}},
      {932, {0x13, 0x7B}},
      {936, {0x4D, 0x7A}},
      {949, {0x4E, 0x79}},
      {950, {0x4F, 0x78}},
      {1250, {0xC8}},
      {1251, {0xC9}},
      {1252, {0x03, 0x58, 0x59}},
      {1253, {0xCB}},
      {1254, {0xCA}},
      {1257, {0xCC}},
      {10000, {0x04}},
      {10007, {0x96}},
  };
  // For example, 0xC9 matches the row of 1251 and returns that, while 0x57 is in no row and ends
  // at 0.
  for (const auto& row : table)
    for (unsigned char d : row.drivers)
      if (d == driver) return row.code_page;
  return 0;
}

}  // namespace Kelo::SHP
