#pragma once
// Conversions between Windows code pages and UTF-16 through iconv. Code page
// 0 (and 1, 3) is the process's own code set, 65001 UTF-8, 1200/1201 UTF-16
// little/big-endian; any other number n is iconv's "CP<n>" (932 is "CP932",
// which differs from "SHIFT_JIS" on the backslash and the wave dash).
// Characters the target cannot represent become U+FFFD or '?', as the
// platform's conversions do without flags; an unknown code page fails.
#include <cstddef>
#include <string>
#include <string_view>

#include "kernel/kelobase_export.h"

namespace Kelo {

// Whether the byte leads a double-byte character in that code page (932,
// 936, 949, 950; never in UTF-8 or a single-byte page). Code page 0 is the
// process's code set.
KELOBASE_API bool is_dbcs_lead_byte(int code_page, unsigned char byte);

KELOBASE_API bool codepage_to_utf16(int code_page, const char* src, size_t length, std::u16string& out);
KELOBASE_API bool utf16_to_codepage(int code_page, const char16_t* src, size_t length, std::string& out);

// Whether every character of the text has a form in the code page, so that
// writing it there loses nothing; false for an unknown code page.
KELOBASE_API bool codepage_holds(int code_page, const char16_t* src, size_t length);

// The code page a declaration of an encoding names, as a ".cpg" beside a
// dBASE file holds it: the UTF-8 spellings, a Windows code page number with
// or without "CP", "windows-", "ANSI " before it, or a name of a set that
// has a number here ("Shift_JIS", "ISO-8859-1", "EUC-JP"...), any case,
// blanks around it allowed. 0 when it names nothing the conversions know.
KELOBASE_API int code_page_from_name(std::string_view name);

// The same conversion to UTF-16 for a stream read piece by piece: one
// conversion state stays open, so small pieces cost no set-up each. Each
// piece is converted whole; the caller keeps characters from being cut.
class KELOBASE_API codepage_decoder {
 public:
  explicit codepage_decoder(int code_page);
  codepage_decoder(const codepage_decoder&) = delete;
  codepage_decoder& operator=(const codepage_decoder&) = delete;
  ~codepage_decoder();
  bool valid() const noexcept { return m_cd != nullptr; }
  // Writes the units of src[0..length) to dst (room for length units) and
  // answers their count; unusable bytes become U+FFFD.
  size_t decode(const char* src, size_t length, char16_t* dst);

 private:
  void* m_cd = nullptr;
};

}  // namespace Kelo
