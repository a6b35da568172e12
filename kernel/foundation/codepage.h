#pragma once
// Windows code pages for file content, converted through iconv. Code page 0
// (the "ANSI" code page of content) is a process-wide setting that defaults to
// 932, the code page of the data this system serves; 932 converts as iconv's
// "CP932", which differs from "SHIFT_JIS" on the backslash and the wave dash.
// Bytes or characters the other side cannot represent become '?'.
#include <cstddef>
#include <string>

#include "kernel/kelobase_export.h"

namespace Kelo {

KELOBASE_API int get_content_code_page() noexcept;
KELOBASE_API void set_content_code_page(int code_page) noexcept;

// iconv's name of a code page (0, 1 and 3 resolve to the content code page).
KELOBASE_API std::string codepage_iconv_name(int code_page);

// Multi-byte text of one code page to UTF-16, in pieces: a sequence cut at
// the end of a piece is kept back until the next piece or the final call.
class KELOBASE_API codepage_decoder {
 public:
  explicit codepage_decoder(int code_page);
  codepage_decoder(const codepage_decoder&) = delete;
  codepage_decoder& operator=(const codepage_decoder&) = delete;
  ~codepage_decoder();

  bool valid() const noexcept { return m_cd != nullptr; }
  void reset() noexcept;
  // Converts src[0..length) into dst (capacity at least length units), and
  // returns the units written. With final false an incomplete sequence at the
  // end is left unconsumed: `consumed` tells how many bytes were used.
  size_t decode(const char* src, size_t length, char16_t* dst, size_t capacity, size_t& consumed, bool final);

 private:
  void* m_cd = nullptr;
};

// UTF-16 to one multi-byte code page. Unpaired surrogates and characters the
// code page lacks become '?'.
class KELOBASE_API codepage_encoder {
 public:
  explicit codepage_encoder(int code_page);
  codepage_encoder(const codepage_encoder&) = delete;
  codepage_encoder& operator=(const codepage_encoder&) = delete;
  ~codepage_encoder();

  bool valid() const noexcept { return m_cd != nullptr; }
  // Appends the bytes of src[0..length) to out.
  void encode(const char16_t* src, size_t length, std::string& out);

 private:
  void* m_cd = nullptr;
};

}  // namespace Kelo
