#include "kernel/foundation/utf8_check.h"

#include "kernel/foundation/kelo_utf.h"

namespace Kelo {

bool holds_utf8(std::string_view bytes, bool cut_at_end) noexcept {
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t cp = 0;
    const std::size_t n = utf::decode_utf8(bytes.data() + at, bytes.size() - at, cp);
    if (cp == utf::replacement && bytes.substr(at, n) != "\xEF\xBF\xBD") {
      // decode_utf8 stops at the end of the bytes with what it has read.
      const unsigned char lead = static_cast<unsigned char>(bytes[at]);
      return cut_at_end && at + n == bytes.size() && lead >= 0xC2 && lead <= 0xF4 && n < 4;
    }
    at += n;
  }
  return true;
}

}  // namespace Kelo
